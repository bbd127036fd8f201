// Drop-downs made at run time in a window's client, the font a window
// shows its text in, and a layout's automatic arrangement by its other
// name.
#include "ControlsTestSupport.h"

using namespace yoreltest;

namespace
{
GtkWidget* FindCombo(GtkWindow* top)
{
    return FindWidget(GTK_WIDGET(top), [](GtkWidget* w) { return GTK_IS_COMBO_BOX(w) != FALSE; });
}

std::string ItemTexts(YWSWindow* list)
{
    std::string texts;
    for (uint32_t i = 0; i < list->GetItemCount(); ++i)
    {
        YDKPtr<YOSString> text;
        list->GetItemText(list->GetItemIdAt(i), &text);
        texts += StringOf(text) + ";";
    }
    return texts;
}
} // namespace

TEST(RuntimeDropDown, StandsWhereMadeServesItsItemsAndReportsOnlyTheUsersChoice)
{
    ShownWindow host(L"Drop-down host", 320, 160);
    YDKPtr<YWSWindow> list;
    EXPECT_FALSE(g_oWindowFactory->CreateDropDown(L"TOPIC_0_CATEGORY_0", 20, 30, 150, 0, 0x5002, 0, nullptr, &list));
    EXPECT_TRUE(list.IsNull());
    ASSERT_TRUE(g_oWindowFactory->CreateDropDown(L"TOPIC_0_CATEGORY_0", 20, 30, 150, 0, 0x5002, 0, host.window, &list));
    ASSERT_FALSE(list.IsNull());
    EXPECT_EQ(list->GetKind(), YWS_KIND_DROP_DOWN);
    YDKPtr<YWSWindow> named;
    ASSERT_TRUE(host.window->GetControl(L"TOPIC_0_CATEGORY_0", 1, &named));
    EXPECT_EQ(named->GetId(), list->GetId());
    YDKPtr<YWSWindow> parent;
    ASSERT_TRUE(list->GetParent(&parent));
    EXPECT_EQ(parent->GetId(), host.window->GetId());

    // Entries by id, the prompt inserted first with the count as its id.
    EXPECT_EQ(list->GetItemCount(), 0u);
    ASSERT_TRUE(list->AddItem(0, L"land", nullptr));
    ASSERT_TRUE(list->AddItem(1, L"water", nullptr));
    ASSERT_TRUE(list->InsertItem(0, 2, L"Choose a category", nullptr));
    ASSERT_TRUE(list->SetSelection(2));
    EXPECT_EQ(ItemTexts(list), "Choose a category;land;water;");
    EXPECT_EQ(list->GetSelection(), 2);
    EXPECT_FALSE(list->SetSelection(7));

    EventRecorder events;
    events.Watch(list);
    GtkWidget* combo = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (combo = FindCombo(host.top)) != nullptr && gtk_widget_get_mapped(combo); }));
    GtkAllocation at{};
    ASSERT_TRUE(PumpUntil([&] {
        gtk_widget_get_allocation(combo, &at);
        return at.width == 150 && at.height > 10;
    })) << at.width << "x" << at.height;
    float x = 0, y = 0, width = 0, height = 0;
    list->GetPosition(&x, &y);
    list->GetSize(&width, &height);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 30);
    EXPECT_EQ(width, 150);
    EXPECT_EQ(height, at.height) << "the natural height";

    // Calls report nothing; the user's choice does, with the entry's id.
    list->SetSelection(1);
    list->DeleteItem(2);
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(events.Count(YWS_GROUP_LIST, 0), 0u);
    EXPECT_EQ(ItemTexts(list), "land;water;");
    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), 0);
    EXPECT_TRUE(PumpUntil([&] { return events.Count(YWS_GROUP_LIST, 0) == 1; }));
    EXPECT_EQ(list->GetSelection(), 0);
    EXPECT_TRUE(list->SetSelection(YWS_ID_NONE));
    EXPECT_EQ(list->GetSelection(), YWS_ID_NONE);

    // Moved and sized as the owner places it; disabled until enabled.
    ASSERT_TRUE(list->Move(60, 70));
    ASSERT_TRUE(list->SetSize(194, height));
    ASSERT_TRUE(list->Enable(0));
    EXPECT_TRUE(PumpUntil([&] {
        gtk_widget_get_allocation(combo, &at);
        return at.width == 194 && !gtk_widget_is_sensitive(combo);
    }));
    list->GetPosition(&x, &y);
    EXPECT_EQ(x, 60);
    EXPECT_EQ(y, 70);
    ASSERT_TRUE(list->Close());
    EXPECT_TRUE(PumpUntil([&] { return FindCombo(host.top) == nullptr; }));
}

