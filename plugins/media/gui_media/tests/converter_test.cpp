// The clip converter made directly: over the real program through the
// staged link, with clips made at test time, and over a stand-in script in
// the plug-in's folder that logs each run's arguments and answers with
// canned output.
#include <cstdlib>
#include <sstream>

#include "LogRingReader.h"
#include "MediaTestSupport.h"
#include "YorelTestSupport.h"
#include "clip/YMSMediaPictures.h"
#include "converter/YMSFFMpegConverterImpl.h"
#include "ygs/YGSGraphics.h"

namespace convertertest
{
using yoreltest::ReadFile;
using yoreltest::WriteFile;

// The percentages a converter reports, in order.
class ProgressLog final : public YOSEventListenerCallback
{
public:
    // The header's group and code are tested before the cast, as the record may be read as a
    // progress record only once its id says so. Events with another id leave the list as it was.
    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_RECORD* record = event->GetData();
        if (YOSEventGroup(record->id) == YMS_EVENT_GROUP_PROGRESS && YOSEventCode(record->id) == YMS_EVENT_PROGRESS)
            percentages.push_back(reinterpret_cast<const YMS_PROGRESS_EVENT_RECORD*>(record)->percentage);
    }
    // Nothing clears the list within a case, so a check after Convert also sees whatever an
    // earlier Analyse on the same listener reported.
    std::vector<uint32_t> percentages;
};

// A final newline adds no empty entry: "a\nb\n" gives two lines, and empty text gives none. Runs()
// relies on this, as its size is taken as the number of runs. Carriage returns stay in the line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class ConverterTest : public mediatest::MediaGraphicsTest
{
protected:
    // This must run before Program() is used, which builds its path from m_module. Both folders
    // are kept as string copies, so a later change to the environment does not move a case's
    // files.
    void PrepareInstallation() override
    {
        // GLib keeps the first test's temporary folder, which is gone now.
        g_mkdir_with_parents(g_get_tmp_dir(), 0700);
        m_module = mediatest::MakeOwnModuleFolder(m_installation);
        m_home = std::getenv("HOME");
    }
    // The listener is made after the base fixture is up, and TearDown releases it before the base
    // goes down. A failed assertion here keeps the case's body from running.
    void SetUp() override
    {
        mediatest::MediaGraphicsTest::SetUp();
        g_oEventFactory->CreateEventListener(&m_progress, 0, &m_listener);
        ASSERT_NE(m_listener.Get(), nullptr);
    }
    void TearDown() override
    {
        m_listener.Release();
        mediatest::MediaGraphicsTest::TearDown();
    }

    // The real program, through the link the build stages.
    void UseStagedProgram()
    {
        // symlink fails if the name is already taken, so a case calls this once and does not mix
        // it with UseStandIn, which writes to the same path. The link's target is not checked: a
        // missing program shows up only when it is run.
        ASSERT_EQ(::symlink((yoreltest::StageDir() + "/system/gui_media/ffmpeg").c_str(), Program().c_str()), 0);
    }
    // A stand-in answering its n-th run with outputs[n - 1]; each run's
    // arguments make one line of "runs".
    void UseStandIn(const std::vector<std::string>& outputs)
    {
        // Files count from 1 to match the script's n: outputs[0] becomes out-1.txt.
        for (size_t i = 0; i < outputs.size(); ++i)
            WriteFile(m_home + "/out-" + std::to_string(i + 1) + ".txt", outputs[i]);
        // The script counts the lines of "runs" before adding its own: with no file yet n is 1,
        // with one line there n is 2. A run beyond the prepared outputs is logged but prints
        // nothing. The exit status is 1 each time, so a case that expects success shows that
        // Convert judges by the output.
        WriteFile(Program(), "#!/bin/sh\nd='" + m_home +
                                 "'\nn=1\n[ -f \"$d/runs\" ] && n=$(($(wc -l < \"$d/runs\") + 1))\n"
                                 "printf '%s\\n' \"$*\" >> \"$d/runs\"\n"
                                 "[ -f \"$d/out-$n.txt\" ] && cat \"$d/out-$n.txt\"\nexit 1\n");
        ::chmod(Program().c_str(), 0700);
    }
    std::vector<std::string> Runs() { return Lines(ReadFile(m_home + "/runs")); }
    std::string Program() const { return m_module + "/ffmpeg"; }

    std::string MakeAvi() { return mediatest::MakeTestAvi(m_home + "/clip.avi"); }
    // The kinds of a file's streams as the program's own reader sees them.
    std::string StreamKinds(const std::string& path)
    {
        // Each stream gives one line with just its kind, in stream order, so a clip with picture
        // and sound reads "video\naudio\n".
        return yoreltest::RunTool("/usr/bin/ffprobe -v error -show_entries stream=codec_type -of csv=p=0 " +
                                  yoreltest::Quoted(path))
            .output;
    }
    // The size is asserted first because front() and back() need a filled list. The rise is
    // strict: 0, 50, 50, 100 would fail on the repeated 50.
    void ExpectRisingToHundred()
    {
        const std::vector<uint32_t>& seen = m_progress.percentages;
        ASSERT_GE(seen.size(), 2u);
        EXPECT_EQ(seen.front(), 0u);
        EXPECT_EQ(seen.back(), 100u);
        for (size_t i = 1; i < seen.size(); ++i)
            EXPECT_LT(seen[i - 1], seen[i]);
    }

    std::string m_module;
    std::string m_home;
    // Declared before m_listener and so destroyed after it, since the listener was created with
    // this object's address.
    ProgressLog m_progress;
    YDKPtr<YOSEventListener> m_listener;
};

