#include "YDKRegistryKey.h"

#include <cstring>
#include <cwchar>
#include <string>

#include "YDKGlobals.h"
#include "YOSFileSystem.h"

YDKRegistryKey::YDKRegistryKey(uint32_t scope, uint32_t root, const wchar_t* path, bool create)
{
    YDKPtr<YOSRegistry> registry;
    if (g_oSystem.IsNull() || !g_oSystem->GetRegistry(scope, &registry) || registry.IsNull())
        return;
    if (registry->OpenFolder(root, path) || (create && registry->CreateFolder(root, path)))
        m_oRegistry = registry;
}

YDKRegistryKey YDKRegistryKey::GetSubKey(const wchar_t* path, bool create) const
{
    YDKRegistryKey key;
    if (m_oRegistry.IsNull())
        return key;
    YDKPtr<YOSObject> copy;
    if (!m_oRegistry->Clone(&copy) || copy.IsNull())
        return key;
    YDKPtr<YOSRegistry> registry;
    copy.QueryInterface(registry);
    if (registry.IsNull())
        return key;
    if (registry->OpenSubFolder(path) || (create && registry->CreateSubFolder(path)))
        key.m_oRegistry = registry;
    return key;
}

bool YDKRegistryKey::OpenSubKey(const wchar_t* path, bool create)
{
    if (m_oRegistry.IsNull())
        return false;
    if (m_oRegistry->OpenSubFolder(path))
        return true;
    return create && m_oRegistry->CreateSubFolder(path);
}

bool YDKRegistryKey::GetData(const wchar_t* name, YOSData** value)
{
    if (value == nullptr)
        return false;
    *value = nullptr;
    YDKPtr<YOSObject> stored;
    if (m_oRegistry.IsNull() || !m_oRegistry->GetValue(name, &stored) || stored.IsNull())
        return false;
    return stored->QueryInterface(IID_YOSData, reinterpret_cast<void**>(value)) != 0;
}

bool YDKRegistryKey::SetData(const wchar_t* name, YOSData* value)
{
    if (m_oRegistry.IsNull() || value == nullptr)
        return false;
    m_oRegistry->SetValue(name, value);
    // The store reports nothing: what it now holds is the answer.
    YDKPtr<YOSData> stored;
    return GetData(name, &stored) && stored->GetSize() == value->GetSize() &&
           (value->GetSize() == 0 || std::memcmp(stored->GetData(), value->GetData(), value->GetSize()) == 0);
}

bool YDKRegistryKey::_SetBytes(const wchar_t* name, const void* bytes, uint32_t size)
{
    YDKPtr<YOSData> data;
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateData(bytes, size, 1, &data) || data.IsNull())
        return false;
    return SetData(name, data);
}

bool YDKRegistryKey::_GetBytes(const wchar_t* name, void* bytes, uint32_t size)
{
    YDKPtr<YOSData> stored;
    if (!GetData(name, &stored) || stored->GetSize() != size)
        return false;
    std::memcpy(bytes, stored->GetData(), size);
    return true;
}

bool YDKRegistryKey::SetBool(const wchar_t* name, bool value)
{
    const uint8_t byte = value ? 1 : 0;
    return _SetBytes(name, &byte, sizeof(byte));
}

bool YDKRegistryKey::SetInt(const wchar_t* name, int32_t value)
{
    return _SetBytes(name, &value, sizeof(value));
}

bool YDKRegistryKey::SetUInt(const wchar_t* name, uint32_t value)
{
    return _SetBytes(name, &value, sizeof(value));
}

bool YDKRegistryKey::SetInt64(const wchar_t* name, int64_t value)
{
    return _SetBytes(name, &value, sizeof(value));
}

bool YDKRegistryKey::SetUInt64(const wchar_t* name, uint64_t value)
{
    return _SetBytes(name, &value, sizeof(value));
}

bool YDKRegistryKey::SetFloat(const wchar_t* name, float value)
{
    return _SetBytes(name, &value, sizeof(value));
}

