// The decoding of stored ink over streams the test encoder wrote from
// stroke texts: every kind of step, absolute points, the replacement of a
// jump, the prediction after a pen word, tools from buttons, damaged and
// cut streams, a cancelled run and a stroke too long for one event; and the
// stroke texts of the fixtures against the fuzz seeds written from them.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BarInkEncoder.h"
#include "YBSBarInk.h"

namespace
{
using ybstest::EncodeInk;
using ybstest::InkEncoder;

// What a run found, as text: "tool T", "stroke PEN: x,y x,y ...".
class InkLog final : public YBSBarInkSink
{
public:
    void OnTool(int32_t tool) override { text += "tool " + std::to_string(tool) + "\n"; }
    void OnStroke(int32_t penIndex, const int32_t* points, size_t count) override
    {
        text += "stroke " + std::to_string(penIndex) + ":";
        for (size_t i = 0; i < count; ++i)
            text += " " + std::to_string(points[2 * i]) + "," + std::to_string(points[2 * i + 1]);
        text += "\n";
        counts.push_back(count);
        firsts.emplace_back(points[0], points[1]);
        lasts.emplace_back(points[2 * count - 2], points[2 * count - 1]);
    }
    void OnProgress(size_t position) override
    {
        progress.push_back(position);
        if (cancelAt != 0 && position >= cancelAt && cancel != nullptr)
            cancel->store(true);
    }

