// A student view in this process on the test's X server, fed by recording
// tablets and by a pad of the tablet device system: the pen's road to the
// page, the states over the page and the student's own copy, the pen input
// of the view for the device, and the palette worked with the pen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>

#include <boost/make_shared.hpp>

#include "CoteachTestSupport.h"
#include "YMPDocumentSynchronizer.h"
#include "YOMCodes.h"
#include "YorelTestSupport.h"

using namespace coteachtest;

namespace
{
::testing::Environment* const g_windowEnvironment = ::testing::AddGlobalTestEnvironment(
    new yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", Services()));
::testing::Environment* const g_archiveEnvironment = ::testing::AddGlobalTestEnvironment(new ArchiveEnvironment());

// The page of the lessons is 1024 x 768; the pads are 10000 x 7500.
constexpr float kScale = 0.1024f;

YDKPtr<YOMObject> Child(YOMObject* parent, uint32_t index)
{
    YDKPtr<YOMObject> child;
    if (parent != nullptr)
        parent->GetChild(index, &child);
    return child;
}

void ExpectPoint(const YOSPOINT& point, float x, float y)
{
    EXPECT_NEAR(point.x, x, 0.05f);
    EXPECT_NEAR(point.y, y, 0.05f);
}

uint32_t RenderedPixel(YGSGraphics* graphics, int x, int y)
{
    auto* image = static_cast<YGSOffScreenGraphics*>(graphics);
    const uint32_t* pixels = reinterpret_cast<const uint32_t*>(image->GetPixelData());
    return pixels[static_cast<size_t>(y) * graphics->GetWidth() + static_cast<size_t>(x)] & 0xFFFFFF;
}
} // namespace

// The pen of a pad over the page: scaled strokes, one stroke at a time,
// repeats dropped, the palette button, interactive pads and other pads.
TEST_F(StudentWindowTest, PadPenDrawsScaledStrokes)
{
    YDKPtr<ybstest::FakeTabletDevice> pad = Fake(L"Pad 01", 0x101);
    YSAStudentWindow* window = Open(pad, Lesson(), 512, 384);
    ASSERT_TRUE(window->HasDeviceTransform());
    // The palette starts on the selection: the pad's pen button makes it the pen.
    ASSERT_TRUE(PostPadButton(pad, 1));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return window->GetPenToolCode() == YOM_TOOL_PEN; }));

    ASSERT_TRUE(PostPen(pad, YTD_PEN_DOWN, 1000, 1000));
    ASSERT_TRUE(PostPen(pad, YTD_PEN_DOWN, 1500, 1000)); // a second down opens nothing
    ASSERT_TRUE(PostPen(pad, YTD_PEN_MOVE, 3000, 2000));
    ASSERT_TRUE(PostPen(pad, YTD_PEN_MOVE, 3000, 2000)); // the same report again
    ASSERT_TRUE(PostPen(pad, YTD_PEN_MOVE, 5000, 3000));
    ASSERT_TRUE(PostPen(pad, YTD_PEN_UP, 5000, 3000, 0));
    ASSERT_TRUE(PostPen(pad, YTD_PEN_UP, 6000, 3000, 0)); // no stroke to end
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return Strokes(window) == 1 && !window->IsPenDown(); }));
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    ASSERT_EQ(Strokes(window), 1u);
    YDKPtr<YOMObject> stroke = Child(Layer(window), 0);
    ASSERT_FALSE(stroke.IsNull());
    const uint32_t count = stroke->GetPointCount();
    ASSERT_GE(count, 2u);
    const YOSPOINT* points = stroke->GetPoints();
    ExpectPoint(points[0], 1000 * kScale, 1000 * kScale);
    ExpectPoint(points[count - 1], 5000 * kScale, 3000 * kScale);
    for (uint32_t i = 0; i < count; ++i)
        EXPECT_FALSE(std::fabs(points[i].x - 1500 * kScale) < 0.05f && std::fabs(points[i].y - 1000 * kScale) < 0.05f)
            << "the second down reached the stroke";
    // Ink on the view: the page fitted into its 512 x 384 canvas, the
    // stroke's middle where the page's middle stroke point is.
    YDKPtr<YGSGraphics> rendered;
    ASSERT_TRUE(window->GetPageView()->RenderPage(512, 384, &rendered));
    size_t dark = 0;
    for (int y = 0; y < 384; ++y)
        for (int x = 0; x < 512; ++x)
            dark += Dark(RenderedPixel(rendered, x, y)) ? 1 : 0;
    EXPECT_GT(dark, 100u);
    EXPECT_TRUE(Dark(RenderedPixel(rendered, 0, 0)) == false);

    // The palette button on a move ends the open stroke and opens the
    // palette; the same move again is a repeat; another one closes it.
    ASSERT_TRUE(PostPen(pad, YTD_PEN_DOWN, 6000, 6000));
    ASSERT_TRUE(PostPen(pad, YTD_PEN_MOVE, 7000, 6000));
    ASSERT_TRUE(PostPen(pad, YTD_PEN_MOVE, 7500, 6000, YSA_PEN_BUTTON_PALETTE));
    ASSERT_TRUE(PostPen(pad, YTD_PEN_MOVE, 7500, 6000, YSA_PEN_BUTTON_PALETTE));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return window->GetToolsWindow()->IsVisible() && Strokes(window) == 2; }));
    EXPECT_FALSE(window->IsPenDown());
    EXPECT_FALSE(window->IsPageShown());
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(window->GetToolsWindow()->IsVisible());
    ASSERT_TRUE(PostPen(pad, YTD_PEN_MOVE, 7600, 6000, YSA_PEN_BUTTON_PALETTE));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return !window->GetToolsWindow()->IsVisible() && window->IsPageShown(); }));

    // An interactive pad drives the pointer, not the page: the pad command
    // after its reports shows they were all handled.
    pad->interactive = 1;
    ASSERT_TRUE(PostPen(pad, YTD_PEN_DOWN, 2000, 5000));
    ASSERT_TRUE(PostPen(pad, YTD_PEN_MOVE, 4000, 5000));
    ASSERT_TRUE(PostPen(pad, YTD_PEN_UP, 4000, 5000, 0));
    ASSERT_TRUE(PostPadButton(pad, YSA_PAD_COMMAND_PALETTE));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return window->GetToolsWindow()->IsVisible(); }));
    EXPECT_EQ(Strokes(window), 2u);
    EXPECT_FALSE(window->IsPenDown());
    pad->interactive = 0;
    ASSERT_TRUE(PostPadButton(pad, YSA_PAD_COMMAND_PALETTE));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return !window->GetToolsWindow()->IsVisible(); }));

    // Another student's pad writes on that student's view only.
    YDKPtr<ybstest::FakeTabletDevice> other = Fake(L"Pad 02", 0x102);
    YSAStudentWindow* second = Open(other, Lesson(L"y.ink"), 256, 192, 520, 0);
    ASSERT_TRUE(PostPadButton(other, 1));
    ASSERT_TRUE(PostPen(other, YTD_PEN_DOWN, 1000, 1000));
    ASSERT_TRUE(PostPen(other, YTD_PEN_MOVE, 2000, 2000));
    ASSERT_TRUE(PostPen(other, YTD_PEN_UP, 2000, 2000, 0));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return Strokes(second) == 1; }));
    yoreltest::PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(Strokes(window), 2u);
}

