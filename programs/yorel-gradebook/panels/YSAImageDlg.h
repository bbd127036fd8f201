// A question's screenshot scaled into a modal dialog, never enlarged; a
// click anywhere in it or Escape ends it. Lives on the caller's stack for
// one run; GTK thread.
#pragma once

#include <cstdint>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "ygs/YGSGraphics.h"

class YSAImageDlg final : public YDKWindow<YWSWindow>
{
public:
    explicit YSAImageDlg(YGSBitmapImage* image);
    ~YSAImageDlg() override;

    // The dialog's result; 2 when it could not be made.
    uint32_t DoModal(YWSWindow* parent);

    void OnWindowInitialize(YWSWindow* window) override;
    void OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;
    void OnWindowMouseUp(YWSWindow* window, uint8_t, float, float, int32_t, int32_t, int32_t, int32_t,
                         uint32_t) override;
    void OnWindowKeyUp(YWSWindow* window, uint8_t key) override;

private:
    void _Close();

    YDKPtr<YGSBitmapImage> m_oImage;
    YDKPtr<YWSWindow> m_oImageControl;
    YWSWindow* m_pDialog = nullptr; // while DoModal runs
};
