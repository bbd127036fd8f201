// The control-panel package reader: a zip archive holding "manifest.xml"
// and the images it names. A package is read whole or refused whole.
#include <charconv>
#include <cmath>
#include <cwctype>

#include "YCSHotzonesModel.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKXMLUtils.h"
#include "YOSFileSystem.h"
#include "YOSIO.h"
#include "YOSXML.h"

namespace ycspackage
{
const wchar_t* const kManifestEntry = L"manifest.xml";

// A number as "%f" reads it, in any locale: leading blanks and a sign, then
// a decimal number; `at` moves to where reading stopped. A number that
// cannot be read, or is not finite, is false.
bool ReadFloat(const std::wstring& text, size_t& at, float* value)
{
    while (at < text.size() && std::iswspace(text[at]))
        ++at;
    std::string narrow;
    for (size_t i = at; i < text.size() && text[i] < 0x80 && text[i] > 0x20; ++i)
        narrow += static_cast<char>(text[i]);
    const size_t skip = narrow.size() > 1 && narrow[0] == '+' && narrow[1] != '-' ? 1 : 0;
    float read = 0;
    const char* first = narrow.c_str() + skip;
    const auto result = std::from_chars(first, narrow.c_str() + narrow.size(), read);
    if (result.ec != std::errc() || !std::isfinite(read))
        return false;
    at += skip + static_cast<size_t>(result.ptr - first);
    *value = read;
    return true;
}

// "x,y": what cannot be read stays 0, so a single number n reads as (n, 0).
YOSPOINT ReadPoint(const std::wstring& text)
{
    YOSPOINT point = {0, 0};
    size_t at = 0;
    if (!ReadFloat(text, at, &point.x) || at >= text.size() || text[at] != L',')
        return point;
    ++at;
    ReadFloat(text, at, &point.y);
    return point;
}

// Base 16 as the 32-bit strtoul read a 31-character buffer: blanks, a sign,
// an optional "0x", then hexadecimal digits up to the first other
// character; too large a number saturates; no digits give 0.
uint32_t ReadHex(const std::wstring& whole)
{
    const std::wstring text = whole.substr(0, 31);
    size_t at = 0;
    while (at < text.size() && std::iswspace(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == L'+' || text[at] == L'-'))
        negative = text[at++] == L'-';
    const auto isDigit = [&](size_t i) { return i < text.size() && text[i] < 0x80 && std::iswxdigit(text[i]); };
    if (at + 1 < text.size() && text[at] == L'0' && (text[at + 1] == L'x' || text[at + 1] == L'X') &&
        isDigit(at + 2))
        at += 2;
    uint64_t value = 0;
    bool any = false;
    bool overflow = false;
    for (; isDigit(at); ++at)
    {
        const wchar_t c = static_cast<wchar_t>(std::towlower(text[at]));
        value = value * 16 + static_cast<uint64_t>(c <= L'9' ? c - L'0' : c - L'a' + 10);
        any = true;
        if (value > 0xFFFFFFFFull)
        {
            overflow = true;
            value = 0xFFFFFFFFull;
        }
    }
    if (!any)
        return 0;
    if (overflow)
        return 0xFFFFFFFFu;
    return negative ? static_cast<uint32_t>(0u - static_cast<uint32_t>(value)) : static_cast<uint32_t>(value);
}

// TOPLEFT then BOTTOMRIGHT; both must exist.
bool ReadCorners(YOSXMLElement* element, YOSRECT* rect)
{
    std::wstring topLeft;
    std::wstring bottomRight;
    if (!YDKGetAttributeText(element, L"TOPLEFT", topLeft) ||
        !YDKGetAttributeText(element, L"BOTTOMRIGHT", bottomRight))
        return false;
    const YOSPOINT a = ReadPoint(topLeft);
    const YOSPOINT b = ReadPoint(bottomRight);
    *rect = {a.x, a.y, b.x, b.y};
    return true;
}

YDKPtr<YOSShape> MakeRect(const YOSRECT& rect)
{
    YDKPtr<YOSShape> shape;
    YDKPtr<YOSRectShape> made;
    if (!g_oGeometryFactory.IsNull() &&
        g_oGeometryFactory->CreateRectShape(rect.left, rect.top, rect.right, rect.bottom, nullptr, &made))
        shape.Assign(made);
    return shape;
}

// The text after the entry name's last dot, in lower case: packages name
// their pictures in any letter case.
std::wstring ImageType(const std::wstring& entry)
{
    const size_t dot = entry.rfind(L'.');
    std::wstring type = dot == std::wstring::npos ? std::wstring() : entry.substr(dot + 1);
    for (wchar_t& c : type)
        c = static_cast<wchar_t>(std::towlower(c));
    return type;
}
} // namespace ycspackage

