#include "YOSXMLWriter.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "YOSXMLParserCoreImpl.h"

namespace
{
// Characters XML 1.0 cannot carry, not even as references. Surrogates and
// values above U+10FFFF are written as U+FFFD.
bool YOSXMLForbidden(wchar_t ch)
{
    const uint32_t c = static_cast<uint32_t>(ch);
    if (c < 0x20)
        return c != 0x09 && c != 0x0A && c != 0x0D;
    return c == 0xFFFE || c == 0xFFFF;
}

bool YOSXMLCarriable(const YOSNodeText& text)
{
    if (text.IsWide())
    {
        for (const wchar_t *p = text.Wide(), *end = p + text.Units(); p != end; ++p)
            if (YOSXMLForbidden(*p))
                return false;
        return true;
    }
    // In UTF-8 the forbidden characters are control bytes and the sequences
    // of U+FFFE and U+FFFF.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.Bytes());
    const size_t size = text.Units();
    for (size_t i = 0; i < size; ++i)
    {
        const unsigned char c = p[i];
        if (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D)
            return false;
        if (c == 0xEF && i + 2 < size && p[i + 1] == 0xBF && (p[i + 2] == 0xBE || p[i + 2] == 0xBF))
            return false;
    }
    return true;
}

// Any line end inside a comment, CDATA section or instruction reads back as
// LF, and these cannot hold a character reference.
bool YOSXMLKeepsLineEnds(const std::wstring& text)
{
    return text.find(L'\r') == std::wstring::npos;
}

// Blanks between an instruction's target and its data belong to neither:
// data that starts with one loses it.
bool YOSXMLIsInstructionBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

// Indentation stops growing here: deeper trees would grow with the square
// of their depth.
constexpr uint32_t kYOSXMLMaxIndentLevel = 32;

bool YOSXMLIsAsciiNameStart(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_' || c == L':';
}

bool YOSXMLIsAsciiNameChar(wchar_t c)
{
    return YOSXMLIsAsciiNameStart(c) || (c >= L'0' && c <= L'9') || c == L'-' || c == L'.';
}

// Names up to this length are checked without the set of good names.
constexpr size_t kYOSXMLShortName = 64;

// The target "xml" in any case is reserved for the declaration.
bool YOSXMLIsReservedTarget(const std::wstring& target)
{
    return target.size() == 3 && (target[0] | 0x20) == L'x' && (target[1] | 0x20) == L'm' &&
           (target[2] | 0x20) == L'l';
}
} // namespace

