// The graphics module and the kit in the benchmark's process, an object
// factory and the native serializer, and a temporary folder removed at the
// end (none when it could not be made).
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <string>

#include "BenchGraphics.h"
#include "YDKModule.h"
#include "YDKPtr.h"
#include "YOMInkSerializer.h"
#include "YOMObjectFactoryImpl.h"

struct BenchInkWorld
{
    // `pattern` ends in "XXXXXX", as mkdtemp asks.
    explicit BenchInkWorld(std::string pattern) : kit(graphics.root, nullptr)
    {
        if (::mkdtemp(&pattern[0]) != nullptr)
            dir = pattern;
        factory.Attach(new YOMObjectFactoryImpl());
        serializer.Attach(new YOMInkSerializer());
    }
    ~BenchInkWorld()
    {
        serializer.Release();
        factory.Release();
        if (!dir.empty())
            std::system(("rm -rf '" + dir + "'").c_str());
    }
    BenchInkWorld(const BenchInkWorld&) = delete;
    BenchInkWorld& operator=(const BenchInkWorld&) = delete;

    BenchGraphics graphics;
    YDKModule kit;
    std::string dir;
    YDKPtr<YOMObjectFactory> factory;
    YDKPtr<YOMSerializer> serializer;
};
