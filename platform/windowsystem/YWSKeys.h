// The window system's key table: GDK key values to the key codes window
// events carry (YWS_KEY_* in YWSEvents.h).
#pragma once

#include <cstdint>

// The key code of a GDK key value; 0 for a key outside the table. Letters
// count the same in either case.
uint8_t YWSKeyCode(unsigned keyval);
// The button byte (YWS_BUTTON_*) of a GDK button number; 0 for others.
uint8_t YWSButtonByte(unsigned button);