bool YOSXMLWriter::_CheckName(const YOSNodeText& name)
{
    if (name.IsEmpty())
        return false;
    // Short ASCII names are checked on the spot: cheaper than remembering
    // them, and built trees hold a text of their own for every name.
    if (!name.IsWide() && name.Units() <= kYOSXMLShortName)
    {
        const char* p = name.Bytes();
        const char* end = p + name.Units();
        if (std::all_of(p, end, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            return YOSXMLIsAsciiNameStart(static_cast<wchar_t>(*p)) &&
                   std::all_of(p, end, [](char c) { return YOSXMLIsAsciiNameChar(static_cast<wchar_t>(c)); });
    }
    if (m_goodNames.count(&name) != 0)
        return true;
    const std::wstring wide = name.ToWide();
    bool ascii = true;
    for (wchar_t c : wide)
        if (static_cast<uint32_t>(c) >= 0x80)
            ascii = false;
    if (ascii)
    {
        if (!YOSXMLIsAsciiNameStart(wide[0]))
            return false;
        for (wchar_t c : wide)
            if (!YOSXMLIsAsciiNameChar(c))
                return false;
    }
    else if (!YOSXMLExpatAcceptsName(wide))
        return false;
    m_goodNames.insert(&name);
    return true;
}

bool YOSXMLWriter::_Check(YOSXMLNodeCoreImpl* node)
{
    switch (node->Kind())
    {
    case YOS_XML_ELEMENT_NODE:
        return _CheckName(static_cast<YOSXMLElementImpl*>(node)->TagName());
    case YOS_XML_ATTRIBUTE_NODE:
    {
        YOSXMLAttributeImpl* attribute = static_cast<YOSXMLAttributeImpl*>(node);
        return _CheckName(attribute->Name()) && YOSXMLCarriable(attribute->Value());
    }
    case YOS_XML_PROCESSING_INSTRUCTION_NODE:
    {
        YOSXMLProcessingInstructionImpl* instruction = static_cast<YOSXMLProcessingInstructionImpl*>(node);
        const std::wstring data = instruction->Data().ToWide();
        return _CheckName(instruction->Target()) && !YOSXMLIsReservedTarget(instruction->Target().ToWide()) &&
               YOSXMLCarriable(instruction->Data()) && data.find(L"?>") == std::wstring::npos &&
               YOSXMLKeepsLineEnds(data) && (data.empty() || !YOSXMLIsInstructionBlank(data[0]));
    }
    case YOS_XML_COMMENT_NODE:
    {
        const YOSNodeText& text = static_cast<YOSXMLCharacterDataImpl*>(node)->Data();
        const std::wstring data = text.ToWide();
        return YOSXMLCarriable(text) && YOSXMLKeepsLineEnds(data) && data.find(L"--") == std::wstring::npos &&
               (data.empty() || data.back() != L'-');
    }
    case YOS_XML_TEXT_NODE:
        return YOSXMLCarriable(static_cast<YOSXMLCharacterDataImpl*>(node)->Data());
    case YOS_XML_CDATA_SECTION_NODE:
    {
        const YOSNodeText& text = static_cast<YOSXMLCharacterDataImpl*>(node)->Data();
        return YOSXMLCarriable(text) && YOSXMLKeepsLineEnds(text.ToWide());
    }
    default:
        return false;
    }
}

bool YOSXMLWriter::_CheckTree(YOSXMLNodeCoreImpl* root)
{
    // Document order through the links: no depth recurses.
    for (YOSXMLNodeCoreImpl* node = root; node != nullptr;)
    {
        if (!_Check(node))
            return false;
        if (node->FirstChild() != nullptr)
        {
            node = node->FirstChild();
            continue;
        }
        while (node != root && node->Next() == nullptr)
            node = node->Parent();
        node = node != root ? node->Next() : nullptr;
    }
    return true;
}

bool YOSXMLWriter::Write(YOSXMLNodeCoreImpl* document, YOSXMLElementImpl* root)
{
    if (root == nullptr || !_CheckTree(root))
        return false;
    for (YOSXMLNodeCoreImpl* child = document->FirstChild(); child != nullptr; child = child->Next())
        if (child->Kind() == YOS_XML_COMMENT_NODE && !_Check(child))
            return false;

    m_out.Buffer().push_back(u'\xFEFF');
    _Ascii("<?xml version=\"1.0\" ?>");
    // Only the document element is written, with the comments around it.
    for (YOSXMLNodeCoreImpl* child = document->FirstChild(); child != nullptr; child = child->Next())
    {
        if (child->Kind() == YOS_XML_COMMENT_NODE)
        {
            _LineBreak(0);
            _Comment(static_cast<YOSXMLCharacterDataImpl*>(child)->Data());
        }
        else if (child == root)
        {
            _Elements(root);
        }
    }
    return m_bCollect || m_out.Flush();
}

// Elements nest in a list of their own rather than on the machine stack.
void YOSXMLWriter::_Elements(YOSXMLElementImpl* root)
{
    struct Open
    {
        YOSXMLElementImpl* element;
        YOSXMLNodeCoreImpl* next;
        bool textual;
        bool afterCDATA;
        // Inside an element named unindented.
        bool plain;
    };
    std::vector<Open> open;
    _LineBreak(0);
    if (m_bCollect)
        m_nRootStart = m_out.Buffer().size();
    bool textual = false;
    const bool rootPlain = _IsUnindented(root);
    if (_StartTag(root, &textual))
        open.push_back({root, root->FirstChild(), textual || rootPlain, false, rootPlain});
    while (!open.empty())
    {
        Open& top = open.back();
        const uint32_t level = static_cast<uint32_t>(open.size());
        YOSXMLNodeCoreImpl* child = top.next;
        if (child == nullptr)
        {
            // Line breaks and indents inside an element that holds text or
            // CDATA would become part of its character data for readers
            // that keep white space.
            if (!top.textual)
                _LineBreak(level - 1);
            _EndTag(top.element);
            open.pop_back();
            continue;
        }
        top.next = child->Next();
        const bool inText = top.textual;
        const bool afterCDATA = top.afterCDATA;
        top.afterCDATA = child->Kind() == YOS_XML_CDATA_SECTION_NODE;
        switch (child->Kind())
        {
        case YOS_XML_ELEMENT_NODE:
        {
            YOSXMLElementImpl* element = static_cast<YOSXMLElementImpl*>(child);
            if (!inText)
                _LineBreak(level);
            const bool plain = top.plain || _IsUnindented(element);
            if (_StartTag(element, &textual))
                open.push_back({element, element->FirstChild(), textual || plain, false, plain});
            break;
        }
        case YOS_XML_COMMENT_NODE:
            if (!inText)
                _LineBreak(level);
            _Comment(static_cast<YOSXMLCharacterDataImpl*>(child)->Data());
            break;
        case YOS_XML_TEXT_NODE:
            _Escaped(static_cast<YOSXMLCharacterDataImpl*>(child)->Data(), false);
            break;
        case YOS_XML_CDATA_SECTION_NODE:
            // The loader joins a section that directly follows another; a
            // line break keeps two sections apart and is itself dropped.
            if (afterCDATA)
                _Ascii("\r\n");
            _CDATA(static_cast<YOSXMLCharacterDataImpl*>(child)->Data());
            break;
        case YOS_XML_PROCESSING_INSTRUCTION_NODE:
        {
            // Instructions are not entity-decoded when read: no escaping.
            YOSXMLProcessingInstructionImpl* instruction = static_cast<YOSXMLProcessingInstructionImpl*>(child);
            _Ascii("<?");
            _Text(instruction->Target());
            _Ascii(" ");
            _Text(instruction->Data());
            _Ascii("?>");
            break;
        }
        default:
            break;
        }
    }
    if (m_bCollect)
        m_nRootEnd = m_out.Buffer().size();
}

bool YOSXMLWriter::_StartTag(YOSXMLElementImpl* element, bool* textual)
{
    _Ascii("<");
    _Text(element->TagName());
    _Attributes(element);
    bool empty = true;
    *textual = false;
    for (YOSXMLNodeCoreImpl* child = element->FirstChild(); child != nullptr; child = child->Next())
    {
        if (child->Kind() != YOS_XML_ATTRIBUTE_NODE)
            empty = false;
        if (child->Kind() == YOS_XML_TEXT_NODE || child->Kind() == YOS_XML_CDATA_SECTION_NODE)
            *textual = true;
    }
    _Ascii(empty ? " />" : ">");
    return !empty;
}

bool YOSXMLWriter::_IsUnindented(YOSXMLElementImpl* element) const
{
    return m_pUnindented != nullptr && !m_pUnindented->empty() &&
           m_pUnindented->count(element->TagName().ToWide()) != 0;
}

void YOSXMLWriter::_EndTag(YOSXMLElementImpl* element)
{
    _Ascii("</");
    _Text(element->TagName());
    _Ascii(">");
    _Flush();
}

// Each name once, with the value of its last attribute (the one
// GetAttribute answers): XML refuses an element with a repeated name.
void YOSXMLWriter::_Attributes(YOSXMLElementImpl* element)
{
    YOSXMLAttributeImpl* few[16];
    std::vector<YOSXMLAttributeImpl*> many;
    size_t count = 0;
    for (YOSXMLNodeCoreImpl* child = element->FirstChild(); child != nullptr; child = child->Next())
    {
        if (child->Kind() != YOS_XML_ATTRIBUTE_NODE)
            continue;
        YOSXMLAttributeImpl* attribute = static_cast<YOSXMLAttributeImpl*>(child);
        if (count < 16)
            few[count] = attribute;
        else
        {
            if (count == 16)
                many.assign(few, few + 16);
            many.push_back(attribute);
        }
        ++count;
    }
    if (count == 0)
        return;
    YOSXMLAttributeImpl* const* attributes = count <= 16 ? few : many.data();

    std::unordered_map<std::wstring, size_t> last;
    const bool manyAttributes = count > 16;
    if (manyAttributes)
        for (size_t i = 0; i < count; ++i)
            last[attributes[i]->Name().ToWide()] = i;
    for (size_t i = 0; i < count; ++i)
    {
        const YOSNodeText& name = attributes[i]->Name();
        bool hidden = false;
        if (manyAttributes)
            hidden = last[name.ToWide()] != i;
        else
            for (size_t j = i + 1; j < count && !hidden; ++j)
                hidden = attributes[j]->Name().Compare(name) == 0;
        if (hidden)
            continue;
        _Ascii(" ");
        _Text(name);
        _Ascii("=\"");
        _Escaped(attributes[i]->Value(), true);
        _Ascii("\"");
    }
}

void YOSXMLWriter::_Comment(const YOSNodeText& data)
{
    _Ascii("<!--");
    _Text(data);
    _Ascii("-->");
}

// A "]]>" inside the data ends one section and starts the next.
void YOSXMLWriter::_CDATA(const YOSNodeText& text)
{
    const std::wstring data = text.ToWide();
    _Ascii("<![CDATA[");
    size_t start = 0;
    for (size_t found = data.find(L"]]>"); found != std::wstring::npos; found = data.find(L"]]>", start))
    {
        _Wide(data.substr(start, found + 2 - start));
        _Ascii("]]><![CDATA[");
        start = found + 2;
    }
    _Wide(data.substr(start));
    _Ascii("]]>");
}

namespace
{
// What a character becomes in text or an attribute value, when it is not
// itself: CR would read back as LF, and TAB and LF in attribute values as
// blanks, so they go as character references.
const char* YOSXMLReference(uint32_t c, bool attribute)
{
    switch (c)
    {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    case '\r':
        return "&#13;";
    case '\t':
        return attribute ? "&#9;" : nullptr;
    case '\n':
        return attribute ? "&#10;" : nullptr;
    default:
        return nullptr;
    }
}

// Characters that may need a reference: those above, all below '?'.
bool YOSXMLMayEscape(uint32_t c)
{
    return c < 0x3F && (c == '&' || c == '<' || c == '>' || c == '"' || c < 0x20);
}
} // namespace

namespace
{
// Bytes of ASCII as UTF-16 units, in one piece.
void YOSXMLAppendAscii(std::u16string& out, const unsigned char* from, const unsigned char* to)
{
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(to - from));
    char16_t* unit = &out[at];
    while (from != to)
        *unit++ = static_cast<char16_t>(*from++);
}
} // namespace

void YOSXMLWriter::_Escaped(const YOSNodeText& text, bool attribute)
{
    std::u16string& out = m_out.Buffer();
    if (!text.IsWide())
    {
        // Runs of ASCII that need no reference go straight across; the rest
        // is decoded as it comes.
        const unsigned char* p = reinterpret_cast<const unsigned char*>(text.Bytes());
        const unsigned char* end = p + text.Units();
        while (p != end)
        {
            const unsigned char* run = p;
            while (p != end && *p < 0x80 && !YOSXMLMayEscape(*p))
                ++p;
            if (p != run)
                YOSXMLAppendAscii(out, run, p);
            if (p == end)
                break;
            const uint32_t c = *p;
            const uint32_t ch = c < 0x80 ? *p++ : YOSNextUTF8(p);
            const char* reference = c < 0x80 ? YOSXMLReference(ch, attribute) : nullptr;
            if (reference != nullptr)
                _Ascii(reference);
            else
                YOSAppendUTF16(out, static_cast<wchar_t>(ch));
        }
        return;
    }
    for (const wchar_t *p = text.Wide(), *end = p + text.Units(); p != end; ++p)
    {
        const uint32_t c = static_cast<uint32_t>(*p);
        const char* reference = YOSXMLMayEscape(c) ? YOSXMLReference(c, attribute) : nullptr;
        if (reference != nullptr)
            _Ascii(reference);
        else
            YOSAppendUTF16(out, *p);
    }
}

void YOSXMLWriter::_Text(const YOSNodeText& text)
{
    std::u16string& out = m_out.Buffer();
    if (!text.IsWide())
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(text.Bytes());
        const unsigned char* end = p + text.Units();
        while (p != end)
        {
            const unsigned char* run = p;
            while (p != end && *p < 0x80)
                ++p;
            if (p != run)
                YOSXMLAppendAscii(out, run, p);
            if (p != end)
                YOSAppendUTF16(out, static_cast<wchar_t>(YOSNextUTF8(p)));
        }
        return;
    }
    for (const wchar_t *p = text.Wide(), *end = p + text.Units(); p != end; ++p)
        YOSAppendUTF16(out, *p);
}

void YOSXMLWriter::_Wide(const std::wstring& text)
{
    std::u16string& out = m_out.Buffer();
    for (wchar_t ch : text)
        YOSAppendUTF16(out, ch);
}

void YOSXMLWriter::_Ascii(const char* text)
{
    std::u16string& out = m_out.Buffer();
    for (; *text != 0; ++text)
        out.push_back(static_cast<char16_t>(*text));
}

void YOSXMLWriter::_LineBreak(uint32_t level)
{
    std::u16string& out = m_out.Buffer();
    out += u"\r\n";
    out.append(static_cast<size_t>(level < kYOSXMLMaxIndentLevel ? level : kYOSXMLMaxIndentLevel) * 2, u' ');
}

void YOSXMLWriter::_Flush()
{
    if (!m_bCollect)
        m_out.MaybeFlush();
}
