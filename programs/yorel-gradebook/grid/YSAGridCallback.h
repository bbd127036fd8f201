// What the gradebook grid tells its owner (the main window implements it).
// Every call gets the grid's window-system window first.
#pragma once

#include <cstdint>
#include <string>

class YWSWindow;

// Reserved row and column ids.
constexpr uint16_t YSA_GRID_NONE = 0xFFFF;
// The header row, and also the row-header column.
constexpr uint16_t YSA_GRID_HEADER = 0xFFFE;
constexpr uint16_t YSA_GRID_SUMMARY = 0xFFFD;

class YSAGridCallback
{
public:
    virtual ~YSAGridCallback() = default;

    virtual void OnColumnHeaderDoubleClick(YWSWindow* window, uint16_t columnId) = 0;
    virtual void OnRowHeaderDoubleClick(YWSWindow* window, uint16_t rowId) = 0;
    virtual void OnColumnSelected(YWSWindow* window, uint16_t columnId) = 0;
    virtual void OnRowSelected(YWSWindow* window, uint16_t rowId) = 0;
    virtual void OnSelectionCleared(YWSWindow* window) = 0;
    virtual void OnCellSelected(YWSWindow* window, uint16_t rowId, uint16_t columnId) = 0;
    virtual void OnCellDoubleClick(YWSWindow* window, uint16_t rowId, uint16_t columnId) = 0;
    // The editor's start text; false to start from the cell's own text.
    virtual bool GetCellEditText(YWSWindow* window, uint16_t rowId, uint16_t columnId, std::wstring* text) = 0;
    virtual void OnCellEdited(YWSWindow* window, uint16_t rowId, uint16_t columnId, const wchar_t* text) = 0;
    virtual void OnCellEditStateChanged(YWSWindow* window, bool editing, uint16_t rowId, uint16_t columnId) = 0;
    // The ids are YSA_GRID_NONE where nothing was hit.
    virtual void OnGridContextMenu(YWSWindow* window, bool onCell, uint16_t rowId, uint16_t columnId, float x,
                                   float y) = 0;
    // Greater than 0 puts the first text after the second in the requested
    // direction; the direction is the owner's business.
    virtual int32_t CompareCells(YWSWindow* window, uint16_t columnId, const wchar_t* first, const wchar_t* second,
                                 bool descending) = 0;
};
