// Loading and saving a 5 MB XML document and a 5 MB JSON document, next to
// expat's raw parse, RapidJSON's raw parse and document parse, and
// RapidJSON's writer over the same content. A load includes the release of
// the tree it built. Bytes per second are those of the input text (for
// saves: of the text that was loaded). The peak-memory runs load each text
// once in a process of their own and report the peak resident memory the
// load added, beside the text's size.
#include <benchmark/benchmark.h>

#include <expat.h>
#include <malloc.h>
#include <rapidjson/document.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "YDKPlatform.h"

#include "YOSCoreGlobals.h"
#include "YOSIOFactoryImpl.h"
#include "YOSJSONFactoryImpl.h"
#include "YOSSystemImpl.h"
#include "YOSValueObjects.h"
#include "YOSXMLFactoryImpl.h"

namespace
{
// A lower bound, not an exact size: both generators test it between whole sessions, so a text ends
// a little past 5,242,880 bytes.
constexpr size_t kTargetBytes = 5u * 1024 * 1024;

// The initialiser of the static runs once per process, so any benchmark can call this first
// whatever the filter selects. The factories must be in place before MemoryStream or a document is
// asked for, and they stay until the process ends.
void SetUpServices()
{
    static const bool done = [] {
        g_pYOSSystem.Set(new YOSSystemImpl());
        g_pYOSObjectFactory.Set(new YOSObjectFactoryImpl());
        g_pYOSIOFactory.Set(new YOSIOFactoryImpl());
        g_pYOSXMLFactory.Set(new YOSXMLFactoryImpl());
        g_pYOSJSONFactory.Set(new YOSJSONFactoryImpl());
        return true;
    }();
    (void)done;
}

// A gradebook-like document: sessions of questions with responses, attributes
// on every element, some text with entities and non-ASCII characters.
const std::string& XmlText()
{
    // Built on the first call and kept, so callers fetch it before their timed loop. There is no
    // random input, which makes the text the same in each process, including the ones started for
    // the memory runs.
    static const std::string text = [] {
        std::string t = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GRADEBOOK VERSION=\"3\">\n";
        for (int s = 0; t.size() < kTargetBytes; ++s)
        {
            // The day digit stays between 1 and 9 because s % 9 + 1 wraps: s = 8 gives 9 and s = 9
            // gives 1 again.
            t += "  <SESSION ID=\"" + std::to_string(s) + "\" DATE=\"2024-05-0" + std::to_string(s % 9 + 1) +
                 "\" TITLE=\"Quiz &amp; review " + std::to_string(s) + "\">\n";
            for (int q = 0; q < 10; ++q)
            {
                t += "    <QUESTION NUMBER=\"" + std::to_string(q) + "\" TYPE=\"choice\" POINTS=\"2.5\">\n";
                // The two entities and the two-byte UTF-8 letters make a reader decode the text
                // rather than copy it. A hex escape runs on through following hex digits, so the
                // letter after each one must not be a digit or a to f.
                t += "      <TEXT>Which answer is right for question " + std::to_string(q) +
                     "? \xC3\xA9l\xC3\xA8ve &lt;b&gt;</TEXT>\n";
                // Six answers per question, cycling through A to D: q = 3, r = 2 gives 5 % 4 = 1,
                // so B. The times run from 1000 to 1000 + 5 * 37 = 1185.
                for (int r = 0; r < 6; ++r)
                    t += "      <RESPONSE STUDENT=\"student-" + std::to_string(r) + "\" ANSWER=\"" +
                         static_cast<char>('A' + (q + r) % 4) + "\" TIME=\"" + std::to_string(1000 + r * 37) +
                         "\"/>\n";
                t += "    </QUESTION>\n";
            }
            t += "  </SESSION>\n";
        }
        return t + "</GRADEBOOK>\n";
    }();
    return text;
}

// The same kind of content as JSON: records with strings, numbers and arrays.
const std::string& JsonText()
{
    static const std::string text = [] {
        std::string t = "{\"version\":3,\"sessions\":[";
        for (int s = 0; t.size() < kTargetBytes; ++s)
        {
            // JSON allows no trailing comma, so the separator goes before every record but the
            // first; the questions and answers below do the same.
            if (s != 0)
                t += ",";
            // The escaped quotes in the title force the readers to unescape it. std::to_string
            // writes six decimals, so s = 8 gives 0.25 + 1 and the text 1.250000.
            t += "{\"id\":" + std::to_string(s) + ",\"title\":\"Quiz \\\"review\\\" " + std::to_string(s) +
                 " \xC3\xA9l\xC3\xA8ve\",\"weight\":" + std::to_string(0.25 + s % 7) + ",\"questions\":[";
            for (int q = 0; q < 10; ++q)
            {
                if (q != 0)
                    t += ",";
                t += "{\"number\":" + std::to_string(q) + ",\"points\":2.5,\"answers\":[";
                // The leading std::string turns the whole chain into string concatenation; two
                // plain literals could not be added. Odd r writes true and even r false.
                for (int r = 0; r < 6; ++r)
                    t += std::string(r != 0 ? "," : "") + "{\"student\":\"student-" + std::to_string(r) +
                         "\",\"answer\":\"" + static_cast<char>('A' + (q + r) % 4) +
                         "\",\"time\":" + std::to_string(1000 + r * 37) + ",\"ok\":" + (r % 2 ? "true" : "false") +
                         "}";
                t += "]}";
            }
            t += "]}";
        }
        return t + "]}";
    }();
    return text;
}

// Wraps the bytes in a new stream that the caller must release. The load runs read from it; the
// save runs pass an empty string to get a fresh output. The length goes through 32 bits, which is
// ample for these texts.
YOSIO* MemoryStream(const std::string& bytes)
{
    YOSIO* stream = nullptr;
    g_pYOSIOFactory->CreateMemoryIO(&stream);
    stream->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE);
    uint32_t written = 0;
    stream->Write(bytes.data(), 1, static_cast<uint32_t>(bytes.size()), &written);
    // Writing leaves the position at the end, so without this step the first read would find
    // nothing.
    stream->SetPosition(0);
    return stream;
}

