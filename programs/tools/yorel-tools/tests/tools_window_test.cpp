// Toolboxes in this process on the real window system, the tools program's
// own archive and a tool set that records what they ask of it: which button
// asks for which tool or command, the checked button following only the tool
// set's events, the mode mask, the rows, collapsing and dragging by the
// title, the screen's event, a busy system's close and the toolbox manager.
#include <sys/stat.h>

#include <cmath>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include "BarsTestSupport.h"
#include "ToolsTestSupport.h"
#include "YSAToolsProgram.h"
#include "YDKEventManager.h"
#include "YDKImage.h"
#include "YDKObject.h"
#include "YDKRegistryKey.h"
#include "XTestHand.h"

namespace
{
using namespace toolstest;
using yoreltest::PumpFor;
using yoreltest::PumpUntil;

::testing::Environment* const g_windowEnvironment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", ToolsServices()));
::testing::Environment* const g_archiveEnvironment =
    ::testing::AddGlobalTestEnvironment(new ToolsArchiveEnvironment());

// A widget of the toolbox's rows whose item id is the one given: the toggle
// button of a toggle row, the tool item of a plain one.
GtkWidget* ButtonOf(GtkWidget* root, uint16_t id)
{
    return yoreltest::FindWidget(root, [&](GtkWidget* widget) {
        return (GTK_IS_TOGGLE_BUTTON(widget) || GTK_IS_TOOL_BUTTON(widget)) &&
               reinterpret_cast<uintptr_t>(g_object_get_data(G_OBJECT(widget), "yws-bars-item-id")) ==
                   (static_cast<uintptr_t>(id) | 0x10000u);
    });
}

// A click in the middle of the widget where a person clicks, made by GDK's
// test support.
bool Click(GtkWidget* widget)
{
    return widget != nullptr && yoreltest::ClickWidget(widget);
}

bool Checked(GtkWidget* button)
{
    return GTK_IS_TOGGLE_BUTTON(button) && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(button)) != FALSE;
}

// The width of the picture the widget shows, 0 for none.
int PictureWidth(GtkWidget* root)
{
    GtkWidget* image = yoreltest::FindWidget(root, [](GtkWidget* w) { return GTK_IS_IMAGE(w) != FALSE; });
    GdkPixbuf* pixbuf = image != nullptr && gtk_image_get_storage_type(GTK_IMAGE(image)) == GTK_IMAGE_PIXBUF
                            ? gtk_image_get_pixbuf(GTK_IMAGE(image))
                            : nullptr;
    return pixbuf != nullptr ? gdk_pixbuf_get_width(pixbuf) : 0;
}

// The first pixel of the picture the widget shows, 0xRRGGBB; -1 for none.
long PicturePixel(GtkWidget* root)
{
    GtkWidget* image = yoreltest::FindWidget(root, [](GtkWidget* w) { return GTK_IS_IMAGE(w) != FALSE; });
    GdkPixbuf* pixbuf = image != nullptr && gtk_image_get_storage_type(GTK_IMAGE(image)) == GTK_IMAGE_PIXBUF
                            ? gtk_image_get_pixbuf(GTK_IMAGE(image))
                            : nullptr;
    if (pixbuf == nullptr)
        return -1;
    const guchar* p = gdk_pixbuf_get_pixels(pixbuf) + gdk_pixbuf_get_rowstride(pixbuf) * 16 +
                      gdk_pixbuf_get_n_channels(pixbuf) * 16;
    return (static_cast<long>(p[0]) << 16) | (p[1] << 8) | p[2];
}

long ImagePixel(const wchar_t* name)
{
    YDKPtr<YGSBitmapImage> image;
    if (!YDKGetImage(name, &image))
        return -1;
    std::vector<uint32_t> pixels(static_cast<size_t>(image->GetWidth()) * image->GetHeight());
    image->GetPixelData(pixels.data());
    return static_cast<long>(pixels[16 * image->GetWidth() + 16] & 0xFFFFFF);
}