bool YCSIsPlainHandlerName(const std::wstring& name)
{
    return !name.empty() && name[0] != L'.' && name.find(L'/') == std::wstring::npos &&
           name.find(L"..") == std::wstring::npos;
}

YOSBOOL YCSControlPanelParser::Open(const wchar_t* path, YCSControlPanelParser** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YDKPtr<YOSZipFileIO> package;
    if (path == nullptr || g_oIOFactory.IsNull() || !g_oIOFactory->CreateZipFileIO(&package) || package.IsNull() ||
        !package->Open(path, YOS_IO_READ))
        return 0;
    YCSControlPanelParser* parser = new YCSControlPanelParser();
    const bool valid = parser->_ParseManifest(package);
    package->Close();
    if (!valid)
    {
        parser->Release();
        return 0;
    }
    *out = parser;
    return 1;
}

YOSBOOL YCSControlPanelParser::QueryInterface(const YOSIID& id, void** out)
{
    return YDKQueryInterfaceOnly(this, id, out);
}

bool YCSControlPanelParser::_ParseManifest(YOSZipFileIO* package)
{
    using namespace ycspackage;
    YDKPtr<YOSXMLDocument> document;
    if (g_oXMLFactory.IsNull() || !g_oXMLFactory->CreateDocument(&document) || document.IsNull() ||
        !package->OpenEntry(kManifestEntry))
        return false;
    const bool loaded = document->Load(package) != 0;
    package->CloseEntry();
    YDKPtr<YOSXMLElement> root;
    if (!loaded || !document->GetDocumentElement(&root) || root.IsNull() || YDKGetTagName(root) != L"CPANEL")
        return false;
    std::wstring style;
    if (!YDKGetAttributeText(root, L"NAME", m_name) || !YDKGetAttributeText(root, L"SYSNAME", m_sysName) ||
        !YDKGetAttributeText(root, L"STYLE", style))
        return false;
    m_nStyle = ReadHex(style);
    m_pPackage = package;
    bool valid = true;
    for (const YDKPtr<YOSXMLElement>& child : YDKChildElements(root))
    {
        const std::wstring tag = YDKGetTagName(child);
        if (tag == L"IMAGES")
            valid = _ParseImages(child);
        else if (tag == L"FORM")
            valid = _ParseForm(child);
        else if (tag == L"FIXED")
            valid = _ParseFixed(child);
        else if (tag == L"REGIONS")
            valid = _ParseRegions(child);
        if (!valid)
            break;
    }
    m_pPackage = nullptr;
    return valid;
}

bool YCSControlPanelParser::_LoadImage(const std::wstring& entry, YDKPtr<YOSObject>& out)
{
    if (entry.empty() || !m_pPackage->OpenEntry(entry.c_str()))
        return true;
    // Without the graphics service the package is read without pictures.
    bool loaded = g_oGraphicsFactory.IsNull();
    if (!loaded)
    {
        const YDKString type = YDKGetImageMimeType(ycspackage::ImageType(entry).c_str());
        YDKPtr<YGSBitmapImage> image;
        loaded = !type.IsEmpty() && g_oGraphicsFactory->LoadImage(m_pPackage, type.GetBuffer(), &image) &&
                 !image.IsNull();
        if (loaded)
            out.Assign(image.Get());
    }
    m_pPackage->CloseEntry();
    return loaded;
}

