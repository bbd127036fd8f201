// Bytes as the test engine's lies: every text length, count and record it
// answers may come from them, and every interface table may be missing.
// Both recognizers read fixed drawings through it; nothing may crash, leak
// or read out of bounds, and a lying engine's answers make no object.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzCore.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YOMInkEngine.h"
#include "YOMLinkedEngine.h"
#include "YOMInkRecognizerImpl.h"
#include "YOMObjectFactoryImpl.h"
#include "YOMShapeRecognizerImpl.h"
#include "YOSResource.h"

namespace
{
// Set by the first input. The globals below then serve all later inputs and stay alive until the
// exit handler runs.
bool g_bStarted = false;
YOMObjectFactory* g_pFactory = nullptr;
YOSResource* g_pArchive = nullptr;
std::vector<YOMObject*> g_strokes;

// Undoes Start() at exit. Strokes go before the factory that created them, and the engine table is
// reset last, so releases still find its entries in place.
void Stop()
{
    for (YOMObject* stroke : g_strokes)
        stroke->Release();
    g_pArchive->Release();
    g_pFactory->Release();
    g_oEngine = YOM_ENGINE_TABLE{};
}

// Needs at least one point, since points[0] seeds the bounds. The caller owns the returned
// reference, and Stop() gives it back.
YOMObject* Stroke(const std::vector<YOSPOINT>& points)
{
    float left = points[0].x, top = points[0].y, right = left, bottom = top;
    for (const YOSPOINT& p : points)
    {
        left = std::min(left, p.x);
        top = std::min(top, p.y);
        right = std::max(right, p.x);
        bottom = std::max(bottom, p.y);
    }
    YOMObject* stroke = nullptr;
    g_pFactory->CreateStroke(nullptr, left, top, right, bottom, 0, points.data(),
                             static_cast<uint32_t>(points.size()), 2, 0xFF000000u, 0, YOM_COLOR_NONE, 255, &stroke);
    return stroke;
}

void Start()
{
    // The core goes at exit after this target's objects (atexit order).
    const std::string folder = yorelfuzz::FuzzCore::Get("recognitionfuzz").Folder();
    g_bStarted = true;
    g_pFactory = new YOMObjectFactoryImpl();
    const std::string archive = folder + "/ink.yrf";
    if (!enginedouble::WriteEngineArchive(archive))
        std::abort();
    g_oResourceFactory->OpenResource(YDKFromUTF8(archive.c_str()).c_str(), L"resource.xml", &g_pArchive);
    // The archive pointer decides success here, since the call's return value is not looked at.
    if (g_pArchive == nullptr)
        std::abort();
    enginedouble::BindLinkedEngine();
    std::vector<YOSPOINT> line, circle, arc, triangle, scribble;
    // 41 samples take t from 0 to 1. The line runs from (10, 10) to (210, 15), the circle ends
    // about where it began, and the arc is a half circle from (560, 100) to about (440, 100). The
    // scribble's y jumps within 100 to 122: i = 1 gives 37 % 23 = 14, i = 2 gives 74 % 23 = 5.
    for (int i = 0; i <= 40; ++i)
    {
        const float t = static_cast<float>(i) / 40;
        line.push_back({10 + 200 * t, 10 + 5 * t});
        circle.push_back({300 + 50 * std::cos(6.2831853f * t), 300 + 50 * std::sin(6.2831853f * t)});
        arc.push_back({500 + 60 * std::cos(3.14159f * t), 100 + 60 * std::sin(3.14159f * t)});
        scribble.push_back({700 + 4 * static_cast<float>(i), 100 + static_cast<float>((i * 37) % 23)});
    }
    // First and last points match, so the outline is closed. (75, 480) and (25, 440) lie on edges
    // and are not corners.
    triangle = {{50, 400}, {100, 480}, {75, 480}, {0, 480}, {25, 440}, {50, 400}};
    for (const auto* points : {&line, &circle, &arc, &triangle, &scribble})
        g_strokes.push_back(Stroke(*points));
    std::atexit(&Stop);
}

YDKPtr<YOSList> Strokes()
{
    YDKPtr<YOSList> list;
    g_oObjectFactory->CreateList(&list);
    for (YOMObject* stroke : g_strokes)
        list->AddTail(stroke);
    return list;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!g_bStarted)
        Start();
    // Counted after Start(), so the lasting strokes are part of the baseline and only what this
    // input leaves behind shows up as a difference.
    const uint32_t objects = voDoubleLiveObjects(), engines = voDoubleLiveEngines();
    voDoubleSetHostileBytes(data, size);
    {
        // This scope destroys both recognizers before the counts are compared below.
        YDKPtr<YOMShapeRecognizerImpl> shapes;
        shapes.Attach(new YOMShapeRecognizerImpl(g_pFactory, g_pArchive));
        YDKPtr<YOMInkRecognizerImpl> writing;
        writing.Attach(new YOMInkRecognizerImpl(g_pFactory, g_pArchive));
        // The second round reuses the same recognizers, so state left by the first is exercised
        // too.
        for (int round = 0; round < 2; ++round)
        {
            YDKPtr<YOSList> result;
            shapes->Recognize(Strokes(), &result, 0, 1);
            // Shape recognition must hand back a list whatever the engine answers. Writing
            // recognition may fail, but must not report success without a result.
            if (result.IsNull())
                std::abort();
            result.Release();
            if (writing->Recognize(Strokes(), &result, 0, 1) && result.IsNull())
                std::abort();
        }
    }
    // The bytes belong to the caller and are only valid during this call, so the double must let
    // go of them before returning.
    voDoubleSetHostileBytes(nullptr, 0);
    // Every object and engine of the input was given back.
    if (voDoubleLiveObjects() != objects || voDoubleLiveEngines() != engines)
        std::abort();
    return 0;
}
