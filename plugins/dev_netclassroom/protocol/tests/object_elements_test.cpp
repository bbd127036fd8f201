// Object elements: their bytes, the classes containers read their children
// into, nesting limits and text forms.
#include <typeinfo>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "CodecTestSupport.h"
#include "ObjectTestSupport.h"
#include "YMPObjectElements.h"

using namespace codectest;

// Checks how drawing objects are written, read back and dumped. The tests build an element,
// compare its bytes with the common object part from ObjectBytes plus the fields of its type, then
// read those bytes into an empty element and compare fields or text. Container tests go further:
// they check which class each child is read into, what a failed child leaves behind, and where
// nesting stops. Integers are high byte first, while floats are low byte first.
TEST(ObjectElementsTest, AStrokeWithoutPointsCarriesNoStyle)
{
    // Width, colour, transparency, style and two times are all set here, so the bytes below show
    // that none of them is written when there are no points.
    YMPStrokeObjectElement stroke("s-1", 1, 2, 3, 4, 0.5f, YMPPointList(), 2.5f, 0xFF0000FF, 128, 1, {10, 20});
    const Bytes bytes = Written(stroke);
    // After the common part comes only the point count, 00 00.
    EXPECT_EQ(ObjectBytes(7, "s-1", 1, 2, 3, 4, 0.5f) + Hex("00 00"), bytes);

    YMPStrokeObjectElement read;
    // Starts at 1 so that the 0 expected below must have been set by the read.
    size_t left = 1;
    ASSERT_TRUE(ReadsFrom(read, bytes, &left));
    EXPECT_EQ(0u, left);
    EXPECT_EQ(YMP_OBJECT_STROKE, read.GetObjectType());
    EXPECT_EQ("s-1", read.GetUUID());
    EXPECT_EQ(0.5f, read.GetTheta());
    EXPECT_TRUE(read.GetPoints().empty());
    EXPECT_TRUE(read.GetTimes().empty());
    // With no style on the wire, the reader keeps its defaults instead of the 2.5 the writer held.
    EXPECT_EQ(0.0f, read.GetLineWidth());
    EXPECT_EQ(0u, read.GetLineColor());
    EXPECT_EQ(0u, read.GetTransparency());
    EXPECT_EQ(0, read.GetStyle());
}

TEST(ObjectElementsTest, StrokesWithPointsAndTimes)
{
    const YMPPointList points{{1.5f, 2.5f}, {3, 4}};
    YMPStrokeObjectElement untimed("s-2", 0, 0, 10, 10, 0, points, 2, 0x11223344, 255, 1, {});
    // The count 00 02 is followed by floats, low byte first: 00 00 C0 3F is 1.5 and 00 00 20 40 is
    // 2.5. After both points come the line width 2.0, the colour 11 22 33 44 with its high byte
    // first, transparency 255, style 1 and a time count of 0. Unlike the points, an empty time
    // list does write its count.
    EXPECT_EQ(ObjectBytes(7, "s-2", 0, 0, 10, 10, 0) +
                  Hex("00 02 00 00 C0 3F 00 00 20 40 00 00 40 40 00 00 80 40 00 00 00 40 11 22 33 44 00 00 00 FF 00 01"
                      "00 00"),
              Written(untimed));

    // The second time is above 2147483647, so it survives only if times are handled as unsigned
    // 32-bit values.
    YMPStrokeObjectElement timed("s-3", 0, 0, 10, 10, 0, points, 2, 7, 9, 0, {100, 4000000000u});
    YMPStrokeObjectElement read;
    ASSERT_TRUE(ReadsFrom(read, Written(timed)));
    ASSERT_EQ(2u, read.GetPoints().size());
    EXPECT_EQ(3.0f, read.GetPoints()[1].X);
    EXPECT_EQ(4.0f, read.GetPoints()[1].Y);
    // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ((std::vector<uint32_t>{100, 4000000000u}), read.GetTimes());
    EXPECT_EQ(9u, read.GetTransparency());
    EXPECT_EQ(" BEGIN_OBJECT\n  ObjectType = STROKE\n  UUID = s-3\n  X = 0\n  Y = 0\n  Width = 10\n  Height = 10\n"
              "  Theta = 0\n  BEGIN_POINTS\n   BEGIN_POINT\n    X = 1.5\n    Y = 2.5\n   END_POINT\n   BEGIN_POINT\n"
              "    X = 3\n    Y = 4\n   END_POINT\n  END_POINTS\n  LineWidth = 2\n  LineColor = 7\n"
              "  Transparency = 9\n  Style = NONE\n  BEGIN_TIMES\n   TIME = 100\n   TIME = 4000000000\n  END_TIMES\n"
              " END_OBJECT",
              DumpOf(read));

    // More points than a signed 16-bit count can describe.
    YMPStrokeObjectElement huge("s-4", 0, 0, 1, 1, 0, YMPPointList(32768), 1, 1, 1, 1, {});
    // The largest signed 16-bit count is 32767. 32768 would be stored as 80 00 and read back as
    // -32768, so the write has to fail.
    EXPECT_FALSE(Writes(huge));
    // The same limit applies to the times on their own, since this stroke has only two points.
    YMPStrokeObjectElement manyTimes("s-5", 0, 0, 1, 1, 0, points, 1, 1, 1, 1, std::vector<uint32_t>(32768, 1));
    EXPECT_FALSE(Writes(manyTimes));
}

