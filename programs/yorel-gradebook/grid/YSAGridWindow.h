// The gradebook grid as a window the main window embeds: it makes its own
// child window, sizes its rows from the dialog font, loads its pictures,
// lays out again when resized and paints the model on every paint event.
// The model's operations are reached through GetGrid().
#pragma once

#include <memory>

#include "YDKWindow.h"
#include "YSAGridModel.h"
#include "YSAGridPainter.h"

class YSAGridWindow final : public YDKWindow<YWSWindow>, private YSAGridHost
{
public:
    // style is a window style word (the main window passes 4098); callback
    // is the owner, not retained.
    YSAGridWindow(YWSWindow* parent, uint32_t style, float width, float height, YSAGridCallback* callback);
    ~YSAGridWindow() override;
    YSAGridWindow(const YSAGridWindow&) = delete;
    YSAGridWindow& operator=(const YSAGridWindow&) = delete;

    bool IsValid() const { return m_pWindow != nullptr && m_pModel != nullptr; }
    YWSWindow* GetWindow() const { return m_pWindow; }
    YSAGridModel& GetGrid() { return *m_pModel; }
    // The 58 pictures; a program or test with a table of its own loads
    // them again through LoadWith, then lays out.
    YSAGridImages& GetImages() { return m_images; }
    // The interaction state painting reads (hover, pressed button, edited cell).
    YSAGridPaintState& GetPaintState() { return m_state; }
    void ImagesChanged();

    void OnWindowSize(YWSWindow* window) override;
    void OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;

private:
    void GetClientSize(float* width, float* height) override;
    void ShowScrollBar(ScrollBar bar, bool show) override;
    void SetScrollBar(ScrollBar bar, int32_t minimum, int32_t maximum, int32_t page, int32_t line,
                      int32_t position) override;
    int32_t GetScrollPosition(ScrollBar bar) override;
    void SetScrollPosition(ScrollBar bar, int32_t position) override;
    void Invalidate() override;

    std::wstring m_font;
    YSAGridImages m_images;
    YSAGridPaintState m_state;
    std::unique_ptr<YSAGridModel> m_pModel;
};
