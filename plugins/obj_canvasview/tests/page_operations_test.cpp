// Page and document operations, object geometry and paste placement against
// the object model's own code in the test process, with a clipboard manager
// and a recogniser manager of the test's own.
#include <cmath>
#include <functional>
#include <vector>

#include "DocumentTestSupport.h"
#include "YDKFacilities.h"
#include "YDKObject.h"
#include "YOMClipboardManager.h"
#include "YOMObjectGeometry.h"
#include "YOMPageObjects.h"
#include "YOMPageOperations.h"
#include "YOMPastePlacement.h"
#include "YorelCounted.h"
#include "YorelDeviceDouble.h"
#include "YorelInteractiveDouble.h"
#include "ycs/YCSDevices.h"
#include "ygs/YGSGraphics.h"
#include "yis/YISManager.h"

namespace
{
using doctest::DocumentTest;
using doctest::GraphicsTest;

// Hands out fresh copies of the objects it holds as the given paste kind,
// with or without their own position (the object data format).
class FakeClipboard final : public yoreldouble::Counted<YOMClipboardManager>
{
public:
    // A no-op, so an object reaches this clipboard only through the public held list. A test that
    // copies through the manager and then pastes gets back what the test put in held, not what was
    // copied.
    void SetObjects(uint32_t, uint32_t, uint32_t, YOSCollection*) override {}
    void RenderData(YWSDataObject* data, uint32_t format, uint32_t background) override
    {
        renders.push_back({data, format, background});
    }
    YOSBOOL RenderImage(YOSCollection*, uint32_t, YGSImage** out) override
    {
        *out = nullptr;
        // Failure clears the out pointer first, so a caller that reads it without looking at the
        // result finds null and not a stale address.
        return 0;
    }
    uint32_t GetDropEffect(uint32_t) override { return 0; }
    // The answer is the whole kind or 0, never the intersection: one shared bit with acceptable is
    // enough. The own-position flag is written even when the answer is 0, and a null own is
    // allowed.
    uint32_t GetPasteKind(YWSDataObject*, uint32_t acceptable, YOSBOOL* own) override
    {
        if (own != nullptr)
            *own = ownPosition ? 1 : 0;
        return (kind & acceptable) != 0 ? kind : 0;
    }
    uint32_t GetPasteTag(YWSDataObject*, uint32_t, YOSBOOL*) override { return 0; }
    // Succeeds only if the kind shares a bit with acceptable and held is not empty. On failure the
    // out list is left as it was, so the caller must have set it to null beforehand. The two last
    // out parameters are not written on either path.
    YOSBOOL Paste(YWSDataObject*, YOMObject*, uint32_t acceptable, uint32_t, YOSList** out, YOSBOOL*,
                  YOSString**) override
    {
        // Counted before the checks, so a refused paste counts as a call too.
        ++pastes;
        if ((kind & acceptable) == 0 || held.empty())
            return 0;
        YDKPtr<YOSList> list;
        g_oObjectFactory->CreateList(&list);
        for (const YDKPtr<YOMObject>& object : held)
        {
            // Each paste hands out new clones, so pasting twice, or onto several pages, never puts
            // one object into two layers, and the held originals keep their state for the next
            // paste. An object that fails to clone is left out, so the list can be shorter than
            // held while the call still reports success.
            YDKPtr<YOSObject> copy;
            if (object->Clone(&copy))
                list->AddTail(copy);
        }
        *out = list.Detach();
        // Detach has given the list's reference to the caller, who must release it; letting the
        // local pointer keep it would free the list on return.
        return 1;
    }
    void ReleaseDragObjects(YOSBOOL) override {}