TEST(ObjectElementsTest, OnlyAPolygonCarriesPoints)
{
    const YMPPointList corners{{0, 0}, {5, 0}, {5, 5}};
    YMPShapesObjectElement rectangle(YMP_OBJECT_RECTANGLE, "r", 0, 0, 5, 5, 0, 1, 2, 3, 4, 5, corners);
    // Line width 1.0 as a float, line colour 2, line style 3 in two bytes, fill colour 4 and
    // transparency 5.
    const Bytes style = Hex("00 00 80 3F 00 00 00 02 00 03 00 00 00 04 00 00 00 05");
    // The rectangle was given three corners, yet neither they nor a count follow the style.
    EXPECT_EQ(ObjectBytes(2, "r", 0, 0, 5, 5, 0) + style, Written(rectangle));

    YMPShapesObjectElement empty(YMP_OBJECT_POLYGON, "p", 0, 0, 5, 5, 0, 1, 2, 3, 4, 5, YMPPointList());
    // A polygon writes its count even when it is 0, because its reader expects one.
    EXPECT_EQ(ObjectBytes(4, "p", 0, 0, 5, 5, 0) + style + Hex("00 00"), Written(empty));

    YMPShapesObjectElement polygon(YMP_OBJECT_POLYGON, "p", 0, 0, 5, 5, 0, 1, 2, 3, 4, 5, corners);
    YMPShapesObjectElement read;
    ASSERT_TRUE(ReadsFrom(read, Written(polygon)));
    EXPECT_EQ(3u, read.GetPoints().size());
    EXPECT_EQ(3, read.GetLineStyle());
    // Line style 3 is printed as a name, while colours and transparency stay decimal numbers.
    EXPECT_EQ(" BEGIN_OBJECT\n  ObjectType = POLYGON\n  UUID = p\n  X = 0\n  Y = 0\n  Width = 5\n  Height = 5\n"
              "  Theta = 0\n  LineWidth = 1\n  LineColor = 2\n  LineStyle = Solid\n  FillColor = 4\n"
              "  Transparency = 5\n  BEGIN_POINTS\n   BEGIN_POINT\n    X = 0\n    Y = 0\n   END_POINT\n"
              "   BEGIN_POINT\n    X = 5\n    Y = 0\n   END_POINT\n   BEGIN_POINT\n    X = 5\n    Y = 5\n"
              "   END_POINT\n  END_POINTS\n END_OBJECT",
              DumpOf(read));
}

