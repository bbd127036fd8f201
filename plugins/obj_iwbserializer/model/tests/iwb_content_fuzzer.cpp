// Any bytes as content.xml: loaded by the core (UTF-8 or UTF-16), read into
// the model, written again and parsed again. What the model writes must
// parse and read back as a document with as many pages.
#include <cstdio>
#include <cstdlib>

#include "YDKGlobals.h"
#include "YDKXMLUtils.h"
#include "YOSCoreGlobals.h"
#include "YOSIOFactoryImpl.h"
#include "YOSIWBContentReader.h"
#include "YOSSystemImpl.h"
#include "YOSValueObjects.h"
#include "YOSXMLFactoryImpl.h"

// Aborting is what makes the fuzzer record the input as a failure. Unlike assert, the check stays
// active when NDEBUG is defined, and the loop form lets it stand as a single statement before a
// semicolon.
#define CONTENT_FUZZ_CHECK(condition)                                                              \
    do                                                                                             \
    {                                                                                              \
        if (!(condition))                                                                          \
        {                                                                                          \
            std::fprintf(stderr, "iwb_content_fuzzer: check failed: %s\n", #condition);            \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

namespace
{
class ContentFuzzSink : public YOSIWBElementSink
{
public:
    int32_t ElementFinished(YOSIWBObject*, YOSIWBFinish how) override
    {
        // A number other than 0 for each converted element lets the reader follow the same paths
        // as with a sink that really creates objects.
        return how == YOSIWBFinish::Convert ? ++made : 0;
    }
    int32_t made = 0;
};

// A document without an SVG part or page set counts as having no pages, so the final comparison
// works for such models too.
size_t ContentFuzzPages(YOSIWBDocument& document)
{
    YOSSVGDocument* svg = document.GetSVGDocument();
    return svg != nullptr && svg->GetPageSet() != nullptr ? svg->GetPageSet()->GetPageCount() : 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static initialiser runs once per process. The factories then stay in place for all
    // further inputs, since this function is called again and again.
    static const bool ready = [] {
        g_oObjectFactory.Attach(new YOSObjectFactoryImpl());
        g_oXMLFactory.Attach(new YOSXMLFactoryImpl());
        g_pYOSObjectFactory.Set(new YOSObjectFactoryImpl());
        g_pYOSIOFactory.Set(new YOSIOFactoryImpl());
        g_oSystem.Attach(new YOSSystemImpl());
        return true;
    }();
    (void)ready;

    YDKPtr<YOSIO> stream;
    // Up to the write below, a step that fails ends the run with 0: arbitrary bytes may be
    // refused, and that is no finding.
    if (!g_pYOSIOFactory->CreateMemoryIO(&stream) || !stream->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE))
        return 0;
    uint32_t written = 0;
    if (size != 0 && !stream->Write(data, 1, static_cast<uint32_t>(size), &written))
        return 0;
    stream->SetPosition(0);
    YDKPtr<YOSXMLDocument> xml;
    YDKPtr<YOSXMLElement> root;
    if (!g_oXMLFactory->CreateDocument(&xml) || !xml->Load(stream.Get()) || !xml->GetDocumentElement(&root))
        return 0;
    YDKPtr<YOSIWBDocument> first;
    first.Attach(new YOSIWBDocument());
    ContentFuzzSink sink;
    if (!YOSIWBReadContent(root.Get(), *first, &sink, nullptr))
        return 0;

    YDKPtr<YOSXMLDocument> out;
    if (!YOSIWBWriteContent(*first, &out))
        return 0;
    YDKPtr<YOSString> text;
    // From here on the input is the model's own output, so every refusal is an error and aborts.
    CONTENT_FUZZ_CHECK(out->SaveToString(&text) && !text.IsNull());
    YDKPtr<YOSXMLDocument> again;
    CONTENT_FUZZ_CHECK(YDKStringToXML(text->GetBuffer(), &again) && !again.IsNull());
    YDKPtr<YOSXMLElement> againRoot;
    CONTENT_FUZZ_CHECK(again->GetDocumentElement(&againRoot));
    YDKPtr<YOSIWBDocument> second;
    second.Attach(new YOSIWBDocument());
    // The second read goes without a sink, so the page count compared next must not depend on
    // whether one was present.
    CONTENT_FUZZ_CHECK(YOSIWBReadContent(againRoot.Get(), *second, nullptr, nullptr));
    CONTENT_FUZZ_CHECK(ContentFuzzPages(*first) == ContentFuzzPages(*second));
    return 0;
}
