// The kit's Linux layer: shared libraries and their symbols, the program's
// folder, the process locale and outside programs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <dlfcn.h>

#include "YOSTypes.h"

class YOSDebug;

// Opens a library; a relative path is taken from the program's folder, not
// from the library search path. Reports failures on standard error and
// through the bound logger; answers null then.
void* YDKLoadLibrary(const wchar_t* path, int flags);
void* YDKLoadLibrary(const wchar_t* path);
void* YDKGetAddress(void* library, const char* symbol);
int YDKFreeLibrary(void* library);

// The folder of the running program (through /proc/self/exe), ending in "/".
void YDKGetApplicationDirectory(char* buffer, size_t size);
void YDKGetApplicationDirectory(wchar_t* buffer, size_t size);

// The environment's locale for every category, then numbers back to "C".
void YDKSetDefaultLocale();

// Starts a program without a shell. Flags bit 0 waits until it has ended.
YOSBOOL YDKExecuteShellProcess(const wchar_t* program, const wchar_t* arguments, uint32_t flags, int32_t* pid,
                               YOSDebug* logger);