TEST(ObjectElementsTest, LinesAndTheirCaps)
{
    YMPLineObjectElement line("l", 1, 1, 9, 9, 0, 3, 0xFF, 4, 0x10, 20, 2);
    // Width 3.0, line colour 255, style 4, fill colour 16, transparency 20 (0x14) and caps 2. The
    // caps come last, as a two-byte value.
    EXPECT_EQ(ObjectBytes(1, "l", 1, 1, 9, 9, 0) + Hex("00 00 40 40 00 00 00 FF 00 04 00 00 00 10 00 00 00 14 00 02"),
              Written(line));
    YMPLineObjectElement read;
    ASSERT_TRUE(ReadsFrom(read, Written(line)));
    EXPECT_EQ(2, read.GetLineCaps());
    EXPECT_EQ(0x10u, read.GetFillColor());

    // Each entry is the text expected for the value at the same index below. Caps 0 still prints a
    // line saying NONE, whereas 4, 5 and -1 print no line at all.
    const char* const caps[] = {"  LineCaps = NONE\n", "  LineCaps = BEGIN_ARROW\n", "  LineCaps = END_ARROW\n",
                                "  LineCaps = BOTH_ARROW\n", "", "", ""};
    const int16_t values[] = {0, 1, 2, 3, 5, -1, 4};
    for (size_t i = 0; i < sizeof(values) / sizeof(values[0]); ++i)
    {
        YMPLineObjectElement capped("l", 0, 0, 1, 1, 0, 1, 2, 4, 3, 0, values[i]);
        const std::string text = DumpOf(capped);
        // Style 4 also prints as Solid, the name style 3 has in the polygon's dump above.
        EXPECT_NE(std::string::npos, text.find("  LineStyle = Solid\n")) << values[i];
        // Joining the three pieces proves that nothing else stands between the transparency and
        // the end. For caps 1 the text must run from "Transparency = 0" through "LineCaps =
        // BEGIN_ARROW" to END_OBJECT.
        EXPECT_NE(std::string::npos, text.find(std::string("  Transparency = 0\n") + caps[i] + " END_OBJECT"))
            << values[i] << "\n"
            << text;
    }
}

TEST(ObjectElementsTest, PicturesOwnTheirBytes)
{
    // The element takes over this array, so the test must not delete it.
    uint8_t* png = new uint8_t[4]{0x89, 'P', 'N', 'G'};
    YMPImageObjectElement image("i", 0, 0, 64, 32, 0, png, 4, 77);
    const Bytes bytes = Written(image);
    // The picture's length takes four bytes, unlike the two-byte counts of points and children.
    // The last four bytes are the transparency, 0x4D = 77.
    EXPECT_EQ(ObjectBytes(6, "i", 0, 0, 64, 32, 0) + Hex("00 00 00 04 89 50 4E 47 00 00 00 4D"), bytes);
    YMPImageObjectElement read;
    ASSERT_TRUE(ReadsFrom(read, bytes));
    int32_t length = 0;
    // The length comes back through the reference argument. The pointer is only borrowed from the
    // element and is not freed here.
    const uint8_t* data = read.GetImageData(length);
    ASSERT_EQ(4, length);
    EXPECT_EQ(Hex("89 50 4E 47"), Bytes(data, data + 4));
    EXPECT_EQ(77u, read.GetTransparency());
    // Transparency follows Theta directly, so the dump shows neither the picture's bytes nor its
    // length.
    EXPECT_NE(std::string::npos, DumpOf(read).find("  Theta = 0\n  Transparency = 77\n END_OBJECT"));

    YMPImageObjectElement empty("e", 0, 0, 1, 1, 0, nullptr, 0, 0);
    YMPImageObjectElement emptyRead;
    ASSERT_TRUE(ReadsFrom(emptyRead, Written(empty)));
    // length still holds 4 from the first picture, so the 0 checked next must come from this call.
    EXPECT_EQ(nullptr, emptyRead.GetImageData(length));
    EXPECT_EQ(0, length);
}