// A shown toolbox of a recording tool set, closed at the end.
class Toolbox : public ::testing::Test
{
protected:
    void SetUp() override { Make(true); }
    void TearDown() override
    {
        if (m_pToolbox != nullptr)
        {
            m_pToolbox->Close();
            m_pToolbox->Release();
        }
        m_pToolbox = nullptr;
    }
    void Make(bool mainToolbox, uint32_t tool = 0x200001)
    {
        TearDown();
        m_tools.Attach(new RecordingTools(7, tool));
        m_pToolbox = new YSAToolsWindow(m_tools, mainToolbox);
        ASSERT_NE(m_pToolbox->GetMainWindow(), nullptr);
        m_pToolbox->ShowWindow(true);
        ASSERT_TRUE(PumpUntil([&] { return (m_shell = ToolboxShell()) != nullptr; }));
        ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(m_shell) != FALSE; }));
    }
    GtkWidget* Button(const wchar_t* item) { return ButtonOf(m_shell, Item(item)); }
    void Command(const wchar_t* item) { g_oWindowSystem->SendCommand(m_pToolbox->GetMainWindow(), Item(item), 1); }
    uint32_t LastTool() { return m_tools->toolsAsked.empty() ? 0 : m_tools->toolsAsked.back(); }
    // The toolbar of the rows that holds the item on its bar.
    YWSWindow* RowOf(const wchar_t* item)
    {
        for (const YDKPtr<YWSWindow>& row : m_pToolbox->GetRows())
            if (row->GetKind() == YWS_KIND_TOOLBAR)
                for (uint32_t i = 0; i < row->GetSubItemCount(YWS_ID_ROOT); ++i)
                    if (row->GetSubItemId(YWS_ID_ROOT, i) == Item(item))
                        return row;
        return nullptr;
    }
    std::wstring ItemText(const wchar_t* row, const wchar_t* item)
    {
        YDKPtr<YOSString> text;
        return RowOf(row) != nullptr && RowOf(row)->GetItemText(Item(item), &text) ? text->GetBuffer() : L"";
    }

    YDKPtr<RecordingTools> m_tools;
    YSAToolsWindow* m_pToolbox = nullptr;
    GtkWidget* m_shell = nullptr;
};

using ToolboxTables = Toolbox;
using ToolboxLayout = Toolbox;

// Every row: an action on the toolbox, then what the tool set was asked.
TEST_F(ToolboxTables, ButtonsAskForTheirToolsGroupsMembersAndCommands)
{
    // The shape group before any shape was used: the rectangle.
    ASSERT_TRUE(Click(Button(L"TOOLBAR_ITEM_SHAPE")));
    ASSERT_TRUE(PumpUntil([&] { return LastTool() == 0x40001; })) << std::hex << LastTool();
    // The ellipse from the group's drop-down; the button shows it once the
    // tool set says the ellipse is the tool, and asks for it from then on.
    Command(L"TOOLBAR_ITEM_ELLIPSE");
    EXPECT_EQ(LastTool(), 0x40002u);
    EXPECT_NE(PicturePixel(Button(L"TOOLBAR_ITEM_SHAPE")), ImagePixel(L"IMAGE_TOOL_ELLIPSE"));
    m_tools->ReportTool(0x40002);
    ASSERT_TRUE(PumpUntil([&] { return ItemText(L"TOOLBAR_ITEM_SHAPE", L"TOOLBAR_ITEM_SHAPE") == L"Ellipse"; }));
    EXPECT_EQ(PicturePixel(Button(L"TOOLBAR_ITEM_SHAPE")), ImagePixel(L"IMAGE_TOOL_ELLIPSE"));
    EXPECT_TRUE(Checked(Button(L"TOOLBAR_ITEM_SHAPE")));
    ASSERT_TRUE(Click(Button(L"TOOLBAR_ITEM_SHAPE")));
    ASSERT_TRUE(PumpUntil([&] { return m_tools->toolsAsked.size() == 3; }));
    EXPECT_EQ(LastTool(), 0x40002u);

    const struct
    {
        const wchar_t* item;
        uint32_t tool;
        int32_t command;
    } rows[] = {
        {L"TOOLBAR_ITEM_SHAPE_RECOGNITION", 0x800001, 0}, {L"TOOLBAR_ITEM_IMPORT_FILE", 0, 0xC003},
        {L"TOOLBAR_ITEM_SCREEN_CLIPPING", 0, 0xA000},     {L"TOOLBAR_ITEM_ZOOM_FULL", 0, 0x4002},
        {L"TOOLBAR_ITEM_PEN", 0x10001, 0},                {L"TOOLBAR_ITEM_BRUSH_PEN", 0x10004, 0},
        {L"TOOLBAR_ITEM_HIGHLIGHTER", 0x10002, 0},        {L"TOOLBAR_ITEM_ZOOM", 0x200002, 0},
        {L"TOOLBAR_ITEM_ZOOM_OUT", 0x200004, 0},          {L"TOOLBAR_ITEM_ERASER", 0x100001, 0},
        {L"TOOLBAR_ITEM_TEXT", 0x80001, 0},               {L"TOOLBAR_ITEM_SELECT", 0x200001, 0},
        {L"TOOLBAR_ITEM_LINE_ARROW_BOTH", 0x20008, 0},
    };
    for (const auto& row : rows)
    {
        const size_t tools = m_tools->toolsAsked.size(), commands = m_tools->commandsSent.size();
        Command(row.item);
        if (row.tool != 0)
        {
            ASSERT_EQ(m_tools->toolsAsked.size(), tools + 1) << row.item;
            EXPECT_EQ(LastTool(), row.tool) << row.item;
        }
        else
        {
            ASSERT_EQ(m_tools->commandsSent.size(), commands + 1) << row.item;
            EXPECT_EQ(m_tools->commandsSent.back(), row.command) << row.item;
        }
    }
    // The fill tool makes the fill colour the target first.
    EXPECT_EQ(m_pToolbox->GetColorTarget(), 1u);
    Command(L"TOOLBAR_ITEM_FILL");
    EXPECT_EQ(LastTool(), 0x400001u);
    EXPECT_EQ(m_pToolbox->GetColorTarget(), 0u);
    // An id of no table, and a sender that is not the toolbox: nothing.
    const size_t before = m_tools->toolsAsked.size() + m_tools->commandsSent.size();
    g_oWindowSystem->SendCommand(m_pToolbox->GetMainWindow(), 0x7777, 1);
    EXPECT_EQ(m_tools->toolsAsked.size() + m_tools->commandsSent.size(), before);
}

