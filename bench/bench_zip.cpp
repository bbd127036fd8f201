// Zip archive streams against zlib's own raw deflate and inflate on the same
// 20 MB: SVG-like text (what lesson and gallery files hold) and random bytes
// (already-compressed media, which deflate cannot shrink). Deflate runs in
// memory; inflate reads the archive file and checks the CRC, as the zip
// reader must.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "YDKPlatform.h"
#include "YOSZipFileIOImpl.h"

namespace
{
// Compares the zip stream class with direct zlib calls on two fixed 20 MiB inputs. The inputs are
// generated once and shared; archives go to a scratch folder that is removed at exit.
// BenchZipWrite makes the archives for both readers: one reads through the zip stream, the other
// finds the entry itself from the zip headers and inflates it. Reported rates count uncompressed
// bytes, so text and noise compare directly.
constexpr size_t kBenchZipBytes = 20 * 1024 * 1024;
// Callers write and read in pieces of this size.
constexpr uint32_t kBenchZipChunk = 64 * 1024;

// The values serve as benchmark arguments and also as the digit in archive names such as
// read0.zip.
enum BenchZipKind
{
    kSvgText = 0,
    kRandomBytes = 1
};

// The first call builds both inputs, whichever kind is asked for; benchmarks call it before their
// timed loops. The fixed seeds give the same bytes in every run. Any kind other than kSvgText gets
// the noise.
const std::string& BenchZipData(int kind)
{
    static const std::string svg = [] {
        std::mt19937 engine(42);
        auto random = [&engine] { return static_cast<unsigned>(engine()); };
        std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1024\" height=\"768\">\n";
        char line[256];
        while (text.size() < kBenchZipBytes)
        {
            const unsigned r = random();
            // Each value is drawn in its own declarator, which fixes the order of the draws. Calls
            // placed directly in the snprintf arguments could be evaluated in any order and change
            // the text between compilers.
            const unsigned x1 = random() % 1024, y1 = random() % 768, x2 = random() % 1024, y2 = random() % 768;
            const unsigned x3 = random() % 1024, y3 = random() % 768, colour = random() % 0x1000000;
            std::snprintf(line, sizeof(line),
                          "  <path d=\"M %u %u L %u %u Q %u %u %u %u\" stroke=\"#%06x\" stroke-width=\"%u\" "
                          "fill=\"none\" opacity=\"0.%u\"/>\n",
                          r % 1024, (r >> 10) % 768, x1, y1, x2, y2, x3, y3, colour, 1 + r % 9, r % 10);
            text += line;
        }
        // The last line overshoots the target, so the text is cut to the exact size, possibly
        // inside a tag; only the bytes matter here.
        text.resize(kBenchZipBytes);
        return text;
    }();
    static const std::string noise = [] {
        std::mt19937 random(7);
        std::string bytes(kBenchZipBytes, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        return bytes;
    }();
    return kind == kSvgText ? svg : noise;
}

// A scratch folder of the run. The folder and every file in it go when the
// holder is destroyed at exit, while its name is still alive.
class BenchZipScratch
{
public:
    BenchZipScratch()
    {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal. On failure m_path stays empty, which the destructor and
        // Path() both test.
        char pattern[] = "/tmp/yorel-bench-zip-XXXXXX";
        if (::mkdtemp(pattern) != nullptr)
            m_path = pattern;
    }
    ~BenchZipScratch()
    {
        if (m_path.empty())
            return;
        if (DIR* folder = ::opendir(m_path.c_str()))
        {
            while (const dirent* entry = ::readdir(folder))
            {
                const std::string name = entry->d_name;
                // The entries for the folder itself and its parent are passed over. The rest must
                // go first, since rmdir removes only an empty folder.
                if (name != "." && name != "..")
                    ::unlink((m_path + "/" + name).c_str());
            }
            ::closedir(folder);
        }
        ::rmdir(m_path.c_str());
    }
    // A copy would remove the folder while the other holder still used it.
    BenchZipScratch(const BenchZipScratch&) = delete;
    BenchZipScratch& operator=(const BenchZipScratch&) = delete;

    // Benchmarks cannot run without their files.
    const std::string& Path() const
    {
        if (m_path.empty())
        {
            std::perror("mkdtemp");
            std::abort();
        }
        return m_path;
    }

private:
    std::string m_path;
};

// All benchmarks share this one folder, so their archives need distinct names: write.zip,
// read0.zip, raw0.zip and so on.
const std::string& BenchZipFolder()
{
    static const BenchZipScratch scratch;
    return scratch.Path();
}

// Writes data as the single entry content.svg. The first call that fails skips the remaining ones,
// and Release runs either way.
bool BenchZipWrite(const std::wstring& path, const std::string& data)
{
    YOSZipFileIO* zip = new YOSZipFileIOImpl();
    bool ok = zip->Open(path.c_str(), 6) && zip->OpenEntry(L"content.svg");
    for (size_t at = 0; ok && at < data.size(); at += kBenchZipChunk)
    {
        uint32_t written = 0;
        // The last piece may be shorter; 20 MiB happens to be exactly 320 pieces of 64 KiB.
        const uint32_t size = static_cast<uint32_t>(std::min<size_t>(kBenchZipChunk, data.size() - at));
        ok = zip->Write(data.data() + at, 1, size, &written);
    }
    ok = ok && zip->CloseEntry() && zip->Close();
    zip->Release();
    return ok;
}

void BM_ZipWrite(benchmark::State& state)
{
    const std::string& data = BenchZipData(static_cast<int>(state.range(0)));
    const std::wstring path = YDKFromUTF8((BenchZipFolder() + "/write.zip").c_str());
    for (auto _ : state)
    {
        // Each iteration covers the whole life of an archive, from opening to closing, under the
        // same path.
        if (!BenchZipWrite(path, data))
            state.SkipWithError("writing the archive failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_ZipRead(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const std::string& data = BenchZipData(kind);
    const std::wstring path = YDKFromUTF8((BenchZipFolder() + "/read" + std::to_string(kind) + ".zip").c_str());
    // The archive is made once, outside the timed loop, so only reading is measured.
    if (!BenchZipWrite(path, data))
    {
        state.SkipWithError("writing the archive failed");
        return;
    }
    std::vector<char> buffer(kBenchZipChunk);
    for (auto _ : state)
    {
        YOSZipFileIO* zip = new YOSZipFileIOImpl();
        size_t total = 0;
        if (zip->Open(path.c_str(), 1) && zip->OpenEntry(L"content.svg"))
        {
            uint32_t read = 0;
            // The loop ends at the first Read that returns false. If opening fails, total stays 0
            // and the size check below reports it.
            while (zip->Read(buffer.data(), 1, kBenchZipChunk, &read))
                total += read;
            zip->CloseEntry();
            zip->Close();
        }
        zip->Release();
        if (total != data.size())
            state.SkipWithError("reading the archive failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

// zlib alone, in memory: the same raw deflate settings the zip stream uses.
void BM_ZlibDeflate(benchmark::State& state)
{
    const std::string& data = BenchZipData(static_cast<int>(state.range(0)));
    // Room for the worst case, so that a single deflate call can finish even on random bytes that
    // do not shrink.
    std::vector<Bytef> out(compressBound(static_cast<uLong>(data.size())) + 1024);
    for (auto _ : state)
    {
        z_stream stream = {};
        // Negative window bits select raw deflate, without zlib's header and checksum, which is
        // the form zip entries hold.
        deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        stream.avail_in = static_cast<uInt>(data.size());
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        // With Z_FINISH and all input given at once, anything but Z_STREAM_END means the output
        // did not fit or the call failed.
        if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
            state.SkipWithError("deflate failed");
        benchmark::DoNotOptimize(stream.total_out);
        deflateEnd(&stream);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

// Reads a little-endian number of at most 4 bytes by starting at the highest one: 50 4b 03 04
// becomes 0x04, 0x0403, 0x04034b, then 0x04034b50.
uint32_t BenchZipLittle(const unsigned char* p, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | p[i];
    return value;
}

// Where the one entry of an archive BenchZipWrite made lies, from the central
// directory (the local header may leave sizes and CRC to it).
struct BenchZipEntry
{
    uint32_t method = 0;
    uint32_t crc = 0;
    uint32_t packedSize = 0;
    uint32_t size = 0;
    long dataOffset = 0;
};

// Follows the archive backwards: the end record gives the central directory, whose first entry
// gives the local header. Each signature is checked before the fields after it are used; false
// leaves the entry partly filled or at its defaults.
bool BenchZipLocate(FILE* file, BenchZipEntry& entry)
{
    unsigned char end[22];
    unsigned char central[46];
    unsigned char local[30];
    // The end record is the last 22 bytes only when the archive has no trailing comment.
    if (std::fseek(file, -22, SEEK_END) != 0 || std::fread(end, 1, sizeof(end), file) != sizeof(end) ||
        BenchZipLittle(end, 4) != 0x06054b50)
        return false;
    if (std::fseek(file, static_cast<long>(BenchZipLittle(end + 16, 4)), SEEK_SET) != 0 ||
        std::fread(central, 1, sizeof(central), file) != sizeof(central) || BenchZipLittle(central, 4) != 0x02014b50)
        return false;
    entry.method = BenchZipLittle(central + 10, 2);
    entry.crc = BenchZipLittle(central + 16, 4);
    entry.packedSize = BenchZipLittle(central + 20, 4);
    entry.size = BenchZipLittle(central + 24, 4);
    const long localAt = static_cast<long>(BenchZipLittle(central + 42, 4));
    if (std::fseek(file, localAt, SEEK_SET) != 0 || std::fread(local, 1, sizeof(local), file) != sizeof(local) ||
        BenchZipLittle(local, 4) != 0x04034b50)
        return false;
    // The data follows the 30-byte local header, the name and the extra field. With a header at 0,
    // the 11-character name content.svg and no extra field, that is 30 + 11 = 41. The lengths come
    // from the local header because its extra field may differ from the central one.
    entry.dataOffset = localAt + 30 + static_cast<long>(BenchZipLittle(local + 26, 2) + BenchZipLittle(local + 28, 2));
    return true;
}

// The entry's bytes read from the file in pieces, inflated into the caller's
// 64 KB pieces and checked against the CRC and size, as the zip reader does;
// the count of bytes when all agree, otherwise 0.
size_t BenchZipReadRaw(const std::string& path, std::vector<Bytef>& packed, std::vector<Bytef>& out)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return 0;
    BenchZipEntry entry;
    bool ok = BenchZipLocate(file, entry) && std::fseek(file, entry.dataOffset, SEEK_SET) == 0 &&
              (entry.method == 0 || entry.method == Z_DEFLATED);
    // Zeroed so that zlib uses its default allocators, and so that inflateEnd below merely returns
    // an error if the stream was never initialised.
    z_stream stream = {};
    ok = ok && inflateInit2(&stream, -MAX_WBITS) == Z_OK;
    uLong crc = crc32(0, nullptr, 0);
    size_t total = 0;
    uint32_t packedLeft = entry.packedSize;
    bool ended = false;
    while (ok && !ended)
    {
        // Refilled only when the previous input is used up, as the new piece overwrites the same
        // buffer.
        if (stream.avail_in == 0 && packedLeft != 0)
        {
            // Bounded by what is left of the entry, so the central directory behind it is never
            // taken for data.
            const size_t want = std::min<size_t>(packed.size(), packedLeft);
            const size_t got = std::fread(packed.data(), 1, want, file);
            // The file ended before the entry did.
            if (got == 0)
            {
                ok = false;
                break;
            }
            packedLeft -= static_cast<uint32_t>(got);
            stream.next_in = packed.data();
            stream.avail_in = static_cast<uInt>(got);
        }
        size_t produced = 0;
        // A stored entry is copied through the output buffer and ends when both the file part and
        // the buffer are used up.
        if (entry.method == 0)
        {
            produced = std::min<size_t>(out.size(), stream.avail_in);
            std::memcpy(out.data(), stream.next_in, produced);
            stream.next_in += produced;
            stream.avail_in -= static_cast<uInt>(produced);
            ended = packedLeft == 0 && stream.avail_in == 0;
        }
        else
        {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            const int result = inflate(&stream, Z_NO_FLUSH);
            produced = out.size() - stream.avail_out;
            ended = result == Z_STREAM_END;
            // Z_BUF_ERROR means no progress was possible. That is fine while the file still holds
            // input, as the next pass refills; with none left the stream is cut short, and
            // accepting it would loop forever.
            ok = result == Z_OK || result == Z_STREAM_END || (result == Z_BUF_ERROR && packedLeft != 0);
        }
        // The CRC in a zip covers the uncompressed bytes, so it is taken over the output.
        crc = crc32(crc, out.data(), static_cast<uInt>(produced));
        total += produced;
    }
    inflateEnd(&stream);
    std::fclose(file);
    return ok && crc == entry.crc && total == entry.size ? total : 0;
}

// zlib alone over the archive the zip stream reads, with the reader's work
// around it: the file read in pieces, the output in the caller's pieces, the
// CRC checked.
void BM_ZlibInflate(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const std::string& data = BenchZipData(kind);
    const std::string path = BenchZipFolder() + "/raw" + std::to_string(kind) + ".zip";
    if (!BenchZipWrite(YDKFromUTF8(path.c_str()), data))
    {
        state.SkipWithError("writing the archive failed");
        return;
    }
    // Allocated once and reused, so the timed loop does not pay for them.
    std::vector<Bytef> packed(kBenchZipChunk);
    std::vector<Bytef> out(kBenchZipChunk);
    for (auto _ : state)
    {
        if (BenchZipReadRaw(path, packed, out) != data.size())
            state.SkipWithError("reading the archive failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
} // namespace

// Argument 0: SVG-like text; 1: random bytes.
BENCHMARK(BM_ZipWrite)->Arg(kSvgText)->Arg(kRandomBytes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ZlibDeflate)->Arg(kSvgText)->Arg(kRandomBytes)->Unit(benchmark::kMillisecond)->Iterations(3);
// Five passes handle 100 MiB for each input.
BENCHMARK(BM_ZipRead)->Arg(kSvgText)->Arg(kRandomBytes)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ZlibInflate)->Arg(kSvgText)->Arg(kRandomBytes)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
