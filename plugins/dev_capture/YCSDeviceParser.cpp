#include "YCSDeviceParser.h"

#include <cwchar>
#include <cwctype>

#include "YCSDeviceManagerImpl.h"
#include "YCSPenImpl.h"
#include "YDKImage.h"
#include "YDKXMLUtils.h"
#include "YOSFileSystem.h"
#include "YOSXML.h"

namespace ycsparser
{
const wchar_t* const kPackageEntry = L"device.xml";

bool HasAttribute(YOSXMLElement* element, const wchar_t* name)
{
    std::wstring ignored;
    return YDKGetAttributeText(element, name, ignored);
}

// Hexadecimal with or without "0x", into 32 bits; unreadable text reads as 0.
uint32_t Hex(const std::wstring& text)
{
    return static_cast<uint32_t>(std::wcstoul(text.c_str(), nullptr, 16));
}

uint32_t HexAttribute(YOSXMLElement* element, const wchar_t* name)
{
    std::wstring text;
    return YDKGetAttributeText(element, name, text) ? Hex(text) : 0;
}

// Floats separated by commas; what cannot be read stays 0.
void Floats(const std::wstring& text, float* values, int count)
{
    for (int i = 0; i < count; ++i)
        values[i] = 0;
    const wchar_t* p = text.c_str();
    for (int i = 0; i < count && *p != 0; ++i)
    {
        wchar_t* end = nullptr;
        const float value = std::wcstof(p, &end);
        if (end != p)
            values[i] = value;
        const wchar_t* comma = std::wcschr(end != p ? end : p, L',');
        if (comma == nullptr)
            break;
        p = comma + 1;
    }
}

YOSSIZE PairAttribute(YOSXMLElement* element, const wchar_t* name)
{
    float values[2] = {0, 0};
    std::wstring text;
    if (YDKGetAttributeText(element, name, text))
        Floats(text, values, 2);
    return {values[0], values[1]};
}

bool IsTrue(YOSXMLElement* element, const wchar_t* name)
{
    std::wstring text;
    return YDKGetAttributeText(element, name, text) && text == L"true";
}

// The first or last child that is content (not an attribute or a comment).
YDKPtr<YOSXMLNode> ContentChild(YOSXMLNode* node, bool last)
{
    YDKPtr<YOSXMLNode> child;
    if (last)
        node->GetLastChild(&child);
    else
        node->GetFirstChild(&child);
    while (!child.IsNull() &&
           (child->GetNodeType() == YOS_XML_ATTRIBUTE_NODE || child->GetNodeType() == YOS_XML_COMMENT_NODE))
    {
        YDKPtr<YOSXMLNode> next;
        if (last)
            child->GetPreviousSibling(&next);
        else
            child->GetNextSibling(&next);
        child = next;
    }
    return child;
}

// A "RECT" element with both corners as a new rectangle.
YDKPtr<YOSShape> Rect(YOSXMLNode* node)
{
    YDKPtr<YOSShape> shape;
    YDKPtr<YOSXMLElement> rect;
    if (node == nullptr || !node->QueryInterface(IID_YOSXMLElement, rect.Receive()) || YDKGetTagName(rect) != L"RECT" ||
        !HasAttribute(rect, L"TOPLEFT") || !HasAttribute(rect, L"BOTTOMRIGHT") || g_oGeometryFactory.IsNull())
        return shape;
    const YOSSIZE topLeft = PairAttribute(rect, L"TOPLEFT");
    const YOSSIZE bottomRight = PairAttribute(rect, L"BOTTOMRIGHT");
    YDKPtr<YOSRectShape> made;
    g_oGeometryFactory->CreateRectShape(topLeft.width, topLeft.height, bottomRight.width, bottomRight.height, nullptr,
                                        &made);
    shape.Assign(made);
    return shape;
}

// The text after the last dot of an entry name.
std::wstring Extension(const std::wstring& entry)
{
    const size_t dot = entry.rfind(L'.');
    return dot == std::wstring::npos ? std::wstring() : entry.substr(dot + 1);
}
} // namespace ycsparser

