// The tree and its document events: what each change casts, the laws of
// parents and children, refusals that change nothing, and releasing large
// and deep trees.
#include <pthread.h>

#include <functional>

#include "ObjectModelTestSupport.h"

namespace
{
using yomtest::EventLog;

using yomtest::ModelTest;

// page0 (layer0: a, s), page1 (layer1); b, c and layer2 are free.
struct World
{
    // Keeps the fixture by reference so that cases can build more objects through it; a World must
    // not outlive its test. The order of the lists fixes the indexes the cases rely on: a is child
    // 0 and s child 1 of layer0, so an appended b lands at 2.
    explicit World(ModelTest& m) : make(m)
    {
        a = m.Rect();
        s = m.Stroke();
        b = m.Rect(100, 100);
        c = m.Rect(200, 200);
        layer0 = m.Layer({a, s});
        layer1 = m.Layer();
        layer2 = m.Layer();
        page0 = m.Page({layer0});
        page1 = m.Page({layer1});
        document = m.Document({page0, page1});
    }

    // Expected records are compared as text that contains these names, so an object a case
    // mentions has to be named here before the change runs.
    void NameAll(EventLog& log)
    {
        log.Name(document, "document");
        log.Name(page0, "page0");
        log.Name(page1, "page1");
        log.Name(layer0, "layer0");
        log.Name(layer1, "layer1");
        log.Name(layer2, "layer2");
        log.Name(a, "a");
        log.Name(b, "b");
        log.Name(c, "c");
        log.Name(s, "s");
    }

