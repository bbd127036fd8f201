// Window events: the record every window event carries, the groups and
// codes, and the values their payloads use (buttons, keys, input identity).
//
// Every window event is a core event of the type YDK_EVENT_TYPE_KIT, whose
// type number each process gets from YOSEventFactory::RegisterEventType. Its
// id is YOSMakeEventId(number, group, code); its data (YOSEvent::GetData) is
// a YWS_EVENT_RECORD. Readers use the fields, never byte offsets.
#pragma once

#include "YOSEvents.h"
#include "YOSGeometry.h"
#include "YOSIds.h"

class YWSWindow;
class YWSDataObject;
class YGSGraphics;

// Groups and codes.
// The window system's own source (YWSWindowSystem::GetEventSource).
constexpr uint32_t YWS_GROUP_SCREEN = 16;
constexpr uint32_t YWS_EVENT_SCREEN_CHANGED = 0;

constexpr uint32_t YWS_GROUP_WINDOW = 160;
constexpr uint32_t YWS_EVENT_CREATED = 0;
constexpr uint32_t YWS_EVENT_FOCUS_CHANGED = 2;
constexpr uint32_t YWS_EVENT_ACTIVE_CHANGED = 3;
// A top-level's position changed (reported by the X server's configure).
constexpr uint32_t YWS_EVENT_MOVED = 4;
constexpr uint32_t YWS_EVENT_SIZE_CHANGED = 5;
constexpr uint32_t YWS_EVENT_SHOWN_CHANGED = 6;
constexpr uint32_t YWS_EVENT_ENABLED_CHANGED = 7;
constexpr uint32_t YWS_EVENT_INITIALIZE = 254;
constexpr uint32_t YWS_EVENT_DESTROYED = 255;

constexpr uint32_t YWS_GROUP_CLOSE = 161;
constexpr uint32_t YWS_EVENT_CLOSE_REQUEST = 0;

constexpr uint32_t YWS_GROUP_PAINT = 162;
constexpr uint32_t YWS_EVENT_PAINT = 0;
constexpr uint32_t YWS_EVENT_COMMAND = 1;

constexpr uint32_t YWS_GROUP_INPUT = 163;
constexpr uint32_t YWS_EVENT_MOUSE_MOVE = 0;
constexpr uint32_t YWS_EVENT_MOUSE_DOWN = 1;
constexpr uint32_t YWS_EVENT_MOUSE_UP = 2;
constexpr uint32_t YWS_EVENT_BUTTON = 3;
constexpr uint32_t YWS_EVENT_DOUBLE_CLICK = 4;
constexpr uint32_t YWS_EVENT_KEY_DOWN = 5;
constexpr uint32_t YWS_EVENT_KEY_UP = 6;
constexpr uint32_t YWS_EVENT_CHARACTER = 7;
constexpr uint32_t YWS_EVENT_WHEEL = 8;
constexpr uint32_t YWS_EVENT_TOUCH_BEGIN = 10;
constexpr uint32_t YWS_EVENT_TOUCH_UPDATE = 11;
constexpr uint32_t YWS_EVENT_TOUCH_END = 12;

constexpr uint32_t YWS_GROUP_TEXT = 176;
constexpr uint32_t YWS_GROUP_CHECK = 177;
constexpr uint32_t YWS_GROUP_POSITION = 178;
constexpr uint32_t YWS_GROUP_LIST = 179;
constexpr uint32_t YWS_GROUP_180 = 180;
constexpr uint32_t YWS_GROUP_DROP = 208;
constexpr uint32_t YWS_GROUP_DRAG = 209;

// Button bytes of pointer events. 0 in a move: no button held.
constexpr uint8_t YWS_BUTTON_LEFT = 0x93;
constexpr uint8_t YWS_BUTTON_RIGHT = 0x94;
constexpr uint8_t YWS_BUTTON_MIDDLE = 0x95;
constexpr uint8_t YWS_BUTTON_BACK = 0x96;
constexpr uint8_t YWS_BUTTON_FORWARD = 0x97;
constexpr uint8_t YWS_BUTTON_LAST = 0x9C;
// A button event (163/3) with this byte asks for the context menu at (x, y).
constexpr uint8_t YWS_BUTTON_CONTEXT_MENU = 152;

