// Grids and trees under an X server, driven as a user drives them: clicks
// on rows and check boxes, typing into a label, drags of the real pointer
// (xdotool); calls raise nothing, the user's actions raise their events in
// order, texts read back as set, and screenshots of both.
#include <algorithm>
#include <thread>

#include "ListsTestSupport.h"
#include "YorelTestSupport.h"

namespace
{
using namespace yoreltest;

// Each test builds a dialog from a fixture layout, takes the control by its interface and finds
// the GTK tree view behind it, so that results can be checked on both sides. Input reaches the
// control through the X server and so arrives late: the tests pump the main loop until the
// expected event or state is there and only then compare. EventRecorder keeps what a listener
// hears, UserEvents boils that down to comparable strings, and a recorder's hook runs while an
// event is being delivered, to sample state, answer the event or start a drag. Steps within a test
// build on the rows, choice and checks left by earlier steps, so their order matters.
std::string Text(YOSString* text)
{
    // The copy made by length ends in a terminator of its own, so the conversion does not rely on
    // the string's buffer having one.
    return text != nullptr ? YDKToUTF8(std::wstring(text->GetBuffer(), text->GetLength()).c_str()) : "<none>";
}

std::string CellText(YWSGridWindow* grid, uint16_t row, uint16_t column)
{
    YDKPtr<YOSString> text;
    return grid->GetCellText(row, column, &text) ? Text(text) : "<none>";
}

std::string ItemText(YWSTreeWindow* tree, uint16_t id)
{
    YDKPtr<YOSString> text;
    return tree->GetItemText(id, &text) ? Text(text) : "<none>";
}

// The events of the user's input and choices a listener heard, in order, as "group/code".
std::vector<std::string> UserEvents(EventRecorder& recorder)
{
    std::vector<std::string> heard;
    // Mouse moves are left out because their number depends on the pointer's path, and other
    // groups, such as window and drop events, because they are not compared here. A press followed
    // by a check gives {"163/1", "177/0"}.
    for (const HeardEvent& e : recorder.Events())
        if ((e.group == YWS_GROUP_INPUT && e.code != YWS_EVENT_MOUSE_MOVE) || e.group == YWS_GROUP_CHECK ||
            e.group == YWS_GROUP_LIST)
            heard.push_back(std::to_string(e.group) + "/" + std::to_string(e.code));
    return heard;
}

// Ids from the window system, given back when the test ends.
struct Ids
{
    uint16_t Next()
    {
        // The id is noted before it is handed out, so the destructor releases it even when a
        // failed ASSERT leaves the test early.
        const uint16_t id = g_oWindowSystem->CreateId();
        taken.push_back(id);
        return id;
    }
    ~Ids()
    {
        for (uint16_t id : taken)
            g_oWindowSystem->ReleaseId(id);
    }
    std::vector<uint16_t> taken;
};

// What the view shows in a cell (the store's text).
std::string ShownCell(GtkWidget* view, int row, int storeColumn)
{
    // Reads the GTK model directly, past the control's own getters, so it tells what is displayed
    // and not what the control remembers. The null parent limits it to top-level rows, and
    // storeColumn counts the model's columns, not the view's.
    GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(view));
    GtkTreeIter iter;
    gchar* text = nullptr;
    if (!gtk_tree_model_iter_nth_child(model, &iter, nullptr, row))
        return "<none>";
    gtk_tree_model_get(model, &iter, storeColumn, &text, -1);
    const std::string shown = text != nullptr ? text : "";
    g_free(text);
    return shown;
}