TEST_F(ConverterTest, TheRealProgramProbesPreviewsAndConvertsAVideo)
{
    UseStagedProgram();
    const std::string avi = MakeAvi();
    yoreltest::ReadLogRing(100000);
    YMSFFMpegConverterImpl converter(yoreltest::Wide(avi).c_str(), m_listener);
    // Made while conversion is off: one line, and it works anyway.
    EXPECT_EQ(yoreltest::TextsFrom(yoreltest::ReadLogRing(100000), "YMSFFMpegConverterCommonImpl"),
              (std::vector<std::string>{"Attempt to use YMSFFMpegConverter when clip conversion is not available."}));

    int32_t type = 0;
    YDKPtr<YGSBitmapImage> preview;
    ASSERT_TRUE(converter.Analyse(&type, &preview));
    EXPECT_EQ(type, YMS_CONVERTER_VIDEO);
    EXPECT_EQ(converter.GetDuration(), 2000u);
    const YMS_PROBE_RESULT& probe = converter.GetProbe();
    EXPECT_EQ(probe.videoCount, 1);
    EXPECT_EQ(probe.audioCount, 1);
    ASSERT_EQ(probe.streams.size(), 2u);
    EXPECT_EQ(probe.streams[0].width, 320);
    EXPECT_EQ(probe.streams[0].height, 240);
    EXPECT_EQ(probe.streams[1].sampleRate, 22050);
    EXPECT_EQ(converter.GetChoice().video, 0);
    // The choice is an index over all streams, not over the sounds: the one sound is stream 1.
    EXPECT_EQ(converter.GetChoice().audio, 1);

    // The first frame, red, at the stream's size; its PNG is gone.
    ASSERT_FALSE(preview.IsNull());
    ASSERT_EQ(preview->GetWidth(), 320u);
    ASSERT_EQ(preview->GetHeight(), 240u);
    // Four bytes a pixel, with no padding between rows: 320 * 240 * 4 = 307200 bytes.
    std::vector<uint8_t> pixels(320 * 240 * 4);
    ASSERT_TRUE(preview->GetPixelData(pixels.data()));
    // The first pixel, the middle one (120 * 320 + 160 = 38560) and the last (76799), so a picture
    // that is only partly filled or shifted is noticed.
    for (size_t at : {size_t{0}, size_t{120 * 320 + 160}, size_t{320 * 240 - 1}})
    {
        // The bytes run blue, green, red. A margin of 8 on each allows for lossy coding of the
        // clip.
        EXPECT_LE(pixels[at * 4 + 0], 8) << at;
        EXPECT_LE(pixels[at * 4 + 1], 8) << at;
        EXPECT_GE(pixels[at * 4 + 2], 247) << at;
    }
    EXPECT_TRUE(yoreltest::FolderNames(mediatest::CacheDir()).empty());

    const std::string target = m_home + "/clip.mpeg";
    EXPECT_TRUE(converter.Convert(yoreltest::Wide(target).c_str()));
    ExpectRisingToHundred();
    EXPECT_EQ(StreamKinds(target), "video\naudio\n");
}

