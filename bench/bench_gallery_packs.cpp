// A gallery folder of 500 items (each with its descriptor, content and
// preview) exported as a content pack and the pack imported again into the
// store, beside `zip -r` of the same files and `unzip` of that archive, in
// the same run. Goal: export and import together take at most three times
// the reference. BENCH_GALLERY_ITEMS sets fewer items for a quick run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "BenchGalleryStore.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YOSCore.h"
#include "YSAGalleryManager.h"
#include "YSAGalleryStorage.h"

namespace
{
typedef std::chrono::steady_clock Clock;

int ItemCount()
{
    const char* value = std::getenv("BENCH_GALLERY_ITEMS");
    return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : 500;
}

double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Bytes as a lesson holds them: a compressed picture (no pattern) after
// markup text that deflates well.
std::string ContentBytes(int item, size_t pictureBytes)
{
    std::string bytes;
    for (int line = 0; line < 40; ++line)
        bytes += "<OBJECT ID=\"" + std::to_string(item * 40 + line) + "\" LEFT=\"10\" TOP=\"20\" WIDTH=\"320\"/>\n";
    uint32_t state = 2463534242u + static_cast<uint32_t>(item);
    for (size_t i = 0; i < pictureBytes; ++i)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes += static_cast<char>(state & 0xFF);
    }
    return bytes;
}

struct PackWorld : benchgallery::GalleryCore
{
    PackWorld() : GalleryCore("bench-gallery-packs")
    {
        if (!ready)
            return;
        const std::string homeFolder = std::getenv("HOME");
        pack = homeFolder + "/bench.ycf";
        archive = homeFolder + "/reference.zip";
        unpacked = homeFolder + "/reference";
        g_pGalleryManager = new YSAGalleryManager();
        g_pGalleryManager->AddTopFolders();
        storage = YDKToUTF8(g_pGalleryManager->GetGalleryStorageFolder().c_str());
        folder = g_pGalleryManager->GetGalleryFolderPath() + L"\\Bench";
        const wchar_t* const subs[] = {L"", L"\\Big", L"\\Small", L"\\Small\\Odd"};
        for (int i = 0; i < ItemCount() && ready; ++i)
        {
            const std::wstring itemFolder = folder + subs[i % 4];
            g_pGalleryManager->_EnsureFolderPath(itemFolder);
            YDKPtr<YSAGalleryItem> item;
            item.Attach(new YSAGalleryItem(i % 5 == 0 ? YSA_ITEM_BACKGROUND : YSA_ITEM_IMAGE, nullptr, nullptr, false,
                                           false));
            item->SetName(L"Picture " + std::to_wstring(i));
            std::ofstream(YDKToUTF8(item->GetContentPath().c_str()), std::ios::binary) << ContentBytes(i, 24 << 10);
            std::ofstream(YDKToUTF8((item->GetStorageFolder() + item->GetPreviewFile()).c_str()), std::ios::binary)
                << ContentBytes(i + 100000, 3 << 10);
            item->ComputeSignature();
            item->UpdateSortKey();
            item->SetFolders({itemFolder});
            item->SetKeywords({L"bench", L"picture"});
            g_pGalleryManager->AddItem(item, true);
            // Written directly: the atomic save's syncs belong to no side.
            YDKPtr<YOSIO> io;
            ready = g_oIOFactory->CreateFileIO(&io) &&
                    io->Open(item->GetDescriptorPath().c_str(), YOS_IO_WRITE | YOS_IO_CREATE) &&
                    item->WriteDescriptor(io, nullptr) && io->Close();
        }
        YSAGalleryItemList items;
        g_pGalleryManager->GetItems(folder.c_str(), items, true, true, false);
        expected = items.size();
    }
    // Ours: the folder into the pack, its items and their files taken out
    // of the store (untimed), and the pack imported again, which files it
    // below the imports folder; the folder it makes is the next turn's.
    bool Ours(double& exportSeconds, double& importSeconds)
    {
        std::remove(pack.c_str());
        YSAGalleryItemList items;
        g_pGalleryManager->GetItems(folder.c_str(), items, true, true, false);
        if (items.size() != expected)
            return false;
        Clock::time_point start = Clock::now();
        const bool exported = g_pGalleryManager->_ExportContentFiles(
                                  new YSA_GALLERY_EXPORT{YDKFromUTF8(pack.c_str()), folder, items}) == 1;
        exportSeconds = Since(start);
        for (const YDKPtr<YSAGalleryItem>& item : items)
            g_pGalleryManager->RemoveItem(item, true, true);
        start = Clock::now();
        const bool imported =
            exported && g_pGalleryManager->_ImportContentFiles(
                            new YSA_GALLERY_IMPORT{false, {YDKFromUTF8(pack.c_str())}}) == 1;
        importSeconds = Since(start);
        // Filed below the pack's folder by where it came from: the one folder
        // "Bench" the store has now.
        folder.clear();
        YSAGalleryItemList all;
        g_pGalleryManager->GetAllItems(all);
        for (const YDKPtr<YSAGalleryItem>& item : all)
        {
            if (item->IsFolder() && GetGalleryPathLeaf(*item->GetFolders().begin()) == L"Bench")
                folder = *item->GetFolders().begin();
        }
        items.clear();
        g_pGalleryManager->GetItems(folder.c_str(), items, true, true, false);
        return imported && items.size() == expected;
    }
    // The reference: the storage folder's files (the same items' files) by
    // zip, and that archive by unzip into a folder of its own.
    bool Reference(double& zipSeconds, double& unzipSeconds)
    {
        std::system(("rm -rf '" + unpacked + "' '" + archive + "'").c_str());
        Clock::time_point start = Clock::now();
        const bool zipped = std::system(("cd '" + storage + "' && zip -q -r '" + archive + "' .").c_str()) == 0;
        zipSeconds = Since(start);
        start = Clock::now();
        const bool unzipped =
            zipped && std::system(("unzip -q -o '" + archive + "' -d '" + unpacked + "'").c_str()) == 0;
        unzipSeconds = Since(start);
        return unzipped;
    }

