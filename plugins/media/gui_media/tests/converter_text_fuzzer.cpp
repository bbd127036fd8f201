// Any bytes as the converter program's output, through the line reader and
// the probe, mapping and progress readers. Counts match the streams kept,
// percentages stay in 0..100, chosen streams are of their kind.
#include <cstdlib>
#include <string>

#include "converter/YMSConverterText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    YMSOutputLines reader;
    std::vector<std::string> lines = reader.Add(reinterpret_cast<const char*>(data), size);
    // Finish hands out the text after the last line end, so input without any line end is parsed
    // too.
    for (std::string& rest : reader.Finish())
        lines.push_back(rest);
    YMS_PROBE_RESULT probe;
    for (const std::string& line : lines)
        YMSParseProbeLine(line, &probe);
    if (probe.streams.size() != static_cast<size_t>(probe.audioCount) + probe.videoCount)
        std::abort();
    YMS_STREAM_CHOICE choice;
    bool seen = false;
    for (const std::string& line : lines)
    {
        // Both seen and choice carry over from one line to the next, so the order of the lines
        // matters here.
        YMSParseMappingLine(line, probe, &seen, &choice);
        const YMS_PROGRESS_LINE progress = YMSParseProgressLine(line, probe.duration, false);
        if (progress.percentage < -1 || progress.percentage > 100)
            std::abort();
    }
    // A negative index means that no such stream was chosen. An index past the list makes at()
    // throw, which ends the run just as a wrong kind does.
    if (choice.video >= 0 && probe.streams.at(static_cast<size_t>(choice.video)).kind != YMS_STREAM_VIDEO)
        std::abort();
    if (choice.audio >= 0 && probe.streams.at(static_cast<size_t>(choice.audio)).kind != YMS_STREAM_AUDIO)
        std::abort();
    for (const YMS_MULTIMEDIA_STREAM_INFO& stream : probe.streams)
    {
        YMS_CONVERTER_REQUEST request;
        request.command = YMSConverterCommand::Preview;
        request.program = "/p";
        request.source = "/s";
        request.target = "/t";
        request.video = &stream;
        // An empty vector is a refusal. Each stream goes in as the video whatever its kind, so one
        // with a width of 0 has to be refused.
        if (!YMSConverterArguments(request).empty() && (stream.width < 1 || stream.width > 8192))
            std::abort();
    }
    return 0;
}