// Reports that are no number, undo and redo as pad commands, and commands
// the pad does not have.
TEST_F(StudentWindowTest, BadReportsAndPadCommands)
{
    YDKPtr<ybstest::FakeTabletDevice> pad = Fake(L"Pad 01", 0x111);
    YSAStudentWindow* window = Open(pad, Lesson(), 512, 384);
    ASSERT_TRUE(PostPadButton(pad, 1));
    const float nan = std::nanf("");
    ASSERT_TRUE(PostPen(pad, YTD_PEN_DOWN, nan, 1000));
    ASSERT_TRUE(PostPen(pad, YTD_PEN_MOVE, INFINITY, 1000));
    ASSERT_TRUE(PostPen(pad, YTD_PEN_UP, 1000, -INFINITY, 0));
    ASSERT_TRUE(PostPadButton(pad, 5));   // no such command
    ASSERT_TRUE(PostPadButton(pad, 999)); // nor this
    ASSERT_TRUE(PostPadButton(pad, YSA_PAD_COMMAND_PALETTE));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return window->GetToolsWindow()->IsVisible(); }));
    EXPECT_EQ(Strokes(window), 0u);
    EXPECT_FALSE(window->IsPenDown());
    EXPECT_EQ(window->GetPenToolCode(), YOM_TOOL_PEN);
    // The device's flags changed (the teacher took it over, for one): the
    // palette closes.
    ASSERT_TRUE(PostDeviceChanged(pad, YTD_DEVICE_CHANGED_ENABLED));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return !window->GetToolsWindow()->IsVisible() && window->IsPageShown(); }));

    ASSERT_TRUE(PostPen(pad, YTD_PEN_DOWN, 1000, 1000));
    ASSERT_TRUE(PostPen(pad, YTD_PEN_MOVE, 4000, 4000));
    ASSERT_TRUE(PostPen(pad, YTD_PEN_UP, 4000, 4000, 0));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return Strokes(window) == 1; }));
    ASSERT_TRUE(PostPadButton(pad, YSA_PAD_COMMAND_UNDO));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return Strokes(window) == 0; }));
    ASSERT_TRUE(PostPadButton(pad, YSA_PAD_COMMAND_REDO));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return Strokes(window) == 1; }));
}

