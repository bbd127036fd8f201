/*
 * Draws the self-paced test's control and turns a press on it into a property change. Draw and
 * OnMouseDown both read the mode, device and end-of-test properties afresh, so setting those
 * properties is what drives the clip. Both also take their bounds from ControlRect, which keeps
 * the painted area and the pressable area the same.
 */
#include "YVMSelfPacedClip.h"

#include "YDKServices.h"
#include "YVMClipIds.h"
#include "ygs/YGSGraphics.h"

namespace
{
constexpr wchar_t kSelfPacedFace[] = L"Sans";

const wchar_t* ClipText(const wchar_t* key, const wchar_t* fallback)
{
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? text : fallback;
}
} // namespace

YVMSelfPacedClipPlayer::YVMSelfPacedClipPlayer() : YVMClipPlayer(YVM_SELF_PACED_CLIP_WIDTH, YVM_SELF_PACED_CLIP_HEIGHT)
{
    // Until a device is reported the control is grey and refuses presses.
    SetProperty(L"YM_VOTE_DEVICE_CONNECTED", L"FALSE");
    SetProperty(L"YM_VOTE_QUESTION_MODE", L"START");
}

YOSRECT YVMSelfPacedClipPlayer::ControlRect() const
{
    const float width = Width(), height = Height();
    // A 200 x 100 clip gives left 40, top 8, right 160, bottom 70.
    return YOSRECT{width * 0.2f, height * 0.08f, width * 0.8f, height * 0.7f};
}

void YVMSelfPacedClipPlayer::OnMouseDown(uint32_t, float x, float y)
{
    const YOSRECT r = ControlRect();
    // The right and bottom edges lie outside the control.
    if (!IsConnected() || IsOver() || x < r.left || x >= r.right || y < r.top || y >= r.bottom)
        return;
    // Only the request is set here; the label changes once YM_VOTE_QUESTION_MODE itself does.
    ChangeProperty(L"YM_QUESTION_CHANGE_MODE", IsPolling() ? L"START" : L"POLLING");
}

YOSBOOL YVMSelfPacedClipPlayer::Draw(YGSGraphics* graphics)
{
    if (graphics == nullptr)
        return 0;
    const float width = Width(), height = Height();
    graphics->FillRectangle(0, 0, width, height, 0xFFFFFFFF);
    const YOSRECT r = ControlRect();
    const bool polling = IsPolling();
    // Grey wins over the mode, though the label still follows it.
    const uint32_t fill = !IsConnected() || IsOver() ? YVM_SELF_PACED_IDLE_COLOR
                          : polling      ? YVM_SELF_PACED_STOP_COLOR
                                         : YVM_SELF_PACED_START_COLOR;
    graphics->SetAntialias(1);
    graphics->FillRectangle(r.left, r.top, r.right, r.bottom, fill);
    graphics->DrawText(polling ? ClipText(L"STR_STOP", L"Stop") : ClipText(L"STR_START", L"Start"), r.left, r.top, r.right,
                       r.bottom, kSelfPacedFace, (r.bottom - r.top) * 0.4f, YGS_TEXT_STYLE_BOLD, 0,
                       YGS_TEXT_ALIGN_CENTER | YGS_TEXT_ALIGN_VCENTER, 0xFFFFFFFF);
    // The end of the test is checked first, so it hides a missing device.
    const wchar_t* state = IsOver()        ? ClipText(L"STR_TEST_COMPLETE", L"Test complete")
                           : !IsConnected() ? ClipText(L"STR_NO_VOTE_DEVICE", L"No vote device")
                           : polling      ? ClipText(L"STR_TEST_IN_PROGRESS", L"Test in progress")
                                          : ClipText(L"STR_PRESS_START", L"Press Start to begin the test");
    graphics->DrawText(state, 0, r.bottom, width, height, kSelfPacedFace, 14, 0, 0,
                       YGS_TEXT_ALIGN_CENTER | YGS_TEXT_ALIGN_VCENTER, 0xFF202020);
    return 1;
}
