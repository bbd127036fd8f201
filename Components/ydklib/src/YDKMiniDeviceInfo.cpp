/*
 * Loads the name, product id and icon of one device from its zip package in the devices folder.
 * Create builds the object and runs _Load, which finds and opens the package; _ReadPackage then
 * parses device.xml and passes each IMAGE element to _ReadImage. The services are fetched from the
 * root once, in the constructor. The load fails without the system, stream or XML service, while a
 * missing graphics service only means that there is no icon.
 */
#include "YDKMiniDeviceInfo.h"

#include <cstdlib>
#include <cwchar>
#include <string>

#include "YDKWalk.h"
#include "ygs/YGSGraphics.h"
#include "YOSCore.h"
#include "YOSFileSystem.h"
#include "YOSIO.h"
#include "YOSSystem.h"
#include "YOSXML.h"

namespace
{
// At most this many characters of PRODUCTID are read.
constexpr size_t kMaxProductIdText = 31;

// Null when there is no root or the root does not offer the service, so users of the result test
// it.
template <class T> YDKPtr<T> YDKServiceOf(YOSRoot* root)
{
    YDKPtr<T> service;
    if (root != nullptr)
        root->GetInterface(YOSIdOf<T>(), service.Receive());
    return service;
}

std::vector<YDKPtr<YOSXMLElement>> YDKChildrenTagged(YOSXMLNode* parent, const wchar_t* tag)
{
    std::vector<YDKPtr<YOSXMLElement>> found;
    for (const YDKPtr<YOSXMLNode>& child : ydkwalk::Children(parent))
        if (ydkwalk::TagOf(child) == tag)
            found.push_back(ydkwalk::AsElement(child));
    return found;
}

// Hexadecimal, with or without "0x"; characters beyond 8 bits end the number.
uint32_t YDKReadProductId(const std::wstring& text)
{
    std::string narrow;
    // A character outside ASCII becomes '?', which is no hex digit, so std::strtoul stops there;
    // text without leading digits yields 0.
    for (wchar_t ch : text.substr(0, kMaxProductIdText))
        narrow += ch > 0 && ch < 0x80 ? static_cast<char>(ch) : '?';
    return static_cast<uint32_t>(std::strtoul(narrow.c_str(), nullptr, 16));
}
} // namespace

YDKMiniDeviceInfo::YDKMiniDeviceInfo(YOSRoot* root)
    : m_system(YDKServiceOf<YOSSystem>(root)),
      m_streams(YDKServiceOf<YOSIOFactory>(root)),
      m_xml(YDKServiceOf<YOSXMLFactory>(root)),
      m_graphics(YDKServiceOf<YGSGraphicsFactory>(root)),
      m_productId(0)
{
}

YDKMiniDeviceInfo::~YDKMiniDeviceInfo() = default;

// On failure *out stays null and info releases the half-loaded object; on success Detach passes
// the reference to the caller.
bool YDKMiniDeviceInfo::Create(YOSRoot* root, uint32_t productId, YDKMiniDeviceInfo** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    YDKPtr<YDKMiniDeviceInfo> info;
    info.Attach(new YDKMiniDeviceInfo(root));
    if (!info->_Load(productId))
        return false;
    *out = info.Detach();
    return true;
}

YOSBOOL YDKMiniDeviceInfo::QueryInterface(const YOSIID& id, void** out)
{
    return YDKQueryInterfaceOnly(this, id, out);
}

bool YDKMiniDeviceInfo::GetIcon(YGSBitmapImage** out) const
{
    if (out == nullptr)
        return false;
    *out = m_icon.Get();
    // The caller gets a reference of its own; without an icon the result is false and *out is
    // null.
    if (*out == nullptr)
        return false;
    (*out)->Retain();
    return true;
}

bool YDKMiniDeviceInfo::_Load(uint32_t productId)
{
    YDKPtr<YOSFileSystem> files;
    if (m_system.IsNull() || m_streams.IsNull() || m_xml.IsNull() || !m_system->GetFileSystem(&files) ||
        files.IsNull() || !files->ChangeDirectory(YOS_FOLDER_DEVICES))
        return false;
    wchar_t name[32];
    // Product id 0x1A gives the file name 0x0000001A.zip.
    std::swprintf(name, 32, L"0x%08X.zip", productId);
    YDKPtr<YOSString> path;
    YDKPtr<YOSZipFileIO> package;
    if (!files->GetFullPath(name, &path) || path.IsNull() || !m_streams->CreateZipFileIO(&package) ||
        package.IsNull() || !package->Open(path->GetBuffer(), YOS_IO_READ))
        return false;
    // The result is kept so that the package is closed on success and failure alike.
    const bool loaded = _ReadPackage(package);
    package->Close();
    return loaded;
}

bool YDKMiniDeviceInfo::_ReadPackage(YOSZipFileIO* package)
{
    if (!package->OpenEntry(L"device.xml"))
        return false;
    YDKPtr<YOSXMLDocument> document;
    // The entry is closed before the result is tested, as the same package object opens the image
    // entries next.
    const bool parsed = m_xml->CreateDocument(&document) && !document.IsNull() && document->Load(package);
    package->CloseEntry();
    YDKPtr<YOSXMLElement> root;
    if (!parsed || !document->GetDocumentElement(&root) || root.IsNull() || ydkwalk::TagOf(root) != L"DEVICE")
        return false;
    std::wstring productId;
    if (!ydkwalk::AttributeOf(root, L"PRODUCTID", &productId) || !ydkwalk::AttributeOf(root, L"NAME", &m_name))
        return false;
    m_productId = YDKReadProductId(productId);
    for (const YDKPtr<YOSXMLElement>& form : YDKChildrenTagged(root, L"FORM"))
        for (const YDKPtr<YOSXMLElement>& images : YDKChildrenTagged(form, L"IMAGES"))
            for (const YDKPtr<YOSXMLElement>& image : YDKChildrenTagged(images, L"IMAGE"))
                if (!_ReadImage(package, image))
                    return false;
    return true;
}

bool YDKMiniDeviceInfo::_ReadImage(YOSZipFileIO* package, YOSXMLElement* image)
{
    if (m_graphics.IsNull())
        return true;
    std::wstring name;
    std::wstring file;
    if (!ydkwalk::AttributeOf(image, L"NAME", &name) || !ydkwalk::AttributeOf(image, L"FILE", &file))
        return false;
    // An image missing from the package is tolerated, unlike an IMAGE element without NAME or
    // FILE, which fails the whole load.
    if (!package->OpenEntry(file.c_str()))
        return true;
    YDKPtr<YGSBitmapImage> picture;
    m_graphics->LoadImage(package, L"image/png", &picture);
    package->CloseEntry();
    if (name != L"icon")
        return true;
    // The icon is treated more strictly than other images: one that cannot be decoded, or a second
    // one, fails the load.
    if (picture.IsNull() || !m_icon.IsNull())
        return false;
    m_icon = picture;
    return true;
}
