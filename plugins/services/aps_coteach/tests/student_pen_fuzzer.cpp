// Any bytes as a student tablet's pen-group events against a recording page
// view: the first byte picks the scaling of the pad, then each 24-byte
// record is one event of any code with its position, button word, device
// (none, a pad, an interactive pad) and the palette's state, or a tool
// settings payload. The view never gets a point that is no number, never
// two strokes open at once, and the palette only what comes while it shows.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "YBSFakeTablets.h"
#include "FuzzCore.h"
#include "YDKGlobals.h"
#include "YOMView.h"
#include "YSAStudentPen.h"
#include "YSAStudentWindow.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

class RecordingView final : public YOMNeutralView
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YOSQueryInterfaceAs<YOMView>(this, id, out); }
    int32_t Retain() override { return 1; }
    int32_t Release() override { return 1; }
    void OnTabletDown(const YOSPOINT& point, uint32_t, void*) override
    {
        Finite(point);
        Check(!down);
        down = true;
    }
    void OnTabletUp(const YOSPOINT& point, uint32_t, void*) override
    {
        Finite(point);
        Check(down || point.x == -100);
        down = false;
    }
    void OnTabletMove(const YOSPOINT& point, uint32_t, void*, uint32_t touching) override
    {
        Finite(point);
        Check((touching != 0) == down);
    }
    bool down = false;

private:
    static void Finite(const YOSPOINT& point) { Check(std::isfinite(point.x) && std::isfinite(point.y)); }
};

class RecordingOwner final : public YSAStudentPenOwner
{
public:
    bool IsPaletteVisible() override { return visible; }
    void OnPalettePen(uint32_t code, const YTD_TABLET_PEN_RECORD& pen) override
    {
        Check(visible && code <= YTD_PEN_MOVE && pen.device != nullptr);
        Check(std::isfinite(pen.x) && std::isfinite(pen.y));
    }
    void TogglePalette() override
    {
        Check(pen != nullptr);
        // As the view does: the open stroke ends first.
        pen->ReleasePen();
        visible = !visible;
    }
    void OnPadCommand(uint32_t command) override
    {
        Check(command <= 3 || command == 7 || command == 8 || command == 21);
    }
    void OnToolSettings(const YSA_STUDENT_TOOL_SETTINGS& settings) override
    {
        Check(settings.tool <= 4);
        Check(!settings.hasWidth || (std::isfinite(settings.width) && settings.width > 0));
    }
    bool visible = false;
    YSAStudentPen* pen = nullptr;
};

float Float(const uint8_t* bytes)
{
    float value = 0;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

uint32_t Word(const uint8_t* bytes)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    yorelfuzz::FuzzCore::Get("coteachfuzz");
    if (size == 0)
        return 0;
    YDKPtr<ybstest::FakeTabletDevice> pad;
    pad.Attach(new ybstest::FakeTabletDevice(L"Pad", YTD_PRODUCT_WIRELESS_PAD, 1, 10000, 7500));
    RecordingView view;
    RecordingOwner owner;
    YSAStudentPen pen(&view, &owner);
    owner.pen = &pen;
    // Byte 0: no transform, the pads' 0.1024, or a scale of the byte itself
    // (0 maps everything onto the corner, large ones overflow).
    YDKPtr<YOSTransform> transform;
    if (data[0] % 3 == 1)
        g_oGeometryFactory->CreateScaling(0.1024, 0.1024, &transform);
    else if (data[0] % 3 == 2)
        g_oGeometryFactory->CreateScaling(double(data[0]) * 1e36, double(data[0] >> 4), &transform);
    pen.SetTransform(transform);
    for (size_t at = 1; at + 24 <= size; at += 24)
    {
        const uint8_t* r = data + at;
        const uint32_t code = r[0] % 6;
        const uint32_t flags = r[1];
        pad->interactive = (flags & 2) != 0 ? 1 : 0;
        YTDDevice* device = (flags & 1) != 0 ? pad.Get() : nullptr;
        if ((flags & 4) != 0)
            owner.TogglePalette();
        if (code == YND_TABLET_PROPERTY)
        {
            YND_TABLET_PROPERTY_RECORD settings = {};
            settings.header.size = (flags & 8) != 0 ? sizeof(settings) - 4 : sizeof(settings);
            settings.device = device;
            settings.tool = static_cast<int32_t>(Word(r + 2));
            settings.lineWidth = Float(r + 6);
            settings.lineColour = Word(r + 10);
            settings.lineStyle = Word(r + 14);
            settings.fillColour = Word(r + 18);
            settings.transparency = r[22];
            pen.OnEvent(code, &settings.header);
        }
        else if (code == YTD_PAD_BUTTON)
        {
            YTD_TABLET_BUTTON_RECORD button = {};
            button.header.size = sizeof(button);
            button.device = device;
            button.value = Word(r + 2);
            pen.OnEvent(code, &button.header);
        }
        else
        {
            YTD_TABLET_PEN_RECORD record = {};
            record.header.size = (flags & 8) != 0 ? sizeof(YOS_EVENT_RECORD) : sizeof(record);
            record.device = device;
            record.x = Float(r + 2);
            record.y = Float(r + 6);
            record.buttons = Word(r + 10) % 8;
            pen.OnEvent(code, &record.header);
        }
        Check(pen.IsDown() == view.down);
    }
    pen.ReleasePen();
    Check(!view.down);
    return 0;
}