TEST_F(ToolboxTables, APenClickAsksForThePenAndTheButtonFollowsOnlyTheToolSet)
{
    GtkWidget* pen = Button(L"TOOLBAR_ITEM_PEN");
    GtkWidget* highlighter = Button(L"TOOLBAR_ITEM_HIGHLIGHTER");
    ASSERT_NE(pen, nullptr);
    ASSERT_NE(highlighter, nullptr);
    EXPECT_TRUE(Checked(Button(L"TOOLBAR_ITEM_SELECT")));
    ASSERT_TRUE(Click(pen));
    ASSERT_TRUE(PumpUntil([&] { return LastTool() == 0x10001; }));
    // Not before the tool set reports it.
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(Checked(pen));
    EXPECT_TRUE(Checked(Button(L"TOOLBAR_ITEM_SELECT")));
    m_tools->ReportTool(0x10001);
    ASSERT_TRUE(PumpUntil([&] { return Checked(pen); }));
    EXPECT_FALSE(Checked(Button(L"TOOLBAR_ITEM_SELECT")));
    EXPECT_EQ(PicturePixel(pen), ImagePixel(L"IMAGE_TOOL_INK_PEN"));
    // The tool set chooses the highlighter itself.
    m_tools->ReportTool(0x10002);
    ASSERT_TRUE(PumpUntil([&] { return Checked(highlighter); }));
    EXPECT_FALSE(Checked(pen));
    EXPECT_EQ(m_pToolbox->GetCurrentItem(), Item(L"TOOLBAR_ITEM_HIGHLIGHTER"));
    // The brush, a member of the pen group: the group's button shows it and
    // the group remembers it.
    m_tools->ReportTool(0x10004);
    ASSERT_TRUE(PumpUntil([&] { return Checked(pen); }));
    EXPECT_EQ(PicturePixel(pen), ImagePixel(L"IMAGE_TOOL_BRUSH_PEN"));
    EXPECT_EQ(m_pToolbox->GetGroupTool(YSA_TOOL_PEN_GROUP), 0x10004u);
    // A tool without a button: no change.
    m_tools->ReportTool(0x123456);
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(Checked(pen));
    EXPECT_EQ(m_pToolbox->GetCurrentItem(), Item(L"TOOLBAR_ITEM_BRUSH_PEN"));
    // An event that says it comes from another tool set: no change either.
    YDKPtr<RecordingTools> other;
    other.Attach(new RecordingTools(8));
    m_tools->SetCurrentTool(0x200001);
    m_tools->Post(YOM_EDITOR_TOOLS_EVENT_TOOL, other);
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(Checked(pen));
    EXPECT_FALSE(Checked(Button(L"TOOLBAR_ITEM_SELECT")));
    // Its own does.
    m_tools->Post(YOM_EDITOR_TOOLS_EVENT_TOOL, m_tools);
    EXPECT_TRUE(PumpUntil([&] { return Checked(Button(L"TOOLBAR_ITEM_SELECT")); }));
}

namespace
{
// Holds the process's event host in one listener call until let go.
class HostBlocker final : public YOSEventListenerCallback
{
public:
    void OnEvent(YOSEvent*) override
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_bInside = true;
        m_changed.notify_all();
        m_changed.wait_for(guard, std::chrono::seconds(60), [&] { return m_bLetGo; });
    }
    bool Inside()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_bInside;
    }
    void LetGo()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_bLetGo = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_bInside = false;
    bool m_bLetGo = false;
};
} // namespace

