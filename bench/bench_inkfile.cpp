// Saving and opening a 50-page lesson of 5,000 strokes a page (16 points
// with times each, no id texts) through the "ink" serializer, against a
// plain writer and reader of the same entries in the same run: minizip
// directly at the same levels, XML built with std::to_chars into a
// std::string, fsync and rename; expat into plain structs. Also the peak
// memory a save adds to the loaded document.
#include <benchmark/benchmark.h>
#include <expat.h>
#include <fcntl.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchMemory.h"
#include "BenchRatio.h"
#include "BenchStrokes.h"
#include "YDKModule.h"
#include "YDKPlatform.h"
#include "YOMInkSerializer.h"
#include "YOMObjectFactoryImpl.h"
#include "YOSCore.h"

namespace
{
// One page's points and times come to 5,000 x 16 x 12 = 960,000 bytes, which is the size of each
// uncompressed .bin entry below.
constexpr int kPages = 50;
constexpr int kStrokes = 5000;
constexpr int kPoints = 16;

struct World : benchstrokes::LessonWorld
{
    World() : LessonWorld("/tmp/bench-ink-XXXXXX", false)
    {
        serializer.Attach(new YOMInkSerializer());
        // Resident memory is read on both sides of BuildLesson, so the difference is what the
        // lesson holds. The serializer is attached before the first reading and so isn't counted.
        const long before = BenchStatusKiB("VmRSS:");
        BuildLesson({kPages, kStrokes, kPoints, 0.5f, 1.0f, true});
        documentKiB = BenchStatusKiB("VmRSS:") - before;
    }
    ~World()
    {
        DropLesson();
        serializer.Release();
    }
    YDKPtr<YOMSerializer> serializer;
    long documentKiB = 0;
};

World& TheWorld()
{
    // Built on the first call and shared by both benchmarks, so the lesson is made once per
    // process. Both save from this document and neither may change it.
    static World world;
    return world;
}

// ---- the plain reference

struct PlainStroke
{
    uint32_t id;
    float x1, y1, x2, y2, width;
    uint32_t color;
    std::vector<YOSPOINT> points;
    std::vector<uint32_t> times;
};

// Appends one attribute with its leading space: Put(xml, "ID", 7u) adds ` ID="7"`. Nothing is
// escaped, so it suits only numbers and literal names. For floats, to_chars gives the shortest
// text that reads back as the same value, well within 32 characters.
template <class T> void Put(std::string& out, const char* name, T value)
{
    char buffer[32];
    out += ' ';
    out += name;
    out += "=\"";
    out.append(buffer, std::to_chars(buffer, buffer + sizeof(buffer), value).ptr);
    out += '"';
}

// Adds one complete entry. Level 0 selects method 0 (stored), any other level deflate. The
// negative window size means raw deflate without a zlib header, as zip requires, and flag 0x800
// marks the name as UTF-8. The && chain stops at the first step that fails.
bool PlainEntry(zipFile zip, const std::string& name, const std::string& bytes, int level)
{
    zip_fileinfo info = {};
    return zipOpenNewFileInZip4(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, level == 0 ? 0 : Z_DEFLATED,
                                level, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 0x800) == ZIP_OK &&
           zipWriteInFileInZip(zip, bytes.data(), unsigned(bytes.size())) == ZIP_OK && zipCloseFileInZip(zip) == ZIP_OK;
}

// Writes the archive beside the target under a temporary name and renames it over the target only
// once every step has succeeded, so a failed save leaves an existing target as it was.
bool PlainSave(YOMDocument* document, const std::string& path)
{
    const std::string temporary = path + ".plain.tmp";
    zipFile zip = zipOpen64(temporary.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr)
        return false;
    bool ok = PlainEntry(zip, "mimetype", "application/x-yorel-ink", 0);
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<INKDOC VERSION=\"1\" MIN_READER=\"1\">";
    char name[32];
    for (uint32_t p = 0; p < document->GetPageCount(); ++p)
    {
        std::snprintf(name, sizeof(name), "pages/p%04u.xml", p + 1);
        xml += std::string("<PAGE FILE=\"") + name + "\"/>";
    }
    xml += "</INKDOC>\n";
    ok = ok && PlainEntry(zip, "document.xml", xml, 1);
    for (uint32_t p = 0; ok && p < document->GetPageCount(); ++p)
    {
        YDKPtr<YOMPage> page;
        YDKPtr<YOMObject> layer;
        document->GetPage(p, &page);
        page->GetChild(0, &layer);
        // Starts empty for each page, so the offsets in PTS count from the start of that page's
        // own .bin entry.
        std::string bin;
        xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PAGE";
        Put(xml, "ID", page->GetId());
        xml += " W=\"1024\" H=\"768\" COLOR=\"FFFFFFFF\"><LAYER";
        Put(xml, "ID", layer->GetId());
        xml += '>';
        const uint32_t count = layer->GetChildCount();
        for (uint32_t i = 0; i < count; ++i)
        {
            YDKPtr<YOMObject> stroke;
            layer->GetChild(i, &stroke);
            YOSPOINT a{}, b{};
            stroke->GetGeometry(&a, &b, nullptr);
            xml += "<OBJ T=\"stroke\"";
            Put(xml, "ID", stroke->GetId());
            Put(xml, "X1", a.x);
            Put(xml, "Y1", a.y);
            Put(xml, "X2", b.x);
            Put(xml, "Y2", b.y);
            Put(xml, "LW", stroke->GetLineWidth());
            Put(xml, "LC", stroke->GetLineColor());
            const uint32_t n = stroke->GetPointCount();
            xml += " PTS=\"";
            char buffer[24];
            // PTS holds the byte offset of the stroke's data and its point count. The offset is
            // the size of bin before this stroke is appended, so it must be written ahead of the
            // two appends below. With 16 points a stroke takes 16 x 12 = 192 bytes: the first gets
            // "0 16", the second "192 16".
            xml.append(buffer, std::to_chars(buffer, buffer + 24, bin.size()).ptr);
            xml += ' ';
            xml.append(buffer, std::to_chars(buffer, buffer + 24, n).ptr);
            xml += "\" TM=\"1\"></OBJ>";
            // All points of the stroke come first (two 4-byte floats each), then all its times (4
            // bytes each). PlainPageReader copies them back by this layout.
            bin.append(reinterpret_cast<const char*>(stroke->GetPoints()), n * 8);
            bin.append(reinterpret_cast<const char*>(stroke->GetTimes()), n * 4);
        }
        xml += "</LAYER></PAGE>\n";
        std::snprintf(name, sizeof(name), "pages/p%04u.xml", p + 1);
        ok = PlainEntry(zip, name, xml, 1);
        std::snprintf(name, sizeof(name), "pages/p%04u.bin", p + 1);
        ok = ok && PlainEntry(zip, name, bin, 0);
    }
    // zipClose stands before `&& ok` so that the handle is closed after a failed entry too. It
    // also writes the central directory, so it has to come before the fsync.
    ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    // minizip has closed its own handle by now. fsync works on the file, not on the descriptor
    // that wrote it, so a fresh read-only one will do.
    const int fd = ::open(temporary.c_str(), O_RDONLY);
    ok = fd >= 0 && ::fsync(fd) == 0 && ok;
    if (fd >= 0)
        ::close(fd);
    return ok && ::rename(temporary.c_str(), path.c_str()) == 0;
}

// Replaces the contents of out with the whole entry. A missing entry, a read error or a short read
// gives false; closing after a full read also checks the CRC.
bool ReadPlainEntry(unzFile zip, const char* name, std::string& out)
{
    unz_file_info64 info = {};
    if (unzLocateFile(zip, name, 1) != UNZ_OK || unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    out.resize(info.uncompressed_size);
    const int read = unzReadCurrentFile(zip, &out[0], unsigned(out.size()));
    return unzCloseCurrentFile(zip) == UNZ_OK && read == int(out.size());
}

// Collects the strokes of one page while expat parses it. It only borrows bin and strokes, and bin
// must already be loaded, because the points are copied during the parse.
struct PlainPageReader
{
    const std::string* bin;
    std::vector<PlainStroke>* strokes;
    bool ok = true;
    static void Start(void* self, const XML_Char* name, const XML_Char** attributes)
    {
        PlainPageReader& reader = *static_cast<PlainPageReader*>(self);
        if (std::strcmp(name, "OBJ") != 0)
            return;
        PlainStroke stroke{};
        uint64_t offset = 0;
        uint32_t count = 0;
        // expat passes names and values in turn, ended by a null pointer, hence the step of two.
        for (const XML_Char** at = attributes; *at != nullptr; at += 2)
        {
            const char* value = at[1];
            const char* end = value + std::strlen(value);
            const std::string key = at[0];
            if (key == "ID")
                std::from_chars(value, end, stroke.id);
            else if (key == "X1")
                std::from_chars(value, end, stroke.x1);
            else if (key == "Y1")
                std::from_chars(value, end, stroke.y1);
            else if (key == "X2")
                std::from_chars(value, end, stroke.x2);
            else if (key == "Y2")
                std::from_chars(value, end, stroke.y2);
            else if (key == "LW")
                std::from_chars(value, end, stroke.width);
            else if (key == "LC")
                std::from_chars(value, end, stroke.color);
            else if (key == "PTS")
            {
                // from_chars stops at the space between the numbers, and the second parse starts
                // one past it: "192 16" gives offset 192, count 16.
                const auto first = std::from_chars(value, end, offset);
                std::from_chars(first.ptr + 1, end, count);
            }
        }
        // The ull suffix makes the product 64-bit, as count has only 32 bits. Offset 192 with 16
        // points needs 384 bytes in bin.
        if (offset + count * 12ull > reader.bin->size())
        {
            reader.ok = false;
            return;
        }
        stroke.points.resize(count);
        stroke.times.resize(count);
        std::memcpy(stroke.points.data(), reader.bin->data() + offset, count * 8);
        // Times follow the points: for offset 192 and 16 points, the points fill bytes 192 to 319
        // and the times 320 to 383.
        std::memcpy(stroke.times.data(), reader.bin->data() + offset + count * 8, count * 4);
        reader.strokes->push_back(std::move(stroke));
    }
};

bool PlainOpen(const std::string& path, std::vector<std::vector<PlainStroke>>& pages)
{
    unzFile zip = unzOpen64(path.c_str());
    if (zip == nullptr)
        return false;
    std::string xml, bin;
    // The page list is read but not parsed; the loop below takes kPages pages by their fixed
    // names.
    bool ok = ReadPlainEntry(zip, "document.xml", xml);
    pages.assign(kPages, {});
    char name[32];
    for (int p = 0; ok && p < kPages; ++p)
    {
        std::snprintf(name, sizeof(name), "pages/p%04u.bin", p + 1);
        // The .bin entry is read before the XML because the element handler copies out of it. Both
        // strings are reused from page to page.
        ok = ReadPlainEntry(zip, name, bin);
        std::snprintf(name, sizeof(name), "pages/p%04u.xml", p + 1);
        ok = ok && ReadPlainEntry(zip, name, xml);
        PlainPageReader reader{&bin, &pages[size_t(p)]};
        XML_Parser parser = XML_ParserCreate("UTF-8");
        XML_SetUserData(parser, &reader);
        XML_SetStartElementHandler(parser, &PlainPageReader::Start);
        // The handler can't return an error to expat, so a stroke outside the .bin data shows only
        // in reader.ok.
        ok = ok && XML_Parse(parser, xml.data(), int(xml.size()), 1) == XML_STATUS_OK && reader.ok;
        XML_ParserFree(parser);
    }
    unzClose(zip);
    return ok;
}

void BM_SaveLesson(benchmark::State& state)
{
    World& world = TheWorld();
    const std::string ours = world.dir + "/ours.ink", plain = world.dir + "/plain.ink";
    const std::wstring wide = YDKFromUTF8(ours.c_str());
    long peak = 0;
    RunRatio(
        state,
        [&] {
            BenchResetPeak();
            const long base = BenchStatusKiB("VmRSS:");
            const bool ok = world.serializer->Save(world.list, wide.c_str(), 0, 0, nullptr, nullptr, 1) == 0;
            // VmHWM is the highest resident size, so subtracting the size before the save leaves
            // what the save added. The largest value of all rounds is kept.
            peak = std::max(peak, BenchStatusKiB("VmHWM:") - base);
            return ok;
        },
        [&] { return PlainSave(world.document, plain); });
    state.counters["document_MiB"] = double(world.documentKiB) / 1024;
    state.counters["save_extra_MiB"] = double(peak) / 1024;
}

void BM_OpenLesson(benchmark::State& state)
{
    World& world = TheWorld();
    const std::string ours = world.dir + "/ours.ink", plain = world.dir + "/plain.ink";
    const std::wstring wide = YDKFromUTF8(ours.c_str());
    // Both files are written here, before the measured rounds, so this benchmark also runs without
    // BM_SaveLesson.
    if (world.serializer->Save(world.list, wide.c_str(), 0, 0, nullptr, nullptr, 1) != 0 ||
        !PlainSave(world.document, plain))
    {
        state.SkipWithError("no files to open");
        return;
    }
    RunRatio(
        state,
        [&] {
            // A new list for each round. It is released inside the call, just as the plain side
            // destroys its pages inside its own.
            YDKPtr<YOSList> loaded;
            g_oObjectFactory->CreateList(&loaded);
            return world.serializer->Load(loaded, wide.c_str(), nullptr, nullptr, 1) == 0;
        },
        [&] {
            std::vector<std::vector<PlainStroke>> pages;
            return PlainOpen(plain, pages);
        });
}
} // namespace

BENCHMARK(BM_SaveLesson)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenLesson)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
