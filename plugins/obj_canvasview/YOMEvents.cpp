#include "YOMEvents.h"

#include "YDKUtils.h"
#include "YDKGlobals.h"
#include "YOMCanvasViewGlobals.h"

namespace
{
// Holds one reference until the core lets go of the event.
class YOSTriggerImpl final : public YOSEventTriggerCallback
{
public:
    explicit YOSTriggerImpl(YOSInterface* held) : m_pHeld(held) {}
    ~YOSTriggerImpl() override
    {
        if (m_pHeld != nullptr)
            m_pHeld->Release();
    }
    void OnTrigger() override { delete this; }

private:
    YOSInterface* m_pHeld;
};

// The sender is always the target: the core takes no event from a source
// that is not its sender.
YOS_EVENT_RECORD Record(uint32_t size, YOMEventTypeIndex type, uint32_t group, uint32_t code, void* sender)
{
    YOS_EVENT_RECORD record = {};
    record.size = size;
    record.id = YOSMakeEventId(YOMEventType(type), group, code & 0xFFu);
    record.sender = sender;
    record.senderAccessor = &YOSEventValueAccessor;
    return record;
}

YOSEventTriggerCallback* HoldingTrigger(YOSInterface* object)
{
    if (object != nullptr)
        object->Retain();
    return new YOSTriggerImpl(object);
}
} // namespace

void* YOMReturnIfKindOne(void* value, uint32_t kind)
{
    return kind == 1 ? value : nullptr;
}

void* YOMReturnValue(void* value, uint32_t)
{
    return value;
}

YOSBOOL PostCaptureResult(YOSEventSource* view, uint32_t status)
{
    const YOS_EVENT_RECORD record =
        Record(YOS_EVENT_RECORD_SHORT_SIZE, YOM_TYPE_OBJECT_VIEW, YOM_OBJECT_VIEW_GROUP_CAPTURE, status, view);
    return YDKPostEventRecord(view, &record, nullptr);
}

YOSBOOL PostCaptureImport(YOSEventSource* view, uint32_t kind, YOSInterface* object)
{
    YOS_EVENT_RECORD record =
        Record(YOS_EVENT_RECORD_LONG_SIZE, YOM_TYPE_OBJECT_VIEW, YOM_OBJECT_VIEW_GROUP_IMPORT, kind, view);
    record.data = object;
    record.dataAccessor = &YOMReturnIfKindOne;
    return YDKPostEventRecord(view, &record, HoldingTrigger(object));
}

YOSBOOL PostImportToCurrentPage(YOSEventSource* view, YOSInterface* object)
{
    return PostCaptureImport(view, 0, object);
}

YOSBOOL PostCaptureImportKind1(YOSEventSource* view, YOSInterface* object)
{
    return PostCaptureImport(view, 1, object);
}

YOSBOOL PostImportAsNewPage(YOSEventSource* view, YOSInterface* object)
{
    return PostCaptureImport(view, 2, object);
}

YOSBOOL PostMessageManagerEvent(YOSEventSource* source, uint32_t code)
{
    const YOS_EVENT_RECORD record = Record(YOS_EVENT_RECORD_SHORT_SIZE, YOM_TYPE_OBJECT_VIEW,
                                           YOM_OBJECT_VIEW_GROUP_MESSAGES, code, source);
    return YDKPostEventRecord(source, &record, nullptr);
}

YOSBOOL PostSettingsEvent(YOSEventSource* source, uint32_t code)
{
    const YOS_EVENT_RECORD record = Record(YOS_EVENT_RECORD_SHORT_SIZE, YOM_TYPE_SETTINGS, 0, code, source);
    return YDKPostEventRecord(source, &record, nullptr);
}

YOSBOOL PostDeviceManagerEvent(YOSEventSource* source, uint32_t code)
{
    const YOS_EVENT_RECORD record = Record(YOS_EVENT_RECORD_SHORT_SIZE, YOM_TYPE_DEVICE_MANAGER, 0, code, source);
    return YDKPostEventRecord(source, &record, nullptr);
}

YOSBOOL PostEditorToolsEvent(YOSEventSource* source, uint32_t code, YOSInterface* tools)
{
    YOS_EVENT_RECORD record = Record(YOS_EVENT_RECORD_LONG_SIZE, YOM_TYPE_EDITOR_TOOLS, 0, code, source);
    record.data = tools;
    record.dataAccessor = &YOMReturnIfKindOne;
    return YDKPostEventRecord(source, &record, HoldingTrigger(tools));
}

namespace
{
YOSBOOL PostProperty(YOSEventSource* source, YOSInterface* object, uint32_t value)
{
    YOM_PROPERTY_EVENT_RECORD record = {};
    record.base = Record(sizeof(record), YOM_TYPE_DOCUMENT, 5, 0, source);
    record.base.data = object;
    record.base.dataAccessor = &YOMReturnIfKindOne;
    record.value = value;
    return YDKPostEventRecord(source, &record.base, nullptr);
}
} // namespace

