// The notebook's docked tab view on the real window system of this test's X
// server: which tabs it takes, which one is current after selecting,
// inserting and removing, the views it lends the document manager, and the
// strip's colours on the screen.
#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DocumentManagerStub.h"
#include "RecordingView.h"
#include "WindowTestSupport.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YSATabViewWindow.h"
#include "ygs/YGSGraphics.h"
#include "yws/YWSWindowSystem.h"

namespace
{
::testing::Environment* const g_tabViewEnvironment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true));

// Records the views it is lent and given back, in order.
class ViewRecordingManager final : public canvastest::StubDocumentManager
{
public:
    int32_t Retain() override { return ++m_count; }
    int32_t Release() override { return --m_count; }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOMDocumentManager>(this, id, out);
    }
    void AddView(YOMView* view) override { calls.push_back({true, view}); }
    void RemoveView(YOMView* view) override { calls.push_back({false, view}); }

    std::vector<std::pair<bool, YOMView*>> calls;

private:
    int32_t m_count = 1;
};

class TabViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The notebook's own pictures, as its program binds them.
        m_savedImages = g_oImageTable;
        YDKPtr<YOSResource> archive;
        YDKPtr<YOSResourceProperty> table;
        ASSERT_TRUE(g_oResourceFactory->OpenResource(L"app_notebook.yrf", L"resource.xml", &archive));
        ASSERT_TRUE(archive->GetProperty(L"IMAGETABLE", &table));
        ASSERT_TRUE(table.QueryInterface(g_oImageTable));
        ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Notebook", 20, 20, 400, 400, 0x14000, 0, nullptr, &m_host));
        m_host->Show(1);
        m_view = new YSATabViewWindow(&m_manager, L"Side Panel", 0x9002, 150, 300, 8, 12, m_host);
        ASSERT_TRUE(m_view->IsValid());
    }
    void TearDown() override
    {
        delete m_view;
        for (YDKPtr<YWSWindow>& window : m_contents)
            window->Destroy();
        if (!m_host.IsNull())
            m_host->Destroy();
        g_oImageTable = m_savedImages;
    }
    YDKPtr<YGSBitmapImage> Icon(uint32_t width, uint32_t height)
    {
        YDKPtr<YGSBitmapImage> image;
        EXPECT_TRUE(g_oGraphicsFactory->CreateBitmapImageFromData(width, height, nullptr, &image));
        return image;
    }
    YDKPtr<YGSBitmapImage> Solid(uint32_t side, uint32_t argb)
    {
        std::vector<uint32_t> pixels(size_t(side) * side, argb);
        YDKPtr<YGSBitmapImage> image;
        EXPECT_TRUE(g_oGraphicsFactory->CreateBitmapImageFromData(side, side, pixels.data(), &image));
        return image;
    }
    static std::vector<uint32_t> Pixels(YGSBitmapImage* image)
    {
        std::vector<uint32_t> pixels(size_t(image->GetWidth()) * image->GetHeight());
        image->GetPixelData(pixels.data());
        return pixels;
    }
    YWSWindow* Content()
    {
        YDKPtr<YWSWindow> window;
        EXPECT_TRUE(g_oWindowFactory->CreateWindow(L"", 0, 0, 10, 10, 0, 0, m_view->GetClientWindow(), &window));
        m_contents.push_back(window);
        return window.Get();
    }
    bool Shown(size_t content) { return m_contents[content]->IsVisible() != 0; }
    bool Checked(uint16_t id)
    {
        YWSWindow* button = m_view->GetTabButton(id);
        return button != nullptr && button->GetCheck() != 0;
    }

    YDKPtr<YGSImageTable> m_savedImages;
    ViewRecordingManager m_manager;
    YDKPtr<YWSWindow> m_host;
    YSATabViewWindow* m_view = nullptr;
    std::vector<YDKPtr<YWSWindow>> m_contents;
};