    struct Render
    {
        // A bare pointer without a reference. It serves to compare which object was passed, but
        // must not be followed once the caller may have released it.
        YWSDataObject* data;
        uint32_t format;
        uint32_t background;
    };
    // Holds references, so a test may fill it with temporaries. The order here is the order in the
    // pasted list, which decides which of several vote questions comes last.
    std::vector<YDKPtr<YOMObject>> held;
    uint32_t kind = YOM_PASTE_OBJECTS;
    bool ownPosition = true;
    int pastes = 0;
    std::vector<Render> renders;
};

// Carries nothing but an id. It declines to recognise anything, so code under test can look it up
// but gets no result from it.
class FakeRecognizer final : public yoreldouble::Counted<YOMInkRecognizer>
{
public:
    explicit FakeRecognizer(int32_t id) : m_nId(id) {}
    int32_t GetId() override { return m_nId; }
    uint32_t GetKind() override { return 0; }
    YOSBOOL CanRecognize(YOMObject*) override { return 0; }
    YOSBOOL Recognize(YOSList*, YOSList**, uint32_t, uint32_t) override { return 0; }

private:
    int32_t m_nId;
};

// Counts how often each kind is asked for, which lets a test tell a remembered id from a fresh
// lookup. The using declaration keeps the base class's other overloads of GetRecognizers visible,
// as the override below would otherwise hide them.
class FakeRecognizers final : public yoreldouble::Counted<YOMRecognizerManager>
{
public:
    using YOMRecognizerManager::GetRecognizers;
    YOSBOOL GetRecognizers(uint32_t kind, YOSList** out) override
    {
        // Kinds 0 and 1 have a slot each and all higher ones share the last: kind 5 counts in
        // asked[2]. Without the clamp a large kind would write past the array.
        ++asked[kind < 2 ? kind : 2];
        // The list is made for every kind, and the call reports success even when nothing is
        // added. Having no recogniser therefore shows as an empty list, not as a failed call.
        g_oObjectFactory->CreateList(out);
        if (kind == YOM_RECOGNIZER_HANDWRITING && handwriting != 0)
        {
            FakeRecognizer* recognizer = new FakeRecognizer(handwriting);
            (*out)->AddTail(recognizer);
            // The list holds its own reference after AddTail, so the one from new is given back
            // here; otherwise every query would leak a recogniser.
            recognizer->Release();
        }
        return 1;
    }
    // Zero means that no handwriting recogniser exists. Tests change it between calls to see
    // whether the old id is still answered.
    int32_t handwriting = 0;
    int asked[3] = {0, 0, 0};
};

// A capture device known only by its id.
class FakeDevice final : public yoreldouble::Device
{
public:
    explicit FakeDevice(uint32_t id) : m_nId(id) {}
    uint32_t GetDeviceID() override { return m_nId; }

private:
    uint32_t m_nId;
};

// The interactive system: the device it drives while on, and its switch.
class FakeInteractiveSystem final : public yoreldouble::InteractiveManager
{
public:
    // Switching off drops the target, and with it GetDevice and IsEnabled report off as well,
    // since both go by the target alone. Switching on only records the call: a test has to attach
    // a target itself.
    YOSBOOL Enable(YOSBOOL on) override
    {
        enables.push_back(on);
        if (on == 0)
            target.Release();
        return 1;
    }
    // The caller receives a reference of its own and must release it. With no target the out
    // pointer is null, nothing is retained and the result is 0.
    YOSBOOL GetDevice(YCSDevice** out) override
    {
        *out = target.Get();
        if (*out == nullptr)
            return 0;
        (*out)->Retain();
        return 1;
    }
    YOSBOOL IsEnabled() override { return target.IsNull() ? 0 : 1; }
    YDKPtr<YCSDevice> target;
    std::vector<YOSBOOL> enables;
};

// Fixture for all tests below. Besides what the base class sets up, it looks after two things that
// outlive a single test: the recogniser manager in the globals and the remembered recogniser ids.
// The fake clipboard is registered only for tests that ask for it.
class PageOperations : public GraphicsTest
{
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        // The ids are remembered outside the fixture, so they are cleared before and after each
        // test. Otherwise the 7 found in one test would be answered in the next one, whose manager
        // may have no recogniser at all.
        ResetRecognizerIds();
    }
    void TearDown() override
    {
        if (m_clipboard != nullptr)
        {
            // Runs before the base class's TearDown, while the root is still there to unregister
            // from. The fixture's own reference goes after that, so the root never lists a
            // clipboard that has already been destroyed.
            m_core.Root()->UnregisterInterface(IID_YOMClipboardManager);
            m_clipboard->Release();
        }
        YOMGlobals().recognizerManager.Release();
        ResetRecognizerIds();
        GraphicsTest::TearDown();
    }

    // Creates and registers the clipboard on first use and returns the same one afterwards, so a
    // test can write Clipboard()->held and later Clipboard()->kind on one object. The fixture
    // keeps the reference from new until TearDown; callers must not release the result.
    FakeClipboard* Clipboard()
    {
        if (m_clipboard == nullptr)
        {
            m_clipboard = new FakeClipboard();
            // EXPECT and not ASSERT, because a fatal assertion returns without a value and so
            // compiles only in functions returning void.
            EXPECT_TRUE(m_core.Root()->RegisterInterface(IID_YOMClipboardManager, m_clipboard));
        }
        return m_clipboard;
    }
    // Every call makes a new image object, so two results can be told apart by address even though
    // they look the same. The background tests depend on that.
    YDKPtr<YOMObject> Image()
    {
        YDKPtr<YGSGraphicsFactory> graphics;
        m_core.Root()->GetInterface(IID_YGSGraphicsFactory, graphics.Receive());
        YDKPtr<YGSBitmapImage> bitmap;
        graphics->CreateBitmapImageFromData(8, 8, nullptr, &bitmap);
        YDKPtr<YOMObject> image;
        m_factory->CreateRotatedImageObject(nullptr, 0, 0, 8, 8, 0, bitmap, 255, &image);
        return image;
    }
    // Callers choose only the two corners; angle, line and colours are fixed. Two calls with the
    // same numbers thus give separate objects with equal bounds, which is the case the paste
    // placement has to step away from.
    YDKPtr<YOMObject> RectAt(float x1, float y1, float x2, float y2)
    {
        YDKPtr<YOMObject> object;
        m_factory->CreateRectangle(nullptr, x1, y1, x2, y2, 0.0f, 2.0f, 0xFF0000FFu, 0, 0xFF00FF00u, 255, &object);
        return object;
    }
    YDKPtr<YOMObject> Stroke()
    {
        // The two points are also the corners of the box passed below; keep them in step when
        // changing either.
        const YOSPOINT points[] = {{10, 10}, {40, 30}};
        YDKPtr<YOMObject> stroke;
        m_factory->CreateStroke(nullptr, 10, 10, 40, 30, 0, points, 2, 2.0f, 0xFF000000u, 0, YOM_COLOR_NONE, 255,
                                &stroke);
        return stroke;
    }
    // Objects on a page sit one level down, in its active layer. Child counts in the tests are
    // therefore taken from this layer, not from the page.
    static YDKPtr<YOMObject> LayerOf(YOMObject* page)
    {
        YDKPtr<YOMObject> layer;
        page->GetActiveChild(&layer);
        return layer;
    }
    static void Vote(YOMObject* object, const wchar_t* text)
    {
        object->SetMetadata(L"YM_VOTE_QUESTION", String(text), 0);
    }
    // Missing metadata and metadata that is not a string give different markers. A check for
    // "(none)" thus proves that the key is gone, not merely that its value changed type.
    static std::wstring Text(YOMObject* object, const wchar_t* key)
    {
        YDKPtr<YOSObject> value;
        if (!object->GetMetadata(key, &value))
            return L"(none)";
        YDKPtr<YOSString> text = YOMAs<YOSString>(value);
        return text.IsNull() ? L"(other)" : text->GetBuffer();
    }
    // Reads the geometry as it is at the moment, including the effect of a running animation,
    // unlike the bounds helpers, which work from the rest state.
    static YOSPOINT FirstCorner(YOMObject* object)
    {
        YOSPOINT a{}, b{};
        float angle = 0;
        object->GetGeometry(&a, &b, &angle);
        return a;
    }
    // The mask may join several kinds. After AddSteps, YOM_ANIMATION_TRANSITION counts 1 and
    // everything but that bit counts 2.
    static uint32_t Transitions(YOMObject* object, uint32_t mask)
    {
        return YOMAs<YOMAnimation>(object)->GetCount(mask);
    }
    // Adds one step of each of three kinds, so that keeping or dropping the transition alone shows
    // in the counts. A failed ASSERT leaves only this helper, and the calling test goes on.
    static void AddSteps(YOMObject* object)
    {
        YDKPtr<YOMAnimation> animation = YOMAs<YOMAnimation>(object);
        const YOM_TRANSITION step{1, YOM_EFFECT_TRANSPARENCY, 0, 0.0f, 1.0f, 0, 0.0f};
        ASSERT_TRUE(animation->Add(YOM_ANIMATION_TRANSITION, 0, &step));
        ASSERT_TRUE(animation->Add(YOM_ANIMATION_ON_SHOW, 0, &step));
        ASSERT_TRUE(animation->Add(YOM_ANIMATION_ON_CLICK, 0, &step));
    }

