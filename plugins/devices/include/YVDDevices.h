// Vote devices as every program sees them: the value objects of a vote (an
// assessment of questions, the students' responses, feedback to handsets),
// the device, the transport contract a receiver's protocol implements, the
// factory and the manager service.
//
// Value objects are counted and may be handed between threads; each guards
// its own fields. Getters hand out copies (one reference to the caller).
// Events of every vote device are posted under YBS_EVENT_TYPE_VOTE with the
// ids T << 16 | group << 8 | code (YVD_EVENT_...).
#pragma once

#include <cstdint>

#include "YOSInterface.h"

class YGSImage;
class YOSArray;
class YOSEventSource;
class YOSList;
class YOSString;

// Question types (bits). 1 and 2 are two-key questions, 4, 8 and 16 choice
// questions with one key per answer text; the entry types answer in texts.
constexpr uint32_t YVD_QUESTION_TWO_KEY_1 = 0x1;
constexpr uint32_t YVD_QUESTION_TWO_KEY_2 = 0x2;
constexpr uint32_t YVD_QUESTION_CHOICE_1 = 0x4;
constexpr uint32_t YVD_QUESTION_CHOICE_2 = 0x8;
constexpr uint32_t YVD_QUESTION_CHOICE_3 = 0x10;
constexpr uint32_t YVD_QUESTION_ENTRY_1 = 0x20;
constexpr uint32_t YVD_QUESTION_ENTRY_2 = 0x40;
constexpr uint32_t YVD_QUESTION_ENTRY_3 = 0x10000;
constexpr bool YVDIsEntryQuestionType(uint32_t type)
{
    return type == YVD_QUESTION_ENTRY_1 || type == YVD_QUESTION_ENTRY_2 || type == YVD_QUESTION_ENTRY_3;
}

// Response value bits: 1 to 16 the first to fifth answer key; the two high
// bits travel unchanged, their meaning is the activity's.
constexpr uint32_t YVD_RESPONSE_KEY_1 = 0x1;
constexpr uint32_t YVD_RESPONSE_KEY_5 = 0x10;
constexpr uint32_t YVD_RESPONSE_HELP = 0x10000;
constexpr uint32_t YVD_RESPONSE_KEY_11 = 0x20000;
// Summaries of YVDResponse::GetResponse besides a single value.
constexpr int32_t YVD_RESPONSE_TEXT = 0x1000000;
constexpr int32_t YVD_RESPONSE_MULTIPLE = 0x2000000;

// Feedback kinds (the top byte); the flag kinds carry their setting in the
// low bits.
constexpr uint32_t YVD_FEEDBACK_KIND_1 = 0x01000000;
constexpr uint32_t YVD_FEEDBACK_KIND_2 = 0x02000000;
constexpr uint32_t YVD_FEEDBACK_VALUE = 0x04000000;
constexpr uint32_t YVD_FEEDBACK_FLAG_1 = 0x10000000;
constexpr uint32_t YVD_FEEDBACK_FLAG_2 = 0x20000000;

// Capability bits with a fixed meaning.
constexpr uint32_t YVD_CAPS_ENTRY_QUESTIONS = 0x8000;
// One student, addressed by student id: no unit numbers.
constexpr uint32_t YVD_CAPS_STUDENT_DEVICE = 0x40000000;
// What a hub's vote receiver reports.
constexpr uint32_t YVD_CAPS_HUB_RECEIVER = 0xB7C67E07u;

struct YVD_DEVICE_CAPS
{
    uint32_t capabilities;
    uint32_t buttons; // answer keys per handset
    uint32_t units;   // unit numbers the device occupies
};

// One entry of the manager's published device list.
struct YVD_MSGBUS_DEVICE
{
    uint32_t productId;
    uint32_t deviceId;
};
inline int32_t YDKBoxCompare(const YVD_MSGBUS_DEVICE& a, const YVD_MSGBUS_DEVICE& b)
{
    if (a.productId != b.productId)
        return a.productId < b.productId ? -1 : 1;
    if (a.deviceId != b.deviceId)
        return a.deviceId < b.deviceId ? -1 : 1;
    return 0;
}
inline bool operator==(const YVD_MSGBUS_DEVICE& a, const YVD_MSGBUS_DEVICE& b)
{
    return YDKBoxCompare(a, b) == 0;
}