TEST(ObjectElementsTest, AGroupReadsItsChildrenIntoTheirClasses)
{
    YMPGroupObjectElement group("g", 0, 0, 100, 100, 0);
    group.AddChild(boost::make_shared<YMPStrokeObjectElement>("s", 0, 0, 1, 1, 0, YMPPointList{{1, 1}}, 1, 2, 3, 1,
                                                              std::vector<uint32_t>{5}));
    group.AddChild(boost::make_shared<YMPLineObjectElement>("l", 0, 0, 1, 1, 0, 1, 2, 3, 4, 5, 3));
    group.AddChild(boost::make_shared<YMPImageObjectElement>("i", 0, 0, 1, 1, 0, new uint8_t[2]{1, 2}, 2, 0));
    auto inner = boost::make_shared<YMPGroupObjectElement>("inner", 0, 0, 1, 1, 0);
    inner->AddChild(boost::make_shared<YMPShapesObjectElement>(YMP_OBJECT_ELLIPSE, "e", 0, 0, 1, 1, 0, 1, 2, 3, 4, 5,
                                                               YMPPointList()));
    group.AddChild(inner);
    // Text and multimedia objects are built as the plain base class, carrying only identity and
    // geometry.
    group.AddChild(boost::make_shared<YMPObjectElement>(YMP_OBJECT_TEXT, "t", 1, 2, 3, 4, 5));
    group.AddChild(boost::make_shared<YMPObjectElement>(YMP_OBJECT_MULTIMEDIA, "m", 1, 2, 3, 4, 5));

    const Bytes bytes = Written(group);
    YMPGroupObjectElement read;
    ASSERT_TRUE(ReadsFrom(read, bytes));
    const YMPObjectElementList children = read.GetChildren();
    ASSERT_EQ(6u, children.size());
    // typeid of the dereferenced pointer compares the exact dynamic class. A dynamic cast would
    // not do for the last two children, because it would accept a derived class as well.
    EXPECT_EQ(typeid(YMPStrokeObjectElement), typeid(*children[0]));
    EXPECT_EQ(typeid(YMPLineObjectElement), typeid(*children[1]));
    EXPECT_EQ(typeid(YMPImageObjectElement), typeid(*children[2]));
    EXPECT_EQ(typeid(YMPGroupObjectElement), typeid(*children[3]));
    EXPECT_EQ(typeid(YMPObjectElement), typeid(*children[4]));
    EXPECT_EQ(typeid(YMPObjectElement), typeid(*children[5]));
    EXPECT_EQ(YMP_OBJECT_TEXT, children[4]->GetObjectType());
    EXPECT_EQ(YMP_OBJECT_MULTIMEDIA, children[5]->GetObjectType());
    EXPECT_EQ(5.0f, children[5]->GetTheta());
    // The nested group has to come back with its own child, which shows that reading recurses and
    // then resumes with the outer group's next child.
    const auto readInner = boost::dynamic_pointer_cast<YMPGroupObjectElement>(children[3]);
    ASSERT_EQ(1u, readInner->GetChildren().size());
    EXPECT_EQ(typeid(YMPShapesObjectElement), typeid(*readInner->GetChildren()[0]));
    EXPECT_EQ(YMP_OBJECT_ELLIPSE, readInner->GetChildren()[0]->GetObjectType());
    const auto stroke = boost::dynamic_pointer_cast<YMPStrokeObjectElement>(children[0]);
    EXPECT_EQ(1, stroke->GetStyle());
    EXPECT_EQ(std::vector<uint32_t>{5}, stroke->GetTimes());
    // What was read writes the same bytes again.
    EXPECT_EQ(bytes, Written(read));

    // Children dump in order between the group's geometry and its end.
    const std::string text = DumpOf(read);
    EXPECT_EQ(0u, text.find(" BEGIN_OBJECT\n  ObjectType = GROUP\n  UUID = g\n"));
    EXPECT_LT(text.find("UUID = s\n"), text.find("UUID = l\n"));
    // The ellipse belongs to the inner group, so it must appear before the text object that
    // follows that group.
    EXPECT_LT(text.find("UUID = e\n"), text.find("UUID = t\n"));
    EXPECT_NE(std::string::npos, text.find("  Style = BRUSH\n"));
    EXPECT_NE(std::string::npos, text.find("  ObjectType = MULTIMEDIA\n"));
}

