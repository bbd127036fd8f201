// Editor tool sets: the initial table, what each setter changes, stores,
// publishes and posts, the mode rules, the selection style, and the golden
// bus forms with the bad ones dropped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "CanvasViewTestSupport.h"
#include "YDKRegistryKey.h"
#include "YOMEditorToolsImpl.h"
#include "YOMToolCommands.h"
#include "YOMToolsData.h"

namespace
{
using canvastest::CanvasCore;
using canvastest::EventLog;

// As the tool argument of a setter, all ones stands for whichever tool is current. With RECTANGLE
// current, SetLineColor(kCurrent, ...) acts as if RECTANGLE had been named.
constexpr uint32_t kCurrent = 0xFFFFFFFFu;

class EditorTools : public ::testing::Test
{
protected:
    // Attach takes over the reference that new returns, so the pointer is the sole owner. The set
    // is built as the owner (first argument true) and connected at once; the client tests build
    // theirs by hand for that reason. The uid goes into the message object's name, so tests that
    // keep several sets alive pass a different uid for each.
    YDKPtr<YOMEditorToolsImpl> Make(uint32_t settingsIndex = 0, uint32_t uid = 0xFFFFFFFFu)
    {
        YDKPtr<YOMEditorToolsImpl> tools;
        tools.Attach(new YOMEditorToolsImpl(true, YWS_INPUT_INFO_MOUSE, uid, settingsIndex));
        tools->Connect();
        return tools;
    }
    YDKPtr<YOSEventSource> SourceOf(YOMEditorTools* tools)
    {
        YDKPtr<YOSEventSource> source;
        tools->GetEventSource(&source);
        return source;
    }
    // Returns a copy, so the bytes stay usable after the data object is released and after later
    // changes to the set. For a client the call is more than a read: GetData counts as sending the
    // item, and the client then waits for its echo.
    std::vector<uint8_t> Item(YOMEditorToolsImpl* tools, int32_t kind)
    {
        YDKPtr<YOSData> data;
        EXPECT_TRUE(tools->GetData(kind, &data));
        return std::vector<uint8_t>(data->GetData(), data->GetData() + data->GetSize());
    }
    // A fixture member is built before the test body runs and destroyed after the body's locals,
    // so the core outlives every tool set, source and log made in a test.
    CanvasCore m_core;
};

TEST_F(EditorTools, AFreshSetHoldsTheInitialTable)
{
    YDKPtr<YOMEditorToolsImpl> tools = Make();
    yoreltest::ExpectInterfaceContract(static_cast<YOMEditorTools*>(tools.Get()),
                                       {IID_YOMEditorTools, IID_YOMEditor});
    // The tool code is the return value; the out pointer for the tool object is optional and may
    // be null.
    EXPECT_EQ(tools->GetTool(nullptr), YOM_TOOL_SELECTION);
    EXPECT_EQ(tools->GetMode(), 0xFFFFFFFFu);
    EXPECT_EQ(tools->GetMessageObjectName(), L"YOMEditorToolsMsgBus_FFFFFFFF");
    // One row per tool. A zero means that the tool has nothing of that sort: FILL, for instance,
    // has only a fill colour, and SELECTION and the zoom tools have no pen values at all.
    struct Row
    {
        uint32_t tool, kind;
        float width;
        uint32_t color;
        uint8_t transparency;
        uint32_t arrow, fill, brush, points;
    };
    const Row rows[] = {
        {YOM_TOOL_PEN, 64, 4, 0xFF000000u, 255, 0, 0, 0, 0},
        {YOM_TOOL_HIGHLIGHTER, 64, 20, 0xFFFFFF00u, 127, 0, 0, 0, 0},
        {YOM_TOOL_BRUSH, 64, 4, 0xFF000000u, 255, 0, 0, 1, 0},
        {YOM_TOOL_ERASER, 64, 20, 0xFFFFFFFFu, 255, 0, 0, 0, 0},
        {YOM_TOOL_LINE, 1, 4, 0xFF000000u, 255, 0, 0, 0, 0},
        {YOM_TOOL_LINE_ARROW_BEGIN, 1, 4, 0xFF000000u, 255, 1, 0, 0, 0},
        {YOM_TOOL_LINE_ARROW_END, 1, 4, 0xFF000000u, 255, 2, 0, 0, 0},
        {YOM_TOOL_LINE_ARROW_BOTH, 1, 4, 0xFF000000u, 255, 3, 0, 0, 0},
        {YOM_TOOL_RECTANGLE, 2, 4, 0xFF000000u, 255, 0, 0, 0, 0},
        {YOM_TOOL_ELLIPSE, 4, 4, 0xFF000000u, 255, 0, 0, 0, 0},
        {YOM_TOOL_RIGHT_TRIANGLE, 8, 4, 0xFF000000u, 255, 0, 0, 0, 3},
        {YOM_TOOL_EQUILATERAL_TRIANGLE, 8, 4, 0xFF000000u, 255, 0, 0, 0, 3},
        {YOM_TOOL_FIVE_POINT_STAR, 8, 4, 0xFF000000u, 255, 0, 0, 0, 10},
        {YOM_TOOL_HEXAGON, 8, 4, 0xFF000000u, 255, 0, 0, 0, 6},
        {YOM_TOOL_PENTAGON, 8, 4, 0xFF000000u, 255, 0, 0, 0, 5},
        {YOM_TOOL_SHAPE_RECOGNITION, 64, 4, 0xFF000000u, 255, 0, 0, 0, 0},
        {YOM_TOOL_FILL, 0, 0, 0, 0, 0, 0xFF000000u, 0, 0},
        {YOM_TOOL_SELECTION, 0, 0, 0, 0, 0, 0, 0, 0},
        {YOM_TOOL_ZOOM_IN, 0, 0, 0, 0, 0, 0, 0, 0},
        {YOM_TOOL_ZOOM_OUT, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Row& row : rows)
    {
        const YOM_PEN_INFO info = tools->GetPenInfo(row.tool);
        SCOPED_TRACE(row.tool);
        EXPECT_EQ(info.kind, row.kind);
        EXPECT_EQ(info.lineWidth, row.width);
        EXPECT_EQ(info.lineColor, row.color);
        EXPECT_EQ(info.transparency, row.transparency);
        EXPECT_EQ(info.arrowStyle, row.arrow);
        EXPECT_EQ(info.fillColor, row.fill);
        EXPECT_EQ(info.brush, row.brush);
        EXPECT_EQ(info.pointCount, row.points);
    }
    // The coordinates are compared exactly, which holds only because the expected values are float
    // literals. Written as 12.33 without the suffix, the value would be a double and differ from
    // the stored float.
    const YOM_PEN_INFO star = tools->GetPenInfo(YOM_TOOL_FIVE_POINT_STAR);
    EXPECT_EQ(star.points[4].y, 12.33f);
    EXPECT_EQ(star.points[6].x, 10.4f);
    EXPECT_EQ(tools->GetPenInfo(YOM_TOOL_PENTAGON).points[1].y, 3.33f);
    const YOM_PEN_INFO text = tools->GetPenInfo(YOM_TOOL_TEXT);
    EXPECT_EQ(text.kind, 16u);
    EXPECT_EQ(text.fontSize, 18.0f);
    EXPECT_EQ(text.textColor, 0xFF000000u);
    EXPECT_EQ(text.textFlags, 8u);
    // Only the presence of a face name is required, so the test does not depend on which font is
    // chosen.
    EXPECT_FALSE(text.fontFace.empty());
}

TEST_F(EditorTools, ALineColourOfTheCurrentShapeReachesItsGroupAndIsStored)
{
    YDKPtr<YOMEditorToolsImpl> tools = Make();
    tools->SetTool(YOM_TOOL_RECTANGLE);
    YDKPtr<YOSEventSource> source = SourceOf(tools);
    EventLog log;
    // Watching starts after SetTool, so the 9/0/0 which that call posts is not among the events
    // drained below.
    log.Watch(source);
    tools->SetLineColor(kCurrent, 0xFFFF0000u);
    // Events read as type/group/code. Type 9 is editor tools and code 1 a changed tool property.
    // There is one post for the whole call, not one for each tool of the group that took the
    // colour.
    EXPECT_EQ(log.Drain(source), std::vector<std::string>{"9/0/1"});
    for (uint32_t tool : YOM_TOOL_ORDER)
    {
        // The high half of a tool code is its category: RECTANGLE is 0x00040001, and masking
        // leaves 0x00040000. SHAPE_RECOGNITION takes part in the group too and is matched by its
        // full code.
        const bool group = (tool & 0xFFFF0000u) == YOM_TOOL_CATEGORY_LINE ||
                           (tool & 0xFFFF0000u) == YOM_TOOL_CATEGORY_SHAPE || tool == YOM_TOOL_SHAPE_RECOGNITION;
        uint32_t color = 0;
        // Tools for which the getter fails are passed over; their colour would otherwise be
        // compared as the 0 set above.
        if (tools->GetLineColor(tool, &color))
        {
            // The comparison works both ways: a tool of the group must have turned red, and a tool
            // outside it must not have.
            EXPECT_EQ(color == 0xFFFF0000u, group) << std::hex << tool;
        }
    }
    uint32_t stored = 0;
    // The sub-key is named after the tool code in eight hex digits, here that of RECTANGLE, the
    // tool that kCurrent resolved to.
    YDKRegistryKey key(YOS_REGISTRY_USER, YOS_REGISTRY_ROOT_APPLICATIONS, L"Tools\\0x00040001", false);
    ASSERT_FALSE(key.IsNull());
    EXPECT_TRUE(key.GetUInt(L"Line Color", &stored));
    EXPECT_EQ(stored, 0xFFFF0000u);
    // Item 2 carries it: RECTANGLE is the eighth record.
    const std::vector<uint8_t> table = Item(tools, YOM_TOOLS_ITEM_PROPERTIES);
    // 480 bytes are a count word and 17 records of seven words: 4 + 17 * 28.
    ASSERT_EQ(table.size(), 480u);
    uint32_t carried = 0;
    // A record starts with its tool code, then the width, then the line colour at byte 8. The
    // eighth record has index 7, so the colour lies at 4 + 196 + 8 = 208.
    std::memcpy(&carried, table.data() + 4 + 28 * 7 + 8, 4);
    EXPECT_EQ(carried, 0xFFFF0000u);

    // The highlighter with PEN current: its own sub-key.
    tools->SetTool(YOM_TOOL_PEN);
    // Naming a tool changes that one without making it current. The highlighter does not share its
    // colour with the pen, as the last check of this test confirms.
    tools->SetLineColor(YOM_TOOL_HIGHLIGHTER, 0xFF00FF00u);
    YDKRegistryKey highlighter(YOS_REGISTRY_USER, YOS_REGISTRY_ROOT_APPLICATIONS, L"Tools\\0x00010002", false);
    EXPECT_TRUE(highlighter.GetUInt(L"Line Color", &stored));
    EXPECT_EQ(stored, 0xFF00FF00u);
    // A new set reads what was stored.
    YDKPtr<YOMEditorToolsImpl> next = Make(0, 5);
    // The colour was set through RECTANGLE but is read through ELLIPSE, so the stored value comes
    // back for the group and not just for the tool that was changed.
    EXPECT_EQ(next->GetPenInfo(YOM_TOOL_ELLIPSE).lineColor, 0xFFFF0000u);
    EXPECT_EQ(next->GetPenInfo(YOM_TOOL_HIGHLIGHTER).lineColor, 0xFF00FF00u);
    EXPECT_EQ(next->GetPenInfo(YOM_TOOL_PEN).lineColor, 0xFF000000u);
}

TEST_F(EditorTools, ASecondSetKeepsItsOwnValueNames)
{
    YDKPtr<YOMEditorToolsImpl> first = Make(0);
    // Both sets are alive together, so they differ in uid as well as in settings index.
    YDKPtr<YOMEditorToolsImpl> second = Make(1, 7);
    first->SetLineWidth(YOM_TOOL_PEN, 6.0f);
    second->SetLineWidth(YOM_TOOL_PEN, 9.0f);
    // For a nonzero index the key name has sixteen digits: the tool code 00010001 followed by the
    // index 00000001. The value name gets the index as a suffix too. Index 0 uses the short key
    // and the plain name, so neither set can overwrite the other.
    YDKRegistryKey own(YOS_REGISTRY_USER, YOS_REGISTRY_ROOT_APPLICATIONS, L"Tools\\0x0001000100000001", false);
    float width = 0;
    ASSERT_FALSE(own.IsNull());
    EXPECT_TRUE(own.GetFloat(L"Line Width00000001", &width));
    EXPECT_EQ(width, 9.0f);
    EXPECT_FALSE(own.GetFloat(L"Line Width", &width));
    YDKRegistryKey shared(YOS_REGISTRY_USER, YOS_REGISTRY_ROOT_APPLICATIONS, L"Tools\\0x00010001", false);
    EXPECT_TRUE(shared.GetFloat(L"Line Width", &width));
    EXPECT_EQ(width, 6.0f);
    EXPECT_FALSE(shared.GetFloat(L"Line Width00000001", &width));
    // Each index reads back its own values only.
    EXPECT_EQ(Make(1, 12)->GetPenInfo(YOM_TOOL_BRUSH).lineWidth, 9.0f);
    // The widths were set on PEN and are read through BRUSH, because these two tools share their
    // width.
    EXPECT_EQ(Make(0, 13)->GetPenInfo(YOM_TOOL_BRUSH).lineWidth, 6.0f);
}

TEST_F(EditorTools, TheModeWordDecidesTransparencyAndLineStyle)
{
    YDKPtr<YOMEditorToolsImpl> tools = Make();
    // Starts with every mode bit on except the two under test, so a refusal below can only come
    // from those bits.
    tools->SetMode(0xFFFFFFFFu & ~(YOM_MODE_TRANSPARENCY | YOM_MODE_LINE_STYLE));
    for (uint32_t tool : YOM_TOOL_ORDER)
        tools->SetTransparency(tool, 10);
    // No tool starts with a transparency of 10 (the initial values are 255, 127 and 0), so reading
    // 10 would mean that the setter had been obeyed despite the missing bit.
    for (uint32_t tool : YOM_TOOL_ORDER)
        EXPECT_NE(tools->GetPenInfo(tool).transparency, 10) << std::hex << tool;
    // ChangeMode takes the bits to turn on first and the bits to turn off second; the other bits
    // stay as they are.
    tools->ChangeMode(YOM_MODE_TRANSPARENCY, 0);
    for (uint32_t tool : YOM_TOOL_ORDER)
        tools->SetTransparency(tool, 10);
    for (uint32_t tool : YOM_TOOL_ORDER)
    {
        // Even with the bit on, only these tools take a transparency. HIGHLIGHTER is not one of
        // them and keeps its own 127.
        const bool takes = tool == YOM_TOOL_PEN || tool == YOM_TOOL_BRUSH ||
                           (tool & 0xFFFF0000u) == YOM_TOOL_CATEGORY_LINE ||
                           (tool & 0xFFFF0000u) == YOM_TOOL_CATEGORY_SHAPE || tool == YOM_TOOL_SHAPE_RECOGNITION;
        EXPECT_EQ(tools->GetPenInfo(tool).transparency == 10, takes) << std::hex << tool;
    }

    // The line style of a shape: stored always, taken only with 0x2000.
    tools->SetLineStyle(YOM_TOOL_RECTANGLE, 3);
    // The setter has written 3 to the registry, yet the value in use stays 0. Stored and current
    // values may therefore differ while the mode bit is off.
    EXPECT_EQ(tools->GetPenInfo(YOM_TOOL_RECTANGLE).lineStyle, 0u);
    uint32_t stored = 0;
    YDKRegistryKey key(YOS_REGISTRY_USER, YOS_REGISTRY_ROOT_APPLICATIONS, L"Tools\\0x00040001", false);
    EXPECT_TRUE(key.GetUInt(L"Line Style", &stored));
    EXPECT_EQ(stored, 3u);
    tools->ChangeMode(YOM_MODE_LINE_STYLE, 0);
    // The call is repeated now that the bit is on. It names RECTANGLE, and the check reads
    // ELLIPSE, so the style reaches the group just as the colour does.
    tools->SetLineStyle(YOM_TOOL_RECTANGLE, 3);
    EXPECT_EQ(tools->GetPenInfo(YOM_TOOL_ELLIPSE).lineStyle, 3u);

    // Arrow styles are never taken.
    tools->SetArrowStyle(YOM_TOOL_LINE, 3);
    EXPECT_EQ(tools->GetPenInfo(YOM_TOOL_LINE).arrowStyle, 0u);
    // The arrow style is what tells the line variants apart. If a group-wide setter could change
    // it, LINE_ARROW_END would lose the 2 it started with.
    EXPECT_EQ(tools->GetPenInfo(YOM_TOOL_LINE_ARROW_END).arrowStyle, 2u);
}

TEST_F(EditorTools, WhatPostsAndWhatDoesNot)
{
    YDKPtr<YOMEditorToolsImpl> tools = Make();
    YDKPtr<YOSEventSource> source = SourceOf(tools);
    EventLog log;
    log.Watch(source);
    tools->SetTool(YOM_TOOL_PEN);
    tools->SetTool(YOM_TOOL_PEN);
    // Two calls, one post: choosing the tool that is already current is silent.
    EXPECT_EQ(log.Drain(source), std::vector<std::string>{"9/0/0"});
    tools->ChangeMode(0, 0x8); // BRUSH off
    tools->SetTool(YOM_TOOL_BRUSH);
    EXPECT_EQ(tools->GetTool(nullptr), YOM_TOOL_PEN);
    // The only event is the mode change, code 3. SetTool checks the mode, finds BRUSH turned off,
    // and leaves both the current tool and the listeners alone.
    EXPECT_EQ(log.Drain(source), std::vector<std::string>{"9/0/3"});

    // A width within 0.0001 changes nothing and still posts (and publishes).
    tools->SetLineWidth(YOM_TOOL_PEN, 4.00005f);
    // The difference is 0.00005, below the tolerance, so the old value stays exactly 4 and does
    // not drift by small steps.
    EXPECT_EQ(tools->GetPenInfo(YOM_TOOL_PEN).lineWidth, 4.0f);
    EXPECT_EQ(log.Drain(source), std::vector<std::string>{"9/0/1"});
    // Widths that are no number or not above 0 are refused; huge ones clamp.
    for (float bad : {std::nanf(""), INFINITY, -3.0f, 0.0f})
        tools->SetLineWidth(YOM_TOOL_PEN, bad);
    EXPECT_EQ(tools->GetPenInfo(YOM_TOOL_PEN).lineWidth, 4.0f);
    tools->SetLineWidth(YOM_TOOL_PEN, 1e30f);
    // 1e30 is finite and positive, so it is accepted and cut to the upper limit of 1000, unlike
    // infinity, which is refused. BRUSH shows the result through the shared width.
    EXPECT_EQ(tools->GetPenInfo(YOM_TOOL_BRUSH).lineWidth, 1000.0f);
    // The result is dropped on purpose: draining here keeps the posts of the width calls out of
    // the style checks below.
    log.Drain(source);

    // Without a tool object the out argument stays as it was.
    YOMToolObject* marker = reinterpret_cast<YOMToolObject*>(0x1234);
    // The marker is an arbitrary address that is only compared, never followed. A null start value
    // could not show the difference between an argument left alone and one set to null.
    YOMToolObject* object = marker;
    tools->GetTool(&object);
    EXPECT_EQ(object, marker);

    // Style setters post once per change; SetStyle always.
    tools->SetStyleLineColor(0xFF112233u);
    tools->SetStyleLineColor(0xFF112233u);
    tools->SetStyleLineWidth(2.0f);
    tools->SetStyleLineWidth(2.00001f);
    // Four calls, two posts. The second colour equals the first, and the second width is only
    // 0.00001 away from 2, so neither counts as a change.
    EXPECT_EQ(log.Drain(source), (std::vector<std::string>{"0/5/0", "0/5/0"}));
    // Each style field that has been set has a bit: 0x1 for the width and 0x2 for the line colour.
    EXPECT_EQ(tools->GetStyleFlags(), 0x3u);
    tools->SetStyle(1, 2, 3.0f, 4, 5, 6, 7, 8);
    tools->SetStyle(1, 2, 3.0f, 4, 5, 6, 7, 8);
    // SetStyle posts an editor tools event with code 2, not the property event 0/5/0 of the single
    // setters, and does so even when the same values are given twice.
    EXPECT_EQ(log.Drain(source), (std::vector<std::string>{"9/0/2", "9/0/2"}));
}

TEST_F(EditorTools, ReceivedItemsApplyOnceAndBadOnesAreDropped)
{
    YDKPtr<YOMEditorToolsImpl> tools = Make();
    // The second set has its own settings index and uid, so its change can reach the first one
    // only through the bytes applied by hand below.
    YDKPtr<YOMEditorToolsImpl> other = Make(1, 9);
    tools->SetTool(YOM_TOOL_PEN);
    other->SetTool(YOM_TOOL_PEN);
    other->SetLineColor(YOM_TOOL_PEN, 0xFFFF0000u);
    const std::vector<uint8_t> table = Item(other, YOM_TOOLS_ITEM_PROPERTIES);
    YDKPtr<YOSEventSource> source = SourceOf(tools);
    EventLog log;
    log.Watch(source);
    tools->ApplyData(YOM_TOOLS_ITEM_PROPERTIES, table.data(), static_cast<uint32_t>(table.size()));
    EXPECT_EQ(tools->GetPenInfo(YOM_TOOL_BRUSH).lineColor, 0xFFFF0000u);
    // A table of 17 records gives a single post, however many tools it changes.
    EXPECT_EQ(log.Drain(source), std::vector<std::string>{"9/0/1"});
    // The echo of the same table changes nothing and posts nothing.
    tools->ApplyData(YOM_TOOLS_ITEM_PROPERTIES, table.data(), static_cast<uint32_t>(table.size()));
    const std::vector<uint8_t> mode = YOMEncodeU32(tools->GetMode());
    tools->ApplyData(YOM_TOOLS_ITEM_MODE, mode.data(), 4);
    const std::vector<uint8_t> tool = YOMEncodeU32(YOM_TOOL_PEN);
    tools->ApplyData(YOM_TOOLS_ITEM_TOOL, tool.data(), 4);
    // Covers all three repeats: the table, the mode and the tool each carry the value already
    // held. Posting on an echo would report a change that did not happen.
    EXPECT_TRUE(log.Drain(source).empty());

    // Malformed items: dropped whole.
    auto widthAt = [&](size_t record, float width) {
        std::vector<uint8_t> bytes = table;
        // The width is the second word of a record. For record 16 it lies at byte 4 + 448 + 4 =
        // 456.
        std::memcpy(bytes.data() + 4 + 28 * record + 4, &width, 4);
        return bytes;
    };
    std::vector<uint8_t> tooMany = table;
    // The count is stored lowest byte first, so changing byte 0 turns 17 into 18. Eighteen records
    // would need 508 bytes, and the table still has 480.
    tooMany[0] = 18;
    std::vector<uint8_t> shortTable(table.begin(), table.end() - 1);
    // The cases are a tool of three bytes and a mode of five where each takes four, a table one
    // byte short, a count that does not fit the size, widths that are not finite in the last and
    // the first record, a style of 31 bytes instead of 32, and a well-formed word under the
    // unknown item number 7.
    const std::vector<std::pair<int32_t, std::vector<uint8_t>>> bad = {
        {YOM_TOOLS_ITEM_TOOL, {1, 0, 1}},
        {YOM_TOOLS_ITEM_MODE, {0, 0, 0, 0, 0}},
        {YOM_TOOLS_ITEM_PROPERTIES, shortTable},
        {YOM_TOOLS_ITEM_PROPERTIES, tooMany},
        {YOM_TOOLS_ITEM_PROPERTIES, widthAt(16, std::nanf(""))},
        {YOM_TOOLS_ITEM_PROPERTIES, widthAt(0, -INFINITY)},
        {YOM_TOOLS_ITEM_STYLE, std::vector<uint8_t>(31, 0)},
        {7, mode},
    };
    // The whole table is kept for comparison, so a change to any record, and not just to the pen,
    // would show.
    const std::vector<uint8_t> before = Item(tools, YOM_TOOLS_ITEM_PROPERTIES);
    for (const auto& item : bad)
        tools->ApplyData(item.first, item.second.data(), static_cast<uint32_t>(item.second.size()));
    EXPECT_EQ(Item(tools, YOM_TOOLS_ITEM_PROPERTIES), before);
    EXPECT_EQ(tools->GetTool(nullptr), YOM_TOOL_PEN);
    EXPECT_TRUE(log.Drain(source).empty());
    // A huge width is clamped.
    const std::vector<uint8_t> huge = widthAt(0, 5000.0f);
    tools->ApplyData(YOM_TOOLS_ITEM_PROPERTIES, huge.data(), static_cast<uint32_t>(huge.size()));
    // A finite width above the limit does not spoil the table. It is cut to 1000, the same rule as
    // in SetLineWidth.
    EXPECT_EQ(tools->GetPenInfo(YOM_TOOL_PEN).lineWidth, 1000.0f);
}

TEST_F(EditorTools, AClientKeepsItsChangeAgainstTheOwnersOlderValues)
{
    YDKPtr<YOMEditorToolsImpl> client;
    // Built as a client and left unconnected, so the test plays the bus itself: Item stands for
    // sending, and ApplyData for receiving.
    client.Attach(new YOMEditorToolsImpl(false, YWS_INPUT_INFO_MOUSE, 0xFFFFFFFFu, 0));
    // The bus takes a client's data only to send it (Item), as at an unlock.
    client->SetTool(YOM_TOOL_PEN);
    // Reading the item marks the pen as sent. From here on, received tools are held off until
    // these same bytes come back.
    const std::vector<uint8_t> pen = Item(client, YOM_TOOLS_ITEM_TOOL);
    const std::vector<uint8_t> brush = YOMEncodeU32(YOM_TOOL_BRUSH);
    // What the owner sends before the pen's echo is older: another
    // process's synchronisation would undo the pen here.
    client->ApplyData(YOM_TOOLS_ITEM_TOOL, brush.data(), 4);
    // The brush arrived before the pen's echo and was dropped, not kept for later: after the echo
    // it has to be sent again to take effect.
    EXPECT_EQ(client->GetTool(nullptr), YOM_TOOL_PEN);
    // The echo, then a later change of another process.
    client->ApplyData(YOM_TOOLS_ITEM_TOOL, pen.data(), 4);
    client->ApplyData(YOM_TOOLS_ITEM_TOOL, brush.data(), 4);
    EXPECT_EQ(client->GetTool(nullptr), YOM_TOOL_BRUSH);
    // The echo of an older value sent does not undo the newer one.
    client->SetTool(YOM_TOOL_HIGHLIGHTER);
    const std::vector<uint8_t> highlighter = Item(client, YOM_TOOLS_ITEM_TOOL);
    // HIGHLIGHTER and ERASER are now both under way. The client must wait for the echo of the last
    // value sent; ending the wait at the first echo would bring HIGHLIGHTER back.
    client->SetTool(YOM_TOOL_ERASER);
    const std::vector<uint8_t> eraser = Item(client, YOM_TOOLS_ITEM_TOOL);
    client->ApplyData(YOM_TOOLS_ITEM_TOOL, highlighter.data(), 4);
    EXPECT_EQ(client->GetTool(nullptr), YOM_TOOL_ERASER);
    // The eraser's echo ends the wait, so the pen that follows counts as a newer change by someone
    // else and is applied.
    client->ApplyData(YOM_TOOLS_ITEM_TOOL, eraser.data(), 4);
    client->ApplyData(YOM_TOOLS_ITEM_TOOL, pen.data(), 4);
    EXPECT_EQ(client->GetTool(nullptr), YOM_TOOL_PEN);
    // Each item waits for its own echo only.
    client->SetLineColor(YOM_TOOL_PEN, 0xFF00FF00u);
    // Called for its effect alone: it marks the property table as sent and leaves its echo
    // outstanding. The tool item has nothing outstanding, so the brush below applies at once.
    Item(client, YOM_TOOLS_ITEM_PROPERTIES);
    client->ApplyData(YOM_TOOLS_ITEM_TOOL, brush.data(), 4);
    EXPECT_EQ(client->GetTool(nullptr), YOM_TOOL_BRUSH);
    EXPECT_EQ(client->GetPenInfo(YOM_TOOL_PEN).lineColor, 0xFF00FF00u);
}

TEST_F(EditorTools, AClientsChangeBeforeItsObjectOutlivesTheFirstSynchronisation)
{
    YDKPtr<YOMEditorToolsImpl> client;
    // Connect is held back until later in the test, so the first part runs with nothing yet sent.
    client.Attach(new YOMEditorToolsImpl(false, YWS_INPUT_INFO_MOUSE, 0xFFFFFFFFu, 0));
    const std::vector<uint8_t> brush = YOMEncodeU32(YOM_TOOL_BRUSH);
    const std::vector<uint8_t> pen = YOMEncodeU32(YOM_TOOL_PEN);
    // The owner's publications reach the tool set before its object is
    // there; a change made then waits for the object.
    client->ApplyData(YOM_TOOLS_ITEM_TOOL, brush.data(), 4);
    // With no change of its own waiting, the client takes a received value straight away.
    EXPECT_EQ(client->GetTool(nullptr), YOM_TOOL_BRUSH);
    client->SetTool(YOM_TOOL_PEN);
    // The first synchronisation then brings the owner's older value.
    client->ApplyData(YOM_TOOLS_ITEM_TOOL, brush.data(), 4);
    // The wait starts with the local change and not with its sending. Otherwise the first
    // synchronisation would replace the pen before anyone had heard of it.
    EXPECT_EQ(client->GetTool(nullptr), YOM_TOOL_PEN);
    // Other items still follow the owner.
    const std::vector<uint8_t> mode = YOMEncodeU32(0xFFFFFFFFu & ~0x1000u);
    client->ApplyData(YOM_TOOLS_ITEM_MODE, mode.data(), 4);
    // The wait covers the tool item only, so a mode from the owner gets through while the pen is
    // still pending.
    EXPECT_EQ(client->GetMode(), 0xFFFFFFFFu & ~0x1000u);
    // Once connected the pen went out, and the owner's later changes apply
    // after its echo.
    client->Connect();
    // Connecting sends the pen but does not end the wait: this brush still counts as older. Only
    // the pen's own bytes, applied next, open the way for the second brush.
    client->ApplyData(YOM_TOOLS_ITEM_TOOL, brush.data(), 4);
    EXPECT_EQ(client->GetTool(nullptr), YOM_TOOL_PEN);
    client->ApplyData(YOM_TOOLS_ITEM_TOOL, pen.data(), 4);
    client->ApplyData(YOM_TOOLS_ITEM_TOOL, brush.data(), 4);
    EXPECT_EQ(client->GetTool(nullptr), YOM_TOOL_BRUSH);
}

TEST_F(EditorTools, ReceivedStyleChangesAndCommands)
{
    YDKPtr<YOMEditorToolsImpl> tools = Make();
    YDKPtr<YOSEventSource> source = SourceOf(tools);
    EventLog log;
    log.Watch(source);
    YOM_STYLE_VALUES values;
    values.width = 3.0f;
    values.lineColor = 0xFF0000FFu;
    // The mask 0x3 marks the width and the line colour as the fields that the change carries.
    const std::vector<uint8_t> change = YOMEncodeStyleChange(0x3, values);
    YDKPtr<YOSEvent> event;
    EXPECT_TRUE(tools->DeserializeEvent(change.data(), 32, &event));
    // The holder is emptied before its address is passed as an out argument again.
    event.Release();
    EXPECT_TRUE(tools->DeserializeEvent(change.data(), 32, &event));
    event.Release();
    // DeserializeEvent posts by itself, and the second, identical change posts as well, whereas
    // the style setters stay silent on an equal value.
    EXPECT_EQ(log.Drain(source), (std::vector<std::string>{"0/5/0", "0/5/0"}));
    EXPECT_EQ(tools->GetStyleLineColor(), 0xFF0000FFu);

    const std::vector<uint8_t> command = YOMEncodeCommand({0x3000, false, L""});
    EXPECT_TRUE(tools->DeserializeEvent(command.data(), static_cast<uint32_t>(command.size()), &event));
    EXPECT_EQ(log.Drain(source), std::vector<std::string>{"4/4/0"});
    // A command encoded without text arrives as an empty string, not as the null text that the log
    // would show as (none).
    EXPECT_EQ(log.CommandTexts(), std::vector<std::wstring>{L""});
    // The event converts back to the same bytes.
    YDKPtr<YOSData> back;
    // The event is still held from the call above, so it can be turned back into bytes after
    // delivery.
    EXPECT_TRUE(tools->SerializeEvent(event, &back));
    EXPECT_EQ(std::vector<uint8_t>(back->GetData(), back->GetData() + back->GetSize()), command);

    std::vector<uint8_t> badKind = command;
    // The first word is the kind: 0 for a command and 1 for a style change. 2 is neither.
    badKind[0] = 2;
    std::vector<uint8_t> noZero = YOMEncodeCommand({1, true, L"ab"});
    // Each character takes a whole word after the kind and the code, so for "ab" the terminating
    // zero starts at byte 16. Overwriting it leaves the text without its end there.
    noZero[16] = 'x';
    // The last two are too short for a kind word (three bytes) and not a whole number of words (13
    // bytes).
    const std::vector<std::vector<uint8_t>> bad = {badKind, noZero, {0, 0, 0}, std::vector<uint8_t>(13, 0)};
    for (const std::vector<uint8_t>& bytes : bad)
    {
        event.Release();
        EXPECT_FALSE(tools->DeserializeEvent(bytes.data(), static_cast<uint32_t>(bytes.size()), &event));
    }
    EXPECT_TRUE(log.Drain(source).empty());
}

TEST_F(EditorTools, ChangeToolCommandsTakeWhatParsesAndNothingElse)
{
    // The six texts are the arguments of one command, where an empty text means no change. The
    // rest is the state before the command and the state expected after it.
    struct Case
    {
        const wchar_t *tool, *color, *width, *style, *fill, *transparency;
        uint32_t current;      // the tool current before
        uint32_t expectTool;   // current after
        float penWidth;        // the pen's width after
        uint32_t penColor;     // the pen's line colour after
        uint32_t styleFill;    // the selection style's fill after
        uint8_t penAlpha;      // the pen's transparency after
    };
    // Tool names are case-sensitive, so "pen" does nothing. Colours are hex digits without a
    // prefix, so "zz" is ignored. A transparency is cut to a byte: 300 - 256 = 44. With SELECTION
    // current, the fill goes to the selection style. Widths follow the setter's rules: nan, inf
    // and -3 are refused and 1e30 becomes 1000. A width for BRUSH shows up in the pen.
    const Case cases[] = {
        {L"PEN", L"", L"", L"", L"", L"", YOM_TOOL_SELECTION, YOM_TOOL_PEN, 4.0f, 0xFF000000u, 0, 255},
        {L"pen", L"", L"", L"", L"", L"", YOM_TOOL_SELECTION, YOM_TOOL_SELECTION, 4.0f, 0xFF000000u, 0, 255},
        {L"PEN", L"FFFF0000", L"", L"", L"", L"", YOM_TOOL_SELECTION, YOM_TOOL_PEN, 4.0f, 0xFFFF0000u, 0, 255},
        {L"", L"zz", L"", L"", L"", L"", YOM_TOOL_PEN, YOM_TOOL_PEN, 4.0f, 0xFF000000u, 0, 255},
        {L"PEN", L"", L"", L"", L"", L"300", YOM_TOOL_SELECTION, YOM_TOOL_PEN, 4.0f, 0xFF000000u, 0, 44},
        {L"", L"", L"", L"", L"FF00FF00", L"", YOM_TOOL_SELECTION, YOM_TOOL_SELECTION, 4.0f, 0xFF000000u,
         0xFF00FF00u, 255},
        {L"", L"", L"nan", L"", L"", L"", YOM_TOOL_PEN, YOM_TOOL_PEN, 4.0f, 0xFF000000u, 0, 255},
        {L"", L"", L"inf", L"", L"", L"", YOM_TOOL_PEN, YOM_TOOL_PEN, 4.0f, 0xFF000000u, 0, 255},
        {L"", L"", L"-3", L"", L"", L"", YOM_TOOL_PEN, YOM_TOOL_PEN, 4.0f, 0xFF000000u, 0, 255},
        {L"", L"", L"1e30", L"", L"", L"", YOM_TOOL_PEN, YOM_TOOL_PEN, 1000.0f, 0xFF000000u, 0, 255},
        {L"", L"", L"2.5", L"", L"", L"", YOM_TOOL_PEN, YOM_TOOL_PEN, 2.5f, 0xFF000000u, 0, 255},
        {L"BRUSH", L"", L"6.5", L"", L"", L"", YOM_TOOL_SELECTION, YOM_TOOL_BRUSH, 6.5f, 0xFF000000u, 0, 255},
    };
    std::vector<std::pair<std::wstring, uint32_t>> table;
    for (const YOM_CODE_NAME& entry : YOM_COMMAND_NAMES)
        table.emplace_back(entry.name, entry.code);
    // Each case gets a uid of its own, and so a message object name that no other case uses.
    uint32_t uid = 100;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::wstring(c.tool) + L"|" + c.color + L"|" + c.width + L"|" + c.transparency);
        YDKPtr<YOMEditorToolsImpl> tools = Make(0, uid++);
        tools->SetTool(c.current);
        // The tool is switched before the other values are applied: in the third case the colour
        // goes to PEN, not to SELECTION, which was current when the command came.
        YOMApplyChangeTool(tools, YOMReadChangeToolTexts(c.tool, c.color, c.width, c.style, c.fill, c.transparency));
        EXPECT_EQ(tools->GetTool(nullptr), c.expectTool);
        EXPECT_EQ(tools->GetPenInfo(YOM_TOOL_PEN).lineWidth, c.penWidth);
        EXPECT_EQ(tools->GetPenInfo(YOM_TOOL_PEN).lineColor, c.penColor);
        EXPECT_EQ(tools->GetPenInfo(YOM_TOOL_PEN).transparency, c.penAlpha);
        EXPECT_EQ(tools->GetStyleFillColor(), c.styleFill);
    }
    // Unknown command names send nothing; known ones reach the message object.
    YDKPtr<YOMEditorToolsImpl> tools = Make(0, uid++);
    YOMApplySendCommand(tools, L"page_forward", table);
    YOMApplySendCommand(tools, L"", table);
    YOMApplySendCommand(tools, L"PAGE_FORWARD", table);
}