YCSImageLoader YCSGetImageLoader()
{
    YDKPtr<YGSGraphicsFactory> graphics;
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(&graphics) || graphics.IsNull())
        return YCSImageLoader();
    return [graphics](YOSIO* entry, const wchar_t* type, YOSObject** out) {
        *out = nullptr;
        // Packages name their pictures in any letter case.
        std::wstring extension(type != nullptr ? type : L"");
        for (wchar_t& c : extension)
            c = static_cast<wchar_t>(std::towlower(c));
        const YDKString mimeType = YDKGetImageMimeType(extension.c_str());
        YDKPtr<YGSBitmapImage> image;
        if (mimeType.IsEmpty() || !graphics->LoadImage(entry, mimeType.GetBuffer(), &image) || image.IsNull())
            return false;
        *out = image.Detach();
        return true;
    };
}

YCSDeviceParser::YCSDeviceParser(uint32_t productId, uint32_t netId, const YCSImageLoader& images)
    : m_nNetID(netId), m_nProductID(productId), m_images(images)
{
    if (!g_oObjectFactory.IsNull())
    {
        g_oObjectFactory->CreateArray(&m_oStyles);
        g_oObjectFactory->CreateArray(&m_oPens);
    }
}

std::unique_ptr<YCSDeviceParser> YCSDeviceParser::Load(uint32_t productId, uint32_t netId,
                                                       const YCSImageLoader& images)
{
    std::unique_ptr<YCSDeviceParser> parser;
    YDKPtr<YOSFileSystem> files;
    YDKPtr<YOSString> path;
    wchar_t name[32];
    std::swprintf(name, 32, L"0x%08X%ls", productId, L".zip");
    if (g_oSystem.IsNull() || !g_oSystem->GetFileSystem(&files) || files.IsNull() ||
        !files->ChangeDirectory(YOS_FOLDER_DEVICES) || !files->GetFullPath(name, &path) || path.IsNull())
        return parser;
    YDKPtr<YOSZipFileIO> package;
    if (g_oIOFactory.IsNull() || !g_oIOFactory->CreateZipFileIO(&package) || package.IsNull() ||
        !package->Open(path->GetBuffer(), YOS_IO_READ))
        return parser;
    parser = Read(package, productId, netId, images);
    package->Close();
    return parser;
}

std::unique_ptr<YCSDeviceParser> YCSDeviceParser::Read(YOSZipFileIO* package, uint32_t productId, uint32_t netId,
                                                       const YCSImageLoader& images)
{
    std::unique_ptr<YCSDeviceParser> parser(new YCSDeviceParser(productId, netId, images));
    if (package == nullptr || parser->m_oStyles.IsNull() || parser->m_oPens.IsNull() || !parser->_Read(package))
        parser.reset();
    return parser;
}

bool YCSDeviceParser::_Read(YOSZipFileIO* package)
{
    m_pPackage = package;
    YDKPtr<YOSXMLDocument> document;
    if (g_oXMLFactory.IsNull() || !g_oXMLFactory->CreateDocument(&document) || document.IsNull() ||
        !package->OpenEntry(ycsparser::kPackageEntry))
        return false;
    const bool loaded = document->Load(package) != 0;
    package->CloseEntry();
    YDKPtr<YOSXMLElement> root;
    if (!loaded || !document->GetDocumentElement(&root) || root.IsNull() || YDKGetTagName(root) != L"DEVICE")
        return false;
    bool result = ycsparser::HasAttribute(root, L"PRODUCTID") && ycsparser::HasAttribute(root, L"STYLE") &&
                  YDKGetAttributeText(root, L"NAME", m_name);
    m_nStyle = ycsparser::HexAttribute(root, L"STYLE");
    for (const YDKPtr<YOSXMLElement>& child : YDKChildElements(root))
    {
        if (!result)
            break;
        const std::wstring tag = YDKGetTagName(child);
        if (tag == L"DESCRIPTION")
            result = _ReadDescription(child);
        else if (tag == L"FORM")
            result = _ReadForm(child);
        else if (tag == L"MOUNTINGSTYLES")
            result = _ReadMountingStyles(child);
        else if (tag == L"PENS")
            result = _ReadPens(child);
    }
    m_pPackage = nullptr;
    return result;
}

