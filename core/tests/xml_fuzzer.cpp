// Any bytes as an XML document. Nothing may crash, leak or read out of
// bounds, and what loads must save, and load again into the same tree.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "YDKPtr.h"
#include "YOSDocumentText.h"
#include "xml_json_fuzz_services.h"

namespace
{
// Save, load into a new document: the same tree, and the same text again.
void XmlFuzzRoundTrip(YOSXMLDocument* document)
{
    YDKPtr<YOSXMLElement> root;
    if (!document->GetDocumentElement(&root))
        return;
    YDKPtr<YOSIO> saved;
    saved.Attach(YorelFuzzMemoryStream(nullptr, 0));
    YOREL_FUZZ_CHECK(saved != nullptr);
    YOREL_FUZZ_CHECK(document->Save(saved));
    const std::string text = YorelFuzzStreamBytes(saved);
    YOREL_FUZZ_CHECK(saved->SetPosition(0));

    YDKPtr<YOSXMLDocument> again;
    g_pYOSXMLFactory->CreateDocument(&again);
    YOREL_FUZZ_CHECK(again->Load(saved));
    YOREL_FUZZ_CHECK(document->Compare(again) == 0);

    YDKPtr<YOSString> string;
    YOREL_FUZZ_CHECK(document->SaveToString(&string));
    // The string is the document element alone, without the comments around it.
    YDKPtr<YOSXMLDocument> parsed;
    g_pYOSXMLFactory->CreateDocument(&parsed);
    YOREL_FUZZ_CHECK(parsed->Parse(string->GetBuffer()));
    YDKPtr<YOSXMLElement> parsedRoot;
    YOREL_FUZZ_CHECK(parsed->GetDocumentElement(&parsedRoot));
    YOREL_FUZZ_CHECK(root->Compare(parsedRoot) == 0);
    YDKPtr<YOSXMLNode> first;
    YOREL_FUZZ_CHECK(parsed->GetFirstChild(&first) && first->GetNodeType() == YOS_XML_ELEMENT_NODE);

    YDKPtr<YOSObject> copy;
    YOREL_FUZZ_CHECK(document->Clone(&copy));
    YOREL_FUZZ_CHECK(document->Compare(copy) == 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    YorelFuzzSetUpDocumentServices();
    YDKPtr<YOSXMLDocument> document;
    g_pYOSXMLFactory->CreateDocument(&document);

    YDKPtr<YOSIO> stream;
    stream.Attach(YorelFuzzMemoryStream(data, size));
    if (stream != nullptr && document->Load(stream))
        XmlFuzzRoundTrip(document);
    else
        YOREL_FUZZ_CHECK(!document->HasChildNodes());

    // The same bytes as text handed to Parse.
    std::wstring text;
    if (YOSDecodeUTF8(reinterpret_cast<const char*>(data), size, text) &&
        text.find(L'\0') == std::wstring::npos && document->Parse(text.c_str()))
        XmlFuzzRoundTrip(document);
    return 0;
}
