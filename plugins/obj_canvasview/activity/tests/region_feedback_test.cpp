// Answer checking on a page of two sorting boxes and a catch-all: each
// feedback action on a drop, the marks at opening, the teacher's reset,
// check and solve as one undo step each, the answer keys with their values,
// written quietly or from another thread, and the readers of the metadata.
#include <chrono>
#include <future>
#include <limits>
#include <thread>

#include "MarkThreads.h"
#include "RegionTestSupport.h"

namespace
{
using namespace regiontest;

// Drives one region manager by dropping items, running commands and writing metadata, then reads
// each item's centre and mark back from the document. Scene builds page and manager anew, so a
// table-driven test can call it for every case; Drop feeds one item through DropObjects, and
// TearDown lets go of the manager ahead of the document. The recording view lives through all
// Scene calls of a test, so its counters add up unless the test zeroes them. Inside a box the
// expected centres lie 50 apart, because the tile takes its size from the 50 x 50 items.
constexpr uint32_t kMove = kYSAActionMoveToCorrect;

// Box A takes red, box B blue, C is the catch-all that takes nothing; items
// are 50 x 50 with their homes below the boxes. First tiles: A (50, 38),
// B (450, 38), C (850, 38).
struct Boxes
{
    // In each pair the first action is for an item that is right in the box, the second for one
    // that is wrong: {2, 3} on box A marks red right and blue wrong. Placed actions answer a drop;
    // a pair of zeros still lays the item out but leaves it unmarked.
    uint32_t aPlaced[2] = {0, 0};
    // Consulted when the whole activity is checked, not on a drop. B and C have no such pair here
    // and leave theirs to the defaults of Area.
    uint32_t aChecked[2] = {0, 0};
    uint32_t bPlaced[2] = {0, 0};
    uint32_t cPlaced[2] = {0, 0};
};

// Each Scene call replaces the items, so a pointer kept from before it belongs to the previous
// page.
class RegionFeedbackTest : public RegionTest
{
protected:
    // Extras follow A, B and C in the region, so an extra counts as the later area wherever it
    // overlaps a box.
    void Scene(const Boxes& boxes, std::vector<YDKPtr<YOMRegionArea>> extra = {})
    {
        // Item gives the object a home equal to its first rectangle. Home centres are therefore
        // 125,525 for red, 225,525 for blue, 325,525 for green and 425,525 for the stranger.
        red = Item({100, 500, 150, 550}, L"COLOR", L"red");
        blue = Item({200, 500, 250, 550}, L"COLOR", L"blue");
        green = Item({300, 500, 350, 550}, L"COLOR", L"green");
        // Has a home, but a metadata name that no area rules on: neither right nor wrong anywhere.
        stranger = Item({400, 500, 450, 550}, L"OTHER", L"x");
        keys = Item({600, 600, 610, 610}, nullptr, nullptr);
        keys->SetMetadata(L"HOME_LOCATION", nullptr, 0); // not an item
        std::vector<YDKPtr<YOMRegionArea>> areas{
            Area({false, {0, 0, 300, 300}, L"COLOR", L"red"}, kBottomRows, boxes.aPlaced[0], boxes.aPlaced[1],
                 boxes.aChecked[0], boxes.aChecked[1]),
            Area({false, {400, 0, 700, 300}, L"COLOR", L"blue"}, kBottomRows, boxes.bPlaced[0], boxes.bPlaced[1]),
            Area({false, {800, 0, 1100, 300}, L"COLOR", L"none"}, kBottomRows, boxes.cPlaced[0], boxes.cPlaced[1])};
        areas.insert(areas.end(), extra.begin(), extra.end());
        m_document = ActivityDocument({red, blue, green, stranger, keys}, areas);
        // The new manager is built before reset deletes the old one, so in a second Scene call
        // both hold the same view for a moment.
        manager.reset(new YSARegionManager(nullptr, &view));
        manager->SetDocument(m_document);
        ASSERT_TRUE(manager->IsBuilt());
        // The expected centres rest on this tile. Box A is 290 wide inside margins of 5, which
        // holds 5 tiles and leaves 40. Half of that goes to the left, so the first centre is at 5
        // + 20 + 25 = 50; a fifth goes above, so it is at 5 + 8 + 25 = 38 down.
        ASSERT_EQ(manager->GetStandardWidth(), 50.0f);
    }
    void Drop(YOMObject* item, float x, float y)
    {
        // The item is not moved beforehand. DropObjects takes its centre to the point, as the
        // stranger shows by ending at 150,150 after starting at 425,525.
        manager->DropObjects(YSARegionManager::ItemList{YDKPtr<YOMObject>(item)}, YOSPOINT{x, y});
    }
    void TearDown() override
    {
        // The manager goes while the document it works on is still held here.
        manager.reset();
        m_document.Release();
    }

