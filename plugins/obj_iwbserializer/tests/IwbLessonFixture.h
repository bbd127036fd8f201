// The lesson the interchange tests save (and open again): three pages made
// through the object model's factory that hold every kind the format
// carries.
//   1: a background colour; a pen stroke and a highlighter stroke
//      (transparency 127); a rectangle drawn right to left, a rotated
//      ellipse and a square one; a polygon, a degenerate polygon (its points
//      on one line) and a line with an arrow at its end.
//   2: bold red rich text "Héllo {world}" over a bulleted item; one
//      picture twice (two bitmaps of equal pixels) and mirrored; a
//      multimedia object on a video file, with its preview.
//   3: a stretched background picture; an "https://" link, a page link to
//      page 1 and a sound, each with its click action; a locked and a
//      cloned object; a group inside a group.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FileTestHelpers.h"
#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YorelRecordingMultimedia.h"
#include "ygs/YGSGraphics.h"
#include "yms/YMSMultimedia.h"
#include "yom/YOMObjectModel.h"

namespace iwbtest
{
// What the lesson says, for the checks of what it becomes.
constexpr const wchar_t* kLessonWebLink = L"https://example.org/a?b=1&c=%20";
constexpr const char* kLessonWebLinkUtf8 = "https://example.org/a?b=1&c=%20";
constexpr const char* kLessonTextUtf8 = "H\xc3\xa9llo {world}";
constexpr const char* kLessonItemUtf8 = "first point";
constexpr uint32_t kLessonBackground = 0xFFDDEEFFu;
constexpr uint32_t kLessonHighlighter = 127;

// The lesson's rich text: a bold red paragraph (escaped braces and an
// accent) and one list item.
inline const wchar_t* LessonRtf()
{
    return L"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
           L"\\pard\\plain\\f0\\fs32\\cf1\\b H\\u233?llo \\{world\\}\\b0\\par"
           L"\\pard\\plain{\\listtext \\'95\\tab}\\ls1\\li720\\f0\\fs24\\cf1\\b first point\\b0\\par}";
}

struct LessonMedia
{
    std::string video; // lesson.mp4
    std::string sound; // bell.wav
};

// Bytes of a media file: not media, but what a copy must keep.
inline std::string MediaBytes(size_t size, uint32_t seed)
{
    std::string bytes(size, '\0');
    uint32_t value = seed;
    for (char& c : bytes)
    {
        value = value * 1103515245u + 12345u;
        c = char(value >> 16);
    }
    return bytes;
}

inline LessonMedia WriteLessonMedia(const std::string& folder)
{
    LessonMedia media{folder + "/lesson.mp4", folder + "/bell.wav"};
    yoreltest::WriteFile(media.video, MediaBytes(300 * 1024 + 17, 1));
    yoreltest::WriteFile(media.sound, MediaBytes(20 * 1024 + 3, 2));
    return media;
}

// A bitmap of the graphics plug-in, its pixels a pattern of the seed.
inline YDKPtr<YGSImage> Picture(YGSGraphicsFactory* graphics, uint32_t width, uint32_t height, uint8_t seed)
{
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        const size_t p = i / 4;
        pixels[i] = uint8_t(p * 7 + seed);
        pixels[i + 1] = uint8_t(p / width * 13 + seed * 3);
        pixels[i + 2] = uint8_t(seed * 29);
        pixels[i + 3] = 255;
    }
    YDKPtr<YGSBitmapImage> bitmap;
    graphics->CreateBitmapImageFromData(width, height, pixels.data(), &bitmap);
    return YDKPtr<YGSImage>(bitmap.Get());
}

inline YDKPtr<YMSMultimediaClip> Clip(YMSMultimediaFactory* multimedia, const std::string& file, const wchar_t* type)
{
    YDKPtr<YMSMultimediaClip> clip;
    const std::wstring path = YDKFromUTF8(file.c_str());
    if (multimedia != nullptr)
        multimedia->CreateClip(path.c_str(), nullptr, type, YMS_CLIP_COPY, &clip);
    else
        clip.Attach(new yomtest::RecordingClip(path, type, nullptr));
    return clip;
}

inline YDKPtr<YOSString> LessonString(const wchar_t* text)
{
    YDKPtr<YOSString> string;
    g_oObjectFactory->CreateString(text, &string);
    return string;
}

