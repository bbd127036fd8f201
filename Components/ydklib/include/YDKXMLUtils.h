// Small helpers over the core's XML documents, through the library's bound
// XML and object factories. Elements and texts handed out carry one
// reference for the caller; out-parameters are null when nothing is found.
// The "element" arguments may be any node that has children, documents
// included.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YOSXML.h"

// Calls visit (YOSXMLNode*) with each child node of the node in order until
// it answers false; a null node has none.
template <class Visit> void YDKForEachChild(YOSXMLNode* node, Visit visit)
{
    YDKPtr<YOSXMLNode> child;
    if (node == nullptr || !node->GetFirstChild(&child))
        return;
    while (!child.IsNull() && visit(child.Get()))
    {
        YDKPtr<YOSXMLNode> next;
        if (!child->GetNextSibling(&next))
            return;
        child = std::move(next);
    }
}

// A new list (always made, when the object factory is bound) of the child
// elements whose tag name equals the tag exactly, or of every child element
// for a null tag, in document order. True when at least one was listed.
bool YDKGetChildElements(YOSXMLNode* element, const wchar_t* tag, YOSList** out);

// The same as a vector, without the object factory.
std::vector<YDKPtr<YOSXMLElement>> YDKChildElements(YOSXMLNode* element, const wchar_t* tag = nullptr);

// The attribute's text into `value`; false, leaving it as it was, when the
// element (or the attribute) is missing.
bool YDKGetAttributeText(YOSXMLElement* element, const wchar_t* name, std::wstring& value);

// The element's tag name; empty for null.
std::wstring YDKGetTagName(YOSXMLElement* element);

// The first child element with that tag name (any for a null tag), or null.
YOSXMLElement* YDKGetChildElement(YOSXMLNode* element, const wchar_t* tag);

// The data of the element's first text node (CDATA sections are not text
// nodes); false when it has none.
bool YDKGetElementText(YOSXMLNode* element, YOSString** out);

// Sets the data of the element's first text node, appending a text node when
// there is none. A null element does nothing.
void YDKSetElementText(YOSXMLNode* element, const wchar_t* text);

// A new element with the tag, appended to the parent; null when it cannot be
// made or the parent cannot hold it.
YOSXMLElement* YDKAppendElement(YOSXMLNode* parent, const wchar_t* tag);

// The first element below the given node, in document order and at any
// depth, whose tag name equals the name.
bool YDKFindChildElement(YOSXMLNode* element, const wchar_t* name, YOSXMLElement** out);

// The document as text without its declaration; false when there is none
// (no document element, or a tree XML cannot carry).
bool YDKXMLToString(YOSXMLDocument* document, YOSString** out);

// A new document parsed from the text, with or without a declaration of its
// own; false and null when the text does not parse.
bool YDKStringToXML(const wchar_t* text, YOSXMLDocument** out);

// In the layout of an archive's string table (RESOURCE / STRINGTABLE /
// STRING with NAME): the text of the first STRING whose NAME equals the key,
// empty when that STRING has no text node. False when a level or the key is
// missing.
bool YDKFindResourceString(YOSXMLNode* document, const wchar_t* key, YOSString** out);