    std::string text;
    std::vector<size_t> counts;
    std::vector<std::pair<int32_t, int32_t>> firsts, lasts;
    std::vector<size_t> progress;
    size_t cancelAt = 0;
    std::atomic<bool>* cancel = nullptr;
};

// Button 0 chooses tool 1, button 7 tool 0, as the simulated bar's table.
const int32_t kFunctions[YBS_BAR_BUTTON_COUNT] = {1, 2, 0x20000, 0x40000, 4, 3, 7, 0, 0, 0, 0, 0, 0, 0};

std::string Decoded(const std::vector<uint8_t>& bytes, bool* ok = nullptr)
{
    InkLog log;
    YBSBarInkDecoder decoder(kFunctions);
    const bool done = decoder.Decode(bytes.data(), bytes.size(), log);
    if (ok != nullptr)
        *ok = done;
    return log.text;
}

std::string Decoded(const std::string& strokes, bool* ok = nullptr) { return Decoded(EncodeInk(strokes).Finish(), ok); }

TEST(StoredInk, RecordsDecodeToTheirSteps)
{
    struct Case
    {
        const char* what;
        const char* strokes;
        const char* decoded;
    };
    // After a restart at (1000, 1000) the cursor is that point: a step
    // lands beside it.
    const Case cases[] = {
        {"code 0", "pen 16\nstart 1000 1000\nbits 0 5\nend", "stroke 0: 1000,1000 998,998\n"},
        {"code 12", "pen 16\nstart 1000 1000\nbits 12 5\nend", "stroke 0: 1000,1000 1000,1000\n"},
        {"code 24", "pen 16\nstart 1000 1000\nbits 24 5\nend", "stroke 0: 1000,1000 1002,1002\n"},
        {"code 25", "pen 16\nstart 1000 1000\nbits 25 5\nbits 0 10\nend", "stroke 0: 1000,1000 985,985\n"},
        {"code 26 at its middle", "pen 16\nstart 1000 1000\nbits 26 5\nbits 16380 15\nend",
         "stroke 0: 1000,1000 1000,1000\n"},
        {"code 27 at zero", "pen 16\nstart 1000 1000\nbits 27 5\nbits 0 20\nend", "stroke 0: 1000,1000 489,489\n"},
        {"the lowest absolute x", "pen 16\nbits 28 5\nbits 1 1\nbits 0x10000 17\nbits 0 17\nstep 1 1\nend",
         "stroke 0: -65536,0 -65535,1\n"},
        {"the highest absolute point", "pen 16\nstart 65535 -1\nstep 0 0\nend", "stroke 0: 65535,-1 65535,-1\n"},
        // From (500, 0) the cursor is predicted at (1000, 0): a step of 501
        // lands 1001 from the last point and takes its place.
        {"a jump of 1001", "pen 16\nstart 0 0\nstep 500 0\nstep 501 0\nend", "stroke 0: 0,0 1501,0\n"},
        {"a jump of 1000", "pen 16\nstart 0 0\nstep 500 0\nstep 500 0\nend", "stroke 0: 0,0 500,0 1500,0\n"},
        // The second order of the prediction: (0,0), (10,0), then the
        // cursor (20,0); a step of 0 lands there and the next cursor is
        // (30,0) plus the change of step.
        {"the prediction", "pen 16\nstart 0 0\nstep 10 0\nstep 0 0\nstep 0 0\nend", "stroke 0: 0,0 10,0 20,0 30,0\n"},
        {"steps after a pen word wait for a restart",
         "pen 16\nstart 0 0\nto 10 10\nend\npen 4\nstep 1 1\nat 50 50\nstart 100 "
         "100\nstep 1 1\nend",
         "stroke 0: 0,0 10,10\nstroke 2: 100,100 101,101\n"},
        {"a pen word drops the unfinished stroke", "pen 16\nstart 0 0\nto 5 5\npen 4\nstart 9 9\nend",
         "stroke 2: 9,9\n"},
        {"a code that names no pen", "pen 0\nstart 0 0\nto 5 5\nend\npen 33\nstart 1 1\nend", "stroke 1: 1,1\n"},
        {"nothing, ignored and align between", "pen 16\nstart 0 0\nnothing\nignored 255\nalign\nto 3 3\nend",
         "stroke 0: 0,0 3,3\n"},
        {"an end without points", "pen 16\nend\nstart 4 4\nend", "stroke 0: 4,4\n"},
        // Button 0 (tool 1) pressed, released, pressed: one tool until a
        // stroke ends; button 7 then chooses tool 0; buttons 1 and 2 no tool.
        {"tools",
         "buttons 1\nbuttons 0\nbuttons 1\nbuttons 0\npen 16\nstart 0 "
         "0\nend\nbuttons 1\nbuttons 80\n"
         "buttons 0\nbuttons 6",
         "tool 1\nstroke 0: 0,0\ntool 1\ntool 0\n"},
        {"the highest button pressed decides", "buttons 81\nbuttons 0\nbuttons 0x8001", "tool 0\ntool 1\n"},
    };
    for (const Case& test : cases)
    {
        bool ok = false;
        EXPECT_EQ(Decoded(std::string(test.strokes), &ok), test.decoded) << test.what;
        EXPECT_TRUE(ok) << test.what;
    }
}

TEST(StoredInk, AStrokeTextDecodesToItsOwnPoints)
{
    InkEncoder encoder = EncodeInk(ybstest::ReadInkText(YBS_BAR_FIXTURES "/ink/three_strokes.txt"));
    const std::vector<uint8_t> bytes = encoder.Finish();
    std::string expected;
    for (const ybstest::InkStroke& stroke : encoder.Strokes())
    {
        int32_t index = -1, aux = -1;
        ASSERT_TRUE(YBSBarPenFromCode(uint8_t(stroke.pen), &index, &aux));
        expected += "stroke " + std::to_string(index) + ":";
        for (const auto& point : stroke.points)
            expected += " " + std::to_string(point.first) + "," + std::to_string(point.second);
        expected += "\n";
    }
    EXPECT_EQ(encoder.Strokes().size(), 3u);
    bool ok = false;
    EXPECT_EQ(Decoded(bytes, &ok), expected);
    EXPECT_TRUE(ok);
}

TEST(StoredInk, DamageEndsTheRunWithWhatCameBefore)
{
    struct Case
    {
        const char* what;
        const char* strokes;
        bool align;
    };
    const Case cases[] = {
        {"an absolute point cut short", "pen 16\nstart 0 0\nto 4 4\nend\npen 16\nstart 1 1\nbits 28 5\nbits 0 9",
         false},
        {"a pen word cut short", "pen 16\nstart 0 0\nto 4 4\nend\nbits 31 5\nbits 2 5\nbits 0 3", false},
        // 86 bits: two are left of the last byte, fewer than a code.
        {"bits left over after the last record", "pen 16\nstart 0 0\nto 4 4\nend", false},
    };
    for (const Case& test : cases)
    {
        bool ok = true;
        EXPECT_EQ(Decoded(EncodeInk(test.strokes).Finish(test.align), &ok), "stroke 0: 0,0 4,4\n") << test.what;
        EXPECT_FALSE(ok) << test.what;
    }
    bool ok = false;
    EXPECT_EQ(Decoded(std::vector<uint8_t>(), &ok), "");
    EXPECT_TRUE(ok) << "no data is no damage";
}

TEST(StoredInk, ProgressEvery16BytesAndACancelEndsTheRunEarly)
{
    InkEncoder encoder;
    for (int stroke = 0; stroke < 40; ++stroke)
    {
        encoder.Pen(16);
        encoder.Start(stroke * 100, 0);
        for (int i = 1; i < 20; ++i)
            encoder.To(stroke * 100 + i, 3 * i);
        encoder.End();
    }
    const std::vector<uint8_t> bytes = encoder.Finish();
    std::atomic<bool> cancel{false};
    InkLog all;
    YBSBarInkDecoder decoder(kFunctions);
    EXPECT_TRUE(decoder.Decode(bytes.data(), bytes.size(), all, &cancel));
    EXPECT_EQ(all.counts.size(), 40u);
    ASSERT_FALSE(all.progress.empty());
    for (size_t i = 1; i < all.progress.size(); ++i)
        EXPECT_GE(all.progress[i], all.progress[i - 1] + YBS_BAR_INK_PROGRESS_BYTES);

    InkLog cut;
    cut.cancel = &cancel;
    cut.cancelAt = bytes.size() / 2;
    EXPECT_TRUE(decoder.Decode(bytes.data(), bytes.size(), cut, &cancel)) << "a cancelled run ends as finished";
    EXPECT_GT(cut.counts.size(), 10u);
    EXPECT_LT(cut.counts.size(), 30u);
}

TEST(StoredInk, AStrokeLongerThanAnEventGoesOutInPiecesWithoutAGap)
{
    InkEncoder encoder;
    encoder.Pen(16);
    encoder.Start(0, 0);
    // Rows of 2000 points, every other one backwards.
    auto x = [](int i) { return (i / 2000) % 2 == 0 ? i % 2000 : 1999 - i % 2000; };
    for (int i = 1; i < 100000; ++i)
        encoder.To(x(i), i / 2000);
    encoder.End();
    const std::vector<uint8_t> bytes = encoder.Finish();
    InkLog log;
    YBSBarInkDecoder decoder(kFunctions);
    ASSERT_TRUE(decoder.Decode(bytes.data(), bytes.size(), log));
    ASSERT_EQ(log.counts.size(), 2u);
    EXPECT_EQ(log.counts[0], YBS_BAR_STROKE_POINTS_MAX);
    EXPECT_EQ(log.counts[1], 100000 - YBS_BAR_STROKE_POINTS_MAX + 1);
    EXPECT_EQ(log.firsts[1], log.lasts[0]) << "the second piece goes on from the first one's end";
    EXPECT_EQ(log.lasts[1], std::make_pair(x(99999), 99999 / 2000));
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The decoder's fuzz seeds are the encoder's streams of the stroke texts.
TEST(StoredInk, TheFuzzSeedsAreTheStrokeTextsEncoded)
{
    for (const char* name : {"three_strokes", "tools_and_pages", "cut_midway"})
    {
        const std::string text = ybstest::ReadInkText(std::string(YBS_BAR_FIXTURES "/ink/") + name + ".txt");
        ASSERT_FALSE(text.empty()) << name;
        EXPECT_EQ(EncodeInk(text).Finish(std::string(name) != "cut_midway"),
                  ReadBytes(std::string(YBS_BAR_FIXTURES "/bar_ink_fuzzer/") + name + ".bin"))
            << name;
    }
}
} // namespace