TEST(WindowFont, NamesTheFaceAndPointsTheControlShows)
{
    ShownWindow host(L"Font host", 320, 160);
    YDKPtr<YWSWindow> list;
    ASSERT_TRUE(g_oWindowFactory->CreateDropDown(L"FONT_LIST", 10, 10, 120, 0, 0x5002, 0, host.window, &list));
    GtkWidget* combo = FindCombo(host.top);
    ASSERT_NE(combo, nullptr);
    const PangoFontDescription* shown = gtk_widget_get_style(combo)->font_desc;
    YDKPtr<YOSString> face;
    float size = 0;
    ASSERT_TRUE(g_oWindowSystem->GetWindowFont(list, &face, &size));
    EXPECT_EQ(StringOf(face), pango_font_description_get_family(shown));
    EXPECT_FLOAT_EQ(size, float(pango_font_description_get_size(shown)) / PANGO_SCALE);
    EXPECT_GT(size, 4.0f);
    // The measured width of a text in that font is what the wizard sizes by.
    YDKPtr<YGSGraphics> graphics;
    ASSERT_TRUE(g_oGraphicsFactory->CreateBitmapImage(1, 1, &graphics));
    float shortWidth = 0, longWidth = 0, h = 0;
    graphics->MeasureText(L"Reveal", face->GetBuffer(), size, 0, 0, &shortWidth, &h);
    graphics->MeasureText(L"Reveal answers", face->GetBuffer(), size, 0, 0, &longWidth, &h);
    EXPECT_GT(longWidth, shortWidth);

    list->Destroy();
    EXPECT_FALSE(g_oWindowSystem->GetWindowFont(list, &face, &size));
    EXPECT_TRUE(face.IsNull());
    EXPECT_EQ(size, 0);
    EXPECT_FALSE(g_oWindowSystem->GetWindowFont(nullptr, &face, &size));
}

// SetAutoArrange(0) is SetLayoutFlag(1): the owner places the children, and
// the boxes take them back only once the owner's own windows there are gone.
// A layout made in a client without a width reports its natural one.
TEST(LayoutWindow, AutoArrangeIsTheLayoutFlagTheOtherWayRound)
{
    YDKPtr<YOSResource> resource = OpenFixture("ws_controls");
    YDKPtr<YWSWindowTable> table = TableOf(resource);
    ASSERT_FALSE(table.IsNull());
    YDKPtr<YWSWindow> window;
    YDKPtr<YWSLayoutWindow> layout;
    ASSERT_TRUE(table->CreateLayoutWindow(L"LAYOUT_PLACED", 50, 50, 200, 200, 0, 0, nullptr, &window));
    ASSERT_TRUE(window.QueryInterface(layout));
    EXPECT_TRUE(layout->SetAutoArrange(1)) << "arranging already";
    ASSERT_TRUE(layout->SetAutoArrange(0));
    YDKPtr<YWSWindow> own;
    ASSERT_TRUE(g_oWindowFactory->CreateDropDown(L"OWN_LIST", 5, 120, 100, 0, 0x5002, 0, window, &own));
    EXPECT_FALSE(layout->SetAutoArrange(1)) << "the owner's list has no box";
    own->Destroy();
    EXPECT_TRUE(layout->SetAutoArrange(1));
    window->Destroy();

    // In a client, a side given as 0 is the layout's natural extent.
    ShownWindow host(L"Layout host", 400, 300);
    YDKPtr<YWSWindow> inside;
    ASSERT_TRUE(table->CreateLayoutWindow(L"LAYOUT_PLACED", 10, 10, 0, 40, 0x5002, 0, host.window, &inside));
    float width = 0, height = 0;
    ASSERT_TRUE(inside->GetSize(&width, &height));
    EXPECT_GT(width, 20);
    EXPECT_EQ(height, 40);
}
