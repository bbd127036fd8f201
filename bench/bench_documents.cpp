// Loading and saving a 5 MB XML document and a 5 MB JSON document, next to
// expat's and RapidJSON's raw parse of the same bytes. A load includes the
// release of the tree it built. Bytes per second are those of the input text
// (for saves: of the text that was loaded).
#include <benchmark/benchmark.h>

#include <expat.h>
#include <rapidjson/reader.h>

#include <cstdlib>
#include <string>

#include "YOSCoreGlobals.h"
#include "YOSIOFactoryImpl.h"
#include "YOSJSONFactoryImpl.h"
#include "YOSSystemImpl.h"
#include "YOSValueObjects.h"
#include "YOSXMLFactoryImpl.h"

namespace
{
constexpr size_t kTargetBytes = 5u * 1024 * 1024;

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
    static const std::string text = [] {
        std::string t = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GRADEBOOK VERSION=\"3\">\n";
        for (int s = 0; t.size() < kTargetBytes; ++s)
        {
            t += "  <SESSION ID=\"" + std::to_string(s) + "\" DATE=\"2024-05-0" + std::to_string(s % 9 + 1) +
                 "\" TITLE=\"Quiz &amp; review " + std::to_string(s) + "\">\n";
            for (int q = 0; q < 10; ++q)
            {
                t += "    <QUESTION NUMBER=\"" + std::to_string(q) + "\" TYPE=\"choice\" POINTS=\"2.5\">\n";
                t += "      <TEXT>Which answer is right for question " + std::to_string(q) +
                     "? \xC3\xA9l\xC3\xA8ve &lt;b&gt;</TEXT>\n";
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
            if (s != 0)
                t += ",";
            t += "{\"id\":" + std::to_string(s) + ",\"title\":\"Quiz \\\"review\\\" " + std::to_string(s) +
                 " \xC3\xA9l\xC3\xA8ve\",\"weight\":" + std::to_string(0.25 + s % 7) + ",\"questions\":[";
            for (int q = 0; q < 10; ++q)
            {
                if (q != 0)
                    t += ",";
                t += "{\"number\":" + std::to_string(q) + ",\"points\":2.5,\"answers\":[";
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

YOSIO* MemoryStream(const std::string& bytes)
{
    YOSIO* stream = nullptr;
    g_pYOSIOFactory->CreateMemoryIO(&stream);
    stream->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE);
    uint32_t written = 0;
    stream->Write(bytes.data(), 1, static_cast<uint32_t>(bytes.size()), &written);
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
        stream->SetPosition(0);
        YOSXMLDocument* document = nullptr;
        g_pYOSXMLFactory->CreateDocument(&document);
        if (!document->Load(stream))
            state.SkipWithError("load failed");
        document->Release();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    stream->Release();
}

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
        rapidjson::StringStream stream(text.c_str());
        rapidjson::BaseReaderHandler<> handler;
        if (reader.Parse<Flags>(stream, handler).IsError())
            state.SkipWithError("RapidJSON failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
} // namespace

BENCHMARK(BM_XmlLoad)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_XmlSave)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ExpatRawParse)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_JsonLoad)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_JsonSave)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_TEMPLATE(BM_RapidJsonRawParse, rapidjson::kParseDefaultFlags)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_TEMPLATE(BM_RapidJsonRawParse, rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag |
                                             rapidjson::kParseValidateEncodingFlag)
    ->Unit(benchmark::kMillisecond)->MinTime(2);

BENCHMARK_MAIN();