// The tool set's events reach the toolbox on the thread that posts them,
// not through the event host: a host busy with another listener holds no
// tool change back. A closed toolbox hears no more of them.
TEST_F(ToolboxTables, ToolChangesReachTheToolboxWhileTheEventHostIsBusy)
{
    HostBlocker blocker;
    YDKPtr<YOSEventListener> listener;
    ASSERT_TRUE(g_oEventFactory->CreateEventListener(&blocker, 0, &listener));
    YDKPtr<RecordingTools> elsewhere;
    elsewhere.Attach(new RecordingTools(9));
    YDKPtr<YOSEventSource> source;
    ASSERT_TRUE(elsewhere->GetEventSource(&source));
    ASSERT_FALSE(g_oEventHost.IsNull());
    ASSERT_TRUE(g_oEventHost->AddSource(source, listener));
    elsewhere->ReportTool(0x10001);
    ASSERT_TRUE(PumpUntil([&] { return blocker.Inside(); }));

    m_tools->ReportTool(0x10002);
    const bool followed = PumpUntil([&] { return Checked(Button(L"TOOLBAR_ITEM_HIGHLIGHTER")); });
    blocker.LetGo();
    g_oEventHost->RemoveSource(source, listener);
    EXPECT_TRUE(followed);
    EXPECT_EQ(m_pToolbox->GetCurrentItem(), Item(L"TOOLBAR_ITEM_HIGHLIGHTER"));
    m_tools->ReportTool(0x10001);
    ASSERT_TRUE(PumpUntil([&] { return Checked(Button(L"TOOLBAR_ITEM_PEN")); }));

    // Closed and released: the tool set's posts go nowhere.
    TearDown();
    m_tools->ReportTool(0x10002);
    m_tools->ReportTool(0x200001);
    PumpFor(std::chrono::milliseconds(200));
}

bool Enabled(YSAToolsWindow* toolbox, const wchar_t* item)
{
    return YSAToolsWindow::IsItemEnabled(toolbox->GetMainWindow(), Item(item));
}

TEST_F(ToolboxTables, TheModeMaskGreysItemsAndMovesOffAToolItTakesAway)
{
    // Without zoom: its button greys, and zoom in gives way to the pen.
    m_tools->ReportTool(0x200002);
    ASSERT_TRUE(PumpUntil([&] { return m_pToolbox->GetCurrentItem() == Item(L"TOOLBAR_ITEM_ZOOM_IN"); }));
    m_tools->ReportMode(0xFFFFFFFF & ~0x2u);
    ASSERT_TRUE(PumpUntil([&] { return !Enabled(m_pToolbox, L"TOOLBAR_ITEM_ZOOM"); }));
    EXPECT_TRUE(Enabled(m_pToolbox, L"TOOLBAR_ITEM_PEN"));
    EXPECT_EQ(LastTool(), 0x10001u);
    // Neither pens nor lines but shapes: the rectangle.
    m_tools->ReportMode(0x100);
    ASSERT_TRUE(PumpUntil([&] { return LastTool() == 0x40001; })) << std::hex << LastTool();
    EXPECT_FALSE(Enabled(m_pToolbox, L"TOOLBAR_ITEM_PEN"));
    EXPECT_TRUE(Enabled(m_pToolbox, L"TOOLBAR_ITEM_SHAPE"));
    EXPECT_TRUE(Enabled(m_pToolbox, L"TOOLBAR_ITEM_RECTANGLE"));
    EXPECT_FALSE(Enabled(m_pToolbox, L"TOOLBAR_ITEM_LINE_ARROW_NONE"));
    // Mode 0: every item of the mask greys and no tool is asked for.
    const size_t asked = m_tools->toolsAsked.size();
    m_tools->ReportMode(0);
    ASSERT_TRUE(PumpUntil([&] { return !Enabled(m_pToolbox, L"TOOLBAR_ITEM_SHAPE"); }));
    for (const wchar_t* item : {L"TOOLBAR_ITEM_SELECT", L"TOOLBAR_ITEM_HIGHLIGHTER", L"TOOLBAR_ITEM_ERASER",
                                L"TOOLBAR_ITEM_TEXT", L"TOOLBAR_ITEM_FILL", L"TOOLBAR_ITEM_IMAGE"})
        EXPECT_FALSE(Enabled(m_pToolbox, item)) << item;
    EXPECT_EQ(m_tools->toolsAsked.size(), asked);
    // Items outside the mask's table stay as they were.
    EXPECT_TRUE(Enabled(m_pToolbox, L"TOOLBAR_ITEM_ZOOM_FULL"));
}

TEST(ToolboxFallback, TheWalkIsTheOrderOfACoreMapKeyedByBoxedNumbers)
{
    const uint32_t keys[] = {0x10001,  0x10004,  0x10002,  0x20001, 0x20002, 0x20004, 0x20008,
                             0x40001,  0x40002,  0x40004,  0x40008, 0x40010, 0x40020, 0x40040,
                             0x800001, 0x80001,  0x400001, 0x100001, 0x200001, 0x200002, 0x200004};
    YDKPtr<YOSMap> map;
    ASSERT_TRUE(g_oObjectFactory->CreateMap(&map));
    for (uint32_t key : keys)
    {
        YDKPtr<YDKObject<uint32_t>> boxed;
        boxed.Attach(new YDKObject<uint32_t>(key));
        map->SetAt(boxed, boxed);
    }
    std::vector<uint32_t> walked;
    YDKPtr<YOSEnumeration> keysOf;
    ASSERT_TRUE(map->CreateEnumeration(&keysOf));
    while (keysOf->HasMore())
    {
        YOSInterface* next = nullptr; // borrowed
        ASSERT_TRUE(keysOf->GetNext(&next));
        walked.push_back(static_cast<YDKObject<uint32_t>*>(next)->GetValue());
    }
    EXPECT_EQ(walked, YSAToolsWindow::FallbackTools());
}