void BM_XmlLoad(benchmark::State& state)
{
    SetUpServices();
    const std::string& text = XmlText();
    YOSIO* stream = MemoryStream(text);
    for (auto _ : state)
    {
        // The previous turn read the stream to its end, so each turn has to go back to the start.
        stream->SetPosition(0);
        YOSXMLDocument* document = nullptr;
        g_pYOSXMLFactory->CreateDocument(&document);
        if (!document->Load(stream))
            state.SkipWithError("load failed");
        // Inside the loop on purpose: freeing the tree is part of the measured load. It also runs
        // after a failed load, so the document is released on both paths.
        document->Release();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    stream->Release();
}

// The document is loaded once, ahead of the loop, so that just the saving is timed. Each turn
// writes to a new stream, which means that creating, growing and releasing the output counts as
// well.
void BM_XmlSave(benchmark::State& state)
{
    SetUpServices();
    const std::string& text = XmlText();
    YOSIO* input = MemoryStream(text);
    YOSXMLDocument* document = nullptr;
    g_pYOSXMLFactory->CreateDocument(&document);
    document->Load(input);
    for (auto _ : state)
    {
        YOSIO* output = MemoryStream(std::string());
        if (!document->Save(output))
            state.SkipWithError("save failed");
        output->Release();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    document->Release();
    input->Release();
}

// The reference: expat alone over the same bytes, no handlers.
void BM_ExpatRawParse(benchmark::State& state)
{
    const std::string& text = XmlText();
    for (auto _ : state)
    {
        // A parser handles one document, so a new one is made per turn, and its creation and
        // release are timed. Without handlers expat still checks that the text is well formed but
        // reports nothing, which puts this below what a tree-building load can reach. The final 1
        // says that the whole text is in this one call.
        XML_Parser parser = XML_ParserCreate(nullptr);
        if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) != XML_STATUS_OK)
            state.SkipWithError("expat failed");
        XML_ParserFree(parser);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_JsonLoad(benchmark::State& state)
{
    SetUpServices();
    const std::string& text = JsonText();
    YOSIO* stream = MemoryStream(text);
    YOSJSONSerializer* serializer = nullptr;
    g_pYOSJSONFactory->CreateSerializer(&serializer);
    for (auto _ : state)
    {
        stream->SetPosition(0);
        // Declared inside the loop so that each turn starts from null and the test below cannot
        // see a node released in an earlier turn.
        YOSJSONNode* node = nullptr;
        if (!serializer->Load(stream, &node))
            state.SkipWithError("load failed");
        if (node != nullptr)
            node->Release();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    stream->Release();
}

void BM_JsonSave(benchmark::State& state)
{
    SetUpServices();
    const std::string& text = JsonText();
    YOSIO* input = MemoryStream(text);
    YOSJSONSerializer* serializer = nullptr;
    g_pYOSJSONFactory->CreateSerializer(&serializer);
    YOSJSONNode* node = nullptr;
    // Loading happens once, before the timing. If it leaves no node, the first turn reports the
    // failure instead of passing null to Save.
    serializer->Load(input, &node);
    for (auto _ : state)
    {
        YOSIO* output = MemoryStream(std::string());
        if (node == nullptr || !serializer->Save(node, output))
            state.SkipWithError("save failed");
        output->Release();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    if (node != nullptr)
        node->Release();
    input->Release();
}

// The reference: RapidJSON's event reader alone over the same bytes, with
// its default flags and with the flags the core reads with.
template <unsigned Flags> void BM_RapidJsonRawParse(benchmark::State& state)
{
    const std::string& text = JsonText();
    for (auto _ : state)
    {
        rapidjson::Reader reader;
        // StringStream has no length and stops at the terminating zero, so it needs c_str(). The
        // base handler accepts each event and drops it, which leaves the pure cost of reading.
        rapidjson::StringStream stream(text.c_str());
        rapidjson::BaseReaderHandler<> handler;
        if (reader.Parse<Flags>(stream, handler).IsError())
            state.SkipWithError("RapidJSON failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The flags the core's JSON reader reads with.
constexpr unsigned kCoreJsonFlags =
    rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseValidateEncodingFlag;

// The reference for a load: RapidJSON's document, built and released, from
// the same bytes.
template <unsigned Flags> void BM_RapidJsonDocumentParse(benchmark::State& state)
{
    const std::string& text = JsonText();
    for (auto _ : state)
    {
        // Constructed inside the loop so that its destructor, which frees the whole tree, is timed
        // too, as the release is in BM_JsonLoad.
        rapidjson::Document document;
        if (document.Parse<Flags>(text.c_str(), text.size()).HasParseError())
            state.SkipWithError("RapidJSON failed");
        benchmark::DoNotOptimize(document.MemberCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The reference for a save: RapidJSON's writer over its document of the same
// text into a new buffer, compact.
void BM_RapidJsonWrite(benchmark::State& state)
{
    const std::string& text = JsonText();
    rapidjson::Document document;
    // Parsed with the default flags, so numbers are held as numbers and the writer has to format
    // them again.
    document.Parse(text.c_str(), text.size());
    for (auto _ : state)
    {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        if (!document.Accept(writer))
            state.SkipWithError("RapidJSON failed");
        benchmark::DoNotOptimize(buffer.GetSize());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The least any writer of the saved form does: every character of the text
// once as UTF-16 into a new stream, in 64 KB writes. Expat has no writer.
void BM_ReferenceXmlUtf16Copy(benchmark::State& state)
{
    const std::string& text = XmlText();
    // Kept outside the loop: clear() leaves the capacity in place, so after the first chunk the
    // buffer hardly allocates and the timing shows the decoding and the writes.
    std::u16string units;
    for (auto _ : state)
    {
        YOSIO* output = MemoryStream(std::string());
        const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
        const unsigned char* end = p + text.size();
        while (p < end)
        {
            units.clear();
            // The limit is 32 * 1024 units of two bytes, 64 KB. It is tested before each
            // character, so a surrogate pair at the end can take a chunk one unit over.
            while (p < end && units.size() < 32 * 1024)
            {
                uint32_t c = 0;
                const uint32_t used = YDKDecodeUTF8(p, &c);
                // A result of 0 still moves on by one byte; otherwise a sequence that cannot be
                // decoded would keep this loop running for ever.
                p += used != 0 ? used : 1;
                if (c >= 0x10000)
                {
                    // Splits a character above the 16-bit range into a surrogate pair. For
                    // U+1F600, 0xF600 >> 10 is 0x3D, giving 0xD83D, and the low ten bits 0x200
                    // give 0xDE00. The low half needs no subtraction, because 0x10000 has no bits
                    // there.
                    units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
                    units.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
                }
                else
                    units.push_back(static_cast<char16_t>(c));
            }
            uint32_t written = 0;
            // The count is in 16-bit units, not bytes, since the element size is passed
            // separately.
            output->Write(units.data(), sizeof(char16_t), static_cast<uint32_t>(units.size()), &written);
        }
        output->Release();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// ---- goals as ratios (BenchRatio.h)

void BM_RatioJsonLoadToRapidJsonDocument(benchmark::State& state)
{
    SetUpServices();
    const std::string& text = JsonText();
    YOSIO* stream = MemoryStream(text);
    YOSJSONSerializer* serializer = nullptr;
    g_pYOSJSONFactory->CreateSerializer(&serializer);
    // Both sides build a tree and free it before returning: the first by Release, the second when
    // its document goes out of scope. The reference reads with kCoreJsonFlags, so both do the same
    // kind of parsing. Stream and serializer are made beforehand and stay out of the comparison.
    RunRatio(
        state,
        [&] {
            stream->SetPosition(0);
            YOSJSONNode* node = nullptr;
            const bool ok = serializer->Load(stream, &node) != 0;
            if (node != nullptr)
                node->Release();
            return ok;
        },
        [&] {
            rapidjson::Document document;
            return !document.Parse<kCoreJsonFlags>(text.c_str(), text.size()).HasParseError();
        });
    stream->Release();
}

void BM_RatioXmlLoadToExpat(benchmark::State& state)
{
    SetUpServices();
    const std::string& text = XmlText();
    YOSIO* stream = MemoryStream(text);
    // The sides are uneven by design: the first builds and frees a document, while expat merely
    // parses. The ratio therefore shows what the tree costs on top of the parse.
    RunRatio(
        state,
        [&] {
            stream->SetPosition(0);
            YOSXMLDocument* document = nullptr;
            g_pYOSXMLFactory->CreateDocument(&document);
            const bool ok = document->Load(stream) != 0;
            document->Release();
            return ok;
        },
        [&] {
            XML_Parser parser = XML_ParserCreate(nullptr);
            const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
            XML_ParserFree(parser);
            return ok;
        });
    stream->Release();
}

void BM_RatioJsonSaveToRapidJsonWriter(benchmark::State& state)
{
    SetUpServices();
    const std::string& text = JsonText();
    YOSIO* input = MemoryStream(text);
    YOSJSONSerializer* serializer = nullptr;
    g_pYOSJSONFactory->CreateSerializer(&serializer);
    YOSJSONNode* node = nullptr;
    serializer->Load(input, &node);
    rapidjson::Document document;
    document.Parse(text.c_str(), text.size());
    // Both trees exist before the first turn, so the sides compare writing alone. Each writes to a
    // new output per turn and thus pays for its growth.
    RunRatio(
        state,
        [&] {
            YOSIO* output = MemoryStream(std::string());
            const bool ok = node != nullptr && serializer->Save(node, output);
            output->Release();
            return ok;
        },
        [&] {
            rapidjson::StringBuffer buffer;
            rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
            return document.Accept(writer);
        });
    if (node != nullptr)
        node->Release();
    input->Release();
}

// ---- peak memory of one load, in a process of its own

long ResidentKilobytes(const char* field)
{
    // The field name must include its colon, because lines are matched by prefix. For "VmRSS:" the
    // match is 6 long and the number is read from offset 7, past the tab; atol skips the padding
    // and stops before the unit. A missing field gives -1.
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0)
            return std::atol(line.c_str() + length + 1);
    return -1;
}

// Loads one text (which, with its stream, is in memory before the count
// starts) and prints the peak resident kilobytes the load added and what the
// loaded tree keeps.
int MeasureLoadMemory(const std::string& what)
{
    SetUpServices();
    const bool xml = what == "xml";
    // Anything but "xml" takes the JSON text; the branches below then choose between the core's
    // serializer and RapidJSON.
    const std::string& text = xml ? XmlText() : JsonText();
    YOSIO* stream = MemoryStream(text);
    YOSJSONSerializer* serializer = nullptr;
    g_pYOSJSONFactory->CreateSerializer(&serializer);
    YOSXMLDocument* document = nullptr;
    g_pYOSXMLFactory->CreateDocument(&document);
    // Declared here rather than in its branch so that the tree is still alive when the kept memory
    // is read. The serializer and the empty document are also made before the baseline and so are
    // not charged to the load.
    rapidjson::Document reference;
    // Free memory of the set-up goes back to the system, and the peak starts
    // at what is resident now.
    malloc_trim(0);
    // On Linux, writing 5 here resets the peak counter to the current resident size. The temporary
    // stream is closed at the end of the statement, so the reset has happened before the baseline
    // is read. Without it, the peak of building the text could hide that of the load.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = ResidentKilobytes("VmRSS:");
    YOSJSONNode* node = nullptr;
    bool loaded = false;
    if (xml)
        loaded = document->Load(stream) != 0;
    else if (what == "json")
        loaded = serializer->Load(stream, &node) != 0;
    else
        loaded = !reference.Parse<kCoreJsonFlags>(text.c_str(), text.size()).HasParseError();
    const long peak = ResidentKilobytes("VmHWM:");
    const long kept = ResidentKilobytes("VmRSS:");
    // The parent reads these three numbers in this order, so nothing else may go to standard
    // output. With 20,000 kB before, a peak of 60,000 and 55,000 at the end, it prints 40000 and
    // 35000, then the text's bytes. A failed load is told by the -1, not by the exit code.
    std::printf("%ld %ld %zu\n", loaded ? peak - before : -1, kept - before, text.size());
    return 0;
}

// Runs MeasureLoadMemory in a new process of this program.
void BM_LoadPeakMemory(benchmark::State& state, const char* what)
{
    // A process of its own is needed because memory freed by earlier benchmarks would be reused by
    // the load and hide its growth. The -1 stands for no reading.
    long peak = -1, kept = -1;
    size_t textBytes = 0;
    char self[4096] = {};
    // readlink adds no terminating zero; the zeroed array and the one byte held back keep the path
    // terminated.
    if (::readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0)
    {
        state.SkipWithError("no path of this program");
        return;
    }
    for (auto _ : state)
    {
        const std::string command = "'" + std::string(self) + "' --load-memory=" + what;
        FILE* child = ::popen(command.c_str(), "r");
        // The tests run left to right, so a null child is never read from. Fewer than three
        // numbers or a negative peak counts as a failure.
        if (child == nullptr || std::fscanf(child, "%ld %ld %zu", &peak, &kept, &textBytes) != 3 || peak < 0)
            state.SkipWithError("the measuring process failed");
        if (child != nullptr)
            ::pclose(child);
    }
    const double mb = 1024.0 * 1024.0;
    state.counters["text_MB"] = static_cast<double>(textBytes) / mb;
    state.counters["peak_MB"] = static_cast<double>(peak) * 1024 / mb;
    state.counters["kept_MB"] = static_cast<double>(kept) * 1024 / mb;
    // Kilobytes become bytes to match the text's size: 20,480 kB for a text of 5,242,880 bytes
    // gives 4. The test for zero covers a run that read no size.
    const double peakBytes = static_cast<double>(peak) * 1024;
    state.counters["peak_per_text"] = textBytes != 0 ? peakBytes / static_cast<double>(textBytes) : 0;
}
} // namespace

BENCHMARK(BM_XmlLoad)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_XmlSave)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ExpatRawParse)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_JsonLoad)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_JsonSave)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_TEMPLATE(BM_RapidJsonRawParse, rapidjson::kParseDefaultFlags)->Unit(benchmark::kMillisecond)->MinTime(2);
// These are the three flags of kCoreJsonFlags written out, so a change there must be repeated here
// to keep the raw parse comparable.
BENCHMARK_TEMPLATE(BM_RapidJsonRawParse, rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag |
                                             rapidjson::kParseValidateEncodingFlag)
    ->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_TEMPLATE(BM_RapidJsonDocumentParse, kCoreJsonFlags)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_RapidJsonWrite)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ReferenceXmlUtf16Copy)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_RatioJsonLoadToRapidJsonDocument)->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RatioXmlLoadToExpat)->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RatioJsonSaveToRapidJsonWriter)->Iterations(15)->Unit(benchmark::kMillisecond);
// The last argument travels to the child as its option value and must match the names
// MeasureLoadMemory tests for. One iteration is enough, since each would start another process and
// overwrite the figures.
BENCHMARK_CAPTURE(BM_LoadPeakMemory, Json, "json")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadPeakMemory, Xml, "xml")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadPeakMemory, RapidJsonDocument, "rapidjson")->Iterations(1)->Unit(benchmark::kMillisecond);

// Serves both as the benchmark program and as the child it starts for the memory runs.
int main(int argc, char** argv)
{
    const char kMemoryOption[] = "--load-memory=";
    // Handled before the library is initialised, so the child runs no benchmarks and prints just
    // its numbers. sizeof counts the terminating zero; less one, it is the 14 characters of the
    // prefix, and the text after them names what to load.
    if (argc == 2 && std::strncmp(argv[1], kMemoryOption, sizeof(kMemoryOption) - 1) == 0)
        return MeasureLoadMemory(argv[1] + sizeof(kMemoryOption) - 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
