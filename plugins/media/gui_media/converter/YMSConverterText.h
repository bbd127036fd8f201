// The media converter's dealings with the outside program in text form:
// the argument vectors it starts the program with and the parsers of what
// the program writes (probe, trial mapping, progress). No process and no
// module state here, so every rule can be checked from a table of lines.
//
// Paths and lines are UTF-8. The program gets one argument per element and
// no shell sees them; paths must be absolute so no file name is taken for
// an option.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One stream of the probed file, in the order of the output; fields no part
// of its line sets stay 0.
struct YMS_MULTIMEDIA_STREAM_INFO
{
    int32_t number = 0;
    // YMS_STREAM_AUDIO or YMS_STREAM_VIDEO.
    int32_t kind = 0;
    int32_t sampleRate = 0;
    int32_t bitRate = 0;
    float frameRate = 0;
    float width = 0;
    float height = 0;
};

constexpr int32_t YMS_STREAM_AUDIO = 1;
constexpr int32_t YMS_STREAM_VIDEO = 2;

// What the probe run has read so far.
struct YMS_PROBE_RESULT
{
    // Milliseconds; 0 for "N/A".
    uint32_t duration = 0;
    // Kilobits per second; 0 for "N/A".
    int32_t bitRate = 0;
    std::vector<YMS_MULTIMEDIA_STREAM_INFO> streams;
    uint16_t audioCount = 0;
    uint16_t videoCount = 0;
};

// The program's newer stream labels ("Stream #0:1(eng)") in the older form
// the rules read ("Stream #0.1(eng)").
std::string YMSNormaliseStreamLabels(const std::string& line);

// One line of the probe's output (labels normalised here).
void YMSParseProbeLine(const std::string& line, YMS_PROBE_RESULT* result);

// One stream text beginning with "Stream #0."; false when it is neither
// audio nor video (the record is then dropped).
bool YMSParseStreamText(const std::string& text, YMS_MULTIMEDIA_STREAM_INFO* stream);

// A duration text "h:m:s.frac" in milliseconds (seconds truncated).
uint32_t YMSParseDurationText(const std::string& text);

// The streams to convert: positions in the stream array, -1 for none.
struct YMS_STREAM_CHOICE
{
    int32_t video = -1;
    int32_t audio = -1;
};

// The choice without a trial: the last video and the last audio stream.
YMS_STREAM_CHOICE YMSChooseSingleStreams(const YMS_PROBE_RESULT& probe);

// One line of a trial conversion; *mappingSeen carries "Stream mapping:"
// from line to line.
void YMSParseMappingLine(const std::string& line, const YMS_PROBE_RESULT& probe, bool* mappingSeen,
                         YMS_STREAM_CHOICE* choice);

// What one line of a conversion run says.
struct YMS_PROGRESS_LINE
{
    // The run has failed; the reading ends.
    bool failed = false;
    // The failure is the program's "buffer underflow": a second run with a
    // fixed bit rate may mend it.
    bool underflow = false;
    // A percentage 0..100 when the line carries "time=", else -1.
    int32_t percentage = -1;
};

// One line of a conversion run; fallbackSet tells whether the fixed bit
// rate is in use already (then "buffer underflow" is no failure).
YMS_PROGRESS_LINE YMSParseProgressLine(const std::string& line, uint32_t duration, bool fallbackSet);

// Splits the program's output into lines at "\n" and at "\r" (progress
// lines end with the latter); a line of any length arrives whole.
class YMSOutputLines
{
public:
    // Adds bytes; hands out every line they complete, without its ending;
    // empty lines are skipped.
    std::vector<std::string> Add(const char* data, size_t size);
    // The rest after the output has ended, as one line when not empty.
    std::vector<std::string> Finish();

private:
    std::string m_pending;
};

// The four commands of the converter.
enum class YMSConverterCommand
{
    Probe,
    Trial,
    Preview,
    Convert,
};

struct YMS_CONVERTER_REQUEST
{
    YMSConverterCommand command = YMSConverterCommand::Probe;
    std::string program;
    std::string source;
    // The trial, preview or target file; unused by the probe.
    std::string target;
    // The stream the size, frame rate and sample rate come from; none when
    // the file has no such stream.
    const YMS_MULTIMEDIA_STREAM_INFO* video = nullptr;
    const YMS_MULTIMEDIA_STREAM_INFO* audio = nullptr;
    // Trial: whether the file has a video stream.
    bool hasVideo = false;
    // Convert: the fixed bit rate in place of the quality options.
    bool bitRateFallback = false;
};

// The argument vector, program first; empty when the program, the source or
// a needed target is not an absolute path, or the preview lacks a picture
// size.
std::vector<std::string> YMSConverterArguments(const YMS_CONVERTER_REQUEST& request);
