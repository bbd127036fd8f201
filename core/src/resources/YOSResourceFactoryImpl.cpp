#include "YOSResourceFactoryImpl.h"

#include "YOSFileSystem.h"
#include "YOSResourceImpl.h"
#include "YOSStringTableImpl.h"
#include "YOSSystemImpl.h"
#include "YOSValueObjects.h"

namespace
{
// A value that names itself keeps growing; this many replacements in one
// text are far more than any real text needs.
constexpr int kResourceMaxMacroReplacements = 256;

const wchar_t* const kResourceCoreArchives[] = {L"yos_oem.yrf", L"yos_common.yrf"};

// The archive path for a name: the name itself when a file of that name
// exists, else the name inside the installation's resource folder.
bool ResourceFindArchive(const wchar_t* archive, std::wstring* path)
{
    YOSSystemImpl* system = g_pYOSSystem.Get();
    YDKPtr<YOSFileSystem> files;
    if (system == nullptr || !system->GetFileSystem(&files) || files.IsNull())
        return false;
    uint32_t attributes = 0;
    if (files->GetFileAttributes(archive, &attributes) && (attributes & YOS_FILE_ATTRIBUTE_DIRECTORY) == 0)
    {
        *path = archive;
        return true;
    }
    YDKPtr<YOSString> full;
    if (!files->ChangeDirectory(YOS_FOLDER_RESOURCES) || !files->GetFullPath(archive, &full) || full.IsNull())
        return false;
    path->assign(full->GetBuffer(), full->GetLength());
    return true;
}

bool ResourceFileExists(const std::wstring& path)
{
    YOSSystemImpl* system = g_pYOSSystem.Get();
    YDKPtr<YOSFileSystem> files;
    uint32_t attributes = 0;
    return system != nullptr && system->GetFileSystem(&files) && !files.IsNull() &&
           files->GetFileAttributes(path.c_str(), &attributes) && (attributes & YOS_FILE_ATTRIBUTE_DIRECTORY) == 0;
}

void ResourceReplaceTable(std::mutex& lock, YOSStringTable*& slot, YOSStringTable* table)
{
    if (table != nullptr)
        table->Retain();
    YOSStringTable* old = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock);
        old = slot;
        slot = table;
    }
    if (old != nullptr)
        old->Release();
}
} // namespace

YOSResourceFactoryImpl::YOSResourceFactoryImpl()
{
    m_factories[L"STRINGTABLE"] = this;
}

YOSResourceFactoryImpl::~YOSResourceFactoryImpl()
{
    for (auto& entry : m_factories)
    {
        if (!_IsSelf(entry.second))
            entry.second->Release();
    }
    YOSSafeRelease(m_pOEMStringTable);
    YOSSafeRelease(m_pCommonStringTable);
}

YOSBOOL YOSResourceFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSResourceFactory, YOSResourcePropertyManager, YOSResourcePropertyFactory>(this, id,
                                                                                                           out);
}

YOSBOOL YOSResourceFactoryImpl::OpenResource(const wchar_t* archive, const wchar_t* indexEntry, YOSResource** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (archive == nullptr || indexEntry == nullptr)
        return 0;
    std::wstring locale = L"en_us";
    YDKPtr<YOSString> current;
    if (g_pYOSSystem.Get() != nullptr && g_pYOSSystem->GetLocale(&current) && !current.IsNull())
        locale.assign(current->GetBuffer(), current->GetLength());

    // Without a resource folder there is no archive to read: a failure, not
    // an empty resource that looks opened.
    std::wstring path;
    if (!ResourceFindArchive(archive, &path))
        return 0;
    YDKPtr<YOSResourceImpl> resource;
    resource.Attach(new YOSResourceImpl(locale));
    resource->SetArchive(path, indexEntry);
    if (!resource->LoadDocument())
        return 0;
    resource->BuildProperties(this);
    *out = resource.Detach();
    return 1;
}

YOSBOOL YOSResourceFactoryImpl::RegisterPropertyFactory(const wchar_t* name, YOSResourcePropertyFactory* factory)
{
    if (name == nullptr || factory == nullptr)
        return 1;
    if (!_IsSelf(factory))
        factory->Retain();
    YOSResourcePropertyFactory* old = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_factoryLock);
        YOSResourcePropertyFactory*& slot = m_factories[name];
        old = slot;
        slot = factory;
    }
    if (old != nullptr && !_IsSelf(old))
        old->Release();
    return 1;
}