// The row windows and row toolbars of an area, in the toolbox's list.
struct AreaRows
{
    std::vector<YWSWindow*> rows;
    std::vector<YWSWindow*> bars;
};

AreaRows RowsOf(YSAToolsWindow* toolbox, YWSWindow* area)
{
    AreaRows found;
    for (const YDKPtr<YWSWindow>& entry : toolbox->GetRows())
    {
        YDKPtr<YWSWindow> parent;
        if (entry->GetKind() != YWS_KIND_TOOLBAR && entry->GetParent(&parent) && parent->GetId() == area->GetId())
            found.rows.push_back(entry);
    }
    for (YWSWindow* row : found.rows)
        for (const YDKPtr<YWSWindow>& entry : toolbox->GetRows())
        {
            YDKPtr<YWSWindow> parent;
            if (entry->GetKind() == YWS_KIND_TOOLBAR && entry->GetParent(&parent) && parent->GetId() == row->GetId())
                found.bars.push_back(entry);
        }
    return found;
}

TEST_F(ToolboxLayout, RowsHoldTwoButtonsAndOnlyThePictureRowIsPlain)
{
    // Seven tools: three rows of two and a last one of one.
    const AreaRows selection = RowsOf(m_pToolbox, m_pToolbox->GetSelectionArea());
    ASSERT_EQ(selection.rows.size(), 4u);
    ASSERT_EQ(selection.bars.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(selection.bars[i]->GetSubItemCount(YWS_ID_ROOT), i < 3 ? 2u : 1u) << i;
        EXPECT_NE(selection.bars[i]->GetStyle() & YWS_TOOLBAR_TOGGLE_ROW, 0u) << i;
    }
    // The toolbox's list: each area's rows, then their toolbars.
    ASSERT_GE(m_pToolbox->GetRows().size(), 8u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(m_pToolbox->GetRows()[i]->GetId(), selection.rows[i]->GetId());
        EXPECT_EQ(m_pToolbox->GetRows()[4 + i]->GetId(), selection.bars[i]->GetId());
    }
    // Rows stack without gaps, each as high as its toolbar.
    float top = 0;
    for (YWSWindow* row : selection.rows)
    {
        float x = 0, y = 0, width = 0, height = 0;
        row->GetPosition(&x, &y);
        row->GetSize(&width, &height);
        EXPECT_EQ(y, top);
        EXPECT_GT(height, 0);
        top += height;
    }
    const AreaRows edit = RowsOf(m_pToolbox, m_pToolbox->GetEditArea());
    ASSERT_EQ(edit.bars.size(), 2u);
    EXPECT_NE(edit.bars[0]->GetStyle() & YWS_TOOLBAR_TOGGLE_ROW, 0u);
    EXPECT_EQ(edit.bars[1]->GetStyle() & YWS_TOOLBAR_TOGGLE_ROW, 0u);
    EXPECT_EQ(edit.bars[1]->GetSubItemId(YWS_ID_ROOT, 0), Item(L"TOOLBAR_ITEM_IMAGE"));
    // The picture button opens its drop-down; the zoom group's sub-items
    // came along without making it a plain drop-down.
    EXPECT_EQ(edit.bars[1]->GetSubItemCount(Item(L"TOOLBAR_ITEM_IMAGE")), 1u);
    EXPECT_EQ(edit.bars[0]->GetSubItemCount(Item(L"TOOLBAR_ITEM_ZOOM")), 2u);
    EXPECT_TRUE(GTK_IS_MENU_TOOL_BUTTON(Button(L"TOOLBAR_ITEM_IMAGE")));
    EXPECT_TRUE(GTK_IS_TOGGLE_BUTTON(Button(L"TOOLBAR_ITEM_ZOOM")));
    // Every button shows its own 32 x 32 picture.
    for (const wchar_t* item : {L"TOOLBAR_ITEM_SELECT", L"TOOLBAR_ITEM_ERASER", L"TOOLBAR_ITEM_IMAGE",
                                L"TOOLBAR_ITEM_ZOOM_FULL"})
        EXPECT_EQ(PictureWidth(Button(item)), 32) << item;
    // Once it has painted: the ink outline of the selection button's arrow.
    int x = 0, y = 0;
    ASSERT_TRUE(PumpUntil([&] {
        if (!yoreltest::CentreOf(Button(L"TOOLBAR_ITEM_SELECT"), &x, &y))
            return false;
        for (int dx = -10; dx <= 10; ++dx)
            if ((yoreltest::ScreenPixel(x + dx, y) & 0xFFFFFF) == 0x2B3A55)
                return true;
        return false;
    }));
    ::mkdir(YWS_SCREENSHOT_DIR, 0755);
    yoreltest::SaveScreenOf("tools_toolbox.png", m_shell);
}

