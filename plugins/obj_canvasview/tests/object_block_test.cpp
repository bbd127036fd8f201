// The object data block: every kind of object and value goes through and
// comes back equal, a hand-written block matches byte for byte, page-id
// links are cut only in the copy, and bad or hostile blocks fail whole.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>

#include "ClipboardTestSupport.h"
#include "DocumentTestSupport.h"
#include "YDKFacilities.h"
#include "YOMMediaProperties.h"
#include "YOMObjectDataBlock.h"
#include "YOMStructuralDump.h"
#include "YOSFileSystem.h"
#include "YOSSystem.h"
#include "yom/YOMFacets.h"

namespace
{
using cliptest::Bytes;

std::wstring Wide(const std::string& text)
{
    return YDKFromUTF8(text.c_str());
}

// Finds the folder by making it the file system's current directory and asking for that
// directory's path, so a call also moves the current directory as a side effect.
std::string ProcessTemp()
{
    YDKPtr<YOSFileSystem> files;
    YDKPtr<YOSString> current;
    g_oSystem->GetFileSystem(&files);
    files->ChangeDirectory(YOS_FOLDER_TEMP_UNIQUE);
    files->GetCurrentDirectory(&current);
    return YDKToUTF8(current->GetBuffer());
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

// A file that cannot be opened gives an empty string, so a comparison with expected text fails in
// the test and not in here.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Fixture that puts fake media services, and a graphics factory where none is set, into the
// globals the reader and writer work with. The helpers below build objects, turn them into a block
// and read it back, so a test can compare an object with its copy.
class ObjectBlock : public doctest::GraphicsTest
{
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        // Saved before the global may be filled below, so TearDown can put back what was there,
        // null included.
        m_graphicsFactory = g_oGraphicsFactory;
        if (g_oGraphicsFactory.IsNull())
            m_core.Root()->GetInterface(IID_YGSGraphicsFactory, g_oGraphicsFactory.Receive());
        // Bitmap works through g_oGraphicsFactory, so this has to come after the factory is set.
        // The fakes share m_media with the tests, which look in it for the clips that were asked
        // for.
        m_media.preview = Bitmap(32, 24, 0xFF336699u);
        g_oMultimediaFactory.Attach(new cliptest::FakeMediaFactory(m_media));
        g_oMultimediaDevices.Attach(new cliptest::FakeMediaManager(m_media));
        // Both files must be on disk, because the reader refuses a block whose clip path names no
        // regular file.
        m_dir = m_installation.Dir();
        WriteFile(m_dir + "/film.mp4", "film");
        WriteFile(m_dir + "/cached-film.mp4", "cached");
    }
    // The globals outlive the fixture, so the fakes are released and the earlier graphics factory
    // restored before the base class takes its core down.
    void TearDown() override
    {
        g_oMultimediaFactory.Release();
        g_oMultimediaDevices.Release();
        g_oGraphicsFactory = m_graphicsFactory;
        GraphicsTest::TearDown();
    }

    // The picture is one colour with every seventh pixel replaced by half-transparent red that
    // carries its index in the low bits: pixel 7 becomes 0x80FF0007. Lost alpha or shifted pixels
    // therefore show up when pictures are compared. Above 65535 the low 16 bits start again, so
    // pixel 65541 is 0x80FF0005.
    YDKPtr<YGSImage> Bitmap(uint32_t width, uint32_t height, uint32_t argb)
    {
        std::vector<uint32_t> pixels(size_t(width) * height, argb);
        for (size_t i = 0; i < pixels.size(); i += 7)
            pixels[i] = 0x80FF0000u | uint32_t(i);
        YDKPtr<YGSBitmapImage> image;
        g_oGraphicsFactory->CreateBitmapImageFromData(width, height, pixels.data(), &image);
        image->SetFlags(0, 0x30);
        return YDKPtr<YGSImage>(image.Get());
    }
    YDKPtr<YOMObject> Media(const std::string& file)
    {
        cliptest::FakeClip* clip = new cliptest::FakeClip(Wide(m_dir + "/" + file), L"mp4", m_media.preview);
        YDKPtr<YOMObject> object;
        m_factory->CreateRotatedMultimediaObject(300, 300, 400, 380, 5.0f, clip, m_media.preview, 200, &object);
        // Gives up the reference that came with new; from here the multimedia object keeps the
        // clip alive.
        clip->Release();
        return object;
    }
    // Builds a complex shape inside another: a rectangle beside a union of an ellipse and a
    // triangle. The nesting makes the shape code call itself for a member, which a flat union
    // would not do.
    YDKPtr<YOSShape> Union()
    {
        YDKPtr<YOSRectShape> rect;
        YDKPtr<YOSEllipticShape> oval;
        YDKPtr<YOSPolygonShape> polygon;
        YDKPtr<YOSArray> inner, outer;
        YDKPtr<YOSComplexShape> nested, shape;
        const YOSPOINT points[] = {{0, 0}, {10, 0}, {5, 8}};
        g_oGeometryFactory->CreateRectShape(1, 2, 30, 40, nullptr, &rect);
        g_oGeometryFactory->CreateEllipticShape(5, 5, 25, 15, nullptr, &oval);
        g_oGeometryFactory->CreatePolygonShape(points, 3, nullptr, &polygon);
        g_oObjectFactory->CreateArray(&inner);
        inner->Add(oval.Get());
        inner->Add(polygon.Get());
        g_oGeometryFactory->CreateComplexShape(inner, nullptr, &nested);
        g_oObjectFactory->CreateArray(&outer);
        outer->Add(rect.Get());
        outer->Add(nested.Get());
        g_oGeometryFactory->CreateComplexShape(outer, nullptr, &shape);
        return YDKPtr<YOSShape>(shape.Get());
    }
    // An object carrying every kind of value, a step and an option.
    YDKPtr<YOMObject> Decorated()
    {
        YDKPtr<YOMObject> object = Rect();
        // The accented letter lies outside ASCII, so text cut down to seven bits would not compare
        // equal afterwards.
        object->SetMetadata(L"S", String(L"text \u00e9"), 0);
        // An empty string is a value of its own and must come back as one, not as an absent key.
        object->SetMetadata(L"EMPTY", String(L""), 0);
        YDKPtr<YOSObject> xml;
        EXPECT_TRUE(SetPropertyValueFromString(YOM_PROPERTY_TYPE_XML, String(L"<A b=\"1\"><C/></A>"), &xml));
        object->SetMetadata(L"X", xml, 0);
        YDKPtr<YOSData> data;
        // The third byte is zero and the length is given as 4, so code that treated the data as a
        // C string would keep two bytes and fail the comparison.
        g_oObjectFactory->CreateData("\x01\x02\x00\x03", 4, 0, &data);
        object->SetMetadata(L"D", data, 0);
        object->SetMetadata(L"SH", Union(), 0);
        YDKPtr<YOSArray> array;
        g_oObjectFactory->CreateArray(&array);
        array->Add(String(L"one").Get());
        array->Add(data.Get());
        object->SetMetadata(L"AR", array, 0);
        // This one ellipse is used twice, as a member of the list LI and directly as the value OB,
        // so an object is read both inside a container value and on its own.
        YDKPtr<YOMObject> inner;
        m_factory->CreateEllipse(nullptr, 1, 2, 3, 4, 0.0f, 1.0f, 0xFF000000u, 0, 0xFFFFFFFFu, 255, &inner);
        object->SetMetadata(L"LI", List({String(L"a").Get(), inner.Get()}), 0);
        object->SetMetadata(L"OB", inner, 0);
        // This clip has no preview picture, unlike those from Media, so a null preview passes
        // through the block as well.
        cliptest::FakeClip* clip = new cliptest::FakeClip(Wide(m_dir + "/film.mp4"), L"mp4", nullptr);
        object->SetMetadata(L"CL", clip, 0);
        clip->Release();
        YDKPtr<YOMAnimation> animation;
        object->QueryInterface(IID_YOMAnimation, animation.Receive());
        const YOM_TRANSITION step{7, YOM_EFFECT_MOTION, 0, 0.5f, 1.0f, 0, 20.0f};
        EXPECT_TRUE(animation->Add(YOM_ANIMATION_ON_CLICK, 0xFFFFFFFFu, &step));
        animation->SetOption(7, 3);
        return object;
    }
    // A page of every kind of object, with a background, a transition and
    // region areas.
    YDKPtr<YOMPage> FixturePage()
    {
        // The objects are made one by one here and joined into two layers further down. Their
        // order in the first layer matters: tests fetch the decorated rectangle as child 1.
        YDKPtr<YOMObject> line, ellipse, stroke, polygon, text, raw, encoded, group, inGroup, strokeInGroup;
        const YOSPOINT points[] = {{10, 10}, {20, 30}, {40, 15}, {55, 60}};
        m_factory->CreateLine(nullptr, 10, 20, 110, 70, 3.0f, 0xFF112233u, 2, YOM_LINE_END_END, 250, &line);
        m_factory->CreateEllipse(nullptr, 50, 60, 150, 120, 30.0f, 2.0f, 0xFF445566u, 1, 0x80FFEEDDu, 128, &ellipse);
        m_factory->CreateStroke(nullptr, 10, 10, 55, 60, 0.0f, points, 4, 4.0f, 0xFF0000FFu, 0, YOM_COLOR_NONE, 255,
                                &stroke);
        m_factory->CreatePolygon(nullptr, 10, 10, 55, 60, 10.0f, points, 4, 1.5f, 0xFF00FF00u, 3, 0xFF0000FFu, 255,
                                 &polygon);
        m_factory->CreateRotatedText(nullptr, 200, 20, 400, 80, 0.0f, 1.0f, 0xFF000000u, 0, 0, 255,
                                     L"{\\rtf1\\ansi hello}", &text);
        // The two pictures take different ways through the block: 40 x 30 = 1200 pixels travel
        // raw, while the next one, 600 x 400 = 240000, is over the limit of 200000 and travels
        // encoded.
        m_factory->CreateRotatedImageObject(nullptr, 0, 200, 40, 230, 0.0f, Bitmap(40, 30, 0xFFFF8800u), 255, &raw);
        m_factory->CreateRotatedImageObject(nullptr, 500, 200, 1000, 600, 15.0f, Bitmap(600, 400, 0xFF00FF88u),
                                            180, &encoded);
        m_factory->CreateRectangle(nullptr, 620, 420, 700, 500, 0.0f, 1.0f, 0xFF000000u, 0, 0xFF123456u, 255,
                                   &inGroup);
        // The points lie inside the rectangle given to the group, and the stroke goes in beside a
        // rectangle, so the group has children of two types.
        const YOSPOINT grouped[] = {{610, 410}, {620, 430}, {640, 415}, {655, 460}};
        m_factory->CreateStroke(nullptr, 610, 410, 655, 460, 0.0f, grouped, 4, 2.0f, 0xFF0000FFu, 0, YOM_COLOR_NONE,
                                255, &strokeInGroup);
        m_factory->CreateGroup(nullptr, 600, 400, 720, 520, 20.0f, List({inGroup.Get(), strokeInGroup.Get()}),
                               &group);
        YDKPtr<YOMObject> layer = Layer({line.Get(), Decorated().Get(), ellipse.Get(), stroke.Get(), polygon.Get(),
                                         text.Get(), raw.Get(), encoded.Get(), Media("film.mp4").Get(),
                                         Media("cached-film.mp4").Get(), group.Get()});
        YDKPtr<YOMObject> second = Layer({Rect().Get()});
        YDKPtr<YOMPage> page;
        m_factory->CreatePage(nullptr, 1366, 768, 0xFFEEEEEEu, List({layer.Get(), second.Get()}), &page);
        page->SetActiveChildIndex(0);
        YDKPtr<YOMObject> background;
        m_factory->CreateRotatedImageObject(nullptr, 0, 0, 64, 48, 0.0f, Bitmap(64, 48, 0xFF0000FFu), 255,
                                            &background);
        EXPECT_TRUE(page->SetBackground(background, YOM_BACKGROUND_TILE));
        page->SetMetadata(L"NAME", String(L"first"), 0);
        YDKPtr<YOMAnimation> animation;
        page->QueryInterface(IID_YOMAnimation, animation.Receive());
        const YOM_TRANSITION fade{3, YOM_EFFECT_TRANSPARENCY, 1, 0.0f, 2.0f, 10, 0.0f};
        EXPECT_TRUE(animation->Add(YOM_ANIMATION_TRANSITION, 0xFFFFFFFFu, &fade));
        YDKPtr<YOMRegion> region;
        EXPECT_TRUE(page->QueryInterface(IID_YOMRegion, region.Receive()));
        YDKPtr<YOSRectShape> box;
        g_oGeometryFactory->CreateRectShape(100, 100, 300, 200, nullptr, &box);
        // Two areas with different layouts make their order visible: the test expects the vertical
        // one at the head of the list. Both hold items 11 and 12, and item 12 is looked up by its
        // id and not by its position.
        for (uint32_t flags : {YOM_AREA_LAYOUT_TILE_VERTICAL, YOM_AREA_LAYOUT_TILE_HORIZONTAL})
        {
            YDKPtr<YOMRegionArea> area;
            EXPECT_TRUE(m_factory->CreateRegionArea(box, String(L"name"), String(L"value"), flags, &area));
            area->AddItem(11, 1, 2);
            area->AddItem(12, 3, 4);
            region->AddArea(area);
        }
        return page;
    }

    std::vector<uint8_t> Block(std::initializer_list<YOSInterface*> objects, uint32_t kinds = 1, uint32_t tag = 0)
    {
        std::vector<uint8_t> block;
        YOMWriteObjectBlock(kinds, tag, List(objects), &block);
        return block;
    }
    // Returns the objects, or null when the block is refused; the kinds and the tag are dropped. A
    // caller that passes no flag can therefore tell failure by the null list.
    static YDKPtr<YOSList> Read(const std::vector<uint8_t>& block, bool* fine = nullptr)
    {
        uint32_t kinds = 0, tag = 0;
        YDKPtr<YOSList> objects;
        const bool read = YOMReadObjectBlock(block.data(), block.size(), &kinds, &tag, &objects);
        if (fine != nullptr)
            *fine = read;
        // Checked on each read in these tests that goes through this helper: a refused block must
        // not hand out a partly filled list.
        EXPECT_TRUE(read || objects.IsNull());
        return objects;
    }
    // Gives null for a null list, an empty list or a head that is no YOMObject, so
    // First(Read(...)) needs one null check. The result holds its own reference and outlives the
    // temporary list, which goes at the end of the statement.
    static YDKPtr<YOMObject> First(YOSList* list)
    {
        YOSInterface* head = nullptr;
        YDKPtr<YOMObject> object;
        if (list != nullptr && list->GetHead(&head))
            head->QueryInterface(IID_YOMObject, object.Receive());
        return object;
    }
    // The count and the fetches pass the same first argument, so the indices run over the same set
    // of steps. The object must support YOMAnimation, as the pointer is used without a check.
    static std::vector<YOM_TRANSITION> Steps(YOMObject* object)
    {
        YDKPtr<YOMAnimation> animation;
        object->QueryInterface(IID_YOMAnimation, animation.Receive());
        std::vector<YOM_TRANSITION> steps(animation->GetCount(0x7fffffff));
        for (uint32_t i = 0; i < steps.size(); ++i)
            animation->GetAt(0x7fffffff, i, &steps[i]);
        return steps;
    }

    cliptest::MediaState m_media;
    // The value of g_oGraphicsFactory from before SetUp, possibly null.
    YDKPtr<YGSGraphicsFactory> m_graphicsFactory;
    std::string m_dir;
};

// Compares the raw bytes, so floats must match bit for bit: 0.0 and -0.0 would differ. Empty
// vectors are settled first, since their data pointer may be null and memcmp must not be given
// one.
bool SameSteps(const std::vector<YOM_TRANSITION>& a, const std::vector<YOM_TRANSITION>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0);
}