TEST(Grids, ColumnsRowsAndChecksReadBackAndOnlyTheUserRaisesEventsInOrder)
{
    ListsTable fixture;
    ASSERT_FALSE(fixture.table.IsNull());
    ShownDialog shown(fixture.table, L"LAYOUT_GRID_FIXTURE", "Updates");
    ASSERT_NE(shown.top, nullptr);
    YDKPtr<YWSGridWindow> grid = ControlAs<YWSGridWindow>(shown.dialog, L"GRID_FIXTURE", IID_YWSGridWindow);
    ASSERT_FALSE(grid.IsNull());
    ExpectInterfaceContract(static_cast<YWSGridWindow*>(grid), {IID_YWSGridWindow, IID_YWSWindow, IID_YWSWindowImpl});
    EXPECT_EQ(grid->GetKind(), YWS_KIND_GRID);
    GtkWidget* view = FindTreeView(shown.top);
    ASSERT_NE(view, nullptr);

    // The layout's three columns with their headers.
    ASSERT_EQ(grid->GetColumnCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(grid->GetColumnId(i), i);
    // Column ids are the indexes 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(grid->GetColumnId(3), YWS_ID_NONE);
    EXPECT_TRUE(gtk_tree_view_get_headers_visible(GTK_TREE_VIEW(view)));
    const char* headers[] = {"Title", "Version", "Download size"};
    for (int i = 0; i < 3; ++i)
        EXPECT_STREQ(gtk_tree_view_column_get_title(gtk_tree_view_get_column(GTK_TREE_VIEW(view), i)), headers[i]);
    EXPECT_EQ(grid->GetColumnWidth(1), 90);
    EXPECT_TRUE(grid->SetColumnWidth(0, 180));
    EXPECT_EQ(grid->GetColumnWidth(0), 180);
    EXPECT_FALSE(grid->SetColumnWidth(3, 10));

    EventRecorder events;
    EventRecorder dialogEvents;
    ASSERT_TRUE(events.Watch(grid));
    ASSERT_TRUE(dialogEvents.Watch(shown.dialog));

    // Three rows with texts in columns 1 and 2, in order; the faults refused.
    Ids ids;
    const uint16_t rows[] = {ids.Next(), ids.Next(), ids.Next()};
    const char* titles[] = {"Maths pack", "Science pack", "Music pack"};
    for (int i = 0; i < 3; ++i)
    {
        // InsertRow itself sets the text of column 0; the other columns are filled afterwards by
        // row id. For i = 1 the row reads "Science pack", "6.01", "200 KB".
        ASSERT_TRUE(grid->InsertRow(rows[i], Wide(titles[i]).c_str(), nullptr));
        EXPECT_TRUE(grid->SetCellText(rows[i], 1, Wide("6.0" + std::to_string(i)).c_str()));
        EXPECT_TRUE(grid->SetCellText(rows[i], 2, Wide(std::to_string(100 * (i + 1)) + " KB").c_str()));
    }
    EXPECT_FALSE(grid->InsertRow(rows[1], L"twice", nullptr));
    EXPECT_FALSE(grid->InsertRow(YWS_ID_NONE, L"none", nullptr));
    EXPECT_FALSE(grid->SetCellText(rows[0], 3, L"past the columns"));
    // A newly created id is sure to belong to no row yet, which makes it a clean way to ask for a
    // missing one.
    EXPECT_FALSE(grid->SetCellText(ids.Next(), 1, L"no such row"));
    ASSERT_EQ(grid->GetRowCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(grid->GetRowIdAt(i), rows[i]);
        EXPECT_EQ(CellText(grid, rows[i], 0), titles[i]);
        EXPECT_EQ(CellText(grid, rows[i], 1), "6.0" + std::to_string(i));
        EXPECT_EQ(CellText(grid, rows[i], 2), std::to_string(100 * (i + 1)) + " KB");
    }
    EXPECT_EQ(grid->GetRowIdAt(3), YWS_ID_NONE);
    // A text past the shown length shows cut and reads back whole.
    const std::wstring longText(5000, L'x');
    ASSERT_TRUE(grid->SetCellText(rows[2], 1, longText.c_str()));
    EXPECT_EQ(CellText(grid, rows[2], 1).size(), 5000u);
    // Grid column 1 is read from store column 3 + 1 = 4, so a change to the store's columns has to
    // be carried over here. The text is all ASCII, so the byte count of size() equals the number
    // of characters.
    EXPECT_EQ(ShownCell(view, 2, 3 + 1).size(), YWS_SHOWN_TEXT_MAX);
    ASSERT_TRUE(grid->SetCellText(rows[2], 1, L"6.02"));

    // Calls raise nothing.
    EXPECT_TRUE(grid->SetRowCheck(rows[1], 1));
    EXPECT_EQ(grid->GetRowCheck(rows[1]), 1u);
    // Row 0 has to be unchecked at this point: the click further down expects its check to go from
    // 0 to 1.
    EXPECT_EQ(grid->GetRowCheck(rows[0]), 0u);
    // No choice is reported as -1, which no 16-bit row id can equal.
    EXPECT_EQ(grid->GetSelectedRow(), -1);
    EXPECT_TRUE(grid->SelectRow(rows[2]));
    EXPECT_EQ(grid->GetSelectedRow(), rows[2]);
    EXPECT_FALSE(grid->SelectRow(ids.Next()));
    // An event might be raised late from the main loop, so the loop runs for a while before the
    // list is found empty; checking at once could miss it.
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(UserEvents(events), std::vector<std::string>{});

    // A click on the first row's check box: the press before the check, the release after.
    GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(gtk_tree_view_get_column(GTK_TREE_VIEW(view), 0)));
    GtkCellRenderer* check = cells != nullptr ? GTK_CELL_RENDERER(cells->data) : nullptr;
    // Only the list belongs to the caller; the renderers stay owned by the column, so check
    // remains valid after this.
    g_list_free(cells);
    ASSERT_TRUE(check != nullptr && GTK_IS_CELL_RENDERER_TOGGLE(check));
    GdkPoint point{0, 0};
    // A row has no usable position until the view has been laid out, hence the repeated attempts
    // while pumping.
    ASSERT_TRUE(PumpUntil([&] { return RowPoint(view, 0, 0, &point, check); }));
    SaveScreenOf("grid.png", view);
    // 99 is neither checked nor unchecked, so if the hook never runs, the later comparison with 0
    // fails instead of passing by luck.
    uint32_t checkAtPress = 99;
    // The check is read during delivery of the press. Read after the click, it would already be 1
    // and would say nothing about the order.
    events.hook = [&](const HeardEvent& heard) {
        if (heard.group == YWS_GROUP_INPUT && heard.code == YWS_EVENT_MOUSE_DOWN)
            checkAtPress = grid->GetRowCheck(rows[0]);
    };
    ClickRows(view, point);
    ASSERT_TRUE(PumpUntil([&] { return events.Count(YWS_GROUP_INPUT, YWS_EVENT_MOUSE_UP) == 1; }));
    const std::vector<std::string> checked = UserEvents(events);
    ASSERT_FALSE(checked.empty());
    // Only the first two events and the last are fixed; others, such as the row being chosen, may
    // come between the check and the release.
    EXPECT_EQ(std::vector<std::string>(checked.begin(), checked.begin() + 2), (std::vector<std::string>{"163/1", "177/0"}));
    EXPECT_EQ(checked.back(), "163/2");
    EXPECT_EQ(checkAtPress, 0u) << "the press comes before the check changes";
    EXPECT_EQ(grid->GetRowCheck(rows[0]), 1u);
    EXPECT_EQ(UserEvents(dialogEvents), checked) << "the layout's window hears the grid's events";
    // The event reaches the dialog's listener with the grid still named as sender, which is how a
    // listener on the dialog can tell its controls apart.
    EXPECT_EQ(dialogEvents.Of(YWS_GROUP_CHECK, 0)[0].sender, grid->GetId());

    // A click on the second row's version chooses it.
    events.Clear();
    events.hook = nullptr;
    ASSERT_TRUE(RowPoint(view, 1, 1, &point));
    ClickRows(view, point);
    ASSERT_TRUE(PumpUntil([&] { return events.Count(YWS_GROUP_LIST, 0) == 1; }));
    EXPECT_EQ(grid->GetSelectedRow(), rows[1]);
    EXPECT_EQ(events.Count(YWS_GROUP_CHECK, 0), 0u);
    // Row 1 was checked by the SetRowCheck call above, so a click that toggled it would show here
    // as 0.
    EXPECT_EQ(grid->GetRowCheck(rows[1]), 1u) << "a click beside the check box leaves it";

    // The right button chooses the row under it and asks for the context menu.
    events.Clear();
    ASSERT_TRUE(RowPoint(view, 2, 2, &point));
    // 3 is the right button in X's numbering.
    ClickRows(view, point, 3);
    ASSERT_TRUE(PumpUntil([&] { return events.Count(YWS_GROUP_INPUT, YWS_EVENT_BUTTON) == 1; }));
    EXPECT_EQ(events.Of(YWS_GROUP_INPUT, YWS_EVENT_BUTTON)[0].record.mouse.button, YWS_BUTTON_CONTEXT_MENU);
    EXPECT_EQ(grid->GetSelectedRow(), rows[2]);

    // The grid's size follows its dialog's, and the layout's window hears it.
    dialogEvents.Clear();
    float width = 0;
    float height = 0;
    ASSERT_TRUE(grid->GetClientSize(&width, &height));
    gint topWidth = 0;
    gint topHeight = 0;
    gtk_window_get_size(shown.top, &topWidth, &topHeight);
    // The resize is only a request that the X side answers later, so the client width is polled.
    // 60 pixels more are asked for and 59 are enough, which leaves a pixel for rounding in the
    // float sizes.
    gtk_window_resize(shown.top, topWidth + 60, topHeight);
    ASSERT_TRUE(PumpUntil([&] {
        float now = 0;
        return grid->GetClientSize(&now, nullptr) && now >= width + 59;
    }));
    const auto sized = dialogEvents.Of(YWS_GROUP_WINDOW, YWS_EVENT_SIZE_CHANGED);
    EXPECT_TRUE(std::any_of(sized.begin(), sized.end(), [&](const HeardEvent& e) { return e.sender == grid->GetId(); }));

    // Removing the chosen row leaves none chosen, quietly; then all go.
    events.Clear();
    // This row is the chosen one because of the right click above, so its removal also tests that
    // the choice is cleared.
    EXPECT_TRUE(grid->RemoveRow(rows[2]));
    EXPECT_FALSE(grid->RemoveRow(rows[2]));
    EXPECT_EQ(grid->GetSelectedRow(), -1);
    EXPECT_EQ(grid->GetRowCount(), 2u);
    EXPECT_TRUE(grid->RemoveAllRows());
    EXPECT_EQ(grid->GetRowCount(), 0u);
    EXPECT_EQ(grid->GetRowIdAt(0), YWS_ID_NONE);
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(UserEvents(events), std::vector<std::string>{});

    // Disabled, it greys.
    EXPECT_TRUE(grid->Enable(0));
    EXPECT_FALSE(grid->IsEnabled());
    EXPECT_FALSE(gtk_widget_is_sensitive(view));
}

