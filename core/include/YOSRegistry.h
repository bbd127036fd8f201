// The registry: folders and named byte values in the three registry files.
//
// A handle (YOSSystem::GetRegistry) keeps its own SQLite connection to one
// file (its scope) and stands on one folder at a time. Values are opaque
// bytes (YOSData); the registry adds no type and no length. Handles are used
// by one thread at a time; processes share the files through SQLite's
// locking, waiting a few seconds for a busy file before an operation fails.
//
// Paths use "/" between levels; a backslash counts as "/".
//
// The shared scope ("shared.reg") scrambles its names and values with a
// one-byte XOR. That keeps casual readers out and nothing more: it protects
// nothing, so never store a password, key or other secret there.
#pragma once

#include "YOSObject.h"

// Roots of OpenFolder and CreateFolder; any other value is the registry root "/".
constexpr uint32_t YOS_REGISTRY_ROOT_SYSTEM = 1;
constexpr uint32_t YOS_REGISTRY_ROOT_APPLICATIONS = 2;

// A handle on one folder of one registry file. YOSMetadata's values are
// YOSData objects: SetValue stores the bytes of a data object (anything else
// is refused), GetValue hands out a new data object with the stored bytes.
// SetValue logs a store that fails.
class YOSRegistry : public YOSMetadata
{
public:
    // Switches the connection to the scope's file (1 user, 2 global, 3
    // shared; another value: the file selected last in this process). The
    // folder name stays and now names a table of the new file. Always true.
    virtual YOSBOOL SetScope(int32_t scope) = 0;
    virtual int32_t GetScope() = 0;
    // True when the folder exists; it becomes the current folder.
    virtual YOSBOOL OpenFolder(uint32_t root, const wchar_t* path) = 0;
    virtual YOSBOOL OpenSubFolder(const wchar_t* name) = 0;
    // Opens the folder, creating it when missing.
    virtual YOSBOOL CreateFolder(uint32_t root, const wchar_t* path) = 0;
    virtual YOSBOOL CreateSubFolder(const wchar_t* name) = 0;
    virtual YOSBOOL CloseFolder() = 0;
    // Deletes a child of the current folder; one holding values or folders
    // only with the recursive flag. True when the child is gone.
    virtual YOSBOOL DeleteFolder(const wchar_t* name, uint8_t recursive) = 0;
    // New lists of YOSString, in the order they were stored.
    virtual YOSBOOL GetValueNames(YOSList** out) = 0;
    virtual YOSBOOL GetFolderNames(YOSList** out) = 0;
};
