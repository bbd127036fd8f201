// Wrapping and shortening with real text: widths from the graphics plug-in
// (loaded by a core of the test process, without a display), cursor
// positions from Pango. A cut never falls inside a letter with its
// combining marks, an emoji sequence or a flag.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "RunningCore.h"
#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YICGraphicsTextMeasurer.h"
#include "YICValueOrder.h"

namespace
{
using yoreltest::RunningCore;

const wchar_t* const kFace = L"DejaVu Sans";
// The item displays' font size and text flags.
const float kSize = 8.0f;
const uint32_t kFlags = 18;

// One core with the graphics plug-in serves the whole suite, as the static member holds it. Each
// test binds the services and makes its own measurer, and gives both back at its end.
class GraphicsTextTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_core = new RunningCore({IID_YGSGraphicsFactory}); }
    static void TearDownTestSuite()
    {
        delete s_core;
        s_core = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_core->Running());
        ASSERT_TRUE(YDKBindCoreServices(s_core->Root(), nullptr));
        YDKPtr<YGSGraphicsFactory> factory;
        ASSERT_TRUE(s_core->Root()->GetInterface(&factory));
        YDKPtr<YGSGraphics> graphics;
        // One pixel is enough, since the graphics are only asked for sizes and nothing is drawn.
        ASSERT_TRUE(factory->CreateBitmapImage(1, 1, &graphics));
        m_measurer.reset(new YICGraphicsTextMeasurer(graphics));
    }
    void TearDown() override
    {
        // The measurer holds the graphics, so it goes before the services are released.
        m_measurer.reset();
        YDKReleaseCoreServices();
    }

    float Width(const std::wstring& text)
    {
        float width = 0, height = 0;
        m_measurer->MeasureText(text.c_str(), kFace, kSize, 0, kFlags, &width, &height);
        return width;
    }
    std::vector<bool> Positions(const std::wstring& text)
    {
        std::vector<bool> positions;
        m_measurer->GetCursorPositions(text.c_str(), positions);
        return positions;
    }

    static RunningCore* s_core;
    std::unique_ptr<YICGraphicsTextMeasurer> m_measurer;
};

RunningCore* GraphicsTextTest::s_core = nullptr;

// "é" as e and a combining acute, a family of three joined by ZWJ, a flag,
// a thumbs-up with a skin tone.
const std::wstring kCombined = L"e\u0301";
// Five characters: three people with a joiner between each two. Only the positions before the
// first and after the last are places to cut.
const std::wstring kFamily = L"\U0001F468\u200D\U0001F469\u200D\U0001F467";
const std::wstring kFlag = L"\U0001F1EB\U0001F1F7";
const std::wstring kThumb = L"\U0001F44D\U0001F3FD";