bool YCSDeviceParser::_ReadDescription(YOSXMLElement* element)
{
    YDKPtr<YOSXMLNode> first = ycsparser::ContentChild(element, false);
    YDKPtr<YOSXMLCharacterData> text;
    YDKPtr<YOSString> data;
    if (first.IsNull() || first->GetNodeType() != YOS_XML_TEXT_NODE ||
        !first->QueryInterface(IID_YOSXMLCharacterData, text.Receive()) || !text->GetData(&data) || data.IsNull() ||
        data->IsEmpty())
        return false;
    m_description = data->GetBuffer();
    return true;
}

bool YCSDeviceParser::_ReadForm(YOSXMLElement* form)
{
    bool result = true;
    for (const YDKPtr<YOSXMLElement>& child : YDKChildElements(form))
    {
        const std::wstring tag = YDKGetTagName(child);
        if (tag == L"SHAPE")
            result = _ReadShape(child);
        else if (tag == L"BOUNDS" && result)
            result = _ReadBounds(child);
        else if (tag == L"IMAGES" && result)
            result = _ReadImages(child);
    }
    return result;
}

bool YCSDeviceParser::_ReadShape(YOSXMLElement* shape)
{
    std::wstring type;
    if (!YDKGetAttributeText(shape, L"TYPE", type) || type != L"RECT")
        return true;
    YDKPtr<YOSShape> rect = ycsparser::Rect(ycsparser::ContentChild(shape, true));
    if (rect.IsNull())
        return false;
    m_oShape = rect;
    return true;
}

bool YCSDeviceParser::_ReadBounds(YOSXMLElement* bounds)
{
    YDKPtr<YOSShape> rect = ycsparser::Rect(ycsparser::ContentChild(bounds, false));
    if (rect.IsNull())
        return false;
    m_oBounds = rect;
    return true;
}

bool YCSDeviceParser::_ReadImages(YOSXMLElement* images)
{
    if (!m_images)
        return true;
    bool result = true;
    for (const YDKPtr<YOSXMLElement>& image : YDKChildElements(images, L"IMAGE"))
    {
        if (!result)
            break;
        result = _ReadImage(image);
    }
    return result;
}

bool YCSDeviceParser::_ReadImage(YOSXMLElement* image)
{
    std::wstring name;
    std::wstring file;
    if (!YDKGetAttributeText(image, L"NAME", name) || (name != L"icon" && name != L"display") ||
        !YDKGetAttributeText(image, L"FILE", file))
        return false;
    YDKPtr<YOSObject>& picture = name == L"icon" ? m_oIcon : m_oDisplayImage;
    if (!picture.IsNull())
        return false;
    return _LoadPicture(file, true, picture);
}

bool YCSDeviceParser::_LoadPicture(const std::wstring& entry, bool missingIsNone, YDKPtr<YOSObject>& out)
{
    out.Release();
    if (!m_pPackage->OpenEntry(entry.c_str()))
        return missingIsNone;
    YDKPtr<YOSObject> picture;
    const bool loaded = m_images(m_pPackage, ycsparser::Extension(entry).c_str(), &picture) && !picture.IsNull();
    m_pPackage->CloseEntry();
    if (loaded)
        out = picture;
    return loaded;
}

bool YCSDeviceParser::_ReadMountingStyles(YOSXMLElement* styles)
{
    bool result = true;
    uint32_t position = 0;
    for (const YDKPtr<YOSXMLElement>& style : YDKChildElements(styles, L"MOUNTINGSTYLE"))
        result = _ReadMountingStyle(style, position++);
    return result;
}

