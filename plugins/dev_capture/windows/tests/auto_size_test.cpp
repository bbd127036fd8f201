// The auto-size dialog on the test's X server: where it draws its target,
// what a pen lifted on the board measures, the board's state word around
// it, and the ways it ends without a size.
#include <cmath>

#include "WindowsTestSupport.h"
#include "YCSAutoSizeWindow.h"
#include "YorelDeviceDouble.h"

namespace autosizetest
{
using namespace capturewindows;

constexpr wchar_t kDisplay[] = L"WINDOW_AUTO_SIZE_DISPLAY";
const std::string kTitle = "Measure Surface";

// Where a point of the surface (0, 0, 60, 40) shows in a display of the
// size: fitted with a fifth to spare, centred.
YOSPOINT OnDisplay(float width, float height, float x, float y)
{
    const float scale = std::min(width / (60 * 1.2f), height / (40 * 1.2f));
    return {width / 2 + scale * (x - 30), height / 2 + scale * (y - 20)};
}

class AutoSize : public BoardTest
{
protected:
    YCSDeviceData Record(YCSDevice* board)
    {
        YCSDeviceData record;
        EXPECT_TRUE(YCSReadCurrentDeviceData(board, record));
        return record;
    }
    // The display's client size, once it is laid out.
    static bool DisplaySize(YWSWindow* display, float* width, float* height)
    {
        return yoreltest::WaitFor([&] {
            return display->GetClientSize(width, height) && *width > 100 && *height > 100;
        });
    }
    // Waits until the target's red centre shows at the corner of the
    // surface; answers whether it did.
    static bool TargetShowsAt(YWSWindow* display, float x, float y)
    {
        float width = 0, height = 0;
        if (!DisplaySize(display, &width, &height))
            return false;
        const YOSPOINT at = OnDisplay(width, height, x, y);
        return yoreltest::WaitFor([&] { return IsRed(ClientPixel(display, at.x, at.y)); });
    }
};

struct Measure
{
    const char* what;
    uint32_t product;
    bool unclippedBefore;
    // The corner the target shows at, and the one it does not.
    YOSPOINT target;
    YOSPOINT away;
    const char* shot;
    YOSPOINT lifted;
    float width;
    float height;
};

// With the pending record the board's own and no mapping: the target at
// the corner away from the alignment; down and moves measure nothing, the
// lift does, counted from the aligned edges; the board keeps its state word.
TEST_F(AutoSize, ThePenLiftedOnTheBoardMeasuresFromTheAlignedEdges)
{
    const Measure cases[] = {
        {"top left, lifted inside", kTopLeftBoard, false, {60, 40}, {0, 0}, "auto_size_top_left.png", {47.3f, 35.1f},
         48, 36},
        {"bottom right, lifted inside", kBottomRightBoard, true, {0, 0}, {60, 40}, "auto_size_bottom_right.png",
         {12.5f, 4.2f}, 48, 36},
        {"top left, lifted beyond the shape", kTopLeftBoard, false, {60, 40}, {0, 0}, nullptr, {70.2f, 45}, 71, 45},
        {"bottom right, lifted beyond the shape", kBottomRightBoard, false, {0, 0}, {60, 40}, nullptr, {-5, -3.5f}, 65,
         44},
    };
    for (const Measure& c : cases)
    {
        SCOPED_TRACE(c.what);
        YDKPtr<YCSDevice> board = Board(c.product);
        ASSERT_FALSE(board.IsNull());
        if (c.unclippedBefore)
        {
            ASSERT_TRUE(board->SetFlags(YCS_DEVICE_UNCLIPPED));
        }
        const YCSDeviceData record = Record(board);
        capturetest::StrokeLog page;
        page.Listen(board, "page");
        uint32_t result = 0;
        {
            YCSAutoSizeWindow window(record);
            EXPECT_NE(board->GetFlags() & YCS_DEVICE_UNCLIPPED, 0u) << "unclipped while it runs";
            result = RunWithPerson(window, [&] { return window.DoModal(nullptr); }, [&](YWSWindow* dialog) {
                YDKPtr<YWSWindow> display = ControlOf(dialog, kDisplay);
                ASSERT_FALSE(display.IsNull());
                EXPECT_TRUE(TargetShowsAt(display, c.target.x, c.target.y));
                float width = 0, height = 0;
                ASSERT_TRUE(DisplaySize(display, &width, &height));
                const YOSPOINT away = OnDisplay(width, height, c.away.x, c.away.y);
                EXPECT_FALSE(IsRed(ClientPixel(display, away.x, away.y)));
                if (c.shot != nullptr)
                    SaveShot(kTitle, c.shot);
                // Down and moves: the dialog hears them as they are posted,
                // and measures nothing.
                capturetest::Replay(board, "down 10 10\nmove 20 20\nmove 30 30\n");
                float before = -1, beforeHeight = -1;
                window.GetMeasuredSize(&before, &beforeHeight);
                EXPECT_EQ(before + beforeHeight, 0.0f) << "only the lift measures";
                EXPECT_TRUE(window.IsRunning());
                capturetest::Replay(board, Lines({Tap(c.lifted.x, c.lifted.y).back()}));
            });
            EXPECT_EQ(result, 1u);
            float width = 0, height = 0;
            window.GetMeasuredSize(&width, &height);
            EXPECT_EQ(width, c.width);
            EXPECT_EQ(height, c.height);
        }
        EXPECT_EQ((board->GetFlags() & YCS_DEVICE_UNCLIPPED) != 0, c.unclippedBefore)
            << "the state word as it was before the dialog";
        capturetest::Drain();
        EXPECT_EQ(page.Text("page"), "") << "the dialog's strokes reach no page";
    }
}

// Cancel leaves the record as it was and measures nothing; a board pulled
// while the dialog runs ends it; no dialog to make answers at once.
TEST_F(AutoSize, CancelAndADisconnectionEndWithTwo)
{
    YDKPtr<YCSDevice> board = Board(kTopLeftBoard);
    ASSERT_FALSE(board.IsNull());
    const YCSDeviceData record = Record(board);
    const YOSRECT before = record.shape->GetBounds();
    {
        YCSAutoSizeWindow window(record);
        EXPECT_EQ(RunWithPerson(window, [&] { return window.DoModal(nullptr); },
                                [&](YWSWindow*) {
                                    bool pressed = false;
                                    OnGtkThread([&] { pressed = PressButton(kTitle, "Cancel"); });
                                    EXPECT_TRUE(pressed);
                                }),
                  2u);
    }
    const YOSRECT after = record.shape->GetBounds();
    EXPECT_EQ(std::vector<float>({after.left, after.top, after.right, after.bottom}),
              std::vector<float>({before.left, before.top, before.right, before.bottom}));
    YCSDeviceData stored;
    ASSERT_TRUE(YCSReadCurrentDeviceData(board, stored));
    EXPECT_EQ(stored.shape->Compare(record.shape), 0) << "the device's own shape is untouched";
    EXPECT_EQ(board->GetFlags() & YCS_DEVICE_UNCLIPPED, 0u);

    {
        YCSAutoSizeWindow window(record);
        EXPECT_EQ(RunWithPerson(window, [&] { return window.DoModal(nullptr); },
                                [&](YWSWindow*) { EXPECT_TRUE(board->Disconnect()); }),
                  2u);
    }
    EXPECT_EQ(board->GetFlags() & YCS_DEVICE_UNCLIPPED, 0u) << "cleared again after a disconnection too";

    // A board pulled right after the lift: the lift's size stays.
    YDKPtr<YCSDevice> pulled = Board(kTopLeftBoard);
    ASSERT_FALSE(pulled.IsNull());
    const YCSDeviceData pulledRecord = Record(pulled);
    {
        YCSAutoSizeWindow window(pulledRecord);
        EXPECT_EQ(RunWithPerson(window, [&] { return window.DoModal(nullptr); },
                                [&](YWSWindow*) {
                                    capturetest::Replay(pulled, Lines({Tap(20.5f, 10.5f).back()}));
                                    EXPECT_TRUE(pulled->Disconnect());
                                }),
                  1u);
        float width = 0, height = 0;
        window.GetMeasuredSize(&width, &height);
        EXPECT_EQ(width + height, 21.0f + 11.0f);
    }

    // Without the archive's window table no dialog can be made.
    const YDKPtr<YWSWindowTable> table = g_oWindowTable;
    g_oWindowTable.Release();
    {
        YCSAutoSizeWindow window(record);
        EXPECT_EQ(window.DoModal(nullptr), 2u);
    }
    g_oWindowTable = table;
}

// A board whose record cannot be read when the pen is lifted.
class UnreadableBoard final : public yoreldouble::Device
{
public:
    UnreadableBoard() { g_oEventFactory->CreateEventSource(nullptr, nullptr, &source); }
    uint32_t GetFlags() override { return YCS_DEVICE_ENABLED | YCS_DEVICE_CONNECTED | flags.load(); }
    YOSBOOL ModifyFlags(uint32_t remove, uint32_t add) override
    {
        flags = (flags.load() & ~remove) | add;
        return 1;
    }
    YOSBOOL IsConnected() override { return 1; }
    YOSBOOL GetEventSource(YOSEventSource** out) override { return YDKHandOut(source.Get(), out); }