// Bits of a pointer event's input value word: the modifiers held.
constexpr uint32_t YWS_INPUT_SHIFT = 0x1;
constexpr uint32_t YWS_INPUT_CONTROL = 0x2;
constexpr uint32_t YWS_INPUT_ALT = 0x4;

// Key codes: the window system's own table, not ASCII. A key travels as a
// byte; keys outside the table raise no key event.
constexpr uint8_t YWS_KEY_ESCAPE = 71;
constexpr uint8_t YWS_KEY_BACKSPACE = 72;
constexpr uint8_t YWS_KEY_TAB = 73;
constexpr uint8_t YWS_KEY_RETURN = 74;
constexpr uint8_t YWS_KEY_SPACE = 75;
constexpr uint8_t YWS_KEY_DELETE = 76;
constexpr uint8_t YWS_KEY_INSERT = 77;
constexpr uint8_t YWS_KEY_SHIFT = 78;
constexpr uint8_t YWS_KEY_CONTROL = 79;
constexpr uint8_t YWS_KEY_ALT = 80;
constexpr uint8_t YWS_KEY_PAGE_UP = 0x5A;   // page back
constexpr uint8_t YWS_KEY_PAGE_DOWN = 0x5B; // page forward
constexpr uint8_t YWS_KEY_END = 0x5C;
constexpr uint8_t YWS_KEY_HOME = 0x5D;
constexpr uint8_t YWS_KEY_LEFT = 100;
constexpr uint8_t YWS_KEY_UP = 101;
constexpr uint8_t YWS_KEY_RIGHT = 102;
constexpr uint8_t YWS_KEY_DOWN = 103;
constexpr uint8_t YWS_KEY_0 = 0x30;  // digits 0 to 9 are 0x30 to 0x39
constexpr uint8_t YWS_KEY_F1 = 0x70; // F1 to F12 are 0x70 to 0x7B
constexpr uint8_t YWS_KEY_A = 0xC1; // letters A to Z are 0xC1 to 0xDA

// Where a pointer event came from: field 0 is 1 for the mouse and 3 for a
// tablet, field 1 the input's id, field 2 the device index.
struct YWS_INPUT_INFO
{
    int32_t kind;
    int32_t id;
    int32_t device;
    int32_t flags;
};
constexpr YWS_INPUT_INFO YWS_INPUT_INFO_MOUSE = {1, -1, -1, 1};

// States of a touch point.
constexpr uint32_t YWS_TOUCH_PRESSED = 1;
constexpr uint32_t YWS_TOUCH_MOVED = 2;
constexpr uint32_t YWS_TOUCH_STATIONARY = 4;
constexpr uint32_t YWS_TOUCH_RELEASED = 8;

struct YWS_TOUCH_POINT
{
    uint32_t id;
    uint32_t state;
    uint32_t reserved;
    YOSPOINT canvasStart;
    YOSPOINT canvasLast;
    YOSPOINT canvasCurrent;
    YOSPOINT screenStart;
    YOSPOINT screenLast;
    YOSPOINT screenCurrent;
    uint32_t unused[4];
};
constexpr uint32_t YWS_TOUCH_POINT_MAX = 10;

// An object carried by an event: the object is accessor(value, 1).
struct YWS_OBJECT_REFERENCE
{
    void* value;
    YOSEventAccessor accessor;
};

inline void* YWSResolve(const YWS_OBJECT_REFERENCE& reference)
{
    return reference.accessor != nullptr ? reference.accessor(reference.value, 1) : nullptr;
}

inline YWS_OBJECT_REFERENCE YWSReference(void* object)
{
    return YWS_OBJECT_REFERENCE{object, &YOSEventValueAccessor};
}

// Payloads, by group and code.
struct YWS_MOUSE_PAYLOAD // 163/0 to 163/4, and the point of 163/3 with 152
{
    uint8_t button;
    float x; // in the window's client coordinates
    float y;
    YWS_INPUT_INFO input;
    uint32_t value; // YWS_INPUT_* modifier bits
};

