// The module loader: opens plug-in libraries of a folder, calls their
// exported YOSLoadModule with the process's root and chooses among the
// modules by the interface ids a program wants. It has no state and no lock;
// the core's start and stop sequences drive it from one thread at a time.
#pragma once

#include <string>
#include <vector>

#include "YOSCore.h"
#include "YOSCoreGlobals.h"

namespace yosloaderimpl
{
struct ModuleFile;
}

class YOSLoaderImpl final : public YOSLoader
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    // Opens the library (a relative path from the program's folder, symbols
    // bound at once and global) and hands out its module with a module record.
    YOSBOOL LoadModule(const wchar_t* path, YOSModule** out) override;
    // Drops the caller's reference. Closes the library and frees the record
    // only when that destroyed the module; otherwise answers 0 and keeps both,
    // since code of the library is still in use.
    YOSBOOL UnloadModule(YOSModule* module) override;
    // Every "*.<extension>" file of the folder, in the folder's order; a
    // folder that cannot be entered gives an empty list.
    YOSBOOL LoadModules(const wchar_t* folder, const wchar_t* extension, YOSList** out, uint32_t flags) override;
    // The modules reached from the wanted ids, following each chosen module's
    // required ids; the others are unloaded. Null when none was chosen. A
    // choice over files that all loaded is recorded in the user folder
    // (YOSModuleChoice.h); while the folder's files stay as recorded, a later
    // choice for the same ids opens only the files chosen before, in order.
    YOSBOOL LoadModulesByCapability(const wchar_t* folder, const wchar_t* extension, YOSList* wanted, YOSList** out,
                                    uint32_t flags) override;
    // The list keeps the modules that would not unload.
    YOSBOOL UnloadModules(YOSList* modules, int32_t flag) override;

private:
    // Opens the recorded files; false (nothing kept) when one fails.
    bool _LoadRecorded(const wchar_t* folder, const std::vector<yosloaderimpl::ModuleFile>& files,
                       const std::vector<size_t>& chosen, YOSList** out);
};
