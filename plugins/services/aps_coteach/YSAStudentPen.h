// The road of one student tablet's pen events to the student's page view:
// repeated reports dropped, reports of a missing or interactive device and
// points that are no number dropped, device units mapped to the page, one
// stroke open at a time, and the pad's palette button, pad commands and the
// tablet's tool settings handed to the owner. GTK thread.
#pragma once

#include <cstdint>

#include "YDKPtr.h"
#include "YOSGeometry.h"
#include "YTDTablet.h"

class YOMView;
class YOSTransform;

// Tool settings a tablet reported, checked: tool 1 to 4 or 0 for none, a
// width only when finite and above 0.
struct YSA_STUDENT_TOOL_SETTINGS
{
    uint32_t tool;
    bool hasWidth;
    float width;
    uint32_t color;
    uint32_t lineStyle;
    uint32_t fillColor;
    uint8_t transparency;
};

// What the pen road hands on.
class YSAStudentPenOwner
{
public:
    virtual ~YSAStudentPenOwner() {}
    virtual bool IsPaletteVisible() = 0;
    // Pen down, up and move while the palette is open, unmapped.
    virtual void OnPalettePen(uint32_t code, const YTD_TABLET_PEN_RECORD& pen) = 0;
    virtual void TogglePalette() = 0;
    // Commands 0 to 3, 7, 8 and 21 only.
    virtual void OnPadCommand(uint32_t command) = 0;
    virtual void OnToolSettings(const YSA_STUDENT_TOOL_SETTINGS& settings) = 0;
};

class YSAStudentPen
{
public:
    // Neither is retained; the view may be null.
    YSAStudentPen(YOMView* view, YSAStudentPenOwner* owner) : m_pView(view), m_pOwner(owner) {}

    // Device units to page units; none keeps the points.
    void SetTransform(YOSTransform* transform) { m_transform = YDKPtr<YOSTransform>(transform); }
    // An event of the tablet's pen group (YTD_GROUP_PEN) of that size.
    void OnEvent(uint32_t code, const YOS_EVENT_RECORD* record);
    // Ends an open stroke at its last point.
    void ReleasePen();
    // Forgets the last report (a device newly bound).
    void Reset();
    bool IsDown() const { return m_bDown; }
    // The last point handed to the view, in page units.
    YOSPOINT GetLastPoint() const { return m_last; }

    static bool CheckToolSettings(const YND_TABLET_PROPERTY_RECORD& record, YSA_STUDENT_TOOL_SETTINGS* out);

private:
    bool _IsRepeated(uint32_t code, const YTD_TABLET_PEN_RECORD& pen) const;
    void _OnPen(uint32_t code, const YTD_TABLET_PEN_RECORD& pen);

    YOMView* m_pView;
    YSAStudentPenOwner* m_pOwner;
    YDKPtr<YOSTransform> m_transform;
    struct
    {
        int32_t code;
        float x;
        float y;
        uint32_t buttons;
    } m_lastEvent = {-1, 0, 0, 0};
    bool m_bDown = false;
    YOSPOINT m_last = {0, 0};
};