// A pad of the tablet device system, made through its factory.
TEST_F(StudentWindowTest, PadOfTheDeviceSystemDraws)
{
    YDKPtr<YTDDeviceFactory> factory;
    ASSERT_TRUE(g_oRoot->GetInterface(IID_YTDDeviceFactory, factory.Receive()));
    YDKPtr<YTDDevice> pad;
    ASSERT_TRUE(factory->CreateDevice(L"Pad 03", YTD_PRODUCT_WIRELESS_PAD, 0x3003, 10000, 7500, 0, 1, &pad));
    m_devices.push_back(pad);
    YSAStudentWindow* window = Open(pad, Lesson(), 512, 384);
    EXPECT_EQ(window->GetDeviceName(), L"Pad 03");
    ASSERT_TRUE(PostPadButton(pad, 1));
    ASSERT_TRUE(PostPen(pad, YTD_PEN_DOWN, 2000, 2000));
    ASSERT_TRUE(PostPen(pad, YTD_PEN_MOVE, 6000, 4000));
    ASSERT_TRUE(PostPen(pad, YTD_PEN_UP, 6000, 4000, 0));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return Strokes(window) == 1; }));
    YDKPtr<YOMObject> stroke = Child(Layer(window), 0);
    ASSERT_GE(stroke->GetPointCount(), 2u);
    ExpectPoint(stroke->GetPoints()[0], 2000 * kScale, 2000 * kScale);
}

// Disconnected over away over shaded over the page; the student's own
// copy beside the lesson, handed to the device when it is bound again.
TEST_F(StudentWindowTest, StatesAndTheOwnCopy)
{
    YDKPtr<ybstest::FakeTabletDevice> pad = Fake(L"Pad 01", 0x121);
    const std::wstring lesson = Lesson();
    YSAStudentWindow* window = Open(pad, lesson, 320, 240);
    EXPECT_TRUE(window->IsPageShown());
    std::wstring path;
    ASSERT_TRUE(window->GetDocumentPath(path));
    EXPECT_EQ(path, lesson);

    window->SetConnected(false);
    const std::wstring own = m_dir + L"/xPad 01.ink";
    EXPECT_TRUE(FileExists(own));
    ASSERT_TRUE(window->GetDocumentPath(path));
    EXPECT_EQ(path, own);
    EXPECT_TRUE(window->IsDisconnectShown());
    EXPECT_FALSE(window->IsPageShown());
    window->SetAwayState(1);
    EXPECT_TRUE(window->IsDisconnectShown());
    EXPECT_FALSE(window->IsAwayShown());

    // Bound again: the device is handed the view that names the own copy.
    window->AttachDevice(nullptr);
    window->AttachDevice(pad);
    window->SetConnected(true);
    const std::vector<ybstest::FakeTabletDevice::DocumentSync> syncs = pad->Syncs();
    ASSERT_FALSE(syncs.empty());
    ASSERT_NE(syncs.back().view, nullptr);
    ASSERT_TRUE(syncs.back().view->GetDocumentPath(path));
    EXPECT_EQ(path, own);
    EXPECT_TRUE(window->IsAwayShown());
    EXPECT_FALSE(window->IsDisconnectShown());
    EXPECT_FALSE(window->IsPageShown());
    window->SetAwayState(0);
    EXPECT_TRUE(window->IsPageShown());
    window->SetShade(true);
    EXPECT_TRUE(window->IsShadeShown());
    EXPECT_FALSE(window->IsPageShown());
    window->SetShade(false);
    EXPECT_TRUE(window->IsPageShown());

    // The view removes its copy when it goes; the lesson stays.
    m_students.clear();
    window->Release();
    EXPECT_FALSE(FileExists(own));
    EXPECT_TRUE(FileExists(lesson));
}

