// What the capture device thread makes of each protocol report: the pen
// events (a move of a pen that is up is its down, a down of a pen that is
// down is a move, an up carries the pen's last position), buttons, flag
// changes and the end. Reports for pens the device does not have, and
// unknown codes, do nothing. The per-pen state is made once.
#pragma once

#include <cstdint>
#include <vector>

#include "YBSDevices.h"

struct YBSCaptureAction
{
    enum Kind
    {
        None,
        // `code` (YCS data code: down, up or move), `pen` index, `point`, `value`.
        Pen,
        // `value` is the button value.
        Button,
        // ModifyFlags(`remove`, `add`).
        Flags,
        // The device is gone: disconnect it and end the thread.
        End
    };
    Kind kind = None;
    uint32_t code = 0;
    uint32_t pen = 0;
    YOSPOINT point{0, 0};
    uint32_t value = 0;
    uint32_t remove = 0;
    uint32_t add = 0;
};

class YBSCaptureReports
{
public:
    // `pens` is the number of pens of the device; `device` whether there is
    // one (without it only the end is reported).
    YBSCaptureReports(uint32_t pens, bool device) : m_down(pens, 0), m_last(pens, YOSPOINT{0, 0}), m_device(device) {}

    YBSCaptureAction Handle(int32_t code, uint32_t index, uint32_t value, YOSPOINT point)
    {
        YBSCaptureAction action;
        const bool penKnown = index < m_down.size();
        switch (code)
        {
        case YBS_REPORT_PEN_DOWN:
        case YBS_REPORT_PEN_MOVE:
            if (!penKnown)
                break;
            m_last[index] = point;
            action.kind = YBSCaptureAction::Pen;
            action.code = m_down[index] != 0 ? YCS_DATA_MOVE : YCS_DATA_DOWN;
            m_down[index] = 1;
            action.pen = index;
            action.point = point;
            action.value = value;
            break;
        case YBS_REPORT_PEN_UP:
            if (!penKnown || m_down[index] == 0)
                break;
            m_down[index] = 0;
            action.kind = YBSCaptureAction::Pen;
            action.code = YCS_DATA_UP;
            action.pen = index;
            action.point = m_last[index];
            action.value = value;
            break;
        case YBS_REPORT_BUTTON:
            if (m_device)
            {
                action.kind = YBSCaptureAction::Button;
                action.value = index;
            }
            break;
        case YBS_REPORT_DISCONNECTED:
            // A protocol that recovers by itself keeps the thread.
            if (index == 0)
                action.kind = YBSCaptureAction::End;
            break;
        case YBS_REPORT_STATUS:
            if (m_device)
            {
                action.kind = YBSCaptureAction::Flags;
                action.add = index;
                action.remove = value;
            }
            break;
        default:
            break;
        }
        return action;
    }

    bool IsDown(uint32_t pen) const { return pen < m_down.size() && m_down[pen] != 0; }

    // Event codes of the capture pen events (group 2).
    static constexpr uint32_t YCS_DATA_DOWN = 0;
    static constexpr uint32_t YCS_DATA_UP = 1;
    static constexpr uint32_t YCS_DATA_MOVE = 2;

private:
    std::vector<uint8_t> m_down;
    std::vector<YOSPOINT> m_last;
    bool m_device;
};