    FakeClipboard* m_clipboard = nullptr;
};

// ---- page and document operations

TEST_F(PageOperations, BlankPagesAndUntouchedDocuments)
{
    YDKPtr<YOMDocument> fresh;
    ASSERT_TRUE(CreateDefaultDocument(&fresh));
    YDKPtr<YOMPage> first;
    ASSERT_TRUE(fresh->GetCurrentPage(&first));
    float l = 0, t = 0, r = 0, b = 0;
    first->GetBounds(&l, &t, &r, &b, nullptr);
    EXPECT_EQ(r - l, 1366.0f);
    EXPECT_EQ(b - t, 768.0f);

    YDKPtr<YOMPage> objects = Page({Rect().Get()});
    YDKPtr<YOMPage> background = Page();
    // The page's layer stays empty here, so this case shows that a background image alone is
    // enough to make a page count as not blank.
    ASSERT_TRUE(background->SetBackground(Image(), YOM_BACKGROUND_PLACE));
    YDKPtr<YOMObject> notAPage = Rect();
    const struct
    {
        const char* name;
        YOMObject* page;
        bool blank;
    } pages[] = {
        {"new page", first, true},
        {"an object", objects, false},
        {"only a background image", background, false},
        {"no page (no item list)", notAPage, false},
        {"none", nullptr, false},
    };
    for (const auto& c : pages)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsBlankPage(c.page), c.blank);
    }

    EXPECT_TRUE(IsUntouchedDocument(fresh));
    EXPECT_FALSE(IsUntouchedDocument(nullptr));
    EXPECT_FALSE(IsUntouchedDocument(Document({Page().Get(), Page().Get()})));
    ASSERT_TRUE(LayerOf(first)->AppendChild(Stroke()));
    EXPECT_FALSE(IsUntouchedDocument(fresh)) << "one stroke";
    // Undo takes the stroke away, so the page is blank again, but the step can still be redone.
    // Being untouched therefore depends on the undo history as well as on the content.
    ASSERT_TRUE(fresh->Undo());
    EXPECT_TRUE(IsBlankPage(first));
    EXPECT_FALSE(IsUntouchedDocument(fresh)) << "a redo step";
}

// Each case starts from a page with one object and three animation steps. An activity reset
// removes the object and keeps all steps (1 + 2); YOM_PAGE_ANIMATIONS removes all three steps and
// keeps the object.
TEST_F(PageOperations, ResetPageKeepsOrRemovesAnimationsByFlag)
{
    const struct
    {
        uint32_t flags;
        uint32_t transitions;
        uint32_t others;
        uint32_t objects;
    } cases[] = {
        {YOM_PAGE_ACTIVITY_RESET, 1, 2, 0},
        {YOM_PAGE_ANIMATIONS, 0, 0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags);
        YDKPtr<YOMPage> page = Page({Rect().Get()});
        YDKPtr<YOMDocument> document = Document({page.Get()});
        AddSteps(page);
        page->SetMetadata(L"NAME", String(L"p"), 0);
        // A colour other than the default white, so that both the reset and its undo can be seen.
        page->SetFillColor(0xFF112233u);
        ResetPage(page, c.flags);
        EXPECT_EQ(Transitions(page, YOM_ANIMATION_TRANSITION), c.transitions);
        EXPECT_EQ(Transitions(page, YOM_ANIMATION_ALL & ~YOM_ANIMATION_TRANSITION), c.others);
        EXPECT_EQ(LayerOf(page)->GetChildCount(), c.objects);
        if (c.flags == YOM_PAGE_ACTIVITY_RESET)
        {
            EXPECT_EQ(page->GetFillColor(), 0xFFFFFFFFu);
            EXPECT_EQ(Text(page, L"NAME"), L"(none)");
            // One bracket: one undo step brings everything back.
            ASSERT_TRUE(document->Undo());
            EXPECT_EQ(LayerOf(page)->GetChildCount(), 1u);
            EXPECT_EQ(page->GetFillColor(), 0xFF112233u);
        }
    }
}

