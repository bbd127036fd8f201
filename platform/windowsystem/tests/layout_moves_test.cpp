// Controls that move within their layout, as a dialog orders its date
// lists by the locale's date order when it is built: records, taking out,
// putting back after another control, and the place on the screen (a pixel
// probe of each list's left edge); wrong records move nothing.
#include <algorithm>

#include "ListsTestSupport.h"

namespace
{
using namespace yoreltest;

const wchar_t* const kMonth = L"DROP_DOWN_DATE_MONTH";
const wchar_t* const kDay = L"DROP_DOWN_DATE_DAY";
const wchar_t* const kYear = L"DROP_DOWN_DATE_YEAR";

YDKPtr<YWSWindow> Control(YWSWindow* window, const wchar_t* name)
{
    YDKPtr<YWSWindow> control;
    window->GetControl(name, 1, &control);
    return control;
}

// The date lists in the given order after "TEXT_DATE", as the gradebook's
// session dialog puts them: records first, all three out, then each after
// the one before it with its own record, and the layout updated now.
bool OrderDate(YWSLayoutWindow* layout, const std::vector<const wchar_t*>& order)
{
    YDKPtr<YWSWindow> text = Control(layout, L"TEXT_DATE");
    std::vector<YDKPtr<YWSWindow>> lists;
    std::vector<YWS_CONTROL_LAYOUT> records(order.size());
    for (size_t i = 0; i < order.size(); ++i)
    {
        lists.push_back(Control(layout, order[i]));
        if (lists.back().IsNull() || !layout->GetControlLayout(lists.back(), &records[i]))
            return false;
    }
    for (const YDKPtr<YWSWindow>& list : lists)
        if (!layout->RemoveControl(list))
            return false;
    YWSWindow* after = text;
    for (size_t i = 0; i < lists.size(); ++i)
    {
        if (!layout->InsertControl(&records[i], after))
            return false;
        after = lists[i];
    }
    return layout->UpdateLayout(1) != 0;
}

struct DateDialog
{
    DateDialog() : shown(fixture.table, L"LAYOUT_DATE_FIXTURE", "Session date")
    {
        if (shown.dialog.IsNull())
            return;
        shown.dialog->QueryInterface(IID_YWSLayoutWindow, reinterpret_cast<void**>(layout.Receive()));
        // Each list shows its one item, so that a person sees which is which.
        for (const wchar_t* name : {kMonth, kDay, kYear})
        {
            YDKPtr<YWSWindow> list = Control(shown.dialog, name);
            if (!list.IsNull())
                list->SetSelection(list->GetItemIdAt(0));
        }
    }
    GtkWidget* Widget(const wchar_t* name)
    {
        const std::string label = name == kMonth ? "March" : name == kDay ? "15" : "2011";
        return FindWidget(GTK_WIDGET(shown.top), [&](GtkWidget* widget) {
            if (!GTK_IS_COMBO_BOX(widget))
                return false;
            // Each list holds one item, which names it.
            bool found = false;
            GtkTreeIter iter;
            if (gtk_tree_model_get_iter_first(gtk_combo_box_get_model(GTK_COMBO_BOX(widget)), &iter))
            {
                gchar* item = nullptr;
                gtk_tree_model_get(gtk_combo_box_get_model(GTK_COMBO_BOX(widget)), &iter, 1, &item, -1);
                found = item != nullptr && label == item;
                g_free(item);
            }
            return found;
        });
    }
    // The lists' left edges on the screen, as they are laid out now.
    std::vector<int> Lefts(const std::vector<const wchar_t*>& names)
    {
        std::vector<int> lefts;
        for (const wchar_t* name : names)
        {
            GtkWidget* widget = Widget(name);
            lefts.push_back(widget != nullptr ? ScreenRect(widget).x : -1);
        }
        return lefts;
    }
    // The lists stand in this order from the left, each where its frame
    // shows on the screen: the pixel at its left edge is not the dialog's
    // background, the one just before it is.
    bool StandInOrder(const std::vector<const wchar_t*>& names)
    {
        const std::vector<int> lefts = Lefts(names);
        if (!std::is_sorted(lefts.begin(), lefts.end()) || std::adjacent_find(lefts.begin(), lefts.end()) != lefts.end())
            return false;
        GtkWidget* label = FindLabel(GTK_WIDGET(shown.top), "Date");
        if (label == nullptr || ScreenRect(label).x >= lefts.front())
            return false;
        for (const wchar_t* name : names)
        {
            const GdkRectangle rect = ScreenRect(Widget(name));
            const int y = rect.y + rect.height / 2;
            if (ScreenPixel(rect.x, y) == ScreenPixel(rect.x - 2, y))
                return false;
        }
        return true;
    }
    ListsTable fixture;
    ShownDialog shown;
    YDKPtr<YWSLayoutWindow> layout;
};

TEST(LayoutMoves, TheDateListsTakeTheLocalesOrderOnTheScreen)
{
    DateDialog date;
    ASSERT_FALSE(date.layout.IsNull());
    ASSERT_TRUE(PumpUntil([&] { return date.StandInOrder({kMonth, kDay, kYear}); })) << "as the layout has them";

    ASSERT_TRUE(OrderDate(date.layout, {kDay, kMonth, kYear}));
    EXPECT_TRUE(PumpUntil([&] { return date.StandInOrder({kDay, kMonth, kYear}); }));
    SaveScreenOf("layout_moves_dmy.png", date.Widget(kDay));

    ASSERT_TRUE(OrderDate(date.layout, {kYear, kMonth, kDay}));
    EXPECT_TRUE(PumpUntil([&] { return date.StandInOrder({kYear, kMonth, kDay}); }));
    SaveScreenOf("layout_moves_ymd.png", date.Widget(kYear));
}

TEST(LayoutMoves, AControlTakenOutKeepsItselfAndWrongRecordsMoveNothing)
{
    DateDialog date;
    ASSERT_FALSE(date.layout.IsNull());
    YWSLayoutWindow* layout = date.layout;
    ASSERT_TRUE(PumpUntil([&] { return date.StandInOrder({kMonth, kDay, kYear}); }));
    YDKPtr<YWSWindow> month = Control(layout, kMonth);
    YDKPtr<YWSWindow> day = Control(layout, kDay);
    YWS_CONTROL_LAYOUT record{};
    ASSERT_TRUE(layout->GetControlLayout(month, &record));
    EXPECT_EQ(record.size, sizeof(YWS_CONTROL_LAYOUT));
    EXPECT_EQ(record.layout, layout->GetId());
    EXPECT_EQ(record.control, month->GetId());
    EXPECT_EQ(record.position, 1u) << "after the label";

    // Out: hidden, still found by name with its id and listeners.
    EventRecorder events;
    ASSERT_TRUE(events.Watch(month));
    ASSERT_TRUE(layout->RemoveControl(month));
    EXPECT_TRUE(layout->RemoveControl(month)) << "out already";
    EXPECT_FALSE(month->IsVisible());
    YDKPtr<YWSWindow> again = Control(layout, kMonth);
    ASSERT_FALSE(again.IsNull());
    EXPECT_EQ(again->GetId(), record.control);
    EXPECT_TRUE(month->HasCallback(events.Listener()));
    YWS_CONTROL_LAYOUT kept{};
    ASSERT_TRUE(layout->GetControlLayout(month, &kept));
    EXPECT_EQ(kept.position, record.position) << "the place it left";
    EXPECT_TRUE(PumpUntil([&] { return date.Widget(kMonth) != nullptr && !gtk_widget_get_mapped(date.Widget(kMonth)); }));

    // Laid out now without it; then wrong records and anchors: refused, nothing moves.
    ASSERT_TRUE(layout->UpdateLayout(1));
    const std::vector<int> before = date.Lefts({kDay, kYear});
    YWS_CONTROL_LAYOUT other = record;
    other.layout = static_cast<uint16_t>(record.layout + 1);
    EXPECT_FALSE(layout->InsertControl(&other, nullptr));
    YWS_CONTROL_LAYOUT small = record;
    small.size = 4;
    EXPECT_FALSE(layout->InsertControl(&small, nullptr));
    EXPECT_FALSE(layout->InsertControl(nullptr, nullptr));
    YWS_CONTROL_LAYOUT unknownBox = record;
    unknownBox.box = 9999;
    EXPECT_FALSE(layout->InsertControl(&unknownBox, nullptr));
    ListsTable others;
    ShownDialog stranger(others.table, L"LAYOUT_GRID_FIXTURE", "Updates");
    YDKPtr<YWSWindow> strangerButton = Control(stranger.dialog, L"BUTTON_FIXTURE_INSTALL");
    ASSERT_FALSE(strangerButton.IsNull());
    EXPECT_FALSE(layout->InsertControl(&record, strangerButton)) << "an anchor of another layout";
    EXPECT_FALSE(layout->InsertControl(&record, month)) << "the control itself";
    EXPECT_FALSE(layout->GetControlLayout(strangerButton, &other));
    // It stood over the date dialog: the probes below look at that.
    stranger.dialog->Destroy();
    ASSERT_TRUE(PumpUntil([] { return TopLevelTitled("Updates") == nullptr; }));
    EXPECT_FALSE(layout->GetControlLayout(Control(layout, L"TEXT_DATE_CELL"), &other)) << "in a table cell";
    EXPECT_TRUE(layout->UpdateLayout(1));
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(date.Lefts({kDay, kYear}), before);
    EXPECT_FALSE(month->IsVisible());

    // After a control of the other box, then back at its own place.
    ASSERT_TRUE(layout->InsertControl(&record, Control(layout, L"TEXT_DATE_NOTE")));
    EXPECT_TRUE(month->IsVisible());
    ASSERT_TRUE(layout->UpdateLayout(1));
    ASSERT_TRUE(PumpUntil([&] {
        GtkWidget* widget = date.Widget(kMonth);
        return widget != nullptr && gtk_widget_get_mapped(widget) &&
               ScreenRect(widget).y > ScreenRect(date.Widget(kDay)).y + 10;
    }));
    ASSERT_TRUE(layout->InsertControl(&record, nullptr));
    ASSERT_TRUE(layout->UpdateLayout(1));
    EXPECT_TRUE(PumpUntil([&] { return date.StandInOrder({kMonth, kDay, kYear}); }));
    EXPECT_TRUE(month->HasCallback(events.Listener()));
}
} // namespace
