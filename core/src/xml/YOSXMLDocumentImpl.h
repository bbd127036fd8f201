// The XML document: the top of a tree, its loader (the parser's callback
// while it loads) and its writer.
#pragma once

#include <vector>

#include "YOSXMLNodes.h"

class YOSXMLDocumentImpl final : public YOSXMLNodeBase<YOSXMLDocument>, private YOSXMLParserCallback
{
public:
    YOSXMLDocumentImpl() : YOSXMLNodeBase<YOSXMLDocument>(YOS_XML_DOCUMENT_NODE) {}

    YOSBOOL Clone(YOSObject** out) override;
    YOSBOOL Load(YOSIO* stream) override;
    YOSBOOL Parse(const wchar_t* text) override;
    YOSBOOL Save(YOSIO* stream) override;
    YOSBOOL SaveToString(YOSString** out) override;
    YOSBOOL GetDocumentElement(YOSXMLElement** out) override;

private:
    YOSXMLElementImpl* _DocumentElement();
    YOSXMLNodeCoreImpl* _Current() { return m_stack.back(); }
    // Appends a new node to the current node; answers it (held by the tree).
    YOSXMLNodeCoreImpl* _AddNode(YOSXMLNodeCoreImpl* node);
    // Every event but character data ends a run of character data.
    void _EndCharacterData()
    {
        m_bCDATAJustEnded = false;
        m_pendingBlanks.clear();
    }

    YOSBOOL CanContinue() override { return m_bBuilding; }
    void OnStartDocument() override {}
    void OnEndDocument() override {}
    void OnStartElement(const wchar_t* name, const wchar_t** attributes) override;
    void OnEndElement(const wchar_t* name) override;
    void OnCharacterData(const wchar_t* text, uint32_t length) override;
    void OnStartCDATA() override;
    void OnEndCDATA() override;
    void OnProcessingInstruction(const wchar_t* target, const wchar_t* data) override;
    void OnNotationDecl(const wchar_t*, const wchar_t*, const wchar_t*) override {}
    void OnUnparsedEntityDecl(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*) override {}
    void OnComment(const wchar_t* text) override;

    // The open nodes while a load runs: the document, then elements, and a
    // CDATA section on top while one is open.
    std::vector<YOSXMLNodeCoreImpl*> m_stack;
    YOSBOOL m_bBuilding = 0;
    // The last event closed a CDATA section: a section that starts right
    // after it continues it (the writer splits sections at "]]>").
    bool m_bCDATAJustEnded = false;
    // Whitespace that follows no text yet. Expat hands out line ends and
    // references as pieces of their own: the whitespace is dropped when the
    // run of character data holds nothing else, and starts the text when it
    // does.
    std::wstring m_pendingBlanks;
};