    ModelTest& make;
    // These pointers keep the objects usable after a case takes them out of the tree, as the case
    // that removes a and then recolours it needs.
    YDKPtr<YOMObject> a, b, c, s, layer0, layer1, layer2;
    YDKPtr<YOMPage> page0, page1;
    YDKPtr<YOMDocument> document;
};

class TreeEventsTest : public ModelTest
{
};

// One row of the table: setup runs before the log exists, so what it casts is not recorded; change
// must answer true; expected is the complete list of records in order.
struct EventCase
{
    const char* name;
    std::function<void(World&)> setup;
    std::function<bool(World&)> change;
    std::vector<std::string> expected;
};

TEST_F(TreeEventsTest, EachChangeCastsItsRecordsInOrderWithTheirValues)
{
    auto none = [](World&) {};
    // The expected text gives the kind of cast, two numbers, the sender, then the child or key and
    // an index. An index of 0 is left out: appending b at 2 reads "layer0 b 2", inserting it at 0
    // reads "layer0 b". In these rows 1/0 goes with an added child, 1/1 with a removed one, 3/0
    // with a new active child and 4/0 with a new current page. Removing all children casts from
    // the last to the first, s before a, then one closing record.
    const std::vector<EventCase> cases = {
        {"add", none, [](World& t) { return t.layer0->AppendChild(t.b); }, {"edit 1/0 layer0 b 2"}},
        {"insert", none, [](World& t) { return t.layer0->InsertChild(t.b, 0); }, {"edit 1/0 layer0 b"}},
        {"insert beyond the end appends", none, [](World& t) { return t.layer0->InsertChild(t.b, 99); },
         {"edit 1/0 layer0 b 2"}},
        {"remove at", none, [](World& t) { return t.layer0->RemoveChildAt(1); }, {"edit 1/1 layer0 s 1"}},
        {"remove by object", none, [](World& t) { return t.layer0->RemoveChild(t.a); },
         {"edit 1/1 layer0 a"}},
        {"remove all", none, [](World& t) { return t.layer0->RemoveAllChildren(); },
         {"edit 1/1 layer0 s 1", "edit 1/1 layer0 a", "edit 3/1 layer0"}},
        {"set metadata", none,
         [](World& t) { return t.a->SetMetadata(L"NAME", String(L"box"), 0); }, {"edit 0/1 a NAME"}},
        {"remove metadata", [](World& t) { t.a->SetMetadata(L"NAME", String(L"box"), 0); },
         [](World& t) { return t.a->SetMetadata(L"NAME", nullptr, 0); }, {"edit 0/1 a NAME"}},
        {"unsaved metadata is still an edit", none,
         [](World& t) { return t.a->SetMetadata(L"HYPERLINK", String(L"x"), 3); },
         {"edit 0/1 a HYPERLINK"}},
        {"quiet metadata", none,
         [](World& t) { return t.a->SetMetadata(L"YM_VOTE_QUESTION", String(L"q"), 5); },
         {"quiet 0/1 a YM_VOTE_QUESTION"}},
        {"active layer", [](World& t) { t.page0->AppendChild(t.layer2); },
         [](World& t) { return t.page0->SetActiveLayer(t.layer2); }, {"edit 3/0 page0 layer2"}},
        {"a new layer of a page is not made active", none,
         [](World& t) { return t.page0->AppendChild(t.layer2); }, {"edit 1/0 page0 layer2 1"}},
        {"removing the active layer activates the next", [](World& t) { t.page0->AppendChild(t.layer2); },
         [](World& t) { return t.page0->RemoveChildAt(0); },
         {"edit 1/1 page0 layer0", "edit 3/0 page0 layer2"}},
        {"current page", none, [](World& t) { return t.document->SetCurrentPageIndex(1); },
         {"edit 4/0 document page1"}},
        {"setting the current page again casts nothing", none,
         [](World& t) { return t.document->SetCurrentPageIndex(0); }, {}},
        {"removing the current page", none, [](World& t) { return t.document->RemoveChildAt(0); },
         {"edit 1/1 document page0", "edit 4/0 document page1"}},
        {"page background colour", none,
         [](World& t) { return t.page0->SetBackgroundColor(0xFF112233u); }, {"edit 2/2 page0 1"}},
        {"geometry", none, [](World& t) { return t.a->SetBounds(0, 0, 5, 5, 0); }, {"edit 0/0 a"}},
        {"offset", none, [](World& t) { return t.s->Offset(1, 1); }, {"edit 0/0 s"}},
        {"style", none, [](World& t) { return t.a->SetLineColor(0xFF123456u); }, {"edit 0/0 a"}},
        {"an unchanged style casts nothing", none, [](World& t) { return t.a->SetLineWidth(2.0f); }, {}},
        {"visibility", none, [](World& t) { return t.a->SetVisible(0); }, {"edit 0/0 a", "edit 0/4 a"}},
        {"mode", none, [](World& t) { return t.a->SetMode(2); }, {"edit 0/3 a"}},
        {"points", none,
         [](World& t) {
             const YOSPOINT points[] = {{1, 1}, {2, 2}};
             return t.s->SetPoints(points, 2, nullptr);
         },
         {"edit 0/5 s"}},
        {"objects outside the document cast nothing", none,
         [](World& t) {
             // The && chain makes the case fail if one of the four edits is refused, so an empty
             // log cannot come from calls that did nothing.
             return t.b->SetLineColor(1) && t.b->SetMetadata(L"NAME", String(L"x"), 0) && t.layer2->AppendChild(t.c) &&
                    t.layer2->RemoveAllChildren();
         },
         {}},
        {"a removed object casts no more", [](World& t) { t.layer0->RemoveChild(t.a); },
         [](World& t) { return t.a->SetLineColor(7); }, {}},
    };
    for (const EventCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets its own world, so indexes and active children left by one change cannot
        // reach the next.
        World fresh(*this);
        c.setup(fresh);
        // Created after setup on purpose: otherwise the records of the preparing edits would stand
        // before the expected ones.
        EventLog log(fresh.document);
        fresh.NameAll(log);
        EXPECT_TRUE(c.change(fresh));
        // Compares whole lists, so a surplus, missing or reordered record fails the case just as a
        // wrong value does.
        EXPECT_EQ(c.expected, log.lines);
        EXPECT_TRUE(log.senderSteady);
    }
}

// Checks the parent links and the lookups of every child under `node`.
void ExpectConsistent(YOMObject* root, YOMObject* node)
{
    // Descends one level per call while root stays the same, so each object is looked up from the
    // top of the tree as well as from its direct parent.
    for (uint32_t i = 0; i < node->GetChildCount(); ++i)
    {
        YDKPtr<YOMObject> child;
        // ASSERT_TRUE returns from this call only; callers carry on with their next child or
        // check.
        ASSERT_TRUE(node->GetChild(i, &child));
        // Declared inside the loop so that both start null for each child; a lookup that writes
        // nothing cannot pass on the result of the one before.
        YDKPtr<YOMObject> parent, found;
        ASSERT_TRUE(child->GetParent(&parent));
        EXPECT_EQ(node, parent.Get());
        EXPECT_EQ(int32_t(i), node->IndexOfChild(child));
        EXPECT_EQ(int32_t(i), node->IndexOfChildId(child->GetId()));
        EXPECT_TRUE(root->FindChild(child->GetId(), &found));
        EXPECT_EQ(child.Get(), found.Get());
        ExpectConsistent(root, child);
    }
}

// A named change without its expected answer: the refusal test demands false from each, while the
// test of parents and lookups reuses the type for steps that must answer true.
struct Refusal
{
    const char* name;
    std::function<bool(World&)> change;
};

TEST_F(TreeEventsTest, RefusedChangesAnswerFalseAndChangeAndCastNothing)
{
    // One world serves all the cases, which works only because each refusal must leave it as it
    // was.
    World w(*this);
    // The group becomes the third child of layer0 after a and s, which makes 3 the first index out
    // of range for the RemoveChildAt case below.
    YDKPtr<YOMObject> group = Group({w.b});
    w.layer0->AppendChild(group);
    const std::vector<Refusal> cases = {
        {"no object", [](World& t) { return t.layer0->AppendChild(nullptr); }},
        {"a page into a layer", [](World& t) { return t.layer0->AppendChild(t.make.Page()); }},
        {"a layer into a layer", [](World& t) { return t.layer0->AppendChild(t.layer2); }},
        {"an object into a page", [](World& t) { return t.page0->AppendChild(t.c); }},
        {"an object into a rectangle", [](World& t) { return t.a->AppendChild(t.c); }},
        {"a document into a document", [](World& t) { return t.document->AppendChild(t.make.Document()); }},
        {"an object that has a parent", [](World& t) { return t.layer1->AppendChild(t.a); }},
        {"a container into itself", [](World& t) { return t.layer0->AppendChild(t.layer0); }},
        {"an ancestor into its descendant",
         [](World& t) {
             // outer already holds inner, so accepting outer into inner would close a loop in
             // which each is its own ancestor. Both groups are free, so having a parent is not
             // what gets the call refused.
             YDKPtr<YOMObject> outer = t.make.Group();
             YDKPtr<YOMObject> inner = t.make.Group();
             outer->AppendChild(inner);
             return inner->AppendChild(outer);
         }},
        {"remove another parent's child", [](World& t) { return t.layer1->RemoveChild(t.a); }},
        {"remove a free object", [](World& t) { return t.layer0->RemoveChild(t.c); }},
        {"remove at an index out of range", [](World& t) { return t.layer0->RemoveChildAt(3); }},
        {"remove an unknown id", [](World& t) { return t.layer0->RemoveChildById(0); }},
        {"an active index out of range", [](World& t) { return t.page0->SetActiveChildIndex(1); }},
        {"an active child of a layer", [](World& t) { return t.layer0->SetActiveChildIndex(0); }},
        {"an active child that is no child", [](World& t) { return t.page0->SetActiveChild(t.layer1); }},
        {"the id text of an attached object", [](World& t) { return t.a->SetIdText(L"attached"); }},
        {"a second id text",
         [](World& t) {
             // Runs first so that the SetIdText after it is the second one. c is used because it
             // is free; an attached object is refused by the case before.
             IdText(t.c);
             return t.c->SetIdText(L"second");
         }},
        {"a list with a foreign element", [](World& t) { return t.layer0->AddChildren(List({t.c, t.a}), 0); }},
        {"a list naming an object twice", [](World& t) { return t.layer1->AddChildren(List({t.c, t.c}), 0); }},
        {"a long list naming an object twice far apart",
         [](World& t) {
             YDKPtr<YOSList> list;
             g_oObjectFactory->CreateList(&list);
             // c is both the first and the last of 52 entries, with fifty new rectangles between,
             // so a check that compares only neighbours would miss the repeat.
             list->AddTail(t.c.Get());
             for (int i = 0; i < 50; ++i)
                 list->AddTail(t.make.Rect(float(i), 0).Get());
             list->AddTail(t.c.Get());
             return t.layer1->AddChildren(list, 0);
         }},
        {"points of a rectangle", [](World& t) {
             // The point itself is valid and the count matches, which leaves the type of the
             // receiver as the ground for refusing.
             const YOSPOINT point{1, 1};
             return t.a->SetPoints(&point, 1, nullptr);
         }},
        {"transparency above 255", [](World& t) { return t.a->SetTransparency(256); }},
    };
    for (const Refusal& r : cases)
    {
        SCOPED_TRACE(r.name);
        // c is dumped on its own because it hangs outside the document, whose dump would not show
        // a change to it. The text is taken anew for each case, before the change.
        const std::string before = YOMStructuralDump(w.document) + YOMStructuralDump(w.c) + YOMStructuralDump(w.layer1);
        // No names are given to this log, since not a single record is expected.
        EventLog log(w.document);
        EXPECT_FALSE(r.change(w));
        EXPECT_EQ(std::vector<std::string>{}, log.lines);
        EXPECT_EQ(before, YOMStructuralDump(w.document) + YOMStructuralDump(w.c) + YOMStructuralDump(w.layer1));
        ExpectConsistent(w.document, w.document);
    }
}

TEST_F(TreeEventsTest, ParentsAndLookupsAgreeAfterEveryChange)
{
    World w(*this);
    // Puts c one level deeper than the other objects, so the later search for it has to go through
    // a nested container.
    YDKPtr<YOMObject> group = Group({w.c});
    // The steps build on each other and cannot be reordered. layer0 goes from a, s to a, s, b,
    // then a, group, s, b, then group, s, b, and ends as group, s. layer1 receives b, then a and a
    // new rectangle; page1 moves to the front, and layer1 is emptied last.
    const std::vector<Refusal> steps = {
        {"append", [](World& t) { return t.layer0->AppendChild(t.b); }},
        {"insert a group in the middle",
         [&group](World& t) { return t.layer0->InsertChild(group, 1); }},
        {"remove by id", [](World& t) { return t.layer0->RemoveChildById(t.a->GetId()); }},
        {"move to another layer",
         [](World& t) { return t.layer0->RemoveChild(t.b) && t.layer1->AppendChild(t.b); }},
        {"add a list", [](World& t) { return t.layer1->AddChildren(List({t.a, t.make.Rect()}), 0); }},
        {"move a page", [](World& t) { return t.page1->SetIndex(0) && t.page1->GetIndex() == 0; }},
        {"remove all of a layer", [](World& t) { return t.layer1->RemoveAllChildren(); }},
    };
    for (const Refusal& step : steps)
    {
        SCOPED_TRACE(step.name);
        EXPECT_TRUE(step.change(w));
        ExpectConsistent(w.document, w.document);
    }
    YDKPtr<YOMObject> parent;
    // b was in layer1 when that was emptied, so it must be without a parent although w.b still
    // holds it.
    EXPECT_FALSE(w.b->GetParent(&parent));
    EXPECT_TRUE(parent.IsNull());
    YDKPtr<YOMObject> found;
    EXPECT_TRUE(w.document->FindChild(w.c->GetId(), &found));
    EXPECT_EQ(w.c.Get(), found.Get());
    // found still points to c from the lookup above, so only the answer is checked here.
    EXPECT_FALSE(w.document->FindChild(w.b->GetId(), &found));
    EXPECT_EQ(2u, w.document->GetPageCount());
    // Moving page1 to index 0 has pushed page0 from 0 to 1.
    EXPECT_EQ(1, w.page0->GetIndex());
}

TEST_F(TreeEventsTest, PagesAlwaysHaveALayerAndDocumentsAFinishedCurrentPage)
{
    // No layer is passed, so the one child counted next was supplied by the making of the page.
    YDKPtr<YOMPage> bare = Page();
    EXPECT_EQ(1u, bare->GetChildCount());
    YDKPtr<YOMObject> layer;
    EXPECT_TRUE(bare->GetObjectLayer(&layer));
    EXPECT_EQ(YOM_OBJECT_LAYER, layer->GetType());
    EXPECT_EQ(0, bare->GetActiveChildIndex());
    YOSPOINT first{}, second{};
    bare->GetCorners(&first, &second, nullptr);
    EXPECT_EQ(1024.0f, second.x);
    EXPECT_EQ(768.0f, second.y);

    YDKPtr<YOMDocument> built;
    // Calls the factory directly so that the state before FinishBuild can be seen: no current page
    // yet, shown as index -1.
    m_factory->CreateDocument(nullptr, List({bare}), &built);
    EXPECT_EQ(-1, built->GetCurrentPageIndex());
    // Marks the document modified first; without this the later check that it is unmodified would
    // not show that finishing clears the mark.
    built->SetMetadata(L"NAME", String(L"lesson"), 0);
    EXPECT_TRUE(built->IsModified());
    // The second round checks that finishing and preparing an already finished document gives the
    // same state again.
    for (int round = 0; round < 2; ++round)
    {
        EXPECT_TRUE(built->FinishBuild());
        EXPECT_TRUE(built->PrepareForUse());
        EXPECT_EQ(0, built->GetCurrentPageIndex());
        EXPECT_EQ(bare->GetId(), built->GetCurrentPageId());
        EXPECT_FALSE(built->IsModified());
    }
}

// Has the signature pthread_create asks for. It gives up the one reference handed over by the
// caller, who must not use the object afterwards.
void* ReleaseOnSmallStack(void* object)
{
    static_cast<YOMObject*>(object)->Release();
    return nullptr;
}

// Releases on a thread whose stack holds a few hundred frames only.
void ReleaseWithoutDeepRecursion(YOMObject* object)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // 256 KiB spread over a chain of 10,000 groups is about 26 bytes a level, less than nested
    // release calls need, so a release that recursed once per group would overflow this stack.
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread;
    ASSERT_EQ(0, pthread_create(&thread, &attributes, &ReleaseOnSmallStack, object));
    // Waiting here means the whole tree has been released before the test goes on to its end.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

TEST_F(TreeEventsTest, LargeAndDeepDocumentsAreReleasedWhole)
{
    YDKPtr<YOMDocument> large = Document();
    for (int p = 0; p < 10; ++p)
    {
        YDKPtr<YOMPage> page = Page();
        // The page brings its own layer, which is filled with 10,000 strokes; ten pages make
        // 100,000 objects for the release to get through.
        YDKPtr<YOMObject> layer = Child(page, 0);
        for (int i = 0; i < 10000; ++i)
            ASSERT_TRUE(layer->AppendChild(Stroke(4, float(i))));
        ASSERT_TRUE(large->AppendChild(page));
    }
    // A chain of 10,000 groups, built from the inside out.
    YDKPtr<YOMObject> chain = Group({Rect()});
    for (int i = 0; i < 10000; ++i)
    {
        YDKPtr<YOMObject> outer = Group({chain});
        // The new group holds the old chain by now, so letting chain move on to outer drops only
        // the test's own reference.
        chain = outer;
    }
    YDKPtr<YOMObject> layer = Child(Child(large, 0), 0);
    ASSERT_TRUE(layer->AppendChild(chain));
    // chain and layer give up their references before the final release; one still held here would
    // keep its part of the tree alive beyond the small stack.
    chain.Release();
    IdText(Child(layer, 5));
    layer.Release();
    EXPECT_EQ(10u, large->GetPageCount());
    // Detach hands over the reference without dropping it, so the thread performs the one and last
    // release and large does not release again at the end of the scope.
    ReleaseWithoutDeepRecursion(large.Detach());
    // The sanitizers report anything left behind when the test ends.
}
} // namespace
