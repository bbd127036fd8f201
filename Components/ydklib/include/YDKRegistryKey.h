// A typed handle on one registry folder, made through the kit's bound system
// service. Values are stored as their bytes in host order: bool 1 byte, 32-bit
// numbers and float 4, 64-bit numbers 8, texts their wide characters with the
// terminator. A setter answers whether the store now holds the value; a
// getter answers false, leaving its out value alone, when the value is
// missing or is not of its type's size. Used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "YDKPtr.h"
#include "YOSRegistry.h"

class YOSData;
class YOSString;

class YDKRegistryKey
{
public:
    // Opens the folder (root 1 System, 2 Applications; levels separated by
    // backslashes), creating it when missing unless `create` is false; a null
    // handle when that does not work.
    YDKRegistryKey(uint32_t scope, uint32_t root, const wchar_t* path, bool create = true);
    // A null handle; Get answers null and every operation fails.
    YDKRegistryKey() = default;
    YDKRegistryKey(const YDKRegistryKey&) = delete;
    YDKRegistryKey& operator=(const YDKRegistryKey&) = delete;
    YDKRegistryKey(YDKRegistryKey&&) = default;
    YDKRegistryKey& operator=(YDKRegistryKey&&) = default;
    ~YDKRegistryKey() = default;

    bool IsNull() const { return m_oRegistry.IsNull(); }
    YOSRegistry* Get() const { return m_oRegistry.Get(); }

    // Moves onto a sub-folder, creating it when asked; a failure stays on
    // the current folder.
    bool OpenSubKey(const wchar_t* path, bool create);
    // A second handle on a sub-folder, this key staying where it is; null
    // when the sub-folder is missing and not to be created.
    YDKRegistryKey GetSubKey(const wchar_t* path, bool create) const;

    bool SetBool(const wchar_t* name, bool value);
    bool SetInt(const wchar_t* name, int32_t value);
    bool SetUInt(const wchar_t* name, uint32_t value);
    bool SetInt64(const wchar_t* name, int64_t value);
    bool SetUInt64(const wchar_t* name, uint64_t value);
    bool SetFloat(const wchar_t* name, float value);
    bool SetString(const wchar_t* name, const wchar_t* value);
    bool SetData(const wchar_t* name, YOSData* value);
    // Two 32-bit floats in 8 bytes (a window's position).
    bool SetFloatPair(const wchar_t* name, float first, float second);

    bool GetBool(const wchar_t* name, bool* value);
    bool GetInt(const wchar_t* name, int32_t* value);
    bool GetUInt(const wchar_t* name, uint32_t* value);
    bool GetInt64(const wchar_t* name, int64_t* value);
    bool GetUInt64(const wchar_t* name, uint64_t* value);
    bool GetFloat(const wchar_t* name, float* value);
    // Both or neither are set.
    bool GetFloatPair(const wchar_t* name, float* first, float* second);
    // A new string; false and null for a missing or empty text, or stored
    // bytes that are not whole wide characters ending in a terminator.
    bool GetString(const wchar_t* name, YOSString** value);
    // The stored bytes as a new data object; false and null when missing.
    bool GetData(const wchar_t* name, YOSData** value);

private:
    bool _SetBytes(const wchar_t* name, const void* bytes, uint32_t size);
    bool _GetBytes(const wchar_t* name, void* bytes, uint32_t size);

    YDKPtr<YOSRegistry> m_oRegistry;
};

// A folder a program remembers for its file dialogs: a text value of its
// folder of the user registry's applications root, stored with its
// terminator, or removed (null).
void YDKRememberFolder(const wchar_t* registryFolder, const wchar_t* value, const wchar_t* folder);
// The remembered folder, once the file system could change into it; a
// folder that is gone is forgotten (the value removed). Empty when none.
std::wstring YDKRememberedFolder(const wchar_t* registryFolder, const wchar_t* value);
