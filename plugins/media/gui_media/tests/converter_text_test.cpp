// The converter's command lines and its readers of the program's output,
// over sample outputs of the older and of the current program.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "converter/YMSConverterText.h"

namespace
{
using Args = std::vector<std::string>;

// Reads a sample as raw bytes, so its line ends reach the line reader unchanged. A missing or
// empty file fails the test under its name, where otherwise the parsers would just see no lines.
std::string Sample(const char* name)
{
    std::ifstream in(std::string(CONVERTER_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << name;
    return text.str();
}

// Feeds the whole output as one chunk and then adds what Finish still holds, so a last line
// without a line end counts as well.
std::vector<std::string> Lines(const std::string& output)
{
    YMSOutputLines reader;
    std::vector<std::string> lines = reader.Add(output.data(), output.size());
    for (std::string& rest : reader.Finish())
        lines.push_back(rest);
    return lines;
}

// One result takes in all lines in turn: the parser adds streams and fills in the totals as it
// meets them, and a line it has no use for leaves the result as it was.
YMS_PROBE_RESULT Probe(const std::string& output)
{
    YMS_PROBE_RESULT result;
    for (const std::string& line : Lines(output))
        YMSParseProbeLine(line, &result);
    return result;
}

TEST(ConverterProbe, ReadsBothProgramGenerations)
{
    const YMS_PROBE_RESULT current = Probe(Sample("probe-avi-new.txt"));
    EXPECT_EQ(current.duration, 2000u);
    EXPECT_EQ(current.bitRate, 1003);
    // Stops the test here on a wrong count, because the lines below index the streams directly.
    ASSERT_EQ(current.streams.size(), 2u);
    EXPECT_EQ(current.videoCount, 1u);
    EXPECT_EQ(current.audioCount, 1u);
    const YMS_MULTIMEDIA_STREAM_INFO& video = current.streams[0];
    EXPECT_EQ(video.number, 0);
    EXPECT_EQ(video.kind, YMS_STREAM_VIDEO);
    EXPECT_EQ(video.width, 320);
    EXPECT_EQ(video.height, 240);
    EXPECT_EQ(video.frameRate, 10);
    EXPECT_EQ(video.bitRate, 286);
    const YMS_MULTIMEDIA_STREAM_INFO& audio = current.streams[1];
    EXPECT_EQ(audio.number, 1);
    EXPECT_EQ(audio.kind, YMS_STREAM_AUDIO);
    EXPECT_EQ(audio.sampleRate, 44100);
    EXPECT_EQ(audio.bitRate, 705);

    // 1 min 30.50 s, no bit rate, a size made even, a language tag.
    const YMS_PROBE_RESULT older = Probe(Sample("probe-avi-old.txt"));
    // The duration is in milliseconds: 60000 for the minute and 30500 for the seconds.
    EXPECT_EQ(older.duration, 90500u);
    EXPECT_EQ(older.bitRate, 0);
    ASSERT_EQ(older.streams.size(), 2u);
    EXPECT_EQ(older.streams[0].width, 720);
    EXPECT_EQ(older.streams[0].height, 576);
    EXPECT_EQ(older.streams[0].frameRate, 15);
    EXPECT_EQ(older.streams[1].number, 1);
    EXPECT_EQ(older.streams[1].sampleRate, 11025);
}

TEST(ConverterProbe, LineRules)
{
    // One output line and the whole result expected from it. The width and height are compared
    // only when the line gives exactly one stream.
    struct Case
    {
        const char* line;
        uint32_t duration;
        int32_t bitRate;
        size_t streams;
        float width;
        float height;
    };
    // Times become milliseconds, so 01:00:00.00 is 3600000. An odd side moves to a neighbouring
    // even number, which may lie above or below: 719 becomes 720 and 577 becomes 576, while
    // 722x578 stays. If one side is 0, as in 0x240, neither side is set, but the stream still
    // counts. Values too large for their field stop at its maximum instead of wrapping round.
    const Case cases[] = {
        {"  Duration: N/A, bitrate: N/A", 0, 0, 0, 0, 0},
        {"  Duration: 00:01:30.50, start: 0.0, bitrate: 64 kb/s", 90500, 64, 0, 0, 0},
        {"  Duration: 01:00:00.00, bitrate: 8 kb/s", 3600000, 8, 0, 0, 0},
        {"Stream #0:0: Video: h264, 722x578, 25 tbr", 0, 0, 1, 722, 578},
        {"Stream #0:0: Video: h264, 719x577, 25 tbr", 0, 0, 1, 720, 576},
        // A codec name beginning with the letter sets no size.
        {"Stream #0:0: Video: xvid, 320x240", 0, 0, 1, 320, 240},
        {"Stream #0:0: Video: x264", 0, 0, 1, 0, 0},
        {"Stream #0:0: Video: h264, 0x240", 0, 0, 1, 0, 0},
        // A side beyond any integer is clamped, and made even within it.
        {"Stream #0:0: Video: h264, 99999999999x99999999999", 0, 0, 1, 2147483644.0f, 2147483644.0f},
        // Neither audio nor video: dropped.
        {"Stream #0:2: Data: none", 0, 0, 0, 0, 0},
        {"Stream #0:2: Subtitle: srt", 0, 0, 0, 0, 0},
        // Two streams on one line.
        {"Stream #0.0: Audio: mp3, 8000 Hz Stream #0.1: Video: mjpeg, 64x64", 0, 0, 2, 0, 0},
        {"", 0, 0, 0, 0, 0},
        {"Duration: ", 0, 0, 0, 0, 0},
        {"Duration: 99999999999:99:99999999999.9, bitrate: 99999999999 kb/s", UINT32_MAX, INT32_MAX, 0, 0, 0},
        // Seconds beyond any integer: as long as can be, or nothing.
        {"Duration: 8.88889e+31, bitrate: N/A", UINT32_MAX, 0, 0, 0, 0},
        {"Duration: 1:inf, bitrate: N/A", UINT32_MAX, 0, 0, 0, 0},
        {"Duration: -8.88889e+31, bitrate: N/A", 0, 0, 0, 0, 0},
        {"Duration: nan, bitrate: N/A", 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        // A fresh result for each case, since the parser adds to what it is given and streams of
        // an earlier case would be counted again.
        YMS_PROBE_RESULT result;
        YMSParseProbeLine(c.line, &result);
        EXPECT_EQ(result.duration, c.duration);
        EXPECT_EQ(result.bitRate, c.bitRate);
        ASSERT_EQ(result.streams.size(), c.streams);
        EXPECT_EQ(result.audioCount + result.videoCount, c.streams);
        if (c.streams == 1)
        {
            EXPECT_EQ(result.streams[0].width, c.width);
            EXPECT_EQ(result.streams[0].height, c.height);
        }
    }
}

// With two audio streams the choice is a real one. The test compares the choice made from the
// probe alone with the one read from a trial run's output.
TEST(ConverterProbe, TrialMappingPicksTheMappedStreams)
{
    YMS_PROBE_RESULT probe;
    YMSParseProbeLine("Stream #0:0: Audio: mp3, 44100 Hz", &probe);
    YMSParseProbeLine("Stream #0:1(eng): Audio: aac, 48000 Hz", &probe);
    ASSERT_EQ(probe.audioCount, 2u);
    // Without a trial the second of the two streams is taken. The number is also its index in the
    // probe's stream list.
    EXPECT_EQ(YMSChooseSingleStreams(probe).audio, 1);

    YMS_STREAM_CHOICE choice;
    bool seen = false;
    // Lines before the mapping, and the output's own streams after it, do
    // not choose.
    YMSParseMappingLine("  Stream #0:0 -> #0:0 (mp3)", probe, &seen, &choice);
    // A new choice holds -1 for both kinds, and the line above must leave it so because seen is
    // still false.
    EXPECT_EQ(choice.audio, -1);
    for (const std::string& line : Lines(Sample("mapping-new.txt")))
        YMSParseMappingLine(line, probe, &seen, &choice);
    // The sample has to contain the line that opens the mapping, or seen would stay false. Video
    // remains -1 because the probe holds no video stream.
    EXPECT_TRUE(seen);
    EXPECT_EQ(choice.audio, 1);
    EXPECT_EQ(choice.video, -1);
}

TEST(ConverterProgress, LineRules)
{
    // The percentage is -1 for a line that reports no time. The flag fallbackSet is what the
    // caller passes in, while failed and underflow are what the parser has to answer.
    struct Case
    {
        const char* line;
        uint32_t duration;
        bool fallbackSet;
        bool failed;
        bool underflow;
        int32_t percentage;
    };
    // The time is set against the duration in milliseconds: 1.20 s of 2000 gives 60. A time of
    // 3.00 s would be 150 and is held at 100, a negative one is held at 0, and N/A counts as 0,
    // not as -1. An underflow is a failure only while fallbackSet is false; once it is true, the
    // same line is read for its time like any other.
    const Case cases[] = {
        {"frame= 1 time=1.00 bitrate=1", 2000, false, false, false, 50},
        {"frame= 1 time=00:00:01.20 bitrate=1", 2000, false, false, false, 60},
        {"frame= 1 time=00:00:03.00 bitrate=1", 2000, false, false, false, 100},
        {"frame= 1 time=00:00:02.00", 2000, false, false, false, 100},
        {"frame= 1 time=-577014:32:22.77 bitrate=N/A", 2000, false, false, false, 0},
        {"frame= 1 time=N/A bitrate=N/A", 2000, false, false, false, 0},
        // Without a duration every time is 0 percent.
        {"frame= 1 time=00:00:01.00", 0, false, false, false, 0},
        {"Input #0, wav, from 'a.wav':", 2000, false, false, false, -1},
        {"[mpeg1video @ 0x1] buffer underflow i=0", 2000, false, true, true, -1},
        {"[mpeg1video @ 0x1] buffer underflow time=1.00", 2000, true, false, false, 50},
        {"a.xyz: Invalid data found when processing input", 2000, true, true, false, -1},
        {"Unknown format", 2000, false, true, false, -1},
        {"Unsupported codec for output stream", 2000, false, true, false, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        const YMS_PROGRESS_LINE out = YMSParseProgressLine(c.line, c.duration, c.fallbackSet);
        EXPECT_EQ(out.failed, c.failed);
        EXPECT_EQ(out.underflow, c.underflow);
        EXPECT_EQ(out.percentage, c.percentage);
    }
}

TEST(ConverterProgress, SamplesRiseTo100)
{
    for (const char* name : {"progress-new.txt", "progress-old.txt"})
    {
        SCOPED_TRACE(name);
        std::vector<int32_t> seen;
        // The duration of 2000 passed below is fixed for both samples, so a sample has to end at 2
        // seconds or later to reach 100.
        for (const std::string& line : Lines(Sample(name)))
        {
            const YMS_PROGRESS_LINE out = YMSParseProgressLine(line, 2000, false);
            EXPECT_FALSE(out.failed);
            // Lines without a time give -1 and are left out, as they would break the rising order.
            if (out.percentage >= 0)
                seen.push_back(out.percentage);
        }
        // Two values at least, so that the order means something and back() has an element to
        // return. Equal neighbours are allowed.
        ASSERT_GE(seen.size(), 2u);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_EQ(seen.back(), 100);
    }
}

// A carriage return, a line feed and the pair of both each end one line. The pair must not give an
// empty line between "one" and "two", even though its two bytes arrive in separate calls.
TEST(ConverterOutput, SplitsAtBothLineEndsAcrossChunks)
{
    YMSOutputLines reader;
    const std::string longLine(5000, 'a');
    std::vector<std::string> lines;
    const std::string output = "one\r\ntwo\r" + longLine + "\nend";
    // Byte by byte, so every line crosses chunks.
    for (char c : output)
        for (std::string& line : reader.Add(&c, 1))
            lines.push_back(line);
    for (std::string& line : reader.Finish())
        lines.push_back(line);
    // The text "end" has no line end, so it can come only from Finish. The 5000 characters must
    // arrive as one line, neither cut nor split.
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", longLine, "end"}));
    // Finish gives its rest once; a second call has nothing left.
    EXPECT_TRUE(reader.Finish().empty());
}

// Compares complete argument vectors, order included. No program is started, so none of the paths
// has to exist.
TEST(ConverterCommand, ArgumentVectors)
{
    YMS_MULTIMEDIA_STREAM_INFO video;
    video.kind = YMS_STREAM_VIDEO;
    video.width = 320;
    video.height = 240;
    video.frameRate = 15;
    // The second video and the second audio stream differ from the first ones only in their rate.
    // At 15 frames and 11025 Hz a conversion adds "-r 25" and "-ar 22050"; at 25 frames and 22050
    // Hz it adds neither.
    YMS_MULTIMEDIA_STREAM_INFO fastVideo = video;
    fastVideo.frameRate = 25;
    YMS_MULTIMEDIA_STREAM_INFO audio;
    audio.kind = YMS_STREAM_AUDIO;
    audio.sampleRate = 11025;
    YMS_MULTIMEDIA_STREAM_INFO fullAudio = audio;
    fullAudio.sampleRate = 22050;
    YMS_MULTIMEDIA_STREAM_INFO huge = video;
    // Even, and just above the largest accepted width of 8192, so the size alone is the reason for
    // the refusal.
    huge.width = 8194;

    const std::string ffmpeg = "/opt/yorel/system/gui_media/ffmpeg";
    // Quotes, "$(...)" and a leading "-" stay inside their one argument.
    const std::string source = "/home/t/-a\"$(touch x)\".avi";
    const std::string target = "/tmp/m/yorel_cache_0.mpeg";
    using C = YMSConverterCommand;
    // The requests are filled in by position. Of the two flags at the end, the first makes a trial
    // ask for a video frame instead of an audio one, and the second replaces the quality arguments
    // with the fixed bit rate. The stream pointers refer to the variables above, which must
    // outlive the table.
    struct Case
    {
        const char* name;
        YMS_CONVERTER_REQUEST request;
        Args expected;
    };
    // The options stand between the source and the target, because ffmpeg applies them to the file
    // named next. With "-y" it overwrites the target without asking. An empty vector is a refusal:
    // a preview without a size or with one too large, or a path that does not begin with "/". Such
    // a path could be taken for an option, as "-i.avi" shows.
    const Case cases[] = {
        {"probe", {C::Probe, ffmpeg, source, "", nullptr, nullptr, false, false}, {ffmpeg, "-i", source}},
        {"trial video",
         {C::Trial, ffmpeg, source, target, nullptr, nullptr, true, false},
         {ffmpeg, "-i", source, "-vframes", "1", "-y", target}},
        {"trial audio",
         {C::Trial, ffmpeg, source, "/tmp/t.mp3", nullptr, nullptr, false, false},
         {ffmpeg, "-i", source, "-aframes", "1", "-y", "/tmp/t.mp3"}},
        {"preview",
         {C::Preview, ffmpeg, source, "/tmp/p.png", &video, nullptr, true, false},
         {ffmpeg, "-i", source, "-r", "1", "-f", "image2", "-vframes", "1", "-pix_fmt", "rgb32", "-s", "320x240", "-y",
          "/tmp/p.png"}},
        {"preview without a size", {C::Preview, ffmpeg, source, "/tmp/p.png", nullptr, nullptr, true, false}, {}},
        {"preview too large", {C::Preview, ffmpeg, source, "/tmp/p.png", &huge, nullptr, true, false}, {}},
        {"convert slow video, low rate audio",
         {C::Convert, ffmpeg, source, target, &video, &audio, true, false},
         {ffmpeg, "-i", source, "-s", "320x240", "-r", "25", "-ar", "22050", "-q:v", "2", "-q:a", "2", "-y", target}},
        {"convert with the fixed bit rate",
         {C::Convert, ffmpeg, source, target, &fastVideo, &fullAudio, true, true},
         {ffmpeg, "-i", source, "-s", "320x240", "-b:v", "4000k", "-minrate", "4000k", "-maxrate", "4000k",
          "-bufsize", "1835k", "-y", target}},
        {"convert audio only",
         {C::Convert, ffmpeg, source, "/tmp/a.mp3", nullptr, &fullAudio, false, false},
         {ffmpeg, "-i", source, "-q:v", "2", "-q:a", "2", "-y", "/tmp/a.mp3"}},
        {"relative source", {C::Probe, ffmpeg, "-i.avi", "", nullptr, nullptr, false, false}, {}},
        {"relative target", {C::Trial, ffmpeg, source, "-y", nullptr, nullptr, false, false}, {}},
        {"relative program", {C::Probe, "ffmpeg", source, "", nullptr, nullptr, false, false}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(YMSConverterArguments(c.request), c.expected);
    }
}
} // namespace
