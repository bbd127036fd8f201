// The files of the attachment list: which offered paths may be attached,
// the numbered names of files whose name is taken, and their copies in the
// process's own temporary folder. Paths come from other programs (the
// clipboard, drops), so every one is checked before it is used.
//
// Threads: any; nothing here keeps state. The copy blocks while it runs.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// More paths than this in one paste or drop are refused as a whole.
constexpr size_t YSA_ATTACHMENT_MAX_PATHS = 256;
// The folder of the copies, inside the process's unique temporary folder.
#define YSA_ATTACHMENT_TEMP_FOLDER L"attachment_temp"

// The text after the last '/', or the whole path without one.
std::wstring YSAAttachmentName(const std::wstring& path);
// "base[k].ext", or "name[k]" for a name without an extension.
std::wstring YSANumberedAttachmentName(const std::wstring& name, unsigned k);
// The offered paths that may be attached, in order: absolute paths of
// existing regular files that `attached` does not know. Folders are
// skipped quietly; other refusals are logged.
std::vector<std::wstring> YSACollectAttachmentFiles(const std::vector<std::wstring>& offered,
                                                    const std::function<bool(const std::wstring&)>& attached);
// The folder of the copies, made 0700 when missing; false when it cannot be
// made or is not a folder of this user's.
bool YSAAttachmentTempFolder(std::wstring* folder);
// Copies the file into the folder under the first numbered name from k that
// `taken` does not know and no file holds yet. The copy is created
// exclusively and never through a symbolic link. False (logged) when
// nothing was copied.
bool YSACopyAttachmentFile(const std::wstring& source, const std::wstring& folder, const std::wstring& name,
                           const std::function<bool(const std::wstring&)>& taken, std::wstring* copy);
