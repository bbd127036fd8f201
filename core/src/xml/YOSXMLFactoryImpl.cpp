/*
 * Creates each XML object with new and sends it through one helper, which passes the creation
 * reference to the caller or releases the object when there is nowhere to put it. The factory
 * keeps no link to what it made, so nodes start loose and enter a tree only when a caller adds
 * them.
 */
#include "YOSXMLFactoryImpl.h"

#include "YOSXMLDocumentImpl.h"
#include "YOSXMLParserCoreImpl.h"

namespace
{
// Adds no reference: the caller gets the one the object was born with and has to release it.
template <class T, class U> YOSBOOL YOSXMLHandOutNew(U* object, T** out)
{
    if (out == nullptr)
    {
        object->Release();
        return 0;
    }
    *out = object;
    return 1;
}
} // namespace

YOSBOOL YOSXMLFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSXMLFactory>(this, id, out);
}

YOSBOOL YOSXMLFactoryImpl::CreateParser(YOSXMLParser** out)
{
    return YOSXMLHandOutNew(new YOSXMLParserCoreImpl(), out);
}

YOSBOOL YOSXMLFactoryImpl::CreateDocument(YOSXMLDocument** out)
{
    // The cast makes the helper work on the interface type, for both Release and the assignment.
    return YOSXMLHandOutNew(static_cast<YOSXMLDocument*>(new YOSXMLDocumentImpl()), out);
}

YOSBOOL YOSXMLFactoryImpl::CreateElement(const wchar_t* tagName, YOSXMLElement** out)
{
    return YOSXMLHandOutNew(new YOSXMLElementImpl(tagName), out);
}

YOSBOOL YOSXMLFactoryImpl::CreateAttribute(const wchar_t* name, const wchar_t* value, YOSXMLAttribute** out)
{
    return YOSXMLHandOutNew(new YOSXMLAttributeImpl(name, value), out);
}

YOSBOOL YOSXMLFactoryImpl::CreateProcessingInstruction(const wchar_t* target, const wchar_t* data,
                                                       YOSXMLProcessingInstruction** out)
{
    return YOSXMLHandOutNew(new YOSXMLProcessingInstructionImpl(target, data), out);
}

YOSBOOL YOSXMLFactoryImpl::CreateComment(const wchar_t* text, YOSXMLCharacterData** out)
{
    // Comments, texts and CDATA sections are one class; the kind passed here tells them apart.
    return YOSXMLHandOutNew(new YOSXMLCharacterDataImpl(YOS_XML_COMMENT_NODE, text), out);
}

YOSBOOL YOSXMLFactoryImpl::CreateTextNode(const wchar_t* text, YOSXMLCharacterData** out)
{
    return YOSXMLHandOutNew(new YOSXMLCharacterDataImpl(YOS_XML_TEXT_NODE, text), out);
}

YOSBOOL YOSXMLFactoryImpl::CreateCDATASection(const wchar_t* text, YOSXMLCharacterData** out)
{
    return YOSXMLHandOutNew(new YOSXMLCharacterDataImpl(YOS_XML_CDATA_SECTION_NODE, text), out);
}