    YDKPtr<YOMObject> red, blue, green, stranger, keys;
    // Declared before the manager, so the view outlives the object that holds its address.
    RecordingRegionView view;
    YDKPtr<YOMDocument> m_document;
    std::unique_ptr<YSARegionManager> manager;
};

TEST_F(RegionFeedbackTest, EachActionOnADrop)
{
    struct Case
    {
        const char* what;
        Boxes boxes;
        // A name and not a pointer, because the table is filled before the first Scene call has
        // made any item.
        const char* item;
        // 150,150 lies in A, 950,150 in C, and 350,150 in the gap between A's right edge at 300
        // and B's left edge at 400.
        YOSPOINT at;
        // Tells the outcomes apart: first tile of a box, home, or the bare drop point for an item
        // that was moved but not laid out.
        const char* centre;
        // In the row that moves blue to its box the mark comes from B: A's second action sends
        // blue on, and B's first action then marks it right.
        int32_t mark;
    } cases[] = {
        {"right, marked", {{2, 3}}, "red", {150, 150}, "50,38", kYSAMarkedRight},
        {"wrong, marked", {{2, 3}}, "blue", {150, 150}, "50,38", kYSAMarkedWrong},
        {"wrong, sent home", {{2, 1}}, "blue", {150, 150}, "225,525", kYSAUnmarked},
        {"wrong, moved to its box", {{2, kMove}, {}, {2, 3}}, "blue", {150, 150}, "450,38", kYSAMarkedRight},
        {"no rule's name: not marked, not laid out", {{2, 3}}, "stranger", {150, 150}, "150,150", kYSAUnmarked},
        {"no rule's name: wrong, home", {{2, 1}}, "stranger", {150, 150}, "425,525", kYSAUnmarked},
        {"no rule's name: no box, home", {{2, kMove}}, "stranger", {150, 150}, "425,525", kYSAUnmarked},
        {"outside every box: home", {{2, 3}}, "red", {350, 150}, "125,525", kYSAUnmarked},
        {"catch-all, belongs nowhere", {{}, {}, {}, {4, 4}}, "green", {950, 150}, "850,38", kYSAMarkedRight},
        {"catch-all, belongs in A", {{}, {}, {}, {4, 4}}, "red", {950, 150}, "850,38", kYSAMarkedWrong},
        {"unknown action: nothing", {{0x77, 0x77}}, "red", {150, 150}, "50,38", kYSAUnmarked},
    };
    for (const Case& c : cases)
    {
        Scene(c.boxes);
        YOMObject* item = std::string(c.item) == "red"     ? red.Get()
                          : std::string(c.item) == "blue"  ? blue.Get()
                          : std::string(c.item) == "green" ? green.Get()
                                                           : stranger.Get();
        Drop(item, c.at.x, c.at.y);
        EXPECT_EQ(CentreText(item), c.centre) << c.what;
        EXPECT_EQ(Mark(item), c.mark) << c.what;
    }
}

TEST_F(RegionFeedbackTest, ADropBetweenTwoItemsLandsBetweenThem)
{
    Scene({{2, 3}});
    YDKPtr<YOMObject> second = Item({0, 600, 50, 650}, L"COLOR", L"red");
    // Joins the first layer after the manager has built its sub-areas, so the later drops also
    // show that a newcomer is laid out like the others.
    ASSERT_TRUE(Child(Child(m_document, 0), 0)->AppendChild(second));
    Drop(red, 150, 150);
    Drop(second, 150, 150);
    ASSERT_EQ(CentreText(red), "50,38");
    ASSERT_EQ(CentreText(second), "100,38");
    // 75 is halfway between the centres at 50 and 100. Green sorts after red and before the second
    // item, which moves on to 150; being wrong in A does not keep green from taking a tile.
    Drop(green, 75, 38);
    EXPECT_EQ(CentreText(red), "50,38");
    EXPECT_EQ(CentreText(green), "100,38");
    EXPECT_EQ(CentreText(second), "150,38");
}

TEST_F(RegionFeedbackTest, OpeningAPageMarksButNeverSendsHome)
{
    // The items lie in box A when the page is opened.
    red = Item({100, 500, 150, 550}, L"COLOR", L"red");
    blue = Item({200, 500, 250, 550}, L"COLOR", L"blue");
    // Moves the items away from their homes without a drop: red's centre goes to 75,75 and blue's
    // to 125,125, both inside A.
    red->Offset(-50, -450);
    blue->Offset(-100, -400);
    YDKPtr<YOMDocument> document = ActivityDocument(
        {red, blue}, {Area({false, {0, 0, 300, 300}, L"COLOR", L"red"}, kBottomRows, 2, kYSAActionSendHome)});
    YSARegionManager opened(nullptr, &view);
    opened.SetDocument(document);
    EXPECT_EQ(Mark(red), kYSAMarkedRight);
    // Blue is wrong, but its action is to go home, not to be marked. Opening skips that action, so
    // blue has no mark and stays at 125,125.
    EXPECT_EQ(Mark(blue), kYSAUnmarked);
    EXPECT_EQ(CentreText(blue), "125,125");
    uint32_t flags = 0;
    ASSERT_TRUE(red->GetMetadataFlags(L"VALIDATION", &flags));
    EXPECT_EQ(flags, 6u);
    // Marks are the model's quiet values: no undo step.
    EXPECT_FALSE(document->CanUndo());
}

TEST_F(RegionFeedbackTest, ResetCheckAndSolveAreOneUndoStepEach)
{
    struct Case
    {
        const char* what;
        // Reset and solve are called with a null argument; check takes none.
        std::function<void(YSARegionManager&)> command;
        const char* red;
        const char* blue;
    } cases[] = {
        {"reset", [](YSARegionManager& m) { m.ResetActivity(nullptr); }, "125,525", "225,525"},
        {"check", [](YSARegionManager& m) { m.CheckActivity(); }, "50,38", "225,525"},
        {"solve", [](YSARegionManager& m) { m.SolveActivity(nullptr); }, "50,38", "450,38"},
    };
    for (const Case& c : cases)
    {
        Boxes boxes;
        boxes.aPlaced[0] = 2;
        boxes.aPlaced[1] = 3;
        boxes.aChecked[0] = 2;
        // Differs from the placed action on purpose: the drop leaves blue in A with a mark, and
        // the check then has something to move.
        boxes.aChecked[1] = kYSAActionSendHome;
        boxes.bPlaced[0] = 2;
        Scene(boxes);
        Drop(red, 150, 150);
        Drop(blue, 150, 150);
        ASSERT_EQ(CentreText(blue), "100,38");
        // Forgets the steps of the two drops, so whatever can be undone afterwards comes from the
        // command alone.
        m_document->ResetUndo();
        // Earlier cases share this counter, and the command must account for the whole count.
        view.selectionClears = 0;
        c.command(*manager);
        EXPECT_EQ(CentreText(red), c.red) << c.what;
        EXPECT_EQ(CentreText(blue), c.blue) << c.what;
        // Reset and solve clear the selection once; a check leaves it alone.
        EXPECT_EQ(view.selectionClears, std::string(c.what) == "check" ? 0 : 1) << c.what;
        ASSERT_TRUE(m_document->CanUndo()) << c.what;
        ASSERT_TRUE(m_document->Undo()) << c.what;
        // One undo has to bring back both items. If each move were its own step, a second one
        // would still be waiting here.
        EXPECT_FALSE(m_document->CanUndo()) << c.what;
        EXPECT_EQ(CentreText(red), "50,38") << c.what;
        EXPECT_EQ(CentreText(blue), "100,38") << c.what;
    }
}

TEST_F(RegionFeedbackTest, SolvingLeavesRightItemsAndTheirMarks)
{
    Scene({{2, 3}, {}, {2, 3}});
    YDKPtr<YOMObject> second = Item({0, 600, 50, 650}, L"COLOR", L"red");
    ASSERT_TRUE(Child(Child(m_document, 0), 0)->AppendChild(second));
    Drop(red, 150, 150);
    Drop(blue, 150, 150);
    Drop(second, 150, 150);
    // Red, blue and the second item fill A's tiles at 50, 100 and 150 in the order of the drops.
    ASSERT_EQ(CentreText(second), "150,38");
    manager->SolveActivity();
    EXPECT_EQ(CentreText(red), "50,38");
    // With blue gone to B, A is laid out again and the second item closes the gap, from 150 to
    // 100.
    EXPECT_EQ(CentreText(second), "100,38");
    EXPECT_EQ(Mark(red), kYSAMarkedRight);
    EXPECT_EQ(CentreText(blue), "450,38");
    EXPECT_EQ(Mark(blue), kYSAMarkedRight);
    // Nothing takes the stranger or the distractor: home.
    EXPECT_EQ(CentreText(stranger), "425,525");
    // Green is not put into the catch-all, although a drop there would be marked right.
    EXPECT_EQ(CentreText(green), "325,525");
}

TEST_F(RegionFeedbackTest, AMoveIntoABoxThatAsksForTheMoveAgainEnds)
{
    // B's own feedback for a right item is the move again, and an ellipse
    // made later covers B's bottom-right corner, where moved items land.
    Boxes boxes;
    boxes.aPlaced[1] = kMove;
    boxes.bPlaced[0] = kMove;
    // The ellipse's centre is 700,300, exactly B's bottom-right corner, and it too asks for the
    // move for right and wrong items alike.
    Scene(boxes, {Area({true, {650, 250, 750, 350}, L"COLOR", L"blue"}, kBottomRows, kMove, kMove)});
    // Runs on another thread so that the wait below can have a limit; moves that kept triggering
    // each other would not return in time.
    auto run = std::async(std::launch::async, [&] { Drop(blue, 150, 150); });
    ASSERT_EQ(run.wait_for(std::chrono::seconds(1)), std::future_status::ready);
    // Finishes the task before blue is read on this thread and passes on an exception thrown in
    // the drop.
    run.get();
    EXPECT_EQ(CentreText(blue), "450,38");
}

TEST_F(RegionFeedbackTest, AnswerKeysByValueQuietlyAndFromAnotherThread)
{
    // Blue lies unmarked in A; a check marks it wrong, a reset sends it
    // home, solving moves it to B.
    Boxes boxes;
    boxes.aChecked[0] = 2;
    boxes.aChecked[1] = 3;
    boxes.bPlaced[0] = 2;
    struct Case
    {
        // The names are easy to mix up: YM_SHOW_ANSWERS checks and marks, while YM_DISPLAY_ANSWERS
        // solves. For the first, -1 does nothing and unreadable values still check; for the
        // second, text that is no number does nothing.
        const wchar_t* key;
        const wchar_t* text; // null: a data value
        // The quiet flag does not keep the key from acting.
        uint32_t flags;
        const char* centre;
        int32_t mark;
    } cases[] = {
        {L"YM_SHOW_ANSWERS", L"1", 0, "50,38", kYSAMarkedWrong},
        {L"YM_SHOW_ANSWERS", L"0", 0, "50,38", kYSAMarkedWrong},
        {L"YM_SHOW_ANSWERS", L"not a number", 0, "50,38", kYSAMarkedWrong},
        {L"YM_SHOW_ANSWERS", nullptr, 0, "50,38", kYSAMarkedWrong},
        {L"YM_SHOW_ANSWERS", L"-1", 0, "50,38", kYSAUnmarked},
        {L"YM_SHOW_ANSWERS", L"1", YOM_METADATA_QUIET, "50,38", kYSAMarkedWrong},
        {L"YM_RESET_ANSWERS", L"1", 0, "225,525", kYSAUnmarked},
        {L"YM_RESET_ANSWERS", L"-1", 0, "50,38", kYSAUnmarked},
        {L"YM_DISPLAY_ANSWERS", L"1", 0, "450,38", kYSAMarkedRight},
        {L"YM_DISPLAY_ANSWERS", L"-1", 0, "50,38", kYSAUnmarked},
        {L"YM_DISPLAY_ANSWERS", L"not a number", 0, "50,38", kYSAUnmarked},
        {L"YM_ACTIVITY_SETTINGS", L"1", 0, "50,38", kYSAUnmarked},
        {L"YM_OTHER", L"1", 0, "50,38", kYSAUnmarked},
    };
    for (const Case& c : cases)
    {
        Scene(boxes);
        Drop(blue, 150, 150);
        // A's placed actions are zero here, so a mark seen later must come from the key.
        ASSERT_EQ(Mark(blue), kYSAUnmarked);
        if (c.text != nullptr)
            ASSERT_TRUE(keys->SetMetadata(c.key, String(c.text), c.flags));
        else
            Bytes(keys, c.key, "1", 1, c.flags);
        EXPECT_EQ(CentreText(blue), c.centre) << YDKToUTF8(c.key) << " " << (c.text ? YDKToUTF8(c.text) : "data");
        EXPECT_EQ(Mark(blue), c.mark) << YDKToUTF8(c.key) << " " << (c.text ? YDKToUTF8(c.text) : "data");
        EXPECT_EQ(view.menuRefreshes, std::wstring(c.key) == L"YM_ACTIVITY_SETTINGS" ? 1 : 0);
        // The view carries over to the next case, which expects a count of its own.
        view.menuRefreshes = 0;
    }

    // Written on a worker: handed to this thread and run here, with the
    // value read again when it runs.
    Scene(boxes);
    Drop(blue, 150, 150);
    // Set up after the drop, so it watches the marks made from here on.
    MarkThreads marks(m_document);
    std::thread worker([&] {
        // This write is posted as well, though -1 asks for nothing: the worker does not judge the
        // value, hence the count of 2 below.
        keys->SetMetadata(L"YM_SHOW_ANSWERS", String(L"-1"), 0);
        keys->SetMetadata(L"YM_SHOW_ANSWERS", String(L"1"), 0);
    });
    worker.join();
    // The worker has ended, yet nothing is marked until the posted calls run.
    EXPECT_EQ(Mark(blue), kYSAUnmarked);
    EXPECT_EQ(view.RunPosted(), 2u);
    EXPECT_EQ(Mark(blue), kYSAMarkedWrong);
    EXPECT_TRUE(marks.AllOnThisThread());
}

TEST_F(RegionFeedbackTest, AreaEventsOfThePageShownRebuildTheSubAreas)
{
    Scene({});
    YDKPtr<YOMPage> page;
    ASSERT_TRUE(m_document->GetCurrentPage(&page));
    YDKPtr<YOMRegion> region;
    ASSERT_TRUE(page->QueryInterface(IID_YOMRegion, region.Receive()));
    ASSERT_TRUE(region->AddArea(Area({false, {0, 350, 300, 450}, L"COLOR", L"green"})));
    // The new area lies below A, from 350 to 450, and overlaps no box, so it adds exactly one
    // sub-area.
    EXPECT_EQ(manager->GetSubAreas().size(), 4u);
    ASSERT_TRUE(m_document->Undo()); // the undo takes the area away again
    EXPECT_EQ(manager->GetSubAreas().size(), 3u);

    // Another page's region is not the one shown.
    YDKPtr<YOMPage> other = Page({Layer()});
    ASSERT_TRUE(m_document->InsertPages(1, List({other.Get()}), 1));
    ASSERT_EQ(m_document->GetActiveChildIndex(), 0);
    ASSERT_TRUE(other->QueryInterface(IID_YOMRegion, region.Receive()));
    // The same area as before, so the page is the one difference from the case above.
    ASSERT_TRUE(region->AddArea(Area({false, {0, 350, 300, 450}, L"COLOR", L"green"})));
    EXPECT_EQ(manager->GetSubAreas().size(), 3u);
}

using RegionMetadataTest = RegionTest;

TEST_F(RegionMetadataTest, ValuesOfAnySizeReadAsAbsentOrUnmarked)
{
    // The length is passed along, so a zero byte counts as content. That is why the one-byte cases
    // use std::string(1, ...): a literal "\0" would arrive as an empty string.
    auto data = [](const std::string& bytes) {
        YDKPtr<YOSData> value;
        g_oObjectFactory->CreateData(bytes.data(), uint32_t(bytes.size()), 0, &value);
        return YDKPtr<YOSObject>(value.Get());
    };
    auto text = [](const wchar_t* chars) {
        YDKPtr<YOSString> value;
        g_oObjectFactory->CreateString(chars, &value);
        return YDKPtr<YOSObject>(value.Get());
    };
    struct Validation
    {
        YDKPtr<YOSObject> value;
        // A mark is exactly one byte of data: 1 reads as right, 0 or 7 as wrong. No bytes, two
        // bytes, a string or no value at all read as unmarked.
        int32_t mark;
    } validations[] = {
        {YDKPtr<YOSObject>(), kYSAUnmarked},
        {data(""), kYSAUnmarked},
        {data(std::string(1, '\1')), kYSAMarkedRight},
        {data(std::string(1, '\0')), kYSAMarkedWrong},
        {data("\7"), kYSAMarkedWrong},
        {data("\1\1"), kYSAUnmarked},
        {text(L"1"), kYSAUnmarked},
    };
    for (size_t i = 0; i < sizeof(validations) / sizeof(validations[0]); ++i)
        EXPECT_EQ(YSAReadValidation(validations[i].value), validations[i].mark) << "case " << i;

    // A 2 followed by 100000 zeros is beyond the range of float; it must read as infinity and not
    // as a failure.
    const std::wstring huge = L"2" + std::wstring(100000, L'0');
    struct Number
    {
        YDKPtr<YOSObject> value;
        // Leading blanks and trailing text are accepted, so " 2.5 and more" gives 2.5. Data is
        // refused even when its byte is the character 1.
        bool reads;
        float number;
    } numbers[] = {
        {text(L"1"), true, 1},           {text(L" 2.5 and more"), true, 2.5f},
        {text(L"-1"), true, -1},         {text(L""), false, 0},
        {text(L"abc"), false, 0},        {data("1"), false, 0},
        {YDKPtr<YOSObject>(), false, 0}, {text(huge.c_str()), true, std::numeric_limits<float>::infinity()},
    };
    for (size_t i = 0; i < sizeof(numbers) / sizeof(numbers[0]); ++i)
    {
        float number = 0;
        EXPECT_EQ(YSAReadAnswerNumber(numbers[i].value, &number), numbers[i].reads) << "case " << i;
        // After a failed read the output is left unchecked, so callers have to go by the return
        // value.
        if (numbers[i].reads)
        {
            EXPECT_EQ(number, numbers[i].number) << "case " << i;
        }
    }
}
} // namespace
