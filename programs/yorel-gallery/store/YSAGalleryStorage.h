// Free functions the gallery's store, items, imports and panes share: path
// and name splitting, the date text of markup items, copying streams and
// files (also into a zip entry), keyword texts, the string records of the
// gallery's own files, the item document and the plain-name rule for file
// names read from outside. They keep no state and run on any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "YDKPtr.h"

class YOSFileSystem;
class YOSIO;
class YOSXMLDocument;
class YOSZipFileIO;
struct YOS_SYSTEM_TIME;

// A set of texts (gallery paths, keywords), ordered by code unit: the order
// in which the gallery's files list them.
typedef std::set<std::wstring> YSAStringSet;

// ---- Paths and names. File paths use the system's separator, gallery paths
// the backslash.

// Up to and including the last separator; empty when there is none.
std::wstring GetDirectoryPart(const std::wstring& path);
// The last element without its extension (of a path that ends with a
// separator, the element before it); empty when the path has no separator.
std::wstring GetFileTitle(const std::wstring& path);
// After the last "."; empty when there is none.
std::wstring GetFileExtension(const std::wstring& path);
// After (before) the last backslash; empty when there is none.
std::wstring GetGalleryPathLeaf(const std::wstring& path);
std::wstring GetGalleryParentPath(const std::wstring& path);
// The record as local time in the locale's "%c" form; empty when the system
// service is missing or the time cannot be broken down.
std::wstring FormatDateTime(const YOS_SYSTEM_TIME& time);
// Every character through towlower.
std::wstring ToLowerCopy(const std::wstring& text);
// The text of a key of the program's string table; the key itself when the
// table lacks it.
std::wstring YSAModuleText(const wchar_t* key);

// ---- Streams and files

// A file-system object of its own (each has its own current folder); null
// without the system service.
YDKPtr<YOSFileSystem> YSAGetFileSystem();
// Whether the path names a regular file: folders, pipes and devices are no
// content, and a pipe would block its reader.
bool YSAIsRegularFile(const std::wstring& path);
// A new file stream opened on the path in the mode; null when it does not open.
YDKPtr<YOSIO> YSAOpenFile(const wchar_t* path, uint32_t mode);
// Replaces the file whole or not at all with what `write` writes into the
// stream it is given (a memory stream: the file sees one write, and no
// stream of the core's file service closes on it).
bool YSAWriteWholeFile(const std::wstring& path, const std::function<bool(YOSIO*)>& write);
// The bytes as the file, written as they are (no sync): for files made again
// when they do not read.
bool YSAWriteBytes(const std::wstring& path, const std::string& bytes);

// Copies the rest of the source into the destination; on a failed read or
// write the destination goes back to where it was, so that the caller can
// drop a partly written entry.
bool CopyStream(YOSIO* source, YOSIO* destination);
bool CopyFile(const wchar_t* source, const wchar_t* destination);
// The file as a new entry of a zip archive being written.
bool AddFileToZip(YOSZipFileIO* zip, const wchar_t* source, const wchar_t* entry);

// ---- Keyword texts: keywords joined by line feeds

// Empties the set, then adds every text before a line feed (empty ones
// too) and the text after the last one when it is not empty.
void SplitKeywords(const std::wstring& text, YSAStringSet& set);
void MergeKeywordSets(const YSAStringSet& first, const YSAStringSet& second, YSAStringSet& result);
// Sorted without regard to case (two keywords that differ only in case both
// stay), one per line, no line feed after the last.
std::wstring JoinKeywords(const YSAStringSet& set);

// ---- Records of the gallery's own files, in the host's byte order: a
// 32-bit count, then that many UTF-32 characters; a set is a 32-bit count of
// such strings.

// The longest string a reader takes: a longer count marks the file damaged.
constexpr uint32_t YSA_MAX_RECORD_STRING = 65536;

bool WriteUInt32(YOSIO* stream, uint32_t value);
bool ReadUInt32(YOSIO* stream, uint32_t& value);
bool WriteString(YOSIO* stream, const std::wstring& text);
// False, with an empty text, when the record is short or its count exceeds
// YSA_MAX_RECORD_STRING or the bytes left; nothing is allocated for a count
// that fails the check.
bool ReadString(YOSIO* stream, std::wstring& text);
bool WriteStringSet(YOSIO* stream, const YSAStringSet& set);
// Adds each string to the set; stops at the first that does not read.
bool ReadStringSet(YOSIO* stream, YSAStringSet& set);

// ---- Documents

// A new locale-aware document for gallery item descriptors: shipped
// descriptors may carry variants of the type elements (by their NAME) and
// of FOLDERS and KEYWORDS per locale, and only the current locale's is seen.
// The document writes what it holds, without locale blocks of its own.
bool CreateItemXMLDocument(YOSXMLDocument** out);

// A file name read from a descriptor, the index file or a pack names a file
// inside its storage folder only when it is plain: no "/" or "\", not "."
// or "..", no control characters, at most 255 bytes in UTF-8.
bool IsPlainFileName(const std::wstring& name);
