// Content packs as files: the version texts of pack documents, the family a
// pack belongs to, entry names and catalog locations as paths that stay in
// their folder, the bounds a pack's entries keep, and the extraction of a
// gallery pack into a folder. Packs are outside input: nothing here writes
// outside the folder it is given, follows a link or takes an entry whose
// declared size passes the bounds. They keep no state and run on any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "YDKVersion.h"

class YOSZipFileIO;
struct YOS_ZIP_ENTRY_INFO;

// ---- Versions: four comma-separated numbers a,b,c,d, compared on (a, b, d).

// The VERSION attribute's text as a version; false, with 0,0,0,0, when the
// attribute is absent.
bool YSAReadVersion(const wchar_t* text, YDK_VERSION& version);
// The version compared with a.b.0 (on a, b and the fourth number).
int32_t YSACompareVersion(const YDK_VERSION& version, int32_t major, int32_t minor);

// How a pack document's children are read, by its root's VERSION.
enum YSA_PACK_DOCUMENT_KIND : int32_t
{
    YSA_PACK_DOCUMENT_CATALOG = 0,    // below 3.0.0: catalog entries
    YSA_PACK_DOCUMENT_DESCRIPTORS = 1, // 3.0.0 to 5.0.0: item descriptors
    YSA_PACK_DOCUMENT_TOO_NEW = 2,    // above 5.0.0: refused
    YSA_PACK_DOCUMENT_NO_VERSION = 3, // no VERSION: refused
};
YSA_PACK_DOCUMENT_KIND YSAPackDocumentKind(const wchar_t* versionText);

// ---- Families

// A pack whose entry "0.xml" loads and has a root VERSION of 8.0.0 or more
// goes to the content repository; every other zip is a gallery pack.
bool YSAIsRepositoryPack(YOSZipFileIO* zip);

// ---- Paths inside a pack

// Resolves a name relative to the folder `base` (components below the
// pack's root): "/" and "\" separate, empty and "." components go, ".."
// goes up one. False for an absolute name ("/x", "\x", a drive "c:"), for a
// name that climbs above the pack's root, and for a component that is no
// plain file name; `folder` tells whether the name ends with a separator.
bool YSAResolvePackPath(const std::vector<std::wstring>& base, const std::wstring& name,
                        std::vector<std::wstring>& components, bool* folder);
// The components joined below the root folder (which ends with a separator).
std::wstring YSAJoinPackPath(const std::wstring& root, const std::vector<std::wstring>& components);

// ---- Bounds and extraction

// The most one entry may hold unpacked, and all entries of one pack.
constexpr uint64_t YSA_PACK_MAX_ENTRY = uint64_t(512) << 20;
constexpr uint64_t YSA_PACK_MAX_TOTAL = uint64_t(4) << 30;

// Why an extraction stopped.
enum YSA_EXTRACT_RESULT : int32_t
{
    YSA_EXTRACT_DONE = 0,
    // The pack is refused before anything is written: a name that leaves
    // the folder, a link, an entry or a whole past the bounds.
    YSA_EXTRACT_REFUSED = 1,
    // A step failed (an entry that does not open or read, a file or folder
    // that cannot be made): what was written stays.
    YSA_EXTRACT_FAILED = 2,
};
// Whether the entries keep the bounds: no link, no entry above
// YSA_PACK_MAX_ENTRY, all together no more than YSA_PACK_MAX_TOTAL.
bool YSAPackEntriesInBounds(const std::vector<YOS_ZIP_ENTRY_INFO>& entries, std::wstring* why);
// Every entry of the open archive in archive order into the folder (a full
// path ending with a separator, which exists): names ending in a separator
// become folders, every other entry a new file (never through a link)
// copied in blocks of 4096 bytes. `entryDone` runs after each entry.
YSA_EXTRACT_RESULT YSAExtractPack(YOSZipFileIO* zip, const std::wstring& folder,
                                  const std::function<void()>& entryDone, std::wstring* why);