bool YCSControlPanelParser::_ParseImages(YOSXMLElement* images)
{
    std::wstring icon;
    if (!YDKGetAttributeText(images, L"ICON", icon))
        return false;
    // A missing entry leaves the picture out; one that does not decode
    // refuses the package.
    std::wstring display;
    YDKGetAttributeText(images, L"DISPLAY", display);
    return _LoadImage(icon, m_oIcon) && _LoadImage(display, m_oDisplay);
}

bool YCSControlPanelParser::_ParseForm(YOSXMLElement* form)
{
    std::wstring shape;
    if (!YDKGetAttributeText(form, L"SHAPE", shape) || shape != L"RECT")
        return true;
    YOSRECT rect;
    if (!ycspackage::ReadCorners(form, &rect))
        return false;
    YDKPtr<YOSShape> made = ycspackage::MakeRect(rect);
    if (made.IsNull())
        return false;
    m_oForm = made;
    return true;
}

bool YCSControlPanelParser::_ParseFixed(YOSXMLElement* fixed)
{
    bool result = true;
    for (const YDKPtr<YOSXMLElement>& location : YDKChildElements(fixed))
        result = _ParseFixedDevice(location);
    return result;
}

bool YCSControlPanelParser::_ParseFixedDevice(YOSXMLElement* location)
{
    std::wstring product;
    const uint32_t productId = YDKGetAttributeText(location, L"PRODUCTID", product) ? ycspackage::ReadHex(product) : 0;
    YOSRECT rect;
    if (!ycspackage::ReadCorners(location, &rect))
        return false;
    m_fixed.push_back({{0, 0}, productId, rect.left, rect.top, rect.right, rect.bottom});
    return true;
}

bool YCSControlPanelParser::_ParseRegions(YOSXMLElement* regions)
{
    std::wstring handler;
    if (YDKGetAttributeText(regions, L"HANDLER", handler))
    {
        // Only a library of the control-panel folder itself, named plainly:
        // a path could load any library on the machine.
        YDKPtr<YOSFileSystem> files;
        YDKPtr<YOSString> full;
        if (!YCSIsPlainHandlerName(handler) || g_oSystem.IsNull() || !g_oSystem->GetFileSystem(&files) ||
            files.IsNull() || !files->ChangeDirectory(YOS_FOLDER_SYSTEM) ||
            !files->SetCurrentDirectory(kYCSControlPanelFolder) || !files->GetFullPath(handler.c_str(), &full) ||
            full.IsNull())
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"Control panel %ls: handler library '%ls' refused: not a file name of "
                    L"the folder %ls\n", m_sysName.c_str(), handler.c_str(), kYCSControlPanelFolder);
            return false;
        }
        m_handlerPath = full->GetBuffer();
    }
    bool result = true;
    for (const YDKPtr<YOSXMLElement>& region : YDKChildElements(regions))
        result = _ParseRegion(region);
    return result;
}

bool YCSControlPanelParser::_ParseRegion(YOSXMLElement* region)
{
    std::wstring shape;
    std::wstring name;
    YOSRECT rect;
    if (!YDKGetAttributeText(region, L"SHAPE", shape) || shape != L"RECT" ||
        !ycspackage::ReadCorners(region, &rect) || !YDKGetAttributeText(region, L"NAME", name))
        return false;
    YDKPtr<YOSShape> made = ycspackage::MakeRect(rect);
    if (made.IsNull())
        return false;
    YDKPtr<YOSXMLElement> action;
    const std::vector<YDKPtr<YOSXMLElement>> children = YDKChildElements(region);
    if (!children.empty())
    {
        YDKPtr<YOSObject> copy;
        if (children.back()->Clone(&copy) && !copy.IsNull())
            copy->QueryInterface(IID_YOSXMLElement, action.Receive());
    }
    m_regions.push_back({made, name, action});
    return true;
}
