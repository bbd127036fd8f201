/*
 * Serves images by name out of one archive. LoadFromResource keeps the archive's pointer and has
 * _ParseImages fill m_files from the index. GetImage then turns a name into a file, opens it as a
 * stream of the archive, finds the MIME type by extension and lets the graphics factory decode it.
 * Loading has to come before lookups, and before the table gets further holders, because Retain
 * and Release pass their counts on to the stored archive.
 */
#include "YGSImageTableImpl.h"

#include "YDKXMLUtils.h"

namespace
{
std::wstring Attribute(YOSXMLElement* element, const wchar_t* name)
{
    YDKPtr<YOSString> value;
    if (!element->GetAttribute(name, &value) || value.IsNull())
        return std::wstring();
    // Copied by length, so the result outlives the YOSString. A missing attribute and an empty one
    // look the same to the caller.
    return std::wstring(value->GetBuffer(), value->GetLength());
}
} // namespace

int32_t YGSImageTableImpl::Retain()
{
    const int32_t count = m_refCount.Increment();
    if (m_pResource != nullptr)
        m_pResource->Retain();
    return count;
}

int32_t YGSImageTableImpl::Release()
{
    const int32_t count = m_refCount.Decrement();
    // The last holder gives nothing back to the archive, matching the first one, which took
    // nothing. The return is needed because m_pResource is gone after the delete.
    if (count == 0)
    {
        delete this;
        return 0;
    }
    if (m_pResource != nullptr)
        m_pResource->Release();
    return count;
}

YOSBOOL YGSImageTableImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YGSImageTable, YOSResourceProperty>(this, id, out);
}

YOSBOOL YGSImageTableImpl::GetPropertyName(YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return g_oObjectFactory.IsNull() ? 0 : g_oObjectFactory->CreateString(L"IMAGETABLE", out);
}

bool YGSImageTableImpl::LoadFromResource(YOSResource* resource)
{
    if (resource == nullptr)
        return false;
    m_pResource = resource;
    YDKPtr<YOSXMLDocument> document;
    if (!resource->GetDocument(&document) || document.IsNull())
        return false;
    YDKPtr<YOSXMLElement> root;
    root.Attach(YDKGetChildElement(document, L"RESOURCE"));
    if (root.IsNull())
        return false;
    YDKPtr<YOSXMLElement> table;
    table.Attach(YDKGetChildElement(root, L"IMAGETABLE"));
    if (table.IsNull())
        return false;
    // A table element without usable images still counts as loaded; lookups in it just find
    // nothing.
    _ParseImages(table);
    return true;
}

void YGSImageTableImpl::_ParseImages(YOSXMLElement* table)
{
    YDKPtr<YOSList> images;
    YDKGetChildElements(table, L"IMAGE", &images);
    if (images.IsNull())
        return;
    YDKPtr<YOSEnumeration> elements;
    if (!images->CreateEnumeration(&elements) || elements.IsNull())
        return;
    while (elements->HasMore())
    {
        YOSInterface* item = nullptr;
        // Fetched before any of the skips below, so a skipped element still moves the loop on.
        elements->GetNext(&item);
        YDKPtr<YOSXMLElement> image;
        if (item == nullptr || !item->QueryInterface(IID_YOSXMLElement, image.Receive()) || image.IsNull())
            continue;
        const std::wstring name = Attribute(image, L"NAME");
        const std::wstring file = Attribute(image, L"FILE");
        if (name.empty() || file.empty())
            continue;
        // emplace keeps the entry already there: of two images with one name the first wins and
        // the second is only logged.
        if (!m_files.emplace(name, file).second)
            YGSLogError("YGSImageTableImpl", "ParseImages", L"Duplicate image %ls\n", name.c_str());
    }
}

std::wstring YGSImageTableImpl::FindFile(const wchar_t* name) const
{
    // A null name is replaced first, since a std::wstring must not be built from null.
    const auto found = m_files.find(name != nullptr ? name : L"");
    return found != m_files.end() ? found->second : std::wstring();
}

std::wstring YGSImageTableImpl::GetExtension(const std::wstring& file)
{
    // "a.png" has its dot at 1 and size 5, so 5 - 1 - 1 = 3 and the answer is "png". "a.b.png"
    // leaves 5 after its first dot and "a.jpeg" leaves 4, so both give an empty result.
    const size_t dot = file.find(L'.');
    if (dot == std::wstring::npos || file.size() - dot - 1 != 3)
        return std::wstring();
    return file.substr(dot + 1);
}

YOSBOOL YGSImageTableImpl::GetImage(const wchar_t* name, YGSBitmapImage** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    // A name the table lacks is no error here: the factory asks two tables.
    const std::wstring file = FindFile(name);
    if (file.empty() || m_pResource == nullptr)
        return 0;
    YDKPtr<YOSIO> stream;
    if (!m_pResource->OpenStream(file.c_str(), &stream) || stream.IsNull())
    {
        YGSLogError("YGSImageTableImpl", "LoadImageFile", L"Unable to open image file %ls", file.c_str());
        return 0;
    }
    YDKPtr<YGSImageManager> manager;
    YDKPtr<YGSGraphicsFactory> factory;
    YDKPtr<YOSString> mimeType;
    const std::wstring extension = GetExtension(file);
    bool loaded = false;
    if (!extension.empty() && !g_oRoot.IsNull() && g_oRoot->GetInterface(&manager) && !manager.IsNull() &&
        manager->FindMimeTypeByExtension(extension.c_str(), &mimeType) && !mimeType.IsNull() &&
        g_oRoot->GetInterface(&factory) && !factory.IsNull())
        loaded = factory->LoadImage(stream, mimeType->GetBuffer(), out) != 0;
    // Closed whether or not the image loaded, and before the failure is logged. An unusable
    // extension, a missing service and a failed decode all end in that one message.
    stream->Close();
    if (!loaded)
        YGSLogError("YGSImageTableImpl", "LoadImageFile", L"Unable to load image file %ls", file.c_str());
    return loaded ? 1 : 0;
}
