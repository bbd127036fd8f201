// Posting the object view's events. Every function fills a natural-size
// record, makes the event through the event factory (with a trigger that
// keeps a payload alive until the event is gone), posts it on the target
// source and answers what the source's Post answered. Codes are cut to
// their low byte.
#pragma once

#include <cstdint>

#include "YOSEvents.h"

class YOSString;

// Data accessors of the records: the value for kind 1 only, or for every kind.
void* YOMReturnIfKindOne(void* value, uint32_t kind);
void* YOMReturnValue(void* value, uint32_t kind);

// A record with one value word after the data pair (tool and text property
// events).
struct YOM_PROPERTY_EVENT_RECORD
{
    YOS_EVENT_RECORD base;
    uint32_t value;
};

// The command event: data is the command code (YOMReturnValue), then the text.
struct YOM_COMMAND_EVENT_RECORD
{
    YOS_EVENT_RECORD base;
    YOSString* text; // null when the command carries none
};

// Groups of YOM_EVENT_TYPE_OBJECT_VIEW.
constexpr uint32_t YOM_OBJECT_VIEW_GROUP_IMPORT = 0;
constexpr uint32_t YOM_OBJECT_VIEW_GROUP_CAPTURE = 1;
constexpr uint32_t YOM_OBJECT_VIEW_GROUP_TIMER = 2;
constexpr uint32_t YOM_OBJECT_VIEW_GROUP_COMMAND = 4;

YOSBOOL PostCaptureResult(YOSEventSource* view, uint32_t status);
YOSBOOL PostCaptureImport(YOSEventSource* view, uint32_t kind, YOSInterface* object);
YOSBOOL PostImportToCurrentPage(YOSEventSource* view, YOSInterface* object);
YOSBOOL PostCaptureImportKind1(YOSEventSource* view, YOSInterface* object);
YOSBOOL PostImportAsNewPage(YOSEventSource* view, YOSInterface* object);
YOSBOOL PostMessageManagerEvent(YOSEventSource* source, uint32_t code);
// Posted on the settings manager's source, with the source as value.
YOSBOOL PostSettingsEvent(YOSEventSource* source, uint32_t code);
YOSBOOL PostDeviceManagerEvent(YOSEventSource* source, uint32_t code);
YOSBOOL PostEditorToolsEvent(YOSEventSource* source, uint32_t code, YOSInterface* tools);
YOSBOOL PostToolPropertyEvent(YOSEventSource* source, YOSInterface* tools, uint32_t value);
YOSBOOL PostTextPropertyEvent(YOSEventSource* source, YOSInterface* editor, uint32_t value);
// The text editor's listeners: cast on the calling thread, sender the caster.
YOSBOOL PostTextPropertyEvent(YOSEventCasterControl* caster, YOSInterface* editor, uint32_t value);
YOSBOOL PostCommandEvent(YOSEventSource* source, uint32_t command, const wchar_t* text);

// The events of a tool set's message object (plain ids 0 and 1, not event
// type numbers), made for the caller to post on the object's source.
struct YOM_STYLE_CHANGE_EVENT_RECORD
{
    YOS_EVENT_RECORD base;
    uint32_t bits;
    float width;
    uint32_t lineColor;
    uint32_t lineStyle;
    uint32_t arrowStyle;
    uint32_t fillColor;
    uint8_t transparency;
};
// `text` null: the command carries none.
YOSBOOL MakeToolsCommandEvent(YOSEventSource* sender, int32_t command, const wchar_t* text, YOSEvent** out);
YOSBOOL MakeStyleChangeEvent(YOSEventSource* sender, const YOM_STYLE_CHANGE_EVENT_RECORD& record, YOSEvent** out);
// An object-view event cast to a caster's listeners (the screen capture
// window's status and results): the object, when given, is the data of
// kind 1 and is held until the event is gone.
YOSBOOL CastObjectViewEvent(YOSEventCasterControl* caster, void* sender, uint32_t group, uint32_t code,
                            YOSInterface* object);
