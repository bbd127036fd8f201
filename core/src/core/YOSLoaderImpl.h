// The module loader. Opening plug-in libraries comes with the module
// loading code; until then nothing loads and the answers are empty.
#pragma once

#include "YOSCore.h"
#include "YOSCoreGlobals.h"

class YOSLoaderImpl final : public YOSLoader
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL LoadModule(const wchar_t* path, YOSModule** out) override;
    YOSBOOL UnloadModule(YOSModule* module) override;
    YOSBOOL LoadModules(const wchar_t* folder, const wchar_t* extension, YOSList** out, uint32_t flags) override;
    YOSBOOL LoadModulesByCapability(const wchar_t* folder, const wchar_t* extension, YOSList* wanted, YOSList** out,
                                    uint32_t flags) override;
    YOSBOOL UnloadModules(YOSList* modules, int32_t flag) override;
};