TEST_F(TabViewTest, TabsTakenSelectedInsertedAndRemoved)
{
    YDKPtr<YGSBitmapImage> icon = Icon(24, 24);
    ASSERT_FALSE(icon.IsNull());
    YDKPtr<canvastest::RecordingView> view;
    view.Attach(new canvastest::RecordingView());

    m_view->AddTab(view, Content(), L"One", icon, 11);
    m_view->AddTab(nullptr, Content(), L"Two", icon, 12);
    m_view->AddTab(nullptr, Content(), L"Three", icon, 13);
    // Refused: an icon wider than a button, id 0, no name.
    m_view->AddTab(nullptr, Content(), L"Wide", Icon(33, 16), 14);
    m_view->AddTab(nullptr, Content(), L"Zero", icon, 0);
    m_view->AddTab(nullptr, Content(), nullptr, icon, 15);
    ASSERT_EQ(m_view->GetTabCount(), 3u);
    EXPECT_EQ(m_view->FindTab(14), YSA_NO_TAB);
    ASSERT_EQ(m_manager.calls.size(), 1u);
    EXPECT_TRUE(m_manager.calls[0].first);
    EXPECT_EQ(m_manager.calls[0].second, view.Get());
    // Nothing is current until a tab is selected; every content is hidden.
    EXPECT_EQ(m_view->GetCurrentTab(), YSA_NO_TAB);
    EXPECT_FALSE(Shown(0) || Shown(1) || Shown(2));

    EXPECT_TRUE(m_view->SelectTabById(12));
    EXPECT_FALSE(m_view->SelectTab(1)) << "already current";
    EXPECT_FALSE(m_view->SelectTab(3)) << "past the end";
    EXPECT_EQ(m_view->GetCurrentTabId(), 12u);
    EXPECT_TRUE(Shown(1));
    EXPECT_FALSE(Shown(0) || Shown(2));
    EXPECT_TRUE(Checked(12));
    EXPECT_FALSE(Checked(11) || Checked(13));

    // A tab inserted before the current one leaves the same tab current.
    m_view->InsertTab(0, nullptr, Content(), L"Four", icon, 16);
    EXPECT_EQ(m_view->GetCurrentTabId(), 12u);
    EXPECT_EQ(m_view->GetCurrentTab(), 2u);

    struct Step
    {
        uint16_t removed;
        uint16_t current; // id
        size_t shown;     // content index
    };
    // Before the current tab; the current one (the next takes its place);
    // the current last one (the one before takes it).
    const Step steps[] = {{11, 12, 1}, {12, 13, 2}, {13, 16, 6}};
    for (const Step& step : steps)
    {
        m_view->RemoveTab(step.removed);
        EXPECT_EQ(m_view->FindTab(step.removed), YSA_NO_TAB);
        EXPECT_EQ(m_view->GetCurrentTabId(), step.current) << step.removed;
        EXPECT_TRUE(Shown(step.shown)) << step.removed;
        EXPECT_TRUE(Checked(step.current)) << step.removed;
    }
    // The view went back to the manager with its tab.
    ASSERT_EQ(m_manager.calls.size(), 2u);
    EXPECT_FALSE(m_manager.calls[1].first);
    EXPECT_EQ(m_manager.calls[1].second, view.Get());

    m_view->RemoveTab(16);
    EXPECT_EQ(m_view->GetTabCount(), 0u);
    EXPECT_EQ(m_view->GetCurrentTab(), YSA_NO_TAB);
    EXPECT_EQ(m_view->GetCurrentTabId(), YSA_NO_TAB);
}

// The strip paints its blue background and the dark frame two units inside
// its left edge; a tab's content sits inside the frame.
TEST_F(TabViewTest, TheStripsBackgroundFrameAndContentPlace)
{
    YDKPtr<YGSBitmapImage> icon = Icon(24, 24);
    YWSWindow* content = Content();
    m_view->AddTab(nullptr, content, L"One", icon, 11);
    ASSERT_TRUE(m_view->SelectTab(0));
    YWSWindow* strip = m_view->GetClientWindow();
    float w = 0, h = 0;
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return strip->GetClientSize(&w, &h) && w > 40 && h > 80; }));
    float x = 0, y = 0, cw = 0, ch = 0;
    ASSERT_TRUE(content->GetPosition(&x, &y) && content->GetSize(&cw, &ch));
    EXPECT_EQ(x, 3.0f);
    EXPECT_EQ(y, 19.0f);
    EXPECT_EQ(cw, w - 6);
    EXPECT_EQ(ch, h - 56);

    content->Show(0);
    const auto at = [&](float px, float py) {
        YOSPOINT p = {px, py};
        g_oWindowSystem->ClientToScreen(strip, &p);
        return yoreltest::ScreenPixel(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    // The frame's one-unit line on the edge of x = 2 (either pixel column),
    // the background inside it where the hidden content was.
    const auto frameAt = [&](float py) { return at(1, py) == 0x000080u || at(2, py) == 0x000080u; };
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return frameAt(h / 2) && at(w / 2, h / 2) == 0x3573D7u; }))
        << std::hex << at(1, h / 2) << " " << at(2, h / 2) << " " << at(w / 2, h / 2);
    EXPECT_EQ(at(10, h / 3), 0x3573D7u);
}

