// Lessons whose opening must cost what they hold, not what they claim, made
// by the tests and the benchmark alike (none is kept in the tree): one
// stroke of ten million points, strokes of the shapes that cost a plain
// stroker most (HostileStrokes.h), a point entry of 1 MiB declaring 1 GiB,
// and a page whose object carries a 50 MB attribute no reader knows.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "HostileStrokes.h"
#include "InkTestFiles.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "yom/YOMObjectModel.h"

namespace inkcost
{
constexpr uint32_t kLongStrokePoints = 10000000;
// 131,072 points of 8 bytes: 0x00100000 bytes, declared as 0x40000000.
constexpr uint32_t kDeclaredPoints = 131072;
constexpr uint32_t kDeclaredBytes = 1u << 30;
constexpr size_t kAttributeBytes = 50u << 20;
constexpr uint32_t kInflatingPoints = 1000;
constexpr float kPageWidth = 1024;
constexpr float kPageHeight = 768;

inline YDKPtr<YOSList> ListOf(YOSInterface* item)
{
    YDKPtr<YOSList> list;
    g_oObjectFactory->CreateList(&list);
    if (item != nullptr)
        list->AddTail(item);
    return list;
}

// A pen going round a figure of eight twenty times, a point every few
// hundredths of a unit and each a quarter unit off either way, as a long
// scribble of a shaking pen is: drawn point by point, it zigzags across
// pixel edges all the way.
inline std::vector<YOSPOINT> ScribblePoints(uint32_t count)
{
    std::vector<YOSPOINT> points(count);
    uint32_t noise = 12345;
    const auto shake = [&noise] {
        noise = noise * 1664525u + 1013904223u;
        return (float(noise >> 8) / float(1u << 24) - 0.5f) * 0.5f;
    };
    for (uint32_t i = 0; i < count; ++i)
    {
        const double t = double(i) / count * 2 * 3.14159265358979 * 20;
        points[i] = YOSPOINT{float(512 + 400 * std::sin(t)) + shake(), float(384 + 300 * std::sin(2 * t)) + shake()};
    }
    return points;
}

// A one-page lesson of one stroke of the points, saved at `path`.
inline bool SaveStrokeLesson(YOMObjectFactory* factory, YOMSerializer* serializer, const std::string& path,
                             const std::vector<YOSPOINT>& points)
{
    YOSRECT box{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const YOSPOINT& p : points)
        box = YOSRECT{std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x),
                      std::max(box.bottom, p.y)};
    YDKPtr<YOMObject> stroke;
    factory->CreateStroke(nullptr, box.left, box.top, box.right, box.bottom, 0, points.data(), uint32_t(points.size()),
                          3, 0xFF203040u, 0, YOM_COLOR_NONE, 255, &stroke);
    YDKPtr<YOMObject> layer;
    factory->CreateLayer(nullptr, ListOf(stroke.Get()), &layer);
    YDKPtr<YOMPage> page;
    factory->CreatePage(nullptr, kPageWidth, kPageHeight, 0xFFFFFFFFu, ListOf(layer.Get()), &page);
    YDKPtr<YOMDocument> document;
    factory->CreateDocument(nullptr, ListOf(page.Get()), &document);
    document->FinishBuild();
    document->PrepareForUse();
    return serializer->Save(ListOf(static_cast<YOMObject*>(document.Get())), YDKFromUTF8(path.c_str()).c_str(),
                            kPageWidth, kPageHeight, nullptr, nullptr, 0) == YOM_SERIALIZER_OK;
}

// A one-page lesson of one stroke of `count` points of the shape.
inline bool WriteShapeLesson(YOMObjectFactory* factory, YOMSerializer* serializer, const std::string& path,
                             yoreltest::StrokeShape shape, uint32_t count)
{
    return SaveStrokeLesson(factory, serializer, path, yoreltest::HostileStroke(shape, count));
}

inline bool WriteLongStrokeLesson(YOMObjectFactory* factory, YOMSerializer* serializer, const std::string& path)
{
    return SaveStrokeLesson(factory, serializer, path, ScribblePoints(kLongStrokePoints));
}

// The stored point entry of page 1 says it holds 1 GiB (its uncompressed
// size in the central and the local header).
inline bool WriteDeclaredLesson(YOMObjectFactory* factory, YOMSerializer* serializer, const std::string& path)
{
    if (!SaveStrokeLesson(factory, serializer, path, ScribblePoints(kDeclaredPoints)))
        return false;
    std::string bytes = yoreltest::ReadFile(path);
    if (!yoreltest::XorZipEntryField(&bytes, "pages/p0001.bin", 24 + 2, 22 + 2, 0x10) ||
        !yoreltest::XorZipEntryField(&bytes, "pages/p0001.bin", 24 + 3, 22 + 3, 0x40))
        return false;
    yoreltest::WriteFile(path, bytes);
    return true;
}

// A stroke of 1,000 points whose point entry goes on with `zeros` bytes
// that no object names: a small file whose entry inflates to far more than
// its strokes use.
inline bool WriteInflatingLesson(YOMObjectFactory* factory, YOMSerializer* serializer, const std::string& path,
                                 uint64_t zeros)
{
    if (!SaveStrokeLesson(factory, serializer, path, ScribblePoints(kInflatingPoints)))
        return false;
    return inktest::WriteEntries(path, inktest::ReadEntries(path), "pages/p0001.bin", zeros);
}

// The stroke of page 1 gets an attribute NOTE of 50 MB before its record.
inline bool WriteAttributeLesson(YOMObjectFactory* factory, YOMSerializer* serializer, const std::string& path)
{
    if (!SaveStrokeLesson(factory, serializer, path, ScribblePoints(64)))
        return false;
    inktest::Entries entries = inktest::ReadEntries(path);
    std::string* page = inktest::Find(entries, "pages/p0001.xml");
    if (page == nullptr || page->find("<OBJ T=\"stroke\"") == std::string::npos)
        return false;
    inktest::ReplaceText(*page, "<OBJ T=\"stroke\"",
                         "<OBJ T=\"stroke\" NOTE=\"" + std::string(kAttributeBytes, 'A') + "\"");
    return inktest::WriteEntries(path, entries);
}

// What the entries of a lesson inflate to, together.
inline uint64_t InflatedBytes(const std::string& path)
{
    uint64_t total = 0;
    for (const auto& entry : inktest::ReadEntries(path))
        total += entry.second.size();
    return total;
}
} // namespace inkcost
