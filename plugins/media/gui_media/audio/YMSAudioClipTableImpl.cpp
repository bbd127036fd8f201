#include "audio/YMSAudioClipTableImpl.h"

#include "YDKGlobals.h"
#include "YDKXMLUtils.h"
#include "YMSModuleServices.h"
#include "YMSMultimediaFactoryImpl.h"

namespace
{
std::wstring Attribute(YOSXMLElement* element, const wchar_t* name, bool* present)
{
    YDKPtr<YOSString> value;
    *present = element->GetAttribute(name, &value) && !value.IsNull();
    return *present ? std::wstring(value->GetBuffer(), value->GetLength()) : std::wstring();
}

// Walks the AUDIO elements in document order; the first of a name wins.
void ParseAudioClips(YOSXMLElement* table, std::map<std::wstring, std::wstring>* files)
{
    YDKPtr<YOSList> clips;
    YDKGetChildElements(table, L"AUDIO", &clips);
    YDKPtr<YOSEnumeration> items;
    if (clips.IsNull() || !clips->CreateEnumeration(&items) || items.IsNull())
        return;
    while (items->HasMore())
    {
        YOSInterface* item = nullptr;
        items->GetNext(&item);
        YDKPtr<YOSXMLElement> element;
        if (item == nullptr || !item->QueryInterface(IID_YOSXMLElement, element.Receive()) || element.IsNull())
            continue;
        bool hasName = false;
        bool hasFile = false;
        const std::wstring name = Attribute(element, L"NAME", &hasName);
        const std::wstring file = Attribute(element, L"FILE", &hasFile);
        if (!hasName || !hasFile)
            continue;
        if (!files->emplace(name, file).second)
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"Duplicate image %ls\n", name.c_str());
    }
}
} // namespace

int32_t YMSAudioClipTableImpl::Retain()
{
    const int32_t count = m_nRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
    if (m_pResource != nullptr)
        m_pResource->Retain();
    return count;
}

int32_t YMSAudioClipTableImpl::Release()
{
    YOSResource* resource = m_pResource;
    const int32_t count = m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        delete this;
    else if (resource != nullptr)
        resource->Release();
    return count;
}

YOSBOOL YMSAudioClipTableImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YMSAudioClipTable, YOSResourceProperty>(this, id, out);
}

YOSBOOL YMSAudioClipTableImpl::GetPropertyName(YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(L"AUDIOTABLE", out) ? 1 : 0;
}

YOSBOOL YMSAudioClipTableImpl::GetClip(const wchar_t* name, YMSAudioClip** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (name == nullptr || m_pResource == nullptr)
        return 0;
    const auto found = m_files.find(name);
    if (found == m_files.end())
        return 0;
    const std::wstring type = YMSTypeOfFileName(found->second.c_str());
    YMSMultimediaFactoryImpl* factory = YMSModuleState().factory.Get();
    YDKPtr<YOSIO> stream;
    if (type.empty() || factory == nullptr || !m_pResource->OpenStream(found->second.c_str(), &stream) ||
        stream.IsNull())
        return 0;
    const YOSBOOL made = factory->CreateClipFromStream(stream, type.c_str(), out);
    stream->Close();
    return made && *out != nullptr ? 1 : 0;
}

bool YMSAudioClipTableImpl::Load(YOSResource* resource)
{
    m_pResource = resource;
    YDKPtr<YOSXMLDocument> document;
    if (resource == nullptr || !resource->GetDocument(&document) || document.IsNull())
        return false;
    YDKPtr<YOSXMLElement> root;
    root.Attach(YDKGetChildElement(document, L"RESOURCE"));
    YDKPtr<YOSXMLElement> table;
    if (!root.IsNull())
        table.Attach(YDKGetChildElement(root, L"AUDIOTABLE"));
    if (table.IsNull())
        return false;
    ParseAudioClips(table, &m_files);
    return true;
}

std::vector<std::wstring> YMSAudioClipTableImpl::GetNames() const
{
    std::vector<std::wstring> names;
    for (const auto& entry : m_files)
        names.push_back(entry.first);
    return names;
}
