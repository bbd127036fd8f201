/*
 * Encodes a text as a QR code and shows it over the whole monitor until the user ends the dialog.
 * RunModal creates the window and blocks; OnWindowInitialize finds the code control, stretches the
 * window and encodes the text once into m_modules. _ScaleCode turns these modules into m_image
 * whenever the size calls for another factor, and OnWindowDraw paints that image where GetCodeRect
 * puts it. The text heights measured by _ScaleCode are shared by the scaling, the placing and the
 * drawing, so they must be current before a paint.
 */
#include "YVMVoteViewQRCodeDialog.h"

#include <algorithm>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKServices.h"
#include "YDKString.h"
#include "YVMAttendanceHelpers.h"
#include "YVMConnectionText.h"
#include "ygs/YGSGraphics.h"
#include "yws/YWSEvents.h"

namespace qrdialog
{
constexpr uint32_t kStyle = 160;
constexpr uint32_t kFlags = 34;
constexpr wchar_t kCodeWindow[] = L"WINDOW_QR_CODE_FULL";
constexpr uint32_t kBackground = 13;
constexpr int32_t kHighestCorrection = 4;
// Room the texts and the frame take besides the code.
constexpr float kMargin = 60;
// The starting size of the web id line; DrawFitted may go below it.
constexpr float kWebIdSize = 40;
constexpr uint32_t kCentred = 18;

using yvmwindows::ModuleText;

// The text on one line in the box, at the given size or (0) the largest the
// box's height allows, made smaller until it is no wider than the box.
void DrawFitted(YGSGraphics* graphics, float size, const wchar_t* text, const YOSRECT& box)
{
    float chosen = YDKFitTextSize(size, text, &box);
    const YDKString face = YDKGetDefaultFontName();
    const float room = box.right - box.left;
    // Each step takes off a tenth: 40, 36, 32.4 and so on. The size is tested before it shrinks,
    // so the last one can fall just under 8: from 40, the sixteenth step gives about 7.4. A text
    // still too wide then is drawn at that size.
    for (int step = 0; step < 40 && chosen > 8; ++step)
    {
        float w = 0, h = 0;
        graphics->MeasureText(text, face.GetBuffer(), chosen, YGS_TEXT_STYLE_BOLD, YGS_TEXT_SINGLE_LINE, &w, &h);
        if (w <= room)
            break;
        chosen *= 0.9f;
    }
    YDKDrawTextAutoSize(graphics, chosen, kCentred, text, &box);
}
} // namespace qrdialog

bool YVMEncodeQRModules(const std::wstring& text, std::vector<uint8_t>* modules, uint32_t* count)
{
    // Emptied first, so that an early failure leaves no earlier code with the caller.
    modules->clear();
    *count = 0;
    YDKPtr<YGSQREncoder> encoder;
    YDKPtr<YGSBitmapImage> code;
    if (text.empty() || g_oRoot.IsNull() ||
        !g_oRoot->GetInterface(IID_YGSQREncoder, reinterpret_cast<void**>(encoder.Receive())) || encoder.IsNull() ||
        !encoder->EncodeString(text.c_str(), qrdialog::kHighestCorrection, &code) || code.IsNull())
        return false;
    const uint32_t side = code->GetWidth();
    // Four bytes per pixel, so a side of 29 needs 3364 bytes. The cast comes first so that the
    // product is computed in size_t.
    std::vector<uint8_t> pixels(static_cast<size_t>(side) * side * 4);
    // The buffer is sized for a square, so the height must be checked before the pixels are copied
    // into it.
    if (side == 0 || code->GetHeight() != side || !code->GetPixelData(pixels.data()))
        return false;
    *modules = YVMOnePixelPerModule(pixels, side, count);
    return !modules->empty();
}

YVMVoteViewQRCodeDialog* YVMVoteViewQRCodeDialog::s_running = nullptr;

YVMVoteViewQRCodeDialog::YVMVoteViewQRCodeDialog(const std::wstring& codeText, const std::wstring& webId)
    : m_codeText(codeText), m_webId(webId)
{
}

YVMVoteViewQRCodeDialog::~YVMVoteViewQRCodeDialog() = default;

YOSBOOL YVMVoteViewQRCodeDialog::QueryInterface(const YOSIID& id, void** out)
{
    return YDKQueryInterfaceOnly(this, id, out);
}

