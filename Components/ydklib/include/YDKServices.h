// Binding the core services into the library's kit globals, and the small
// kit functions that work only through them.
#pragma once

#include <string>

#include "YDKGlobals.h"
#include "YDKString.h"

// Fills the kit globals from the root: the root itself, the seventeen core
// services, a new thread exchange and, when a path is given, the archive's
// resource and string table. Sets the process locale from the environment
// with numbers back in "C". True only when everything could be bound; what
// was bound stays bound until YDKReleaseCoreServices.
bool YDKBindCoreServices(YOSInterface* root, const wchar_t* archivePath);
// Releases and nulls every global YDKBindCoreServices fills, the root last.
void YDKReleaseCoreServices();

// The text of a key in the library's string table (owned by the table), or
// null when there is no table or no such key.
const wchar_t* YDKGetModuleString(const wchar_t* key);

void YDKSleep(uint32_t milliseconds);
void YDKYield(uint32_t flag);
YOSBOOL YDKFindThread(YOSThread** out);

// Converted copies of an id for the wire: the first field through the 32-bit
// conversion, the two 16-bit fields through the 16-bit one, the last eight
// bytes unchanged.
YOSGUID YDKGuidToBigEndian(const YOSGUID& id);
YOSGUID YDKGuidToLittleEndian(const YOSGUID& id);
YOSGUID YDKGuidFromBigEndian(const YOSGUID& id);

// Reads a whole text file: UTF-16 with its byte-order mark (either order), or
// UTF-8 otherwise. `noMark` (may be null) is set true for UTF-8 files. False,
// with `text` untouched, when the file cannot be read whole or a UTF-16 file
// has an odd number of bytes.
bool YDKReadTextFile(const wchar_t* path, YDKString& text, bool* noMark = nullptr);

// Writes a text file in the locale's encoding (`local`, which wins), in UTF-8
// without a mark, or in UTF-16 with the mark FF FE. The text goes into a new
// file beside the target that then replaces it, so a failed write leaves the
// old file whole; an existing file keeps its mode, and a symbolic link keeps
// pointing at the file it names. False when the text cannot be converted or
// written.
bool YDKWriteTextFile(const wchar_t* path, const YDKString& text, bool utf8, bool local);

// The expansion of "%DEFAULT_FONT%"; empty when the object factory is not bound.
YDKString YDKGetDefaultFontName();

// A file replaced whole or not at all. Begin resolves a symbolic link to the
// file it names, removes temporary files that dead processes left beside it,
// and creates ".<name>.<pid>.<random>.tmp" in the same folder (exclusively,
// with the old file's mode, else the umask's). The caller writes the
// temporary path, closes what it opened, then commits: the file is synced,
// renamed over the target and the folder synced. Abandon (also done by a
// failed commit) removes the temporary file and keeps the old one.
struct YDKAtomicFile
{
    std::string target;    // the file replaced (links resolved)
    std::string temporary; // written by the caller
    int fd = -1;           // open on the temporary file until commit
};
bool YDKBeginAtomicFile(const wchar_t* path, YDKAtomicFile& file);
// Removes the temporary files that saves of `path` left when their process
// ended before the commit (killed half way); for a folder, those of every
// file in it. Files of running processes and other users' files stay.
void YDKRemoveStaleTemporaries(const wchar_t* path);
bool YDKCommitAtomicFile(YDKAtomicFile& file);
void YDKAbandonAtomicFile(YDKAtomicFile& file);
