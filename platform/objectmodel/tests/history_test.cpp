// The undo history of documents: every change undone and made again, change
// groups, unrecorded and remote changes, the modified state and the change
// count, the length of the history, and page operations.
#include <functional>
#include <random>

#include "ObjectModelTestSupport.h"

namespace
{
using yomtest::EventLog;
using yomtest::ModelTest;

// page0 (layer0: a, s, t, i), page1 (layer1: b), page2 (layer2); page0 is
// current.
struct World
{
    explicit World(ModelTest& m) : make(m)
    {
        a = m.Rect();
        b = m.Rect(100, 100);
        s = m.Stroke();
        m.Factory()->CreateText(nullptr, 5, 5, 80, 30, 1, 0xFF000000u, 0, YOM_COLOR_NONE, 255, L"{\\rtf1 one}", &t);
        i = m.Image(3);
        layer0 = m.Layer({a, s, t, i});
        layer1 = m.Layer({b});
        layer2 = m.Layer();
        page0 = m.Page({layer0});
        page1 = m.Page({layer1});
        page2 = m.Page({layer2});
        document = m.Document({page0, page1, page2});
    }
    // Makes the current state the starting point: no history, not modified.
    void Settle() { document->PrepareForUse(); }
    YDKPtr<YOMObject> Copy() const
    {
        YDKPtr<YOSObject> copied;
        document->Clone(&copied);
        YDKPtr<YOMObject> copy;
        copied.QueryInterface(copy);
        return copy;
    }
    void NameAll(EventLog& log)
    {
        const std::vector<std::pair<YOMObject*, const char*>> names = {
            {document, "document"}, {page0, "page0"},   {page1, "page1"}, {page2, "page2"},
            {layer0, "layer0"},     {layer1, "layer1"}, {layer2, "layer2"}, {a, "a"},
            {b, "b"},               {s, "s"},           {t, "t"},           {i, "i"}};
        for (const auto& name : names)
            log.Name(name.first, name.second);
    }