// Passes on the result given to EndDialog: 1 after a click, 2 after Escape, or the id of the
// command.
uint32_t YVMVoteViewQRCodeDialog::RunModal(YWSWindow* parent)
{
    if (g_oWindowTable.IsNull() || m_pListener == nullptr || m_pWindow != nullptr ||
        !g_oWindowTable->CreateDialog(YVM_QR_CODE_DIALOG_LAYOUT, 0, 0, 1024, 768, qrdialog::kStyle, qrdialog::kFlags,
                                      nullptr, &m_pWindow) ||
        m_pWindow == nullptr)
        return 2;
    m_pWindow->SetText(qrdialog::ModuleText(L"STR_CLASS_CONNECTION_INFO"));
    m_pWindow->AddCallback(m_pListener);
    YVMVoteViewQRCodeDialog* const outer = s_running;
    s_running = this;
    const uint32_t result = m_pWindow->DoModal(parent);
    s_running = outer;
    // The control is null when the layout did not supply it; otherwise the listener must come off
    // before the reference is dropped.
    if (!m_code.IsNull())
        m_code->RemoveCallback(m_pListener, 1);
    m_code.Release();
    // m_nScale keeps its value after the run, so it is the null image that makes _ScaleCode build
    // a new one next time.
    m_image.Release();
    m_pWindow->RemoveCallback(m_pListener, 1);
    m_pWindow->Destroy();
    m_pWindow->Release();
    m_pWindow = nullptr;
    return result;
}

void YVMVoteViewQRCodeDialog::OnWindowInitialize(YWSWindow* sender)
{
    if (sender != m_pWindow || g_oWindowSystem.IsNull())
        return;
    // The control is fetched before the bounds are set, because a size event without it would find
    // nothing to scale.
    if (m_pWindow->GetControl(qrdialog::kCodeWindow, 1, &m_code) && !m_code.IsNull())
        m_code->AddCallback(m_pListener);
    // The whole monitor, so that the back of the room can scan it.
    YOSRECT monitor{0, 0, 1024, 768};
    g_oWindowSystem->GetMonitorRect(YWS_MONITOR_FULL, YWS_AREA_CURRENT_MONITOR, &monitor);
    const float width = monitor.right - monitor.left;
    const float height = monitor.bottom - monitor.top;
    m_pWindow->SetMinimumSize(width / 3, height / 3);
    m_pWindow->SetBounds(monitor.left, monitor.top, width, height);
    // Without a code the dialog still opens and shows its texts; m_image stays null and the
    // drawing stops after them.
    if (!YVMEncodeQRModules(m_codeText, &m_modules, &m_nModules))
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The QR code dialog has no code for a text of %u characters",
                static_cast<unsigned>(m_codeText.size()));
    // Needed even if SetBounds has already led to a scaling: the modules did not exist then, and
    // only the heights were measured.
    _ScaleCode();
}

void YVMVoteViewQRCodeDialog::OnWindowSize(YWSWindow* sender)
{
    if (sender != nullptr && (sender == m_pWindow || sender == m_code.Get()))
        _ScaleCode();
}

void YVMVoteViewQRCodeDialog::_ScaleCode()
{
    if (m_code.IsNull())
        return;
    float cw = 0, ch = 0;
    m_code->GetClientSize(&cw, &ch);
    // The texts' heights wrapped in the width they are drawn in.
    m_fInstructionHeight = 36;
    m_fWebIdHeight = 72;
    // A one-pixel bitmap serves only to measure text outside a paint. The heights above stand when
    // it cannot be made or when the control is too narrow for the 30 px taken off its width.
    YDKPtr<YGSGraphics> measure;
    if (!g_oGraphicsFactory.IsNull() && g_oGraphicsFactory->CreateBitmapImage(1, 1, &measure) && !measure.IsNull() &&
        cw > 30)
    {
        m_fInstructionHeight =
            std::max(36.0f, measure->GetRichTextHeight(qrdialog::ModuleText(L"STR_QR_CODE_STUDENT_INSTRUCTIONS"), cw - 30));
        m_fWebIdHeight = std::max(72.0f, measure->GetRichTextHeight(qrdialog::ModuleText(L"STR_LABEL_WEB_ID"), cw - 30));
    }
    if (m_modules.empty() || g_oGraphicsFactory.IsNull())
        return;
    const int64_t side = static_cast<int64_t>(std::min(cw, ch));
    // With a client area of 1024 by 768 and the smallest heights, 768 - (72 + 36 + 60) leaves 600
    // px for the code. The lower bound of 0 covers a window smaller than its texts.
    const int64_t available =
        std::max<int64_t>(0, side - static_cast<int64_t>(m_fWebIdHeight + m_fInstructionHeight + qrdialog::kMargin));
    const uint32_t scale = YVMQRDialogScale(available, m_nModules);
    // A resize that keeps the factor reuses the image; only its place changes, which the repaint
    // below takes care of.
    if (scale != m_nScale || m_image.IsNull())
    {
        const std::vector<uint8_t> large = YVMEnlargePixels(m_modules, m_nModules, m_nModules, scale);
        YDKPtr<YGSBitmapImage> image;
        // On failure the old image and its factor stay together, as both are replaced only after
        // success.
        if (large.empty() || !g_oGraphicsFactory->CreateBitmapImageFromData(m_nModules * scale, m_nModules * scale,
                                                                          large.data(), &image))
            return;
        m_image = image;
        m_nScale = scale;
    }
    m_code->Invalidate(2, nullptr);
}

