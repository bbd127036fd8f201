#include "YOSRegistrySQLiteImpl.h"

#include <cstring>

#include "YOSRegistryStorage.h"
#include "YOSValueObjects.h"

namespace
{
typedef YOSRegistryStorage Storage;

bool RegistrySameBytes(const std::vector<uint8_t>& stored, const uint8_t* bytes, uint32_t size)
{
    return stored.size() == size && (size == 0 || std::memcmp(stored.data(), bytes, size) == 0);
}
} // namespace

YOSRegistrySQLiteImpl::YOSRegistrySQLiteImpl(int32_t scope)
{
    SetScope(scope);
}

YOSRegistrySQLiteImpl::~YOSRegistrySQLiteImpl()
{
    Storage::GiveBackConnection(m_path, m_pConnection, m_file);
}

YOSBOOL YOSRegistrySQLiteImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSRegistry, YOSMetadata, YOSObject>(this, id, out);
}

std::wstring YOSRegistrySQLiteImpl::_NormalizePath(const wchar_t* path)
{
    std::wstring text = path != nullptr ? path : L"";
    for (wchar_t& c : text)
    {
        if (c == L'\\')
            c = L'/';
    }
    return text;
}

std::wstring YOSRegistrySQLiteImpl::_StoredName(const wchar_t* name) const
{
    const std::wstring text = _NormalizePath(name);
    return _IsShared() ? Storage::EncodeSharedText(text) : text;
}

YOSBOOL YOSRegistrySQLiteImpl::SetScope(int32_t scope)
{
    if (scope == m_nScope)
        return 1;
    m_nScope = scope;
    Storage::GiveBackConnection(m_path, m_pConnection, m_file);
    m_pConnection = nullptr;
    m_path = Storage::SelectFile(scope);
    if (!m_path.empty())
        Storage::TakeConnection(m_path, &m_pConnection, &m_file);
    return 1;
}

YOSBOOL YOSRegistrySQLiteImpl::Clone(YOSObject** out)
{
    if (out == nullptr)
        return 0;
    YOSRegistrySQLiteImpl* copy = new YOSRegistrySQLiteImpl(m_nScope);
    copy->m_folder = m_folder;
    copy->m_bHasFolder = m_bHasFolder;
    *out = copy;
    return 1;
}

