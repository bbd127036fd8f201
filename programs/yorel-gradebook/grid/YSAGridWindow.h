// The gradebook grid as a window the main window embeds: it makes its own
// child window with both scroll bars, sizes its rows from the dialog font,
// loads its pictures, lays out again when resized, follows its bars and
// paints the model on every paint event. The model's operations are reached
// through GetGrid(). Reference counted (the count starts at 1); GTK thread.
#pragma once

#include <atomic>
#include <memory>

#include "YDKWindow.h"
#include "YOSIds.h"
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

    void OnWindowSize(YWSWindow* window) override;
    void OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;
    // A bar moving and stopping: the positions are read again when painting.
    void OnWindowPositionChanging(YWSWindow* window, int32_t position) override;
    void OnWindowPositionChanged(YWSWindow* window, int32_t position) override;
    // Focus and visibility changes of the cell editor's controls, which
    // register with the grid; the grid's own window needs neither.
    void OnWindowGroup160Code2(YWSWindow* window) override;
    void OnWindowGroup160Code6(YWSWindow* window) override;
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

    std::atomic<int32_t> m_nRefCount{1};
    std::wstring m_font;
    YSAGridImages m_images;
    YSAGridPaintState m_state;
    std::unique_ptr<YSAGridModel> m_pModel;
};
