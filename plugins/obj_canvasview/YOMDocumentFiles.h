// Loading and saving document files through the serializer of their
// extension, the folder and file name of a path, and working folders with
// random names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "YDKPtr.h"
#include "YDKString.h"

class YOMObject;
class YOMProgressReceiver;
class YOMSerializer;
class YOMSerializerManager;
class YOSFileSystem;
class YOSInterface;
class YOSList;

// The serializer manager the module bound, else the root's; null without one.
YDKPtr<YOMSerializerManager> YOMFindSerializerManager();

// The text after the path's last ".", in lower case; empty without one.
std::wstring YOMFileExtension(const wchar_t* path);

// The text before (after) the last path separator; empty when there is none.
YDKString GetFolderOfPath(const wchar_t* path);
YDKString GetFileNameOfPath(const wchar_t* path);

// Loads the file through the serializer of its extension (the native "ink"
// one when that cannot read documents); out gets the first object read,
// with its file links made absolute. 1 without any serializer, else the
// serializer's code. A password goes to the serializer as the load's value
// (a string).
uint32_t LoadDocumentFile(const wchar_t* path, const wchar_t* password, YOMProgressReceiver* listener,
                          YOMObject** out);
// Only ".ink" files; true when one loaded with code 0 and gave a document.
bool LoadNativeDocument(const wchar_t* path, YOMObject** out);

// A program's first lesson, read on a thread of its own while the program
// builds its window (LoadDocumentFile without a password); the open of the
// same path takes it instead of reading the file again. One at a time.
struct YOMLoadAhead;
void YOMStartLoadAhead(const wchar_t* path);
// The read begun for exactly this path (null if none): the caller's now.
std::shared_ptr<YOMLoadAhead> YOMTakeLoadAhead(const std::wstring& path);
// Waits for the read; false when the file changed since it began (it is
// to be read again), else its code and document.
bool YOMFinishLoadAhead(YOMLoadAhead& ahead, uint32_t* code, YOMObject** out);
// Drops a read nobody took, after it ends.
void YOMDropLoadAhead();

// Saves the list; a single document has its file links written relative to
// the target folder. The document's lock is held from the first rewrite to
// the last restore, and every rewritten link gets back its own text and
// flags whatever the save answers, outside the history.
uint32_t SaveDocumentToPath(YOMSerializer* serializer, YOSList* objects, const wchar_t* path, float option1,
                            float option2, YOSInterface* option3, YOMProgressReceiver* listener);

// A new folder with a random name of 8 digits and capitals in the file
// system's current folder, made the current folder; false after 100 names
// that could be neither made nor entered.
bool CreateUniqueSubfolder(YOSFileSystem* fileSystem, YDKString* out);