int32_t YOSRegistrySQLiteImpl::Compare(YOSObject* other)
{
    int32_t result = 0;
    if (other == nullptr)
        return 1;
    if (YOSComparePrologue(this, other, result))
        return result;
    YOSRegistrySQLiteImpl* registry = static_cast<YOSRegistrySQLiteImpl*>(static_cast<YOSRegistry*>(other));
    if (m_bHasFolder != registry->m_bHasFolder)
        return m_bHasFolder ? 1 : -1;
    const int order = m_folder.compare(registry->m_folder);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool YOSRegistrySQLiteImpl::_OpenTable(const std::wstring& table)
{
    if (!Storage::TableExists(m_pConnection, table))
        return false;
    m_folder = table;
    m_bHasFolder = true;
    return true;
}

YOSBOOL YOSRegistrySQLiteImpl::OpenFolder(uint32_t root, const wchar_t* path)
{
    if (m_pConnection == nullptr)
        return 0;
    const std::wstring stored = _StoredName(path);
    return _OpenTable(Storage::_BuildPath(root, nullptr, &stored)) ? 1 : 0;
}

YOSBOOL YOSRegistrySQLiteImpl::OpenSubFolder(const wchar_t* name)
{
    if (!_HasFolder())
        return 0;
    const std::wstring stored = _StoredName(name);
    return _OpenTable(Storage::_BuildPath(0, &m_folder, &stored)) ? 1 : 0;
}

YOSBOOL YOSRegistrySQLiteImpl::CreateFolder(uint32_t root, const wchar_t* path)
{
    if (OpenFolder(root, path))
        return 1;
    if (m_pConnection == nullptr)
        return 0;
    const std::wstring stored = _StoredName(path);
    std::wstring table;
    if (!Storage::_CreateFolder(m_pConnection, root, nullptr, &stored, &table, _IsShared()))
        return 0;
    m_folder = table;
    m_bHasFolder = true;
    return 1;
}

YOSBOOL YOSRegistrySQLiteImpl::CreateSubFolder(const wchar_t* name)
{
    if (OpenSubFolder(name))
        return 1;
    if (!_HasFolder())
        return 0;
    const std::wstring stored = _StoredName(name);
    const std::wstring base = m_folder;
    std::wstring table;
    if (!Storage::_CreateFolder(m_pConnection, 0, &base, &stored, &table, _IsShared()))
        return 0;
    m_folder = table;
    return 1;
}

YOSBOOL YOSRegistrySQLiteImpl::CloseFolder()
{
    m_folder.clear();
    m_bHasFolder = false;
    return 1;
}

YOSBOOL YOSRegistrySQLiteImpl::DeleteFolder(const wchar_t* name, uint8_t recursive)
{
    if (!_HasFolder())
        return 0;
    const std::wstring stored = _StoredName(name);
    const std::wstring parent = m_folder;
    Storage::Batch batch(m_pConnection);
    bool mayGo = true;
    if (OpenSubFolder(name))
    {
        // Only the recursive form empties the child; otherwise a child
        // holding anything stays as it is.
        if (recursive)
        {
            YOSList* children = nullptr;
            if (GetFolderNames(&children) && children != nullptr)
            {
                YOSInterface* child = nullptr;
                while (children->PopTail(&child))
                {
                    YOSString* childName = static_cast<YOSString*>(child);
                    DeleteFolder(childName->GetBuffer(), recursive);
                    childName->Release();
                }
                children->Release();
            }
            RemoveAll();
        }
        int64_t rows = 0;
        mayGo = Storage::CountRows(m_pConnection, m_folder, nullptr, &rows) && rows == 1;
    }
    m_folder = parent;
    m_bHasFolder = true;
    if (!mayGo)
        return 0;
    Storage::_Execute(m_pConnection, "DELETE FROM " + Storage::QuoteTable(m_folder) + " WHERE KEY=? AND TYPE=?",
                      {stored, Storage::kFolder});
    Storage::_Execute(m_pConnection, "DROP TABLE " + Storage::QuoteTable(Storage::_BuildPath(0, &m_folder, &stored)),
                      {});
    return 1;
}

bool YOSRegistrySQLiteImpl::_ListKeys(const wchar_t* type, std::vector<std::wstring>* names)
{
    return Storage::_Execute(m_pConnection,
                             "SELECT KEY FROM " + Storage::QuoteTable(m_folder) + " WHERE TYPE=? ORDER BY rowid",
                             {type}, [this, names](const std::vector<std::wstring>& columns) {
                                 const std::wstring key = columns.empty() ? std::wstring() : columns[0];
                                 names->push_back(_IsShared() ? Storage::DecodeSharedText(key) : key);
                             });
}

YOSBOOL YOSRegistrySQLiteImpl::_NamesList(const wchar_t* type, YOSList** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (!_HasFolder())
        return 0;
    std::vector<std::wstring> names;
    _ListKeys(type, &names);
    YOSListImpl* list = new YOSListImpl();
    for (const std::wstring& name : names)
    {
        YOSStringImpl* text = new YOSStringImpl(name.c_str(), name.size());
        list->AddTail(text);
        text->Release();
    }
    *out = list;
    return 1;
}

YOSBOOL YOSRegistrySQLiteImpl::GetValueNames(YOSList** out)
{
    return _NamesList(Storage::kValue, out);
}

YOSBOOL YOSRegistrySQLiteImpl::GetFolderNames(YOSList** out)
{
    return _NamesList(Storage::kFolder, out);
}

bool YOSRegistrySQLiteImpl::_ReadValue(const std::wstring& storedName, std::vector<uint8_t>* bytes, bool* found)
{
    *found = false;
    std::wstring data;
    const bool ran = Storage::_Execute(
        m_pConnection, "SELECT DATA FROM " + Storage::QuoteTable(m_folder) + " WHERE TYPE=? AND KEY=? LIMIT 1",
        {Storage::kValue, storedName}, [found, &data](const std::vector<std::wstring>& columns) {
            *found = true;
            data = columns.empty() ? std::wstring() : columns[0];
        });
    if (*found)
        *bytes = _IsShared() ? Storage::_DecodeShared(data) : Storage::DecodeBase64(data);
    return ran;
}

YOSBOOL YOSRegistrySQLiteImpl::GetValue(const wchar_t* name, YOSObject** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (!_HasFolder() || name == nullptr)
        return 0;
    std::vector<uint8_t> bytes;
    bool found = false;
    if (!_ReadValue(_StoredName(name), &bytes, &found) || !found)
        return 0;
    *out = YOSDataImpl::Create(bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
    return *out != nullptr ? 1 : 0;
}

void YOSRegistrySQLiteImpl::SetValue(const wchar_t* name, YOSObject* value)
{
    if (!_HasFolder() || name == nullptr)
        return;
    YOSData* data = nullptr;
    if (value == nullptr || !value->QueryInterface(IID_YOSData, reinterpret_cast<void**>(&data)))
    {
        YOS_LOG(YOS_LOG_ERROR, this, L"Registry value '%ls' not stored: only byte data can be stored", name);
        return;
    }
    const std::wstring stored = _StoredName(name);
    const uint8_t* bytes = data->GetData();
    const uint32_t size = data->GetSize();
    std::vector<uint8_t> current;
    bool found = false;
    const bool read = _ReadValue(stored, &current, &found);
    if (read && found && RegistrySameBytes(current, bytes, size))
    {
        data->Release();
        return;
    }
    if (!read)
    {
        // A folder that cannot be read now (gone, or the file stayed busy)
        // cannot be written either.
        data->Release();
        YOS_LOG(YOS_LOG_ERROR, this, L"Registry value '%ls' could not be stored in '%ls'", name, m_folder.c_str());
        return;
    }
    const std::wstring encoded = _IsShared() ? Storage::_EncodeShared(bytes, size) : Storage::EncodeBase64(bytes, size);
    data->Release();
    // One statement, so that a writer in another process cannot slip in
    // between a test for the row and its insertion.
    if (!Storage::_Execute(m_pConnection,
                           "INSERT INTO " + Storage::QuoteTable(m_folder) +
                               " (KEY, TYPE, DATA) VALUES (?, ?, ?) ON CONFLICT (KEY, TYPE) DO UPDATE SET "
                               "DATA=excluded.DATA",
                           {stored, Storage::kValue, encoded}))
        YOS_LOG(YOS_LOG_ERROR, this, L"Registry value '%ls' could not be stored in '%ls'", name, m_folder.c_str());
}

void YOSRegistrySQLiteImpl::RemoveValue(const wchar_t* name)
{
    if (!_HasFolder() || name == nullptr)
        return;
    Storage::_Execute(m_pConnection, "DELETE FROM " + Storage::QuoteTable(m_folder) + " WHERE KEY=? AND TYPE=?",
                      {_StoredName(name), Storage::kValue});
}

void YOSRegistrySQLiteImpl::RemoveAll()
{
    if (!_HasFolder())
        return;
    // One statement: one disk sync, and no reader sees half the values gone.
    Storage::_Execute(m_pConnection, "DELETE FROM " + Storage::QuoteTable(m_folder) + " WHERE TYPE=?",
                      {Storage::kValue});
}

YOSBOOL YOSRegistrySQLiteImpl::IsEmpty()
{
    return GetCount() == 0 ? 1 : 0;
}

uint32_t YOSRegistrySQLiteImpl::GetCount()
{
    int64_t count = 0;
    if (!_HasFolder() || !Storage::CountRows(m_pConnection, m_folder, Storage::kValue, &count))
        return 0;
    return static_cast<uint32_t>(count);
}

YOSBOOL YOSRegistrySQLiteImpl::CreateEnumeration(YOSEnumeration** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YOSList* names = nullptr;
    if (!GetValueNames(&names) || names == nullptr)
        names = new YOSListImpl();
    const YOSBOOL made = names->CreateEnumeration(out);
    names->Release();
    return made && *out != nullptr ? 1 : 0;
}