TEST_F(PageOperations, CopyPagePropertiesByFlag)
{
    YDKPtr<YOMObject> sourceImage = Image();
    YDKPtr<YOMObject> targetImage = Image();
    YDKPtr<YOMPage> source = Page({Rect().Get()});
    YDKPtr<YOMPage> target = Page();
    YDKPtr<YOMDocument> document = Document({source.Get(), target.Get()});
    ASSERT_TRUE(source->SetBackground(sourceImage, YOM_BACKGROUND_PLACE));
    // The target gets a different image and a different mode from the source. With equal values
    // the checks below could not tell what was copied and what was kept.
    ASSERT_TRUE(target->SetBackground(targetImage, YOM_BACKGROUND_CENTRE));
    AddSteps(source);

    CopyPageProperties(target, source, YOM_PAGE_BACKGROUND_IMAGE);
    YDKPtr<YOMObject> image;
    target->GetBackgroundImage(&image);
    // Compares addresses: both pages now refer to one image object. Objects of the layer, in
    // contrast, are copied, as the child counts further down show.
    EXPECT_EQ(image.Get(), sourceImage.Get()) << "the source's image";
    EXPECT_EQ(target->GetBackgroundMode(), YOM_BACKGROUND_CENTRE) << "with the target's own mode";
    EXPECT_EQ(LayerOf(target)->GetChildCount(), 0u);

    CopyPageProperties(target, source, YOM_PAGE_OBJECTS | YOM_PAGE_ANIMATIONS);
    EXPECT_EQ(LayerOf(target)->GetChildCount(), 1u);
    EXPECT_EQ(LayerOf(source)->GetChildCount(), 1u) << "copies, not the source's own";
    EXPECT_EQ(Transitions(target, YOM_ANIMATION_TRANSITION), 1u);
    // The source has three steps, and only the transition crosses over, even though the flag is
    // the one that makes ResetPage remove all three.
    EXPECT_EQ(Transitions(target, YOM_ANIMATION_ALL & ~YOM_ANIMATION_TRANSITION), 0u) << "transitions only";
}

// An activity page's region says where its items belong: the activity
// commands' reset and copy take its areas with the items, as one step.
TEST_F(PageOperations, TheActivityFlagsCarryTheRegionsAreas)
{
    const auto regionOf = [](YOMObject* page) { return YOMAs<YOMRegion>(page); };
    const auto areaNames = [&](YOMObject* page) {
        std::vector<std::wstring> names;
        YDKPtr<YOSList> areas;
        regionOf(page)->GetAreas(&areas);
        for (const YDKPtr<YOSInterface>& item : YOMItemsOf(areas))
        {
            YDKPtr<YOSString> value;
            YOMAs<YOMRegionArea>(item)->GetAttributeValue(&value);
            names.push_back(value->GetBuffer());
        }
        return names;
    };
    YDKPtr<YOMPage> source = Page({Rect().Get()});
    YDKPtr<YOMPage> target = Page();
    YDKPtr<YOMDocument> document = Document({target.Get()});
    for (const wchar_t* value : {L"land", L"water"})
    {
        YDKPtr<YOSRectShape> box;
        ASSERT_TRUE(g_oGeometryFactory->CreateRectShape(40, 100, 500, 450, nullptr, &box));
        YDKPtr<YOMRegionArea> area;
        ASSERT_TRUE(m_factory->CreateRegionArea(box, String(L"habitat"), String(value), 0, &area));
        // The first argument picks the entry, and the other two are what GetFeedback(1) must
        // return from the copied area: 2 for right and 3 for wrong.
        ASSERT_TRUE(area->SetFeedback(1, 2, 3));
        ASSERT_TRUE(regionOf(source)->AddArea(area));
    }
    // Drops any undo steps left from the preparation, so that the Undo calls at the end meet only
    // the steps of the copies and the reset.
    document->ResetUndo();

    CopyPageProperties(target, source, YOM_PAGE_ACTIVITY_RESET);
    EXPECT_EQ(areaNames(target), (std::vector<std::wstring>{L"land", L"water"}));
    EXPECT_EQ(areaNames(source).size(), 2u) << "the source keeps its own";
    YDKPtr<YOSList> copied, own;
    regionOf(target)->GetAreas(&copied);
    regionOf(source)->GetAreas(&own);
    YDKPtr<YOMRegionArea> first = YOMAs<YOMRegionArea>(YOMItemsOf(copied).front());
    EXPECT_NE(first.Get(), YOMAs<YOMRegionArea>(YOMItemsOf(own).front()).Get()) << "a copy";
    uint32_t right = 0, wrong = 0;
    EXPECT_TRUE(first->GetFeedback(1, &right, &wrong));
    EXPECT_EQ(right, 2u);
    EXPECT_EQ(wrong, 3u);
    // Without the items' flag the region stays as it is.
    CopyPageProperties(target, source, YOM_PAGE_OBJECTS);
    // Two and not four: a second copy without the activity flag neither adds the areas again nor
    // clears them.
    EXPECT_EQ(areaNames(target).size(), 2u);

    // An edit resets the page before it copies: no area twice.
    ResetPage(target, YOM_PAGE_ACTIVITY_RESET);
    EXPECT_TRUE(areaNames(target).empty());
    CopyPageProperties(target, source, YOM_PAGE_ACTIVITY_RESET);
    EXPECT_EQ(areaNames(target).size(), 2u);
    // Undo runs backwards through the last two operations. The first call takes back the copy and
    // leaves the areas empty as after the reset; the second takes back the reset and restores
    // both.
    ASSERT_TRUE(document->Undo());
    EXPECT_TRUE(areaNames(target).empty());
    ASSERT_TRUE(document->Undo());
    EXPECT_EQ(areaNames(target).size(), 2u) << "the reset is undone as one step";
}

TEST_F(PageOperations, CopiedVoteQuestionReplacesTheTargetsOwn)
{
    YDKPtr<YOMObject> copied = Rect();
    Vote(copied, L"copied");
    YDKPtr<YOMObject> own = Rect();
    Vote(own, L"own");
    YDKPtr<YOMPage> source = Page({copied.Get(), Rect().Get()});
    YDKPtr<YOMPage> target = Page({own.Get()});
    YDKPtr<YOMDocument> document = Document({source.Get(), target.Get()});
    // The target has one object and the source brings two. The target's own question gives way to
    // the copied one, so 1 + 2 - 1 leaves two children with a single question.
    CopyPageProperties(target, source, YOM_PAGE_OBJECTS);
    std::vector<std::wstring> questions;
    for (const YDKPtr<YOMObject>& child : YOMChildrenOf(LayerOf(target)))
        if (HasVoteQuestion(child))
            questions.push_back(Text(child, L"YM_VOTE_QUESTION"));
    EXPECT_EQ(questions, std::vector<std::wstring>{L"copied"});
    EXPECT_EQ(LayerOf(target)->GetChildCount(), 2u);
}