// The own copy's name: the device name's safe part, in the lesson's folder,
// never over another file.
TEST_F(StudentWindowTest, OwnCopyNames)
{
    const std::wstring lesson = Lesson();
    struct Case
    {
        const wchar_t* device;
        std::wstring expected;
    };
    const Case cases[] = {
        {L"Pad 01", m_dir + L"/xPad 01.ink"},
        {L"../a/b", m_dir + L"/x___a_b.ink"},
        {L"/etc/passwd", m_dir + L"/x_etc_passwd.ink"},
        {L"Zoë's pad*", m_dir + L"/xZo__s pad_.ink"},
        {L"", m_dir + L"/x_2.ink"}, // the lesson itself is there
        {L"p-1_q", m_dir + L"/xp-1_q.ink"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(YSAStudentWindow::OwnDocumentPath(lesson, c.device), c.expected) << YDKToUTF8(c.device);
    EXPECT_EQ(YSAStudentWindow::OwnNamePart(std::wstring(100, L'a')).size(), YSA_OWN_NAME_MAX);
    // A copy of that name exists already: the next number.
    ASSERT_TRUE(WriteLesson(m_dir + L"/xPad 01.ink"));
    EXPECT_EQ(YSAStudentWindow::OwnDocumentPath(lesson, L"Pad 01"), m_dir + L"/xPad 01_2.ink");
    // A dot in the folder is no extension.
    ::mkdir(YDKToUTF8((m_dir + L"/v1.0").c_str()).c_str(), 0755);
    EXPECT_EQ(YSAStudentWindow::OwnDocumentPath(m_dir + L"/v1.0/lesson", L"Pad"), m_dir + L"/v1.0/lessonPad");

    // The name a device reports can be anything: the copy stays beside the lesson.
    YDKPtr<ybstest::FakeTabletDevice> pad = Fake(L"../../evil", 0x131);
    YSAStudentWindow* window = Open(pad, lesson, 200, 150);
    window->SetConnected(false);
    EXPECT_TRUE(FileExists(m_dir + L"/x______evil.ink"));
}

// The tool square's size, the tool drawn over a stroke through it, the
// pause image and the device name under the page; a screenshot of four
// states side by side.
TEST_F(StudentWindowTest, OverlaysAndTheirPixels)
{
    YDKPtr<ybstest::FakeTabletDevice> small = Fake(L"Small", 0x141);
    YSAStudentWindow* tiny = Open(small, Lesson(L"s.ink"), 200, 100, 0, 500);
    EXPECT_FLOAT_EQ(tiny->GetToolSquare().right - tiny->GetToolSquare().left, 15);
    EXPECT_FLOAT_EQ(tiny->GetToolSquare().bottom, 100);
    EXPECT_FLOAT_EQ(tiny->GetPauseSquare().top, 0);
    YDKPtr<ybstest::FakeTabletDevice> large = Fake(L"Large", 0x142);
    YSAStudentWindow* big = Open(large, Lesson(L"l.ink"), 1000, 800);
    EXPECT_FLOAT_EQ(big->GetToolSquare().right - big->GetToolSquare().left, 50);
    m_students.erase(std::find(m_students.begin(), m_students.end(), big));
    big->Release();
    m_students.erase(std::find(m_students.begin(), m_students.end(), tiny));
    tiny->Release();

    // Four students: the page, disconnected, away, shaded.
    YSAStudentWindow* views[4] = {};
    YDKPtr<ybstest::FakeTabletDevice> pads[4];
    for (int i = 0; i < 4; ++i)
    {
        const std::wstring name = L"Pad 0" + std::to_wstring(i + 1);
        pads[i] = Fake(name.c_str(), 0x150 + i);
        views[i] = Open(pads[i], Lesson((L"four" + std::to_wstring(i) + L".ink").c_str()), 240, 180, 4 + 252 * i, 4);
    }
    // A thick stroke into the corner of the first page, then the selection:
    // its tool image lies over the stroke.
    ASSERT_TRUE(PostPadButton(pads[0], 1));
    ASSERT_TRUE(PostToolSettings(pads[0], 1, 60, 0xFF000000, 255));
    ASSERT_TRUE(PostPen(pads[0], YTD_PEN_DOWN, 5000, 3750));
    ASSERT_TRUE(PostPen(pads[0], YTD_PEN_MOVE, 9990, 7490));
    ASSERT_TRUE(PostPen(pads[0], YTD_PEN_UP, 9990, 7490, 0));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return Strokes(views[0]) == 1; }));
    ASSERT_TRUE(PostPadButton(pads[0], 0));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return views[0]->GetPenToolCode() == YOM_TOOL_SELECTION; }));
    views[0]->SetPaused(true);
    views[1]->SetConnected(false);
    views[2]->SetAwayState(1);
    views[3]->SetShade(true);
    yoreltest::PumpFor(std::chrono::milliseconds(500));
    for (YSAStudentWindow* view : views)
        view->GetWindow()->Update();
    yoreltest::PumpFor(std::chrono::milliseconds(200));

    // The tool square sits in the page's corner at the page area's scale:
    // the selection's tile (blue border) lies over the stroke, whose ink
    // shows beside it and nowhere under it.
    YDKPtr<YGSGraphics> rendered;
    ASSERT_TRUE(views[0]->GetPageView()->RenderPage(240, 180, &rendered));
    int left = 240, top = 180, right = -1, bottom = -1;
    for (int y = 90; y < 180; ++y)
        for (int x = 120; x < 240; ++x)
        {
            const uint32_t rgb = RenderedPixel(rendered, x, y);
            if (std::abs(int((rgb >> 16) & 0xFF) - 0x3A) < 40 && std::abs(int((rgb >> 8) & 0xFF) - 0x7B) < 40 &&
                std::abs(int(rgb & 0xFF) - 0xD5) < 40)
            {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
    const float side = views[0]->GetToolSquare().right - views[0]->GetToolSquare().left;
    ASSERT_GT(right, left) << "no tool image in the page's corner";
    EXPECT_NEAR(right - left + 1, side, 4);
    EXPECT_NEAR(bottom - top + 1, side, 4);
    size_t under = 0, beside = 0;
    for (int y = 90; y < 180; ++y)
        for (int x = 120; x < 240; ++x)
        {
            const bool inside = x > left + 2 && x < right - 2 && y > top + 2 && y < bottom - 2;
            if (Dark(RenderedPixel(rendered, x, y)))
                ++(inside ? under : beside);
        }
    EXPECT_EQ(under, 0u) << "the stroke shows through the tool image";
    EXPECT_GT(beside, 50u) << "no stroke beside the tool square";
    // The pause image in the top corner of the page is drawn (amber).
    size_t amber = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 120; x < 240; ++x)
        {
            const uint32_t rgb = RenderedPixel(rendered, x, y);
            amber += ((rgb >> 16) & 0xFF) > 0xE0 && ((rgb >> 8) & 0xFF) > 0x90 && ((rgb >> 8) & 0xFF) < 0xC0 &&
                             (rgb & 0xFF) < 0x60
                         ? 1
                         : 0;
        }
    EXPECT_GT(amber, 20u);

    // The device name: white text centred in the strip under the page.
    YOSPOINT origin = {0, 0};
    g_oWindowSystem->ClientToScreen(views[0]->GetWindow(), &origin);
    size_t centre = 0, edge = 0;
    auto strip = [&] {
        centre = edge = 0;
        // The strip: from 3 under the page area to the window's last row.
        for (int row = 180 + 3; row < 180 + 23; ++row)
        {
            for (int col = 90; col < 156; ++col)
                centre += yoreltest::ScreenPixel(static_cast<int>(origin.x) + col, static_cast<int>(origin.y) + row) ==
                                  0xFFFFFF
                              ? 1
                              : 0;
            for (int col = 3; col < 30; ++col)
                edge += yoreltest::ScreenPixel(static_cast<int>(origin.x) + col, static_cast<int>(origin.y) + row) ==
                                0x009FE4
                            ? 1
                            : 0;
        }
        return centre > 5 && edge == static_cast<size_t>(27 * 20);
    };
    EXPECT_TRUE(yoreltest::PumpUntil(strip)) << centre << " white, " << edge << " of the frame's colour";
    yoreltest::SaveScreen("coteach_student_states.png", 0, 0, 1012, 215);
}

