// What the results clip draws, read from the vote view's result trees
// ("YM_VOTE_QUESTION_RESULT", "YM_VOTE_SESSION_RESULT"), and its display
// settings ("YM_VOTE_RESULT_PROPERTIES", key=value lines). A results text
// can come from a loaded file: the reader caps the elements and texts, and
// anything it cannot read is an empty chart.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

constexpr uint32_t YVM_RESULTS_MAX_ELEMENTS = 10000;
constexpr size_t YVM_RESULTS_MAX_TEXT = 4096;

struct YVMResultsBar
{
    std::wstring label; // the answer's letter, a student's name, a text answer's number
    std::wstring text;  // a text answer, or a choice's own text
    uint32_t count = 0; // answers that chose it (choices), or 0
    uint32_t percent = 0;
    bool correct = false;
};

struct YVMResultsChart
{
    enum Kind
    {
        kEmpty,
        kChoice,  // one bar per answer
        kText,    // the numbered answers of a text question
        kSession, // one bar per student, ranked by percent
    };
    Kind kind = kEmpty;
    std::wstring title; // the question's text or the class's name
    std::vector<YVMResultsBar> bars;
};

// Reads a result tree (null or anything else: an empty chart). Needs the
// core's XML factory.
YVMResultsChart YVMReadResultsChart(const wchar_t* text);

// The display settings; unknown keys are kept as they came.
struct YVMResultsSettings
{
    bool columns = false; // "chart": "columns" (vertical bars) or "bars"
    bool names = true;    // "names": "on" shows the students' names
    uint32_t accent = 0xFF2E9E44; // the correct answers' bars
    uint32_t bar = 0xFF3A6EA5;
    std::vector<std::pair<std::wstring, std::wstring>> others;
};

// False, with the settings unchanged, for text that is not key=value lines.
bool YVMParseResultsSettings(const std::wstring& text, YVMResultsSettings* settings);
std::wstring YVMFormatResultsSettings(const YVMResultsSettings& settings);
// "#AARRGGBB"; false for anything else.
bool YVMParseColor(const std::wstring& text, uint32_t* argb);