TEST_F(PageOperations, RecognizerIdsAreKeptPerKindAndAskedAgainWhileMissing)
{
    // The -1 found without a manager is not remembered: once one is attached, the same process
    // gets the real id.
    EXPECT_EQ(GetRecognizerId(0), -1) << "no manager";
    FakeRecognizers* recognizers = new FakeRecognizers();
    // Attach takes over the reference from new. The bare pointer stays usable for the rest of the
    // test because the globals hold the manager until TearDown.
    YOMGlobals().recognizerManager.Attach(recognizers);
    recognizers->handwriting = 7;
    EXPECT_EQ(GetRecognizerId(YOM_RECOGNIZER_HANDWRITING), 7);
    recognizers->handwriting = 9;
    EXPECT_EQ(GetRecognizerId(YOM_RECOGNIZER_HANDWRITING), 7) << "kept";
    EXPECT_EQ(GetRecognizerId(YOM_RECOGNIZER_SHAPE), -1);
    EXPECT_EQ(GetRecognizerId(YOM_RECOGNIZER_SHAPE), -1);
    // Handwriting was requested twice but looked up once, since the 7 was kept. Shape was
    // requested twice and looked up twice, because -1 is not kept, so a recogniser that turns up
    // later can still be found.
    EXPECT_EQ(recognizers->asked[0], 1);
    EXPECT_EQ(recognizers->asked[1], 2) << "asked again while none exists";
}

TEST_F(PageOperations, TheInteractiveSystemsTargetIsFoundByDeviceIdAndTurnedOff)
{
    YDKPtr<YCSDevice> board, other;
    board.Attach(new FakeDevice(7));
    other.Attach(new FakeDevice(8));
    EXPECT_FALSE(IsCurrentInteractiveTarget(board, true)) << "no interactive system";
    EXPECT_FALSE(DisableInteractiveMode());

    FakeInteractiveSystem* system = new FakeInteractiveSystem();
    ASSERT_TRUE(m_core.Root()->RegisterInterface(IID_YISManager, system));
    EXPECT_FALSE(IsCurrentInteractiveTarget(board, false)) << "interactive mode off";
    // A copy of the driven device: the same id is the same device.
    system->target.Attach(new FakeDevice(7));
    EXPECT_TRUE(IsCurrentInteractiveTarget(board, false));
    EXPECT_TRUE(IsCurrentInteractiveTarget(board, true)) << "no device of its tree has the feature bit";
    EXPECT_FALSE(IsCurrentInteractiveTarget(other, true));
    EXPECT_FALSE(IsCurrentInteractiveTarget(nullptr, false));

    EXPECT_TRUE(DisableInteractiveMode());
    // Exactly one Enable call, with 0. It also drops the target, which is why the board no longer
    // counts as current afterwards.
    EXPECT_EQ(system->enables, std::vector<YOSBOOL>{0});
    EXPECT_FALSE(IsCurrentInteractiveTarget(board, false));
    // The fixture cleans up only the clipboard, so the test takes back its own registration.
    // Unregistering comes before the release, so that the root does not keep listing the system.
    m_core.Root()->UnregisterInterface(IID_YISManager);
    system->Release();
}

TEST_F(PageOperations, FixedAspectRatioOfSelections)
{
    YDKPtr<YOMObject> fixed = Rect();
    // The mark is a single data byte of value 1, not a string.
    uint8_t one = 1;
    YDKPtr<YOSData> data;
    g_oObjectFactory->CreateData(&one, 1, 0, &data);
    fixed->SetMetadata(L"FIXED_ASPECT_RATIO", data, 0);
    YDKPtr<YOMObject> free = Rect();
    EXPECT_TRUE(IsFixedAspectRatio(fixed));
    EXPECT_FALSE(IsFixedAspectRatio(free));
    EXPECT_FALSE(IsFixedAspectRatio(nullptr));
    // An empty selection counts as not fixed, although "all of none" would be true in plain logic.
    // A caller can pass an empty list without checking it first.
    EXPECT_FALSE(AreAllFixedAspectRatio(List({})));
    EXPECT_TRUE(AreAllFixedAspectRatio(List({fixed.Get()})));
    EXPECT_FALSE(AreAllFixedAspectRatio(List({fixed.Get(), free.Get()})));
}

// ---- geometry

TEST_F(PageOperations, TransformsAboutCentresAndIntoTargets)
{
    // An angle this small gives no transform at all instead of an identity, so callers must be
    // ready for null.
    EXPECT_TRUE(CreateRotationAboutCenter(0, 0, 100, 50, 0.00005f).IsNull());
    YDKPtr<YOSTransform> turn = CreateRotationAboutCenter(0, 0, 100, 50, 90.0f);
    ASSERT_FALSE(turn.IsNull());
    // The middle of the 100 by 50 box is the one point that a turn about the centre leaves in
    // place.
    YOSPOINT centre{50, 25};
    turn->TransformPoint(centre);
    EXPECT_NEAR(centre.x, 50, 1e-3);
    EXPECT_NEAR(centre.y, 25, 1e-3);

    // The right edge 159 counts as inside, so the target is 160 wide. The scale is 160 / 1366,
    // about 0.117, which makes the height about 90 and leaves a strip above and below. The upper
    // one must be exactly 15, a whole number, although the scaled height is not.
    YDKPtr<YOSTransform> fit = FitRectPreservingAspect(0, 0, 1366, 768, 0, 0, 159, 119);
    ASSERT_FALSE(fit.IsNull());
    YOSPOINT origin{0, 0}, corner{1366, 768};
    fit->TransformPoint(origin);
    fit->TransformPoint(corner);
    EXPECT_EQ(origin.x, 0.0f);
    EXPECT_EQ(origin.y, 15.0f);
    EXPECT_NEAR(corner.x, 160.0f, 1e-3);
    EXPECT_TRUE(FitRectPreservingAspect(0, 0, 0, 768, 0, 0, 159, 119).IsNull()) << "an empty source";
}

