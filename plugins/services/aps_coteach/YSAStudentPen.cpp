/*
 * Filters one tablet's pen reports and turns them into down, move and up calls on the page view.
 * OnEvent checks a record's size before casting it and sends pen codes to _OnPen, which passes the
 * unmapped points to the owner instead of the view while the palette is open. m_bDown pairs a down
 * with one up, and ReleasePen closes a stroke that is still open.
 */
#include "YSAStudentPen.h"

#include <cmath>

#include "YDKGlobals.h"
#include "YOMView.h"
#include "YSACoteachGlobals.h"
#include "YSAStudentToolsWindow.h"
#include "YSAStudentWindow.h"

namespace
{

bool IsPadCommand(uint32_t command)
{
    return command <= YSA_PAD_COMMAND_LAST_TOOL || command == YSA_PAD_COMMAND_UNDO ||
           command == YSA_PAD_COMMAND_REDO || command == YSA_PAD_COMMAND_PALETTE;
}
} // namespace

bool YSAStudentPen::CheckToolSettings(const YND_TABLET_PROPERTY_RECORD& record, YSA_STUDENT_TOOL_SETTINGS* out)
{
    if (out == nullptr)
        return false;
    // The record counts tools from 0 and the result from 1, so that 0 can mean none: a reported 2
    // becomes 3, while 4 or -1 becomes 0.
    out->tool = record.tool >= 0 && record.tool <= 3 ? static_cast<uint32_t>(record.tool) + 1 : 0;
    out->hasWidth = std::isfinite(record.lineWidth) && record.lineWidth > 0;
    out->width = out->hasWidth ? record.lineWidth : 0;
    out->color = record.lineColour;
    out->lineStyle = record.lineStyle;
    out->fillColor = record.fillColour;
    out->transparency = static_cast<uint8_t>(record.transparency > 255 ? 255 : record.transparency);
    return true;
}

void YSAStudentPen::OnEvent(uint32_t code, const YOS_EVENT_RECORD* record)
{
    if (record == nullptr || m_pOwner == nullptr)
        return;
    if (code <= YTD_PEN_MOVE)
    {
        if (record->size >= sizeof(YTD_TABLET_PEN_RECORD))
            _OnPen(code, *reinterpret_cast<const YTD_TABLET_PEN_RECORD*>(record));
    }
    else if (code == YTD_PAD_BUTTON)
    {
        if (record->size < sizeof(YTD_TABLET_BUTTON_RECORD))
            return;
        const uint32_t command = reinterpret_cast<const YTD_TABLET_BUTTON_RECORD*>(record)->value;
        if (IsPadCommand(command))
            m_pOwner->OnPadCommand(command);
    }
    else if (code == YND_TABLET_PROPERTY)
    {
        YSA_STUDENT_TOOL_SETTINGS settings{};
        if (record->size >= sizeof(YND_TABLET_PROPERTY_RECORD) &&
            CheckToolSettings(*reinterpret_cast<const YND_TABLET_PROPERTY_RECORD*>(record), &settings))
            m_pOwner->OnToolSettings(settings);
    }
}

bool YSAStudentPen::_IsRepeated(uint32_t code, const YTD_TABLET_PEN_RECORD& pen) const
{
    return m_lastEvent.code == static_cast<int32_t>(code) && m_lastEvent.x == pen.x && m_lastEvent.y == pen.y &&
           m_lastEvent.buttons == pen.buttons;
}

void YSAStudentPen::_OnPen(uint32_t code, const YTD_TABLET_PEN_RECORD& pen)
{
    if (_IsRepeated(code, pen))
        return;
    // Stored before the checks below, so a report they drop still counts as the last one.
    m_lastEvent = {static_cast<int32_t>(code), pen.x, pen.y, pen.buttons};
    // A point that is no number would end up in the stroke and the file.
    if (pen.device == nullptr || pen.device->IsInteractive() || !std::isfinite(pen.x) || !std::isfinite(pen.y))
        return;
    if (m_pOwner->IsPaletteVisible())
    {
        m_pOwner->OnPalettePen(code, pen);
        return;
    }
    YOSPOINT point = {pen.x, pen.y};
    if (!m_transform.IsNull())
        m_transform->TransformPoint(point);
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || m_pView == nullptr)
        return;
    if (code == YTD_PEN_DOWN)
    {
        // A second down inside an open stroke is dropped, as is an up without a down.
        if (m_bDown)
            return;
        m_pView->OnTabletDown(point, YSATickCount(), nullptr);
        m_bDown = true;
    }
    else if (code == YTD_PEN_UP)
    {
        if (!m_bDown)
            return;
        m_pView->OnTabletUp(point, YSATickCount(), nullptr);
        m_bDown = false;
    }
    else if (pen.buttons == YSA_PEN_BUTTON_PALETTE)
    {
        m_pOwner->TogglePalette();
        return;
    }
    else
        m_pView->OnTabletMove(point, YSATickCount(), nullptr, m_bDown ? 1 : 0);
    // Reached only when the view was given this point; ReleasePen ends the stroke there.
    m_last = point;
}

void YSAStudentPen::ReleasePen()
{
    if (!m_bDown)
        return;
    // Cleared before the view is called, so a nested call finds no open stroke.
    m_bDown = false;
    if (m_pView != nullptr)
        m_pView->OnTabletUp(m_last, YSATickCount(), nullptr);
}

void YSAStudentPen::Reset()
{
    // The -1 matches no pen code, so the next report isn't taken for a repeat. An open stroke is
    // left open.
    m_lastEvent = {-1, 0, 0, 0};
}
