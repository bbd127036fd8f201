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
