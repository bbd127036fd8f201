// What the lesson tests and their child program share: a PNG codec of our
// own (zlib, 8-bit RGBA, no filters), the fixture lessons and small file
// helpers.
#pragma once

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ObjectModelTestSupport.h"
#include "YOMInkLesson.h"
#include "YOMInkSerializer.h"
#include "YOSGeometry.h"
#include "YOSXML.h"

namespace inktest
{
// Appends the value high byte first, the order PNG uses for lengths, sizes and checksums, whatever
// the machine's own order: 0x01020304 goes out as 01 02 03 04.
inline void PutU32(std::string& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(char(v >> shift));
}

// Reads back what PutU32 wrote. Nothing here checks the range, so the caller must know that four
// bytes follow `at`; Decode tests the size before each call.
inline uint32_t GetU32(const std::string& in, size_t at)
{
    uint32_t v = 0;
    // The cast matters where char is signed: a byte such as 0x89 would otherwise widen to
    // 0xFFFFFF89 and overwrite the bytes already shifted up.
    for (size_t i = 0; i < 4; ++i)
        v = v << 8 | uint8_t(in[at + i]);
    return v;
}

// Adds one PNG chunk. The length counts the data alone, while the checksum covers type and data
// but not the length, hence the joined `body`. `type` must have four characters. Empty data, as
// for IEND, still makes 12 bytes.
inline void Chunk(std::string& png, const char* type, const std::string& data)
{
    PutU32(png, uint32_t(data.size()));
    const std::string body = std::string(type, 4) + data;
    png += body;
    PutU32(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// Real PNG files, so that other tools can open the images of a lesson.
class PngCodec final : public yomink::ImageCodec
{
public:
    // Turns the bitmap's BGRA pixels into RGBA rows, deflates them as one stream and wraps that in
    // three chunks. `png` is assigned only after the last step that can fail, so a false return
    // leaves it as it was.
    bool Encode(YGSImage* image, std::string& png) override
    {
        YDKPtr<YGSBitmapImage> bitmap;
        if (image == nullptr || !image->QueryInterface(IID_YGSBitmapImage, bitmap.Receive()))
            return false;
        const uint32_t w = image->GetWidth(), h = image->GetHeight();
        std::vector<uint8_t> bgra(size_t(w) * h * 4);
        if (!bitmap->GetPixelData(bgra.data()))
            return false;
        std::string raw;
        for (uint32_t y = 0; y < h; ++y)
        {
            // Each row starts with its filter type, 0 for none, and so takes w * 4 + 1 bytes: a 6
            // by 5 picture gives 5 * 25 = 125 bytes.
            raw.push_back(0);
            for (uint32_t x = 0; x < w; ++x)
            {
                const uint8_t* p = &bgra[(size_t(y) * w + x) * 4];
                raw += {char(p[2]), char(p[1]), char(p[0]), char(p[3])};
            }
        }
        // `size` goes in as the room available and comes back as the bytes used; the resize below
        // cuts the unused tail, which would otherwise end up in the IDAT chunk.
        uLongf size = compressBound(uLong(raw.size()));
        std::string packed(size, '\0');
        if (compress2(reinterpret_cast<Bytef*>(&packed[0]), &size, reinterpret_cast<const Bytef*>(raw.data()),
                      uLong(raw.size()), 9) != Z_OK)
            return false;
        packed.resize(size);
        std::string header;
        PutU32(header, w);
        PutU32(header, h);
        // Depth 8, colour type 6 (RGBA), then compression, filter and interlace methods 0: with
        // the two sizes, the 13 bytes of an IHDR. A brace list keeps the zeros, at which a string
        // literal would end.
        header += {8, 6, 0, 0, 0};
        png = "\x89PNG\r\n\x1a\n";
        Chunk(png, "IHDR", header);
        Chunk(png, "IDAT", packed);
        Chunk(png, "IEND", "");
        return true;
    }
    // Undoes Encode: joins the IDAT data, inflates it, drops the filter byte of each row and swaps
    // back to BGRA. `*out` stays null on every false return; on success it receives the newly made
    // bitmap, which is not released here.
    bool Decode(const std::string& png, YGSImage** out) override
    {
        *out = nullptr;
        // 33 bytes are the signature (8) and a whole IHDR chunk (4 + 4 + 13 + 4), so the width at
        // 16 and the height at 20 can be read.
        if (png.size() < 33 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || png.compare(12, 4, "IHDR") != 0)
            return false;
        const uint32_t w = GetU32(png, 16), h = GetU32(png, 20);
        // The limit bounds the buffers before they are taken: at 4096 by 4096, `raw` is 67,112,960
        // bytes.
        if (w == 0 || h == 0 || w > 4096 || h > 4096)
            return false;
        std::string packed;
        // 12 bytes are the length, type and checksum of a chunk without data, the least that can
        // follow. `at` grows by at least that much each round, so the loop ends.
        for (size_t at = 8; at + 12 <= png.size();)
        {
            const uint32_t length = GetU32(png, at);
            if (at + 12 + length > png.size())
                return false;
            // PNG lets one zlib stream be split over several IDAT chunks, so the pieces are joined
            // before inflating.
            if (png.compare(at + 4, 4, "IDAT") == 0)
                packed.append(png, at + 8, length);
            at += 12 + length;
        }
        std::string raw(size_t(w) * h * 4 + h, '\0');
        uLongf size = uLongf(raw.size());
        // A stream too long for `raw` fails in uncompress; one too short returns Z_OK with a
        // smaller `size`, which only the comparison catches.
        if (uncompress(reinterpret_cast<Bytef*>(&raw[0]), &size, reinterpret_cast<const Bytef*>(packed.data()),
                       uLong(packed.size())) != Z_OK ||
            size != raw.size())
            return false;
        yomtest::TestBitmap* bitmap = new yomtest::TestBitmap(w, h, 0);
        std::vector<uint8_t> bgra(size_t(w) * h * 4);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
            {
                // Skips y whole rows, then this row's filter byte. With w = 6, pixel x = 2 of row
                // 1 starts at 25 + 1 + 8 = 34.
                const char* p = &raw[size_t(y) * (w * 4 + 1) + 1 + x * 4];
                uint8_t* q = &bgra[(size_t(y) * w + x) * 4];
                q[0] = uint8_t(p[2]), q[1] = uint8_t(p[1]), q[2] = uint8_t(p[0]), q[3] = uint8_t(p[3]);
            }
        bitmap->SetPixelData(bgra.data());
        *out = bitmap;
        return true;
    }
};

inline YDKPtr<YOSString> Str(const wchar_t* text)
{
    YDKPtr<YOSString> string;
    g_oObjectFactory->CreateString(text, &string);
    return string;
}

// Keeps the order of the items, which decides the order of layers and pages in the lessons below.
inline YDKPtr<YOSList> ListOf(std::initializer_list<YOSInterface*> items)
{
    YDKPtr<YOSList> list;
    g_oObjectFactory->CreateList(&list);
    for (YOSInterface* item : items)
        list->AddTail(item);
    return list;
}

// The same arguments give the same points each time, so a test can compare them. Points run in
// rows of 500: point 501 is the second of the second row, at x + 0.37. A row spans 499 * 0.37 =
// 184.63, inside the box's width of 200.
inline YDKPtr<YOMObject> MakeStroke(YOMObjectFactory* factory, uint32_t count, float x, bool times, float width = 3)
{
    std::vector<YOSPOINT> points(count);
    std::vector<uint32_t> ticks(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        points[i] = YOSPOINT{x + float(i % 500) * 0.37f, float(i / 500) * 1.1f + std::sin(float(i)) * 0.1f};
        // Ticks rise by 7 from 3 (3, 10, 17), so none is zero and neighbours differ.
        ticks[i] = i * 7 + 3;
    }
    YDKPtr<YOMObject> stroke;
    factory->CreateStroke(nullptr, x, 0, x + 200, 40, 0.0f, points.data(), count, width, 0xFF102030u, 0,
                          YOM_COLOR_NONE, 200, &stroke);
    // CreateStroke is given no times, so the same points are set again together with their ticks.
    if (times)
        stroke->SetPoints(points.data(), count, ticks.data());
    return stroke;
}

// Bytes step by 31 modulo 256, so neighbouring channels differ, alpha included, and a swapped
// channel shows. Seed 1 starts 1, 32, 63, 94; another seed gives other content at the same size.
inline YDKPtr<YGSImage> Picture(uint32_t w, uint32_t h, uint8_t seed)
{
    YDKPtr<YGSImage> image;
    yomtest::TestBitmap* bitmap = new yomtest::TestBitmap(w, h, 0);
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 31 + seed);
    bitmap->SetPixelData(pixels.data());
    image.Attach(bitmap);
    return image;
}

// Every metadata value kind the format carries, each under its own key.
inline void SetEveryValue(YOMObjectFactory* factory, YOMObject* object)
{
    // Holds characters that XML must escape, and one beyond U+FFFF, which takes two units where
    // wchar_t has 16 bits.
    object->SetMetadata(L"NAME", Str(L"Fläche <1> & \"2\" \u00e9\U0001F600"), 0);
    // XML 1.0 cannot hold U+0001 even as a character reference, and a parser turns a plain CR LF
    // into LF, so this text cannot be written as ordinary XML text and come back equal.
    object->SetMetadata(L"CONTROL", Str(L"bell\x01 and tab\t line\r\n"), 3);
    YDKPtr<YOSData> data;
    const uint8_t bytes[] = {0, 1, 2, 250, 255, 7, 9};
    g_oObjectFactory->CreateData(bytes, sizeof(bytes), 0, &data);
    object->SetMetadata(L"DATA", data, 4);
    YDKPtr<YOSArray> array;
    g_oObjectFactory->CreateArray(&array);
    array->Add(Str(L"first"));
    // A null between two members: its place must survive for the inner list to stay at index 2.
    array->Add(nullptr);
    array->Add(ListOf({Str(L"inner").Get()}));
    object->SetMetadata(L"ARRAY", array, 0);
    object->SetMetadata(L"LIST", ListOf({Str(L"a").Get(), data.Get()}), 5);
    object->SetMetadata(L"OBJECT", MakeStroke(factory, 20, 3, true), 6);
    YDKPtr<YOSXMLElement> element, child;
    YDKPtr<YOSXMLCharacterData> text, cdata;
    g_oXMLFactory->CreateElement(L"question", &element);
    element->SetAttribute(L"kind", L"vote & \"poll\"");
    g_oXMLFactory->CreateElement(L"answer", &child);
    g_oXMLFactory->CreateTextNode(L"yes < no", &text);
    // Only "]]>" ends a CDATA section, so "]]" followed by a space is content.
    g_oXMLFactory->CreateCDATASection(L"raw ]] text", &cdata);
    child->AppendChild(text);
    element->AppendChild(child);
    element->AppendChild(cdata);
    object->SetMetadata(L"YM_VOTE_QUESTION", element, 0);
    YDKPtr<YOSTransform> turn;
    g_oGeometryFactory->CreateRotation(30, &turn);
    YDKPtr<YOSRectShape> rect;
    g_oGeometryFactory->CreateRectShape(1, 2, 30.5f, 40, turn, &rect);
    object->SetMetadata(L"SHAPE", rect, 0);
    YDKPtr<YOSEllipticShape> ellipse;
    g_oGeometryFactory->CreateEllipticShape(0, 0, 10, 5, nullptr, &ellipse);
    const YOSPOINT corners[] = {{0, 0}, {10, 0}, {5, 8.25f}};
    YDKPtr<YOSPolygonShape> polygon;
    g_oGeometryFactory->CreatePolygonShape(corners, 3, nullptr, &polygon);
    YDKPtr<YOSArray> members;
    g_oObjectFactory->CreateArray(&members);
    members->Add(ellipse);
    members->Add(polygon);
    YDKPtr<YOSComplexShape> complex;
    g_oGeometryFactory->CreateComplexShape(members, nullptr, &complex);
    object->SetMetadata(L"REGION", complex, 0);
    // Never saved.
    object->SetMetadata(L"MODEL_ONLY", Str(L"scratch"), YOM_METADATA_MODEL_ONLY);
}

// The round-trip lesson: every kind, value kind, rotated and mirrored
// geometry, a group two deep, every background mode, a shared image on two
// pages and a 10,000-point stroke with times.
inline YDKPtr<YOMDocument> RichLesson(YOMObjectFactory* f)
{
    // One image object serves the image objects of pages 0 and 1 and the backgrounds of pages 1 to
    // 4.
    YDKPtr<YGSImage> shared = Picture(6, 5, 1);
    const int32_t modes[] = {YOM_BACKGROUND_NONE, YOM_BACKGROUND_PLACE, YOM_BACKGROUND_CENTRE,
                             YOM_BACKGROUND_STRETCH, YOM_BACKGROUND_TILE};
    YDKPtr<YOSList> pages;
    g_oObjectFactory->CreateList(&pages);
    for (int p = 0; p < 5; ++p)
    {
        YDKPtr<YOMObject> line, rect, ellipse, polygon, text, image, group;
        // This ID is the same on all five pages, as is the second layer's, while objects made with
        // null name none.
        f->CreateLine(L"{4F1C2A9E-0000-4000-8000-00000000000A}", 1, 2, 300, 400, 2.5f, 0xFF00FF00u, 2,
                      YOM_LINE_END_START | YOM_LINE_END_END, 128, &line);
        // Mirrored: the first corner right of and below the second.
        f->CreateRectangle(nullptr, 500, 400, 100, 50, 33.5f, 1, 0xFFFF0000u, 1, 0x8000FF00u, 255, &rect);
        f->CreateEllipse(nullptr, 10, 10, 90, 60, -12.25f, 4, 0xFF0000FFu, 0, YOM_COLOR_NONE, 77, &ellipse);
        const YOSPOINT corners[] = {{0, 0}, {50, 0}, {25, 40.125f}, {-3, 7}};
        f->CreatePolygon(nullptr, -3, 0, 50, 40.125f, 0, corners, 4, 1.5f, 0xFF111111u, 3, 0xFF222222u, 255, &polygon);
        // The text holds "]]>", which would end a CDATA section early, and a letter outside ASCII.
        f->CreateText(nullptr, 20, 30, 220, 90, 15.0f, 0, 0xFF000000u, 0, YOM_COLOR_NONE, 255,
                      L"{\\rtf1\\ansi ]]> K\u00e4se \\par}", &text);
        // The temporary Picture lives until the whole call ends, so the raw pointer is valid
        // throughout it.
        f->CreateRotatedImageObject(nullptr, 600, 100, 700, 180, 90, p < 2 ? shared.Get() : Picture(3, 2, uint8_t(p)).Get(),
                                    200, &image);
        YDKPtr<YOMObject> deep = MakeStroke(f, 30, 5, false);
        deep->SetVisible(0);
        YDKPtr<YOMObject> innerGroup;
        f->CreateGroup(nullptr, 10, 10, 60, 60, 0, nullptr, &innerGroup);
        innerGroup->AppendChild(deep);
        innerGroup->AppendChild(MakeStroke(f, 12, 2, true));
        innerGroup->SetAuxValues(5, 6);
        f->CreateGroup(nullptr, 100, 100, 400, 300, 45, nullptr, &group);
        group->AppendChild(innerGroup);
        group->AppendChild(ellipse);
        group->SetMode(3);
        group->SetStyleFlag(9);
        YDKPtr<YOMObject> layer, second;
        f->CreateLayer(nullptr, nullptr, &layer);
        // The ellipse is missing here because it is already a child of `group`.
        for (YOMObject* object : {line.Get(), rect.Get(), polygon.Get(), text.Get(), image.Get(), group.Get()})
            layer->AppendChild(object);
        // Only the first page carries the long stroke and the full metadata, once on an object and
        // once on a layer.
        if (p == 0)
        {
            layer->AppendChild(MakeStroke(f, 10000, 50, true));
            SetEveryValue(f, rect);
            SetEveryValue(f, layer);
        }
        f->CreateLayer(L"{4F1C2A9E-0000-4000-8000-0000000000B0}", nullptr, &second);
        second->AppendChild(MakeStroke(f, 16, 9, false, 1));
        YDKPtr<YOMPage> page;
        // Width and colour change with the page (1024 to 1028), so pages that swap places can be
        // told apart.
        f->CreatePage(nullptr, 1024 + float(p), 768, 0xFFFFFFF0u - uint32_t(p), ListOf({layer.Get(), second.Get()}),
                      &page);
        if (modes[p] != YOM_BACKGROUND_NONE)
        {
            YDKPtr<YOMObject> background;
            f->CreateImageObject(nullptr, 0, 0, shared, &background);
            page->SetBackground(background, modes[p]);
        }
        // Alternates between the two layers: 0, 1, 0, 1, 0.
        page->SetActiveChildIndex(p % 2);
        page->SetMetadata(L"PAGE_NOTE", Str(L"page"), 0);
        pages->AddTail(page);
    }
    YDKPtr<YOMDocument> document;
    f->CreateDocument(L"{4F1C2A9E-0000-4000-8000-0000000000D0}", pages, &document);
    document->SetMetadata(L"ATTACHED_STROKE", MakeStroke(f, 40, 1, true), 0);
    document->SetMetadata(L"SOURCE_FILE", Str(L"/tmp/x.ink"), 3);
    document->FinishBuild();
    // The middle one of five pages, so neither a reset to the first nor a jump to the last passes
    // for it.
    document->SetCurrentPageIndex(2);
    document->PrepareForUse();
    return document;
}

// A second, small lesson for the crash test: other content, other size.
inline YDKPtr<YOMDocument> SmallLesson(YOMObjectFactory* f, uint32_t strokes)
{
    YDKPtr<YOMObject> layer;
    f->CreateLayer(nullptr, nullptr, &layer);
    for (uint32_t i = 0; i < strokes; ++i)
        layer->AppendChild(MakeStroke(f, 16, float(i), true));
    YDKPtr<YOMPage> page;
    f->CreatePage(nullptr, 800, 600, 0xFFFFFFFFu, ListOf({layer.Get()}), &page);
    YDKPtr<YOMDocument> document;
    f->CreateDocument(nullptr, ListOf({page.Get()}), &document);
    document->FinishBuild();
    document->PrepareForUse();
    return document;
}
} // namespace inktest
