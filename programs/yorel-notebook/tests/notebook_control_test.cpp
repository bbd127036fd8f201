// The main window's status stack and open decisions, without a display: a
// window whose windows cannot be created keeps its stack and answers the
// document manager's questions all the same.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "YSANotebookWindow.h"

namespace
{
std::vector<std::pair<uint32_t, std::wstring>> Stack(const YSANotebookWindow& window)
{
    std::vector<std::pair<uint32_t, std::wstring>> out;
    for (const YSA_STATUS_DATA& entry : window.GetStatusStack())
        out.emplace_back(entry.kind, entry.text);
    return out;
}

TEST(NotebookStatus, TheStackFollowsBeginsEndsAndProgress)
{
    YSANotebookWindow window(nullptr, 0, nullptr, false);
    typedef std::vector<std::pair<uint32_t, std::wstring>> Entries;
    // Without a string table a text is its key.
    window.OnDeviceAttached(nullptr);
    EXPECT_EQ(Stack(window), (Entries{{2, L"STR_DISCONNECTED_FROM_DEVICE"}}));
    window.OnLoadBegin();
    EXPECT_EQ(Stack(window), (Entries{{2, L"STR_DISCONNECTED_FROM_DEVICE"}, {0, L"STR_LOADING"}}));
    window.OnLoadEnd();
    EXPECT_EQ(Stack(window), (Entries{{2, L"STR_DISCONNECTED_FROM_DEVICE"}}));
    // An end without a begin removes nothing.
    window.OnLoadEnd();
    window.OnConvertEnd();
    EXPECT_EQ(Stack(window).size(), 1u);

    // Two progress calls leave one saving entry with the second text.
    window.OnSaveBegin();
    window.OnSaveProgress(1, 2, 3);
    window.OnSaveProgress(4, 5, 6);
    ASSERT_EQ(Stack(window).size(), 2u);
    EXPECT_EQ(Stack(window).back().first, 1u);
    window.OnConvertBegin();
    window.OnConvertProgress(40);
    EXPECT_EQ(Stack(window).back().first, 3u);
    // Each end takes out the latest entry of its own kind only.
    window.OnSaveEnd();
    EXPECT_EQ(Stack(window).size(), 2u);
    EXPECT_EQ(Stack(window).front().first, 2u);
    EXPECT_EQ(Stack(window).back().first, 3u);
    window.OnConvertEnd();
    window.OnDeviceDetached();
    EXPECT_TRUE(Stack(window).empty());
}

TEST(NotebookStatus, OpenRequestsByKind)
{
    YSANotebookWindow window(nullptr, 0, nullptr, false);
    const struct
    {
        uint32_t kind;
        bool answered;
        uint32_t mode;
    } cases[] = {
        {0, false, 1}, // the initial document: others are still asked
        {1, true, 0},  // without a document manager: a new notebook takes it
        {2, true, 2}, {3, true, 2}, {4, true, 2},
        {5, true, 0},
        {6, false, 77}, // unknown kinds leave the mode alone
    };
    for (const auto& c : cases)
    {
        uint32_t mode = 77;
        EXPECT_EQ(window.QueryOpen(L"/tmp/lesson.ink", c.kind, 1, &mode) != 0, c.answered) << c.kind;
        EXPECT_EQ(mode, c.mode) << c.kind;
    }
    EXPECT_EQ(window.QueryOpen(L"/tmp/lesson.ink", 1, 1, nullptr), 0);
}
} // namespace