struct YWS_CLOSE_PAYLOAD // 161/0
{
    uint8_t* answer; // a listener sets *answer to 1 to keep the window
};

struct YWS_KEY_PAYLOAD // 163/5, 163/6
{
    uint8_t key;
};

struct YWS_VALUE_PAYLOAD // 163/7 (the character), 178/1-2 (the position), 179/2 (the item)
{
    uint32_t value;
};

struct YWS_WHEEL_PAYLOAD // 163/8
{
    uint8_t direction; // 0 up, 1 down, 2 left, 3 right
    float x;
    float y;
    int32_t steps; // +1 up or right, -1 down or left
};

struct YWS_TOUCH_PAYLOAD // 163/10 to 163/12
{
    uint32_t value;
    uint8_t kind;
    uint32_t extra;
    uint32_t count;
    YWS_TOUCH_POINT points[YWS_TOUCH_POINT_MAX];
};

struct YWS_PAINT_PAYLOAD // 162/0
{
    YWS_OBJECT_REFERENCE graphics; // a YGSGraphics, valid during the call
    int32_t left;                  // the dirty rectangle, client coordinates
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct YWS_COMMAND_PAYLOAD // 162/1
{
    uint32_t command; // the 16-bit id in the low bits
};

struct YWS_DROP_PAYLOAD // 208/0 to 208/4
{
    YWS_MOUSE_PAYLOAD mouse;
    YWS_OBJECT_REFERENCE data; // a YWSDataObject
    uint32_t allowed;          // bit 0 copy, bit 1 move
    uint32_t* effect;          // the accepted effect: 0 none, 1 copy, 2 move
    uint16_t item;             // a tree's item under the pointer; YWS_ID_NONE elsewhere
};

struct YWS_LABEL_PAYLOAD // 179/1
{
    uint32_t item;        // the edited item's id
    const wchar_t* text;  // the text the user entered, valid during the call
    uint8_t* accept;      // a listener sets *accept to 1 to make it the label
};

struct YWS_DRAG_PAYLOAD // 209/0
{
    YWS_OBJECT_REFERENCE data; // a YWSDataObject
    uint32_t value;
};

// The record of every window event. The first four fields are those of the
// core's YOS_EVENT_RECORD; data and dataAccessor stay null, so core code that
// asks any event for its data (YOSEventData) gets null here. size is
// sizeof(YWS_EVENT_RECORD).
struct YWS_EVENT_RECORD
{
    uint32_t size;
    YOS_EVENT_ID id;
    void* sender; // the YWSWindow the event concerns
    YOSEventAccessor senderAccessor;
    void* data;
    YOSEventAccessor dataAccessor;
    union
    {
        YWS_MOUSE_PAYLOAD mouse;
        YWS_CLOSE_PAYLOAD close;
        YWS_KEY_PAYLOAD key;
        YWS_VALUE_PAYLOAD value;
        YWS_WHEEL_PAYLOAD wheel;
        YWS_TOUCH_PAYLOAD touch;
        YWS_PAINT_PAYLOAD paint;
        YWS_COMMAND_PAYLOAD command;
        YWS_DROP_PAYLOAD drop;
        YWS_DRAG_PAYLOAD drag;
        YWS_LABEL_PAYLOAD label;
    };
};

// A zeroed record of the event for the sender, ready for its payload.
inline YWS_EVENT_RECORD YWSMakeEventRecord(uint32_t typeNumber, uint32_t group, uint32_t code, YWSWindow* sender)
{
    YWS_EVENT_RECORD record;
    std::memset(&record, 0, sizeof(record));
    record.size = sizeof(record);
    record.id = YOSMakeEventId(typeNumber, group, code);
    record.sender = sender;
    record.senderAccessor = &YOSEventValueAccessor;
    return record;
}

// The window record of a core event, or null when the event's record is
// shorter than a window record.
inline const YWS_EVENT_RECORD* YWSEventRecord(YOSEvent* event)
{
    const YOS_EVENT_RECORD* record = event != nullptr ? event->GetData() : nullptr;
    if (record == nullptr || record->size < sizeof(YWS_EVENT_RECORD))
        return nullptr;
    return reinterpret_cast<const YWS_EVENT_RECORD*>(record);
}
