// A benchmark's lesson written to a file through the "ink" serializer, as
// the notebook saves one (the target needs platform/objectmodel/ink).
#pragma once

#include <string>

#include "BenchStrokes.h"
#include "YOMInkSerializer.h"

namespace benchlessonfile
{
// Writes the world's lesson and lets go of it; whether it was saved.
inline bool SaveLesson(benchstrokes::LessonWorld& world, const std::string& path)
{
    YDKPtr<YOMSerializer> serializer;
    serializer.Attach(new YOMInkSerializer());
    const std::wstring wide(path.begin(), path.end());
    const bool saved = serializer->Save(world.list, wide.c_str(), 0, 0, nullptr, nullptr, 1) == 0;
    world.DropLesson();
    return saved;
}
} // namespace benchlessonfile