bool YDKRegistryKey::SetFloatPair(const wchar_t* name, float first, float second)
{
    const float pair[2] = {first, second};
    return _SetBytes(name, pair, sizeof(pair));
}

bool YDKRegistryKey::SetString(const wchar_t* name, const wchar_t* value)
{
    const wchar_t* text = value != nullptr ? value : L"";
    return _SetBytes(name, text, static_cast<uint32_t>((std::wcslen(text) + 1) * sizeof(wchar_t)));
}

bool YDKRegistryKey::GetBool(const wchar_t* name, bool* value)
{
    uint8_t byte = 0;
    if (value == nullptr || !_GetBytes(name, &byte, sizeof(byte)))
        return false;
    *value = byte != 0;
    return true;
}

bool YDKRegistryKey::GetInt(const wchar_t* name, int32_t* value)
{
    return value != nullptr && _GetBytes(name, value, sizeof(*value));
}

bool YDKRegistryKey::GetUInt(const wchar_t* name, uint32_t* value)
{
    return value != nullptr && _GetBytes(name, value, sizeof(*value));
}

bool YDKRegistryKey::GetInt64(const wchar_t* name, int64_t* value)
{
    return value != nullptr && _GetBytes(name, value, sizeof(*value));
}

bool YDKRegistryKey::GetUInt64(const wchar_t* name, uint64_t* value)
{
    return value != nullptr && _GetBytes(name, value, sizeof(*value));
}

bool YDKRegistryKey::GetFloat(const wchar_t* name, float* value)
{
    return value != nullptr && _GetBytes(name, value, sizeof(*value));
}

bool YDKRegistryKey::GetFloatPair(const wchar_t* name, float* first, float* second)
{
    float pair[2] = {0, 0};
    if (first == nullptr || second == nullptr || !_GetBytes(name, pair, sizeof(pair)))
        return false;
    *first = pair[0];
    *second = pair[1];
    return true;
}

bool YDKRegistryKey::GetString(const wchar_t* name, YOSString** value)
{
    if (value == nullptr)
        return false;
    *value = nullptr;
    YDKPtr<YOSData> stored;
    if (!GetData(name, &stored))
        return false;
    const uint32_t size = stored->GetSize();
    if (size < sizeof(wchar_t) || size % sizeof(wchar_t) != 0)
        return false;
    // Copied out: the data's bytes need not be aligned for wide characters.
    std::wstring text(size / sizeof(wchar_t), L'\0');
    std::memcpy(&text[0], stored->GetData(), size);
    if (text.back() != 0)
        return false;
    text.resize(std::wcslen(text.c_str()));
    if (text.empty() || g_oObjectFactory.IsNull())
        return false;
    return g_oObjectFactory->CreateString(text.c_str(), value) && *value != nullptr;
}

void YDKRememberFolder(const wchar_t* registryFolder, const wchar_t* value, const wchar_t* folder)
{
    YDKRegistryKey key(YOS_REGISTRY_USER, YOS_REGISTRY_ROOT_APPLICATIONS, registryFolder, true);
    if (key.IsNull())
        return;
    if (folder != nullptr)
        key.SetString(value, folder);
    else
        key.Get()->RemoveValue(value);
}

std::wstring YDKRememberedFolder(const wchar_t* registryFolder, const wchar_t* value)
{
    YDKPtr<YOSString> folder;
    {
        YDKRegistryKey key(YOS_REGISTRY_USER, YOS_REGISTRY_ROOT_APPLICATIONS, registryFolder, false);
        if (key.IsNull() || !key.GetString(value, &folder) || folder.IsNull())
            return std::wstring();
    }
    YDKPtr<YOSFileSystem> files;
    if (g_oSystem.IsNull() || !g_oSystem->GetFileSystem(&files) || files.IsNull() ||
        !files->SetCurrentDirectory(folder->GetBuffer()))
    {
        YDKRememberFolder(registryFolder, value, nullptr);
        return std::wstring();
    }
    return std::wstring(folder->GetBuffer(), folder->GetLength());
}
