// The slave-mode player's text rules: its command lines, the identify
// run's checks, each play-run line over a status, and the numbers it keeps.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "player/YMSPlayerText.h"

namespace
{
using Args = std::vector<std::string>;

// Read as binary so that carriage returns in the recorded output reach the parser unchanged. A
// file that cannot be opened raises nothing here and yields an empty text.
std::string Data(const char* name)
{
    std::ifstream in(std::string(PLAYER_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The arguments every accepted run begins with, the program itself first.
const Args kStart = {"/usr/bin/mplayer", "-slave", "-noconsolecontrols", "-nolirc", "-identify"};

Args With(const Args& rest)
{
    Args all = kStart;
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

struct ArgumentCase
{
    const char* name;
    YMS_PLAYER_RUN run;
    // The full list in order, as the vectors are compared element by element. An empty list means
    // that the run is refused.
    Args expected;
};

// The window stays 0 for runs that draw nothing.
YMS_PLAYER_RUN MakeRun(int32_t kind, unsigned long window, bool identify, bool sizeKnown, bool fallback,
                       const char* file = "/tmp/clip.avi")
{
    YMS_PLAYER_RUN run;
    run.program = "/usr/bin/mplayer";
    run.kind = kind;
    run.window = window;
    run.identify = identify;
    run.sizeKnown = sizeKnown;
    run.codecFallback = fallback;
    run.file = file;
    return run;
}

// The fallback codec list belongs to play runs only: the second video identify has the fallback
// set and still gets no "-vfm". A first video identify draws to "null"; once the size is known,
// the second one gets the real window and two frames. The file comes last, and a name such as
// "-vo.wav", which the program would take for an option, gives no command line.
TEST(PlayerText, CommandLines)
{
    const ArgumentCase cases[] = {
        {"audio identify", MakeRun(YMS_PLAYER_KIND_AUDIO, 0, true, false, false, "/tmp/a.wav"),
         With({"-frames", "0", "/tmp/a.wav"})},
        {"audio play", MakeRun(YMS_PLAYER_KIND_AUDIO, 0, false, false, true, "/tmp/a.wav"),
         With({"-vfm", "xanim,ffmpeg,dshow,vfw", "/tmp/a.wav"})},
        {"video first identify", MakeRun(YMS_PLAYER_KIND_VIDEO, 0, true, false, false),
         With({"-vo", "null", "-frames", "0", "-nosound", "/tmp/clip.avi"})},
        {"video second identify", MakeRun(YMS_PLAYER_KIND_VIDEO, 4194305, true, true, true),
         With({"-vo", "x11", "-wid", "4194305", "-frames", "2", "-nosound", "/tmp/clip.avi"})},
        {"video play with fallback", MakeRun(YMS_PLAYER_KIND_VIDEO, 77, false, true, true),
         With({"-vo", "x11", "-wid", "77", "-vfm", "xanim,ffmpeg,dshow,vfw", "/tmp/clip.avi"})},
        {"relative file", MakeRun(YMS_PLAYER_KIND_AUDIO, 0, true, false, false, "-vo.wav"), {}},
    };
    for (const ArgumentCase& test : cases)
        EXPECT_EQ(YMSPlayerArguments(test.run), test.expected) << test.name;
}

// False from the check means that the clip cannot be played. The flag is a separate answer, which
// starts false and is expected to change only for the video_out message: that run goes on, with
// the fallback codecs.
TEST(PlayerText, IdentifyChecksAndOutput)
{
    bool fallback = false;
    // An error text alone is not fatal: this recorded output contains one and still passes.
    EXPECT_TRUE(YMSCheckIdentifyErrors(Data("identify-avi-error.txt"), &fallback));
    EXPECT_FALSE(fallback);
    EXPECT_FALSE(YMSCheckIdentifyErrors("x\nFile /tmp/a is of an unknown type\n", &fallback));
    EXPECT_FALSE(YMSCheckIdentifyErrors("ERROR: Could not open required DirectShow codec foo.\n", &fallback));
    EXPECT_TRUE(YMSCheckIdentifyErrors("The selected video_out device is incompatible with this codec.\n", &fallback));
    EXPECT_TRUE(fallback);

    const YMS_IDENTIFY_RESULT avi = YMSParseIdentifyOutput(Data("identify-avi.txt"));
    EXPECT_EQ(avi.width, 320);
    EXPECT_EQ(avi.height, 240);
    EXPECT_TRUE(avi.seekableSeen);
    EXPECT_TRUE(avi.seekable);
    // Sizes of 0 or beyond 8192 make nothing; the count tells the caller.
    for (const char* line : {"VIDEO:  [FMP4]  0x240  24bpp\n", "VIDEO:  [FMP4]  320x9000\n",
                             "VIDEO:  [FMP4]  99999999999x2\n"})
    {
        // The three lines fail in different ways: a side of 0, a height above the limit, and a
        // width too large for 32 bits. In each the width must be 0 as well, so no half-accepted
        // size is left.
        const YMS_IDENTIFY_RESULT refused = YMSParseIdentifyOutput(line);
        EXPECT_EQ(refused.width, 0) << line;
        EXPECT_EQ(refused.refusedSizes, 1) << line;
    }
    EXPECT_EQ(YMSParseIdentifyOutput("VIDEO: [x]\nID_SEEKABLE=0\n").seekable, false);
}

// The status before the line, the action the parser returns, and the length and position it leaves
// in the status. A state of -1 means no change; keep is false where the process has ended.
struct LineCase
{
    const char* line;
    YMS_PLAYER_STATUS before;
    bool keep;
    int32_t state;
    bool askLength;
    bool requestPosition;
    bool redraw;
    float length;
    uint32_t position;
};

YMS_PLAYER_STATUS Status(int32_t kind, float length, uint32_t position = 0)
{
    YMS_PLAYER_STATUS status;
    status.kind = kind;
    status.length = length;
    status.position = position;
    return status;
}

// Each line is read against a status, as the same text means different things: "V:" lines ask for
// a position and a redraw for a video and do nothing for audio. Odd numbers must not get through
// either: a length of "nan" leaves 0, and a position of -5 replaces 7 with 0.
TEST(PlayerText, PlayLines)
{
    const int32_t A = YMS_PLAYER_KIND_AUDIO, V = YMS_PLAYER_KIND_VIDEO;
    const LineCase cases[] = {
        // An unknown length is asked for on every status line.
        {"A:   0.1 V:   0.1 A-V: -0.000 ct: -0.000", Status(A, 0), true, -1, true, true, false, 0, 0},
        {"A:   0.1 (00.1) of 2.0 (02.0)", Status(A, 2), true, -1, false, true, false, 2, 0},
        // A video's status line stands for a new frame.
        {"A:   0.1 V:   0.1 A-V: -0.000", Status(V, 2), true, -1, false, true, true, 2, 0},
        {"V:   0.4   5/  5 ??% ??% ??,?% 0 0", Status(V, 2), true, -1, false, true, true, 2, 0},
        {"V:   0.4   5/  5", Status(A, 2), true, -1, false, false, false, 2, 0},
        {"draw_image", Status(V, 2), true, -1, false, true, true, 2, 0},
        {"ID_LENGTH=120.50", Status(A, 0), true, -1, false, false, false, 120.5f, 0},
        // A known length stays.
        {"ID_LENGTH=7.00", Status(A, 120), true, -1, false, false, false, 120, 0},
        {"ANS_LENGTH=3.25", Status(A, 0), true, -1, false, false, false, 3.25f, 0},
        {"ANS_LENGTH=nan", Status(A, 0), true, -1, false, false, false, 0, 0},
        {"ANS_PERCENT_POSITION=42", Status(A, 10), true, -1, false, false, false, 10, 42},
        {"ANS_PERCENT_POSITION=-5", Status(A, 10, 7), true, -1, false, false, false, 10, 0},
        {"ID_SIGNAL=15", Status(A, 10), false, YMS_PROCESS_ENDED, false, false, false, 10, 0},
        {"(End of file)", Status(A, 10), false, YMS_PROCESS_ENDED, false, false, false, 10, 0},
        {"Exiting... (Quit)", Status(A, 10), false, YMS_PROCESS_ENDED, false, false, false, 10, 0},
        // The program's own end-of-file text ends nothing: the hang-up does.
        {"Exiting... (End of file)", Status(A, 10), true, -1, false, false, false, 10, 0},
        {"Starting playback...", Status(A, 10), true, -1, false, false, false, 10, 0},
    };
    for (const LineCase& test : cases)
    {
        // A fresh copy for each case, since the parser writes into the status it is given.
        YMS_PLAYER_STATUS status = test.before;
        const YMS_PLAYER_LINE_ACTION action = YMSParsePlayLine(test.line, &status);
        EXPECT_EQ(action.keep, test.keep) << test.line;
        EXPECT_EQ(action.state, test.state) << test.line;
        EXPECT_EQ(action.askLength, test.askLength) << test.line;
        EXPECT_EQ(action.requestPosition, test.requestPosition) << test.line;
        EXPECT_EQ(action.redraw, test.redraw) << test.line;
        EXPECT_EQ(status.length, test.length) << test.line;
        EXPECT_EQ(status.position, test.position) << test.line;
    }
    YMS_PLAYER_STATUS seekable = Status(A, 1);
    YMSParsePlayLine("ID_SEEKABLE=1", &seekable);
    EXPECT_TRUE(seekable.seekable);
    // A key without a value counts as no, and takes back the yes of the line before.
    YMSParsePlayLine("ID_SEEKABLE=", &seekable);
    EXPECT_FALSE(seekable.seekable);

    EXPECT_TRUE(YMSIsBusyDeviceLine(Data("busy-error.txt")));
    // Failing to open the device is not enough: only a failure for the busy reason counts.
    EXPECT_FALSE(YMSIsBusyDeviceLine("Can't open audio device /dev/dsp: No such file"));
}

TEST(PlayerText, SeeksDurationsAndPositions)
{
    // Percent of the length: 30 of 120 seconds is 25.
    EXPECT_EQ(YMSSeekPosition(30, 120), 25u);
    // Without a length the position is 0, not a division by zero.
    EXPECT_EQ(YMSSeekPosition(30, 0), 0u);
    // The quotient is far beyond 32 bits, and converting such a float to an integer is undefined,
    // so it has to be limited first.
    EXPECT_EQ(YMSSeekPosition(30, 1e-30f), static_cast<uint32_t>(INT32_MAX));
    // The newline ends the command; the program reads its slave-mode input line by line.
    EXPECT_EQ(YMSSeekCommand(30), "pausing_keep seek 30 2\n");
    // A duration is at least 1 second, even for an unknown length, so a caller may divide by it.
    EXPECT_EQ(YMSDurationSeconds(0), 1);
    EXPECT_EQ(YMSDurationSeconds(2.0f), 2);
    EXPECT_EQ(YMSDurationSeconds(1e30f), INT32_MAX);
    // The way back from percent to seconds: 25 percent of 120 is 30.
    EXPECT_EQ(YMSPositionSeconds(25, 120), 30);
    EXPECT_EQ(YMSPositionSeconds(50, 0), 0);
    // Carriage returns split lines just as newlines do, and the empty pieces between them are
    // dropped.
    EXPECT_EQ(YMSSplitPlayerLines("a\r\rb\nc\r\n"), (Args{"a", "b", "c"}));
}
} // namespace
