// A registry handle: one SQLite connection to the file of its scope and the
// table name of its current folder.
#pragma once

#include <string>
#include <vector>

#include "YOSCoreGlobals.h"
#include "YOSRegistry.h"
#include "YOSRegistryStorage.h"

struct sqlite3;

class YOSRegistrySQLiteImpl final : public YOSRegistry
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    // Opens the scope's file; -1 stays without a connection.
    explicit YOSRegistrySQLiteImpl(int32_t scope);
    ~YOSRegistrySQLiteImpl() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL Clone(YOSObject** out) override;
    int32_t Compare(YOSObject* other) override;
    const YOSIID* GetTypeId() override { return &IID_YOSRegistry; }

    YOSBOOL IsEmpty() override;
    uint32_t GetCount() override;
    void RemoveAll() override;
    YOSBOOL CreateEnumeration(YOSEnumeration** out) override;

    void SetValue(const wchar_t* name, YOSObject* value) override;
    void RemoveValue(const wchar_t* name) override;
    YOSBOOL GetValue(const wchar_t* name, YOSObject** out) override;

    YOSBOOL SetScope(int32_t scope) override;
    int32_t GetScope() override { return m_nScope; }
    YOSBOOL OpenFolder(uint32_t root, const wchar_t* path) override;
    YOSBOOL OpenSubFolder(const wchar_t* name) override;
    YOSBOOL CreateFolder(uint32_t root, const wchar_t* path) override;
    YOSBOOL CreateSubFolder(const wchar_t* name) override;
    YOSBOOL CloseFolder() override;
    YOSBOOL DeleteFolder(const wchar_t* name, uint8_t recursive) override;
    YOSBOOL GetValueNames(YOSList** out) override;
    YOSBOOL GetFolderNames(YOSList** out) override;

private:
    bool _IsShared() const { return m_nScope == 3; }
    bool _HasFolder() const { return m_pConnection != nullptr && m_bHasFolder; }
    // A caller's path with backslashes as "/"; null as empty.
    static std::wstring _NormalizePath(const wchar_t* path);
    // A caller's name or path as it goes into a table name or KEY.
    std::wstring _StoredName(const wchar_t* name) const;
    bool _OpenTable(const std::wstring& table);
    bool _ReadValue(const std::wstring& storedName, std::vector<uint8_t>* bytes, bool* found);
    bool _ListKeys(const wchar_t* type, std::vector<std::wstring>* names);
    YOSBOOL _NamesList(const wchar_t* type, YOSList** out);

    int32_t m_nScope = -1;
    std::wstring m_folder;
    // The file of m_pConnection.
    std::string m_path;
    YOSRegistryStorage::FileId m_file;
    bool m_bHasFolder = false;
    sqlite3* m_pConnection = nullptr;
};