TEST_F(ConverterTest, ASoundWhoseNameHoldsShellTextConvertsAndRunsNothing)
{
    UseStagedProgram();
    // Inside double quotes a shell would still expand $(touch x), and the quote in the name would
    // end a simple quoting early.
    const std::string wav = m_home + "/a\"$(touch x)\".wav";
    WriteFile(wav, mediatest::PythonWav(1000, 440));
    YMSFFMpegConverterImpl converter(yoreltest::Wide(wav).c_str(), m_listener);
    int32_t type = 0;
    YDKPtr<YGSBitmapImage> preview;
    ASSERT_TRUE(converter.Analyse(&type, &preview));
    EXPECT_EQ(type, YMS_CONVERTER_AUDIO);
    EXPECT_EQ(converter.GetDuration(), 1000u);
    // A sound's preview is the loudspeaker.
    ASSERT_FALSE(preview.IsNull());
    EXPECT_EQ(preview->GetWidth(), kYMSLoudspeakerSize);

    const std::string target = m_home + "/a.mp3";
    EXPECT_TRUE(converter.Convert(yoreltest::Wide(target).c_str()));
    ExpectRisingToHundred();
    EXPECT_EQ(StreamKinds(target), "audio\n");
    // A command run from the test's working directory would leave x there; the next check covers
    // one run in the home folder.
    EXPECT_NE(::access("x", F_OK), 0);
    EXPECT_NE(::access((m_home + "/x").c_str(), F_OK), 0);
}

TEST_F(ConverterTest, AFileThatIsNoMediaFailsWithoutProgress)
{
    UseStagedProgram();
    const std::string text = m_home + "/notes.wav";
    WriteFile(text, "not a sound at all\n");
    YMSFFMpegConverterImpl converter(yoreltest::Wide(text).c_str(), m_listener);
    int32_t type = 0;
    EXPECT_FALSE(converter.Analyse(&type, nullptr));
    EXPECT_EQ(type, YMS_CONVERTER_UNKNOWN);
    EXPECT_FALSE(converter.Convert(yoreltest::Wide(m_home + "/out.mp3").c_str()));
    // Not even the opening 0 is reported when the probe finds no stream, unlike a conversion that
    // starts and then fails, which still ends at 100.
    EXPECT_TRUE(m_progress.percentages.empty());
}

// Each case: the stand-in's outputs run by run, whether Convert succeeds,
// and a fragment each listed run's arguments must hold.
struct StandInCase
{
    const char* name;
    std::vector<std::string> outputs;
    bool converts;
    // Counts every start of the program, the probe included.
    size_t runs;
    // The first number is the run, counted from 1 as in the script; the test subtracts 1 to index
    // the log.
    std::vector<std::pair<size_t, std::string>> fragments;
    std::vector<uint32_t> progress;
};

class ConverterStandInTest : public ConverterTest, public ::testing::WithParamInterface<StandInCase>
{
};

// Two sounds and no picture, so the probe alone leaves open which to take, and a trial run comes
// between probe and conversion.
const char kTwoSounds[] = "Input #0, matroska, from 'x':\n"
                          "  Duration: 00:00:04.00, start: 0.000000, bitrate: 256 kb/s\n"
                          "  Stream #0:0(eng): Audio: mp3, 44100 Hz, stereo, fltp, 128 kb/s\n"
                          "  Stream #0:1(ger): Audio: pcm_s16le, 11025 Hz, mono, s16, 176 kb/s\n";
const char kTrialPicksTheSecond[] = "Stream mapping:\n"
                                    "  Stream #0:1 -> #0:0 (pcm_s16le (native) -> mp3 (libmp3lame))\n"
                                    "Output #0, mp3, to 'y':\n"
                                    "  Stream #0:0: Audio: mp3, 22050 Hz, mono, s16p\n";
