// Saving a lesson with a 200 MiB attachment through the "ink" serializer
// against minizip writing the same file as one stored entry; and Update of
// 500 animated objects of a page against a plain loop interpolating the same
// records.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <minizip/zip.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchModelWorld.h"
#include "BenchRatio.h"
#include "YDKModule.h"
#include "YDKPlatform.h"
#include "YOMInkSerializer.h"
#include "YOMObjectFactoryImpl.h"
#include "YOSCore.h"

namespace
{
// The product is taken in size_t and comes to 209,715,200 bytes, a whole number of 1 MiB pieces,
// so the loop in WriteBigFile ends exactly on it after 200 writes.
constexpr size_t kAttachmentBytes = size_t(200) << 20;
constexpr int kObjects = 500;

struct BenchWorld : benchmodel::ModelWorld
{
    BenchWorld()
    {
        // mkdtemp overwrites the six X characters in place, so the template has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/bench-facets-XXXXXX";
        folder = ::mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    }
    // rmdir removes only an empty directory, so a benchmark has to unlink its own files before the
    // process ends.
    ~BenchWorld() { ::rmdir(folder.c_str()); }
    std::string folder;
};

// The world is built on the first call and lives until exit; both benchmarks share it, so its
// construction is paid once.
BenchWorld& World()
{
    static BenchWorld world;
    return world;
}

long PeakKiB()
{
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    // On Linux this is a high-water mark in KiB. It never falls, so the difference of two readings
    // shows only growth beyond the earlier peak.
    return usage.ru_maxrss;
}

bool WriteBigFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    std::vector<char> piece(1 << 20);
    bool ok = true;
    for (size_t done = 0; ok && done < kAttachmentBytes; done += piece.size())
    {
        // One byte in every 4096 is set from the piece number plus the block number, so
        // neighbouring blocks differ: in the third piece (done is 2 MiB) block 5 gets 2 + 5 = 7.
        for (size_t i = 0; i < piece.size(); i += 4096)
            piece[i] = char(done >> 20) + char(i >> 12);
        // A short write counts as a failure too, so a full disk ends the loop instead of leaving a
        // smaller file to measure.
        ok = ::write(fd, piece.data(), piece.size()) == ssize_t(piece.size());
    }
    // close stands first in the condition so that the descriptor is closed even after a failed
    // write.
    return ::close(fd) == 0 && ok;
}

// The same bytes as one stored entry, in 1 MiB pieces, then synced and
// renamed as the serializer does.
bool PlainSave(const std::string& source, const std::string& path)
{
    const std::string temporary = path + ".tmp";
    zipFile zip = zipOpen64(temporary.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr)
        return false;
    zip_fileinfo info = {};
    // Method 0 and level 0 store the bytes uncompressed; the last argument turns on the zip64 form
    // of the entry.
    bool ok = zipOpenNewFileInZip64(zip, "attachments/0/big.bin", &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1) ==
              ZIP_OK;
    const int fd = ::open(source.c_str(), O_RDONLY);
    std::vector<char> piece(1 << 20);
    ssize_t got = 0;
    while (ok && fd >= 0 && (got = ::read(fd, piece.data(), piece.size())) > 0)
        ok = zipWriteInFileInZip(zip, piece.data(), unsigned(got)) == ZIP_OK;
    if (fd >= 0)
        ::close(fd);
    // The entry is closed before the archive, because zipClose writes the directory that lists it.
    // Both calls stand left of "&& ok" so that they run after an earlier failure as well.
    ok = zipCloseFileInZip(zip) == ZIP_OK && ok;
    ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    // The archive is reopened just to get a descriptor for fsync, which flushes the file's data
    // whichever descriptor wrote it. This comes before the rename, so the final name is not given
    // to unsynced contents.
    const int out = ::open(temporary.c_str(), O_RDONLY);
    ok = out >= 0 && ::fsync(out) == 0 && ok;
    if (out >= 0)
        ::close(out);
    return ok && ::rename(temporary.c_str(), path.c_str()) == 0;
}

