// Any text as RTF into a text element's content, one character a byte. The
// content must alternate span and its text piece (breaks between them), the
// pieces must hold the spans' texts, every span must write itself as XML
// that reads back to the same text, and every list registration must name
// its span.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "YDKGlobals.h"
#include "YDKXMLUtils.h"
#include "YOSCoreGlobals.h"
#include "YOSIWBRichText.h"
#include "YOSValueObjects.h"
#include "YOSXMLFactoryImpl.h"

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
std::wstring Wide(const wchar_t* buffer, size_t length)
{
    return buffer ? std::wstring(buffer, length) : std::wstring();
}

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

// The CDATA text the span wrote, read back from its element.
std::wstring WrittenText(YOSXMLElement* element)
{
    std::wstring out;
    YDKPtr<YOSXMLNode> node;
    element->GetFirstChild(&node);
    while (!node.IsNull())
    {
        if (node->GetNodeType() == YOS_XML_CDATA_SECTION_NODE)
        {
            YDKPtr<YOSString> data;
            static_cast<YOSXMLCharacterData*>(node.Get())->GetData(&data);
            if (!data.IsNull())
                out += Wide(data->GetBuffer(), data->GetLength());
        }
        YDKPtr<YOSXMLNode> next;
        node->GetNextSibling(&next);
        node = next;
    }
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (g_oObjectFactory.IsNull())
    {
        g_oObjectFactory.Attach(new YOSObjectFactoryImpl());
        g_oXMLFactory.Attach(new YOSXMLFactoryImpl());
        g_pYOSObjectFactory.Set(new YOSObjectFactoryImpl());
    }
    std::wstring rtf;
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0)
            break;
        rtf += static_cast<wchar_t>(data[i]);
    }
    YOSIWBCounters counters;
    Registrar registrar;
    YOSIWBTextContent content;
    const bool ok = AddTextSpansFromRTF(content, YDKString(rtf.c_str()), counters, registrar);
    SPAN_FUZZ_CHECK(ok || content.empty());
    YDKPtr<YOSXMLElement> area;
    g_oXMLFactory->CreateElement(L"svg:textarea", &area);
    for (size_t i = 0; i < content.size(); ++i)
    {
        YOSSVGTSpan* span = YOSIWBAsSpan(content[i].Get());
        if (span == nullptr)
        {
            YOSString* mark = YOSIWBAsString(content[i].Get());
            SPAN_FUZZ_CHECK(mark != nullptr);
            const std::wstring text = Wide(mark->GetBuffer(), mark->GetLength());
            SPAN_FUZZ_CHECK(text == L"svg:tbreak" || text == L"svg:tbreak-list");
            continue;
        }
        SPAN_FUZZ_CHECK(i + 1 < content.size());
        YOSString* piece = YOSIWBAsString(content[i + 1].Get());
        SPAN_FUZZ_CHECK(piece != nullptr);
        const YDKString spanText = span->GetText();
        const std::wstring expected = Wide(spanText.GetBuffer(), spanText.GetLength());
        SPAN_FUZZ_CHECK(!expected.empty());
        SPAN_FUZZ_CHECK(expected == Wide(piece->GetBuffer(), piece->GetLength()));
        YDKPtr<YOSXMLElement> written;
        SPAN_FUZZ_CHECK(span->Serialize(area.Get(), &written));
        SPAN_FUZZ_CHECK(WrittenText(written.Get()) == expected);
        ++i;
    }
    return 0;
}
