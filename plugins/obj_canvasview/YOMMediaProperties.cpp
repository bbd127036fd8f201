/*
 * Reads the markers that an object's metadata holds about its named properties, and converts
 * property values to and from text. The markers sit beside the property under keys built from a
 * prefix and its name. A type obtained from GetMultimediaPropertyType selects the branch in the
 * two converters, which handle the string and XML types and give no result for others. Both
 * converters set *out to null first and fill it only on success, with an object separate from the
 * one passed in.
 */
#include "YOMMediaProperties.h"

#include <cwchar>
#include <string>

#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YDKXMLUtils.h"
#include "YOSXML.h"
#include "yom/YOMObjectModel.h"

namespace
{
// The first byte of the "_<what>_<name>" data entry; false without one.
bool Flag(YOMObject* object, const wchar_t* what, const wchar_t* name)
{
    if (object == nullptr || name == nullptr)
        return false;
    // For example, READ_ONLY and the name "Volume" give the key "_READ_ONLY_Volume".
    const std::wstring key = std::wstring(L"_") + what + L"_" + name;
    YDKPtr<YOSObject> value;
    YDKPtr<YOSData> data;
    // A missing entry, one that is not data and an empty one all read as false. The size test has
    // to come before the first byte is read.
    if (!object->GetMetadata(key.c_str(), &value) || value.IsNull() ||
        !value->QueryInterface(IID_YOSData, data.Receive()) || data.IsNull() || data->GetSize() == 0)
        return false;
    return data->GetData()[0] != 0;
}
} // namespace

// A property without a marker counts as writable.
bool IsMultimediaPropertyReadOnly(YOMObject* object, const wchar_t* name)
{
    return Flag(object, L"READ_ONLY", name);
}

// A property without a marker counts as not serialized.
bool IsMultimediaPropertySerialized(YOMObject* object, const wchar_t* name)
{
    return Flag(object, L"SERIALIZE", name);
}

// Falls back to the string type when the "_TYPE_" entry is missing or is not a string, so callers
// always get a type to pass on.
YDKString GetMultimediaPropertyType(YOMObject* object, const wchar_t* name)
{
    if (object != nullptr && name != nullptr)
    {
        const std::wstring key = std::wstring(L"_TYPE_") + name;
        YDKPtr<YOSObject> value;
        YDKPtr<YOSString> type;
        if (object->GetMetadata(key.c_str(), &value) && !value.IsNull() &&
            value->QueryInterface(IID_YOSString, type.Receive()) && !type.IsNull())
            return YDKString(type->GetBuffer());
    }
    return YDKString(YOM_PROPERTY_TYPE_STRING);
}

void GetPropertyValueAsString(const wchar_t* type, YOSObject* value, YOSString** out)
{
    if (out == nullptr)
        return;
    *out = nullptr;
    if (type == nullptr || value == nullptr)
        return;
    if (std::wcscmp(type, YOM_PROPERTY_TYPE_STRING) == 0)
    {
        YDKPtr<YOSString> string;
        YDKPtr<YOSObject> copy;
        // Hands out a clone, so that changing the returned string does not touch the property's
        // value.
        if (value->QueryInterface(IID_YOSString, string.Receive()) && value->Clone(&copy) && !copy.IsNull())
            copy->QueryInterface(IID_YOSString, reinterpret_cast<void**>(out));
        return;
    }
    if (std::wcscmp(type, YOM_PROPERTY_TYPE_XML) != 0)
        return;
    YDKPtr<YOSXMLElement> element;
    YDKPtr<YOSObject> copy;
    YDKPtr<YOSXMLNode> node;
    YDKPtr<YOSXMLDocument> document;
    // The text is produced from a document, so the element needs one around it. A clone is
    // appended, which leaves the original element in its own tree.
    if (!value->QueryInterface(IID_YOSXMLElement, element.Receive()) || element.IsNull() ||
        g_oXMLFactory.IsNull() || !g_oXMLFactory->CreateDocument(&document) || document.IsNull() ||
        !element->Clone(&copy) || copy.IsNull() || !copy->QueryInterface(IID_YOSXMLNode, node.Receive()) ||
        !document->AppendChild(node))
        return;
    YDKPtr<YOSString> text;
    if (YDKXMLToString(document, &text))
        *out = text.Detach();
}

bool SetPropertyValueFromString(const wchar_t* type, YOSString* text, YOSObject** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    if (type == nullptr || text == nullptr)
        return false;
    if (std::wcscmp(type, YOM_PROPERTY_TYPE_STRING) == 0)
        return text->Clone(out) && *out != nullptr;
    if (std::wcscmp(type, YOM_PROPERTY_TYPE_XML) != 0)
        return false;
    // Characters up to code 30, apart from tab, line feed and carriage return, become spaces. This
    // includes a null character inside the text, which would otherwise end the string at c_str()
    // and cut off the rest.
    std::wstring cleaned(text->GetBuffer(), text->GetLength());
    for (wchar_t& ch : cleaned)
        if (ch <= 30 && ch != L'\t' && ch != L'\n' && ch != L'\r')
            ch = L' ';
    YDKPtr<YOSXMLDocument> document;
    YDKPtr<YOSXMLElement> element;
    // The root element is taken out of the temporary document before it is handed over, so that
    // the caller can put it into another tree. Text that does not parse or has no root is logged
    // and refused.
    if (!YDKStringToXML(cleaned.c_str(), &document) || document.IsNull() ||
        !document->GetDocumentElement(&element) || element.IsNull() || !document->RemoveChild(element))
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"A property value is no XML and was refused");
        return false;
    }
    *out = element.Detach();
    return true;
}
