// The collaboration's files: which temporary documents a collaboration may
// keep, load or delete, the blank page it starts on without one, the dated
// names, and the group-work lesson every student's pages go into for the
// gallery. GTK thread (the file system's current folder is changed).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "YOSSystem.h"

class YSAStudentWindow;
class YWSWindow;

// The local time now: the hook when set (tests), else the system's.
void YSASetCoteachClock(std::function<YOS_SYSTEM_TIME()> clock);
YOS_SYSTEM_TIME YSACoteachNow();

// A collaboration temporary file: a regular file (not a link) directly in
// the temporary folder named as the notebook names them: digits, optionally
// "-" and digits, then ".ink" or "m.ink". A launch command may come from
// any program of the user, so no other path is ever kept, loaded or deleted.
bool YSAIsCollaborationTempFile(const std::wstring& path);
// Deletes the path when it is such a file (logged); any other non-empty
// path is left alone with a level-2 line. True when a file was removed.
bool YSARemoveCollaborationTempFile(const std::wstring& path);

// "%d%d%d%d%d%d%d.ink" of millisecond, second, minute, hour, day, month, year.
std::wstring YSABlankDocumentName(const YOS_SYSTEM_TIME& time);
// "%02d_%02d_%04d_%02d_%02d_%02d.ink" of month, day, year, hour, minute,
// second; copy 2 and on put "_<copy>" before ".ink".
std::wstring YSAGroupWorkName(const YOS_SYSTEM_TIME& time, uint32_t copy);

// A document of one blank 1024 x 768 page written to the temporary folder;
// empty when it could not be written.
std::wstring YSACreateBlankDocumentFile();

// Every page of every student's document, in the order given, each with a
// locked label of the student's device name, saved under a new dated name
// in "collaborativesessions" of the per-user folder; the gallery is told
// when it runs. The path written, empty when nothing was.
std::wstring YSASaveGroupWork(const std::vector<YSAStudentWindow*>& students, YWSWindow* host);

// "IMPORT_GROUP_WORK" to a running gallery; a gallery not running is not
// started.
void YSANotifyGalleryGroupWork();
// "<TOGGLE>" to the tools program (started when not running).
void YSAToggleToolsProgram();