// Computed afresh from the control's current size, so it follows a resize even when the image is
// kept.
YOSRECT YVMVoteViewQRCodeDialog::GetCodeRect() const
{
    if (m_image.IsNull() || m_code.IsNull())
        return YOSRECT{0, 0, 0, 0};
    float lw = 0, lh = 0;
    m_code->GetClientSize(&lw, &lh);
    const float e = static_cast<float>(m_image->GetWidth());
    const float h = static_cast<float>(m_image->GetHeight());
    // Whole pixels, so that every module stays a sharp square.
    const float x = static_cast<float>(static_cast<int32_t>(lw / 2 - e / 2));
    // Centres the code below the two texts. For a height of 768, texts of 36 and 72 and a code of
    // 600: 336 + 36 + 72 - 300 = 144. The code then runs from 144 to 744 and its frame from 129 to
    // 759, clear of the texts, which end at 123.
    const float y = static_cast<float>(static_cast<int32_t>((lh - m_fInstructionHeight - qrdialog::kMargin) * 0.5f +
                                                            m_fInstructionHeight + m_fWebIdHeight - h / 2));
    return YOSRECT{x, y, x + e, y + h};
}

void YVMVoteViewQRCodeDialog::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t,
                                           int32_t)
{
    if (sender == nullptr || graphics == nullptr || m_code.IsNull() || sender != m_code.Get() ||
        g_oWindowSystem.IsNull())
        return;
    float lw = 0, lh = 0;
    m_code->GetClientSize(&lw, &lh);
    graphics->FillRectangle(0, 0, lw, lh, g_oWindowSystem->GetSystemColor(qrdialog::kBackground));
    // The same 30 px that _ScaleCode takes off the width when measuring; the two must change
    // together.
    const float boxWidth = std::max(0.0f, lw - 30);
    const float left = lw / 2 - boxWidth / 2;
    const YOSRECT instruction{left, 15, left + boxWidth, 15 + m_fInstructionHeight};
    qrdialog::DrawFitted(graphics, 0, qrdialog::ModuleText(L"STR_QR_CODE_STUDENT_INSTRUCTIONS"), instruction);
    const YOSRECT webId{left, instruction.bottom, left + boxWidth, instruction.bottom + m_fWebIdHeight};
    const std::wstring line = std::wstring(qrdialog::ModuleText(L"STR_LABEL_WEB_ID")) + m_webId;
    qrdialog::DrawFitted(graphics, qrdialog::kWebIdSize, line.c_str(), webId);
    if (m_image.IsNull())
        return;
    const YOSRECT code = GetCodeRect();
    const float f = kFrame;
    // The white area keeps the code on a light ground whatever the system colour behind it.
    graphics->FillRectangle(code.left - f, code.top - f, code.right + f, code.bottom + f, 0xFFFFFFFF);
    graphics->DrawRectangle(code.left - f, code.top - f, code.right + f, code.bottom + f, 0xFF000000, 1.0f, 0, 0);
    // The graphics object belongs to the caller, so its setting is put back after the image.
    const YOSBOOL antialias = graphics->GetAntialias();
    graphics->SetAntialias(1);
    // The target is exactly as large as the image, so no module is stretched here.
    graphics->DrawImageScaled(m_image, code.left, code.top, code.right, code.bottom);
    graphics->SetAntialias(antialias);
}

// Does nothing once the window is gone, so a late input event cannot end a destroyed dialog.
void YVMVoteViewQRCodeDialog::_End(uint32_t result)
{
    if (m_pWindow != nullptr && !m_pWindow->IsDestroyed())
        m_pWindow->EndDialog(result);
}

// The sender is not tested: a click on the dialog or on the code control ends it alike.
void YVMVoteViewQRCodeDialog::OnWindowMouseUp(YWSWindow*, uint8_t, float, float, int32_t, int32_t, int32_t, int32_t,
                                              uint32_t)
{
    _End(1);
}

void YVMVoteViewQRCodeDialog::OnWindowKeyUp(YWSWindow*, uint8_t key)
{
    if (key == YWS_KEY_ESCAPE)
        _End(2);
}

void YVMVoteViewQRCodeDialog::OnWindowCommand(YWSWindow* sender, uint16_t id)
{
    // Ids 1 and 2 become the dialog's result unchanged; commands from other senders are ignored.
    if (sender == m_pWindow && (id == 1 || id == 2))
        _End(id);
}
