// Zip archive streams against zlib's own raw deflate and inflate on the same
// 20 MB: SVG-like text (what lesson and gallery files hold) and random bytes
// (already-compressed media, which deflate cannot shrink).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "YDKPlatform.h"
#include "YOSZipFileIOImpl.h"

namespace
{
constexpr size_t kBenchZipBytes = 20 * 1024 * 1024;
// Callers write and read in pieces of this size.
constexpr uint32_t kBenchZipChunk = 64 * 1024;

enum BenchZipKind
{
    kSvgText = 0,
    kRandomBytes = 1
};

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
            const unsigned x1 = random() % 1024, y1 = random() % 768, x2 = random() % 1024, y2 = random() % 768;
            const unsigned x3 = random() % 1024, y3 = random() % 768, colour = random() % 0x1000000;
            std::snprintf(line, sizeof(line),
                          "  <path d=\"M %u %u L %u %u Q %u %u %u %u\" stroke=\"#%06x\" stroke-width=\"%u\" "
                          "fill=\"none\" opacity=\"0.%u\"/>\n",
                          r % 1024, (r >> 10) % 768, x1, y1, x2, y2, x3, y3, colour, 1 + r % 9, r % 10);
            text += line;
        }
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

// A scratch folder of the run, removed at exit.
const std::string& BenchZipFolder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/yorel-bench-zip-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        std::string path = made != nullptr ? made : "/tmp";
        std::atexit([] { YDKRunProcess("/bin/rm", {"rm", "-rf", "--", BenchZipFolder()}, 0); });
        return path;
    }();
    return folder;
}

bool BenchZipWrite(const std::wstring& path, const std::string& data)
{
    YOSZipFileIO* zip = new YOSZipFileIOImpl();
    bool ok = zip->Open(path.c_str(), 6) && zip->OpenEntry(L"content.svg");
    for (size_t at = 0; ok && at < data.size(); at += kBenchZipChunk)
    {
        uint32_t written = 0;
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
    std::vector<Bytef> out(compressBound(static_cast<uLong>(data.size())) + 1024);
    for (auto _ : state)
    {
        z_stream stream = {};
        deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        stream.avail_in = static_cast<uInt>(data.size());
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
            state.SkipWithError("deflate failed");
        benchmark::DoNotOptimize(stream.total_out);
        deflateEnd(&stream);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_ZlibInflate(benchmark::State& state)
{
    const std::string& data = BenchZipData(static_cast<int>(state.range(0)));
    std::vector<Bytef> packed(compressBound(static_cast<uLong>(data.size())) + 1024);
    z_stream pack = {};
    deflateInit2(&pack, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    pack.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    pack.avail_in = static_cast<uInt>(data.size());
    pack.next_out = packed.data();
    pack.avail_out = static_cast<uInt>(packed.size());
    deflate(&pack, Z_FINISH);
    const uLong packedSize = pack.total_out;
    deflateEnd(&pack);
    std::vector<Bytef> out(data.size());
    for (auto _ : state)
    {
        z_stream stream = {};
        inflateInit2(&stream, -MAX_WBITS);
        stream.next_in = packed.data();
        stream.avail_in = static_cast<uInt>(packedSize);
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        if (inflate(&stream, Z_FINISH) != Z_STREAM_END)
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(stream.total_out);
        inflateEnd(&stream);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
} // namespace

// Argument 0: SVG-like text; 1: random bytes.
BENCHMARK(BM_ZipWrite)->Arg(kSvgText)->Arg(kRandomBytes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ZlibDeflate)->Arg(kSvgText)->Arg(kRandomBytes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ZipRead)->Arg(kSvgText)->Arg(kRandomBytes)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ZlibInflate)->Arg(kSvgText)->Arg(kRandomBytes)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