TEST_F(ToolboxLayout, ADoubleClickOnTheTitleCollapsesToItAndBackKeepingTheToolboxOnScreen)
{
    YWSWindow* window = m_pToolbox->GetMainWindow();
    float width = 0, height = 0;
    window->GetSize(&width, &height);
    EXPECT_NEAR(width, m_pToolbox->FullWidth(), 0.0001);
    EXPECT_NEAR(height, m_pToolbox->FullHeight(), 0.0001);
    float titleWidth = 0, titleHeight = 0;
    m_pToolbox->GetTitle()->GetSize(&titleWidth, &titleHeight);
    EXPECT_EQ(titleWidth, width);
    EXPECT_NEAR(m_pToolbox->CollapsedHeight(), titleHeight, 0.0001);
    const auto doubleClick = [&] {
        YDKPtr<YWSWindow> title(m_pToolbox->GetTitle());
        YWS_EVENT_RECORD record = YWSMakeEventRecord(YSAToolsState().windowEvent, YWS_GROUP_INPUT,
                                                     YWS_EVENT_DOUBLE_CLICK, title);
        record.mouse.button = YWS_BUTTON_LEFT;
        YDKPtr<YOSEvent> event;
        ASSERT_TRUE(g_oEventFactory->CreateEvent(reinterpret_cast<const YOS_EVENT_RECORD*>(&record), &event));
        m_pToolbox->OnEvent(event);
    };
    doubleClick();
    window->GetSize(&width, &height);
    EXPECT_NEAR(height, m_pToolbox->CollapsedHeight(), 0.0001);
    EXPECT_NEAR(width, m_pToolbox->FullWidth(), 0.0001);
    // The window itself is that small.
    EXPECT_TRUE(PumpUntil([&] {
        gint w = 0, h = 0;
        gtk_window_get_size(GTK_WINDOW(m_shell), &w, &h);
        return h == static_cast<gint>(m_pToolbox->CollapsedHeight());
    }));
    // Moved below the screen's edge while collapsed, it comes back whole.
    window->Move(10, 760);
    doubleClick();
    window->GetSize(&width, &height);
    EXPECT_NEAR(height, m_pToolbox->FullHeight(), 0.0001);
    float x = 0, y = 0;
    window->GetPosition(&x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 768 - m_pToolbox->FullHeight());
    EXPECT_TRUE(PumpUntil([&] {
        gint w = 0, h = 0;
        gtk_window_get_size(GTK_WINDOW(m_shell), &w, &h);
        return h == static_cast<gint>(m_pToolbox->FullHeight());
    }));
}

TEST_F(ToolboxLayout, ADragOnTheTitleMovesTheToolboxThePointersWay)
{
    yoreltest::XTestHand hand;
    ASSERT_TRUE(hand.Ok());
    YWSWindow* window = m_pToolbox->GetMainWindow();
    window->Move(200, 300);
    ASSERT_TRUE(PumpUntil([&] {
        gint x = 0, y = 0;
        gdk_window_get_origin(gtk_widget_get_window(m_shell), &x, &y);
        return x == 200 && y == 300;
    }));
    // Press on the title's middle, go 120 right and 70 down, let go.
    const YOSPOINT from{200 + m_pToolbox->FullWidth() / 2, 300 + m_pToolbox->CollapsedHeight() / 2};
    hand.MoveTo(static_cast<int>(from.x), static_cast<int>(from.y));
    PumpFor(std::chrono::milliseconds(100));
    hand.Button(true);
    PumpFor(std::chrono::milliseconds(100));
    hand.Glide(from, YOSPOINT{from.x + 120, from.y + 70});
    PumpFor(std::chrono::milliseconds(200));
    hand.Button(false);
    float x = 0, y = 0;
    EXPECT_TRUE(PumpUntil([&] {
        window->GetPosition(&x, &y);
        return std::fabs(x - 320) <= 1 && std::fabs(y - 370) <= 1;
    })) << x << "," << y;
    // Moving without a button moves nothing.
    hand.Glide(YOSPOINT{from.x + 120, from.y + 70}, YOSPOINT{from.x + 200, from.y + 100});
    PumpFor(std::chrono::milliseconds(200));
    window->GetPosition(&x, &y);
    EXPECT_NEAR(x, 320, 1);
    EXPECT_NEAR(y, 370, 1);

    // A slow machine: the moves come faster than the toolbox takes them, so
    // each is of the window where it stood before the moves before it.
    const YOSPOINT again{320 + m_pToolbox->FullWidth() / 2, 370 + m_pToolbox->CollapsedHeight() / 2};
    hand.MoveTo(static_cast<int>(again.x), static_cast<int>(again.y));
    PumpFor(std::chrono::milliseconds(100));
    hand.Button(true);
    PumpFor(std::chrono::milliseconds(100));
    for (int step = 1; step <= 10; ++step)
        hand.MoveTo(static_cast<int>(again.x) + 6 * step, static_cast<int>(again.y) + 3 * step);
    PumpFor(std::chrono::milliseconds(300));
    hand.Button(false);
    EXPECT_TRUE(PumpUntil([&] {
        window->GetPosition(&x, &y);
        return std::fabs(x - 380) <= 1 && std::fabs(y - 400) <= 1;
    })) << x << "," << y;
}

