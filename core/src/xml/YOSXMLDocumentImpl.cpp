#include "YOSXMLDocumentImpl.h"

#include <cwchar>

#include "YOSDocumentText.h"
#include "YOSTextConversion.h"
#include "YOSXMLParserCoreImpl.h"
#include "YOSXMLWriter.h"

namespace
{
bool YOSXMLIsBlank(wchar_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20;
}

bool YOSXMLIsBlankText(const wchar_t* text)
{
    for (; *text != 0; ++text)
        if (!YOSXMLIsBlank(*text))
            return false;
    return true;
}

// The text without a declaration it starts with (after blanks or a mark):
// the text reaches expat as UTF-16, which an 8-bit encoding in its own
// declaration would contradict.
const wchar_t* YOSXMLSkipDeclaration(const wchar_t* text)
{
    const wchar_t* p = text;
    while (*p == 0xFEFF || YOSXMLIsBlank(*p))
        ++p;
    if (std::wcsncmp(p, L"<?xml", 5) != 0 || !(YOSXMLIsBlank(p[5]) || p[5] == L'?'))
        return text;
    const wchar_t* end = std::wcsstr(p + 5, L"?>");
    return end != nullptr ? end + 2 : text;
}
} // namespace

YOSBOOL YOSXMLDocumentImpl::Clone(YOSObject** out)
{
    if (out == nullptr)
        return 0;
    YOSXMLDocumentImpl* copy = new YOSXMLDocumentImpl();
    if (!_CloneChildrenInto(copy))
    {
        copy->Release();
        *out = nullptr;
        return 0;
    }
    *out = static_cast<YOSXMLDocument*>(copy);
    return 1;
}

YOSXMLElementImpl* YOSXMLDocumentImpl::_DocumentElement()
{
    for (YOSXMLNodeCoreImpl* child = FirstChild(); child != nullptr; child = child->Next())
        if (child->Kind() == YOS_XML_ELEMENT_NODE)
            return static_cast<YOSXMLElementImpl*>(child);
    return nullptr;
}

YOSBOOL YOSXMLDocumentImpl::GetDocumentElement(YOSXMLElement** out)
{
    if (out == nullptr)
        return 0;
    YOSXMLElementImpl* element = _DocumentElement();
    *out = element;
    if (element == nullptr)
        return 0;
    element->Retain();
    return 1;
}

// ---- loading

namespace
{
// Runs one load of a document: empties it, builds from the events, and
// empties it again unless every element and CDATA section was closed.
template <class Run> YOSBOOL YOSXMLBuild(YOSXMLDocumentImpl* document, std::vector<YOSXMLNodeCoreImpl*>& stack,
                                         YOSBOOL& building, Run run)
{
    document->RemoveAllChildren();
    stack.assign(1, document);
    building = 1;
    const YOSBOOL parsed = run();
    const bool complete = parsed && building && stack.size() == 1;
    stack.clear();
    building = 0;
    if (!complete)
        document->RemoveAllChildren();
    return complete ? 1 : 0;
}
} // namespace

YOSBOOL YOSXMLDocumentImpl::Load(YOSIO* stream)
{
    _EndCharacterData();
    return YOSXMLBuild(this, m_stack, m_bBuilding, [&]() {
        YOSXMLParserCoreImpl parser;
        return parser.Parse(this, stream);
    });
}

YOSBOOL YOSXMLDocumentImpl::Parse(const wchar_t* text)
{
    std::u16string units(1, u'\xFEFF');
    for (const char* p = "<?xml version=\"1.0\" ?>"; *p != 0; ++p)
        units.push_back(static_cast<char16_t>(*p));
    for (const wchar_t* p = YOSXMLSkipDeclaration(text != nullptr ? text : L""); *p != 0; ++p)
        YOSAppendUTF16(units, *p);
    _EndCharacterData();
    return YOSXMLBuild(this, m_stack, m_bBuilding, [&]() {
        return YOSXMLParserCoreImpl::ParseBytes(this, units.data(), units.size() * sizeof(char16_t));
    });
}

YOSXMLNodeCoreImpl* YOSXMLDocumentImpl::_AddNode(YOSXMLNodeCoreImpl* node)
{
    if (!_Current()->AdoptLast(node))
    {
        node->Owner()->Release();
        return nullptr;
    }
    return node;
}

