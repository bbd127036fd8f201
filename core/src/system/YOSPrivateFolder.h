// The per-user folder (".yorel" in the home folder) holds the user's
// registry, temporary files, single-instance pipes and the bus's port file:
// only a real folder of this user, closed to everybody else, will do.
#pragma once

#include <string>

// Makes the folder (mode 0700) when it is missing, and sets a folder of this
// user with any other mode to 0700. Answers false, creating and changing
// nothing, for a symbolic link, anything other than a folder, or a folder of
// another user; `why` then says which.
bool YOSPreparePrivateFolder(const char* folder, std::string* why = nullptr);

// The single-instance pipe of an application: the per-user folder, "/" and
// the application identifier in UTF-8.
std::string YOSGetSingleInstancePipePath(const wchar_t* applicationId);

// Whether some process holds a write lock on the file, a record lock or an
// open-file-description lock: a program that keeps its single-instance pipe
// or the bus's port file is still running. False for a missing file, a
// symbolic link or one that cannot be opened.
bool YOSIsFileWriteLocked(const char* path);