TEST_F(ToolboxLayout, TheScreensChangePlacesTheToolboxAgain)
{
    YWSWindow* window = m_pToolbox->GetMainWindow();
    window->Move(1000, 100);
    // GDK's word that the screen changed reaches the toolbox through the
    // window system's event source and keeps it on the screen.
    g_signal_emit_by_name(gdk_screen_get_default(), "size-changed");
    float x = 0, y = 0;
    EXPECT_TRUE(PumpUntil([&] {
        window->GetPosition(&x, &y);
        return std::fabs(x - (1024 - m_pToolbox->FullWidth())) < 0.5f;
    })) << x;
}

TEST_F(ToolboxLayout, ABusySystemRefusesAUsersCloseButNotTheProgramsOwn)
{
    Make(false);
    YWSWindow* window = m_pToolbox->GetMainWindow();
    ASSERT_TRUE(g_oSystem->BeginBusy());
    EXPECT_FALSE(window->RequestClose());
    EXPECT_FALSE(window->IsDestroyed());
    g_oSystem->EndBusy();
    // An accepted close keeps the place for the next time.
    window->Move(111, 222);
    EXPECT_TRUE(window->RequestClose());
    EXPECT_TRUE(window->IsDestroyed());
    YDKRegistryKey key(1, 2, L"Tools");
    float x = 0, y = 0;
    ASSERT_TRUE(key.GetFloatPair(L"Window 0 Location", &x, &y));
    EXPECT_EQ(x, 111);
    EXPECT_EQ(y, 222);
    // The program's close asks no one.
    Make(false);
    ASSERT_TRUE(g_oSystem->BeginBusy());
    m_pToolbox->Close();
    EXPECT_TRUE(m_pToolbox->GetMainWindow()->IsDestroyed());
    g_oSystem->EndBusy();
}

// The editor tools manager of a few tool sets, the first the default input's.
class FakeToolsManager final : public YDKCounted<YOMEditorToolsManager>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }
    void Initialize() override {}
    YOSBOOL GetEditorTools(YWS_INPUT_INFO, YOMEditorTools** out) override
    {
        if (sets.empty())
            return 0;
        sets[0]->Retain();
        *out = sets[0];
        return 1;
    }
    YOSBOOL RemoveDevice(int32_t) override { return 0; }
    void AddCallback(YOMEditorToolsManagerCallback* callback) override { callbacks.push_back(callback); }
    void RemoveCallback(YOMEditorToolsManagerCallback* callback) override
    {
        callbacks.erase(std::remove(callbacks.begin(), callbacks.end(), callback), callbacks.end());
    }
    YOSBOOL GetAllEditorTools(YOSArray** out) override
    {
        g_oObjectFactory->CreateArray(out);
        for (const YDKPtr<RecordingTools>& set : sets)
            (*out)->Add(static_cast<YOMEditorTools*>(set.Get()));
        return 1;
    }
    std::vector<YDKPtr<RecordingTools>> sets;
    std::vector<YOMEditorToolsManagerCallback*> callbacks;
};