// The common start of the tree tests. ASSERT macros cannot be used in a constructor, so nothing is
// checked here, and each test has to test tree for null before going on.
struct TreeScene
{
    TreeScene() : shown(fixture.table, L"LAYOUT_TREE_FIXTURE", "Folders")
    {
        tree = ControlAs<YWSTreeWindow>(shown.dialog, L"TREE_FIXTURE", IID_YWSTreeWindow);
        view = shown.top != nullptr ? FindTreeView(shown.top) : nullptr;
    }
    // The item's row point in the view's rows window; false until shown.
    bool ItemPoint(uint16_t id, GdkPoint* point)
    {
        struct Wanted
        {
            gint id;
            GtkTreePath* path;
        } wanted{id, nullptr};
        // Walks the whole model, children of collapsed items included, until the callback returns
        // TRUE. A C callback cannot capture, so the wanted id and the found path travel through
        // the Wanted struct. Store column 0 holds the item's id.
        gtk_tree_model_foreach(
            gtk_tree_view_get_model(GTK_TREE_VIEW(view)),
            [](GtkTreeModel* model, GtkTreePath* path, GtkTreeIter* iter, gpointer data) -> gboolean {
                auto* look = static_cast<Wanted*>(data);
                gint id = 0;
                gtk_tree_model_get(model, iter, 0, &id, -1);
                if (id != look->id)
                    return FALSE;
                // The path passed in belongs to the walk and is not valid after it, so a copy is
                // kept and freed at the end of ItemPoint.
                look->path = gtk_tree_path_copy(path);
                return TRUE;
            },
            &wanted);
        const bool found = CellPoint(view, wanted.path, 0, point);
        // Near the start of the label: a long one runs past the view.
        GdkRectangle area{0, 0, 0, 0};
        if (found)
            gtk_tree_view_get_cell_area(GTK_TREE_VIEW(view), wanted.path, gtk_tree_view_get_column(GTK_TREE_VIEW(view), 0),
                                        &area);
        // With a cell starting at x = 20, a point at 170 is pulled back to 60, while one at 45
        // stays where it is.
        if (found && point->x > area.x + 40)
            point->x = area.x + 40;
        if (wanted.path != nullptr)
            gtk_tree_path_free(wanted.path);
        return found;
    }
    // Members are built in the order they are declared: shown is constructed from fixture.table,
    // so fixture has to stay ahead of it.
    ListsTable fixture;
    ShownDialog shown;
    YDKPtr<YWSTreeWindow> tree;
    GtkWidget* view = nullptr;
    Ids ids;
};

