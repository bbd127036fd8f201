// Keys of the page view's canvas: arrows nudge the selection or scroll, and
// the two modifier keys reach a drawing or a rubber band at once.
#include <cmath>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YOMCodes.h"
#include "YOMDocumentManager.h"
#include "YSASinglePageWindow.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSEvents.h"
#include "yws/YWSWindowSystem.h"

namespace
{
constexpr uint8_t kKeyLeft = YWS_KEY_LEFT;
constexpr uint8_t kKeyUp = YWS_KEY_UP;
constexpr uint8_t kKeyRight = YWS_KEY_RIGHT;
constexpr uint8_t kKeyDown = YWS_KEY_DOWN;
// The gestures' add (Shift) and toggle (Control) keys.
constexpr uint8_t kKeyAdd = YWS_KEY_SHIFT;
constexpr uint8_t kKeyToggle = YWS_KEY_CONTROL;
constexpr uint8_t kKeyNone = 0xFF;
constexpr uint32_t kKeyRubberBandState = 2;

bool KeyIsArrow(uint8_t key)
{
    return key >= kKeyLeft && key <= kKeyDown;
}
} // namespace

void YSASinglePageWindow::_KeyRedrawTool(bool keyDown)
{
    const auto record = m_inputRecords.find(YSA_INPUT_MOUSE);
    if (record == m_inputRecords.end() || record->second.type != 1 || !record->second.drawing)
        return;
    uint32_t code = 0;
    YDKPtr<YOMToolObject> tool;
    if (!LookupInputTool(YSA_INPUT_MOUSE, &code, &tool) || tool.IsNull())
        return;
    float grid = 0;
    uint32_t flags = _DrawFlags(code, &grid);
    // The key of this event decides, whatever the keyboard's state says yet.
    flags = keyDown ? (flags | 4) : (flags & ~4u);
    const YOSPOINT at = record->second.previous;
    const uint32_t tick = g_oSystem.IsNull() ? 0 : static_cast<uint32_t>(g_oSystem->GetTickCount());
    tool->OnMove(at.x, at.y, tick, flags, grid);
    RedrawTool(tool);
}

void YSASinglePageWindow::_KeyRefreshRubberBand()
{
    const auto record = m_inputRecords.find(YSA_INPUT_MOUSE);
    if (record == m_inputRecords.end() || record->second.type != 1 ||
        GetNotifySelectionState(YSA_INPUT_MOUSE) != kKeyRubberBandState)
        return;
    // The rubber band takes the add or toggle mode of the keys now down.
    ++m_nRubberBandRefreshes;
}

bool YSASinglePageWindow::_KeyToActivePlayer(uint8_t key, bool down)
{
    YDKPtr<YOMObject> media;
    YDKPtr<YMSMultimediaPlayer> player;
    GetActiveMultimedia(&media, &player, nullptr, nullptr);
    if (media.IsNull() || player.IsNull())
        return false;
    if (down)
        player->OnKeyDown(key);
    else
        player->OnKeyUp(key);
    return true;
}

void YSASinglePageWindow::OnWindowKeyDown(YWSWindow* window, uint8_t key)
{
    if (window == nullptr || window != m_canvas.Get() || m_bDestroying)
        return;
    YDKPtr<YOMView> hold(this);
    // An active player takes the keys; the last key stays as it was.
    if (_KeyToActivePlayer(key, true))
        return;
    if (KeyIsArrow(key))
    {
        YDKPtr<YOMObject> selected;
        if (GetSelectedObjects(&selected) && !selected.IsNull() && selected->GetChildCount() > 0)
        {
            float step = 1;
            if (m_pManager->GetSnapToGrid())
                step = static_cast<float>(m_pManager->GetGridSpacing());
            else
            {
                // One canvas pixel on the key's axis.
                const bool horizontal = key == kKeyLeft || key == kKeyRight;
                const float scale = static_cast<float>(horizontal ? m_transform->GetM11() : m_transform->GetM22());
                step = std::isfinite(scale) && std::fabs(scale) > 0.0001f ? 1.0f / std::fabs(scale) : 1.0f;
            }
            const float dx = key == kKeyLeft ? -step : key == kKeyRight ? step : 0.0f;
            const float dy = key == kKeyUp ? -step : key == kKeyDown ? step : 0.0f;
            // Each selection's frame and handles move with its members.
            for (const YDKPtr<YOMObject>& selection : m_selections)
                AddSelectionDirtyRect(selection);
            // One undo step; a selection object moves no members itself.
            if (!m_document.IsNull())
                m_document->BeginChangeGroup(0);
            for (uint32_t i = 0; i < selected->GetChildCount(); ++i)
            {
                YDKPtr<YOMObject> child;
                if (selected->GetChild(i, &child) && !child.IsNull())
                    child->Offset(dx, dy);
            }
            if (m_regionManager)
                m_regionManager->ObjectMoved(selected);
            if (!m_document.IsNull())
                m_document->EndChangeGroup(0);
            for (const YDKPtr<YOMObject>& selection : m_selections)
            {
                selection->RefreshSelection();
                AddSelectionDirtyRect(selection);
            }
            UpdateDirtyRect(false);
        }
        else
        {
            const bool vertical = key == kKeyUp || key == kKeyDown;
            YDKPtr<YWSScrollBar> bar;
            if (_ScrollBarVisible(vertical ? YWS_SCROLL_BAR_VERTICAL : YWS_SCROLL_BAR_HORIZONTAL, &bar))
            {
                const float position = bar->GetPosition();
                const float step = bar->GetStep();
                const float next = key == kKeyLeft || key == kKeyUp ? position - step : position + step;
                const float end = bar->GetRange() - bar->GetPageSize();
                // A step that would reach or pass an end does nothing.
                bar->SetPosition(next > 0 && next < end ? next : position);
            }
        }
    }
    else if (key == kKeyAdd)
        _KeyRedrawTool(true);
    if ((key == kKeyAdd || key == kKeyToggle) && key != m_nLastKey)
        _KeyRefreshRubberBand();
    m_nLastKey = key;
}

void YSASinglePageWindow::OnWindowKeyUp(YWSWindow* window, uint8_t key)
{
    if (window == nullptr || window != m_canvas.Get() || m_bDestroying)
        return;
    YDKPtr<YOMView> hold(this);
    if (_KeyToActivePlayer(key, false))
        return;
    if (m_nLastKey == kKeyAdd || m_nLastKey == kKeyToggle)
        _KeyRefreshRubberBand();
    m_nLastKey = kKeyNone;
    if (key == kKeyAdd)
        _KeyRedrawTool(false);
}