TEST(ToolboxManager, OneToolboxPerToolSetTheFirstTheMainOne)
{
    YDKPtr<FakeToolsManager> manager;
    manager.Attach(new FakeToolsManager());
    for (uint32_t uid : {1u, 2u})
    {
        YDKPtr<RecordingTools> set;
        set.Attach(new RecordingTools(uid));
        manager->sets.push_back(set);
    }
    YSAToolsState().editorToolsManager.Assign(manager.Get());
    const int shutdowns = ToolsArchiveEnvironment::Shutdowns();
    YDKPtr<YSAToolsWindowManager> toolboxes;
    toolboxes.Attach(new YSAToolsWindowManager());
    g_pToolsWindowManager = toolboxes;
    ASSERT_EQ(toolboxes->GetToolboxCount(), 2u);
    EXPECT_TRUE(toolboxes->GetToolbox(1)->IsMainToolbox());
    EXPECT_FALSE(toolboxes->GetToolbox(2)->IsMainToolbox());
    // The other toolbox takes zoom, text, pictures and the colour picker away.
    EXPECT_TRUE(manager->sets[0]->modesAsked.empty());
    EXPECT_EQ(manager->sets[1]->modesAsked, std::vector<uint32_t>{YSA_OTHER_TOOLBOX_MODE});
    ASSERT_EQ(manager->callbacks.size(), 1u);

    // A set reported twice: one line, no second toolbox; a new one: one more.
    manager->callbacks[0]->EditorToolsAdded(manager->sets[1]);
    EXPECT_EQ(toolboxes->GetToolboxCount(), 2u);
    EXPECT_EQ(yoreltest::LoggedLines(YOS_LOG_ERROR, "Error - tools added that already exists").size(), 1u);
    YDKPtr<RecordingTools> third;
    third.Attach(new RecordingTools(3));
    manager->callbacks[0]->EditorToolsAdded(third);
    ASSERT_EQ(toolboxes->GetToolboxCount(), 3u);
    EXPECT_TRUE(toolboxes->GetToolbox(3)->GetMainWindow()->IsVisible());
    // Refreshing with none missing closes nothing; a set that goes takes its toolbox.
    toolboxes->RefreshToolsWindows();
    EXPECT_EQ(toolboxes->GetToolboxCount(), 3u);
    manager->callbacks[0]->EditorToolsRemoved(third);
    EXPECT_EQ(toolboxes->GetToolboxCount(), 2u);
    EXPECT_EQ(ToolsArchiveEnvironment::Shutdowns(), shutdowns);
    // Toggling with none missing closes them all; the main one ends the program.
    toolboxes->ShowToolsWindows(true);
    EXPECT_EQ(toolboxes->GetToolboxCount(), 1u);
    EXPECT_TRUE(toolboxes->GetToolbox(1)->GetMainWindow()->IsDestroyed());
    EXPECT_GT(ToolsArchiveEnvironment::Shutdowns(), shutdowns);
    g_pToolsWindowManager = nullptr;
    toolboxes.Release();
    EXPECT_TRUE(manager->callbacks.empty());
    YSAToolsState().editorToolsManager.Release();
}

// The command words of a later start as the core hands them over.
void RunWords(std::vector<std::wstring> words)
{
    std::vector<wchar_t*> pointers;
    for (std::wstring& word : words)
        pointers.push_back(&word[0]);
    wchar_t file[] = L"lesson.ink";
    wchar_t* files[] = {file};
    YOS_APP_ARGUMENTS arguments{1, files, static_cast<uint32_t>(pointers.size()), pointers.data()};
    YDKApplicationCallbackImpl callback;
    EXPECT_TRUE(callback.OnCommandLine(&arguments));
}

TEST(ToolboxManager, CommandWordsRunInTheirOrderExactlyAsWritten)
{
    YDKPtr<FakeToolsManager> manager;
    manager.Attach(new FakeToolsManager());
    YDKPtr<RecordingTools> first;
    first.Attach(new RecordingTools(1));
    manager->sets.push_back(first);
    YSAToolsState().editorToolsManager.Assign(manager.Get());
    YDKPtr<YSAToolsWindowManager> toolboxes;
    toolboxes.Attach(new YSAToolsWindowManager());
    g_pToolsWindowManager = toolboxes;
    ASSERT_EQ(toolboxes->GetToolboxCount(), 1u);
    // A second input's tool set without its toolbox.
    YDKPtr<RecordingTools> second;
    second.Attach(new RecordingTools(2));
    manager->sets.push_back(second);
    const int shutdowns = ToolsArchiveEnvironment::Shutdowns();
    // Other letter cases and blanks are no words of the program; the file is ignored.
    RunWords({L"<close>", L"<TOGGLE >", L"< CLOSE>", L"<Toggle>"});
    EXPECT_EQ(toolboxes->GetToolboxCount(), 1u);
    EXPECT_FALSE(toolboxes->GetToolbox(1)->GetMainWindow()->IsDestroyed());
    EXPECT_EQ(ToolsArchiveEnvironment::Shutdowns(), shutdowns);
    // "<TOGGLE>" first shows the missing toolbox, "<CLOSE>" then closes them all.
    RunWords({L"<TOGGLE>", L"<CLOSE>"});
    EXPECT_EQ(second->modesAsked, std::vector<uint32_t>{YSA_OTHER_TOOLBOX_MODE});
    EXPECT_EQ(toolboxes->GetToolbox(2), nullptr);
    EXPECT_TRUE(toolboxes->GetToolbox(1)->GetMainWindow()->IsDestroyed());
    EXPECT_GT(ToolsArchiveEnvironment::Shutdowns(), shutdowns);
    // Without a manager nothing happens at all.
    g_pToolsWindowManager = nullptr;
    RunWords({L"<TOGGLE>"});
    toolboxes.Release();
    YSAToolsState().editorToolsManager.Release();
}
} // namespace