// Types the text and Return into the focused label editor.
void TypeLabel(GtkWidget* view, const std::string& text)
{
    // The text is sent byte by byte, each byte taken as a character code, so it has to be ASCII.
    for (char c : text)
        HitKey(view, gdk_unicode_to_keyval(static_cast<guint32>(c)));
    HitKey(view, GDK_Return);
}

TEST(Trees, ItemsInsertAppendedAndSortedReadBackAndDeleteWithTheirChildren)
{
    TreeScene scene;
    ASSERT_FALSE(scene.tree.IsNull());
    YWSTreeWindow* tree = scene.tree;
    ExpectInterfaceContract(tree, {IID_YWSTreeWindow, IID_YWSWindow, IID_YWSWindowImpl});
    EventRecorder events;
    ASSERT_TRUE(events.Watch(tree));

    const char* names[] = {"My Content", "Gallery", "Lesson Activity Toolkit", "Imports", "Shared"};
    uint16_t top[5];
    for (int i = 0; i < 5; ++i)
    {
        top[i] = scene.ids.Next();
        ASSERT_TRUE(tree->InsertItem(YWS_ID_ROOT, YWS_TREE_APPEND, top[i], Wide(names[i]).c_str(), nullptr));
    }
    ASSERT_EQ(tree->GetChildCount(YWS_ID_ROOT), 5u);
    for (uint32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(tree->GetChildId(YWS_ID_ROOT, i), top[i]);
        EXPECT_EQ(tree->GetItemParent(top[i]), YWS_ID_ROOT);
        EXPECT_EQ(ItemText(tree, top[i]), names[i]);
    }
    // Sorted by the text, case ignored: b, a, C come out a, b, C; an index puts one first.
    const char* children[] = {"b", "a", "C"};
    uint16_t below[3];
    for (int i = 0; i < 3; ++i)
    {
        below[i] = scene.ids.Next();
        ASSERT_TRUE(tree->InsertItem(top[1], YWS_TREE_SORTED, below[i], Wide(children[i]).c_str(), nullptr));
    }
    const uint16_t first = scene.ids.Next();
    // Index 0 is obeyed even though the text would sort last, so the children are in sorted order
    // only as far as they were inserted that way.
    ASSERT_TRUE(tree->InsertItem(top[1], 0, first, L"zz first", nullptr));
    std::vector<std::string> order;
    for (uint32_t i = 0; i < tree->GetChildCount(top[1]); ++i)
        order.push_back(ItemText(tree, tree->GetChildId(top[1], i)));
    EXPECT_EQ(order, (std::vector<std::string>{"zz first", "a", "b", "C"}));
    const uint16_t grandchild = scene.ids.Next();
    ASSERT_TRUE(tree->InsertItem(below[1], 99, grandchild, L"deep", nullptr)) << "past the end: last";
    EXPECT_EQ(tree->GetItemParent(grandchild), below[1]);
    // 5 at the top, 3 sorted children, 1 put first and 1 grandchild make 10: the count covers all
    // levels.
    EXPECT_EQ(tree->GetItemCount(), 10u);
    // Faults: no such parent, an id twice, no such position.
    EXPECT_FALSE(tree->InsertItem(scene.ids.Next(), YWS_TREE_APPEND, scene.ids.Next(), L"orphan", nullptr));
    // below[0] sits under another parent, so this shows that an id has to be unique in the whole
    // tree and not just among siblings.
    EXPECT_FALSE(tree->InsertItem(YWS_ID_ROOT, YWS_TREE_APPEND, below[0], L"twice", nullptr));
    // An index past the end is accepted as last, as with 99 above, but -3 is refused.
    EXPECT_FALSE(tree->InsertItem(YWS_ID_ROOT, -3, scene.ids.Next(), L"nowhere", nullptr));
    // The root's children still end at index 4, which also shows that the refused inserts left
    // nothing behind.
    EXPECT_EQ(tree->GetChildId(YWS_ID_ROOT, 5), YWS_ID_NONE);
    EXPECT_EQ(tree->GetItemParent(scene.ids.Next()), YWS_ID_NONE);
    // A label past the shown length reads back whole.
    const std::wstring longText(5000, L'y');
    ASSERT_TRUE(tree->SetItemText(top[4], longText.c_str()));
    EXPECT_EQ(ItemText(tree, top[4]).size(), 5000u);

    // Calls raise nothing; a click chooses.
    EXPECT_TRUE(tree->Expand(top[1]));
    EXPECT_TRUE(tree->IsExpanded(top[1]));
    EXPECT_TRUE(tree->SelectItem(below[2]));
    EXPECT_EQ(tree->GetSelectedItem(), below[2]);
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(UserEvents(events), std::vector<std::string>{});
    GdkPoint point{0, 0};
    ASSERT_TRUE(PumpUntil([&] { return scene.ItemPoint(top[3], &point); }));
    SaveScreenOf("tree.png", scene.view);
    ClickRows(scene.view, point);
    ASSERT_TRUE(PumpUntil([&] { return events.Count(YWS_GROUP_LIST, 0) == 1; }));
    EXPECT_EQ(tree->GetSelectedItem(), top[3]);
    gint widgetX = 0;
    gint widgetY = 0;
    // ItemPoint answers in the coordinates of the rows window, which leaves out the header area
    // and the scroll offset, while GetItemAt takes the widget's coordinates.
    gtk_tree_view_convert_bin_window_to_widget_coords(GTK_TREE_VIEW(scene.view), point.x, point.y, &widgetX, &widgetY);
    EXPECT_EQ(tree->GetItemAt(static_cast<float>(widgetX), static_cast<float>(widgetY)), top[3]);
    // The right button chooses too and asks for the context menu.
    ASSERT_TRUE(scene.ItemPoint(top[0], &point));
    ClickRows(scene.view, point, 3);
    ASSERT_TRUE(PumpUntil([&] { return events.Count(YWS_GROUP_INPUT, YWS_EVENT_BUTTON) == 1; }));
    EXPECT_EQ(events.Of(YWS_GROUP_INPUT, YWS_EVENT_BUTTON)[0].record.mouse.button, YWS_BUTTON_CONTEXT_MENU);
    EXPECT_EQ(tree->GetSelectedItem(), top[0]);

    // Deleting an item takes its children with it, quietly, the choice too.
    events.Clear();
    // The choice is put two levels below the item about to be deleted, so that the clearing of the
    // choice is tested for a deep descendant too.
    EXPECT_TRUE(tree->SelectItem(grandchild));
    EXPECT_TRUE(tree->DeleteItem(top[1]));
    EXPECT_EQ(tree->GetItemParent(below[1]), YWS_ID_NONE);
    EXPECT_EQ(tree->GetItemParent(grandchild), YWS_ID_NONE);
    // 10 items less the deleted one, its 4 children and the grandchild leave 4.
    EXPECT_EQ(tree->GetItemCount(), 4u);
    EXPECT_EQ(tree->GetChildId(YWS_ID_ROOT, 1), top[2]);
    EXPECT_EQ(tree->GetSelectedItem(), YWS_ID_NONE);
    EXPECT_FALSE(tree->DeleteItem(top[1]));
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(UserEvents(events), std::vector<std::string>{});
    EXPECT_TRUE(tree->RemoveAllItems());
    EXPECT_EQ(tree->GetItemCount(), 0u);
}