inline YDKPtr<YOSData> Mark()
{
    const uint8_t one = 1;
    YDKPtr<YOSData> data;
    g_oObjectFactory->CreateData(&one, 1, 0, &data);
    return data;
}

inline YDKPtr<YOSList> ObjectList(std::initializer_list<YOSInterface*> objects)
{
    YDKPtr<YOSList> list;
    g_oObjectFactory->CreateList(&list);
    for (YOSInterface* object : objects)
        list->AddTail(object);
    return list;
}

inline YDKPtr<YOMObject> Stroke(YOMObjectFactory* factory, float x, float y, uint32_t color, float width,
                                uint32_t alpha)
{
    std::vector<YOSPOINT> points;
    for (int i = 0; i < 12; ++i)
        points.push_back(YOSPOINT{x + float(i) * 9.0f, y + float((i * 7) % 5) * 10.0f});
    YDKPtr<YOMObject> stroke;
    factory->CreateStroke(nullptr, x, y, x + 99, y + 40, 0.0f, points.data(), uint32_t(points.size()), width, color,
                          0, YOM_COLOR_NONE, alpha, &stroke);
    return stroke;
}

inline YDKPtr<YOMObject> Rectangle(YOMObjectFactory* factory, float x1, float y1, float x2, float y2)
{
    YDKPtr<YOMObject> rectangle;
    factory->CreateRectangle(nullptr, x1, y1, x2, y2, 0.0f, 2.0f, 0xFF202020u, 0, 0xFF00C000u, 255, &rectangle);
    return rectangle;
}

inline YDKPtr<YOMObject> Ellipse(YOMObjectFactory* factory, float x1, float y1, float x2, float y2, float angle)
{
    YDKPtr<YOMObject> ellipse;
    factory->CreateEllipse(nullptr, x1, y1, x2, y2, angle, 1.5f, 0xFF0000C0u, 0, 0xFFFFC0C0u, 255, &ellipse);
    return ellipse;
}

inline YDKPtr<YOMPage> LessonPage(YOMObjectFactory* factory, uint32_t color, std::initializer_list<YOSInterface*> objects)
{
    YDKPtr<YOMObject> layer;
    factory->CreateLayer(nullptr, ObjectList(objects), &layer);
    YDKPtr<YOMPage> page;
    factory->CreatePage(nullptr, 1024, 768, color, ObjectList({layer.Get()}), &page);
    return page;
}