TEST(ObjectElementsTest, SelectionsCarryIdentityAndGeometryOnly)
{
    YMPSelectionObjectElement selection("sel", 0, 0, 50, 50, 0);
    // A stroke inside a selection is a plain element: it has no point count, style or times.
    selection.AddChild(boost::make_shared<YMPObjectElement>(YMP_OBJECT_STROKE, "s", 1, 1, 2, 2, 0));
    auto group = boost::make_shared<YMPSelectionGroupObjectElement>("sg", 0, 0, 20, 20, 0);
    group->AddChild(boost::make_shared<YMPObjectElement>(YMP_OBJECT_LINE, "l", 1, 1, 2, 2, 0));
    group->AddChild(boost::make_shared<YMPObjectElement>(YMP_OBJECT_GROUP, "g", 1, 1, 2, 2, 0));
    selection.AddChild(group);

    YMPSelectionObjectElement read;
    const Bytes bytes = Written(selection);
    ASSERT_TRUE(ReadsFrom(read, bytes));
    const YMPObjectElementList children = read.GetChildren();
    ASSERT_EQ(2u, children.size());
    // A group would read type STROKE into its stroke class. Here that would take the next child's
    // first bytes for a point count, so the selection needs its own choice of classes.
    EXPECT_EQ(typeid(YMPObjectElement), typeid(*children[0]));
    EXPECT_EQ(YMP_OBJECT_STROKE, children[0]->GetObjectType());
    // The selection group is the exception, because it carries children of its own.
    EXPECT_EQ(typeid(YMPSelectionGroupObjectElement), typeid(*children[1]));
    const YMPObjectElementList members =
        boost::dynamic_pointer_cast<YMPSelectionGroupObjectElement>(children[1])->GetChildren();
    ASSERT_EQ(2u, members.size());
    EXPECT_EQ(typeid(YMPObjectElement), typeid(*members[0]));
    EXPECT_EQ(typeid(YMPObjectElement), typeid(*members[1]));
    // Even a GROUP member is read as a plain element, without a child count after its geometry.
    EXPECT_EQ(YMP_OBJECT_GROUP, members[1]->GetObjectType());
    EXPECT_EQ(bytes, Written(read));

    // Nested children are dumped at the same indentation as their container, so only the
    // BEGIN_OBJECT and END_OBJECT pairs show the depth.
    EXPECT_EQ(" BEGIN_OBJECT\n  ObjectType = SELECTION\n  UUID = sel\n  X = 0\n  Y = 0\n  Width = 50\n  Height = 50\n"
              "  Theta = 0\n"
              " BEGIN_OBJECT\n  ObjectType = STROKE\n  UUID = s\n  X = 1\n  Y = 1\n  Width = 2\n  Height = 2\n"
              "  Theta = 0\n END_OBJECT\n"
              " BEGIN_OBJECT\n  ObjectType = SELECTION_GROUP\n  UUID = sg\n  X = 0\n  Y = 0\n  Width = 20\n"
              "  Height = 20\n  Theta = 0\n"
              " BEGIN_OBJECT\n  ObjectType = LINE\n  UUID = l\n  X = 1\n  Y = 1\n  Width = 2\n  Height = 2\n"
              "  Theta = 0\n END_OBJECT\n"
              " BEGIN_OBJECT\n  ObjectType = GROUP\n  UUID = g\n  X = 1\n  Y = 1\n  Width = 2\n  Height = 2\n"
              "  Theta = 0\n END_OBJECT\n"
              " END_OBJECT\n"
              " END_OBJECT",
              DumpOf(read));
}

