#include "YSAPagePreview.h"

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKGeometry.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YOMObjectGeometry.h"
#include "ygs/YGSGraphics.h"
#include "yws/YWSWindowSystem.h"

void YSADrawPagePreview(YGSGraphics* graphics, float width, float height, const YOSRECT& page, float grow,
                        const std::function<bool(YGSGraphics*, YOSTransform*, const YOSRECT&)>& drawPage)
{
    if (graphics == nullptr || g_oGeometryFactory.IsNull())
        return;
    graphics->FillRectangle(0, 0, width, height, YSA_PREVIEW_BACKGROUND);
    graphics->SetAntialias(0);
    YDKPtr<YOSTransform> fit =
        FitRectPreservingAspect(page.left, page.top, page.right, page.bottom, 10, 10, width - 10, height - 10);
    if (fit.IsNull())
        return;
    YOSPOINT corners[2] = {{page.left, page.top}, {page.right, page.bottom}};
    fit->TransformPoints(corners, 2);
    const YOSRECT fitted{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    YDKPtr<YOSRectShape> clip;
    g_oGeometryFactory->CreateRectShape(fitted.left, fitted.top, fitted.right, fitted.bottom, nullptr, &clip);
    graphics->SetClipPath(clip, YGS_CLIP_REPLACE);
    if (!drawPage(graphics, fit, fitted))
    {
        graphics->SetClipPath(clip, YGS_CLIP_REPLACE);
        graphics->SetTransform(nullptr);
        graphics->DrawText(L"?", fitted.left, fitted.top, fitted.right, fitted.bottom,
                           YDKGetDefaultFontName().GetBuffer(), 18, 0, 18,
                           YGS_TEXT_ALIGN_CENTER | YGS_TEXT_ALIGN_VCENTER, 0xFF000000u);
    }
    graphics->SetClipPath(nullptr, YGS_CLIP_REPLACE);
    graphics->SetTransform(nullptr);
    const YOSRECT frame = YDKInflateRect(fitted.left, fitted.top, fitted.right, fitted.bottom, grow);
    graphics->DrawRectangle(frame.left, frame.top, frame.right - 1, frame.bottom - 1, YSA_PREVIEW_OUTLINE, 1.0f, 0,
                            0);
}

void YSAPaintPreviewWindow(YWSWindow* window, YGSGraphics* graphics,
                           const std::function<void(YGSGraphics*, float, float)>& draw)
{
    float width = 0;
    float height = 0;
    if (window == nullptr || graphics == nullptr || g_oGraphicsFactory.IsNull() ||
        !window->GetClientSize(&width, &height) || width < 1 || height < 1)
        return;
    YDKPtr<YGSOffScreenGraphics> offscreen;
    if (!g_oGraphicsFactory->CreateOffScreenGraphics(uint32_t(width), uint32_t(height), &offscreen) ||
        offscreen.IsNull())
        return;
    offscreen->BeginDraw();
    draw(offscreen, width, height);
    offscreen->EndDraw();
    offscreen->CopyFromGraphics(graphics, 0, 0);
}

uint32_t YSARunPreviewDialog(const wchar_t* layout, YWSWindow* parent, YOSEventListener* listener,
                             YWSWindow** window, YDKPtr<YWSWindow>& preview, YDKEventManager** events,
                             const std::function<void()>& ended)
{
    if (g_oWindowTable.IsNull() ||
        !g_oWindowTable->CreateDialog(layout, 0, 0, 0, 0, 160, 34, parent, window) || *window == nullptr)
        return 2;
    YWSWindow* dialog = *window;
    if (listener != nullptr)
        dialog->AddCallback(listener);
    // The owner-drawn preview reports to the dialog's listener as well.
    if (dialog->GetControl(L"WINDOW_PREVIEW", 1, &preview) && !preview.IsNull() && listener != nullptr)
        preview->AddCallback(listener);
    const uint32_t result = dialog->DoModal(parent);
    // A close by the window manager ends the run without a cancel.
    ended();
    if (*events != nullptr)
        (*events)->Release();
    *events = nullptr;
    if (!preview.IsNull() && listener != nullptr)
        preview->RemoveCallback(listener, 1);
    if (listener != nullptr)
        dialog->RemoveCallback(listener, 1);
    dialog->Destroy();
    dialog->Release();
    *window = nullptr;
    preview.Release();
    return result == 1 ? 1 : 2;
}
