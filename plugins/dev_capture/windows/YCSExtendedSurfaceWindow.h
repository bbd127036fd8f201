// The modal dialog in which the user combines boards mounted side by side
// into one extended surface: a tiling (rows x columns) is chosen, each board
// is tapped once in the order of the cells, and the surface is named. The
// dialog only collects the choice; the settings page makes the surface.
// While it runs every candidate board (connected, with neither a parent nor
// children) is hooked exclusively, so that a tap draws nothing elsewhere.
//
// Threads: made, run and destroyed on the GTK thread. Taps and changes of
// the boards arrive on their posting threads; there the dialog only takes
// its lock, writes its fields and posts a command (YCSPenDialog.h), and the
// redraw follows on the GTK thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "YCSPenDialog.h"
#include "ycs/YCSDevices.h"

class YCSExclusiveEventHook;

class YCSExtendedSurfaceWindow final : public YCSPenDialog
{
public:
    // The tilings offered, in this order, as many as there are boards for.
    struct Tiling
    {
        uint32_t rows;
        uint32_t columns;
    };
    static const Tiling kTilings[5];

    YCSExtendedSurfaceWindow();
    ~YCSExtendedSurfaceWindow() override;
    YCSExtendedSurfaceWindow(const YCSExtendedSurfaceWindow&) = delete;
    YCSExtendedSurfaceWindow& operator=(const YCSExtendedSurfaceWindow&) = delete;

    // Runs the dialog modally over the parent: 1 OK, 2 cancelled (also when
    // a hooked board goes or no dialog can be made). Once.
    uint32_t Run(YWSWindow* parent);

    // Under the lock; what was chosen once Run answered 1. The boards in the
    // order they were tapped, each retained.
    std::vector<YDKPtr<YCSDevice>> GetBoards();
    uint32_t GetColumns();
    uint32_t GetRows();
    std::wstring GetName();

    void OnWindowInitialize(YWSWindow* sender) override;
    void OnWindowTextChanged(YWSWindow* sender) override;
    void OnWindowListSelectionChanged(YWSWindow* sender) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;
    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;

private:
    void OnDeviceEvent(YOSEvent* event) override;
    void _Assign(YCSDevice* device);
    void _Reset();
    // After a tap (GTK thread): the preview again, and the name edit once
    // every cell has its board.
    void _ShowAssigned();
    static bool _Is(YWSWindow* sender, YWSWindow* control);
    void _ReleaseControls();

    YWSWindow* m_pStyles = nullptr;
    YWSWindow* m_pPreview = nullptr;
    YWSWindow* m_pNameEdit = nullptr;
    YWSWindow* m_pOk = nullptr;
    std::vector<YCSExclusiveEventHook*> m_hooks;
    // Drop-down item ids and the index of their tiling.
    std::vector<std::pair<uint16_t, size_t>> m_items;
    // The command a tap posts to the dialog.
    uint16_t m_nAssignedCommand = 0xFFFF;

    // Guards the fields below.
    YDKPtr<YOSThreadSync> m_oLock;
    uint32_t m_nAssigned = 0;
    std::vector<YDKPtr<YCSDevice>> m_boards;
    std::vector<uint32_t> m_instances;
    uint32_t m_nColumns = 0;
    uint32_t m_nRows = 0;
    std::wstring m_name;
};