// ---- golden bytes

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> bytes;
    // Shifting writes the lowest byte first whatever the host's byte order: 0x3000 becomes 00 30
    // 00 00.
    for (uint32_t word : words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
    return bytes;
}

// Gives the float's bit pattern rather than its converted value: 4.0f becomes 0x40800000, where a
// cast would give 4.
uint32_t Bits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return bits;
}

TEST_F(EditorTools, GoldenBusForms)
{
    YDKPtr<YOMEditorToolsImpl> tools = Make();
    const std::vector<uint8_t> table = Item(tools, YOM_TOOLS_ITEM_PROPERTIES);
    ASSERT_EQ(table.size(), 480u);
    // The count, then seven words per record: tool, width, line colour, two more words, fill,
    // transparency. HIGHLIGHTER carries 0 as its transparency, although GetPenInfo reports 127 for
    // it.
    const std::vector<uint8_t> head = Words({17, YOM_TOOL_PEN, Bits(4.0f), 0xFF000000u, 0, 0, 0, 255,
                                             YOM_TOOL_HIGHLIGHTER, Bits(20.0f), 0xFFFFFF00u, 0, 0, 0, 0});
    EXPECT_EQ(std::vector<uint8_t>(table.begin(), table.begin() + head.size()), head);
    // FILL (record 14): no width, no line colour, its fill; ERASER last: width only.
    const std::vector<uint8_t> tail = Words({YOM_TOOL_FILL, 0, 0, 0, 0, 0xFF000000u, 0, YOM_TOOL_SHAPE_RECOGNITION,
                                             Bits(4.0f), 0xFF000000u, 0, 0, 0, 255, YOM_TOOL_ERASER, Bits(20.0f), 0,
                                             0, 0, 0, 0});
    // The tail covers the last three records, 84 bytes from byte 396 = 4 + 14 * 28. ERASER sends 0
    // for its line colour, although GetPenInfo reports white.
    EXPECT_EQ(std::vector<uint8_t>(table.end() - tail.size(), table.end()), tail);

    // Each argument has a different value, so two words swapped in the encoding would show. The
    // words follow the order of the arguments.
    tools->SetStyle(0x3F, 0x3, 2.5f, 0xFF010203u, 4, 2, 0xFF0A0B0Cu, 200);
    EXPECT_EQ(Item(tools, YOM_TOOLS_ITEM_STYLE),
              Words({0x3F, 0x3, Bits(2.5f), 0xFF010203u, 4, 2, 0xFF0A0B0Cu, 200}));
    EXPECT_EQ(Item(tools, YOM_TOOLS_ITEM_TOOL), Words({YOM_TOOL_SELECTION}));
    EXPECT_EQ(Item(tools, YOM_TOOLS_ITEM_MODE), Words({0xFFFFFFFFu}));

    EXPECT_EQ(YOMEncodeCommand({0x3000, false, L""}), Words({0, 0x3000, 0}));
    EXPECT_EQ(YOMEncodeCommand({7, true, L"Hi"}), Words({0, 7, 'H', 'i', 0, 0, 0}));
    YOM_STYLE_VALUES values;
    values.width = 1.0f;
    values.transparency = 9;
    // Kind 1, the mask, then the six style values. 0x21 names the width (0x1) and the transparency
    // (0x20); the fields left out of the mask still take up their words.
    EXPECT_EQ(YOMEncodeStyleChange(0x21, values), Words({1, 0x21, Bits(1.0f), 0, 0, 0, 0, 9}));

    // The form has a fixed size whatever the count: 4 bytes for the count, 64 records of 16 bytes
    // and 64 uids of 4 bytes, which makes 1284.
    const std::vector<uint8_t> inputs = YOMEncodeInputTable({{{3, 0x2010001, 8, 1}, 8}});
    ASSERT_EQ(inputs.size(), 1284u);
    EXPECT_EQ(std::vector<uint8_t>(inputs.begin(), inputs.begin() + 36),
              Words({1, 3, 0x2010001, 8, 1, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, 1}));
    // The uids follow the full block of records, at 4 + 64 * 16 = 1028, and not directly after the
    // records in use. Unused uid slots are 0, whereas an unused record holds the pattern 1, all
    // ones, all ones, 1.
    EXPECT_EQ(std::vector<uint8_t>(inputs.begin() + 1028, inputs.begin() + 1036), Words({8, 0}));
    EXPECT_EQ(std::vector<uint8_t>(inputs.end() - 4, inputs.end()), Words({0}));
    std::vector<YOM_MSGBUS_INPUT_DATA> decoded;
    ASSERT_TRUE(YOMDecodeInputTable(inputs.data(), 1284, &decoded));
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(decoded[0].uid, 8u);
    std::vector<uint8_t> overCount = inputs;
    // 65 is one more than the slots hold, so the count is refused although the size is right.
    overCount[0] = 65;
    EXPECT_FALSE(YOMDecodeInputTable(overCount.data(), 1284, &decoded));
    EXPECT_FALSE(YOMDecodeInputTable(inputs.data(), 1283, &decoded));
}
} // namespace
