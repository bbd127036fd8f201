// Strokes and lessons the benchmarks draw, save and open: random pen walks,
// a stroke made over its points' bounds, and a core in a scratch folder
// holding a lesson of many pages of generated strokes.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "YDKModule.h"
#include "YDKPlatform.h"
#include "YDKPtr.h"
#include "YOMObjectFactoryImpl.h"
#include "YOSCore.h"
#include "yom/YOMObjectModel.h"

namespace benchstrokes
{
using Paths = std::vector<std::vector<YOSPOINT>>;

// The rectangle the points span.
inline YOSRECT Bounds(const std::vector<YOSPOINT>& points)
{
    YOSRECT bounds = {points[0].x, points[0].y, points[0].x, points[0].y};
    for (const YOSPOINT& p : points)
    {
        bounds.left = std::min(bounds.left, p.x);
        bounds.top = std::min(bounds.top, p.y);
        bounds.right = std::max(bounds.right, p.x);
        bounds.bottom = std::max(bounds.bottom, p.y);
    }
    return bounds;
}

// `count` pen walks of `points` points each, from random starts in the
// given ranges, 2 units right and up to 4 either way a step.
inline Paths RandomWalks(unsigned seed, int count, int points, float left, float right, float top, float bottom)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> x(left, right), y(top, bottom), step(-4, 4);
    Paths paths;
    paths.reserve(static_cast<size_t>(count));
    for (int s = 0; s < count; ++s)
    {
        std::vector<YOSPOINT> walk{{x(random), y(random)}};
        for (int i = 1; i < points; ++i)
            walk.push_back({walk.back().x + 2 + step(random), walk.back().y + step(random)});
        paths.push_back(std::move(walk));
    }
    return paths;
}

// A plain stroke over the points' bounds.
inline YDKPtr<YOMObject> MakeStroke(YOMObjectFactory* factory, const std::vector<YOSPOINT>& points, float width,
                                    uint32_t color)
{
    const YOSRECT bounds = Bounds(points);
    YDKPtr<YOMObject> stroke;
    factory->CreateStroke(nullptr, bounds.left, bounds.top, bounds.right, bounds.bottom, 0, points.data(),
                          static_cast<uint32_t>(points.size()), width, color, 0, YOM_COLOR_NONE, 255, &stroke);
    return stroke;
}

// The pages, strokes a page and points a stroke of a generated lesson.
// Stroke s starts at (s % 1000, s / 1000 * 3.25) and steps (dx, dy) a
// point; with times, point i of stroke s was taken at s * 16 + i * 7 ms.
struct LessonShape
{
    int pages;
    int strokes;
    int points;
    float dx;
    float dy;
    bool times;
};

// A core (a bus client) in a scratch folder that is removed with the
// object, the kit and an object factory, and once built a 1024 x 768 lesson
// of the shape and a list holding it.
class LessonWorld
{
public:
    // `pattern` is mkdtemp's; with `homeInside` HOME is the scratch folder.
    LessonWorld(const char* pattern, bool homeInside)
    {
        std::string name = pattern;
        dir = ::mkdtemp(name.data()) != nullptr ? name : std::string();
        if (homeInside)
            ::setenv("HOME", dir.c_str(), 1);
        core = CreateCore(2);
        kit.reset(new YDKModule(core->GetRoot(), nullptr));
        factory.Attach(new YOMObjectFactoryImpl());
    }
    ~LessonWorld()
    {
        DropLesson();
        factory.Release();
        kit.reset();
        core->Release();
        if (!dir.empty())
            std::system(("rm -rf " + dir).c_str());
    }
    LessonWorld(const LessonWorld&) = delete;
    LessonWorld& operator=(const LessonWorld&) = delete;

    void BuildLesson(const LessonShape& shape)
    {
        YDKPtr<YOSList> pages;
        g_oObjectFactory->CreateList(&pages);
        std::vector<YOSPOINT> points(static_cast<size_t>(shape.points));
        std::vector<uint32_t> times(points.size());
        for (int p = 0; p < shape.pages; ++p)
        {
            YDKPtr<YOMObject> layer;
            factory->CreateLayer(nullptr, nullptr, &layer);
            for (int s = 0; s < shape.strokes; ++s)
            {
                for (int i = 0; i < shape.points; ++i)
                {
                    points[size_t(i)] =
                        YOSPOINT{float(s % 1000) + i * shape.dx, float(s / 1000) * 3.25f + i * shape.dy};
                    times[size_t(i)] = uint32_t(s * 16 + i * 7);
                }
                YDKPtr<YOMObject> stroke = MakeStroke(factory, points, 3, 0xFF203040u);
                if (shape.times)
                    stroke->SetPoints(points.data(), uint32_t(points.size()), times.data());
                layer->AppendChild(stroke);
            }
            YDKPtr<YOSList> layers;
            g_oObjectFactory->CreateList(&layers);
            layers->AddTail(layer);
            YDKPtr<YOMPage> page;
            factory->CreatePage(nullptr, 1024, 768, 0xFFFFFFFFu, layers, &page);
            pages->AddTail(page);
        }
        factory->CreateDocument(nullptr, pages, &document);
        document->FinishBuild();
        document->PrepareForUse();
        g_oObjectFactory->CreateList(&list);
        list->AddTail(static_cast<YOMObject*>(document.Get()));
    }
    // The lesson goes before what its users let go of after it.
    void DropLesson()
    {
        list.Release();
        document.Release();
    }

    std::string dir;
    YOSCore* core = nullptr;
    std::unique_ptr<YDKModule> kit;
    YDKPtr<YOMObjectFactory> factory;
    YDKPtr<YOMDocument> document;
    YDKPtr<YOSList> list;
};
} // namespace benchstrokes