// A button shows its icon centred on the strip's colour; the current tab's
// button has the foreground picture's white frame over it.
TEST_F(TabViewTest, TheCurrentTabsButtonShowsTheForegroundOverItsIcon)
{
    YDKPtr<YGSBitmapImage> icon = Icon(8, 8);
    m_view->AddTab(nullptr, Content(), L"One", icon, 11);
    m_view->AddTab(nullptr, Content(), L"Two", icon, 12);
    ASSERT_TRUE(m_view->SelectTabById(12));
    const auto at = [&](uint16_t id, float px, float py) {
        YOSPOINT p = {px, py};
        g_oWindowSystem->ClientToScreen(m_view->GetTabButton(id), &p);
        return yoreltest::ScreenPixel(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    // A corner pixel of each button: the frame on the current one only.
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return at(12, 1, 1) == 0xFFFFFFu && at(11, 1, 1) == 0x3573D7u; }))
        << std::hex << at(12, 1, 1) << " " << at(11, 1, 1);
    ASSERT_TRUE(m_view->SelectTabById(11));
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return at(11, 1, 1) == 0xFFFFFFu && at(12, 1, 1) == 0x3573D7u; }))
        << std::hex << at(11, 1, 1) << " " << at(12, 1, 1);
}
// A tab hands out copies of the icon it was made with; a new icon changes
// only what its button shows. Button states are the button's own.
TEST_F(TabViewTest, TabImagesAndButtonStatesById)
{
    YDKPtr<YGSBitmapImage> red = Solid(8, 0xFFFF0000u);
    m_view->AddTab(nullptr, Content(), L"One", red, 11);
    m_view->AddTab(nullptr, Content(), L"Two", red, 12);
    ASSERT_TRUE(m_view->SelectTabById(12));

    YDKPtr<YGSBitmapImage> copy;
    ASSERT_TRUE(m_view->GetTabImage(11, &copy));
    EXPECT_NE(copy.Get(), red.Get());
    EXPECT_EQ(Pixels(copy), Pixels(red));
    // Neither the caller's icon nor a handed-out copy is the tab's.
    const std::vector<uint32_t> blue(64, 0xFF0000FFu);
    ASSERT_TRUE(copy->SetPixelData(blue.data()));
    ASSERT_TRUE(red->SetPixelData(blue.data()));
    ASSERT_TRUE(m_view->GetTabImage(11, &copy));
    EXPECT_EQ(Pixels(copy), std::vector<uint32_t>(64, 0xFFFF0000u));
    YGSBitmapImage* none = red.Get();
    EXPECT_FALSE(m_view->GetTabImage(99, &none));
    EXPECT_EQ(none, nullptr);

    const auto centre = [&](uint16_t id) {
        YOSPOINT p = {16, 16};
        g_oWindowSystem->ClientToScreen(m_view->GetTabButton(id), &p);
        return yoreltest::ScreenPixel(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return centre(11) == 0xFF0000u; })) << std::hex << centre(11);
    // The current tab's button shows its foreground over the red icon.
    const uint32_t current = centre(12);
    EXPECT_EQ(current >> 16, 0xFFu) << std::hex << current;
    m_view->SetTabImage(11, Solid(8, 0xFF00FF00u));
    m_view->SetTabImage(99, Solid(8, 0xFF00FF00u));
    m_view->SetTabImage(12, nullptr);
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return centre(11) == 0x00FF00u; })) << std::hex << centre(11);
    EXPECT_EQ(centre(12), current);
    ASSERT_TRUE(m_view->GetTabImage(11, &copy));
    EXPECT_EQ(Pixels(copy), std::vector<uint32_t>(64, 0xFFFF0000u)) << "the tab keeps the icon it was made with";

    const struct
    {
        uint16_t id;
        uint32_t set;
        bool answer;
        uint32_t value;
    } states[] = {{11, YWS_BUTTON_STATE_HIGHLIGHTED, true, YWS_BUTTON_STATE_HIGHLIGHTED},
                  {11, YWS_BUTTON_STATE_NORMAL, false, YWS_BUTTON_STATE_NORMAL},
                  {12, YWS_BUTTON_STATE_PRESSED, true, YWS_BUTTON_STATE_PRESSED},
                  {99, YWS_BUTTON_STATE_PRESSED, false, 0}};
    for (const auto& state : states)
    {
        m_view->SetTabButtonState(state.id, state.set);
        uint32_t value = 0xDEAD;
        EXPECT_EQ(m_view->GetTabButtonState(state.id, &value), state.answer) << state.id << " " << state.set;
        EXPECT_EQ(value, state.value) << state.id << " " << state.set;
    }
}
} // namespace