    YDKPtr<YOSEventSource> source;
    std::atomic<uint32_t> flags{0};
};

TEST_F(AutoSize, ARecordThatCannotBeReadAtTheLiftEndsWithTwo)
{
    YDKPtr<UnreadableBoard> board;
    board.Attach(new UnreadableBoard());
    YCSDeviceData record;
    record.device = YDKPtr<YCSDevice>(board.Get());
    YDKPtr<YOSRectShape> shape;
    ASSERT_TRUE(g_oGeometryFactory->CreateRectShape(0, 0, 60, 40, nullptr, &shape));
    record.shape = YDKPtr<YOSShape>(shape.Get());
    YCSAutoSizeWindow window(record);
    EXPECT_EQ(RunWithPerson(window, [&] { return window.DoModal(nullptr); },
                            [&](YWSWindow*) {
                                const capturetest::ReplayRecord up = {1, 30, 20, 0, 0};
                                capturetest::PostReplayRecord(board.Get(), up, nullptr);
                            }),
              2u);
}

// The board's picture in the dialog is the device's own drawing at the
// dialog's scale: the four quarters, mapped by the board's mapping.
TEST_F(AutoSize, TheDisplayPictureIsTheDevicesOwnDrawingAtTheSameScale)
{
    YDKPtr<YCSDevice> board = Board(kPictureBoard);
    ASSERT_FALSE(board.IsNull());
    const YCSDeviceData record = Record(board);
    ASSERT_FALSE(record.displayImage.IsNull());
    // The quarters' centres on the surface: the outline (0, 0, 50, 25) moved
    // by (5, 7.5).
    const YOSPOINT centres[4] = {{17.5f, 13.75f}, {42.5f, 13.75f}, {17.5f, 26.25f}, {42.5f, 26.25f}};
    std::vector<uint32_t> shown;
    float width = 0, height = 0;
    YCSAutoSizeWindow window(record);
    RunWithPerson(window, [&] { return window.DoModal(nullptr); }, [&](YWSWindow* dialog) {
        YDKPtr<YWSWindow> display = ControlOf(dialog, kDisplay);
        ASSERT_FALSE(display.IsNull());
        ASSERT_TRUE(TargetShowsAt(display, 60, 40));
        ASSERT_TRUE(DisplaySize(display, &width, &height));
        for (const YOSPOINT& centre : centres)
        {
            const YOSPOINT at = OnDisplay(width, height, centre.x, centre.y);
            shown.push_back(ClientPixel(display, at.x, at.y));
        }
        SaveShot(kTitle, "auto_size_picture.png");
        OnGtkThread([&] { PressButton(kTitle, "Cancel"); });
    });
    ASSERT_EQ(shown.size(), 4u);

    // The device draws itself into a bitmap under the same fit.
    YDKPtr<YGSGraphics> graphics;
    ASSERT_TRUE(g_oGraphicsFactory->CreateBitmapImage(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                                      &graphics));
    YDKPtr<YOSTransform> fit;
    ASSERT_TRUE(g_oGeometryFactory->CreateTranslation(-30, -20, &fit));
    const float scale = std::min(width / (60 * 1.2f), height / (40 * 1.2f));
    fit->Scale(scale, scale);
    fit->Translate(width / 2, height / 2);
    graphics->SetTransform(fit);
    board->Draw(graphics, 0);
    YGSBitmapImage* drawn = nullptr;
    ASSERT_TRUE(graphics->GetImage(&drawn) && drawn != nullptr);
    std::vector<uint8_t> pixels(static_cast<size_t>(drawn->GetWidth()) * drawn->GetHeight() * 4);
    ASSERT_TRUE(drawn->GetPixelData(pixels.data()));
    for (int i = 0; i < 4; ++i)
    {
        const YOSPOINT at = OnDisplay(width, height, centres[i].x, centres[i].y);
        const size_t offset = (static_cast<size_t>(at.y) * drawn->GetWidth() + static_cast<size_t>(at.x)) * 4;
        const uint32_t own = (uint32_t(pixels[offset + 2]) << 16) | (uint32_t(pixels[offset + 1]) << 8) |
                             pixels[offset];
        EXPECT_TRUE(IsNear(own, kQuarters[i])) << "quarter " << i << ": the device drew " << Hex(own);
        EXPECT_TRUE(IsNear(shown[i], own)) << "quarter " << i << ": the dialog shows " << Hex(shown[i])
                                           << ", the device drew " << Hex(own);
    }
}
} // namespace autosizetest
