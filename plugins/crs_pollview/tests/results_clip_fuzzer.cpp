// Any bytes (each one character) as a results text for the results clip:
// the first byte chooses the reader, a result tree or the display settings.
// Nothing may crash, leak or read out of bounds; a tree stays within the
// reader's caps, and settings that were read write back the same.

#include <cstdlib>
#include <string>

#include "FuzzCore.h"
#include "YVMResultsChart.h"

namespace
{
void Check(bool holds)
{
    if (!holds)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    yorelfuzz::FuzzCore::Get("resultsfuzz");
    if (size == 0)
        return 0;
    std::wstring text;
    for (size_t i = 1; i < size; ++i)
        text += static_cast<wchar_t>(data[i]);
    if ((data[0] & 1) == 0)
    {
        const YVMResultsChart chart = YVMReadResultsChart(text.c_str());
        Check(chart.bars.size() <= YVM_RESULTS_MAX_ELEMENTS);
        Check(chart.title.size() <= YVM_RESULTS_MAX_TEXT);
        Check(chart.kind != YVMResultsChart::kEmpty || chart.bars.empty());
        for (const YVMResultsBar& bar : chart.bars)
            Check(bar.label.size() <= YVM_RESULTS_MAX_TEXT && bar.text.size() <= YVM_RESULTS_MAX_TEXT &&
                  bar.percent <= 100);
        return 0;
    }
    YVMResultsSettings settings;
    if (!YVMParseResultsSettings(text, &settings))
        return 0;
    const std::wstring written = YVMFormatResultsSettings(settings);
    YVMResultsSettings again;
    Check(YVMParseResultsSettings(written, &again));
    Check(YVMFormatResultsSettings(again) == written);
    return 0;
}
