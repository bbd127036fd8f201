// The capture bar's codes and numbers: pen codes, button functions,
// positions, the PM version byte and the bar's placement from its memory.
#pragma once

#include <cstdint>

// Button function values as the capture device system takes them.
constexpr int32_t YBS_BAR_FUNCTION_LONG_PRESS = 0x40000;
constexpr int32_t YBS_BAR_FUNCTION_LONG_PRESSED = 0x30001;
constexpr int32_t YBS_BAR_FUNCTION_STATUS_BUTTON = 0xFF0000;
constexpr uint32_t YBS_BAR_LONG_PRESS_MS = 1500;
constexpr int32_t YBS_BAR_BUTTON_COUNT = 14;

// The pen a pen-select code names: its index in the device's pen list and
// its variant bits. False (index and aux -1) when it names none.
bool YBSBarPenFromCode(uint8_t code, int32_t* index, int32_t* aux);

// The function of a bar button from its code byte in the button table.
int32_t YBSBarButtonFunction(uint8_t code);

// Bar coordinates in units of 1/100; y above 327.0 wraps to negative.
float YBSBarDecodeX(uint8_t high, uint8_t low);
float YBSBarDecodeY(uint8_t high, uint8_t low);

// The PM version byte: below 100 it is 1.c; above, the major counts the
// hundreds the minor had to give up to stay at 99 or less.
void YBSBarPMVersion(uint8_t code, uint32_t* major, uint32_t* minor);

// The bar's placement read from memory 13: origin (x0, y0) and the
// rotation, in degrees 0 ... 360, that turns its axis towards (x1, y1).
struct YBSBarPlacement
{
    double x = 0;
    double y = 0;
    double degrees = 0;
};
YBSBarPlacement YBSBarPlacementFromMemory(const uint8_t memory[8]);

// Button presses and releases, and the long press of a held button.
class YBSBarButtons
{
public:
    void SetFunctions(const int32_t functions[YBS_BAR_BUTTON_COUNT]);
    void Reset();
    // With a B2 packet's two button bytes, or without (`bits` null) on a read
    // that found nothing. A value to report, or -1.
    int32_t Handle(const uint8_t* bits, uint32_t now);

private:
    int32_t m_functions[YBS_BAR_BUTTON_COUNT] = {};
    uint16_t m_bits = 0;
    uint32_t m_pressTime = 0;
    bool m_pressed = false;
    bool m_longReported = false;
};