// `multimedia` may be null: the clips are then made here.
inline YDKPtr<YOMDocument> BuildLesson(YOMObjectFactory* factory, YGSGraphicsFactory* graphics,
                                       YMSMultimediaFactory* multimedia, const LessonMedia& media)
{
    // Page 1: ink and shapes.
    YDKPtr<YOMObject> pen = Stroke(factory, 100, 100, 0xFF000080u, 3.0f, 255);
    YDKPtr<YOMObject> highlighter = Stroke(factory, 100, 200, 0xFFFFFF00u, 12.0f, kLessonHighlighter);
    YDKPtr<YOMObject> backwards = Rectangle(factory, 400, 100, 300, 180);
    YDKPtr<YOMObject> turned = Ellipse(factory, 500, 100, 640, 180, 30.0f);
    YDKPtr<YOMObject> square = Ellipse(factory, 700, 100, 780, 180, 0.0f);
    const YOSPOINT triangle[] = {{0, 0}, {10, 0}, {5, 8}};
    const YOSPOINT flat[] = {{40000, 5}, {40050, 5}, {40100, 5}};
    YDKPtr<YOMObject> polygon, degenerate, arrow;
    factory->CreatePolygon(nullptr, 100, 300, 200, 380, 0.0f, triangle, 3, 1.0f, 0xFF000000u, 0, 0xFF8080FFu, 255,
                           &polygon);
    factory->CreatePolygon(nullptr, 300, 300, 400, 300, 0.0f, flat, 3, 1.0f, 0xFF000000u, 0, YOM_COLOR_NONE, 255,
                           &degenerate);
    factory->CreateLine(nullptr, 500, 300, 650, 380, 3.0f, 0xFFC00000u, 0, YOM_LINE_END_END, 255, &arrow);
    YDKPtr<YOMPage> first = LessonPage(factory, kLessonBackground,
                                       {pen.Get(), highlighter.Get(), backwards.Get(), turned.Get(), square.Get(),
                                        polygon.Get(), degenerate.Get(), arrow.Get()});

    // Page 2: text, pictures, media.
    YDKPtr<YOMObject> text, once, twice, mirrored, video;
    factory->CreateText(nullptr, 100, 80, 500, 200, 0.0f, 0, 0, YOM_COLOR_NONE, 255, LessonRtf(), &text);
    YDKPtr<YGSImage> picture = Picture(graphics, 40, 30, 5);
    YDKPtr<YGSImage> samePicture = Picture(graphics, 40, 30, 5);
    factory->CreateImage(nullptr, 100, 300, 180, 360, 0.0f, picture, &once);
    factory->CreateImage(nullptr, 250, 300, 330, 360, 0.0f, samePicture, &twice);
    factory->CreateImage(nullptr, 480, 300, 400, 360, 0.0f, picture, &mirrored);
    YDKPtr<YGSImage> preview = Picture(graphics, 32, 24, 77);
    YDKPtr<YMSMultimediaClip> film = Clip(multimedia, media.video, L"MP4");
    factory->CreateMultimedia(600, 300, 920, 540, 0.0f, film, preview, 255, &video);
    YDKPtr<YOMPage> second = LessonPage(factory, YOM_COLOR_NONE, {text.Get(), once.Get(), twice.Get(),
                                                                  mirrored.Get(), video.Get()});

    // Page 3: actions, marks and groups over a stretched picture.
    YDKPtr<YOMObject> web = Rectangle(factory, 100, 100, 250, 160);
    web->SetMetadata(L"HYPERLINK", LessonString(kLessonWebLink), 3);
    web->SetMetadata(L"ONCLICK", LessonString(L"HYPERLINK"), 0);
    YDKPtr<YOMObject> back = Ellipse(factory, 300, 100, 400, 160, 0.0f);
    back->SetMetadata(L"HYPERLINK", LessonString(L"page://0"), 3);
    back->SetMetadata(L"ONCLICK", LessonString(L"HYPERLINK"), 0);
    YDKPtr<YOMObject> bell = Rectangle(factory, 450, 100, 550, 160);
    bell->SetMetadata(L"AUDIO", Clip(multimedia, media.sound, L"wav"), 0);
    bell->SetMetadata(L"ONCLICK", LessonString(L"AUDIO"), 0);
    YDKPtr<YOMObject> locked = Rectangle(factory, 600, 100, 700, 160);
    locked->SetMetadata(L"LOCKED", Mark(), 0);
    YDKPtr<YOMObject> cloned = Ellipse(factory, 750, 100, 850, 160, 0.0f);
    cloned->SetMetadata(L"CLONE", Mark(), 0);
    cloned->SetMetadata(L"ONDRAG", LessonString(L"CLONE"), 0);
    YDKPtr<YOMObject> innerBox = Rectangle(factory, 100, 400, 200, 480);
    YDKPtr<YOMObject> innerLine;
    factory->CreateLine(nullptr, 220, 400, 300, 480, 2.0f, 0xFF000000u, 0, 0, 255, &innerLine);
    YDKPtr<YOMObject> inner, outer;
    factory->CreateGroup(nullptr, 100, 400, 300, 480, 0.0f, ObjectList({innerBox.Get(), innerLine.Get()}), &inner);
    YDKPtr<YOMObject> outerInk = Stroke(factory, 350, 400, 0xFF006000u, 4.0f, 255);
    factory->CreateGroup(nullptr, 100, 400, 449, 480, 0.0f, ObjectList({inner.Get(), outerInk.Get()}), &outer);
    YDKPtr<YOMPage> third = LessonPage(factory, YOM_COLOR_NONE, {web.Get(), back.Get(), bell.Get(), locked.Get(),
                                                                 cloned.Get(), outer.Get()});
    YDKPtr<YOMObject> backdrop;
    factory->CreateImage(nullptr, 0, 0, 1024, 768, 0.0f, Picture(graphics, 64, 48, 150), &backdrop);
    third->SetBackground(backdrop, YOM_BACKGROUND_STRETCH);

    YDKPtr<YOMDocument> document;
    factory->CreateDocument(nullptr, ObjectList({first.Get(), second.Get(), third.Get()}), &document);
    if (!document.IsNull())
    {
        document->FinishBuild();
        document->PrepareForUse();
    }
    return document;
}
} // namespace iwbtest