void YOSXMLDocumentImpl::OnStartElement(const wchar_t* name, const wchar_t** attributes)
{
    _EndCharacterData();
    if (!m_bBuilding)
        return;
    // Deeper trees would overrun the stack of every recursive walk.
    if (m_stack.size() > YOS_DOCUMENT_MAX_DEPTH)
    {
        m_bBuilding = 0;
        return;
    }
    YOSXMLElementImpl* element = new YOSXMLElementImpl(name);
    for (const wchar_t** pair = attributes; pair != nullptr && pair[0] != nullptr; pair += 2)
        element->AdoptLast(new YOSXMLAttributeImpl(pair[0], pair[1] != nullptr ? pair[1] : L""));
    if (_AddNode(element) != nullptr)
        m_stack.push_back(element);
    else
        m_bBuilding = 0;
}

void YOSXMLDocumentImpl::OnEndElement(const wchar_t* name)
{
    _EndCharacterData();
    if (!m_bBuilding)
        return;
    YOSXMLNodeCoreImpl* current = _Current();
    if (current->Kind() != YOS_XML_ELEMENT_NODE || name == nullptr ||
        static_cast<YOSXMLElementImpl*>(current)->TagName() != name)
    {
        m_bBuilding = 0;
        return;
    }
    m_stack.pop_back();
}

void YOSXMLDocumentImpl::OnCharacterData(const wchar_t* text, uint32_t)
{
    m_bCDATAJustEnded = false;
    if (!m_bBuilding || text == nullptr)
        return;
    YOSXMLNodeCoreImpl* current = _Current();
    YOSXMLNodeCoreImpl* last = current->LastChild();
    if (current->Kind() == YOS_XML_CDATA_SECTION_NODE)
        static_cast<YOSXMLCharacterDataImpl*>(current)->AppendText(text, std::wcslen(text));
    else if (last != nullptr && last->Kind() == YOS_XML_TEXT_NODE)
        static_cast<YOSXMLCharacterDataImpl*>(last)->AppendText(text, std::wcslen(text));
    else if (YOSXMLIsBlankText(text))
        m_pendingBlanks += text;
    else
    {
        m_pendingBlanks += text;
        _AddNode(new YOSXMLCharacterDataImpl(YOS_XML_TEXT_NODE, m_pendingBlanks.c_str()));
        m_pendingBlanks.clear();
    }
}

void YOSXMLDocumentImpl::OnStartCDATA()
{
    const bool continues = m_bCDATAJustEnded;
    _EndCharacterData();
    if (!m_bBuilding)
        return;
    YOSXMLNodeCoreImpl* last = _Current()->LastChild();
    if (continues && last != nullptr && last->Kind() == YOS_XML_CDATA_SECTION_NODE)
    {
        m_stack.push_back(last);
        return;
    }
    YOSXMLNodeCoreImpl* section = _AddNode(new YOSXMLCharacterDataImpl(YOS_XML_CDATA_SECTION_NODE, L""));
    if (section != nullptr)
        m_stack.push_back(section);
    else
        m_bBuilding = 0;
}

void YOSXMLDocumentImpl::OnEndCDATA()
{
    _EndCharacterData();
    if (!m_bBuilding)
        return;
    if (_Current()->Kind() != YOS_XML_CDATA_SECTION_NODE)
    {
        m_bBuilding = 0;
        return;
    }
    m_stack.pop_back();
    m_bCDATAJustEnded = true;
}

void YOSXMLDocumentImpl::OnProcessingInstruction(const wchar_t* target, const wchar_t* data)
{
    _EndCharacterData();
    if (m_bBuilding)
        _AddNode(new YOSXMLProcessingInstructionImpl(target, data));
}

void YOSXMLDocumentImpl::OnComment(const wchar_t* text)
{
    _EndCharacterData();
    if (m_bBuilding)
        _AddNode(new YOSXMLCharacterDataImpl(YOS_XML_COMMENT_NODE, text));
}

// ---- writing

YOSBOOL YOSXMLDocumentImpl::Save(YOSIO* stream)
{
    if (stream == nullptr)
        return 0;
    YOSXMLWriter writer(stream);
    return writer.Write(this, _DocumentElement()) ? 1 : 0;
}

YOSBOOL YOSXMLDocumentImpl::SaveToString(YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YOSXMLWriter writer(nullptr);
    if (!writer.Write(this, _DocumentElement()))
        return 0;
    // The document element alone, without the comments around it.
    const std::u16string text = writer.Text().substr(writer.RootStart(), writer.RootEnd() - writer.RootStart());
    if (text.empty())
        return 0;
    const uint16_t* units = reinterpret_cast<const uint16_t*>(text.c_str());
    std::wstring wide(YOSTextUTF16ToWide(nullptr, units, YOS_BYTE_ORDER_HOST), L'\0');
    YOSTextUTF16ToWide(&wide[0], units, YOS_BYTE_ORDER_HOST);
    return YOSXMLCopyText(wide, out);
}