TEST_F(PageOperations, SelectionsInZOrderAndLeaves)
{
    YDKPtr<YOMObject> a = Rect(), b = Rect(), c = Rect(), stranger = Rect();
    YDKPtr<YOMObject> layer = Layer({a.Get(), b.Get(), c.Get()});
    YDKPtr<YOSList> ordered;
    // The selection is given as c, stranger, a. The result follows the layer, not the selection,
    // and leaves out what is not a child of the layer: a, c.
    ASSERT_TRUE(GetSelectedChildrenInOrder(layer, List({c.Get(), stranger.Get(), a.Get()}), &ordered));
    std::vector<YOMObject*> got;
    for (const YDKPtr<YOMObject>& object : YOMObjectsOf(ordered))
        got.push_back(object.Get());
    EXPECT_EQ(got, (std::vector<YOMObject*>{a.Get(), c.Get()}));

    YDKPtr<YOMObject> s1 = Stroke(), s2 = Stroke();
    YDKPtr<YOMObject> collection;
    ASSERT_TRUE(m_factory->CreateStrokeCollection(nullptr, List({s1.Get(), s2.Get()}), &collection));
    YDKPtr<YOSList> leaves;
    ASSERT_TRUE(CollectLeafObjects(collection, &leaves));
    EXPECT_EQ(leaves->GetCount(), 2u);
    YDKPtr<YOSList> flat;
    // The collection opens into its two strokes and the plain object a stays as it is, which makes
    // three.
    ASSERT_TRUE(FlattenGroups(List({collection.Get(), a.Get()}), &flat));
    EXPECT_EQ(flat->GetCount(), 3u);
}

TEST_F(PageOperations, BoundsInTheRestStateAndRectangleTests)
{
    YDKPtr<YOMObject> still = RectAt(10, 10, 60, 50);
    YDKPtr<YOMObject> moving = RectAt(10, 10, 60, 50);
    YDKPtr<YOMAnimation> animation = YOMAs<YOMAnimation>(moving);
    ASSERT_TRUE(animation->AddEffect(YOM_ANIMATION_ON_SHOW, 0.0f, 10.0f, 300.0f, 300.0f, 0));
    ASSERT_TRUE(animation->Start(YOM_ANIMATION_ON_SHOW, 0.0f));
    animation->Update(YOM_ANIMATION_ON_SHOW, 1.0f, nullptr);
    // Taken before the bounds helpers run. They look at the rest state and must put the
    // animation's state back, and the later comparison with this value would show if they did not.
    const YOSPOINT shown = FirstCorner(moving);
    EXPECT_GT(shown.x, 100.0f) << "the animation moved it";
    EXPECT_TRUE(HaveSameBounds(still, moving));
    EXPECT_EQ(GetObjectBounds(moving).left, 10.0f);
    EXPECT_EQ(FirstCorner(moving).x, shown.x) << "the animated state is back";
    // The comparison has little tolerance: a bottom edge of 50.01 against 50 already counts as
    // different.
    EXPECT_FALSE(HaveSameBounds(still, RectAt(10, 10, 60, 50.01f)));

    // Each edge comes from whichever box reaches further: left 10 and bottom 50 from the first,
    // top 0 and right 120 from the second.
    const YOSRECT united = GetObjectsBounds(List({still.Get(), RectAt(100, 0, 120, 20).Get()}));
    EXPECT_EQ(united.left, 10.0f);
    EXPECT_EQ(united.top, 0.0f);
    EXPECT_EQ(united.right, 120.0f);
    EXPECT_EQ(united.bottom, 50.0f);

    EXPECT_TRUE(RectsOverlap({0, 0, 10, 10}, {10, 10, 20, 20})) << "touching";
    EXPECT_FALSE(RectsOverlap({0, 0, 10, 10}, {10.5f, 0, 20, 10}));
    // Both axes are the wrong way round, in the order left, top, right, bottom. Swapping each pair
    // gives 0, 5, 10, 20.
    YOSRECT turned{10, 20, 0, 5};
    NormalizeRect(turned);
    EXPECT_EQ(turned.left, 0.0f);
    EXPECT_EQ(turned.bottom, 20.0f);
}

// ---- paste placement

TEST_F(PageOperations, PastedCopiesStepOffTheCopiedObject)
{
    YDKPtr<YOMObject> copied = RectAt(10, 10, 60, 50);
    YDKPtr<YOMPage> page = Page({copied.Get()});
    YDKPtr<YOMDocument> document = Document({page.Get()});
    Clipboard()->held = {RectAt(10, 10, 60, 50)};
    for (int paste = 1; paste <= 2; ++paste)
    {
        SCOPED_TRACE(paste);
        YDKPtr<YOSList> out;
        EXPECT_EQ(InsertObjectsAtPoint(document, List({page.Get()}), 0, YOM_PASTE_OBJECTS, nullptr, &out, nullptr,
                                       nullptr),
                  YOM_PASTED_OBJECTS);
        ASSERT_FALSE(out.IsNull());
        ASSERT_EQ(out->GetCount(), 1u);
        const YOSPOINT at = FirstCorner(YOMObjectsOf(out)[0]);
        // The first paste finds the original at 10 and moves to 15. The second finds 10 and then
        // 15 taken and ends at 20. Each step is 5, so paste number n lands at 10 + 5n.
        EXPECT_EQ(at.x, 10.0f + 5.0f * paste);
        EXPECT_EQ(at.y, 10.0f + 5.0f * paste);
    }
    EXPECT_EQ(LayerOf(page)->GetChildCount(), 3u);

    // A view zoomed to 2: one step is 2.5 page units.
    YDKPtr<YOSTransform> zoom;
    g_oGeometryFactory->CreateScaling(2, 2, &zoom);
    const YOSPOINT offset = ComputeInsertPosition(LayerOf(page), false, List({RectAt(10, 10, 60, 50).Get()}), 1366,
                                                  768, zoom);
    // The step of 5 is divided by the zoom, so it looks the same size on screen. The layer now
    // holds objects at 10, 15 and 20, so 12.5 is free and one step is enough.
    EXPECT_EQ(offset.x, 2.5f);
}