// Pen input made on the view reaches the device as the device's pen types.
TEST_F(StudentWindowTest, PenInputOnTheViewReachesTheDevice)
{
    YDKPtr<ybstest::FakeTabletDevice> pad = Fake(L"Pad 01", 0x161);
    YSAStudentWindow* window = Open(pad, Lesson(), 320, 240);
    // The view and its palette answer only for the interface itself.
    yoreltest::ExpectInterfaceContract(static_cast<YOSInterface*>(window), {});
    yoreltest::ExpectInterfaceContract(static_cast<YOSInterface*>(window->GetToolsWindow()), {});
    const struct
    {
        uint32_t tool;
        int32_t pen; // -1: nothing sent
    } cases[] = {{YOM_TOOL_PEN, 1}, {YOM_TOOL_HIGHLIGHTER, 2}, {YOM_TOOL_ERASER, 3}, {YOM_TOOL_SELECTION, 0},
                 {0x40001, -1}, {0, -1}};
    YOMPenInputCallback* callback = window;
    for (const auto& c : cases)
    {
        const size_t before = pad->Sent().size();
        callback->OnPenInputDown(147, 10, 20, c.tool, 5, 0xFF000000, 0, 0, 0, 255);
        const std::vector<ybstest::FakeTabletDevice::SentPen> sent = pad->Sent();
        if (c.pen < 0)
        {
            EXPECT_EQ(sent.size(), before) << c.tool;
            continue;
        }
        ASSERT_EQ(sent.size(), before + 1) << c.tool;
        EXPECT_EQ(sent.back().code, YTD_PEN_DOWN);
        EXPECT_EQ(sent.back().tool, static_cast<uint32_t>(c.pen));
        EXPECT_FLOAT_EQ(sent.back().x, 10);
    }
    callback->OnPenInputMove(147, 11, 21);
    callback->OnPenInputUp(147, 12, 22);
    const std::vector<ybstest::FakeTabletDevice::SentPen> sent = pad->Sent();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[sent.size() - 2].code, YTD_PEN_MOVE);
    EXPECT_EQ(sent.back().code, YTD_PEN_UP);
    // Without a device nothing goes anywhere.
    window->AttachDevice(nullptr);
    callback->OnPenInputDown(147, 10, 20, YOM_TOOL_PEN, 5, 0xFF000000, 0, 0, 0, 255);
    EXPECT_EQ(pad->Sent().size(), sent.size());
}

