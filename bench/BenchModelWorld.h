// A core, the kit and an object factory for the benchmarks of the object
// model, taken down in the reverse order.
#pragma once

#include <memory>

#include "YDKModule.h"
#include "YDKPtr.h"
#include "YOMObjectFactoryImpl.h"
#include "YOSCore.h"

namespace benchmodel
{
struct ModelWorld
{
    ModelWorld()
    {
        core = CreateCore(2);
        kit.reset(new YDKModule(core->GetRoot(), nullptr));
        factory.Attach(new YOMObjectFactoryImpl());
    }
    ~ModelWorld()
    {
        factory.Release();
        kit.reset();
        core->Release();
    }
    ModelWorld(const ModelWorld&) = delete;
    ModelWorld& operator=(const ModelWorld&) = delete;

    YOSCore* core;
    std::unique_ptr<YDKModule> kit;
    YDKPtr<YOMObjectFactory> factory;
};
} // namespace benchmodel