TEST(Trees, AnEditedLabelTakesTheTextOnlyWhenTheListenerAccepts)
{
    TreeScene scene;
    ASSERT_FALSE(scene.tree.IsNull());
    YWSTreeWindow* tree = scene.tree;
    const uint16_t maps = scene.ids.Next();
    const uint16_t fixed = scene.ids.Next();
    ASSERT_TRUE(tree->InsertItem(YWS_ID_ROOT, YWS_TREE_APPEND, maps, L"Geography", nullptr));
    ASSERT_TRUE(tree->InsertItem(YWS_ID_ROOT, YWS_TREE_APPEND, fixed, L"Gallery", nullptr));
    // Only this item is set explicitly; the other one is edited below without a SetEditable call,
    // so items start out editable.
    ASSERT_TRUE(tree->SetEditable(fixed, 0));
    EXPECT_FALSE(tree->EditLabel(fixed)) << "an item that is not editable";
    GdkPoint point{0, 0};
    ASSERT_TRUE(PumpUntil([&] { return scene.ItemPoint(maps, &point); }));

    EventRecorder events;
    ASSERT_TRUE(events.Watch(tree));
    uint8_t answer = 0;
    std::string heardText;
    uint32_t heardItem = 0;
    // Code 1 of the list group carries the finished edit. The answer is written through the
    // event's accept pointer and so has to be given during delivery; the text is converted into a
    // string of the test's own at the same moment.
    events.hook = [&](const HeardEvent& heard) {
        if (heard.group != YWS_GROUP_LIST || heard.code != 1)
            return;
        heardText = YDKToUTF8(heard.record.label.text);
        heardItem = heard.record.label.item;
        *heard.record.label.accept = answer;
    };
    // The refusal has to come first. Both rounds type the same "maps", so after an accepted round
    // the label would already read that, and a refused one could no longer be told apart.
    for (uint8_t accept : {uint8_t(0), uint8_t(1)})
    {
        answer = accept;
        events.Clear();
        heardText.clear();
        ASSERT_TRUE(tree->EditLabel(maps));
        GtkWidget* entry = nullptr;
        // The editor is a GtkEntry inside the view that may appear only after EditLabel returns.
        // Keys sent before it is mapped and has the focus would go to another widget.
        ASSERT_TRUE(PumpUntil([&] {
            entry = FindWidget(GTK_WIDGET(scene.view), [](GtkWidget* w) { return GTK_IS_ENTRY(w) != FALSE; });
            return entry != nullptr && gtk_window_get_focus(scene.shown.top) == entry && gtk_widget_get_mapped(entry);
        }));
        if (accept == 0)
        {
            // The editor laid out and painted, for the screenshot.
            ASSERT_TRUE(PumpUntil([&] { return ScreenRect(entry).width > 10; }));
            gtk_widget_queue_draw(entry);
            gdk_window_process_all_updates();
            SaveScreenOf("tree_label_editing.png", scene.view);
        }
        TypeLabel(entry, "maps");
        ASSERT_TRUE(PumpUntil([&] { return events.Count(YWS_GROUP_LIST, 1) == 1; }));
        // The typing replaces the old label: the listener hears "maps", without "Geography" in
        // front.
        EXPECT_EQ(heardText, "maps");
        EXPECT_EQ(heardItem, maps);
        EXPECT_EQ(ItemText(tree, maps), accept == 1 ? "maps" : "Geography") << int(accept);
        // Store column 1 is the label. The view is checked as well as the item, since a refused
        // text could otherwise linger on the screen.
        EXPECT_EQ(ShownCell(scene.view, 0, 1), accept == 1 ? "maps" : "Geography") << int(accept);
    }
}