// Lesson changes a network tablet received reach the bound view's page as
// remote changes; the same change on another device's source does not.
TEST_F(StudentWindowTest, NetworkLessonChangesOfTheBoundDevice)
{
    YDKPtr<ybstest::FakeTabletDevice> phone = Fake(L"Phone", 0x171, YTD_PRODUCT_MOBILE);
    YDKPtr<ybstest::FakeTabletDevice> stranger = Fake(L"Other", 0x172, YTD_PRODUCT_MOBILE);
    YSAStudentWindow* window = Open(phone, Lesson(), 512, 384);
    EXPECT_FALSE(window->HasDeviceTransform());
    // A network tablet's points are the page's own.
    ASSERT_TRUE(PostPadButton(phone, 1));
    ASSERT_TRUE(PostPen(phone, YTD_PEN_DOWN, 100, 100));
    ASSERT_TRUE(PostPen(phone, YTD_PEN_MOVE, 200, 150));
    ASSERT_TRUE(PostPen(phone, YTD_PEN_UP, 200, 150, 0));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return Strokes(window) == 1; }));
    YDKPtr<YOMObject> stroke = Child(Layer(window), 0);
    YDKPtr<YOSString> idText;
    ASSERT_TRUE(stroke->GetIdText(&idText));
    const std::string uuid = YDKToUTF8(idText->GetBuffer());

    YDKPtr<YOMDocument> document;
    ASSERT_TRUE(window->GetDocument(&document));
    YMPDocumentSynchronizer sync(ObjectFactory(), document, false);
    auto moved = [&](float x) {
        return boost::make_shared<YMPTabletSyncDataMsg>(
            YMP_SYNC_SHAPE_CHANGE, boost::make_shared<YMPObjectElement>(YMP_OBJECT_STROKE, uuid, x, 300, 100, 50, 0.0f));
    };
    YDKPtr<YOSEventSource> strangerSource, phoneSource;
    ASSERT_TRUE(stranger->GetEventSource(&strangerSource));
    ASSERT_TRUE(phone->GetEventSource(&phoneSource));
    ASSERT_TRUE(sync.ApplySyncData(moved(600), strangerSource));
    ASSERT_TRUE(sync.ApplySyncData(moved(400), phoneSource));
    auto left = [&] {
        const YOSRECT bounds = stroke->GetBoundingRect();
        return bounds.left;
    };
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return std::fabs(left() - 400) < 20; })) << left();
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    EXPECT_LT(std::fabs(left() - 400), 20.0f);
    // Received changes are no edits of the student's to undo.
    EXPECT_FALSE(document->CanRedo());
}
