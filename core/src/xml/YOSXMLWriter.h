// Writes a document as UTF-16 text: mark, declaration, CR LF line breaks and
// two-blank indentation, in a form that loads back into the same tree.
#pragma once

#include <string>
#include <unordered_set>

#include "YOSDocumentText.h"
#include "YOSXMLNodes.h"

class YOSXMLWriter
{
public:
    // Writes into the stream, or only collects the text when it is null.
    explicit YOSXMLWriter(YOSIO* stream) : m_out(stream), m_bCollect(stream == nullptr) {}
    // Elements of these names and all inside them get no line breaks or
    // indentation in their content. The set outlives the writer.
    void SetUnindented(const std::unordered_set<std::wstring>* names) { m_pUnindented = names; }

    // Checks the whole document first and writes nothing when XML cannot
    // carry it; false then, and when a write fails.
    bool Write(YOSXMLNodeCoreImpl* document, YOSXMLElementImpl* root);
    // The collected text (collecting writers only).
    const std::u16string& Text() { return m_out.Buffer(); }
    // Where the document element starts and ends in the collected text.
    size_t RootStart() const { return m_nRootStart; }
    size_t RootEnd() const { return m_nRootEnd; }

private:
    // Whether XML carries the node itself so that it reads back the same.
    bool _Check(YOSXMLNodeCoreImpl* node);
    bool _CheckTree(YOSXMLNodeCoreImpl* root);
    bool _CheckName(const YOSNodeText& name);
    void _Elements(YOSXMLElementImpl* root);
    // Writes the start tag; false when it closed the element at once (" />").
    // `textual`: the element holds text or CDATA.
    bool _StartTag(YOSXMLElementImpl* element, bool* textual);
    bool _IsUnindented(YOSXMLElementImpl* element) const;
    void _EndTag(YOSXMLElementImpl* element);
    void _Attributes(YOSXMLElementImpl* element);
    void _Comment(const YOSNodeText& data);
    void _CDATA(const YOSNodeText& data);
    void _Escaped(const YOSNodeText& text, bool attribute);
    void _Text(const YOSNodeText& text);
    void _Wide(const std::wstring& text);
    void _Ascii(const char* text);
    void _LineBreak(uint32_t level);
    void _Flush();

    YOSStreamWriter<char16_t> m_out;
    const bool m_bCollect;
    // Names already found good: loaded trees share one text per name.
    std::unordered_set<const YOSNodeText*> m_goodNames;
    size_t m_nRootStart = 0;
    size_t m_nRootEnd = 0;
    const std::unordered_set<std::wstring>* m_pUnindented = nullptr;
};