TEST(Trees, ADragPastTheThresholdBeginsOnceAndADropReachesTheItemUnderThePointer)
{
    TreeScene scene;
    ASSERT_FALSE(scene.tree.IsNull());
    YWSTreeWindow* tree = scene.tree;
    uint16_t items[3];
    for (int i = 0; i < 3; ++i)
    {
        items[i] = scene.ids.Next();
        ASSERT_TRUE(tree->InsertItem(YWS_ID_ROOT, YWS_TREE_APPEND, items[i], Wide("Folder " + std::to_string(i)).c_str(),
                                     nullptr));
    }
    GdkPoint point{0, 0};
    ASSERT_TRUE(PumpUntil([&] { return scene.ItemPoint(items[0], &point); }));
    EventRecorder events;
    ASSERT_TRUE(events.Watch(tree));

    // The pointer moves a little (within the threshold): nothing yet; then on: one begin.
    const GdkPoint from = RowsToScreen(scene.view, point);
    // The button is pressed here and stays down until the mouseup of the second Xdotool call, so
    // both calls make up a single gesture.
    ASSERT_TRUE(Xdotool(MoveArguments(from) + " sleep 0.05 mousedown 1 sleep 0.05 " +
                        MoveArguments(GdkPoint{from.x + 1, from.y})));
    ASSERT_TRUE(PumpUntil([&] { return events.Count(YWS_GROUP_INPUT, YWS_EVENT_MOUSE_DOWN) == 1; }));
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(events.Count(YWS_GROUP_LIST, 2), 0u);
    std::string onwards;
    // Ten small, spaced steps give the view a series of motion events, as a hand would. They end
    // 40 pixels right and 30 down from the press, far past the single pixel tried first.
    for (int step = 1; step <= 10; ++step)
        onwards += "sleep 0.03 " + MoveArguments(GdkPoint{from.x + 4 * step, from.y + 3 * step}) + " ";
    ASSERT_TRUE(Xdotool(onwards + "sleep 0.05 mouseup 1"));
    ASSERT_TRUE(PumpUntil([&] { return events.Count(YWS_GROUP_INPUT, YWS_EVENT_MOUSE_UP) >= 1; }));
    ASSERT_EQ(events.Count(YWS_GROUP_LIST, 2), 1u);
    // The event's value is the id of the item the press landed on, not of the one the pointer has
    // reached by then.
    EXPECT_EQ(events.Of(YWS_GROUP_LIST, 2)[0].record.value.value, items[0]);
    EXPECT_EQ(tree->GetSelectedItem(), items[0]);

    // A file list dragged from another window and dropped over the third item.
    YDKPtr<YWSWindow> source;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Files", 620, 120, 160, 120, 0, 0, nullptr, &source));
    source->Show(1);
    ASSERT_TRUE(PumpUntil([&] { return TopLevelTitled("Files") != nullptr; }));
    YDKPtr<YWSDataObject> data;
    ASSERT_TRUE(g_oWindowFactory->CreateDataObject(YWS_DATA_KIND_DRAG, &data));
    YDKPtr<YOSList> files;
    ASSERT_TRUE(g_oObjectFactory->CreateList(&files));
    YDKPtr<YOSString> file;
    ASSERT_TRUE(g_oObjectFactory->CreateString(L"/tmp/map.png", &file));
    files->AddTail(file.Get());
    ASSERT_TRUE(data->SetData(YWS_DATA_FILES, files.Get()));
    EventRecorder sourceEvents;
    ASSERT_TRUE(sourceEvents.Watch(source));
    uint32_t result = 99;
    // The drag is started from within the press event, while the button is still down. DoDragDrop
    // returns the final effect, so result stays 99 until the drag is over, and the test on 99
    // keeps a later press from starting another.
    sourceEvents.hook = [&](const HeardEvent& heard) {
        if (heard.group == YWS_GROUP_INPUT && heard.code == YWS_EVENT_MOUSE_DOWN && result == 99)
            result = source->DoDragDrop(data.Get(), YWS_DROP_COPY);
    };
    ASSERT_TRUE(tree->EnableDragDrop(1));
    events.Clear();
    // The tree's listener answers through the effect pointer, which may be null and is tested
    // first. The copy it writes is what DoDragDrop returns to the source as result.
    events.hook = [&](const HeardEvent& heard) {
        if (heard.group == YWS_GROUP_DROP && heard.code <= 3 && heard.record.drop.effect != nullptr)
            *heard.record.drop.effect = heard.code == 2 ? 0 : YWS_DROP_COPY;
    };
    ASSERT_TRUE(scene.ItemPoint(items[2], &point));
    const GdkPoint over = RowsToScreen(scene.view, point);
    // 700, 180 is the middle of the source window: 620 + 160 / 2 and 120 + 120 / 2.
    ASSERT_TRUE(Xdotool(DragArguments(GdkPoint{700, 180}, over, true, 30)));
    ASSERT_TRUE(PumpUntil([&] { return result != 99; }));
    EXPECT_EQ(result, YWS_DROP_COPY);
    const auto drops = events.Of(YWS_GROUP_DROP, 3);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].record.drop.item, items[2]);
    const auto overs = events.Of(YWS_GROUP_DROP, 1);
    ASSERT_FALSE(overs.empty());
    // Only the last event over the tree has to name the third item, because the pointer may cross
    // other rows on its way.
    EXPECT_EQ(overs.back().record.drop.item, items[2]);
    source->Destroy();

    // An item dragged out: the listener runs the drag from the begin, and
    // another window takes it as a move.
    YDKPtr<YWSWindow> bin;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Bin", 620, 320, 160, 120, 0, 0, nullptr, &bin));
    bin->Show(1);
    ASSERT_TRUE(PumpUntil([&] { return TopLevelTitled("Bin") != nullptr; }));
    ASSERT_TRUE(bin->EnableDragDrop(1));
    EventRecorder binEvents;
    ASSERT_TRUE(binEvents.Watch(bin));
    // The source offers copy and move together, and the target's answer decides between them: this
    // one picks move, which comes back as moved.
    binEvents.hook = [&](const HeardEvent& heard) {
        if (heard.group == YWS_GROUP_DROP && heard.code <= 3 && heard.record.drop.effect != nullptr)
            *heard.record.drop.effect = heard.code == 2 ? 0 : YWS_DROP_MOVE;
    };
    uint32_t moved = 99;
    events.Clear();
    // Here the drag starts from the tree's own begin event and not from the press, so the view has
    // already seen the threshold crossed when DoDragDrop takes over the pointer.
    events.hook = [&](const HeardEvent& heard) {
        if (heard.group == YWS_GROUP_LIST && heard.code == 2 && moved == 99)
            moved = tree->DoDragDrop(data.Get(), YWS_DROP_COPY | YWS_DROP_MOVE);
    };
    ASSERT_TRUE(scene.ItemPoint(items[1], &point));
    // The drop point is the middle of the bin window, 620 + 80 and 320 + 60.
    ASSERT_TRUE(Xdotool(DragArguments(RowsToScreen(scene.view, point), GdkPoint{700, 380}, true, 30)));
    ASSERT_TRUE(PumpUntil([&] { return moved != 99; }));
    EXPECT_EQ(moved, YWS_DROP_MOVE);
    // Running a whole drag inside the begin event must not make the tree report a second begin for
    // the same gesture.
    EXPECT_EQ(events.Count(YWS_GROUP_LIST, 2), 1u);
    EXPECT_EQ(events.Of(YWS_GROUP_LIST, 2)[0].record.value.value, items[1]);
    EXPECT_EQ(binEvents.Count(YWS_GROUP_DROP, 3), 1u);
    // The tree takes clicks as before once the drag is over.
    events.Clear();
    ASSERT_TRUE(scene.ItemPoint(items[0], &point));
    // A pointer grab or a half-finished press left over from the drag would swallow this click,
    // and the choice would never reach the first item.
    ClickRows(scene.view, point);
    ASSERT_TRUE(PumpUntil([&] { return tree->GetSelectedItem() == items[0]; }));
    bin->Destroy();
}
} // namespace