// Event groups and codes.
constexpr uint32_t YVD_GROUP_MANAGER = 0;
constexpr uint32_t YVD_CODE_DEVICE_ADDED = 0;
constexpr uint32_t YVD_CODE_DEVICE_REMOVED = 1;
constexpr uint32_t YVD_GROUP_DEVICE = 1;
constexpr uint32_t YVD_CODE_NAME_CHANGED = 0;
constexpr uint32_t YVD_CODE_ATTACHED = 1;
constexpr uint32_t YVD_GROUP_ASSESSMENT = 2;
constexpr uint32_t YVD_CODE_STARTED = 0;
constexpr uint32_t YVD_CODE_STOPPED = 1;
constexpr uint32_t YVD_CODE_RESPONSE = 2;
constexpr uint32_t YVDEventId(uint32_t type, uint32_t group, uint32_t code)
{
    return type << 16 | group << 8 | code;
}

class YVDQuestion : public YOSInterface
{
public:
    virtual uint32_t GetID() = 0;
    virtual uint32_t GetType() = 0;
    virtual YOSBOOL GetText(YOSString** out) = 0;
    // False when there are none.
    virtual YOSBOOL GetAnswers(YOSArray** out) = 0;
    // The same answer texts, for callers of the second slot.
    virtual YOSBOOL GetAnswerTexts(YOSArray** out) = 0;
    virtual YOSBOOL GetAnswerImages(YOSArray** out) = 0;
    virtual YOSBOOL GetImage(YGSImage** out) = 0;
    virtual uint32_t GetExtraValue() = 0;
    virtual YOSBOOL SetID(uint32_t id) = 0;
    virtual YOSBOOL SetType(uint32_t type) = 0;
    virtual YOSBOOL SetText(YOSString* text) = 0;
    // Keep copies; false for none.
    virtual YOSBOOL SetAnswers(YOSArray* answers) = 0;
    virtual YOSBOOL SetAnswerTexts(YOSArray* answers) = 0;
    virtual YOSBOOL SetAnswerImages(YOSArray* images) = 0;
    virtual YOSBOOL SetImage(YGSImage* image) = 0;
    virtual YOSBOOL SetExtraValue(uint32_t value) = 0;
};

class YVDAssessment : public YOSInterface
{
public:
    virtual uint32_t GetOptions() = 0;
    virtual YOSBOOL SetOptions(uint32_t options) = 0;
    // A copy of the list (empty when there are no questions).
    virtual YOSBOOL GetQuestions(YOSList** out) = 0;
    virtual YOSBOOL HasEntryQuestions() = 0;
    virtual YOSBOOL AddQuestion(YVDQuestion* question) = 0;
    // True when the count changed.
    virtual YOSBOOL RemoveQuestion(YVDQuestion* question) = 0;
    virtual YOSBOOL ClearQuestions() = 0;
};

class YVDResponse : public YOSInterface
{
public:
    virtual int32_t GetStudentID() = 0;
    virtual int32_t GetUnit() = 0;
    virtual YOSBOOL SetStudentID(int32_t id) = 0;
    virtual YOSBOOL SetUnit(int32_t unit) = 0;
    virtual int32_t GetQuestionID() = 0;
    virtual YOSBOOL SetQuestionID(int32_t id) = 0;
    // YVD_RESPONSE_TEXT, YVD_RESPONSE_MULTIPLE or the one value (-1 for none).
    virtual int32_t GetResponse() = 0;
    // The count; copies the values when given room for all, else -1.
    virtual int32_t GetResponses(uint32_t* values, uint32_t capacity) = 0;
    virtual YOSBOOL GetTexts(YOSArray** out) = 0;
    virtual YOSBOOL SetResponse(uint32_t value) = 0;
    virtual YOSBOOL SetResponses(const uint32_t* values, uint32_t count) = 0;
    virtual YOSBOOL SetTexts(YOSArray* texts) = 0;
    virtual int32_t GetValue() = 0;
    virtual YOSBOOL SetValue(int32_t value) = 0;
};

