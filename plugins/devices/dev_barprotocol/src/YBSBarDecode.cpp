/*
 * Turns the raw bytes of the bar's packets and memory into pens, functions, coordinates, version
 * numbers and a placement. All but the button tracker depend on their arguments alone. The tracker
 * keeps the last button bits and the press time from call to call, so it needs the button packets
 * in their order, and calls with null in between for a hold to be noticed.
 */
#include "YBSBarDecode.h"

#include <cmath>

namespace
{
struct PenEntry
{
    int32_t index;
    int32_t aux;
};
constexpr PenEntry kNoPen = {-1, -1};
constexpr PenEntry kPens[20] = {
    kNoPen, {1, 0},  {4, 0},  {3, 0},  {2, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {10, 0},
    {9, 0}, kNoPen,  kNoPen,  kNoPen,  kNoPen, kNoPen, {0, 1}, {0, 2}, {0, 4}, {0, 8},
};
} // namespace

// Codes repeat every 32: 33 reduces to 1 and gives index 1, 48 reduces to 16 and gives index 0
// with aux 1. The codes 20 to 32 have no pen; both outputs are then -1.
bool YBSBarPenFromCode(uint8_t code, int32_t* index, int32_t* aux)
{
    int32_t reduced = code;
    PenEntry pen = kNoPen;
    bool none = false;
    while (reduced > 20 && !none)
    {
        none = reduced <= 32;
        reduced -= 32;
    }
    if (!none && reduced < 20)
        pen = kPens[reduced];
    *index = pen.index;
    *aux = pen.aux;
    return pen.index >= 0;
}

int32_t YBSBarButtonFunction(uint8_t code)
{
    switch (code)
    {
    case 2: return 1;
    case 3: return 2;
    case 4: return 0x20000;
    case 5: return YBS_BAR_FUNCTION_LONG_PRESS;
    case 6: return 4;
    case 7: return 3;
    case 8: return 7;
    default: return 0;
    }
}

float YBSBarDecodeX(uint8_t high, uint8_t low) { return static_cast<float>(high * 256 + low) / 100.0f; }

float YBSBarDecodeY(uint8_t high, uint8_t low)
{
    const float y = static_cast<float>(high * 256 + low) / 100.0f;
    // High values stand for negative ones, with FF FF as zero: FF 9B is 654.35 and becomes -1.00.
    return y > 327.0f ? y - 655.35f : y;
}

void YBSBarPMVersion(uint8_t code, uint32_t* major, uint32_t* minor)
{
    if (code < 100)
    {
        *major = 1;
        *minor = code;
        return;
    }
    // From 100 on, every 99 codes raise the major, and the minor restarts at 1: 198 is 2.99, 199
    // is 3.1 and 255 is 3.57.
    uint32_t k = 1;
    while (code - 99 * k > 99)
        ++k;
    *major = 1 + k;
    *minor = code - 99 * k;
}

YBSBarPlacement YBSBarPlacementFromMemory(const uint8_t memory[8])
{
    auto value = [memory](int i) { return (memory[2 * i] * 256 + memory[2 * i + 1]) / 100.0; };
    YBSBarPlacement placement;
    placement.x = value(0);
    placement.y = value(1);
    const double dx = value(2) - placement.x;
    const double dy = value(3) - placement.y;
    // Turned so that a second point straight up the y axis gives 0; one straight along x gives
    // -90, which becomes 270.
    double degrees = std::atan2(dy, dx) * 360.0 / (2.0 * M_PI) - 90.0;
    if (degrees < 0)
        degrees += 360.0;
    placement.degrees = degrees;
    return placement;
}

void YBSBarButtons::SetFunctions(const int32_t functions[YBS_BAR_BUTTON_COUNT])
{
    for (int32_t i = 0; i < YBS_BAR_BUTTON_COUNT; ++i)
        m_functions[i] = functions[i];
}

void YBSBarButtons::Reset()
{
    m_bits = 0;
    m_pressTime = 0;
    m_pressed = false;
    m_longReported = false;
}

int32_t YBSBarButtons::Handle(const uint8_t* bits, uint32_t now)
{
    int32_t result = -1;
    if (bits == nullptr)
    {
        // Once a hold: its one function toggles the location wizard, and
        // a report on every empty read would open and close it again.
        if (!m_pressed || m_longReported || now - m_pressTime <= YBS_BAR_LONG_PRESS_MS)
            return -1;
        for (int32_t i = 0; i < YBS_BAR_BUTTON_COUNT; ++i)
            if (m_functions[i] == YBS_BAR_FUNCTION_LONG_PRESS && (m_bits & (1u << i)) != 0)
            {
                result = YBS_BAR_FUNCTION_LONG_PRESSED;
                m_longReported = true;
            }
        return result;
    }

    const uint16_t next = static_cast<uint16_t>(bits[0] << 8 | bits[1]);
    for (int32_t i = 0; i < YBS_BAR_BUTTON_COUNT; ++i)
    {
        const uint16_t bit = static_cast<uint16_t>(1u << i);
        if ((next & bit) == (m_bits & bit))
            continue;
        if ((next & bit) != 0)
        {
            m_longReported = false;
            m_pressTime = now;
            m_pressed = true;
        }
        else
        {
            // After a reported hold the release stays silent, so one press does not give two
            // functions.
            if (!m_longReported)
                result = m_functions[i];
            m_pressTime = 0;
            m_pressed = false;
            m_longReported = false;
        }
        // Only the lowest changed button is handled; m_bits still takes over all the bits.
        break;
    }
    m_bits = next;
    return result;
}
