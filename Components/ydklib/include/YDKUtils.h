// Small kit functions many plug-ins share: splitting text, removing the
// product name, 8-bit and wide copies, sorting and deep-copying core
// collections, placing windows and message boxes, and checks on capture and
// media devices. They work through the kit globals or the root passed in.
//
// The window functions call the window system (any thread; carried to the
// GTK thread); the others may run on any thread.
#pragma once

#include <cstdint>
#include <type_traits>

#include "YOSCore.h"
#include "YOSGeometry.h"
#include "YOSObject.h"

class YWSWindow;
class YCSDevice;
class YCSPen;
class YOSEventSource;
class YOSEventTriggerCallback;
struct YOS_EVENT_RECORD;

// Events.
// Posts an event made from the record on the source; with a trigger the
// event owns it, and when no event can be made the trigger runs at once, so
// what it holds is never kept. False when nothing was posted.
YOSBOOL YDKPostEventRecord(YOSEventSource* source, const YOS_EVENT_RECORD* record,
                           YOSEventTriggerCallback* trigger = nullptr);

// Text.
// True when the list holds at least one piece: the text split at any of the
// delimiter characters (default ","), empty pieces skipped; a new list in
// out, null when there is no piece.
bool YDKSplitString(YOSRoot* root, const wchar_t* text, const wchar_t* delimiters, YOSList** out);
// Removes every occurrence of "%PRODUCT%"'s value from the string in place;
// runs of blanks and dashes between the kept words become one blank, those
// at either end go. An empty product name leaves the string alone.
void YDKStripProductName(YOSRoot* root, YOSString* string);

// An 8-bit copy of a wide text in the locale's multibyte encoding (empty for
// a null text, or one that cannot be converted), owned until destruction.
class YDKAnsiBuffer
{
public:
    explicit YDKAnsiBuffer(const wchar_t* text);
    ~YDKAnsiBuffer() { delete[] m_pText; }
    YDKAnsiBuffer(const YDKAnsiBuffer&) = delete;
    YDKAnsiBuffer& operator=(const YDKAnsiBuffer&) = delete;
    const char* Get() const { return m_pText; }
    operator const char*() const { return m_pText; }

private:
    char* m_pText = nullptr;
};

// A wide copy of an 8-bit text (empty for a null text), at most one wide
// character per byte.
class YDKWideBuffer
{
public:
    explicit YDKWideBuffer(const char* text);
    ~YDKWideBuffer() { delete[] m_pText; }
    YDKWideBuffer(const YDKWideBuffer&) = delete;
    YDKWideBuffer& operator=(const YDKWideBuffer&) = delete;
    const wchar_t* Get() const { return m_pText; }
    operator const wchar_t*() const { return m_pText; }

private:
    wchar_t* m_pText = nullptr;
};

// Collections. The function answers whether the first element sorts before
// the second; the sort is not stable. A null collection or function changes
// nothing.
typedef bool (*YDKLessFunction)(YOSObject* first, YOSObject* second);
void YDKSortArray(YOSArray* array, YDKLessFunction less);
void YDKSortList(YOSList* list, YDKLessFunction less);
// Arrays and lists copy their object elements deeply (other elements are
// shared); maps copy object values deeply; metadata shares its values; any
// other object is cloned. True when out holds the copy.
bool YDKDeepCopy(YOSObject* object, YOSObject** out);

// Windows.
// The pressed button's result; 0 when no box could be shown.
uint32_t YDKMessageBox(YWSWindow* parent, const wchar_t* text, const wchar_t* caption, uint32_t flags);
// Asks the system to shut down once the GTK main loop is idle again: the
// shutdown runs the program's exit, which destroys the windows, so a window
// handler that asks must have returned first. GTK thread.
void YDKShutdownWhenIdle();
// Moves the window inside the monitor at (x, y); its left and top edges win
// when it is larger than the monitor.
void YDKKeepWindowOnScreen(YWSWindow* window, float x, float y);
// Moves the window inside the monitor rectangle (GetMonitorRect: mode 0
// the monitor, 1 its work area) of the selector (a monitor index or a
// YWS_AREA_* selector): back left or up where it sticks out at the right or
// bottom, then never beyond the left or top edge.
void YDKKeepWindowOnMonitor(YWSWindow* window, uint32_t mode, uint32_t selector);
// Both forms under one name: an integer mode with an unsigned selector
// (a monitor index, 0u) keeps the window on that monitor; any other pair
// of numbers is a point.
template <class Mode, class Selector,
          std::enable_if_t<std::is_integral<Mode>::value && std::is_unsigned<Selector>::value, int> = 0>
void YDKKeepWindowOnScreen(YWSWindow* window, Mode mode, Selector selector)
{
    YDKKeepWindowOnMonitor(window, static_cast<uint32_t>(mode), static_cast<uint32_t>(selector));
}
// Centres the window on the monitor at (x, y), then keeps it on it.
void YDKCenterWindowOnScreen(YWSWindow* window, float x, float y);
// The index of the monitor that holds the largest part of the window (ties
// to the lower index); the monitor under the pointer when it overlaps none.
uint32_t GetWindowMonitor(YWSWindow* window);
// The position (left, top) and size of the active monitor's rectangle
// (YWS_AREA_CURRENT_MONITOR; mode 0 the monitor, 1 its work area). Always
// true; zeros without a window system.
bool GetMonitorArea(YOSPOINT* position, YOSSIZE* size, uint32_t mode);
inline bool GetMonitorWorkArea(YOSPOINT* position, YOSSIZE* size)
{
    return GetMonitorArea(position, size, 1);
}
// The outermost ancestor (the window itself without a parent), retained;
// null for null.
YWSWindow* YDKGetTopLevelWindow(YWSWindow* window);

// Devices.
// Usable (flag bit 0), connected when asked for, and the first of its
// parent's children.
bool YDKIsDeviceAvailable(YCSDevice* device, bool mustBeConnected);
// What a pen's kind makes of it: 0 for a plain pen, a stylus's number, an
// eraser's width rounded up to a whole number, -1 for another kind or none.
int32_t YDKGetPenValue(YCSPen* pen);
// A media device of the kind whose name is exactly the name.
bool YDKHasMultimediaDevice(const wchar_t* name, uint32_t kind);
bool YDKHasMultimediaDevice1(const wchar_t* name);
bool YDKHasMultimediaDevice2(const wchar_t* name);
// Bit 3 of the hardware's feature word; for a device without hardware,
// whether any child (recursively) answers true.
bool YDKDeviceTreeHasFlag(YCSDevice* device);
// The top byte of the hardware's type value (value & 0xFF000000); for a
// device without hardware, the children's common value, -1 when they differ
// or there are none.
int32_t YDKDeviceTreeGetType(YCSDevice* device);
