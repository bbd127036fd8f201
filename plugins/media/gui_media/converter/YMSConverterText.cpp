/*
 * Turns requests into argument vectors and output lines into records, working only on what the
 * caller passes in and, in YMSOutputLines, on the unfinished line. Probe lines fill a
 * YMS_PROBE_RESULT, from whose stream array the two choice functions pick positions, by kind alone
 * or from a trial's mapping lines. Progress lines are measured against the probed duration. Labels
 * are brought to the "Stream #0." form before any search, since the searches know only that one.
 */
#include "converter/YMSConverterText.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "YMSMediaText.h"

namespace
{
const char kStreamLabel[] = "Stream #0.";
const size_t kStreamLabelLength = sizeof(kStreamLabel) - 1;

// Larger picture sides are refused: no preview command is built for them.
constexpr int kLargestSide = 8192;

// The "%d" at the start of a text (0 when it holds no number); a value
// beyond 32 bits is clamped so no conversion overflows.
int32_t LeadingInt(const char* text)
{
    // strtoll skips blanks, stops at the first character that is no digit and saturates at its own
    // limits, so "44100 Hz" gives 44100 and "1(eng)" gives 1.
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

double LeadingDouble(const char* text)
{
    return std::strtod(text, nullptr);
}

// w mod 4 = 1 gives w - 1, w mod 4 = 3 gives w + 1: the size the target
// codecs accept. The largest side, with no integer above it, goes down to
// the multiple of 4 below it.
int32_t MakeEven(int32_t side)
{
    // 321 becomes 320, 323 becomes 324 and 322 stays. A negative side has no positive remainder
    // and comes back unchanged.
    switch (side % 4)
    {
    case 1:
        return side - 1;
    case 3:
        return side < INT32_MAX ? side + 1 : side - 3;
    default:
        return side;
    }
}

bool AllDigits(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The picture part "320x240 [SAR 1": digits, "x", a number.
void ParseSize(const std::string& part, YMS_MULTIMEDIA_STREAM_INFO* stream)
{
    // "640x481 [SAR 1" gives 640 by 480. The digits test turns away other parts with an "x" in
    // them, such as a codec name followed by a hexadecimal tag. Both sides are stored together or
    // not at all, so after a refused part a later one can still supply the size.
    const size_t cross = part.find('x');
    if (!AllDigits(part.substr(0, cross)))
        return;
    int32_t w = LeadingInt(part.c_str());
    if (w == 0)
        return;
    w = MakeEven(w);
    int32_t h = LeadingInt(part.c_str() + cross + 1);
    if (h == 0)
        return;
    h = MakeEven(h);
    stream->width = static_cast<float>(w);
    stream->height = static_cast<float>(h);
}

std::string WithoutLeadingBlanks(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : text.substr(first);
}

std::string Size(const YMS_MULTIMEDIA_STREAM_INFO& video)
{
    return std::to_string(static_cast<int32_t>(video.width)) + "x" +
           std::to_string(static_cast<int32_t>(video.height));
}

bool PlausibleSize(const YMS_MULTIMEDIA_STREAM_INFO& video)
{
    // A stream whose line held no size still has 0 by 0 and fails here, as does a negative side.
    return video.width >= 1 && video.height >= 1 && video.width <= kLargestSide && video.height <= kLargestSide;
}
} // namespace

std::string YMSNormaliseStreamLabels(const std::string& line)
{
    std::string out = line;
    const char newer[] = "Stream #0:";
    // sizeof counts the closing NUL, so 11 - 2 = 9 is the index of the colon. One character
    // replaces another, so positions stay valid while the search goes on.
    for (size_t at = out.find(newer); at != std::string::npos; at = out.find(newer, at + 1))
        out[at + sizeof(newer) - 2] = '.';
    return out;
}

uint32_t YMSParseDurationText(const std::string& text)
{
    // Hours, minutes, seconds from the right, so "1.20" alone is seconds.
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        const size_t colon = text.find(':', start);
        // Without a further colon, npos - start is still larger than the rest, and substr takes
        // everything up to the end. The other splitting code in this file relies on the same
        // arithmetic.
        parts.push_back(text.substr(start, colon - start));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    // "00:01:02.50" adds 0, 60000 and 2500 to give 62500. The sum is a double because hours
    // clamped to 32 bits and multiplied by 3600000 would overflow an integer. Parts left of the
    // hours are ignored.
    double total = 0;
    if (parts.size() >= 3)
        total += LeadingInt(parts[parts.size() - 3].c_str()) * 3600000.0;
    if (parts.size() >= 2)
        total += LeadingInt(parts[parts.size() - 2].c_str()) * 60000.0;
    // Whole milliseconds; trunc keeps a time beyond any integer (or not a
    // number) as it is for the checks below.
    total += std::trunc(LeadingDouble(parts.back().c_str()) * 1000);
    // Written as a negation so that "not a number", which strtod can return, also ends as 0; a
    // plain total <= 0 would let it through to the cast.
    if (!(total > 0))
        return 0;
    // Converting a double that does not fit into uint32_t is undefined, so the limit must be
    // tested before the cast.
    if (total >= 4294967295.0)
        return UINT32_MAX;
    return static_cast<uint32_t>(total);
}

bool YMSParseStreamText(const std::string& text, YMS_MULTIMEDIA_STREAM_INFO* stream)
{
    *stream = YMS_MULTIMEDIA_STREAM_INFO{};
    size_t start = 0;
    for (;;)
    {
        // "Stream #0.1(eng): Audio: mp3, 44100 Hz, stereo, 128 kb/s" falls into six parts, which
        // set number 1, the audio kind, the rate 44100 and the bit rate 128; "mp3" and "stereo"
        // match nothing. The order of the tests matters: the label goes first, so an "x" in a
        // stream id beside it is not tried as a size, and the size goes last and only while none
        // is known.
        const size_t end = text.find_first_of(":,", start);
        // The blank after a comma has to go, because AllDigits accepts digits only and would
        // refuse " 640x480".
        const std::string part = WithoutLeadingBlanks(text.substr(start, end - start));
        const size_t label = part.find(kStreamLabel);
        if (label != std::string::npos)
            stream->number = LeadingInt(part.c_str() + label + kStreamLabelLength);
        else if (YMSContains(part, "Audio"))
            stream->kind = YMS_STREAM_AUDIO;
        else if (YMSContains(part, "Video"))
            stream->kind = YMS_STREAM_VIDEO;
        else if (YMSContains(part, " Hz"))
            stream->sampleRate = LeadingInt(part.c_str());
        else if (YMSContains(part, " kb/s"))
            stream->bitRate = LeadingInt(part.c_str());
        else if (YMSContains(part, " tbr"))
            stream->frameRate = static_cast<float>(LeadingDouble(part.c_str()));
        else if (YMSContains(part, "x") && stream->width == 0 && stream->height == 0)
            ParseSize(part, stream);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return stream->kind == YMS_STREAM_AUDIO || stream->kind == YMS_STREAM_VIDEO;
}

// Adds to the result from line to line, both the streams and the duration, so a probe must begin
// with an empty YMS_PROBE_RESULT.
void YMSParseProbeLine(const std::string& raw, YMS_PROBE_RESULT* result)
{
    const std::string line = YMSNormaliseStreamLabels(raw);
    size_t position = 0;
    const size_t duration = line.find("Duration: ");
    if (duration != std::string::npos)
    {
        // The length of "Duration: " is 10. From here position only moves forward, so the bit rate
        // and the stream labels are looked for behind the duration on the same line.
        position = duration + 10;
        if (line.compare(position, 3, "N/A") == 0)
        {
            result->duration = 0;
            position += 3;
        }
        else
        {
            const size_t comma = line.find(',', position);
            result->duration += YMSParseDurationText(line.substr(position, comma - position));
            position = comma == std::string::npos ? line.size() : comma + 1;
        }
    }
    const size_t bitRate = line.find("bitrate: ", position);
    if (bitRate != std::string::npos)
    {
        const size_t value = bitRate + 9;
        result->bitRate = line.compare(value, 3, "N/A") == 0 ? 0 : LeadingInt(line.c_str() + value);
    }
    // One line may hold several labels; each stream's text runs up to the next label or the end of
    // the line.
    for (size_t at = line.find(kStreamLabel, position); at != std::string::npos;)
    {
        const size_t next = line.find(kStreamLabel, at + kStreamLabelLength);
        YMS_MULTIMEDIA_STREAM_INFO stream;
        if (YMSParseStreamText(line.substr(at, next - at), &stream))
        {
            result->streams.push_back(stream);
            // The counts stop at 65535 instead of wrapping to 0, which would read as a file
            // without such streams.
            uint16_t& count = stream.kind == YMS_STREAM_VIDEO ? result->videoCount : result->audioCount;
            if (count < UINT16_MAX)
                ++count;
        }
        at = next;
    }
}

YMS_STREAM_CHOICE YMSChooseSingleStreams(const YMS_PROBE_RESULT& probe)
{
    YMS_STREAM_CHOICE choice;
    // No early exit: a later stream of the same kind overwrites the earlier one, which makes the
    // last one win.
    for (size_t i = 0; i < probe.streams.size(); ++i)
    {
        if (probe.streams[i].kind == YMS_STREAM_VIDEO)
            choice.video = static_cast<int32_t>(i);
        else if (probe.streams[i].kind == YMS_STREAM_AUDIO)
            choice.audio = static_cast<int32_t>(i);
    }
    return choice;
}

void YMSParseMappingLine(const std::string& raw, const YMS_PROBE_RESULT& probe, bool* mappingSeen,
                         YMS_STREAM_CHOICE* choice)
{
    // Until the heading has been seen, labels are passed over, as the program lists the input's
    // streams again before it. The heading line itself is not searched for a label.
    if (!*mappingSeen)
    {
        if (YMSContains(raw, "Stream mapping:"))
            *mappingSeen = true;
        return;
    }
    // Only the mapping's own lines ("Stream #0.1 -> #0.0"): newer programs
    // list the output's streams after the mapping, and their numbers are
    // not the input's.
    const std::string line = YMSNormaliseStreamLabels(raw);
    const size_t label = line.find(kStreamLabel);
    if (label == std::string::npos || line.find("->", label) == std::string::npos)
        return;
    // The first label on the line is the input's side. Its number need not be the array position,
    // since streams of other kinds were dropped: with #0.0 video, #0.1 subtitle and #0.2 audio,
    // number 2 is position 1.
    const int32_t number = LeadingInt(line.c_str() + label + kStreamLabelLength);
    for (size_t i = 0; i < probe.streams.size(); ++i)
    {
        if (probe.streams[i].number != number)
            continue;
        if (probe.streams[i].kind == YMS_STREAM_VIDEO)
            choice->video = static_cast<int32_t>(i);
        else if (probe.streams[i].kind == YMS_STREAM_AUDIO)
            choice->audio = static_cast<int32_t>(i);
        return;
    }
}

YMS_PROGRESS_LINE YMSParseProgressLine(const std::string& line, uint32_t duration, bool fallbackSet)
{
    YMS_PROGRESS_LINE out;
    // With the fallback in use this line goes on to the tests below, so an underflow cannot ask
    // for yet another run.
    if (!fallbackSet && YMSContains(line, "buffer underflow"))
    {
        out.failed = true;
        out.underflow = true;
        return out;
    }
    if (YMSContains(line, "Invalid data found when processing input") || YMSContains(line, "Unknown format") ||
        YMSContains(line, "Unsupported codec"))
    {
        out.failed = true;
        return out;
    }
    const size_t time = line.find("time=");
    if (time == std::string::npos)
        return out;
    const size_t start = time + 5;
    const size_t blank = line.find(' ', start);
    // A negative or unreadable time (the program's first lines) is 0.
    const uint64_t milliseconds = YMSParseDurationText(line.substr(start, blank - start));
    // 5000 ms of 20000 give 25. An unknown duration keeps the percentage at 0. The product needs
    // the 64-bit type: times 100, anything beyond about 12 hours no longer fits into 32 bits.
    if (duration == 0)
        out.percentage = 0;
    else if (milliseconds > duration)
        out.percentage = 100;
    else
        out.percentage = static_cast<int32_t>(milliseconds * 100 / duration);
    return out;
}

std::vector<std::string> YMSOutputLines::Add(const char* data, size_t size)
{
    std::vector<std::string> lines;
    for (size_t i = 0; i < size; ++i)
    {
        const char c = data[i];
        if (c != '\n' && c != '\r')
        {
            m_pending.push_back(c);
            continue;
        }
        // "\r\n" completes a line at "\r" and finds nothing pending at "\n", so no empty line
        // comes out. Text without an ending stays in m_pending for the next call, which joins
        // lines cut by the read buffer.
        if (!m_pending.empty())
            lines.push_back(std::move(m_pending));
        // A moved-from string has an unspecified value, so it is emptied before new characters are
        // added.
        m_pending.clear();
    }
    return lines;
}

std::vector<std::string> YMSOutputLines::Finish()
{
    std::vector<std::string> lines;
    if (!m_pending.empty())
        lines.push_back(std::move(m_pending));
    m_pending.clear();
    return lines;
}

std::vector<std::string> YMSConverterArguments(const YMS_CONVERTER_REQUEST& request)
{
    if (!YMSIsAbsolutePath(request.program) || !YMSIsAbsolutePath(request.source))
        return {};
    if (request.command != YMSConverterCommand::Probe && !YMSIsAbsolutePath(request.target))
        return {};
    // ffmpeg applies options to the next file named, so everything added between the source and
    // the target concerns the output.
    std::vector<std::string> args = {request.program, "-i", request.source};
    switch (request.command)
    {
    // Given no output file, ffmpeg describes the source and ends with an error code. The probe
    // works because YMSRunConverterProgram does not judge the exit status.
    case YMSConverterCommand::Probe:
        return args;
    case YMSConverterCommand::Trial:
        args.insert(args.end(), {request.hasVideo ? "-vframes" : "-aframes", "1"});
        break;
    case YMSConverterCommand::Preview:
        if (request.video == nullptr || !PlausibleSize(*request.video))
            return {};
        args.insert(args.end(),
                    {"-r", "1", "-f", "image2", "-vframes", "1", "-pix_fmt", "rgb32", "-s", Size(*request.video)});
        break;
    case YMSConverterCommand::Convert:
        if (request.video != nullptr)
        {
            args.insert(args.end(), {"-s", Size(*request.video)});
            // A frame rate that could not be read is 0 and therefore also becomes 25; the sample
            // rate test below treats an unread 0 in the same way and asks for 22050.
            if (request.video->frameRate < 25)
                args.insert(args.end(), {"-r", "25"});
        }
        if (request.audio != nullptr && request.audio->sampleRate <= 22049)
            args.insert(args.end(), {"-ar", "22050"});
        if (request.bitRateFallback)
            args.insert(args.end(), {"-b:v", "4000k", "-minrate", "4000k", "-maxrate", "4000k", "-bufsize", "1835k"});
        else
            args.insert(args.end(), {"-q:v", "2", "-q:a", "2"});
        break;
    }
    args.insert(args.end(), {"-y", request.target});
    return args;
}
