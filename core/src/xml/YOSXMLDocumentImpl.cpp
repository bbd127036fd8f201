#include "YOSXMLDocumentImpl.h"

#include <expat.h>

#include <cstring>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "YOSDocumentText.h"
#include "YOSTextConversion.h"
#include "YOSXMLParserCoreImpl.h"
#include "YOSXMLWriter.h"

namespace
{
bool YOSXMLIsDeclarationBlank(wchar_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20;
}

// The text without a declaration it starts with (after blanks or a mark):
// the text reaches expat as UTF-16, which an 8-bit encoding in its own
// declaration would contradict.
const wchar_t* YOSXMLSkipDeclaration(const wchar_t* text)
{
    const wchar_t* p = text;
    while (*p == 0xFEFF || YOSXMLIsDeclarationBlank(*p))
        ++p;
    if (std::wcsncmp(p, L"<?xml", 5) != 0 || !(YOSXMLIsDeclarationBlank(p[5]) || p[5] == L'?'))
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
    copy->m_unindented = m_unindented;
    if (!_CloneChildrenInto(copy))
    {
        copy->Release();
        *out = nullptr;
        return 0;
    }
    *out = static_cast<YOSXMLDocument*>(copy);
    return 1;
}

YOSBOOL YOSXMLDocumentImpl::SetUnindentedElements(const wchar_t* const* names, uint32_t count)
{
    if (names == nullptr && count != 0)
        return 0;
    m_unindented.clear();
    for (uint32_t i = 0; i < count; ++i)
        if (names[i] != nullptr && names[i][0] != 0)
            m_unindented.insert(names[i]);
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

// Builds a document's tree straight from expat's events, in a region of its
// own: texts stay the UTF-8 expat hands out, names come from a pool, and a
// run of character data becomes one text when it ends. Whitespace that
// follows no text yet waits: expat hands out line ends and references as
// pieces of their own, and the whitespace is dropped when the run holds
// nothing else, and starts the text when it does.
class YOSXMLTreeBuilder
{
public:
    explicit YOSXMLTreeBuilder(YOSXMLDocumentImpl* document)
        : m_parser(YOSXMLCreateExpat()), m_pArena(YOSDocumentArena::Create()), m_stack(1, document)
    {
        if (m_parser == nullptr)
            return;
        XML_SetUserData(m_parser, this);
        XML_SetElementHandler(m_parser, &YOSXMLTreeBuilder::_StartElement, &YOSXMLTreeBuilder::_EndElement);
        XML_SetCharacterDataHandler(m_parser, &YOSXMLTreeBuilder::_CharacterData);
        XML_SetCdataSectionHandler(m_parser, &YOSXMLTreeBuilder::_StartCDATA, &YOSXMLTreeBuilder::_EndCDATA);
        XML_SetProcessingInstructionHandler(m_parser, &YOSXMLTreeBuilder::_ProcessingInstruction);
        XML_SetCommentHandler(m_parser, &YOSXMLTreeBuilder::_Comment);
    }
    ~YOSXMLTreeBuilder()
    {
        if (m_parser != nullptr)
            XML_ParserFree(m_parser);
        m_pArena->Seal();
    }
    YOSXMLTreeBuilder(const YOSXMLTreeBuilder&) = delete;
    YOSXMLTreeBuilder& operator=(const YOSXMLTreeBuilder&) = delete;

    XML_Parser Parser() const { return m_parser; }
    bool IsBuilding() const { return m_bBuilding; }
    // Every element and CDATA section was closed, and nothing refused.
    bool IsComplete() const { return m_bBuilding && m_stack.size() == 1; }

private:
    static YOSXMLTreeBuilder* _Of(void* data) { return static_cast<YOSXMLTreeBuilder*>(data); }

    static bool _IsBlank(const char* text, size_t length)
    {
        for (size_t i = 0; i < length; ++i)
            if (!((text[i] >= 0x09 && text[i] <= 0x0D) || text[i] == 0x20))
                return false;
        return true;
    }
    // The UTF-8 of a text of this load (or of any text).
    static void _AppendUTF8(std::string& out, const YOSNodeText& text)
    {
        if (!text.IsWide())
            out.append(text.Bytes(), text.Units());
        else
            text.ForEach([&out](wchar_t c) { YOSAppendUTF8(out, c); });
    }

    template <class T, class... Args> T* _Make(Args&&... args)
    {
        T* node = m_pArena->MakeNode<T>(std::forward<Args>(args)...);
        node->m_bInRegion = true;
        return node;
    }
    const YOSNodeText* _Name(const char* name) { return m_names.Intern(m_pArena, name, std::strlen(name)); }
    const YOSNodeText* _Text(const char* text)
    {
        return text != nullptr ? YOSNodeText::FromUTF8(m_pArena, text, std::strlen(text)) : YOSNodeText::Empty();
    }
    YOSXMLNodeCoreImpl* _Current() { return m_stack.back(); }
    // Appends a new node to the current node; false (and the node gone)
    // when the current node cannot hold it.
    bool _Add(YOSXMLNodeCoreImpl* node)
    {
        if (_Current()->AdoptLast(node))
            return true;
        node->_Drop();
        return false;
    }
    // Every event but character data ends a run of character data.
    void _EndCharacterData()
    {
        if (m_pRun != nullptr)
        {
            m_pRun->_Set(YOSNodeText::FromUTF8(m_pArena, m_run.data(), m_run.size()));
            m_pRun = nullptr;
            m_run.clear();
        }
        m_bCDATAJustEnded = false;
        m_pendingBlanks.clear();
    }

    static void XMLCALL _StartElement(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        YOSXMLTreeBuilder* self = _Of(data);
        if (!self->m_bBuilding)
            return;
        self->_EndCharacterData();
        // Deeper trees would overrun the stack of every recursive walk.
        if (self->m_stack.size() > YOS_DOCUMENT_MAX_DEPTH)
        {
            self->m_bBuilding = false;
            return;
        }
        YOSXMLElementImpl* element = self->_Make<YOSXMLElementImpl>(self->_Name(name));
        for (const XML_Char** pair = attributes; pair != nullptr && pair[0] != nullptr; pair += 2)
            element->AdoptLast(self->_Make<YOSXMLAttributeImpl>(self->_Name(pair[0]), self->_Text(pair[1])));
        if (self->_Add(element))
            self->m_stack.push_back(element);
        else
            self->m_bBuilding = false;
    }
    static void XMLCALL _EndElement(void* data, const XML_Char* name)
    {
        YOSXMLTreeBuilder* self = _Of(data);
        if (!self->m_bBuilding)
            return;
        self->_EndCharacterData();
        YOSXMLNodeCoreImpl* current = self->_Current();
        if (current->Kind() != YOS_XML_ELEMENT_NODE ||
            !static_cast<YOSXMLElementImpl*>(current)->TagName().IsUTF8(name, std::strlen(name)))
        {
            self->m_bBuilding = false;
            return;
        }
        self->m_stack.pop_back();
    }
    static void XMLCALL _CharacterData(void* data, const XML_Char* text, int length)
    {
        YOSXMLTreeBuilder* self = _Of(data);
        if (!self->m_bBuilding)
            return;
        self->m_bCDATAJustEnded = false;
        const size_t size = static_cast<size_t>(length);
        YOSXMLNodeCoreImpl* current = self->_Current();
        if (current->Kind() == YOS_XML_CDATA_SECTION_NODE)
        {
            self->m_section.append(text, size);
            return;
        }
        if (self->m_pRun == nullptr)
        {
            YOSXMLNodeCoreImpl* last = current->LastChild();
            if (last != nullptr && last->Kind() == YOS_XML_TEXT_NODE)
            {
                // A text the run continues.
                self->m_pRun = static_cast<YOSXMLCharacterDataImpl*>(last);
                _AppendUTF8(self->m_run, self->m_pRun->Data());
            }
            else if (_IsBlank(text, size))
            {
                self->m_pendingBlanks.append(text, size);
                return;
            }
            else
            {
                YOSXMLCharacterDataImpl* node =
                    self->_Make<YOSXMLCharacterDataImpl>(YOS_XML_TEXT_NODE, YOSNodeText::Empty());
                if (!self->_Add(node))
                {
                    self->m_pendingBlanks.clear();
                    return;
                }
                self->m_pRun = node;
                self->m_run.swap(self->m_pendingBlanks);
                self->m_pendingBlanks.clear();
            }
        }
        self->m_run.append(text, size);
    }
    static void XMLCALL _StartCDATA(void* data)
    {
        YOSXMLTreeBuilder* self = _Of(data);
        if (!self->m_bBuilding)
            return;
        const bool continues = self->m_bCDATAJustEnded;
        self->_EndCharacterData();
        // A section that starts right after another continues it (the
        // writer splits sections at "]]>").
        YOSXMLNodeCoreImpl* last = self->_Current()->LastChild();
        self->m_section.clear();
        if (continues && last != nullptr && last->Kind() == YOS_XML_CDATA_SECTION_NODE)
        {
            _AppendUTF8(self->m_section, static_cast<YOSXMLCharacterDataImpl*>(last)->Data());
            self->m_stack.push_back(last);
            return;
        }
        YOSXMLCharacterDataImpl* section =
            self->_Make<YOSXMLCharacterDataImpl>(YOS_XML_CDATA_SECTION_NODE, YOSNodeText::Empty());
        if (self->_Add(section))
            self->m_stack.push_back(section);
        else
            self->m_bBuilding = false;
    }
    static void XMLCALL _EndCDATA(void* data)
    {
        YOSXMLTreeBuilder* self = _Of(data);
        if (!self->m_bBuilding)
            return;
        self->_EndCharacterData();
        YOSXMLNodeCoreImpl* current = self->_Current();
        if (current->Kind() != YOS_XML_CDATA_SECTION_NODE)
        {
            self->m_bBuilding = false;
            return;
        }
        static_cast<YOSXMLCharacterDataImpl*>(current)->_Set(
            YOSNodeText::FromUTF8(self->m_pArena, self->m_section.data(), self->m_section.size()));
        self->m_section.clear();
        self->m_stack.pop_back();
        self->m_bCDATAJustEnded = true;
    }
    static void XMLCALL _ProcessingInstruction(void* data, const XML_Char* target, const XML_Char* text)
    {
        YOSXMLTreeBuilder* self = _Of(data);
        if (!self->m_bBuilding)
            return;
        self->_EndCharacterData();
        self->_Add(self->_Make<YOSXMLProcessingInstructionImpl>(self->_Text(target), self->_Text(text)));
    }
    static void XMLCALL _Comment(void* data, const XML_Char* text)
    {
        YOSXMLTreeBuilder* self = _Of(data);
        if (!self->m_bBuilding)
            return;
        self->_EndCharacterData();
        self->_Add(self->_Make<YOSXMLCharacterDataImpl>(YOS_XML_COMMENT_NODE, self->_Text(text)));
    }

    XML_Parser m_parser;
    YOSDocumentArena* m_pArena;
    YOSNodeNamePool m_names;
    // The open nodes: the document, then elements, and a CDATA section on
    // top while one is open.
    std::vector<YOSXMLNodeCoreImpl*> m_stack;
    bool m_bBuilding = true;
    // The last event closed a CDATA section.
    bool m_bCDATAJustEnded = false;
    std::string m_pendingBlanks;
    // The text node of the run of character data going on, and its text.
    YOSXMLCharacterDataImpl* m_pRun = nullptr;
    std::string m_run;
    // The text of the open CDATA section.
    std::string m_section;
};

namespace
{
// Runs one load of a document: empties it, builds from the bytes `feed`
// hands to the parser, and empties it again unless every element and CDATA
// section was closed.
template <class Feed> YOSBOOL YOSXMLBuild(YOSXMLDocumentImpl* document, Feed feed)
{
    document->RemoveAllChildren();
    bool complete = false;
    {
        YOSXMLTreeBuilder builder(document);
        complete = builder.Parser() != nullptr &&
                   feed(builder.Parser(), [&builder] { return builder.IsBuilding(); }) && builder.IsComplete();
    }
    if (!complete)
        document->RemoveAllChildren();
    return complete ? 1 : 0;
}
} // namespace

YOSBOOL YOSXMLDocumentImpl::Load(YOSIO* stream)
{
    return YOSXMLBuild(this, [stream](XML_Parser parser, const std::function<bool()>& canContinue) {
        return YOSXMLFeedStream(parser, stream, canContinue);
    });
}

YOSBOOL YOSXMLDocumentImpl::Parse(const wchar_t* text)
{
    std::u16string units(1, u'\xFEFF');
    for (const char* p = "<?xml version=\"1.0\" ?>"; *p != 0; ++p)
        units.push_back(static_cast<char16_t>(*p));
    for (const wchar_t* p = YOSXMLSkipDeclaration(text != nullptr ? text : L""); *p != 0; ++p)
        YOSAppendUTF16(units, *p);
    return YOSXMLBuild(this, [&units](XML_Parser parser, const std::function<bool()>& canContinue) {
        return YOSXMLFeedBytes(parser, units.data(), units.size() * sizeof(char16_t), canContinue);
    });
}

// ---- writing

YOSBOOL YOSXMLDocumentImpl::Save(YOSIO* stream)
{
    if (stream == nullptr)
        return 0;
    YOSXMLWriter writer(stream);
    writer.SetUnindented(&m_unindented);
    return writer.Write(this, _DocumentElement()) ? 1 : 0;
}

YOSBOOL YOSXMLDocumentImpl::SaveToString(YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YOSXMLWriter writer(nullptr);
    writer.SetUnindented(&m_unindented);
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
