// The results window as the tests drive it: the plug-in's archive bound as
// the module's start binds it, a window shown without its modal loop, and
// the columns its clip draws, measured on the screen.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YVMResultsChart.h"
#include "YVMResultsClip.h"
#include "YVMVoteViewResultsWindow.h"
#include "ygs/YGSGraphics.h"

namespace yvmtest
{
inline void BindResultsArchive()
{
    ASSERT_TRUE(YDKEventManager::InitializeMessages());
    ASSERT_TRUE(g_oResourceFactory->OpenResource(L"crs_pollview.yrf", L"resource.xml", &g_oResource));
    YDKPtr<YOSResourceProperty> strings, windows, images;
    ASSERT_TRUE(g_oResource->GetProperty(L"STRINGTABLE", &strings) && strings.QueryInterface(g_oStringTable));
    ASSERT_TRUE(g_oResource->GetProperty(L"WINDOWTABLE", &windows) && windows.QueryInterface(g_oWindowTable));
    ASSERT_TRUE(g_oResource->GetProperty(L"IMAGETABLE", &images) && images.QueryInterface(g_oImageTable));
}

inline void UnbindResultsArchive()
{
    g_oStringTable.Release();
    g_oWindowTable.Release();
    g_oImageTable.Release();
    g_oResource.Release();
    YDKEventManager::UninitializeMessages();
}

// The run of pixels of the colour straight up from (x, baseY - 1).
inline int BarHeight(int x, int baseY, uint32_t rgb)
{
    int height = 0;
    while (height < 700 && yoreltest::ScreenPixel(x, baseY - height - 1) == rgb)
        ++height;
    return height;
}

struct ShownResults
{
    ShownResults(YVMResultsKind kind, const wchar_t* text) : window(YVMVoteViewResultsWindow::Create(kind, text))
    {
        EXPECT_TRUE(window->IsBuilt());
        EXPECT_TRUE(window->GetDialog()->Show(1));
        EXPECT_TRUE(yoreltest::PumpUntil(
            [&] { return window->GetPlayer() != nullptr && window->GetDialog()->IsVisible(); }));
    }
    ~ShownResults() { window->Release(); }
    ShownResults(const ShownResults&) = delete;
    ShownResults& operator=(const ShownResults&) = delete;

    std::wstring Property(const wchar_t* name) const
    {
        YDKPtr<YOSString> value;
        return window->GetPlayer()->GetProperty(name, &value) ? std::wstring(value->GetBuffer()) : L"(none)";
    }
    std::wstring ButtonText() const
    {
        YDKPtr<YOSString> text;
        return window->GetEditButton()->GetText(&text) ? std::wstring(text->GetBuffer()) : L"";
    }
    // The screen point of a point of the multimedia window.
    YOSPOINT Screen(float x, float y) const
    {
        YOSPOINT point{x, y};
        EXPECT_TRUE(g_oWindowSystem->ClientToScreen(window->GetMultimediaWindow(), &point));
        return point;
    }
    // The heights of the question's columns once drawn, the correct
    // answers' in the accent colour: one per answer of the chart.
    std::vector<int> ColumnHeights(const std::vector<bool>& correct) const
    {
        float mw = 0, mh = 0;
        EXPECT_TRUE(yoreltest::PumpUntil([&] {
            return window->GetMultimediaWindow()->GetClientSize(&mw, &mh) && mw > 600 && mh > 400;
        }));
        const YVMResultsSettings defaults;
        const uint32_t bar = defaults.bar & 0xFFFFFF, accent = defaults.accent & 0xFFFFFF;
        const float slot = (mw - 40) / float(correct.size());
        const YOSPOINT base = Screen(20 + slot / 2, mh - 41);
        EXPECT_TRUE(yoreltest::PumpUntil([&] {
            return yoreltest::ScreenPixel(int(base.x), int(base.y)) == (correct[0] ? accent : bar);
        }));
        std::vector<int> heights;
        for (size_t n = 0; n < correct.size(); ++n)
            heights.push_back(BarHeight(int(base.x + slot * n), int(base.y) + 1, correct[n] ? accent : bar));
        return heights;
    }
    // The dialog's client area under the build folder.
    void Save(const std::string& name) const
    {
        YOSPOINT corner{0, 0};
        ASSERT_TRUE(g_oWindowSystem->ClientToScreen(window->GetDialog(), &corner));
        float cw = 0, ch = 0;
        window->GetDialog()->GetClientSize(&cw, &ch);
        yoreltest::SaveScreen(name, int(corner.x), int(corner.y), int(cw), int(ch));
    }

    YVMVoteViewResultsWindow* window;
};

// Heights in the ratio of the counts, within 2 pixels.
inline void ExpectRatio(const std::vector<int>& heights, const std::vector<int>& counts)
{
    ASSERT_EQ(heights.size(), counts.size());
    for (size_t n = 0; n < counts.size(); ++n)
        EXPECT_NEAR(heights[n], double(heights[0]) * counts[n] / counts[0], 2.0) << n;
    EXPECT_GT(heights[0], 200);
}
} // namespace yvmtest