TEST_F(PageOperations, AtTheRightEdgeOnlyTheVerticalOffsetGrows)
{
    YDKPtr<YOMPage> page = Page({RectAt(1340, 10, 1400, 50).Get()});
    YDKPtr<YOMDocument> document = Document({page.Get()});
    YDKPtr<YOSList> pasted = List({RectAt(1340, 10, 1400, 50).Get()});
    const YOSPOINT offset = ComputeInsertPosition(LayerOf(page), false, pasted, 1366, 768, nullptr);
    // The object already reaches to 1400 on a page 1366 wide, so a step to the right would push it
    // further out. Only y moves, which is still enough to separate it from the equal object.
    EXPECT_EQ(offset.x, 0.0f);
    EXPECT_EQ(offset.y, 5.0f);
    EXPECT_EQ(FirstCorner(YOMObjectsOf(pasted)[0]).x, 1340.0f) << "the pasted object stays where it is";

    // Centred: the centre of the page, however far it was.
    const YOSPOINT centred = ComputeInsertPosition(LayerOf(Page()), true, pasted, 1366, 768, nullptr);
    // The result is an offset to add, not a position: half the page less half the object's width
    // of 60, less its present left edge, gives -687. In the same way y gives 354.
    EXPECT_EQ(centred.x, 683.0f - 30.0f - 1340.0f);
    EXPECT_EQ(centred.y, 384.0f - 20.0f - 10.0f);
}

TEST_F(PageOperations, ThePlacementSearchEndsOnACrowdedLayer)
{
    std::vector<YDKPtr<YOMObject>> crowd;
    YDKPtr<YOSList> children;
    g_oObjectFactory->CreateList(&children);
    // The layer is built directly from a list, without page or document, as the search needs
    // nothing more than the children's bounds.
    for (int i = 0; i < 3000; ++i)
        children->AddTail(RectAt(0, 0, 1, 1));
    YDKPtr<YOMObject> layer;
    m_factory->CreateLayer(nullptr, children, &layer);
    // Every pass finds 3,000 equals and grows: the search stops anyway.
    const YOSPOINT offset = ComputeInsertPosition(layer, false, List({RectAt(0, 0, 1, 1).Get()}), 1366, 768, nullptr);
    EXPECT_TRUE(std::isfinite(offset.x));
    EXPECT_GT(offset.y, 0.0f);
}

TEST_F(PageOperations, VoteQuestionsKeepTheLastOnePerLayer)
{
    YDKPtr<YOMObject> q1 = Rect(), q2 = Rect();
    Vote(q1, L"first");
    Vote(q2, L"second");
    YDKPtr<YOMPage> page = Page();
    YDKPtr<YOMDocument> document = Document({page.Get()});
    // Two questions and one plain object arrive in a single paste. Of the questions only the
    // later, q2, stays, so the layer ends with two children.
    Clipboard()->held = {q1, q2, Rect()};
    ASSERT_EQ(InsertObjectsAtPoint(document, List({page.Get()}), 0, YOM_PASTE_OBJECTS, nullptr, nullptr, nullptr,
                                   nullptr),
              YOM_PASTED_OBJECTS);
    std::vector<std::wstring> questions;
    for (const YDKPtr<YOMObject>& child : YOMChildrenOf(LayerOf(page)))
        if (HasVoteQuestion(child))
            questions.push_back(Text(child, L"YM_VOTE_QUESTION"));
    EXPECT_EQ(questions, std::vector<std::wstring>{L"second"});
    EXPECT_EQ(LayerOf(page)->GetChildCount(), 2u);

    // A group holding one counts as one.
    YDKPtr<YOMObject> q3 = Rect();
    Vote(q3, L"grouped");
    YDKPtr<YOMObject> group = Group({q3.Get()});
    EXPECT_TRUE(HasVoteQuestion(group));
    FilterVoteQuestionObject(LayerOf(page), group);
    EXPECT_FALSE(HasVoteQuestion(YOMChildrenOf(LayerOf(page))[0])) << "the layer's own went";
    EXPECT_EQ(LayerOf(page)->GetChildCount(), 2u);
}

TEST_F(PageOperations, PastingOntoSeveralPagesMakesIndependentCopies)
{
    YDKPtr<YOMPage> p1 = Page(), p2 = Page(), p3 = Page();
    YDKPtr<YOMDocument> document = Document({p1.Get(), p2.Get(), p3.Get()});
    YDKPtr<YOMObject> linked = RectAt(10, 10, 60, 50);
    // The link names a page by its number, which would go wrong as soon as pages are moved;
    // pasting must turn it into a link by id.
    linked->SetMetadata(L"HYPERLINK", String(L"page://2"), 0);
    Clipboard()->held = {linked};
    const uint64_t before = document->GetChangeCount();
    ASSERT_EQ(InsertObjectsAtPoint(document, List({p1.Get(), p2.Get(), p3.Get()}), 0, YOM_PASTE_OBJECTS, nullptr,
                                   nullptr, nullptr, nullptr),
              YOM_PASTED_OBJECTS);
    std::vector<uint32_t> ids;
    for (YOMObject* page : {p1.Get(), p2.Get(), p3.Get()})
    {
        ASSERT_EQ(LayerOf(page)->GetChildCount(), 1u);
        YDKPtr<YOMObject> copy = YOMChildrenOf(LayerOf(page))[0];
        // Each page must get an object with its own id. If one clone were shared between pages,
        // neighbouring ids would be equal.
        ids.push_back(copy->GetId());
        EXPECT_EQ(FirstCorner(copy).x, 10.0f) << "nothing to step off";
        EXPECT_NE(Link(copy), L"page://2") << "page links become ids";
    }
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    EXPECT_GT(document->GetChangeCount(), before);
    // One bracket: one undo step takes all three.
    ASSERT_TRUE(document->Undo());
    for (YOMObject* page : {p1.Get(), p2.Get(), p3.Get()})
        EXPECT_EQ(LayerOf(page)->GetChildCount(), 0u);
}