// Writes a full page and a stroke collection as one block, then compares the copies in two ways:
// by structural dump, and by hand for what the dump does not show.
TEST_F(ObjectBlock, EveryKindAndValueComesBackEqual)
{
    YDKPtr<YOMPage> page = FixturePage();
    YDKPtr<YOMObject> loose, strokeCollection;
    const YOSPOINT points[] = {{1, 1}, {9, 9}};
    m_factory->CreateStroke(nullptr, 1, 1, 9, 9, 0.0f, points, 2, 1.0f, 0xFF000000u, 0, YOM_COLOR_NONE, 255, &loose);
    // A stroke collection is not among the page's contents, so it goes into the block as a second
    // top-level object.
    m_factory->CreateStrokeCollection(nullptr, List({loose.Get()}), &strokeCollection);
    ASSERT_FALSE(strokeCollection.IsNull());
    // Kinds 2 and tag 77 differ from the defaults of Block and from the zeros the variables below
    // start with, so finding them again proves they were read from the block.
    const std::vector<uint8_t> block = Block({page.Get(), strokeCollection.Get()}, 2, 77);

    uint32_t kinds = 0, tag = 0;
    YDKPtr<YOSList> objects;
    ASSERT_TRUE(YOMReadObjectBlock(block.data(), block.size(), &kinds, &tag, &objects));
    EXPECT_EQ(2u, kinds);
    EXPECT_EQ(77u, tag);
    ASSERT_EQ(2u, objects->GetCount());
    YDKPtr<YOMObject> copy = First(objects);
    EXPECT_EQ(YOMStructuralDump(page), YOMStructuralDump(copy));
    YOSInterface* tail = nullptr;
    objects->GetTail(&tail);
    YDKPtr<YOMObject> collection;
    tail->QueryInterface(IID_YOMObject, collection.Receive());
    EXPECT_EQ(YOM_OBJECT_STROKE_COLLECTION, collection->GetType());
    EXPECT_EQ(YOMStructuralDump(strokeCollection), YOMStructuralDump(collection));

    // What the dump leaves out: steps, options, areas, shapes, XML, clips.
    EXPECT_TRUE(SameSteps(Steps(page), Steps(copy)));
    // Walks to the same place in both trees: layer 0 of the page, then child 1, which is where
    // FixturePage put the decorated rectangle.
    YDKPtr<YOMObject> layer, decorated, copyLayer, copyDecorated;
    page->GetChild(0, &layer);
    layer->GetChild(1, &decorated);
    copy->GetChild(0, &copyLayer);
    copyLayer->GetChild(1, &copyDecorated);
    EXPECT_TRUE(SameSteps(Steps(decorated), Steps(copyDecorated)));
    YDKPtr<YOMAnimation> animation;
    copyDecorated->QueryInterface(IID_YOMAnimation, animation.Receive());
    // Decorated set option 7 to 3; options are stored beside the steps, so equal steps alone would
    // not prove this.
    EXPECT_EQ(3u, animation->GetOption(7));
    // These are the keys Decorated sets, one for each kind of value. A new kind of value needs a
    // key there and in this list, or it goes unchecked.
    for (const wchar_t* key : {L"S", L"EMPTY", L"X", L"D", L"SH", L"AR", L"LI", L"OB", L"CL"})
    {
        SCOPED_TRACE(YDKToUTF8(key));
        YDKPtr<YOSObject> original, read;
        ASSERT_TRUE(decorated->GetMetadata(key, &original));
        ASSERT_TRUE(copyDecorated->GetMetadata(key, &read));
        // Compare returns 0 for equal values. It is asked of the original, so the original's type
        // decides what equality means.
        EXPECT_EQ(0, original->Compare(read));
    }
    YDKPtr<YOMRegion> region;
    ASSERT_TRUE(copy->QueryInterface(IID_YOMRegion, region.Receive()));
    YDKPtr<YOSList> areas;
    ASSERT_TRUE(region->GetAreas(&areas));
    ASSERT_EQ(2u, areas->GetCount());
    YOSInterface* head = nullptr;
    areas->GetHead(&head);
    YDKPtr<YOMRegionArea> area;
    head->QueryInterface(IID_YOMRegionArea, area.Receive());
    uint32_t v1 = 0, v2 = 0;
    // Item 12 was added with the values 3 and 4, after item 11 with 1 and 2, so a mix-up of the
    // items or of the two values would show.
    EXPECT_TRUE(area->GetItem(12, &v1, &v2));
    EXPECT_EQ(std::make_pair(3u, 4u), std::make_pair(v1, v2));
    EXPECT_EQ(YOM_AREA_LAYOUT_TILE_VERTICAL, area->GetLayout());
    // The clip kept by id came back through the id, the other by its file.
    EXPECT_EQ(1u, m_media.byId.size());
}

