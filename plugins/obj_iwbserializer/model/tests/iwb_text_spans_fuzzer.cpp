// Any text as RTF into a text element, one character a byte. The content
// must alternate span and its text piece (breaks between them), the pieces
// must hold the spans' texts and every list registration must name its
// span. The element is written as XML text and parsed again: the spans read
// back hold the same texts in the same order, and both elements' RTF reads.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "YDKGlobals.h"
#include "YDKXMLUtils.h"
#include "YOSCoreGlobals.h"
#include "YOSIWBRichText.h"
#include "YOSIWBText.h"
#include "YOSSVGText.h"
#include "YOSSystemImpl.h"
#include "YOSValueObjects.h"
#include "YOSXMLFactoryImpl.h"

// Prints the failed condition's own text and aborts, so the fuzzer reports the input as a crash,
// whether or not NDEBUG is set. The do/while makes it one statement, so it can stand as the body
// of an if without braces.
#define SPAN_FUZZ_CHECK(condition)                                                                 \
    do                                                                                             \
    {                                                                                              \
        if (!(condition))                                                                          \
        {                                                                                          \
            std::fprintf(stderr, "iwb_text_spans_fuzzer: check failed: %s\n", #condition);         \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

namespace
{
// A null buffer becomes an empty string, because building a std::wstring from a null pointer is
// not allowed.
std::wstring Wide(const wchar_t* buffer, size_t length)
{
    return buffer ? std::wstring(buffer, length) : std::wstring();
}

// Accepts every registration or aborts, so a failed load can't come from a refusal. It keeps only
// the ids, never the extension pointer.
class Registrar : public YOSIWBExtensionRegistrar
{
public:
    bool RegisterExtension(int32_t kind, const YDKString& id, YOSIWBSvgExtension* extension) override
    {
        SPAN_FUZZ_CHECK(kind == YOS_IWB_EXTENSION_TSPAN && extension != nullptr);
        ids.insert(Wide(id.GetBuffer(), id.GetLength()));
        return true;
    }
    std::set<std::wstring> ids;
};

// The own texts of the spans below, depth first; empty ones left out.
void SpanTexts(YOSSVGTSpan* span, std::vector<std::wstring>& out)
{
    // What the XML carries of it.
    const YDKString text = span->GetText();
    // Both sides of the final comparison pass through this same filter, so a character that XML
    // can't carry does not count as a difference.
    const std::wstring safe = YOSIWBXmlSafe(text.GetBuffer(), text.GetLength());
    if (!safe.empty())
        out.push_back(safe);
    // A span's own text goes in before its children's, which gives document order.
    for (size_t i = 0; i < span->GetChildCount(); ++i)
    {
        if (YOSSVGTSpan* inner = YOSIWBAsSpan(span->GetChildAt(i)))
            SpanTexts(inner, out);
    }
}

// Starts the recursion at each top-level span. The string pieces and breaks in between are
// skipped, so a text is not counted twice.
std::vector<std::wstring> SpanTexts(const YOSIWBTextContent& content)
{
    std::vector<std::wstring> out;
    for (const YDKPtr<YOSObject>& item : content)
    {
        if (YOSSVGTSpan* span = YOSIWBAsSpan(item.Get()))
            SpanTexts(span, out);
    }
    return out;
}

// Only the status matters; the runs are read and dropped.
bool RtfReads(YOSSVGText& text)
{
    std::vector<YOS_RTF_RUN> runs;
    return YOSReadRTFRuns(text.GetRTF(), &runs) == YOS_RTF_OK;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The fuzzer calls this function many times in one process, so the globals are set up on the
    // first call only. The object factory stands as the flag for all four.
    if (g_oObjectFactory.IsNull())
    {
        g_oObjectFactory.Attach(new YOSObjectFactoryImpl());
        g_oXMLFactory.Attach(new YOSXMLFactoryImpl());
        g_pYOSObjectFactory.Set(new YOSObjectFactoryImpl());
        g_oSystem.Attach(new YOSSystemImpl());
    }
    std::wstring rtf;
    for (size_t i = 0; i < size; ++i)
    {
        // The string is passed on by c_str(), which ends at the first zero; the bytes 61 00 62
        // load as "a".
        if (data[i] == 0)
            break;
        // The bytes are unsigned, so 0xE9 becomes character 0xE9 and not a negative value.
        rtf += static_cast<wchar_t>(data[i]);
    }
    YOSIWBCounters counters;
    Registrar registrar;
    YDKPtr<YOSSVGText> text;
    text.Attach(new YOSSVGText(counters));
    const bool ok = text->LoadRTF(YDKString(rtf.c_str()), counters, registrar);
    const YOSIWBTextContent& content = text->GetContent();
    // Loading is all or nothing here: a false result must leave no content behind.
    SPAN_FUZZ_CHECK(ok || content.empty());
    // Each pass starts at a span or a break. For span, "a", break, span, "b" the passes start at
    // 0, 2 and 3.
    for (size_t i = 0; i < content.size(); ++i)
    {
        YOSSVGTSpan* span = YOSIWBAsSpan(content[i].Get());
        if (span == nullptr)
        {
            YOSString* mark = YOSIWBAsString(content[i].Get());
            // A text piece without a span before it also ends up here and fails, as only the two
            // break marks may stand alone.
            SPAN_FUZZ_CHECK(mark != nullptr);
            const std::wstring piece = Wide(mark->GetBuffer(), mark->GetLength());
            SPAN_FUZZ_CHECK(piece == L"svg:tbreak" || piece == L"svg:tbreak-list");
            continue;
        }
        // Must come before the access to i + 1; a span as the last item fails here.
        SPAN_FUZZ_CHECK(i + 1 < content.size());
        YOSString* piece = YOSIWBAsString(content[i + 1].Get());
        SPAN_FUZZ_CHECK(piece != nullptr);
        const YDKString spanText = span->GetText();
        const std::wstring expected = Wide(spanText.GetBuffer(), spanText.GetLength());
        // A run without text must not produce a span.
        SPAN_FUZZ_CHECK(!expected.empty());
        SPAN_FUZZ_CHECK(expected == Wide(piece->GetBuffer(), piece->GetLength()));
        if (span->GetExtension() != nullptr)
            SPAN_FUZZ_CHECK(registrar.ids.count(Wide(span->GetId().GetBuffer(), span->GetId().GetLength())) == 1);
        // Steps over the piece just checked; the loop's own increment then moves to the next span
        // or break.
        ++i;
    }
    // Not tied to ok: an element whose load failed must still give readable RTF, and it goes
    // through the round trip below with empty content.
    SPAN_FUZZ_CHECK(RtfReads(*text));

    YDKPtr<YOSXMLDocument> document;
    SPAN_FUZZ_CHECK(g_oXMLFactory->CreateDocument(&document));
    YDKPtr<YOSXMLElement> area;
    g_oXMLFactory->CreateElement(L"svg:textarea", &area);
    SPAN_FUZZ_CHECK(document->AppendChild(area.Get()));
    SPAN_FUZZ_CHECK(text->Serialize(area.Get()));
    YDKPtr<YOSString> xml;
    SPAN_FUZZ_CHECK(document->SaveToString(&xml) && !xml.IsNull());
    YDKPtr<YOSXMLDocument> parsed;
    SPAN_FUZZ_CHECK(g_oXMLFactory->CreateDocument(&parsed));
    SPAN_FUZZ_CHECK(parsed->Parse(xml->GetBuffer()));
    YDKPtr<YOSXMLElement> root;
    SPAN_FUZZ_CHECK(parsed->GetDocumentElement(&root) && !root.IsNull());
    YOSIWBCounters readCounters;
    // The same registrar is passed in, so its checks on kind and null also cover extensions
    // registered while reading.
    YDKPtr<YOSSVGText> reread = YOSIWBReadText(root.Get(), readCounters, &registrar);
    SPAN_FUZZ_CHECK(!reread.IsNull());
    // Only texts and their order are compared, not ids or attributes.
    SPAN_FUZZ_CHECK(SpanTexts(content) == SpanTexts(reread->GetContent()));
    SPAN_FUZZ_CHECK(RtfReads(*reread));
    return 0;
}
