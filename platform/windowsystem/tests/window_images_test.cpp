// Pictures on windows under an X server: a top-level's icon as a window list
// reads it (_NET_WM_ICON), the process's fallback icon on top-levels without
// one, and pictures of an archive that do not decode (a damaged PNG, a PNG
// of 30000 x 30000), which are skipped with a log line while the toolbar
// button, menu item and button show their text alone.
#include <utility>
#include <vector>

#include "BarsTestSupport.h"
#include "ygs/YGSGraphics.h"

namespace
{
using namespace yoreltest;

// The icon sizes the window shows the window manager, as its _NET_WM_ICON
// lists them: width and height of each, in order.
std::vector<std::pair<long, long>> IconSizes(GtkWindow* shell)
{
    std::vector<std::pair<long, long>> sizes;
    GdkWindow* window = shell != nullptr ? gtk_widget_get_window(GTK_WIDGET(shell)) : nullptr;
    GdkAtom type = GDK_NONE;
    gint format = 0;
    gint length = 0;
    guchar* data = nullptr;
    if (window == nullptr ||
        !gdk_property_get(window, gdk_atom_intern_static_string("_NET_WM_ICON"), gdk_atom_intern_static_string("CARDINAL"),
                          0, G_MAXLONG, FALSE, &type, &format, &length, &data))
        return sizes;
    // Thirty-two-bit items come as longs.
    const long* words = reinterpret_cast<const long*>(data);
    const size_t count = format == 32 ? static_cast<size_t>(length) / sizeof(long) : 0;
    for (size_t at = 0; at + 2 <= count;)
    {
        const long width = words[at];
        const long height = words[at + 1];
        if (width <= 0 || height <= 0)
            break;
        sizes.emplace_back(width, height);
        at += 2 + static_cast<size_t>(width * height);
    }
    g_free(data);
    return sizes;
}

using Sizes = std::vector<std::pair<long, long>>;

// The screen shows more than one colour where the widget lies: it is painted.
bool PaintedOnScreen(GtkWidget* widget)
{
    if (widget == nullptr || !gtk_widget_get_mapped(widget))
        return false;
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    GtkAllocation area;
    gtk_widget_get_allocation(widget, &area);
    gint left = 0;
    gint upper = 0;
    gint x = 0;
    gint y = 0;
    gdk_window_get_origin(gtk_widget_get_window(top), &left, &upper);
    if (!gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y))
        return false;
    const uint32_t first = ScreenPixel(left + x, upper + y);
    for (int dy = 0; dy < area.height; dy += 2)
        for (int dx = 0; dx < area.width; dx += 2)
            if (ScreenPixel(left + x + dx, upper + y + dy) != first)
                return true;
    return false;
}

TEST(WindowIcons, ATopLevelShowsItsIconAtTheStandardSizesAndLendsItToTopLevelsWithout)
{
    BarsTable fixture("ws_bad_images");
    YDKPtr<YGSBitmapImage> icon = fixture.Image(L"IMAGE_ICON");
    YDKPtr<YGSBitmapImage> small = fixture.Image(L"IMAGE_GOOD");
    ASSERT_FALSE(icon.IsNull());
    ASSERT_FALSE(small.IsNull());
    const Sizes all = {{48, 48}, {32, 32}, {24, 24}, {16, 16}};

    ShownTop main("Icon main", 360, 200, 60, 60);
    ASSERT_NE(main.shell, nullptr);
    EXPECT_TRUE(main.window->SetIcon(icon));
    EXPECT_TRUE(PumpUntil([&] { return IconSizes(main.shell) == all; })) << IconSizes(main.shell).size();

    // The first icon of the process: the others show it until they have one.
    ShownTop other("Icon other", 360, 200, 60, 60);
    ASSERT_NE(other.shell, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return IconSizes(other.shell) == all; }));
    EXPECT_TRUE(other.window->SetIcon(small));
    EXPECT_TRUE(PumpUntil([&] { return IconSizes(other.shell) == Sizes{{16, 16}}; }));
    // A later icon is no fallback; taking a window's own icon away gives it back.
    ShownTop third("Icon third", 360, 200, 60, 60);
    EXPECT_TRUE(PumpUntil([&] { return IconSizes(third.shell) == all; }));
    EXPECT_TRUE(other.window->SetIcon(nullptr));
    EXPECT_TRUE(PumpUntil([&] { return IconSizes(other.shell) == all; }));

    // Children have no icon; a picture without pixels is refused.
    YDKPtr<YWSWindow> child;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"child", 0, 0, 50, 50, 0, 0, main.window, &child));
    EXPECT_FALSE(child->SetIcon(icon));
    YDKPtr<YGSBitmapImage> empty;
    if (g_oGraphicsFactory->CreateBitmapImageFromData(0, 0, nullptr, &empty) && !empty.IsNull())
    {
        EXPECT_FALSE(main.window->SetIcon(empty));
    }
    EXPECT_TRUE(IconSizes(main.shell) == all);
}

