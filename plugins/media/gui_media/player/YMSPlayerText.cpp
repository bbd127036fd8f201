/*
 * Turns the settings of a run into an argument vector and the outside program's output lines into
 * results, states and requests. The functions keep no state of their own: a play run's knowledge
 * lives in the caller's YMS_PLAYER_STATUS, which YMSParsePlayLine updates line by line. A length
 * of 0 there means not yet known, and both the line rules and the seek arithmetic depend on that.
 * Positions are kept as whole percents and turned into seconds with the length.
 */
#include "player/YMSPlayerText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "YMSMediaText.h"

namespace playertext
{
bool PlausibleSide(int64_t side)
{
    return side >= 1 && side <= kYMSLargestVideoSide;
}

// "%f" of the rest; 0 when it holds no number or one that is not finite.
float LeadingFloat(const char* text)
{
    // Negative numbers give 0 as well. As 0 stands for an unknown length, a useless report leaves
    // the way open for a later one.
    const float value = std::strtof(text, nullptr);
    return std::isfinite(value) && value > 0 ? value : 0;
}
// "VIDEO: %s %dx%d" after its label: a codec word, then the size;
// numbers beyond 32 bits stay large instead of overflowing.
bool ScanVideoLine(const char* text, int64_t* width, int64_t* height)
{
    auto blanks = [&text] {
        while (*text == ' ' || *text == '\t')
            ++text;
    };
    // Reads an optional sign and digits, and fails without a digit, so a lone "-" is no number.
    auto number = [&text](int64_t* value) {
        const char* start = text;
        const bool negative = *text == '-' || *text == '+' ? *text++ == '-' : false;
        int64_t total = 0;
        while (*text >= '0' && *text <= '9')
        {
            // Growth stops once the total reaches 2^40, far inside 64 bits, yet the remaining
            // digits are still consumed so that the "x" after them is found.
            if (total < INT64_C(1) << 40)
                total = total * 10 + (*text - '0');
            ++text;
        }
        *value = negative ? -total : total;
        return text > start && (text[-1] >= '0' && text[-1] <= '9');
    };
    blanks();
    if (*text == 0)
        return false;
    // The first word is skipped unread: " [MPG2] 720x576" gives 720 and 576, while " 720x576"
    // alone fails because the size is taken for the codec.
    while (*text != 0 && *text != ' ' && *text != '\t')
        ++text;
    blanks();
    if (!number(width) || *text != 'x')
        return false;
    ++text;
    return number(height);
}

// Rounded to whole numbers and kept inside 0..INT32_MAX, so no rounding of
// a huge or odd value overflows.
int32_t RoundInRange(double value)
{
    // Written as a negation so that NaN, which fails every comparison, also ends as 0.
    if (!(value > 0))
        return 0;
    if (value >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    return static_cast<int32_t>(std::lround(value));
}
} // namespace playertext

using namespace playertext;

std::vector<std::string> YMSSplitPlayerLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // start may equal the size after a final line break; substr then gives an empty string, which
    // is dropped. The "\r\n" pair likewise yields an empty piece between its two characters.
    while (start <= text.size())
    {
        const size_t end = text.find_first_of("\r\n", start);
        const std::string line = text.substr(start, end - start);
        if (!line.empty())
            lines.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> YMSPlayerArguments(const YMS_PLAYER_RUN& run)
{
    if (!YMSIsAbsolutePath(run.program) || !YMSIsAbsolutePath(run.file))
        return {};
    // Play runs get -identify too; YMSParsePlayLine reads the ID_ lines it brings.
    std::vector<std::string> args = {run.program, "-slave", "-noconsolecontrols", "-nolirc", "-identify"};
    const bool video = run.kind != YMS_PLAYER_KIND_AUDIO;
    // The program draws into an off-screen window of ours, or nowhere
    // while the picture size is unknown.
    if (video && run.window != 0)
        args.insert(args.end(), {"-vo", "x11", "-wid", std::to_string(run.window)});
    else if (video)
        args.insert(args.end(), {"-vo", "null"});
    // An identify run shows two frames or none and ignores codecFallback, which matters to play
    // runs alone.
    if (run.identify)
    {
        args.insert(args.end(), {"-frames", run.sizeKnown ? "2" : "0"});
        if (video)
            args.push_back("-nosound");
    }
    else if (run.codecFallback)
    {
        args.insert(args.end(), {"-vfm", "xanim,ffmpeg,dshow,vfw"});
    }
    args.push_back(run.file);
    return args;
}

// *codecFallback is set but never cleared, so the caller must initialise it. It may already be
// true when a later line makes the answer false.
bool YMSCheckIdentifyErrors(const std::string& errors, bool* codecFallback)
{
    for (const std::string& line : YMSSplitPlayerLines(errors))
    {
        if (YMSContains(line, "is of an unknown type") || YMSContains(line, "ERROR: Could not open required DirectShow codec"))
            return false;
        if (YMSContains(line, "The selected video_out device is incompatible with this codec.") &&
            codecFallback != nullptr)
            *codecFallback = true;
    }
    return true;
}

YMS_IDENTIFY_RESULT YMSParseIdentifyOutput(const std::string& output)
{
    YMS_IDENTIFY_RESULT result;
    for (const std::string& line : YMSSplitPlayerLines(output))
    {
        const size_t video = line.find("VIDEO:");
        if (video != std::string::npos)
        {
            int64_t width = 0, height = 0;
            if (ScanVideoLine(line.c_str() + video + 6, &width, &height))
            {
                // A refused size leaves an earlier good one in place: 720x576 followed by 9000x100
                // keeps 720x576 and counts one refusal.
                if (PlausibleSide(width) && PlausibleSide(height))
                {
                    result.width = static_cast<int32_t>(width);
                    result.height = static_cast<int32_t>(height);
                }
                else
                {
                    ++result.refusedSizes;
                }
            }
            continue;
        }
        if (YMSContains(line, "ID_LENGTH"))
            continue;
        const size_t id = line.find("ID_SEEKABLE=");
        int64_t seekable = 0;
        if (id != std::string::npos)
        {
            const char* value = line.c_str() + id + 12;
            char* end = nullptr;
            seekable = std::strtoll(value, &end, 10);
            // Without a number after the label seekableSeen stays false, so the caller can tell
            // "not reported" from "not seekable".
            if (end != value)
            {
                result.seekableSeen = true;
                result.seekable = seekable != 0;
            }
        }
    }
    return result;
}

// The first matching rule decides and the others are not tried; a line that matches none gives the
// default action, which keeps the watch and asks for nothing. status must not be null.
YMS_PLAYER_LINE_ACTION YMSParsePlayLine(const std::string& line, YMS_PLAYER_STATUS* status)
{
    YMS_PLAYER_LINE_ACTION action;
    if (YMSStartsWith(line, "ID_SIGNAL"))
    {
        action.state = YMS_PROCESS_ENDED;
        action.keep = false;
    }
    else if (YMSStartsWith(line, "draw_image"))
    {
        action.requestPosition = true;
        action.redraw = true;
    }
    else if (status->length == 0 && YMSStartsWith(line, "ID_LENGTH="))
    {
        status->length = LeadingFloat(line.c_str() + 10);
    }
    else if (status->length == 0 && YMSStartsWith(line, "ANS_LENGTH="))
    {
        status->length = LeadingFloat(line.c_str() + 11);
    }
    else if (YMSStartsWith(line, "ANS_PERCENT_POSITION="))
    {
        const long value = std::strtol(line.c_str() + 21, nullptr, 10);
        // Clamped before the cast, so -5 becomes 0 instead of a huge unsigned number, and 140
        // becomes 100.
        status->position = static_cast<uint32_t>(value < 0 ? 0 : value > 100 ? 100 : value);
    }
    else if (YMSStartsWith(line, "ID_SEEKABLE="))
    {
        status->seekable = line.size() > 12 && line[12] == '1';
    }
    else if (YMSStartsWith(line, "(End of file)") || YMSContains(line, "Quit"))
    {
        action.state = YMS_PROCESS_ENDED;
        action.keep = false;
    }
    else if (YMSStartsWith(line, "A:"))
    {
        // Asked again with each such line until a length has arrived.
        action.askLength = status->length == 0;
        action.requestPosition = true;
        // A video's status line comes with each frame the window shows.
        action.redraw = status->kind != YMS_PLAYER_KIND_AUDIO;
    }
    else if (YMSStartsWith(line, "V:") && status->kind != YMS_PLAYER_KIND_AUDIO)
    {
        action.requestPosition = true;
        action.redraw = true;
    }
    return action;
}

bool YMSIsBusyDeviceLine(const std::string& line)
{
    return YMSContains(line, "Can't open audio device") && YMSContains(line, "Device or resource busy");
}

uint32_t YMSSeekPosition(int32_t seconds, float length)
{
    // Keeps a zero or NaN length out of the division. Otherwise 30 seconds of 120 give 25.
    if (!(length > 0))
        return 0;
    return static_cast<uint32_t>(RoundInRange(static_cast<double>(seconds) * 100.0 / length));
}

std::string YMSSeekCommand(int32_t seconds)
{
    // The command carries seconds, not the percent YMSSeekPosition stores; the newline ends it.
    return "pausing_keep seek " + std::to_string(seconds) + " 2\n";
}

int32_t YMSDurationSeconds(float length)
{
    const int32_t seconds = RoundInRange(length);
    // An unknown length of 0 also gives 1, so the answer does not show whether the length is
    // known.
    return seconds < 1 ? 1 : seconds;
}

int32_t YMSPositionSeconds(uint32_t position, float length)
{
    // Undoes YMSSeekPosition only to the nearest percent: in a clip of 7200 seconds, a seek to 100
    // is stored as 1 and read back as 72.
    return RoundInRange(static_cast<double>(position) * length / 100.0);
}
