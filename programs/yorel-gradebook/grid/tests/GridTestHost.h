// A window stand-in for the grid model: a client size, two scroll bars and
// a count of redraws; and an owner that records the callback calls and
// compares texts as plain strings.
#pragma once

#include <string>
#include <vector>

#include "YSAGridModel.h"

// Tests set the size directly and read the bars back. Nothing is clamped, so a bar holds exactly
// what the model passed.
class GridTestHost : public YSAGridHost
{
public:
    struct Bar
    {
        bool shown = false;
        int32_t minimum = 0, maximum = 0, page = 0, line = 0, position = 0;
    };
    float width = 400;
    float height = 300;
    Bar horizontal, vertical;
    int invalidated = 0;

    Bar& Of(ScrollBar bar) { return bar == Horizontal ? horizontal : vertical; }
    void GetClientSize(float* w, float* h) override
    {
        *w = width;
        *h = height;
    }
    void ShowScrollBar(ScrollBar bar, bool show) override { Of(bar).shown = show; }
    void SetScrollBar(ScrollBar bar, int32_t minimum, int32_t maximum, int32_t page, int32_t line,
                      int32_t position) override
    {
        // The whole bar is replaced, so its visibility is carried over by hand.
        Of(bar) = {Of(bar).shown, minimum, maximum, page, line, position};
    }
    // A hidden bar keeps its position but reads as 0: 40 reads 0 while hidden and 40 once shown
    // again.
    int32_t GetScrollPosition(ScrollBar bar) override { return Of(bar).shown ? Of(bar).position : 0; }
    void SetScrollPosition(ScrollBar bar, int32_t position) override
    {
        // Dropped while hidden, and not counted as a redraw, unlike the real window, which
        // invalidates itself here.
        if (Of(bar).shown)
            Of(bar).position = position;
    }
    void Invalidate() override { ++invalidated; }
};

// Calls are kept as text in order of arrival, so a test can compare whole sequences. Comparisons
// are only counted, and a request for an edit text is refused without a record.
class GridTestOwner : public YSAGridCallback
{
public:
    std::vector<std::string> calls;
    int compares = 0;

    void OnColumnHeaderDoubleClick(YWSWindow*, uint16_t id) override { Record("ColumnHeaderDoubleClick", id); }
    void OnRowHeaderDoubleClick(YWSWindow*, uint16_t id) override { Record("RowHeaderDoubleClick", id); }
    void OnColumnSelected(YWSWindow*, uint16_t id) override { Record("ColumnSelected", id); }
    void OnRowSelected(YWSWindow*, uint16_t id) override { Record("RowSelected", id); }
    void OnSelectionCleared(YWSWindow*) override { calls.push_back("SelectionCleared"); }
    void OnCellSelected(YWSWindow*, uint16_t row, uint16_t column) override { Record("CellSelected", row, column); }
    void OnCellDoubleClick(YWSWindow*, uint16_t row, uint16_t column) override
    {
        Record("CellDoubleClick", row, column);
    }
    bool GetCellEditText(YWSWindow*, uint16_t, uint16_t, std::wstring*) override { return false; }
    void OnCellEdited(YWSWindow*, uint16_t row, uint16_t column, const wchar_t*) override
    {
        Record("CellEdited", row, column);
    }
    void OnCellEditStateChanged(YWSWindow*, bool, uint16_t row, uint16_t column) override
    {
        // The editing flag is left out, so start and end of an edit record alike.
        Record("CellEditStateChanged", row, column);
    }
    void OnGridContextMenu(YWSWindow*, bool, uint16_t row, uint16_t column, float, float) override
    {
        Record("GridContextMenu", row, column);
    }
    // Plain string order, reversed when descending.
    int32_t CompareCells(YWSWindow*, uint16_t, const wchar_t* first, const wchar_t* second, bool descending) override
    {
        ++compares;
        // Neither text may be null.
        const int order = std::wstring(first).compare(second);
        const int sign = order > 0 ? 1 : (order < 0 ? -1 : 0);
        // For "a" and "b" the sign is -1, so descending answers 1; equal texts give 0 both ways.
        return descending ? -sign : sign;
    }

private:
    // Ids print as signed 16-bit numbers, so 0xFFFF reads -1. The second id is wider so that its
    // default -1 means absent, while a passed 0xFFFF arrives as 65535 and is still printed:
    // "CellSelected 5 -1".
    void Record(const char* name, uint16_t a, int32_t b = -1)
    {
        std::string call = std::string(name) + " " + std::to_string(static_cast<int16_t>(a));
        if (b >= 0)
            call += " " + std::to_string(static_cast<int16_t>(b));
        calls.push_back(call);
    }
};
