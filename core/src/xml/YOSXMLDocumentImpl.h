// The XML document: the top of a tree, its loader and its writer.
#pragma once

#include <string>
#include <unordered_set>

#include "YOSXMLNodes.h"

// Children hang off the container base, so the class itself adds only the list of names used when
// writing.
class YOSXMLDocumentImpl final : public YOSXMLNodeBase<YOSXMLDocument, YOSXMLContainerCoreImpl>
{
public:
    YOSXMLDocumentImpl() : YOSXMLNodeBase<YOSXMLDocument, YOSXMLContainerCoreImpl>(YOS_XML_DOCUMENT_NODE) {}

    YOSBOOL Clone(YOSObject** out) override;
    YOSBOOL Load(YOSIO* stream) override;
    YOSBOOL Parse(const wchar_t* text) override;
    YOSBOOL Save(YOSIO* stream) override;
    YOSBOOL SaveToString(YOSString** out) override;
    YOSBOOL GetDocumentElement(YOSXMLElement** out) override;
    YOSBOOL SetUnindentedElements(const wchar_t* const* names, uint32_t count) override;

private:
    // Gives the child without retaining it.
    YOSXMLElementImpl* _DocumentElement();

    // Clone copies this set; Save and SaveToString lend it to their writer by pointer.
    std::unordered_set<std::wstring> m_unindented;
};
