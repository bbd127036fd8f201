// The XML document model, its parser and writer.
//
// Nodes are value objects: plain counts, no locks, one tree used by one
// thread at a time. The factory counts atomically and serves every thread.
// Getters of nodes, lists and texts hand out one reference (texts are new
// copies); setters copy the text they are given. Attributes are children of
// their element, in the one children list.
//
// Saved text is UTF-16 in the host's byte order with a byte-order mark, the
// declaration `<?xml version="1.0" ?>`, CR LF line breaks and two-blank
// indentation.
#pragma once

#include "YOSObject.h"

class YOSIO;
class YOSXMLElement;
class YOSXMLAttribute;
class YOSXMLCharacterData;
class YOSXMLProcessingInstruction;
class YOSXMLDocument;
class YOSXMLParser;

// Node kinds (YOSXMLNode::GetNodeType).
constexpr uint32_t YOS_XML_DOCUMENT_NODE = 0;
constexpr uint32_t YOS_XML_ELEMENT_NODE = 1;
constexpr uint32_t YOS_XML_ATTRIBUTE_NODE = 2;
constexpr uint32_t YOS_XML_PROCESSING_INSTRUCTION_NODE = 3;
constexpr uint32_t YOS_XML_COMMENT_NODE = 4;
constexpr uint32_t YOS_XML_TEXT_NODE = 5;
constexpr uint32_t YOS_XML_CDATA_SECTION_NODE = 6;

// Tree operations accept only nodes made by the core's XML factory. A
// document holds elements and comments; an element holds every kind but
// documents; other nodes hold nothing. A node is never put under itself or
// under one of its own descendants.
class YOSXMLNode : public YOSObject
{
public:
    virtual uint32_t GetNodeType() = 0;
    virtual YOSBOOL GetParent(YOSXMLNode** out) = 0;
    // A new list of the children in order, attributes included. The flag is
    // not used.
    virtual YOSBOOL GetChildNodes(YOSList** out, YOSBOOL deep) = 0;
    // Without children these answer 0 and leave *out as it was.
    virtual YOSBOOL GetFirstChild(YOSXMLNode** out) = 0;
    virtual YOSBOOL GetLastChild(YOSXMLNode** out) = 0;
    virtual YOSBOOL GetPreviousSibling(YOSXMLNode** out) = 0;
    virtual YOSBOOL GetNextSibling(YOSXMLNode** out) = 0;
    // A new list of the attribute children in order (empty for other nodes).
    virtual YOSBOOL GetAttributes(YOSList** out) = 0;
    // Moves the node from its former parent, if any, to the end.
    virtual YOSBOOL AppendChild(YOSXMLNode* node) = 0;
    virtual YOSBOOL HasChildNodes() = 0;
    // 0 and no change when the reference node is not a child.
    virtual YOSBOOL InsertBefore(YOSXMLNode* node, YOSXMLNode* reference) = 0;
    virtual YOSBOOL InsertAfter(YOSXMLNode* node, YOSXMLNode* reference) = 0;
    // 1 also when the node is not a child (nothing changes then).
    virtual YOSBOOL RemoveChild(YOSXMLNode* node) = 0;
    // The new node takes the old one's place; the old one ends detached.
    virtual YOSBOOL ReplaceChild(YOSXMLNode* node, YOSXMLNode* old) = 0;
};

class YOSXMLElement : public YOSXMLNode
{
public:
    virtual YOSBOOL GetTagName(YOSString** out) = 0;
    // The value of the last attribute of that name.
    virtual YOSBOOL GetAttribute(const wchar_t* name, YOSString** out) = 0;
    virtual YOSBOOL GetAttributeNode(const wchar_t* name, YOSXMLAttribute** out) = 0;
    // Appends a new attribute; one of the same name stays and is hidden by it.
    virtual YOSBOOL SetAttribute(const wchar_t* name, const wchar_t* value) = 0;
    virtual YOSBOOL SetAttributeNode(YOSXMLAttribute* attribute) = 0;
    // Removes the last attribute of that name; 1 also when there is none.
    virtual YOSBOOL RemoveAttribute(const wchar_t* name) = 0;
    virtual YOSBOOL RemoveAttributeNode(YOSXMLAttribute* attribute) = 0;
};

class YOSXMLAttribute : public YOSXMLNode
{
public:
    virtual YOSBOOL GetName(YOSString** out) = 0;
    virtual YOSBOOL GetValue(YOSString** out) = 0;
    virtual YOSBOOL SetValue(const wchar_t* value) = 0;
};

