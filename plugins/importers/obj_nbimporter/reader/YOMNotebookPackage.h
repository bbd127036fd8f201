// The reading half of the notebook import's archive: the page files its IMS
// manifest lists, and where its attached and media files may be unpacked.
// No object model here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class YOSXMLDocument;

// What one import unpacks at most: per entry and in all.
constexpr uint64_t kNotebookMaxEntry = 64ull << 20;
constexpr uint64_t kNotebookMaxTotal = 512ull << 20;
// Deeper groups and defs than this are left out.
constexpr uint32_t kNotebookMaxDepth = 64;

// The page files of the manifest in its order: with page groups, those of
// every resource but "pages"; without, those of "pages". Empty when the
// document has no "manifest" root.
std::vector<std::wstring> YOMNotebookReadManifest(YOSXMLDocument* manifest);

// The relative path below the unpack folder of an archive entry holding
// "attachments\": the text after its first occurrence, "\" read as "/",
// empty and "." parts dropped. Empty (not unpacked) for a name that is
// absolute there, climbs with "..", or holds NUL.
std::string YOMNotebookAttachmentPath(const std::wstring& entry);
// The same rule for any relative name (a media reference).
std::string YOMNotebookSafePath(const std::wstring& relative);

// The entry name with every "\" as "/".
std::wstring YOMNotebookSlashed(const std::wstring& entry);
