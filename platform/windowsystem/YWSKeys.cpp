/*
 * Translates GDK key values and mouse button numbers into the small codes window events carry.
 * Both functions keep no state: runs of neighbouring values are turned into codes by their offset,
 * the rest goes through a switch, and 0 stands for input without a code.
 */
#include "YWSKeys.h"

#include <gdk/gdkkeysyms.h>

#include "yws/YWSEvents.h"

uint8_t YWSKeyCode(unsigned keyval)
{
    // This relies on GDK's values and the YWS_KEY_ codes both running without gaps: GDK_c is GDK_a
    // + 2 and gives YWS_KEY_A + 2.
    if (keyval >= GDK_a && keyval <= GDK_z)
        return static_cast<uint8_t>(YWS_KEY_A + (keyval - GDK_a));
    if (keyval >= GDK_A && keyval <= GDK_Z)
        return static_cast<uint8_t>(YWS_KEY_A + (keyval - GDK_A));
    if (keyval >= GDK_0 && keyval <= GDK_9)
        return static_cast<uint8_t>(YWS_KEY_0 + (keyval - GDK_0));
    // Keypad digits share the codes of the main row, so an event cannot tell them apart.
    if (keyval >= GDK_KP_0 && keyval <= GDK_KP_9)
        return static_cast<uint8_t>(YWS_KEY_0 + (keyval - GDK_KP_0));
    if (keyval >= GDK_F1 && keyval <= GDK_F12)
        return static_cast<uint8_t>(YWS_KEY_F1 + (keyval - GDK_F1));
    switch (keyval)
    {
    case GDK_Escape: return YWS_KEY_ESCAPE;
    case GDK_BackSpace: return YWS_KEY_BACKSPACE;
    case GDK_Tab:
    // Shift+Tab arrives under this value, so it needs its own case.
    case GDK_ISO_Left_Tab: return YWS_KEY_TAB;
    case GDK_Return:
    case GDK_KP_Enter: return YWS_KEY_RETURN;
    case GDK_space: return YWS_KEY_SPACE;
    case GDK_Delete:
    case GDK_KP_Delete: return YWS_KEY_DELETE;
    case GDK_Insert:
    case GDK_KP_Insert: return YWS_KEY_INSERT;
    case GDK_Shift_L:
    case GDK_Shift_R: return YWS_KEY_SHIFT;
    case GDK_Control_L:
    case GDK_Control_R: return YWS_KEY_CONTROL;
    case GDK_Alt_L:
    case GDK_Alt_R: return YWS_KEY_ALT;
    case GDK_Page_Up:
    case GDK_KP_Page_Up: return YWS_KEY_PAGE_UP;
    case GDK_Page_Down:
    case GDK_KP_Page_Down: return YWS_KEY_PAGE_DOWN;
    case GDK_End:
    case GDK_KP_End: return YWS_KEY_END;
    case GDK_Home:
    case GDK_KP_Home: return YWS_KEY_HOME;
    case GDK_Left:
    case GDK_KP_Left: return YWS_KEY_LEFT;
    case GDK_Up:
    case GDK_KP_Up: return YWS_KEY_UP;
    case GDK_Right:
    case GDK_KP_Right: return YWS_KEY_RIGHT;
    case GDK_Down:
    case GDK_KP_Down: return YWS_KEY_DOWN;
    default: return 0;
    }
}

uint8_t YWSButtonByte(unsigned button)
{
    switch (button)
    {
    case 1: return YWS_BUTTON_LEFT;
    case 2: return YWS_BUTTON_MIDDLE;
    case 3: return YWS_BUTTON_RIGHT;
    // X reports scrolling as buttons 4 to 7, so the side buttons start at 8.
    case 8: return YWS_BUTTON_BACK;
    case 9: return YWS_BUTTON_FORWARD;
    default: return 0;
    }
}