// Spells out the block for one rectangle by hand. A round trip cannot notice a change of layout
// made in both writer and reader; this comparison can.
TEST_F(ObjectBlock, GoldenBlockMatchesByteForByte)
{
    YDKPtr<YOMObject> rect;
    m_factory->CreateRectangle(nullptr, 10, 20, 110, 70, 0.0f, 2.0f, 0xFF0000FFu, 1, 0xFF00FF00u, 200, &rect);
    rect->SetMetadata(L"NAME", String(L""), 0);
    Bytes golden;
    // The header is three 32-bit numbers, kinds 1, tag 5 and one object, so the first record
    // starts at byte 12.
    golden.U32(1).U32(5).U32(1);
    // With the next line this is the fixed part of 53 bytes: type 4, corners and angle 20, two
    // zero words 8, line width, colour, style, ends and fill 20, and the opacity in 1.
    golden.U32(YOM_OBJECT_RECTANGLE).F32(10).F32(20).F32(110).F32(70).F32(0).U32(0).U32(0);
    golden.F32(2.0f).U32(0xFF0000FFu).U32(1).U32(rect->GetLineEnds()).U32(0xFF00FF00u).Byte(200);
    // One metadata entry: its key, the type tag of the value, then the value. A string is stored
    // as a count that includes the terminator, followed by the characters, so the empty string is
    // the count 1 and a single 0.
    golden.U32(1).Text(L"NAME").Tag(IID_YOSString).U32(1).U32(0);
    golden.U32(0).U32(0).U32(0);
    EXPECT_EQ(golden.bytes, Block({rect.Get()}, 1, 5));
    std::ofstream(m_dir + "/golden.block", std::ios::binary)
        .write(reinterpret_cast<const char*>(golden.bytes.data()), std::streamsize(golden.bytes.size()));

    // The empty string reads back as an empty string; a line keeps both ends.
    YDKPtr<YOMObject> back = First(Read(golden.bytes));
    ASSERT_FALSE(back.IsNull());
    EXPECT_EQ(YOMStructuralDump(rect), YOMStructuralDump(back));
    YDKPtr<YOMObject> line;
    // The line runs from its higher corner to its lower one. A reader that sorted the corners
    // would return 10,20 first and turn the line round.
    m_factory->CreateLine(nullptr, 110, 70, 10, 20, 1.0f, 0xFF000000u, 0, 3, 255, &line);
    YDKPtr<YOMObject> lineBack = First(Read(Block({line.Get()})));
    ASSERT_FALSE(lineBack.IsNull());
    YOSPOINT a{}, b{};
    float angle = 0;
    lineBack->GetGeometry(&a, &b, &angle);
    EXPECT_EQ(110.0f, a.x);
    EXPECT_EQ(70.0f, a.y);
    EXPECT_EQ(10.0f, b.x);
    EXPECT_EQ(20.0f, b.y);
    EXPECT_EQ(3u, lineBack->GetLineEnds());
}