TEST_F(PageOperations, AnimatedObjectsArriveWithoutAnimationAndName)
{
    YDKPtr<YOMObject> animated = RectAt(10, 10, 60, 50);
    AddSteps(animated);
    animated->SetMetadata(L"OBJECT_NAME", String(L"Box"), 0);
    // The part after the colon is the name of another object, matched against that object's
    // OBJECT_NAME: "x:TriggerA" refers to "TriggerA".
    animated->SetMetadata(L"ANIMATES", String(L"x:TriggerA"), 0);
    animated->SetMetadata(L"ONCLICK", String(L"ANIMATION"), 0);
    YDKPtr<YOMPage> page = Page();
    YDKPtr<YOMDocument> document = Document({page.Get()});
    Clipboard()->held = {animated};
    ASSERT_EQ(InsertObjectsAtPoint(document, List({page.Get()}), 0, YOM_PASTE_OBJECTS, nullptr, nullptr, nullptr,
                                   nullptr),
              YOM_PASTED_OBJECTS);
    YDKPtr<YOMObject> arrived = YOMChildrenOf(LayerOf(page))[0];
    EXPECT_EQ(Transitions(arrived, YOM_ANIMATION_ALL), 0u);
    for (const wchar_t* key : {L"OBJECT_NAME", L"ANIMATES", L"ONCLICK"})
        EXPECT_EQ(Text(arrived, key), L"(none)") << YDKToUTF8(key);

    // The trigger named by the object goes from the page when asked.
    YDKPtr<YOMObject> trigger = Rect();
    trigger->SetMetadata(L"OBJECT_NAME", String(L"TriggerA"), 0);
    YDKPtr<YOMObject> other = Rect();
    other->SetMetadata(L"ANIMATES", String(L"x:TriggerA"), 0);
    YDKPtr<YOMPage> triggerPage = Page({trigger.Get()});
    // The last argument asks for the trigger to be removed too. The object itself is not on the
    // page; the page is only searched for the name taken from its ANIMATES entry.
    ClearObjectAnimation(other, triggerPage, true);
    EXPECT_EQ(LayerOf(triggerPage)->GetChildCount(), 0u);
}

TEST_F(PageOperations, PagesAndPagePropertiesByPasteKind)
{
    YDKPtr<YOMPage> only = Page();
    YDKPtr<YOMDocument> document = Document({only.Get()});
    YDKPtr<YOMPage> pasted = Page({Rect().Get()});
    pasted->SetFillColor(0xFF445566u);
    // One page with one object and its own colour serves for the page properties as well as for
    // the page pastes below; only the clipboard's kind changes.
    Clipboard()->held = {YDKPtr<YOMObject>(pasted.Get())};

    Clipboard()->kind = YOM_PASTE_PAGE_PROPERTIES;
    EXPECT_EQ(InsertObjectsAtPoint(document, nullptr, 0, YOM_PASTE_PAGE_PROPERTIES, nullptr, nullptr, nullptr,
                                   nullptr),
              YOM_PASTED_NOTHING)
        << "no target and no flag 2";
    EXPECT_EQ(InsertObjectsAtPoint(document, List({only.Get()}), 0, YOM_PASTE_PAGE_PROPERTIES, nullptr, nullptr,
                                   nullptr, nullptr),
              YOM_PASTED_PAGE_PROPERTIES);
    EXPECT_EQ(only->GetFillColor(), 0xFFFFFFFFu) << "0x2E leaves the colour";
    EXPECT_EQ(LayerOf(only)->GetChildCount(), 1u) << "0x2E copies the objects";

    YDKPtr<YOSList> out;
    // The same clipboard content, now with the flag for pages: instead of changing an existing
    // page it adds a new one, so no target is needed and the count goes from 1 to 2.
    EXPECT_EQ(InsertObjectsAtPoint(document, nullptr, 0, YOM_PASTE_PAGE_PROPERTIES | YOM_PASTE_AS_PAGES, nullptr,
                                   &out, nullptr, nullptr),
              YOM_PASTED_PAGES);
    EXPECT_EQ(document->GetPageCount(), 2u);
    ASSERT_FALSE(out.IsNull());
    EXPECT_EQ(out->GetCount(), 1u);

    Clipboard()->kind = YOM_PASTE_PAGES;
    EXPECT_EQ(InsertObjectsAtPoint(document, nullptr, 1, YOM_PASTE_PAGES, nullptr, nullptr, nullptr, nullptr),
              YOM_PASTED_PAGES);
    EXPECT_EQ(document->GetPageCount(), 3u);

    Clipboard()->kind = YOM_PASTE_OBJECTS;
    // An empty held list makes the fake's Paste fail although the kind fits, so the insertion gets
    // past the kind check and has to cope with a paste that yields nothing.
    Clipboard()->held.clear();
    EXPECT_EQ(InsertObjectsAtPoint(document, List({only.Get()}), 0, YOM_PASTE_OBJECTS, nullptr, nullptr, nullptr,
                                   nullptr),
              YOM_PASTED_NOTHING)
        << "a failed paste";
}
} // namespace