YOSBOOL YOSResourceFactoryImpl::UnregisterPropertyFactory(const wchar_t* name)
{
    if (name == nullptr)
        return 1;
    YOSResourcePropertyFactory* old = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_factoryLock);
        const auto found = m_factories.find(name);
        if (found == m_factories.end())
            return 1;
        old = found->second;
        m_factories.erase(found);
    }
    if (!_IsSelf(old))
        old->Release();
    return 1;
}

std::vector<std::pair<std::wstring, YDKPtr<YOSResourceProperty>>>
YOSResourceFactoryImpl::BuildProperties(YOSResource* resource)
{
    // The factories are called outside the lock, so that one may register
    // another table kind while it builds.
    std::vector<std::pair<std::wstring, YDKPtr<YOSResourcePropertyFactory>>> factories;
    {
        std::lock_guard<std::mutex> guard(m_factoryLock);
        for (const auto& entry : m_factories)
            factories.emplace_back(entry.first, YDKPtr<YOSResourcePropertyFactory>(entry.second));
    }
    std::vector<std::pair<std::wstring, YDKPtr<YOSResourceProperty>>> properties;
    for (const auto& entry : factories)
    {
        YDKPtr<YOSResourceProperty> property;
        if (entry.second->CreateProperty(resource, &property) && !property.IsNull())
            properties.emplace_back(entry.first, property);
    }
    return properties;
}

YOSBOOL YOSResourceFactoryImpl::CreateProperty(YOSResource* resource, YOSResourceProperty** out)
{
    if (out == nullptr)
        return 0;
    *out = YOSStringTableImpl::Build(resource, this);
    return *out != nullptr ? 1 : 0;
}

YOSBOOL YOSResourceFactoryImpl::SetOEMStringTable(YOSStringTable* table)
{
    ResourceReplaceTable(m_tableLock, m_pOEMStringTable, table);
    return 1;
}

YOSBOOL YOSResourceFactoryImpl::SetCommonStringTable(YOSStringTable* table)
{
    ResourceReplaceTable(m_tableLock, m_pCommonStringTable, table);
    return 1;
}

void YOSResourceFactoryImpl::LoadCoreStringTables()
{
    for (const wchar_t* archive : kResourceCoreArchives)
    {
        // A missing core archive is skipped without a word.
        std::wstring path;
        YDKPtr<YOSStringTable> table;
        if (ResourceFindArchive(archive, &path) && ResourceFileExists(path))
        {
            YDKPtr<YOSResource> resource;
            YDKPtr<YOSResourceProperty> property;
            if (OpenResource(archive, L"resource.xml", &resource) && !resource.IsNull() &&
                resource->GetProperty(L"STRINGTABLE", &property) && !property.IsNull())
                property.QueryInterface(table);
        }
        if (archive == kResourceCoreArchives[0])
            SetOEMStringTable(table);
        else
            SetCommonStringTable(table);
    }
}

bool YOSResourceFactoryImpl::_FindMacro(const std::wstring& name, std::wstring* value)
{
    // A copy, taken under the lock: a table replaced meanwhile takes its
    // texts with it.
    std::lock_guard<std::mutex> guard(m_tableLock);
    for (YOSStringTable* table : {m_pOEMStringTable, m_pCommonStringTable})
    {
        if (table == nullptr)
            continue;
        if (const wchar_t* text = table->GetString(name.c_str()))
        {
            value->assign(text);
            return true;
        }
    }
    return false;
}

YOSBOOL YOSResourceFactoryImpl::LoadString(const wchar_t* text, YOSString** out)
{
    if (out == nullptr)
        return 0;
    std::wstring s = text != nullptr ? text : L"";
    size_t open = s.find(L'%');
    size_t close = open != std::wstring::npos ? s.find(L'%', open + 1) : std::wstring::npos;
    int replacements = 0;
    while (open != std::wstring::npos && close != std::wstring::npos)
    {
        const std::wstring name = s.substr(open + 1, close - open - 1);
        std::wstring value;
        if (_FindMacro(name, &value))
        {
            if (++replacements > kResourceMaxMacroReplacements)
            {
                YOS_LOG(YOS_LOG_ERROR, static_cast<YOSResourceFactory*>(this),
                        L"Macro expansion stopped after %d replacements: %ls", kResourceMaxMacroReplacements,
                        text);
                break;
            }
            s.replace(open, close - open + 1, value);
            // The inserted value is scanned again, from its second character on.
            open = s.find(L'%', open + 1);
        }
        else
        {
            // The closing sign may open the next name.
            open = close;
        }
        close = open != std::wstring::npos ? s.find(L'%', open + 1) : std::wstring::npos;
    }
    *out = new YOSStringImpl(s.c_str(), s.size());
    return 1;
}