TEST_F(ObjectBlock, LargeImagesTravelEncoded)
{
    // 400 x 500 = 200000 pixels raw; 489 x 409 = 200001 encoded as PNG.
    const struct
    {
        uint32_t width, height;
        uint8_t encoded;
    } cases[] = {{400, 500, 0}, {489, 409, 1}};
    // The two sizes sit on either side of the limit, so a change from "more than 200000" to
    // "200000 or more" would make the first case fail.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        YDKPtr<YOMObject> image;
        m_factory->CreateRotatedImageObject(nullptr, 0, 0, 40, 30, 0.0f, Bitmap(c.width, c.height, 0xFF204060u), 255,
                                            &image);
        std::vector<uint8_t> record;
        // The record is written without the block header, so offsets count from the start of the
        // object itself.
        ASSERT_TRUE(YOMWriteObjectRecord(image, &record));
        // Fixed part (53), three zero counts (12), then the image record.
        ASSERT_GT(record.size(), 66u);
        // The fixed part and the three counts take 53 + 12 = 65 bytes, so index 65 is the first
        // byte of the picture: 0 for raw pixels, 1 for encoded ones.
        EXPECT_EQ(c.encoded, record[65]);
        if (c.encoded)
        {
            // Raw pixels would need four bytes each, 800004 for 489 x 409. Staying below one byte
            // a pixel shows that the flag is matched by data that really is compressed.
            EXPECT_LT(record.size(), size_t(c.width) * c.height);
        }
        YDKPtr<YOMObject> back = First(Read(Block({image.Get()})));
        ASSERT_FALSE(back.IsNull());
        YDKPtr<YGSImage> original, copy;
        image->GetImage(&original);
        back->GetImage(&copy);
        EXPECT_EQ(c.width, copy->GetWidth());
        EXPECT_EQ(c.height, copy->GetHeight());
        // PNG keeps pixels exactly, so both ways must give back an equal picture, alpha included.
        EXPECT_EQ(0, original->Compare(copy));
    }
    // A recording (a picture pasted in this process) travels as its picture.
    for (uint32_t side : {100u, 500u})
    {
        // The two sides reach both ways of storing: 100 x 100 = 10000 pixels stay raw, 500 x 500 =
        // 250000 are encoded.
        YDKPtr<YGSGraphics> recording;
        ASSERT_TRUE(g_oGraphicsFactory->CreateGroupGraphics(side, side, &recording));
        recording->FillRectangle(0, 0, float(side), float(side), 0xFF00FF00u);
        YDKPtr<YGSImage> picture;
        ASSERT_TRUE(recording->QueryInterface(IID_YGSImage, picture.Receive()));
        YDKPtr<YOMObject> image;
        m_factory->CreateRotatedImageObject(nullptr, 0, 0, 40, 30, 0.0f, picture, 255, &image);
        YDKPtr<YOMObject> back = First(Read(Block({image.Get()})));
        ASSERT_FALSE(back.IsNull()) << side;
        YDKPtr<YGSImage> copy;
        back->GetImage(&copy);
        EXPECT_EQ(side, copy->GetWidth());
        std::vector<uint32_t> pixels(size_t(side) * side);
        YDKPtr<YGSBitmapImage> bitmap;
        // The copy must be a bitmap even though the source was a recording, as its pixels are read
        // next.
        ASSERT_TRUE(copy->QueryInterface(IID_YGSBitmapImage, bitmap.Receive()));
        bitmap->GetPixelData(pixels.data());
        // The index is the first pixel of the middle row: for side 100 it is 5000, row 50, column
        // 0. A picture that was never drawn would not hold the green fill there.
        EXPECT_EQ(0xFF00FF00u, pixels[size_t(side) * side / 2]) << side;
    }
}