TEST(ObjectElementsTest, ChildrenThatCannotBeReadFailTheGroup)
{
    // Type 9 is a group and type 5 a text object. ObjectBytes stops before the child count, which
    // each case adds itself.
    const Bytes group = ObjectBytes(9, "g", 0, 0, 1, 1, 0);
    const Bytes child = ObjectBytes(5, "t", 0, 0, 1, 1, 0);
    struct GroupCase
    {
        const char* name;
        Bytes bytes;
        bool read;
        // Children held after the attempt, whether or not it succeeded.
        size_t children;
    };
    // FF FF is -1 as a signed count and reads as an empty group, not as a failure. A failed read
    // does not always empty the group: when the second child lacks its last byte, the first one
    // stays. With two announced and the bytes ending after the first, none is kept.
    const GroupCase cases[] = {
        {"one child", group + Hex("00 01") + child, true, 1},
        {"a child of type 0", group + Hex("00 01") + ObjectBytes(0, "t", 0, 0, 1, 1, 0), false, 0},
        {"two announced, one there", group + Hex("00 02") + child, false, 0},
        {"a negative count", group + Hex("FF FF"), true, 0},
        {"the second child cut short", group + Hex("00 02") + child + Bytes(child.begin(), child.end() - 1), false,
         1},
    };
    for (const GroupCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        YMPGroupObjectElement read;
        EXPECT_EQ(c.read, ReadsFrom(read, c.bytes));
        EXPECT_EQ(c.children, read.GetChildren().size());
    }
}

TEST(ObjectElementsTest, GroupsNestAtMost32LevelsDeep)
{
    LogCapture log;
    // 32 is the last depth accepted, for reading and writing alike.
    for (int depth : {1, 31, 32})
    {
        YMPGroupObjectElement read;
        EXPECT_TRUE(ReadsFrom(read, NestedGroupBytes(depth))) << depth;
        auto built = NestedGroups(depth);
        EXPECT_EQ(NestedGroupBytes(depth), Written(*built)) << depth;
    }
    // 33 is the first depth refused. 10000 shows that input cannot drive the recursion as deep as
    // it likes.
    for (int depth : {33, 10000})
    {
        YMPGroupObjectElement read;
        EXPECT_FALSE(ReadsFrom(read, NestedGroupBytes(depth))) << depth;
    }
    EXPECT_TRUE(log.Has("Read: Objects nested too deeply"));
    // The writer enforces the limit itself, so it cannot produce bytes that the reader would
    // refuse for their depth.
    EXPECT_FALSE(Writes(*NestedGroups(33)));
    EXPECT_TRUE(log.Has("Write: Objects nested too deeply"));

    // A group that holds itself ends at the same limit instead of running on.
    YMPGroupObjectElement loop("loop", 0, 0, 1, 1, 0);
    // The group lives on the stack, so the shared pointer gets a deleter that does nothing. The
    // default one would delete an object that was never allocated with new.
    loop.AddChild(YMPObjectElementPtr(&loop, [](YMPObjectElement*) {}));
    EXPECT_FALSE(Writes(loop));
}

TEST(ObjectElementsTest, TypeNames)
{
    // The index is the type number used on the wire, for instance 7 for STROKE and 9 for GROUP, so
    // the order of this list matters.
    const char* const names[] = {"UNKNOWN", "LINE",  "RECTANGLE", "ELLIPSE",    "POLYGON",
                                 "TEXT",    "IMAGE", "STROKE",    "MULTIMEDIA", "GROUP",
                                 "LAYER",   "PAGE",  "DOCUMENT",  "SELECTION",  "SELECTION_GROUP"};
    for (int type = 0; type <= 14; ++type)
        EXPECT_STREQ(names[type], GetObjectTypeName(type));
    // One past the last type and one below the first must not index outside the names.
    EXPECT_STREQ("UNKNOWN", GetObjectTypeName(15));
    EXPECT_STREQ("UNKNOWN", GetObjectTypeName(-1));
}