// Comments, text and CDATA sections. Offsets and counts are wide characters;
// a piece starting beyond the end is empty.
class YOSXMLCharacterData : public YOSXMLNode
{
public:
    virtual YOSBOOL GetData(YOSString** out) = 0;
    virtual YOSBOOL SetData(const wchar_t* data) = 0;
    virtual uint32_t GetLength() = 0;
    // 0 when the offset lies beyond the end; the count is cut at the end.
    virtual YOSBOOL SubstringData(uint32_t offset, uint32_t count, YOSString** out) = 0;
    virtual YOSBOOL InsertData(uint32_t offset, const wchar_t* data) = 0;
    virtual YOSBOOL DeleteData(uint32_t offset, uint32_t count) = 0;
    virtual YOSBOOL AppendData(const wchar_t* data) = 0;
    virtual YOSBOOL ReplaceData(uint32_t offset, uint32_t count, const wchar_t* data) = 0;
};

class YOSXMLProcessingInstruction : public YOSXMLNode
{
public:
    virtual YOSBOOL GetTarget(YOSString** out) = 0;
    virtual YOSBOOL GetData(YOSString** out) = 0;
    virtual YOSBOOL SetData(const wchar_t* data) = 0;
};

class YOSXMLDocument : public YOSXMLNode
{
public:
    // Replaces the whole content with the XML read from the stream's position
    // to its end. A failed load leaves the document without children.
    // Whitespace-only text that follows no text node is dropped.
    virtual YOSBOOL Load(YOSIO* stream) = 0;
    // The same from wide text; a declaration the text carries is replaced.
    virtual YOSBOOL Parse(const wchar_t* text) = 0;
    // Writes the document element and the document's comments. Fails, before
    // writing anything, when there is no document element or when the tree
    // holds what XML cannot carry (a character XML 1.0 forbids, a comment
    // with "--" or ending in "-", an invalid name, "?>" in an instruction);
    // fails when any write fails.
    virtual YOSBOOL Save(YOSIO* stream) = 0;
    // The saved text from the first node on, without mark and declaration.
    virtual YOSBOOL SaveToString(YOSString** out) = 0;
    virtual YOSBOOL GetDocumentElement(YOSXMLElement** out) = 0;
    // Elements of these names, and everything inside them, are written
    // without line breaks or indentation in their content: there white space
    // is text (SVG shows a blank between two runs of one line). Replaces the
    // names set before; none by default.
    virtual YOSBOOL SetUnindentedElements(const wchar_t* const* names, uint32_t count) = 0;
};

// Receives the events of one parser run. Texts live only for the call.
// Attribute pairs: name, value, name, value, ... ended by a null name.
class YOSXMLParserCallback
{
public:
    virtual ~YOSXMLParserCallback() {}
    // 0 stops the run after the chunk in hand; events are then ignored.
    virtual YOSBOOL CanContinue() = 0;
    virtual void OnStartDocument() = 0;
    virtual void OnEndDocument() = 0;
    virtual void OnStartElement(const wchar_t* name, const wchar_t** attributes) = 0;
    virtual void OnEndElement(const wchar_t* name) = 0;
    // The length is the byte length of the UTF-8 chunk, an upper bound of the
    // characters; the text is NUL-terminated.
    virtual void OnCharacterData(const wchar_t* text, uint32_t length) = 0;
    virtual void OnStartCDATA() = 0;
    virtual void OnEndCDATA() = 0;
    virtual void OnProcessingInstruction(const wchar_t* target, const wchar_t* data) = 0;
    virtual void OnNotationDecl(const wchar_t* name, const wchar_t* systemId, const wchar_t* publicId) = 0;
    virtual void OnUnparsedEntityDecl(const wchar_t* name, const wchar_t* systemId, const wchar_t* publicId,
                                      const wchar_t* notationName) = 0;
    virtual void OnComment(const wchar_t* text) = 0;
};

// Reads XML from a stream and reports it to a callback. External entities
// are never fetched; expat's amplification limits stay on.
class YOSXMLParser : public YOSInterface
{
public:
    // 1 when the stream was read to its end and every chunk was accepted, or
    // when the callback stopped the run.
    virtual YOSBOOL Parse(YOSXMLParserCallback* callback, YOSIO* stream) = 0;
};

// Makes documents, nodes and parsers; each Create answers 1 and a new object.
class YOSXMLFactory : public YOSInterface
{
public:
    virtual YOSBOOL CreateParser(YOSXMLParser** out) = 0;
    virtual YOSBOOL CreateDocument(YOSXMLDocument** out) = 0;
    virtual YOSBOOL CreateElement(const wchar_t* tagName, YOSXMLElement** out) = 0;
    virtual YOSBOOL CreateAttribute(const wchar_t* name, const wchar_t* value, YOSXMLAttribute** out) = 0;
    virtual YOSBOOL CreateProcessingInstruction(const wchar_t* target, const wchar_t* data,
                                                YOSXMLProcessingInstruction** out) = 0;
    virtual YOSBOOL CreateComment(const wchar_t* text, YOSXMLCharacterData** out) = 0;
    virtual YOSBOOL CreateTextNode(const wchar_t* text, YOSXMLCharacterData** out) = 0;
    virtual YOSBOOL CreateCDATASection(const wchar_t* text, YOSXMLCharacterData** out) = 0;
};