TEST_F(ObjectBlock, OnlyTheCopyLosesItsPageId)
{
    const struct
    {
        const wchar_t* link;
        const wchar_t* copied;
    } cases[] = {{L"page://0x1A2B", YOM_BLOCK_NO_PAGE_LINK},
                 {L"page://next", L"page://next"},
                 {L"file:///tmp/notes.pdf", L"file:///tmp/notes.pdf"},
                 {L"file://./notes.pdf", L"file://./notes.pdf"}};
    // A page id is replaced by a fixed link in the copy, while the relative page link and both
    // file links pass unchanged.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(YDKToUTF8(c.link));
        YDKPtr<YOMObject> source = Rect(c.link);
        YDKPtr<YOMObject> back = First(Read(Block({source.Get()})));
        ASSERT_FALSE(back.IsNull());
        EXPECT_EQ(std::wstring(c.copied), Link(back));
        // The source is checked after the write, since changing the link in place would alter the
        // object the user still has on the page.
        EXPECT_EQ(std::wstring(c.link), Link(source));
    }
}

TEST_F(ObjectBlock, DocumentsAndSelectionsAreLeftOutOfTheCounts)
{
    YDKPtr<YOMDocument> document = Document({Page().Get()});
    YDKPtr<YOMObject> rect = Rect();
    // The document stands before and after the rectangle, so leaving it out must work at the head
    // and at the tail, and the count must describe what was written and not the list's length of
    // 3.
    const std::vector<uint8_t> block = Block({document.Get(), rect.Get(), document.Get()});
    uint32_t count = 0;
    // The count follows kinds and tag, four bytes each, and so begins at byte 8.
    std::memcpy(&count, block.data() + 8, 4);
    EXPECT_EQ(1u, count);
    YDKPtr<YOSList> objects = Read(block);
    ASSERT_FALSE(objects.IsNull());
    EXPECT_EQ(1u, objects->GetCount());
    // A value of no known type leaves its key out, and the count with it.
    YDKPtr<YOSMap> map;
    // The reader fails a whole block at a map's type tag, as the "unknown tag" case of
    // BadBlocksFailWhole shows. The writer therefore has to drop the entry, or one such value
    // would cost the user the whole copy.
    g_oObjectFactory->CreateMap(&map);
    rect->SetMetadata(L"MAP", map, 0);
    rect->SetMetadata(L"KEPT", String(L"yes"), 0);
    YDKPtr<YOMObject> back = First(Read(Block({rect.Get()})));
    ASSERT_FALSE(back.IsNull());
    YDKPtr<YOSObject> value;
    EXPECT_FALSE(back->GetMetadata(L"MAP", &value));
    EXPECT_TRUE(back->GetMetadata(L"KEPT", &value));
}

