// Files that lessons embed (media, attachments): digests and copies into
// entries in pieces, and the per-document folders loaded lessons unpack
// them into.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "YOSIO.h"

namespace yomink
{
// The piece size of copies; nothing larger is held in memory.
constexpr uint32_t kCopyPiece = 1u << 20;

// SHA-256 of a file, lower-case hexadecimal; false when it cannot be read.
bool DigestFile(const std::string& path, std::wstring& digest);
// Writes the file as a stored entry; false on any read or write fault.
bool CopyFileToEntry(YOSZipFileIO* zip, const std::wstring& entry, const std::string& path);
// Writes the entry `source` of the zip archive `container` as a stored
// entry; false on any read or write fault, a checksum that does not match
// included.
bool CopyEntryToEntry(YOSZipFileIO* zip, const std::wstring& entry, const std::string& container,
                      const std::wstring& source);
// The files below a folder, as paths relative to it ("a/b.txt"); symbolic
// links are left out. False when it is no folder.
bool ListFolder(const std::string& folder, std::vector<std::string>& files);

// The folder holding every document's unpacked files:
// <runtime folder>/yorel-attachments (mode 0700), made when missing.
std::string AttachmentRoot();
// A new folder of this process below the root; empty on failure.
std::string NewDocumentFolder();
// Removes a folder and everything below it, following no link.
void RemoveTree(const std::string& folder);
// A counted handle on a new document folder that removes it when the last
// copy goes; null when no folder could be made.
std::shared_ptr<const std::string> NewSharedDocumentFolder();
// Removes the folders of processes that are gone.
void RemoveDeadFolders();

// A relative path whose parts are all plain names (no "", ".", "..").
bool IsPlainRelativePath(const std::string& path);

// Unpacks entries below one folder: every file is created new (never
// through a link), folders made as needed, the bytes checked against the
// declared size and the running total.
class Unpacker
{
public:
    explicit Unpacker(const std::string& folder);
    ~Unpacker();
    Unpacker(const Unpacker&) = delete;
    Unpacker& operator=(const Unpacker&) = delete;

    bool IsOpen() const { return m_nFolder >= 0; }
    const std::string& Folder() const { return m_folder; }
    // Makes the relative folder (and those above it).
    bool MakeFolder(const std::string& relative);
    // Copies the open zip's entry to the relative file; total grows by its
    // size and may not pass the limit.
    bool Extract(YOSZipFileIO* zip, const std::wstring& entry, const std::string& relative, uint64_t& total,
                 uint64_t limit);

private:
    // The descriptor of the folder holding `relative`'s last part, made when
    // asked; -1 on failure. The caller closes it unless it is the root.
    int _Parent(const std::string& relative, bool make, std::string& last);

    std::string m_folder;
    int m_nFolder = -1;
};
} // namespace yomink
