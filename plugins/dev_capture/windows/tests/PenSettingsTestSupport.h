// The pen settings dialog over the styluses of the pen board's package, and
// a person choosing rows, typing and clicking as the dialog hears it.
#pragma once

#include <cmath>

#include "CaptureTestSupport.h"
#include "WindowsTestSupport.h"
#include "YCSLengthText.h"
#include "YCSPenManagerImpl.h"
#include "YCSPenSettingsWindow.h"
#include "YOSIds.h"

namespace pensettingstest
{
using namespace capturewindows;

// Opens the way for tests to edit the red and the blue stylus of one pen board through
// YCSPenSettingsWindow and to count the pen manager's events that follow. The row, typing and
// click helpers set a control and call the dialog's handler directly, so they belong on the GTK
// thread, while Press goes through the real button from a worker. Styluses are matched by instance
// number throughout. Their stored values outlast a test, so they are restored both before and
// after it.
class PenSettings : public BoardTest
{
protected:
    void SetUp() override
    {
        m_board = Board(kPenBoard);
        ASSERT_FALSE(m_board.IsNull());
        // The order fixes the indexes: m_styluses[0] is the red stylus and m_styluses[1] the blue
        // one.
        for (uint32_t color : {kRedInk, kBlueInk})
        {
            m_styluses.push_back(Stylus(color));
            ASSERT_FALSE(m_styluses.back().IsNull());
            // Earlier tests' choices are stored: start from the package's.
            m_styluses.back()->RestoreDefaults();
        }
        YDKPtr<YOSEventSource> source;
        ASSERT_TRUE(g_pYCSPenManager->GetEventSource(&source));
        // Listening starts after the restores above and stops before those in TearDown, so the
        // recorder is attached only for the test's own part.
        m_changes.Listen(source);
    }
    void TearDown() override
    {
        m_changes.StopAll();
        for (YDKPtr<YCSStylus>& stylus : m_styluses)
            stylus->RestoreDefaults();
        BoardTest::TearDown();
    }
    // The package's stylus of that default colour.
    static YDKPtr<YCSStylus> Stylus(uint32_t color)
    {
        YDKPtr<YOSList> pens;
        YDKPtr<YCSStylus> found;
        EXPECT_TRUE(g_pYCSPenManager->GetPens(0, 0, &pens));
        YDKPtr<YOSEnumeration> walk;
        pens->CreateEnumeration(&walk);
        while (walk->HasMore())
        {
            YOSInterface* item = nullptr;
            YDKPtr<YCSStylus> stylus;
            // The default colour is compared because a test may have changed the current one. The
            // pen id must fit as well: 2 for red, 3 for any other colour asked for. Without a
            // match the result is null, which SetUp asserts against.
            if (walk->GetNext(&item) && item->QueryInterface(IID_YCSStylus, stylus.Receive()) &&
                stylus->GetDefaultColor() == color && stylus->GetPenID() == (color == kRedInk ? 2u : 3u))
                found = stylus;
        }
        return found;
    }
    // GTK thread: the row of the stylus, chosen as a person clicks it.
    static uint16_t ChooseRow(YCSPenSettingsWindow& window, YCSStylus* stylus)
    {
        // GetRows returns a copy, so selecting a row inside the loop cannot disturb the walk.
        for (const auto& row : window.GetRows())
            if (row.second.instance == stylus->GetInstanceNumber())
            {
                YDKPtr<YWSWindow> grid = ControlOf(window.GetDialog(), L"GRID_PEN_SELECTION");
                YDKPtr<YWSGridWindow> rows;
                grid.QueryInterface(rows);
                // The row is selected through the grid interface before the handler runs, which
                // takes the same control as a plain window.
                rows->SelectRow(row.first);
                window.OnWindowListSelectionChanged(grid);
                return row.first;
            }
        return YWS_ID_NONE;
    }
    // Gives a snapshot: call it again after an edit to see the new values. An unknown id yields a
    // null stylus and width -1, which no real row has.
    static YCSPenSettingsWindow::Row RowOf(YCSPenSettingsWindow& window, uint16_t id)
    {
        for (const auto& row : window.GetRows())
            if (row.first == id)
                return row.second;
        return {nullptr, 0, -1, 0};
    }
    // The text is in the unit the dialog shows: half an inch is 0.5 under "en_us" and 1.27
    // (centimetres) elsewhere.
    static void Type(YCSPenSettingsWindow& window, const wchar_t* text)
    {
        YDKPtr<YWSWindow> edit = ControlOf(window.GetDialog(), L"EDIT_PEN_WIDTH");
        edit->SetText(text);
        window.OnWindowTextChanged(edit);
    }
    // The point is in the palette's own client coordinates, where neighbouring colours lie 18
    // pixels apart.
    static void Click(YCSPenSettingsWindow& window, float x, float y)
    {
        window.OnWindowMouseDown(ControlOf(window.GetDialog(), L"WINDOW_PEN_COLOR"), 1, x, y, 0, 0, 0, 0, 0);
    }
    static void Press(const std::string& label)
    {
        bool pressed = false;
        // PressButton answers false while the dialog is not up or the button is disabled, so the
        // attempt repeats until one click succeeds, and then stops.
        EXPECT_TRUE(yoreltest::WaitFor([&] {
            OnGtkThread([&] { pressed = PressButton("Pen Settings", label); });
            return pressed;
        })) << label;
    }
    // Any thread: pixels of the control's client as 0xRRGGBB, row by row.
    static std::vector<uint32_t> Pixels(YWSWindow* control, int* width, int* height)
    {
        float w = 0, h = 0;
        control->GetClientSize(&w, &h);
        YOSPOINT origin = {0, 0};
        g_oWindowSystem->ClientToScreen(control, &origin);
        *width = static_cast<int>(w);
        *height = static_cast<int>(h);
        // The pixel at (x, y) is at index y * width + x. Fractions of the client size are cut off,
        // so 120.7 gives 120 columns. A control without an area, or a failed capture, gives an
        // empty vector.
        std::vector<uint32_t> pixels(static_cast<size_t>(*width) * *height);
        if (pixels.empty() || !g_oWindowSystem->CaptureScreenPixels(origin.x, origin.y, origin.x + *width,
                                                                    origin.y + *height, pixels.data()))
            return {};
        for (uint32_t& pixel : pixels)
            pixel &= 0xFFFFFF;
        return pixels;
    }
    size_t Written(uint32_t groupAndCode, YCSStylus* stylus)
    {
        capturetest::Drain();
        size_t count = 0;
        for (const capturetest::SeenEvent& seen : m_changes.Events())
        {
            // The cast holds only for events whose object is a pen, so pass a code of that kind.
            // The pointer is not followed until the code has matched and it is known not to be
            // null.
            YCSPen* pen = static_cast<YCSPen*>(static_cast<YOSInterface*>(seen.object));
            if (seen.groupAndCode == groupAndCode && pen != nullptr &&
                pen->GetInstanceNumber() == stylus->GetInstanceNumber())
                ++count;
        }
        return count;
    }

    YDKPtr<YCSDevice> m_board;
    std::vector<YDKPtr<YCSStylus>> m_styluses;
    capturetest::EventRecorder m_changes;
};

} // namespace pensettingstest