TEST_F(GraphicsTextTest, PangoPlacesTheCutsBetweenWholeCharacters)
{
    struct Row
    {
        const char* what;
        std::wstring text;
        // Entry i tells whether the text may be cut before character i, and the last entry stands
        // for the end. In "a", "e", accent the entry 2, between the letter and its accent, is
        // false, which gives {true, true, false, true}.
        std::vector<bool> positions;
    };
    const std::vector<Row> rows = {
        {"plain letters", L"ab", {true, true, true}},
        {"a combining mark", L"a" + kCombined, {true, true, false, true}},
        {"a ZWJ family", kFamily, {true, false, false, false, false, true}},
        {"a flag then a letter", kFlag + L"x", {true, false, true, true}},
        {"a skin tone", kThumb, {true, false, true}},
        {"no text", L"", {true}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Positions(row.text), row.positions) << row.what;
    // A lone surrogate is no Unicode: every position, nothing read.
    EXPECT_EQ(Positions(std::wstring(L"a") + wchar_t(0xD800)), (std::vector<bool>{true, true, true}));
}

TEST_F(GraphicsTextTest, ShorteningRealTextNeverSplitsACharacter)
{
    // Mixes plain letters, combining marks and all three emoji kinds, so that the shrinking width
    // below moves the cut across each of them.
    const std::wstring text = L"Cafe\u0301 " + kFamily + L" " + kFlag + L" " + kThumb + L" nai\u0308ve";
    const std::vector<bool> positions = Positions(text);
    const float full = Width(text);
    ASSERT_GT(full, 20.0f);
    std::wstring previous = text;
    // Starts just above the full width and goes down in half units, so the cut moves through the
    // text in small steps.
    for (float width = full + 1; width >= 0; width -= 0.5f)
    {
        // A fresh copy for each width, because the call shortens the string in place.
        std::wstring shortened = text;
        YICShortenTextToWidth(m_measurer.get(), shortened, width, kFace, kSize, 0, kFlags);
        // Only a width greater than the text's own counts as fitting. At exactly the full width
        // the checks below already expect a shortened text.
        if (width > full)
        {
            EXPECT_EQ(shortened, text) << "it fits at " << width;
            continue;
        }
        if (width <= 0)
        {
            EXPECT_EQ(shortened, L"") << "nothing fits at " << width;
            continue;
        }
        ASSERT_FALSE(shortened.empty());
        ASSERT_EQ(shortened.back(), YIC_ELLIPSIS) << width;
        // The last character is the ellipsis, so what comes before it is the number of characters
        // kept, and that is also the index of the cut in the original.
        const size_t kept = shortened.size() - 1;
        ASSERT_LT(kept, text.size());
        EXPECT_EQ(shortened.substr(0, kept), text.substr(0, kept));
        EXPECT_TRUE(positions[kept]) << "a cut inside a character at " << kept << " for the width " << width;
        // With nothing kept the ellipsis stands alone and may be wider than the space given. In
        // every other case the result has to be strictly narrower.
        EXPECT_TRUE(kept == 0 || Width(shortened) < width) << width;
        EXPECT_LE(shortened.size(), previous.size() + 1) << "narrower never gets longer";
        previous = shortened;
    }
}

TEST_F(GraphicsTextTest, ACellOfTheItemDisplaysTakesWholeWordsAndWholeCharacters)
{
    // The cell is 50 by 50 and the last argument of the wrap is 6, so the text has 50 - 6 = 44 in
    // each direction, the limit in the checks below.
    const YOSRECT cell{0, 0, 50, 50};
    const std::wstring fits = L"dog";
    EXPECT_EQ(YICWrapText(m_measurer.get(), fits, cell, kFace, kSize, 0, kFlags, 6), fits);
    // The three families follow each other without a space, which makes a long word that contains
    // no letters.
    const std::wstring text = L"a very long name for a small animal " + kFamily + kFamily + kFamily + L" indeed";
    const std::wstring wrapped = YICWrapText(m_measurer.get(), text, cell, kFace, kSize, 0, kFlags, 6);
    ASSERT_FALSE(wrapped.empty());
    EXPECT_NE(wrapped.back(), L'\n');
    EXPECT_EQ(wrapped.back(), YIC_ELLIPSIS) << "more words than the cell holds";
    float width = 0, height = 0;
    m_measurer->MeasureText(wrapped.c_str(), kFace, kSize, 0, kFlags, &width, &height);
    EXPECT_LT(width, 44.0f);
    EXPECT_LT(height, 44.0f);
    size_t start = 0;
    // Goes through the lines: in "ab\ncd" the first end is 2 and gives "ab", then start is 3, no
    // further break is found, and the rest "cd" is the last line.
    for (size_t end = wrapped.find(L'\n'); start <= wrapped.size(); end = wrapped.find(L'\n', start))
    {
        const std::wstring line = wrapped.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        // Measures each line by itself, so a line that is too wide is named in the failure.
        EXPECT_LT(Width(line), 44.0f) << std::string(line.begin(), line.end());
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
}
} // namespace