// Cuts a good block at each length, then tries hand-written blocks that break one rule or another.
// A refusal must give no list at all, even if earlier objects had already been read.
TEST_F(ObjectBlock, BadBlocksFailWhole)
{
    YDKPtr<YOMObject> rect = Rect();
    rect->SetMetadata(L"NAME", String(L"x"), 0);
    const std::vector<uint8_t> good = Block({rect.Get(), Media("film.mp4").Get()});
    bool fine = false;
    // Proves first that the full block reads, otherwise the refused prefixes below would say
    // nothing.
    EXPECT_FALSE(Read(good, &fine).IsNull());
    ASSERT_TRUE(fine);
    // Runs from the empty block to one byte short, so the cut falls inside each field once,
    // including those of the media record at the end.
    for (size_t size = 0; size < good.size(); ++size)
    {
        const std::vector<uint8_t> prefix(good.begin(), good.begin() + std::ptrdiff_t(size));
        EXPECT_TRUE(Read(prefix, &fine).IsNull()) << size;
        EXPECT_FALSE(fine) << size;
    }

    auto header = [](uint32_t count) { return Bytes().U32(1).U32(0).U32(count); };
    // Builds containers of one element each around a single string. Depth 2 gives tag, 1, tag, 1,
    // then the string.
    auto nested = [](const YOSIID& tag, int depth) {
        Bytes value;
        for (int i = 0; i < depth; ++i)
            value.Tag(tag).U32(1);
        return value.Tag(IID_YOSString).Text(L"deep");
    };
    // Each group announces one child, and the next record is that child, so the reader has to go
    // one level deeper for each of the 100 groups.
    Bytes deepGroups = header(1);
    for (int i = 0; i < 100; ++i)
        deepGroups.Record(YOM_OBJECT_GROUP, 0, 0, 10, 10).NoExtras().U32(1);
    deepGroups.Record(YOM_OBJECT_RECTANGLE, 0, 0, 10, 10).NoExtras().U32(0);
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    // A stroke of `count` points, one of them (at `at`) replaced.
    auto stroke = [](uint32_t count, uint32_t at, YOSPOINT bad) {
        Bytes record;
        record.Record(YOM_OBJECT_STROKE, 0, 0, 10, 10).NoExtras().U32(count);
        // An index at or beyond the count replaces nothing, so stroke(3, 9, {}) is an ordinary
        // stroke through 0,0, 1,1 and 2,2.
        for (uint32_t i = 0; i < count; ++i)
        {
            const YOSPOINT point = i == at ? bad : YOSPOINT{float(i), float(i)};
            record.F32(point.x).F32(point.y);
        }
        return record.U32(0);
    };
    // The given child comes second, after a good stroke of three points. The failure thus arrives
    // when the container already has a child, which must be dropped with it.
    auto container = [&stroke](uint32_t type, const Bytes& child) {
        return Bytes().Record(type, 0, 0, 10, 10).NoExtras().U32(2).Append(stroke(3, 9, {})).Append(child).U32(0);
    };
    // This page has a size of 10 x 10, unlike the one in "page without size", so in a layer it is
    // its place that has it refused.
    const Bytes page = Bytes().Record(YOM_OBJECT_PAGE, 0, 0, 10, 10).NoExtras().U32(0).Byte(0).U32(0).U32(0);
    const Bytes box = Bytes().Record(YOM_OBJECT_RECTANGLE, 0, 0, 1, 1).NoExtras().U32(0);
    // Several counts are chosen for what they do in 32-bit arithmetic: 0x10000 x 0x10000 pixels
    // and 0x40000000 entries of four bytes both wrap to 0, and 0xFFFFFFF0 plus an offset of 0x20
    // wraps to 0x10. A bound checked after such a wrap would let them through.
    const struct
    {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"NaN first point", header(1).Append(stroke(50, 0, {nan, 0}))},
        {"infinite point in the middle", header(1).Append(stroke(50, 25, {0, inf}))},
        {"-infinite last point of an odd count", header(1).Append(stroke(3, 2, {-inf, 0}))},
        {"NaN point of a stroke in a layer", header(1).Append(container(YOM_OBJECT_LAYER, stroke(7, 6, {0, nan})))},
        {"page in a layer", header(1).Append(container(YOM_OBJECT_LAYER, page))},
        {"rectangle in a stroke collection", header(1).Append(container(YOM_OBJECT_STROKE_COLLECTION, box))},
        {"more objects than bytes", header(3).Record(YOM_OBJECT_RECTANGLE, 0, 0, 1, 1).NoExtras().U32(0)},
        {"unknown type", header(1).Record(0x4000, 0, 0, 1, 1).NoExtras().U32(0)},
        {"unknown tag", header(1).Record(YOM_OBJECT_RECTANGLE, 0, 0, 1, 1).U32(1).Text(L"K").Tag(IID_YOSMap).U32(0)},
        {"NaN corner", header(1).Record(YOM_OBJECT_RECTANGLE, nan, 0, 1, 1).NoExtras().U32(0)},
        {"negative line width",
         header(1).U32(2).F32(0).F32(0).F32(1).F32(1).F32(0).U32(0).U32(0).F32(-1).U32(0).U32(0).U32(0).U32(0).Byte(
             255)},
        {"zero-size image", header(1).Record(YOM_OBJECT_IMAGE, 0, 0, 1, 1).NoExtras().Byte(0).U32(0).U32(5).U32(0)},
        {"pixels beyond the block",
         header(1).Record(YOM_OBJECT_IMAGE, 0, 0, 1, 1).NoExtras().Byte(0).U32(0x10000).U32(0x10000).U32(0)},
        {"encoded length beyond the block",
         header(1).Record(YOM_OBJECT_IMAGE, 0, 0, 1, 1).NoExtras().Byte(1).Text(L"png").U32(0xFFFFFFF0u)},
        {"huge metadata count", header(1).Record(YOM_OBJECT_RECTANGLE, 0, 0, 1, 1).U32(0x40000000u)},
        {"huge string count", header(1).Record(YOM_OBJECT_TEXT, 0, 0, 1, 1).NoExtras().U32(0x7FFFFFFFu)},
        {"page without size", header(1).Record(YOM_OBJECT_PAGE, 0, 0, 0, 0).NoExtras().U32(17).Byte(0).U32(0)},
        {"100-deep values",
         header(1).Record(YOM_OBJECT_RECTANGLE, 0, 0, 1, 1).U32(1).Text(L"K").Append(nested(IID_YOSArray, 100))},
        {"100-deep groups", deepGroups},
    };
    // Read sets the flag on each call, so it needs no reset between the cases.
    for (const auto& c : cases)
    {
        EXPECT_TRUE(Read(c.bytes.bytes, &fine).IsNull()) << c.name;
        EXPECT_FALSE(fine) << c.name;
    }
    // The same containers of strokes alone are read, children in order.
    for (uint32_t type : {uint32_t(YOM_OBJECT_LAYER), uint32_t(YOM_OBJECT_STROKE_COLLECTION)})
    {
        // The counterpart to the container cases above: the same layout with strokes as children
        // has to be accepted, which ties those refusals to the bad child and not to the
        // container's layout.
        YDKPtr<YOMObject> read = First(Read(header(1).Append(container(type, stroke(5, 9, {}))).bytes, &fine));
        ASSERT_FALSE(read.IsNull()) << type;
        EXPECT_TRUE(fine);
        ASSERT_EQ(2u, read->GetChildCount());
        YDKPtr<YOMObject> second;
        ASSERT_TRUE(read->GetChild(1, &second));
        // The first child has three points and the second five, so finding 5 at index 1 shows that
        // the order was kept.
        EXPECT_EQ(5u, second->GetPointCount());
    }
    // 60 levels are still read.
    Bytes shallow = header(1).Record(YOM_OBJECT_RECTANGLE, 0, 0, 1, 1).U32(1).Text(L"K");
    shallow.Append(nested(IID_YOSList, 60)).U32(0).U32(0).U32(0);
    // Together with the 100-deep case this brackets the depth limit without fixing it: a limit
    // moved below 60 or above 100 makes the test fail.
    EXPECT_FALSE(Read(shallow.bytes, &fine).IsNull());
    EXPECT_TRUE(fine);
}

