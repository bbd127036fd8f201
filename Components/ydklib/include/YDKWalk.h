// Small readers of core objects as plain values: the texts of a collection of
// strings, and an XML node's children, tag name and attributes.
#pragma once

#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YOSXML.h"

class YOSCollection;

namespace ydkwalk
{
// The text of a string, or of a kit box of one (the image manager's lists
// hold those); false for anything else.
bool TextOf(YOSInterface* item, std::wstring* text);
// The texts of the strings (and boxed strings) in a collection, in its
// order (other items are skipped).
std::vector<std::wstring> Texts(YOSCollection* collection);

// The node's children as they are now, attributes included.
std::vector<YDKPtr<YOSXMLNode>> Children(YOSXMLNode* node);
// The element behind a node, or null for every other kind.
YDKPtr<YOSXMLElement> AsElement(YOSXMLNode* node);
// The tag of an element node; empty for other nodes.
std::wstring TagOf(YOSXMLNode* node);
// The attribute's value; false when the element has none of that name.
bool AttributeOf(YOSXMLElement* element, const wchar_t* name, std::wstring* value);
} // namespace ydkwalk
