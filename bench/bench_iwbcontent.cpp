// content.xml of 50 pages of 200 polylines of 100 points: loaded, read into
// the interchange model, written from it and saved, against the core's bare
// XML load and save of the same text in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "BenchRatio.h"
#include "YDKGlobals.h"
#include "YOSCoreGlobals.h"
#include "YOSIOFactoryImpl.h"
#include "YOSIWBContentReader.h"
#include "YOSValueObjects.h"
#include "YOSXMLFactoryImpl.h"

namespace
{
// Built on the first call and kept for the life of the process: 50 x 200 x 100, one million
// points. Both sides of the benchmark start from this one text.
const std::string& ContentText()
{
    static const std::string text = [] {
        std::string out = "<iwb xmlns:iwb=\"http://www.imsglobal.org/xsd/iwb_v1p0\" "
                          "xmlns:svg=\"http://www.w3.org/2000/svg\" version=\"1.0\">"
                          "<svg:svg viewbox=\"0 0 1024 768\"><svg:pageset>";
        char buffer[64];
        for (int page = 0; page < 50; ++page)
        {
            out += "<svg:page id=\"page" + std::to_string(page) + "\">";
            for (int line = 0; line < 200; ++line)
            {
                out += "<svg:polyline id=\"p" + std::to_string(page) + "_" + std::to_string(line) + "\" points=\"";
                for (int point = 0; point < 100; ++point)
                {
                    std::snprintf(buffer, sizeof(buffer), "%s%.3f,%.3f", point == 0 ? "" : " ",
                                  (line * 5 + point) % 1024 + 0.25, (line * 3 + point * 7) % 768 + 0.5);
                    out += buffer;
                }
                out += "\" stroke=\"rgb(0,0,255)\" stroke-width=\"3.000\"/>";
            }
            out += "</svg:page>";
        }
        return out + "</svg:pageset></svg:svg></iwb>";
    }();
    return text;
}

void SetUpServices()
{
    // The static initializer runs once, so a repeated call does not replace factories that are
    // already in use.
    static const bool ready = [] {
        g_oObjectFactory.Attach(new YOSObjectFactoryImpl());
        g_oXMLFactory.Attach(new YOSXMLFactoryImpl());
        g_pYOSObjectFactory.Set(new YOSObjectFactoryImpl());
        g_pYOSIOFactory.Set(new YOSIOFactoryImpl());
        return true;
    }();
    (void)ready;
}

YDKPtr<YOSIO> Stream(const std::string& bytes)
{
    YDKPtr<YOSIO> stream;
    g_pYOSIOFactory->CreateMemoryIO(&stream);
    stream->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE);
    uint32_t written = 0;
    stream->Write(bytes.data(), 1, static_cast<uint32_t>(bytes.size()), &written);
    // Writing leaves the position behind the last byte; without the rewind the XML load would
    // start at the end of the text.
    stream->SetPosition(0);
    return stream;
}

YDKPtr<YOSXMLDocument> LoadText(const std::string& bytes)
{
    YDKPtr<YOSXMLDocument> xml;
    g_oXMLFactory->CreateDocument(&xml);
    YDKPtr<YOSIO> stream = Stream(bytes);
    // A failed parse becomes a null pointer, the one failure sign the callers test for.
    if (!xml->Load(stream.Get()))
        xml.Release();
    return xml;
}

bool SaveDocument(YOSXMLDocument* xml)
{
    YDKPtr<YOSIO> out;
    g_pYOSIOFactory->CreateMemoryIO(&out);
    out->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE);
    uint32_t size = 0;
    // The size is asked for only after a successful save. The source's points alone take over 11
    // million bytes (at least 11 characters each), so the limit catches an empty or badly cut
    // result without demanding an exact length.
    return xml->Save(out.Get()) && out->GetSize(&size) && size > 1000000;
}

void BM_ContentReadAndWrite(benchmark::State& state)
{
    SetUpServices();
    // Fetched before the turns start, so that building the text is not timed.
    const std::string& text = ContentText();
    RunRatio(
        state,
        [&] {
            YDKPtr<YOSXMLDocument> xml = LoadText(text);
            YDKPtr<YOSXMLElement> root;
            if (xml.IsNull() || !xml->GetDocumentElement(&root))
                return false;
            YDKPtr<YOSIWBDocument> document;
            document.Attach(new YOSIWBDocument());
            if (!YOSIWBReadContent(root.Get(), *document, nullptr, nullptr))
                return false;
            YDKPtr<YOSXMLDocument> out;
            // The 50 must match the page loop in ContentText; a reader that drops pages fails here
            // instead of looking fast.
            return YOSIWBWriteContent(*document, &out) && SaveDocument(out.Get()) &&
                   document->GetSVGDocument()->GetPageSet()->GetPageCount() == 50;
        },
        [&] {
            // The same load and save as in the other turn, without the model between them, so the
            // ratio shows what the model adds.
            YDKPtr<YOSXMLDocument> xml = LoadText(text);
            return !xml.IsNull() && SaveDocument(xml.Get());
        });
}
} // namespace

BENCHMARK(BM_ContentReadAndWrite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
