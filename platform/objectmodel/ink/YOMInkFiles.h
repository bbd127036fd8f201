// Files that lessons embed (media, attachments): digests and copies into
// entries in pieces, and the per-document folders loaded lessons unpack
// them into.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "YOSIO.h"

class YOMProgressReceiver;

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
// Writes a zip archive through `write` into a new file beside `path` that
// replaces it only once `write` answered YOM_SERIALIZER_OK and the archive
// closed: another answer, a failure, a crash or a kill leaves the old file
// as it was (and no new file). The answer of `write`, or
// YOM_SERIALIZER_FAILED when the file cannot be made, closed or put in place.
uint32_t WriteZipReplacing(const wchar_t* path, const std::function<uint32_t(YOSZipFileIO* zip)>& write);

// Hands the receiver one YOM_PROGRESS_RECORD with the event id; true unless
// the receiver set its `cancel`, and true without a receiver or an event
// factory.
bool PostProgress(YOMProgressReceiver* receiver, uint32_t eventId, uint32_t kind, uint32_t total,
                  uint32_t current);

// The files below a folder, as paths relative to it ("a/b.txt"); symbolic
// links are left out. False when it is no folder.
bool ListFolder(const std::string& folder, std::vector<std::string>& files);

// The folder holding every document's unpacked files:
// <runtime folder>/yorel-attachments (mode 0700), made when missing. The
// runtime folder is $XDG_RUNTIME_DIR when it is the user's, else
// "yorel-runtime-<uid>" in the temporary folder ($TMPDIR, else /tmp), which
// must be a folder of this user alone. Empty when either is refused.
std::string AttachmentRoot();
// A new folder of this process below the root; empty on failure.
std::string NewDocumentFolder();
// Removes a folder and everything below it, following no link.
void RemoveTree(const std::string& folder);
// A counted handle on a new document folder that removes it when the last
// copy goes; null when no folder could be made.
std::shared_ptr<const std::string> NewSharedDocumentFolder();
// The live handle of the document folder that holds the path (below it, not
// the folder itself); null when no folder of this process does.
std::shared_ptr<const std::string> FindSharedDocumentFolder(const std::string& path);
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