TEST(BadPictures, AreSkippedWithALogLineAndTheControlsShowTheirTextsAlone)
{
    BarsTable fixture("ws_bad_images");
    ASSERT_FALSE(fixture.table.IsNull());
    EXPECT_TRUE(fixture.Image(L"IMAGE_BROKEN").IsNull());
    EXPECT_TRUE(fixture.Image(L"IMAGE_HUGE").IsNull());
    const struct
    {
        const char* text;
        const wchar_t* tool;
        const wchar_t* item;
        bool shown;
    } cases[] = {{"Broken", L"TOOLBAR_ITEM_BROKEN", L"MENU_ITEM_BROKEN", false},
                 {"Huge", L"TOOLBAR_ITEM_HUGE", L"MENU_ITEM_HUGE", false},
                 {"Good", L"TOOLBAR_ITEM_GOOD", L"MENU_ITEM_GOOD", true}};

    ShownTop top("Bad pictures bar", 360, 200, 60, 60);
    ASSERT_NE(top.shell, nullptr);
    YDKPtr<YWSWindow> toolbar;
    ASSERT_TRUE(fixture.table->CreateToolbar(L"TOOLBAR_BAD_IMAGES", 0x1402, 0, 0, YWS_DOCK_TOP, 0x13, top.window,
                                             &toolbar));
    YDKPtr<YWSWindow> menu;
    ASSERT_TRUE(fixture.table->CreateMenu(L"MENU_BAD_IMAGES", YWS_MENU_POPUP, nullptr, &menu));
    YDKPtr<YWSWindow> layout;
    ASSERT_TRUE(fixture.table->CreateLayoutWindow(L"LAYOUT_BAD_IMAGES", 500, 60, 0, 0, 0, 0, nullptr, &layout));
    layout->Show(1);
    GtkWindow* panel = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (panel = TopLevelTitled("Bad pictures")) != nullptr; }));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        GtkWidget* tool = FindWidget(GTK_WIDGET(top.shell), [&](GtkWidget* widget) {
            const gchar* label = GTK_IS_TOOL_BUTTON(widget) ? gtk_tool_button_get_label(GTK_TOOL_BUTTON(widget)) : nullptr;
            return label != nullptr && std::string(label) == c.text;
        });
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(gtk_tool_button_get_icon_widget(GTK_TOOL_BUTTON(tool)) != nullptr, c.shown);
        // The text shows beside the picture, or alone.
        GtkWidget* label = FindLabel(tool, c.text);
        EXPECT_TRUE(PumpUntil([&] { return label != nullptr && gtk_widget_get_mapped(label); }));
        YDKPtr<YGSBitmapImage> picture;
        EXPECT_EQ(toolbar->GetItemImage(fixture.Id(c.tool), &picture) != 0, c.shown);
        picture.Release();
        EXPECT_EQ(menu->GetItemImage(fixture.Id(c.item), &picture) != 0, c.shown);
        YDKPtr<YOSString> text;
        EXPECT_TRUE(menu->GetItemText(fixture.Id(c.item), &text));
        EXPECT_EQ(YDKToUTF8(text->GetBuffer()), c.text);
        GtkWidget* button = FindButton(GTK_WIDGET(panel), c.text);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(gtk_button_get_image(GTK_BUTTON(button)) != nullptr, c.shown);
    }
    GtkWidget* good = FindWidget(GTK_WIDGET(top.shell), [](GtkWidget* widget) {
        return GTK_IS_TOOL_BUTTON(widget) && gtk_tool_button_get_icon_widget(GTK_TOOL_BUTTON(widget)) != nullptr;
    });
    ASSERT_NE(good, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return PaintedOnScreen(gtk_tool_button_get_icon_widget(GTK_TOOL_BUTTON(good))); }));
    SaveScreenOf("bad_pictures_toolbar.png", GTK_WIDGET(top.shell), 10);
    // Each bad picture is named in the log, each time it is asked for.
    EXPECT_FALSE(LoggedLines(YOS_LOG_ERROR, "Unable to load image file corrupt.png").empty());
    EXPECT_FALSE(LoggedLines(YOS_LOG_ERROR, "Unable to load image file huge.png").empty());
    EXPECT_FALSE(LoggedLines(YOS_LOG_ERROR, "refused: 30000 x 30000 pixels").empty());
    layout->Destroy();
}
} // namespace
