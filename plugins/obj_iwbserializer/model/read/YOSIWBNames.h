// Element names of content.xml after resolving their prefixes: files of
// other whiteboards declare the format's namespace as the default and write
// "element" and "group" without a prefix, or put SVG under another prefix.
// A name in the SVG namespace reads as "svg:<local>", one in the format's
// namespace (or its earlier draft's) as "iwb:<local>"; a name whose prefix
// is not declared keeps its text, so our own files read as written.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "YOSXML.h"

class YOSIWBNames
{
public:
    // Takes the element's namespace declarations into a new scope.
    void Enter(YOSXMLElement* element);
    void Leave();
    // The element's name in the scopes entered so far (its own included
    // when entered).
    std::wstring Resolve(YOSXMLElement* element) const;

private:
    std::vector<std::unordered_map<std::wstring, std::wstring>> m_scopes;
};

// The attribute's text; empty when missing.
std::wstring YOSIWBAttribute(YOSXMLElement* element, const wchar_t* name);