class YVDFeedback : public YOSInterface
{
public:
    virtual int32_t GetStudentID() = 0;
    virtual int32_t GetUnit() = 0;
    virtual uint32_t GetKind() = 0;
    virtual int32_t GetValue() = 0;
    virtual YOSBOOL GetText(YOSString** out) = 0;
    virtual YOSBOOL SetStudentID(int32_t id) = 0;
    virtual YOSBOOL SetUnit(int32_t unit) = 0;
    virtual YOSBOOL SetKind(uint32_t kind) = 0;
    virtual YOSBOOL SetValue(int32_t value) = 0;
    virtual YOSBOOL SetText(YOSString* text) = 0;
};

// What a device expects of its transport. Owned by the transport, not
// counted; called without the device's lock held.
class YVDDeviceCallback
{
public:
    virtual ~YVDDeviceCallback() = default;
    // Handsets are numbered from here; the result is not looked at.
    virtual YOSBOOL SetUnitBase(int32_t firstUnit) = 0;
    // Handsets to idle; false makes Attach fail.
    virtual YOSBOOL Reset() = 0;
    // True: the transport posts started itself when voting opens.
    virtual YOSBOOL StartAssessment(YVDAssessment* assessment, YOSBOOL resume) = 0;
    // True: the transport posts stopped itself.
    virtual YOSBOOL StopAssessment() = 0;
    // Units in the device's own numbering (0 .. units - 1).
    virtual YOSBOOL SendFeedback(YOSList* feedback, uint32_t flags) = 0;
};

class YVDDevice : public YOSInterface
{
public:
    virtual YOSBOOL GetName(YOSString** out) = 0;
    virtual YOSBOOL SetName(YOSString* name) = 0;
    virtual int32_t GetStudentID() = 0;
    virtual YOSBOOL SetStudentID(int32_t id) = 0;
    // -1 for the master.
    virtual uint32_t GetProductID() = 0;
    virtual uint32_t GetDeviceID() = 0;
    virtual int32_t GetUID() = 0;
    virtual uint32_t GetCapabilities(YOSBOOL intersect) = 0;
    virtual uint32_t GetButtons() = 0;
    virtual uint32_t GetUnits() = 0;
    virtual YOSBOOL QueryTransport(const YOSIID& id, void** out) = 0;
    virtual YOSBOOL Detach() = 0;
    virtual YOSBOOL Attach(YVDDeviceCallback* callback, YOSInterface* transport) = 0;
    virtual YOSBOOL IsAttached() = 0;
    virtual YOSBOOL StartAssessment(YVDAssessment* assessment) = 0;
    virtual YOSBOOL StopAssessment() = 0;
    virtual YOSBOOL SendFeedback(YOSList* feedback, uint32_t flags) = 0;
    virtual YOSBOOL GetEventSource(YOSEventSource** out) = 0;
};

class YVDDeviceFactory : public YOSInterface
{
public:
    // The device of this device id, or a new one (-1: the next free id).
    virtual YOSBOOL CreateDevice(const wchar_t* name, uint32_t productId, uint32_t deviceId,
                                 const YVD_DEVICE_CAPS* caps, YVDDevice** out) = 0;
    virtual YOSBOOL CreateAssessment(YVDAssessment** out) = 0;
    virtual YOSBOOL CreateQuestion(YVDQuestion** out) = 0;
    virtual YOSBOOL CreateResponse(YVDResponse** out) = 0;
    virtual YOSBOOL CreateFeedback(YVDFeedback** out) = 0;
};

class YVDDeviceManager : public YOSInterface
{
public:
    // A new list of every device of the process, the master first.
    virtual YOSBOOL GetDevices(YOSList** out) = 0;
    virtual YOSBOOL GetEventSource(YOSEventSource** out) = 0;
};