TEST_F(ObjectBlock, AttachmentsComeOnlyFromOurTemporaryFolders)
{
    const std::string temp = ProcessTemp();
    // HOME must be set, as a std::string cannot be built from a null pointer. The test creates a
    // folder and a file below it.
    const std::string home = std::getenv("HOME");
    ::mkdir((home + "/.ssh").c_str(), 0700);
    WriteFile(home + "/.ssh/id_test", "secret");
    WriteFile(temp + "/notes.txt", "notes");
    ::symlink((home + "/.ssh").c_str(), (temp + "/keys").c_str());
    ::symlink((home + "/.ssh/id_test").c_str(), (temp + "/key").c_str());
    // Reads a rectangle whose one metadata value is an attachment, with folder 1 for a directory
    // and 0 for a file. It returns the path of the copy the reader made, or an empty string if the
    // attachment was refused.
    auto attached = [&](const std::string& path, uint8_t folder) {
        Bytes block;
        block.U32(1).U32(0).U32(1).Record(YOM_OBJECT_RECTANGLE, 0, 0, 1, 1).U32(1).Text(L"AT");
        block.Tag(IID_YOMAttachment).Byte(folder).Text(Wide(path)).U32(0).U32(0).U32(0);
        YDKPtr<YOMObject> object = First(Read(block.bytes));
        YDKPtr<YOSObject> value;
        YDKPtr<YOMAttachment> attachment;
        YDKPtr<YOSString> copied;
        // A refused attachment costs just that value. This differs from malformed data, which
        // fails the whole block.
        EXPECT_FALSE(object.IsNull()) << path << ": a refused attachment leaves the object";
        if (!object.IsNull() && object->GetMetadata(L"AT", &value) &&
            value->QueryInterface(IID_YOMAttachment, attachment.Receive()) && attachment->GetPath(&copied))
            return YDKToUTF8(copied->GetBuffer());
        return std::string();
    };
    EXPECT_EQ("", attached(home + "/.ssh/id_test", 0));
    EXPECT_EQ("", attached(home + "/.ssh", 1));
    // This link and the next lie inside the temporary folder but point out of it, so the place a
    // path resolves to has to decide, not the path as written.
    EXPECT_EQ("", attached(temp + "/keys", 1));
    EXPECT_EQ("", attached(temp + "/key", 0));
    // The text begins with the temporary folder's path, yet the two dots lead out of it, so
    // comparing beginnings of strings would not be enough.
    EXPECT_EQ("", attached(temp + "/../" + "escape", 0));
    EXPECT_EQ("", attached("/", 1));

    const std::string copy = attached(temp + "/notes.txt", 0);
    // The attachment then points to a copy in a numbered folder and not to the file named in the
    // block.
    EXPECT_NE(std::string::npos, copy.find("/clipboard/attachment_")) << copy;
    EXPECT_EQ("notes", ReadFile(copy));
    // A folder holding a link out is refused whole; a plain one is copied.
    ::mkdir((temp + "/lesson").c_str(), 0700);
    WriteFile(temp + "/lesson/a.txt", "a");
    const std::string folder = attached(temp + "/lesson", 1);
    EXPECT_EQ("a", ReadFile(folder + "/a.txt"));
    ::symlink((home + "/.ssh").c_str(), (temp + "/lesson/out").c_str());
    // The same folder was accepted a moment ago; the added link is the one difference.
    EXPECT_EQ("", attached(temp + "/lesson", 1));

    // Folders are numbered on; after 1,000 taken names the paste gives up.
    auto number = [](const std::string& path) {
        // The text searched for is 12 characters long, so the digits start at offset 12, and atoi
        // stops at the next slash: "/attachment_3/notes.txt" gives 3. A path without it, such as
        // the empty one of a refusal, gives -1.
        const size_t at = path.find("/attachment_");
        return at == std::string::npos ? -1 : std::atoi(path.c_str() + at + 12);
    };
    const int first = number(attached(temp + "/notes.txt", 0));
    EXPECT_EQ(first + 1, number(attached(temp + "/notes.txt", 0)));
    // Names already taken by the earlier copies make mkdir fail, which does no harm here, as the
    // name just has to exist. Afterwards the numbers from 0 up to the limit are all in use.
    for (int n = 0; n < int(YOM_BLOCK_ATTACHMENT_FOLDERS); ++n)
        ::mkdir((temp + "/clipboard/attachment_" + std::to_string(n)).c_str(), 0700);
    EXPECT_EQ("", attached(temp + "/notes.txt", 0));
}