bool YCSDeviceParser::_ReadMountingStyle(YOSXMLElement* style, uint32_t position)
{
    std::wstring name;
    std::wstring alignment;
    std::wstring matrixText;
    if (!YDKGetAttributeText(style, L"NAME", name) || !YDKGetAttributeText(style, L"ALIGNMENT", alignment) ||
        !YDKGetAttributeText(style, L"TRANSFORM", matrixText) || g_pYCSDeviceFactory == nullptr ||
        g_oGeometryFactory.IsNull() || g_oObjectFactory.IsNull())
        return false;
    // Rows a b c / d e f / g h i: x' = a x + b y + c, y' = d x + e y + f.
    float values[9];
    ycsparser::Floats(matrixText, values, 9);
    const YOSMATRIX matrix = {values[0], values[1], values[2], values[3], values[4], values[5]};
    YDKPtr<YOSTransform> transform;
    g_oGeometryFactory->CreateFromMatrix(matrix, &transform);
    const YOSSIZE minimum = ycsparser::PairAttribute(style, L"MINIMUMSIZE");
    const YOSSIZE maximum = ycsparser::PairAttribute(style, L"MAXIMUMSIZE");
    for (const YDKPtr<YOSXMLElement>& surfaces : YDKChildElements(style, L"SURFACESHAPES"))
    {
        m_nDefaultShape = 0;
        YDKPtr<YOSArray> rects;
        g_oObjectFactory->CreateArray(&rects);
        for (const YDKPtr<YOSXMLElement>& child : YDKChildElements(surfaces, L"RECT"))
        {
            YDKPtr<YOSShape> rect = ycsparser::Rect(child);
            if (rect.IsNull())
                continue;
            if (ycsparser::IsTrue(child, L"DEFAULT"))
                m_nDefaultShape = rects->GetCount();
            rects->Add(rect);
        }
        YDKPtr<YCSMountingStyle> made;
        g_pYCSDeviceFactory->CreateMountingStyle(name.c_str(), ycsparser::Hex(alignment), transform, rects,
                                                 static_cast<int32_t>(m_nDefaultShape), minimum.width,
                                                 minimum.height, maximum.width, maximum.height, &made);
        if (!made.IsNull())
            m_oStyles->Add(made);
    }
    if (ycsparser::IsTrue(style, L"DEFAULT"))
        m_nDefaultStyle = position;
    return true;
}

bool YCSDeviceParser::_ReadPens(YOSXMLElement* pens)
{
    bool result = true;
    for (const YDKPtr<YOSXMLElement>& pen : YDKChildElements(pens))
        result = _ReadPen(pen);
    return result;
}

bool YCSDeviceParser::_ReadPen(YOSXMLElement* element)
{
    std::wstring penId;
    std::wstring styleText;
    if (!YDKGetAttributeText(element, L"PENID", penId) || !YDKGetAttributeText(element, L"STYLE", styleText) ||
        g_pYCSPenFactory == nullptr)
        return false;
    const uint32_t style = ycsparser::Hex(styleText) | (m_nNetID == 0 ? YCS_PEN_DIRECT : 0);
    YDKPtr<YOSObject> icon;
    std::wstring iconEntry;
    if (m_images && YDKGetAttributeText(element, L"ICON", iconEntry) && !_LoadPicture(iconEntry, false, icon))
        return false;
    const std::wstring tag = YDKGetTagName(element);
    std::wstring widthText;
    const bool hasWidth = YDKGetAttributeText(element, L"WIDTH", widthText);
    const float width = std::wcstof(widthText.c_str(), nullptr);
    YDKPtr<YOSInterface> pen;
    if (tag == L"PEN")
    {
        YDKPtr<YCSPen> made;
        g_pYCSPenFactory->CreatePen(ycsparser::Hex(penId), 0, style, icon, &made);
        pen.Assign(made);
    }
    else if (tag == L"ERASER")
    {
        if (!hasWidth)
            return false;
        YDKPtr<YCSEraser> made;
        g_pYCSPenFactory->CreateEraser(ycsparser::Hex(penId), 0, style, icon, width, &made);
        pen.Assign(made);
    }
    else
    {
        std::wstring colorText;
        if (!hasWidth || !YDKGetAttributeText(element, L"COLOR", colorText))
            return false;
        const uint32_t color = ycsparser::Hex(colorText);
        YDKPtr<YCSStylus> made;
        g_pYCSPenFactory->CreateStylus(ycsparser::Hex(penId), 0, style, icon, color, color, width, &made);
        pen.Assign(made);
    }
    if (pen.IsNull())
        return false;
    m_oPens->Add(pen);
    return true;
}
