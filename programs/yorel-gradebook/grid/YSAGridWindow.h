// The gradebook grid as a window the main window embeds: it makes its own
// child window with both scroll bars, sizes its rows from the dialog font,
// loads its pictures, lays out again when resized, follows its bars and
// paints the model on every paint event. It answers the mouse and the keys
// (selection, sorting, column resizing, scrolling) and edits one cell at a
// time in place with its cell editor (YSAGridInput.cpp). The model's
// operations are reached through GetGrid(). Reference counted (the count
// starts at 1); GTK thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "YDKWindow.h"
#include "YOSIds.h"
#include "YSACellEditWindow.h"
#include "YSAGridModel.h"
#include "YSAGridPainter.h"

YOS_DEFINE_IID(YSAGridWindow, 0x8D54FEC4, 0x76E0, 0x4691, 0xA8, 0x93, 0xA2, 0x89, 0x21, 0xBB, 0xCC, 0x47);

class YSAGridWindow final : public YOSInterface, public YDKWindow<YWSWindow>, private YSAGridHost
{
public:
    // style is a window style word (the main window passes 4098); callback
    // is the owner, not retained.
    YSAGridWindow(YWSWindow* parent, uint32_t style, float width, float height, YSAGridCallback* callback);
    YSAGridWindow(const YSAGridWindow&) = delete;
    YSAGridWindow& operator=(const YSAGridWindow&) = delete;

    int32_t Retain() override;
    int32_t Release() override;
    // Answers only the grid's own id.
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    bool IsValid() const { return m_pWindow != nullptr && m_pModel != nullptr; }
    YWSWindow* GetWindow() const { return m_pWindow; }
    YSAGridModel& GetGrid() { return *m_pModel; }
    // The 58 pictures; a program or test with a table of its own loads
    // them again through LoadWith, then calls ImagesChanged.
    YSAGridImages& GetImages() { return m_images; }
    // The interaction state painting reads (hover, pressed button, edited cell).
    YSAGridPaintState& GetPaintState() { return m_state; }
    void ImagesChanged();

    // Editing in place. BeginEdit scrolls the cell into view first and
    // answers whether an edit started; EndEdit reports a changed text once
    // (not when cancelled), whenever the window system reports the control's
    // hiding. MoveEdit directions: 1 up, 2 down, 3 left, 4 right.
    enum MoveDirection : uint32_t
    {
        MoveUp = 1,
        MoveDown = 2,
        MoveLeft = 3,
        MoveRight = 4,
    };
    bool BeginEdit(uint16_t rowId, uint16_t columnId);
    void EndEdit(bool cancel);
    void MoveEdit(uint32_t direction);
    bool IsEditing(uint16_t rowId, uint16_t columnId) const;
    // Retained references to the editor's controls; false without an editor.
    bool GetEditBox(YWSWindow** out) const;
    bool GetDropDown(YWSWindow** out) const;
    YSACellEditWindow* GetCellEditor() const { return m_pEditor; }

    // For tests: events of the editor's controls are offered to the hold
    // first; one it keeps (answering true) reaches the grid when the test
    // hands it to OnEvent later, as a window system that reports late would.
    using ControlEventHold = std::function<bool(YOSEvent*)>;
    void SetControlEventHold(ControlEventHold hold) { m_hold = std::move(hold); }
    void OnEvent(YOSEvent* event) override;

    void OnWindowSize(YWSWindow* window) override;
    void OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;
    // A bar moving and stopping: the edit ends and the positions are read
    // again when painting.
    void OnWindowPositionChanging(YWSWindow* window, int32_t position) override;
    void OnWindowPositionChanged(YWSWindow* window, int32_t position) override;
    // Focus and visibility changes of the cell editor's controls, which
    // register with the grid: a control that lost the focus hides, and a
    // hidden control commits its edit.
    void OnWindowGroup160Code2(YWSWindow* window) override;
    void OnWindowGroup160Code6(YWSWindow* window) override;
    void OnWindowMouseDown(YWSWindow* window, uint8_t button, float x, float y, int32_t, int32_t, int32_t, int32_t,
                           uint32_t) override;
    void OnWindowMouseMove(YWSWindow* window, uint8_t button, float x, float y, int32_t, int32_t, int32_t, int32_t,
                           uint32_t) override;
    void OnWindowMouseUp(YWSWindow* window, uint8_t, float, float, int32_t, int32_t, int32_t, int32_t,
                         uint32_t) override;
    // The double click.
    void OnWindowGroup163Code4(YWSWindow* window, uint8_t button, float x, float y, int32_t, int32_t, int32_t,
                               int32_t, uint32_t) override;
    void OnWindowContextMenu(YWSWindow* window, float x, float y) override;
    void OnWindowKeyDown(YWSWindow* window, uint8_t key) override;
    // The wheel: the bar of its direction moves by its step.
    void OnWindowGroup163Code8(YWSWindow* window, uint8_t direction, float x, float y, int32_t steps) override;
    // The grid has no commands of its own.
    void OnWindowCommand(YWSWindow*, uint16_t) override {}

private:
    ~YSAGridWindow() override;

    void GetClientSize(float* width, float* height) override;
    void ShowScrollBar(ScrollBar bar, bool show) override;
    void SetScrollBar(ScrollBar bar, int32_t minimum, int32_t maximum, int32_t page, int32_t line,
                      int32_t position) override;
    int32_t GetScrollPosition(ScrollBar bar) override;
    void SetScrollPosition(ScrollBar bar, int32_t position) override;
    void Invalidate() override;
    // The visible bar of that kind, or none.
    YDKPtr<YWSScrollBar> _Bar(ScrollBar bar, bool visibleOnly);

    // Input (YSAGridInput.cpp).
    bool _IsEditorControl(YWSWindow* window) const;
    void _RefreshState();
    void _RepaintSortButton(uint16_t columnId);
    // A bar's position moved by delta, kept within its range.
    void _ScrollBy(ScrollBar bar, float delta, bool byPage);

    std::atomic<int32_t> m_nRefCount{1};
    std::wstring m_font;
    YSAGridImages m_images;
    YSAGridPaintState m_state;
    std::unique_ptr<YSAGridModel> m_pModel;
    YSACellEditWindow* m_pEditor = nullptr;
    YDKPtr<YWSWindow> m_editBox;
    YDKPtr<YWSWindow> m_dropDown;
    ControlEventHold m_hold;
    // Interaction state besides the painted part.
    uint16_t m_nResizeColumn = YSA_GRID_NONE;
    float m_fPressX = 0;
    float m_fWidthAtPress = 0;
    // While EndEdit closes the editor: the hiding it causes is its own.
    bool m_bEnding = false;
};