    ModelTest& make;
    YDKPtr<YOMObject> a, b, s, t, i, layer0, layer1, layer2;
    YDKPtr<YOMPage> page0, page1, page2;
    YDKPtr<YOMDocument> document;
};

class HistoryTest : public ModelTest
{
};

struct UndoCase
{
    const char* name;
    std::function<void(World&)> setup;
    std::function<bool(World&)> change;
};

TEST_F(HistoryTest, EveryChangeIsUndoneAndMadeAgainWithItsOwnEvents)
{
    auto none = [](World&) {};
    const YOSPOINT points[] = {{1, 1}, {4, 9}, {7, 2}};
    const std::vector<UndoCase> cases = {
        {"bounds of a stroke", none, [](World& w) { return w.s->SetBounds(0, 0, 30, 60, 15); }},
        {"offset", none, [](World& w) { return w.s->Offset(5, -5); }},
        {"line colour", none, [](World& w) { return w.a->SetLineColor(0xFF123456u); }},
        {"line width", none, [](World& w) { return w.a->SetLineWidth(7); }},
        {"fill colour", none, [](World& w) { return w.a->SetFillColor(YOM_COLOR_NONE); }},
        {"transparency", none, [](World& w) { return w.a->SetTransparency(10); }},
        {"style byte", none, [](World& w) { return w.a->SetStyleFlag(7); }},
        {"visibility", none, [](World& w) { return w.a->SetVisible(0); }},
        {"mode", none, [](World& w) { return w.a->SetMode(3); }},
        {"points", none, [&points](World& w) { return w.s->SetPoints(points, 3, nullptr); }},
        {"text", none, [](World& w) { return w.t->SetText(L"{\\rtf1 two}"); }},
        {"image", none,
         [](World& w) {
             YDKPtr<YGSImage> other;
             other.Attach(new yomtest::TestBitmap(2, 2, 77));
             return w.i->SetImage(other);
         }},
        {"metadata added", none, [](World& w) { return w.a->SetMetadata(L"NAME", ModelTest::String(L"x"), 0); }},
        {"metadata replaced",
         [](World& w) {
             w.a->SetMetadata(L"NAME", ModelTest::String(L"x"), 0);
             w.a->SetMetadata(L"LOCKED", ModelTest::String(L"1"), 0);
         },
         [](World& w) { return w.a->SetMetadata(L"NAME", ModelTest::String(L"y"), 0); }},
        {"metadata removed",
         [](World& w) {
             w.a->SetMetadata(L"NAME", ModelTest::String(L"x"), 0);
             w.a->SetMetadata(L"LOCKED", ModelTest::String(L"1"), 0);
         },
         [](World& w) { return w.a->SetMetadata(L"NAME", nullptr, 0); }},
        {"child inserted", none, [](World& w) { return w.layer0->InsertChild(w.make.Rect(7, 7), 1); }},
        {"child removed", none, [](World& w) { return w.layer0->RemoveChildAt(1); }},
        {"children removed", none, [](World& w) { return w.layer0->RemoveChildren(ModelTest::List({w.a, w.t}), 1); }},
        {"all children removed", none, [](World& w) { return w.layer0->RemoveAllChildren(); }},
        {"active layer removed", [](World& w) { w.page0->AppendChild(w.make.Layer()); },
         [](World& w) { return w.page0->RemoveChildAt(0); }},
        {"stacking order", none, [](World& w) { return w.layer0->BringToFront(ModelTest::List({w.a, w.s}), 1); }},
        {"grouped", none,
         [](World& w) {
             YDKPtr<YOMObject> group;
             return w.layer0->GroupObjects(ModelTest::List({w.a, w.s}), 1, &group);
         }},
        {"ungrouped",
         [](World& w) {
             YDKPtr<YOMObject> group;
             w.layer0->GroupObjects(ModelTest::List({w.a, w.s}), 1, &group);
             group->SetBounds(0, 0, 300, 300, 45);
         },
         [](World& w) { return w.layer0->Ungroup(Child(w.layer0, 0), 1, nullptr); }},
        {"group resized", [](World& w) {
             YDKPtr<YOMObject> group;
             w.layer0->GroupObjects(ModelTest::List({w.a, w.s}), 1, &group);
         },
         [](World& w) { return Child(w.layer0, 0)->SetBounds(10, 10, 5, 300, 20); }},
        {"background image", none,
         [](World& w) { return w.page0->SetBackground(w.make.Image(4), YOM_BACKGROUND_STRETCH); }},
        {"background colour", none, [](World& w) { return w.page0->SetBackgroundColor(0xFF102030u); }},
        {"current page removed", none,
         [](World& w) { return w.document->RemovePages(ModelTest::List({w.page0, w.page2}), 1); }},
        {"pages inserted", none,
         [](World& w) { return w.document->InsertPages(1, ModelTest::List({w.make.Page(), w.make.Page()}), 1); }},
        {"page moved", none, [](World& w) { return w.page0->SetIndex(2); }},
        {"current page turned inside a change group", none,
         [](World& w) {
             w.document->BeginChangeGroup(0);
             w.document->SetCurrentPageIndex(1);
             w.b->Offset(1, 2);
             w.document->EndChangeGroup(0);
             return true;
         }},
    };
    for (const UndoCase& c : cases)
    {
        World w(*this);
        c.setup(w);
        w.Settle();
        EventLog log(w.document);
        w.NameAll(log);
        const YDKPtr<YOMObject> before = w.Copy();
        ASSERT_TRUE(c.change(w)) << c.name;
        const YDKPtr<YOMObject> after = w.Copy();
        const std::vector<std::string> made = log.lines;
        EXPECT_FALSE(made.empty()) << c.name;
        EXPECT_TRUE(w.document->IsModified()) << c.name;

        log.lines.clear();
        ASSERT_TRUE(w.document->Undo()) << c.name;
        EXPECT_EQ(0, w.document->Compare(before)) << c.name;
        EXPECT_FALSE(w.document->CanUndo()) << c.name << ": one step";
        EXPECT_FALSE(w.document->IsModified()) << c.name;
        EXPECT_FALSE(log.lines.empty()) << c.name;

        log.lines.clear();
        ASSERT_TRUE(w.document->Redo()) << c.name;
        EXPECT_EQ(0, w.document->Compare(after)) << c.name;
        EXPECT_EQ(made, log.lines) << c.name;
        EXPECT_FALSE(w.document->CanRedo()) << c.name;
        EXPECT_TRUE(log.senderSteady) << c.name;
    }
}

TEST_F(HistoryTest, ChangeGroupsNestIntoOneStepAndAreKeptWhateverTheirFlag)
{
    World w(*this);
    const YDKPtr<YOMObject> start = w.Copy();
    EventLog log(w.document);
    log.history = true;
    w.document->BeginChangeGroup(0);
    w.a->Offset(1, 1);
    w.document->BeginUpdate();
    w.s->SetLineColor(0xFF00FF00u);
    w.document->EndUpdate(0);
    EXPECT_FALSE(w.document->CanUndo()) << "nothing is a step before the outermost close";
    w.b->SetVisible(0);
    w.document->EndChangeGroup(1);
    EXPECT_EQ(0u, w.a->GetBoundingRect().left - 10.0f) << "closing with 1 keeps the changes";
    EXPECT_EQ("edit 4/1 " + std::to_string(reinterpret_cast<uintptr_t>(w.document.Get())), log.lines.back());
    EXPECT_EQ(1, std::count_if(log.lines.begin(), log.lines.end(),
                               [](const std::string& line) { return line.find(" 4/1 ") != std::string::npos; }));
    ASSERT_TRUE(w.document->Undo());
    EXPECT_EQ(0, w.document->Compare(start));
    EXPECT_FALSE(w.document->CanUndo());

    // An unbalanced close is ignored; a group left open is closed by a save.
    w.document->EndChangeGroup(0);
    w.document->BeginChangeGroup(0);
    w.a->Offset(1, 1);
    YDKPtr<YOMDocument> snapshot;
    ASSERT_TRUE(w.document->Snapshot(&snapshot));
    EXPECT_TRUE(w.document->CanUndo());
    w.document->EndChangeGroup(0);
    EXPECT_TRUE(w.document->Undo());
    EXPECT_FALSE(w.document->CanUndo());
}

TEST_F(HistoryTest, FlaggedMetadataAndRemoteChangesLeaveNoStepAndNoModifiedState)
{
    World w(*this);
    EventLog log(w.document);
    log.Name(w.a, "a");
    log.history = true;
    const uint64_t count = w.document->GetChangeCount();
    for (uint32_t flags : {3u, 4u, 5u, 6u})
        ASSERT_TRUE(w.a->SetMetadata(L"HYPERLINK", String(L"x"), flags));
    EXPECT_FALSE(w.document->CanUndo());
    EXPECT_FALSE(w.document->IsModified());
    EXPECT_EQ((std::vector<std::string>{"edit 0/1 a HYPERLINK", "quiet 0/1 a HYPERLINK", "quiet 0/1 a HYPERLINK",
                                        "quiet 0/1 a HYPERLINK"}),
              log.lines);
    EXPECT_EQ(count + 4, w.document->GetChangeCount()) << "a save writes them";

    log.lines.clear();
    w.document->BeginRemoteChange();
    w.document->BeginRemoteChange();
    w.a->Offset(5, 5);
    w.document->EndRemoteChange();
    w.a->SetMetadata(L"NAME", String(L"remote"), 0);
    w.document->EndRemoteChange();
    w.document->EndRemoteChange();
    EXPECT_EQ((std::vector<std::string>{"quiet 0/0 a", "quiet 0/1 a NAME"}), log.lines);
    EXPECT_FALSE(w.document->CanUndo());
    EXPECT_FALSE(w.document->IsModified());
    EXPECT_EQ(count + 6, w.document->GetChangeCount());
}

TEST_F(HistoryTest, ModifiedStateAndChangeCountFollowTheHistory)
{
    World w(*this);
    EventLog log(w.document);
    log.history = true;
    EXPECT_FALSE(w.document->IsModified());
    EXPECT_FALSE(w.document->Undo()) << "nothing to undo";
    EXPECT_FALSE(w.document->Redo());
    EXPECT_TRUE(log.lines.empty()) << "and no event";

    uint64_t count = w.document->GetChangeCount();
    auto grew = [&] {
        const uint64_t now = w.document->GetChangeCount();
        const bool more = now > count;
        count = now;
        return more;
    };
    w.a->Offset(1, 0);
    EXPECT_TRUE(grew());
    EXPECT_TRUE(w.document->IsModified());
    w.document->ResetModified();
    EXPECT_FALSE(w.document->IsModified());
    w.a->Offset(1, 0);
    EXPECT_TRUE(w.document->IsModified());
    ASSERT_TRUE(w.document->Undo());
    EXPECT_TRUE(grew());
    EXPECT_FALSE(w.document->IsModified()) << "back at the saved point";
    ASSERT_TRUE(w.document->Undo());
    EXPECT_TRUE(w.document->IsModified());
    ASSERT_TRUE(w.document->Redo());
    EXPECT_TRUE(grew());
    EXPECT_FALSE(w.document->IsModified());
    ASSERT_TRUE(w.document->Redo());
    EXPECT_TRUE(w.document->IsModified());
    EXPECT_TRUE(grew());
    w.a->SetLineColor(w.a->GetLineColor());
    EXPECT_FALSE(grew()) << "an unchanged value changes nothing";

    // A new change drops what was undone.
    ASSERT_TRUE(w.document->Undo());
    w.b->Offset(0, 1);
    EXPECT_FALSE(w.document->CanRedo());
    w.document->ResetUndo();
    EXPECT_FALSE(w.document->CanUndo());
    EXPECT_TRUE(w.document->IsModified()) << "forgetting the history is no save";
}

TEST_F(HistoryTest, TheHistoryKeepsTheLatestTwoHundredSteps)
{
    World w(*this);
    for (int step = 1; step <= 250; ++step)
    {
        w.a->Offset(1, 0);
        if (step == 50)
            w.document->ResetModified();
    }
    int undone = 0;
    while (w.document->Undo())
        ++undone;
    EXPECT_EQ(200, undone);
    EXPECT_EQ(10.0f + 50.0f, w.a->GetBoundingRect().left + 1.0f) << "the oldest 50 steps are gone";
    EXPECT_FALSE(w.document->IsModified()) << "back where it was saved";
    w.document->Redo();
    EXPECT_TRUE(w.document->IsModified());
}

TEST_F(HistoryTest, PagesGoAndComeWithTheCurrentPageFollowing)
{
    World w(*this);
    EventLog log(w.document);
    w.NameAll(log);
    ASSERT_TRUE(w.document->SetCurrentPageIndex(2));
    EXPECT_TRUE(w.document->SetCurrentPageIndex(2));
    EXPECT_EQ((std::vector<std::string>{"edit 4/0 document page2"}), log.lines) << "only on change";
    EXPECT_FALSE(w.document->CanUndo()) << "turning pages is no edit";
    EXPECT_FALSE(w.document->IsModified());

    log.lines.clear();
    ASSERT_TRUE(w.document->RemovePages(List({w.page2}), 1));
    EXPECT_EQ((std::vector<std::string>{"edit 4/0 document page1", "edit 1/1 document page2 2"}), log.lines)
        << "the last page gives way to the one before";
    ASSERT_TRUE(w.document->SetCurrentPageIndex(0));
    log.lines.clear();
    ASSERT_TRUE(w.document->RemovePages(List({w.page0}), 1));
    EXPECT_EQ((std::vector<std::string>{"edit 4/0 document page1", "edit 1/1 document page0"}), log.lines)
        << "the next page takes over";

    ASSERT_TRUE(w.document->InsertPage(0, w.page0));
    ASSERT_TRUE(w.document->InsertPages(99, List({w.page2}), 1));
    EXPECT_EQ(0, w.document->IndexOfPage(w.page0));
    EXPECT_EQ(2, w.document->IndexOfPage(w.page2)) << "beyond the end appends";
    EXPECT_EQ(w.page1->GetId(), w.document->GetCurrentPageId());

    EXPECT_FALSE(w.document->RemovePages(List({w.page0, w.b}), 1)) << "an object that is no page of it";
    EXPECT_FALSE(w.document->InsertPages(0, List({w.page0}), 1)) << "a page that has a parent";
    EXPECT_EQ(3u, w.document->GetPageCount());

    // All pages out, then back in: the document is empty in between.
    ASSERT_TRUE(w.document->RemovePages(List({w.page0, w.page1, w.page2}), 1));
    EXPECT_EQ(0u, w.document->GetPageCount());
    EXPECT_EQ(-1, w.document->GetCurrentPageIndex());
    ASSERT_TRUE(w.document->InsertPages(0, List({w.page2, w.page1}), 1));
    EXPECT_EQ(w.page2->GetId(), w.document->GetCurrentPageId());
    ASSERT_TRUE(w.document->Undo());
    ASSERT_TRUE(w.document->Undo());
    EXPECT_EQ(3u, w.document->GetPageCount());
    EXPECT_EQ(w.page1->GetId(), w.document->GetCurrentPageId());
}

TEST_F(HistoryTest, MovingPagesByRemovingAndInsertingThemIsOneStep)
{
    World w(*this);
    w.document->SetCurrentPageIndex(1);
    const YDKPtr<YOMObject> start = w.Copy();
    // Pages 0 and 1 go behind page 2, as a drag in the page sorter moves them.
    YDKPtr<YOSList> moved = List({w.page0, w.page1});
    w.document->BeginChangeGroup(0);
    ASSERT_TRUE(w.document->RemovePages(moved, 1));
    ASSERT_TRUE(w.document->InsertPages(1, moved, 1));
    w.document->EndChangeGroup(0);
    EXPECT_EQ(0, w.document->IndexOfPage(w.page2));
    EXPECT_EQ(2, w.document->IndexOfPage(w.page1));
    const YDKPtr<YOMObject> end = w.Copy();
    ASSERT_TRUE(w.document->Undo());
    EXPECT_EQ(0, w.document->Compare(start));
    EXPECT_EQ(w.page1->GetId(), w.document->GetCurrentPageId());
    EXPECT_FALSE(w.document->CanUndo());
    ASSERT_TRUE(w.document->Redo());
    EXPECT_EQ(0, w.document->Compare(end));
}

TEST_F(HistoryTest, UndoingTenThousandRandomChangesRestoresTheFirstStateAndRedoingThemTheLast)
{
    World w(*this);
    std::mt19937 random(45);
    auto pick = [&random](uint32_t count) { return uint32_t(random() % count); };
    auto anyObject = [&](YOMObject* layer) -> YDKPtr<YOMObject> {
        const uint32_t count = layer->GetChildCount();
        return count == 0 ? YDKPtr<YOMObject>() : Child(layer, pick(count));
    };
    const YDKPtr<YOMObject> first = w.Copy();
    for (int group = 0; group < 200; ++group)
    {
        w.document->BeginChangeGroup(0);
        for (int n = 0; n < 50; ++n)
        {
            YDKPtr<YOMPage> page;
            w.document->GetCurrentPage(&page);
            YDKPtr<YOMObject> layer;
            if (!page.IsNull())
                page->GetObjectLayer(&layer);
            YDKPtr<YOMObject> object = layer.IsNull() ? YDKPtr<YOMObject>() : anyObject(layer);
            const float x = float(pick(400)) - 100, y = float(pick(400)) - 100;
            switch (pick(object.IsNull() ? 3 : 14))
            {
            case 0:
                if (!layer.IsNull())
                    layer->InsertChild(pick(2) ? Rect(x, y) : Stroke(1 + pick(8), x), pick(5));
                break;
            case 1:
                w.document->SetCurrentPageIndex(pick(std::max(1u, w.document->GetPageCount())));
                break;
            case 2:
                if (w.document->GetPageCount() < 5 || pick(2) == 0)
                    w.document->InsertPages(pick(5), List({Page()}), 1);
                else
                    w.document->RemovePages(List({Child(w.document, pick(w.document->GetPageCount()))}), 1);
                break;
            case 3:
                object->Offset(x / 10, y / 10);
                break;
            case 4:
                object->SetBounds(x, y, x + float(pick(100)) - 20, y + float(pick(100)), float(pick(360)));
                break;
            case 5:
                object->SetLineColor(random());
                object->SetLineWidth(float(pick(20)));
                break;
            case 6:
                object->SetVisible(pick(2));
                break;
            case 7:
                object->SetMetadata(L"NAME", pick(3) ? String(std::to_wstring(pick(9)).c_str()) : nullptr, 0);
                break;
            case 8:
                layer->RemoveChild(object);
                break;
            case 9:
                layer->BringForward(List({object}), 1);
                break;
            case 10:
            {
                YDKPtr<YOMObject> other = anyObject(layer), grouped;
                layer->GroupObjects(other.Get() == object.Get() ? List({object}) : List({object, other}), 1,
                                    &grouped);
                break;
            }
            case 11:
                if (object->GetType() == YOM_OBJECT_GROUP)
                    layer->Ungroup(object, 1, nullptr);
                else
                    layer->SendToBack(List({object}), 1);
                break;
            case 12:
                page->SetBackgroundColor(random());
                break;
            default:
                object->SetTransparency(pick(256));
                break;
            }
        }
        w.document->EndChangeGroup(0);
    }
    const YDKPtr<YOMObject> last = w.Copy();
    int undone = 0;
    while (w.document->Undo())
        ++undone;
    EXPECT_EQ(200, undone);
    EXPECT_EQ(0, w.document->Compare(first));
    while (w.document->Redo())
        --undone;
    EXPECT_EQ(0, undone);
    EXPECT_EQ(0, w.document->Compare(last));
}
} // namespace
