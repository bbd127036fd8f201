// The gallery's query for the assets of a tag through the local repository:
// 500 tagged assets each with a 64 x 64 PNG thumbnail, which every query
// reads into a picture, against the same query over a copy of the
// repository whose assets have no thumbnail bytes, in the same run.
// Goal: at most 2 times the query without thumbnails.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <string>
#include <vector>

#include "BenchContent.h"
#include "BenchRatio.h"
#include "ContentPackWriter.h"
#include "YDKFacilities.h"
#include "YDKImage.h"
#include "YDKPlatform.h"
#include "YGSModuleImpl.h"
#include "YICLocalRepositoryImpl.h"

namespace
{
// Sets the size of the pack and also the count Query expects, so a query that returns fewer assets
// fails.
constexpr int kAssets = 500;
// Written to each asset by Pack and asked for by Query; the two must match or nothing is found.
const wchar_t* const kTag = L"[bench]";

// A thumbnail as the asset maker writes one: a 64 x 64 picture with some
// detail, so that it does not compress to nothing.
std::string Thumbnail()
{
    std::vector<uint32_t> pixels(64 * 64);
    // Red and green rise with x and y, reaching at most 63 * 4 = 252, so they fit their bytes. The
    // product x * y goes up to 3969 and needs the mask. At x = 10, y = 20 the pixel is 0xFF2850C8.
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            pixels[y * 64 + x] = 0xFF000000u | ((x * 4) << 16) | ((y * 4) << 8) | ((x * y) & 0xFF);
    YDKPtr<YGSBitmapImage> image;
    // Stays empty when a step fails, which the benchmark reports as a missing thumbnail.
    std::string bytes;
    if (g_oGraphicsFactory.IsNull() ||
        !g_oGraphicsFactory->CreateBitmapImageFromData(64, 64, pixels.data(), &image) ||
        !YDKEncodeImage(image.Get(), L"image/png", &bytes))
        bytes.clear();
    return bytes;
}

// Builds assets that differ in signature and name but share one thumbnail. Asset 7 is BENCH00007,
// called Picture 7. The translations use en_us, the locale Query asks for.
contenttest::TestPack Pack(const std::string& thumbnail)
{
    contenttest::TestPack pack;
    pack.name = L"Bench";
    for (int i = 0; i < kAssets; ++i)
    {
        contenttest::TestAsset asset;
        asset.signature = contenttest::Numbered(L"BENCH%05d", i);
        asset.name = contenttest::Numbered(L"Picture %d", i);
        asset.tags = {{kTag, 0, 0}};
        asset.thumbnail = thumbnail;
        pack.assets.push_back(asset);
        pack.translations.push_back({L"en_us", asset.name, asset.name, L""});
    }
    return pack;
}

// Creates the file, fills it in one transaction and closes it, so that ClearThumbnails or a
// repository can then open it. WritePackInTransaction answers with an empty result on success.
bool WriteRepository(const std::wstring& path, const contenttest::TestPack& pack)
{
    YICDatabase writer(path.c_str());
    if (!writer.CreateDatabase() || !writer.Open() || !contenttest::WritePackInTransaction(writer, pack).empty())
        return false;
    writer.Close();
    return true;
}

bool ClearThumbnails(const std::string& path)
{
    sqlite3* db = nullptr;
    // zeroblob(0) stores a blob of length zero, not NULL, and leaves the rows and their other
    // columns in place.
    const bool done = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                      sqlite3_exec(db, "UPDATE Asset SET ThumbnailFile = zeroblob(0);", nullptr, nullptr, nullptr) ==
                          SQLITE_OK;
    // Needed after a failed open too, since sqlite3_open usually hands out a handle even then.
    // Closing a null handle does nothing.
    sqlite3_close(db);
    return done;
}

bool Query(YICAssetBase* assets, bool withThumbnails)
{
    YDKPtr<YOSList> found;
    if (!assets->GetAssets(kTag, 0, 0, L"en_us", &found) || found->GetCount() != uint32_t(kAssets))
        return false;
    YOSInterface* head = nullptr;
    YDKPtr<YGSImage> thumbnail;
    // Checks the first asset as a sample: GetThumbnail must answer 1 on the full repository and 0
    // on the bare one. This proves that the two sides differ as intended.
    return found->GetHead(&head) &&
           static_cast<YICAssetData*>(head)->GetThumbnail(&thumbnail) == (withThumbnails ? 1 : 0);
}

void BM_AssetsOfATagWithThumbnails(benchmark::State& state)
{
    benchcontent::BenchInstallation installation("assets");
    YDKString path;
    if (!installation.IsReady() || !YICDefaultRepositoryPath(path))
    {
        state.SkipWithError("no installation");
        return;
    }
    YGSModuleImpl* graphics = new YGSModuleImpl(installation.Root());
    // Thumbnail runs only when the graphics module and the image table are both ready, because it
    // creates and encodes a picture.
    const std::string thumbnail =
        graphics->Initialize() && LoadImageTableFacility() ? Thumbnail() : std::string();
    const std::wstring bare = std::wstring(path.GetBuffer()) + L".bare";
    const std::string barePath = YDKToUTF8(bare.c_str());
    // Declared outside the branches below, so the release at the end covers each outcome. After an
    // error the function runs on to that point instead of returning early.
    YDKPtr<YICLocalRepositoryImpl> repository;
    YDKPtr<YICLocalRepositoryImpl> reference;
    YDKPtr<YICAssetBase> assets;
    YDKPtr<YICAssetBase> referenceAssets;
    if (thumbnail.empty())
        state.SkipWithError("no thumbnail");
    else if (!WriteRepository(path.GetBuffer(), Pack(thumbnail)) || !WriteRepository(bare, Pack(thumbnail)) ||
             !ClearThumbnails(barePath))
        state.SkipWithError("no repository");
    else
    {
        repository.Attach(new YICLocalRepositoryImpl(path.GetBuffer()));
        reference.Attach(new YICLocalRepositoryImpl(bare.c_str()));
        if (repository->Open() != 0 || reference->Open() != 0 || !repository->GetAssetBase(&assets) ||
            !reference->GetAssetBase(&referenceAssets))
            state.SkipWithError("cannot open");
        else
            RunRatio(
                state, [&] { return Query(assets.Get(), true); },
                [&] { return Query(referenceAssets.Get(), false); });
    }
    // The asset bases go before their repositories, and both before the image table and the
    // graphics module, which the thumbnails need.
    assets.Release();
    referenceAssets.Release();
    repository.Release();
    reference.Release();
    UnloadImageTableFacility();
    graphics->Shutdown();
    graphics->Release();
}
} // namespace

BENCHMARK(BM_AssetsOfATagWithThumbnails)->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_MAIN();
