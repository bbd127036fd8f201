// A core with the graphics module initialised in the benchmark's process.
#pragma once

#include "YDKPtr.h"
#include "YGSModuleImpl.h"
#include "YOSCore.h"

struct BenchGraphics
{
    BenchGraphics()
    {
        core = CreateCore(2);
        root = core->GetRoot();
        module = new YGSModuleImpl(root);
        module->Initialize();
        root->GetInterface(&factory);
    }
    ~BenchGraphics()
    {
        factory.Release();
        module->Shutdown();
        module->Release();
        root->Release();
        core->Release();
    }
    BenchGraphics(const BenchGraphics&) = delete;
    BenchGraphics& operator=(const BenchGraphics&) = delete;
    YOSCore* core;
    YOSRoot* root;
    YGSModuleImpl* module;
    YDKPtr<YGSGraphicsFactory> factory;
};