TEST_F(ObjectBlock, ClipsMustNameRegularFiles)
{
    // Opening a pipe for reading waits until somebody opens it for writing, and nobody does here.
    // The reader therefore has to look at the kind of file before it opens it.
    const std::string fifo = m_dir + "/pipe.mp4";
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    auto media = [&](const std::string& path) {
        Bytes block;
        block.U32(1).U32(0).U32(1).Record(YOM_OBJECT_MULTIMEDIA, 0, 0, 10, 10).NoExtras();
        block.Byte(0).Text(L"mp4");
        // The path is written out by hand as a block string: the count includes the terminator and
        // each character takes four bytes, so "a.mp4" would be 6, five characters and a 0.
        const std::wstring wide = Wide(path);
        block.U32(uint32_t(wide.size() + 1));
        for (wchar_t c : wide)
            block.U32(uint32_t(c));
        block.U32(0).Byte(0).U32(2).U32(1).U32(0).U32(0xFF000000u).U32(0xFFFFFFFFu).U32(0);
        return block.bytes;
    };
    // The time covers the pipe, the endless device and a path without a file; the bound is wide so
    // that a slow machine does not fail it.
    const auto start = std::chrono::steady_clock::now();
    bool fine = true;
    EXPECT_TRUE(Read(media(fifo), &fine).IsNull());
    EXPECT_FALSE(fine);
    EXPECT_TRUE(Read(media("/dev/zero"), &fine).IsNull());
    EXPECT_TRUE(Read(media(m_dir + "/missing.mp4"), &fine).IsNull());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_FALSE(Read(media(m_dir + "/film.mp4"), &fine).IsNull());
    EXPECT_TRUE(fine);
    // A container entry names its container's file.
    YDKPtr<YOMObject> entry = First(Read(media(m_dir + "/film.mp4::clips/a.mp4")));
    ASSERT_FALSE(entry.IsNull());
    // The factory must still be given the whole path, entry included, although the check looked at
    // the container's file.
    EXPECT_EQ(Wide(m_dir + "/film.mp4::clips/a.mp4"), m_media.created.back());
}
TEST_F(ObjectBlock, ABlockOfTooManyObjectsIsRefusedWhole)
{
    // The same small rectangle written once more than the bound allows.
    YDKPtr<YOMObject> box = Rect();
    YDKPtr<YOSList> many = List({});
    // The loop includes the bound, so the list ends up with YOM_BLOCK_MAX_OBJECTS + 1 entries.
    // They are one object added repeatedly, which keeps the test cheap, while in the block each
    // becomes a record of its own.
    for (uint32_t i = 0; i <= YOM_BLOCK_MAX_OBJECTS; ++i)
        many->AddTail(box.Get());
    std::vector<uint8_t> block;
    YOMWriteObjectBlock(1, 0, many, &block);
    bool fine = true;
    EXPECT_TRUE(Read(block, &fine).IsNull());
    EXPECT_FALSE(fine);
    // A block within the bound still reads.
    fine = false;
    // The same rectangle on its own is accepted, so the refusal above comes from the number of
    // objects and not from the record.
    EXPECT_FALSE(Read(Block({box.Get()}), &fine).IsNull());
    EXPECT_TRUE(fine);
}
} // namespace