void BM_SaveAttachment(benchmark::State& state)
{
    BenchWorld& world = World();
    const std::string big = world.folder + "/big.bin";
    if (!WriteBigFile(big))
    {
        state.SkipWithError("no room for the attachment");
        return;
    }
    YDKPtr<YOMPage> page;
    YDKPtr<YOMDocument> document;
    YDKPtr<YOMAttachment> attachment;
    YDKPtr<YOSList> pages, attachments, list;
    g_oObjectFactory->CreateList(&pages);
    g_oObjectFactory->CreateList(&attachments);
    g_oObjectFactory->CreateList(&list);
    world.factory->CreatePage(nullptr, 1024, 768, 0xFFFFFFFFu, nullptr, &page);
    pages->AddTail(page);
    world.factory->CreateDocument(nullptr, pages, &document);
    world.factory->CreateAttachment(YDKFromUTF8(big.c_str()).c_str(), 0, 0, &attachment);
    attachments->AddTail(attachment);
    document->SetMetadata(L"ATTACHMENT", attachments, 0);
    list->AddTail(document);
    YDKPtr<YOMSerializer> serializer;
    serializer.Attach(new YOMInkSerializer());
    const std::wstring ours = YDKFromUTF8((world.folder + "/ours.ink").c_str());
    // Read after the objects are built, so their memory is not counted as growth. The timed run
    // covers both sides, so the counter includes the peak of either.
    const long before = PeakKiB();
    RunRatio(
        state, [&] { return serializer->Save(list, ours.c_str(), 0, 0, nullptr, nullptr, 1) == 0; },
        [&] { return PlainSave(big, world.folder + "/plain.ink"); });
    state.counters["peak_growth_MiB"] = double(PeakKiB() - before) / 1024;
    ::unlink(big.c_str());
    ::unlink((world.folder + "/ours.ink").c_str());
    ::unlink((world.folder + "/plain.ink").c_str());
}

// The reference's whole state for one object: two corners and an opacity.
struct Plain
{
    float x1, y1, x2, y2;
    uint32_t alpha;
};

void BM_UpdateAnimations(benchmark::State& state)
{
    BenchWorld& world = World();
    YDKPtr<YOSList> children, layers, pages;
    g_oObjectFactory->CreateList(&children);
    std::vector<YOM_TRANSITION> records;
    std::vector<Plain> rest;
    for (int i = 0; i < kObjects; ++i)
    {
        // Fixed arithmetic scatters the rectangles the same way in every run: object 25 lands at x
        // = 925 % 900 = 25 and y = 1325 % 700 = 625.
        const float x = float((i * 37) % 900), y = float((i * 53) % 700);
        YDKPtr<YOMObject> object;
        world.factory->CreateRectangle(nullptr, x, y, x + 40, y + 30, 0, 1, 0xFF000000u, 0, YOM_COLOR_NONE, 255,
                                       &object);
        YDKPtr<YOMAnimation> animation;
        object->QueryInterface(IID_YOMAnimation, animation.Receive());
        // The 100000 is far beyond the times reached in steps of 0.05, so the animation is still
        // running at the last turn, which the timed lambda checks for.
        animation->AddEffect(YOM_ANIMATION_ON_SHOW, 0, 100000, x + 300, y - 200, 0);
        YOM_TRANSITION step{};
        // The step is read back from the object, so the plain loop interpolates the very values
        // the object holds.
        animation->GetAt(YOM_ANIMATION_ON_SHOW, 0, &step);
        records.push_back(step);
        rest.push_back(Plain{x, y, x + 40, y + 30, 255});
        children->AddTail(object);
    }
    YDKPtr<YOMObject> layer;
    YDKPtr<YOMPage> page;
    world.factory->CreateLayer(nullptr, children, &layer);
    g_oObjectFactory->CreateList(&layers);
    layers->AddTail(layer);
    world.factory->CreatePage(nullptr, 1024, 768, 0xFFFFFFFFu, layers, &page);
    YDKPtr<YOMAnimation> playing;
    page->QueryInterface(IID_YOMAnimation, playing.Receive());
    playing->Start(YOM_ANIMATION_ON_SHOW, 0);
    std::vector<Plain> shown(rest.size());
    // Both sides advance this one clock, so time only moves forward and the two work at nearly the
    // same moments.
    float t = 0;
    float sink = 0;
    RunRatio(
        state,
        [&] {
            t += 0.05f;
            YOSRECT changed{};
            return playing->Update(YOM_ANIMATION_ALL, t, &changed) == YOM_ANIMATION_PLAYING;
        },
        [&] {
            t += 0.05f;
            for (size_t i = 0; i < records.size(); ++i)
            {
                const YOM_TRANSITION& r = records[i];
                // Progress is clamped to 0..1: 0 until the delay has passed, 1 once the duration
                // is over. With delay 0 and duration 100000, t = 50 gives 0.0005.
                const float p = std::min(1.0f, std::max(0.0f, (t - r.delay) / r.duration));
                // The distance from the resting place shrinks as p grows and is zero at p = 1. The
                // same dx and dy go to both corners, so the rectangle keeps its size.
                const float dx = (YOMTransitionFloat(r.parameter) - rest[i].x1) * (1 - p);
                const float dy = (r.value - rest[i].y1) * (1 - p);
                shown[i] = Plain{rest[i].x1 + dx, rest[i].y1 + dy, rest[i].x2 + dx, rest[i].y2 + dy, rest[i].alpha};
                sink += shown[i].x1;
            }
            // Without a visible use of the sum the compiler could drop the interpolation loop.
            benchmark::DoNotOptimize(sink);
            return true;
        });
}
} // namespace

BENCHMARK(BM_SaveAttachment)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UpdateAnimations)->Unit(benchmark::kMillisecond)->Iterations(2000);
BENCHMARK_MAIN();