// Ten seconds long, so a time of 2.00 is reported as 20, 5.00 as 50 and 10.00 as 100.
const char kOneSound[] = "  Duration: 00:00:10.00, start: 0.000000, bitrate: 705 kb/s\n"
                         "  Stream #0:0: Audio: pcm_s16le, 44100 Hz, mono, s16, 705 kb/s\n";
// With no length there is nothing to divide by: the times 1.00 and 3.00 give no percentage, and
// just 0 and 100 remain.
const char kUnknownLength[] = "  Duration: N/A, bitrate: N/A\n"
                              "  Stream #0:0: Audio: pcm_s16le, 44100 Hz, mono, s16, 705 kb/s\n";

// Initialisers follow the field order of StandInCase. In the underflow case the repeated run
// carries on from 20 to 50 and does not report 0 again. In the unknown format case Convert fails,
// yet progress still closes with 100.
const StandInCase kStandInCases[] = {
    {"TwoSoundsAreChosenByAnAudioTrial",
     {kTwoSounds, kTrialPicksTheSecond, "size= 1kB time=00:00:04.00 bitrate= 1kbits/s\r"},
     true,
     3,
     {{2, "-aframes 1 -y "}, {2, ".mp3"}, {3, "-ar 22050"}},
     {0, 100}},
    {"SlowVideoAndLowSampleRateAreRaised",
     {std::string(), "frame= 20 time=00:00:45.25 bitrate=1k\rframe= 40 time=00:01:30.50 bitrate=1k\r"},
     true,
     2,
     {{2, "-s 720x576 -r 25 -ar 22050 -q:v 2 -q:a 2 -y "}},
     {0, 50, 100}},
    {"BufferUnderflowRunsOnceMoreAtAFixedRate",
     {kOneSound, "time=00:00:02.00 \n[mpeg @ 0x1] buffer underflow st=0\n", "time=00:00:05.00 \rtime=00:00:10.00\r"},
     true,
     3,
     {{2, "-q:v 2"}, {3, "-b:v 4000k -minrate 4000k -maxrate 4000k -bufsize 1835k -y "}},
     {0, 20, 50, 100}},
    {"UnknownFormatFailsWithProgressEndingAtHundred",
     {kOneSound, "time=00:00:05.00 \r[NULL @ 0x1] Unable to find a suitable output format: Unknown format\n"},
     false,
     2,
     {},
     {0, 50, 100}},
    {"AnUnknownLengthReportsNothingBetween",
     {kUnknownLength, "time=00:00:01.00 \rtime=00:00:03.00 \r"},
     true,
     2,
     {},
     {0, 100}},
};

TEST_P(ConverterStandInTest, RunsAsTheOutputSays)
{
    // A copy, because the parameter is const and an empty first output is replaced here by the
    // recorded probe text from the data folder.
    StandInCase test = GetParam();
    if (test.outputs[0].empty())
        test.outputs[0] = ReadFile(std::string(CONVERTER_TEST_DATA) + "/probe-avi-old.txt");
    UseStandIn(test.outputs);
    const std::string source = m_home + "/source.avi";
    WriteFile(source, "bytes");
    YMSFFMpegConverterImpl converter(yoreltest::Wide(source).c_str(), m_listener);
    // Analyse is not called first: Convert does the probe itself, which is why the first logged
    // run holds nothing but "-i" and the source.
    EXPECT_EQ(converter.Convert(yoreltest::Wide(m_home + "/target.mpeg").c_str()), test.converts);
    const std::vector<std::string> runs = Runs();
    // Asserted, since the checks below index into the list by run number.
    ASSERT_EQ(runs.size(), test.runs);
    EXPECT_EQ(runs[0], "-i " + source);
    for (const auto& fragment : test.fragments)
        EXPECT_TRUE(Has(runs[fragment.first - 1], fragment.second)) << runs[fragment.first - 1];
    EXPECT_EQ(m_progress.percentages, test.progress);
}

// The case's name becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ConverterStandInTest, ::testing::ValuesIn(kStandInCases),
                         [](const ::testing::TestParamInfo<StandInCase>& info) { return info.param.name; });
} // namespace convertertest
