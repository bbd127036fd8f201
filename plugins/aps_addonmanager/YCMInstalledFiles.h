// The installed-files record "installed_components.xml": per installed
// component, the files its packages put into the installation, and the list
// "removed_files.xml" of the files an installation no longer wants. The
// restart step deletes what the list names, so every location is checked to
// stay inside the installation.
#pragma once

#include <map>
#include <string>
#include <vector>

// Component name to file locations, relative to the installation root.
typedef std::map<std::wstring, std::vector<std::wstring>> YCMFileMap;

constexpr const wchar_t* YCM_INSTALLED_RECORD = L"installed_components.xml";
constexpr const wchar_t* YCM_REMOVED_RECORD = L"removed_files.xml";

// A relative path of plain segments: no "." or "..", no empty segment, no
// leading "/" and no backslash.
bool YCMIsSafeLocation(const std::wstring& location);
// The location without a leading "install" and separator.
std::wstring YCMStripInstallPrefix(const std::wstring& location);

// Reads a record; a missing or unreadable one gives an empty map. Unsafe
// locations are dropped with one log line; components left without a
// location are skipped, and a repeated name keeps its last list.
YCMFileMap YCMReadInstalledList(const std::wstring& path);

// The previous record with every newly installed component's list
// replacing its old one; `removed` receives, in order, the old locations
// that no component lists any more.
YCMFileMap YCMMergeInstalledFiles(const YCMFileMap& previous, const YCMFileMap& installed,
                                  std::vector<std::wstring>* removed);

// Writes the record and the removed list (both UTF-16, with the core's XML
// writer) into the folder; false when either cannot be written.
bool YCMWriteInstalledList(const std::wstring& folder, const YCMFileMap& merged,
                           const std::vector<std::wstring>& removed);
