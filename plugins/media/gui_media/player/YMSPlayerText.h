// The slave-mode player's dealings with the outside program in text form:
// the argument vector of a run, the checks of an identify run's output and
// error, the rules for each line of a play run and the commands written
// back. No process, window or lock here, so every rule can be checked from
// a table of lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Clip kinds as the clip reports them.
constexpr int32_t YMS_PLAYER_KIND_AUDIO = 1;
constexpr int32_t YMS_PLAYER_KIND_VIDEO = 2;

// Process states of the controller.
constexpr int32_t YMS_PROCESS_IDLE = 0;
constexpr int32_t YMS_PROCESS_PLAYING = 3;
constexpr int32_t YMS_PROCESS_PAUSED = 5;
constexpr int32_t YMS_PROCESS_STOPPING = 6;
constexpr int32_t YMS_PROCESS_ENDED = 7;
constexpr int32_t YMS_PROCESS_FINISHED = 8;
constexpr int32_t YMS_PROCESS_FAILED = 9;

// Larger picture sides are refused: no window or buffer is made for them.
constexpr int32_t kYMSLargestVideoSide = 8192;

struct YMS_PLAYER_RUN
{
    std::string program;
    int32_t kind = YMS_PLAYER_KIND_AUDIO;
    // The off-screen window the program draws into; 0 while none exists.
    unsigned long window = 0;
    bool identify = false;
    // Whether the picture size is known (the identify run then shows two
    // frames).
    bool sizeKnown = false;
    bool codecFallback = false;
    std::string file;
};

// The argument vector, program first; empty when the program or the file
// is not an absolute path (so no file name is taken for an option).
std::vector<std::string> YMSPlayerArguments(const YMS_PLAYER_RUN& run);

// The identify run's error text: false when it names an unknown type or a
// missing codec; the incompatible-output text sets *codecFallback.
bool YMSCheckIdentifyErrors(const std::string& errors, bool* codecFallback);

struct YMS_IDENTIFY_RESULT
{
    // The last "VIDEO:" size read; 0 when none was. A size out of range is
    // counted in refusedSizes instead.
    int32_t width = 0;
    int32_t height = 0;
    int32_t refusedSizes = 0;
    bool seekableSeen = false;
    bool seekable = false;
};

// The identify run's output, split at "\n" (and "\r").
YMS_IDENTIFY_RESULT YMSParseIdentifyOutput(const std::string& output);

// What the play run has learned; written by the line rules.
struct YMS_PLAYER_STATUS
{
    int32_t kind = YMS_PLAYER_KIND_AUDIO;
    // Seconds; 0 until reported.
    float length = 0;
    // Percent of the length.
    uint32_t position = 0;
    bool seekable = false;
};

// What one line of a play run asks of the controller.
struct YMS_PLAYER_LINE_ACTION
{
    // False: the watch is removed.
    bool keep = true;
    // A state to set, -1 for none.
    int32_t state = -1;
    // Write "pausing_keep get_time_length\n".
    bool askLength = false;
    // Run the position request (it writes only while playing).
    bool requestPosition = false;
    // Ask the proxy to redraw (a new frame is there).
    bool redraw = false;
};

// One line of the program's output during a play run.
YMS_PLAYER_LINE_ACTION YMSParsePlayLine(const std::string& line, YMS_PLAYER_STATUS* status);

// One line of the program's error output: true when it ends the playback
// (the sound device is busy).
bool YMSIsBusyDeviceLine(const std::string& line);

// The position a seek to the seconds stores: percent of the length, 0 while
// the length is unknown.
uint32_t YMSSeekPosition(int32_t seconds, float length);
std::string YMSSeekCommand(int32_t seconds);
// Whole seconds, at least 1.
int32_t YMSDurationSeconds(float length);
// The position in whole seconds.
int32_t YMSPositionSeconds(uint32_t position, float length);

// Splits text at "\n" and "\r" into its non-empty lines.
std::vector<std::string> YMSSplitPlayerLines(const std::string& text);
