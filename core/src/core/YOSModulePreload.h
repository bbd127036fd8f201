// Plug-ins opened ahead of the loader. A program's start spends milliseconds
// mapping and relocating its plug-ins on the core's thread, after GTK and the
// core are set up; the files of the modules it chose at its last start are
// opened on a thread of their own meanwhile, so that the loader's own opens
// find them loaded. Nothing else changes: the loader still chooses, no entry
// is called, and once the modules are added every early handle is closed, so
// that a file the loader did not keep goes as the loader would let it go.
//
// What to open comes from a hint in the user folder, one per program file and
// system folder, beside the module choice records: the plain file names of
// the chosen modules, each taken only as a regular file of the installation's
// system folder. A missing, garbled or stale hint only costs the gain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "YOSTypes.h"

namespace yosmodulepreload
{
// Longest name taken, in bytes, and most names in a hint.
constexpr size_t kMaxNameBytes = 255;
constexpr size_t kMaxNames = 256;

// A plain plug-in file name: no separator, no line break, not "..", ending
// ".so" with something before it, at most kMaxNameBytes.
bool AcceptableName(const std::string& name);
// Empty when a name is not acceptable or there are too many.
std::string Format(const std::vector<std::string>& names);
// False for anything Format could not have written.
bool Parse(const std::string& text, std::vector<std::string>* names);

// The program file, the installation's system folder and the user folder of
// this process, each as the core finds it; empty when it cannot be known, and
// the user folder also when it is not a private folder of this user.
std::string ProgramFile();
std::string SystemFolder();
std::string UserFolder();
// The hint's file for a program and a system folder.
std::string HintPath(const std::string& userFolder, const std::string& program, const std::string& systemFolder);

// The names of a hint file; false unless it is a regular file of this user
// (not a link) that Format could have written.
bool ReadHint(const std::string& path, std::vector<std::string>* names);
// Writes the names unless the file holds them already; no names removes it.
// True when the file changed.
bool NoteHint(const std::string& path, const std::vector<std::string>& names);

// Opens, as the loader opens plug-ins, each name that is a regular file of
// the folder; the handles of those that opened, in order. Quiet.
std::vector<void*> OpenFiles(const std::string& folder, const std::vector<std::string>& names);

// Starts opening the files this process's hint names, on a thread; the number
// of names taken. Once per process.
size_t Start();
// Whether this process asked for a preload: its start goes through the
// start-up code (tests' own programs do not) and it keeps its hint.
bool Asked();
// Waits for the opening thread and closes its handles; later calls do nothing.
void Finish();
} // namespace yosmodulepreload

// For the start-up code, found by name: starts the preload (answers the number
// of hinted files), and ends it when the program ends before its core loaded
// modules.
YOS_EXPORT uint32_t YOSPreloadModules();
YOS_EXPORT void YOSEndModulePreload();