    std::string pack;
    std::string archive;
    std::string unpacked;
    std::string storage;
    std::wstring folder;
    size_t expected = 0;
};

PackWorld*& Holder()
{
    static PackWorld* world = nullptr;
    return world;
}

// The fastest of each side over turns taken in alternation, so that load
// from other work on the machine reaches both alike.
void BM_PackExportImportAgainstZipUnzip(benchmark::State& state)
{
    if (Holder() == nullptr)
        Holder() = new PackWorld();
    PackWorld& world = *Holder();
    if (!world.ready)
    {
        state.SkipWithError("no store to export");
        return;
    }
    double best[2][2] = {{0, 0}, {0, 0}};
    int turn = 0;
    for (auto _ : state)
    {
        for (int side = 0; side < 2; ++side)
        {
            const int which = (turn + side) % 2;
            double halves[2] = {0, 0};
            const bool ok = which == 0 ? world.Ours(halves[0], halves[1]) : world.Reference(halves[0], halves[1]);
            if (!ok)
                state.SkipWithError("a side failed");
            if (turn == 0 || halves[0] + halves[1] < best[which][0] + best[which][1])
            {
                best[which][0] = halves[0];
                best[which][1] = halves[1];
            }
        }
        ++turn;
    }
    const double ours = best[0][0] + best[0][1];
    const double reference = best[1][0] + best[1][1];
    state.counters["items"] = static_cast<double>(world.expected);
    state.counters["export_ms"] = best[0][0] * 1000;
    state.counters["import_ms"] = best[0][1] * 1000;
    state.counters["zip_ms"] = best[1][0] * 1000;
    state.counters["unzip_ms"] = best[1][1] * 1000;
    state.counters["ours_ms"] = ours * 1000;
    state.counters["reference_ms"] = reference * 1000;
    state.counters["ratio"] = reference > 0 ? ours / reference : 0;
    state.counters["goal_ratio"] = 3.0;
}
BENCHMARK(BM_PackExportImportAgainstZipUnzip)->Iterations(8)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete Holder();
    return 0;
}
