// A 1 MB RTF document of a text object read into styled runs by the
// interchange format's reader, against the graphics plug-in's RTF reader on
// the same text in the same run.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchRatio.h"
#include "RtfReader.h"
#include "YDKGlobals.h"
#include "YOSRTFParser.h"
#include "YOSValueObjects.h"

namespace
{
// Paragraphs in the forms the suite's writers produce: font and colour
// tables, bold and coloured runs, \u escapes and code-page bytes.
const std::string& Document()
{
    static const std::string text = [] {
        std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}"
                          "{\\f1\\fnil\\fcharset204 Arial Cyr;}}{\\colortbl ;\\red255\\green0\\blue0;}\r\n";
        int i = 0;
        while (out.size() < 1000000)
        {
            out += "\\pard\\qc\\f0\\fs24 Paragraph ";
            out += std::to_string(i++);
            out += " with {\\b\\cf1 bold red} text, caf\\'e9, \\u8364? and \\{braces\\}.\\f1 \\'f9\\f0\\par\r\n";
        }
        out += "}";
        return out;
    }();
    return text;
}

void BM_RtfIntoRuns(benchmark::State& state)
{
    if (g_oObjectFactory.IsNull())
        g_oObjectFactory.Attach(new YOSObjectFactoryImpl());
    const std::string& narrow = Document();
    const YDKString wide(std::wstring(narrow.begin(), narrow.end()).c_str());
    std::vector<YOS_RTF_RUN> runs;
    RunRatio(
        state, [&] { return YOSReadRTFRuns(wide, &runs) == 0 && !runs.empty(); },
        [&] { return !RtfReader(narrow).markup.empty(); });
}
BENCHMARK(BM_RtfIntoRuns)->Unit(benchmark::kMillisecond)->Iterations(8);
} // namespace

BENCHMARK_MAIN();