YOSBOOL PostToolPropertyEvent(YOSEventSource* source, YOSInterface* tools, uint32_t value)
{
    return PostProperty(source, tools, value);
}

YOSBOOL PostTextPropertyEvent(YOSEventSource* source, YOSInterface* editor, uint32_t value)
{
    return PostProperty(source, editor, value);
}

YOSBOOL PostTextPropertyEvent(YOSEventCasterControl* caster, YOSInterface* editor, uint32_t value)
{
    if (caster == nullptr || g_oEventFactory.IsNull())
        return 0;
    YOM_PROPERTY_EVENT_RECORD record = {};
    record.base = Record(sizeof(record), YOM_TYPE_DOCUMENT, 5, 0, caster);
    record.base.data = editor;
    record.base.dataAccessor = &YOMReturnIfKindOne;
    record.value = value;
    // The cast ends before this returns: the editor outlives its listeners' calls.
    YDKPtr<YOSEvent> event;
    if (!g_oEventFactory->CreateEvent(&record.base, &event) || event.IsNull())
        return 0;
    return caster->Cast(event);
}

YOSBOOL PostCommandEvent(YOSEventSource* source, uint32_t command, const wchar_t* text)
{
    YOM_COMMAND_EVENT_RECORD record = {};
    record.base = Record(sizeof(record), YOM_TYPE_OBJECT_VIEW, YOM_OBJECT_VIEW_GROUP_COMMAND, 0, source);
    record.base.data = reinterpret_cast<void*>(static_cast<uintptr_t>(command));
    record.base.dataAccessor = &YOMReturnValue;
    YOSString* string = nullptr;
    if (text != nullptr && !g_oObjectFactory.IsNull())
        g_oObjectFactory->CreateString(text, &string);
    record.text = string;
    // The trigger takes over the string's one reference.
    return YDKPostEventRecord(source, &record.base, new YOSTriggerImpl(string));
}

YOSBOOL MakeToolsCommandEvent(YOSEventSource* sender, int32_t command, const wchar_t* text, YOSEvent** out)
{
    if (out == nullptr || g_oEventFactory.IsNull())
        return 0;
    YOM_COMMAND_EVENT_RECORD record = {};
    record.base.size = sizeof(record);
    record.base.id = 0;
    record.base.sender = sender;
    record.base.senderAccessor = &YOSEventValueAccessor;
    record.base.data = reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(command)));
    record.base.dataAccessor = &YOMReturnValue;
    YOSString* string = nullptr;
    if (text != nullptr && !g_oObjectFactory.IsNull())
        g_oObjectFactory->CreateString(text, &string);
    record.text = string;
    YOSEventTriggerCallback* trigger = new YOSTriggerImpl(string);
    if (!g_oEventFactory->CreateTriggerEvent(&record.base, trigger, out) || *out == nullptr)
    {
        trigger->OnTrigger();
        return 0;
    }
    return 1;
}

YOSBOOL MakeStyleChangeEvent(YOSEventSource* sender, const YOM_STYLE_CHANGE_EVENT_RECORD& record, YOSEvent** out)
{
    if (out == nullptr || g_oEventFactory.IsNull())
        return 0;
    YOM_STYLE_CHANGE_EVENT_RECORD copy = record;
    copy.base.size = sizeof(copy);
    copy.base.id = 1;
    copy.base.sender = sender;
    copy.base.senderAccessor = &YOSEventValueAccessor;
    return g_oEventFactory->CreateEvent(&copy.base, out) && *out != nullptr;
}

YOSBOOL CastObjectViewEvent(YOSEventCasterControl* caster, void* sender, uint32_t group, uint32_t code,
                            YOSInterface* object)
{
    if (caster == nullptr || g_oEventFactory.IsNull())
        return 0;
    YOS_EVENT_RECORD record = Record(object != nullptr ? YOS_EVENT_RECORD_LONG_SIZE : YOS_EVENT_RECORD_SHORT_SIZE,
                                     YOM_TYPE_OBJECT_VIEW, group, code, sender);
    YDKPtr<YOSEvent> event;
    if (object != nullptr)
    {
        record.data = object;
        record.dataAccessor = &YOMReturnIfKindOne;
        // A listener may queue the event past this call.
        YOSEventTriggerCallback* trigger = HoldingTrigger(object);
        if (!g_oEventFactory->CreateTriggerEvent(&record, trigger, &event) || event.IsNull())
        {
            trigger->OnTrigger();
            return 0;
        }
    }
    else if (!g_oEventFactory->CreateEvent(&record, &event))
        return 0;
    return !event.IsNull() && caster->Cast(event);
}
