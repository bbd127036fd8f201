// Serializers move gradebook data into and out of files (the vote archive,
// exports, student lists, reports); the serializer manager (root id
// YVMSerializerManager) keeps them by type name.
#pragma once

#include "YOSEvents.h"
#include "YOSIds.h"
#include "YOSObject.h"

// Object types: what a serializer handles.
constexpr int32_t YVM_OBJECT_DATA = 0x1;
constexpr int32_t YVM_OBJECT_REPORT = 0x2;
constexpr int32_t YVM_OBJECT_CLASS = 0x10;
constexpr int32_t YVM_OBJECT_STUDENT = 0x20;
constexpr int32_t YVM_OBJECT_SESSION = 0x40;
constexpr int32_t YVM_OBJECT_LISTS_CLASSES = 0x100;
constexpr int32_t YVM_OBJECT_LISTS_STUDENTS = 0x200;
constexpr int32_t YVM_OBJECT_LISTS_SESSIONS = 0x400;

// Capabilities.
constexpr int32_t YVM_SERIALIZER_IMPORT = 0x1;
constexpr int32_t YVM_SERIALIZER_EXPORT = 0x2;

// Results of Import and Export.
constexpr int32_t YVM_SERIALIZE_DONE = 0;
constexpr int32_t YVM_SERIALIZE_FAILED = 1;
constexpr int32_t YVM_SERIALIZE_UNSUPPORTED = 2;
constexpr int32_t YVM_SERIALIZE_UNREADABLE = 3;
constexpr int32_t YVM_SERIALIZE_INVALID = 4;

// Progress: group 5, code 0 of the vote model's event type; the event's
// data is this record.
constexpr uint32_t YVM_GROUP_PROGRESS = 5;
constexpr int32_t YVM_PROGRESS_IMPORT = 1;
constexpr int32_t YVM_PROGRESS_EXPORT = 2;
struct YVM_PROGRESS_RECORD
{
    uint32_t size;
    YOS_EVENT_ID id;
    void* sender; // none
    YOSEventAccessor accessor;
    int32_t kind;
    int32_t percentage; // 0 to 100
};

// Texts an import cut to what the gradebook keeps: group 5, code 1, sent
// once after the import when any was cut; the event's data is this record.
constexpr uint32_t YVM_CODE_TEXTS_SHORTENED = 1;
// Names, access codes, addresses, session names and answers; question texts
// and typed responses.
constexpr uint32_t YVM_MAX_NAME_LENGTH = 250;
constexpr uint32_t YVM_MAX_TEXT_LENGTH = 500;
struct YVM_SHORTENED_RECORD
{
    uint32_t size;
    YOS_EVENT_ID id;
    void* sender; // none
    YOSEventAccessor accessor;
    int32_t kind;     // YVM_PROGRESS_IMPORT
    int32_t count;    // texts cut
    int32_t nameLimit; // YVM_MAX_NAME_LENGTH
    int32_t textLimit; // YVM_MAX_TEXT_LENGTH
};

// The archive's type name.
constexpr const wchar_t* YVM_ARCHIVE_TYPE = L"yorel/vote-archive-database";

class YVMSerializer : public YOSInterface
{
public:
    virtual YOSBOOL GetType(YOSString** out) = 0;
    virtual YOSBOOL GetDescription(YOSString** out) = 0;
    // A new list of extensions without dot.
    virtual YOSBOOL GetExtension(YOSList** out) = 0;
    virtual int32_t GetObjectType() = 0;
    virtual int32_t GetCapabilities() = 0;
    // `target` and the first argument depend on the serializer.
    virtual int32_t Import(YOSInterface* first, const wchar_t* path, YOSInterface* target,
                           YOSEventListener* progress) = 0;
    virtual int32_t Export(YOSCollection* objects, const wchar_t* path, YOSInterface* extra,
                           YOSEventListener* progress) = 0;
};

class YVMSerializerManager : public YOSEventCaster
{
public:
    // Replaces a serializer of the same type name.
    virtual YOSBOOL AddSerializer(YVMSerializer* serializer) = 0;
    virtual YOSBOOL RemoveSerializer(const wchar_t* type) = 0;
    // Serializers of exactly that object type having every capability bit,
    // by type name.
    virtual YOSBOOL GetSerializers(int32_t objectType, int32_t capabilities, YOSList** out) = 0;
    virtual YOSBOOL GetSerializer(const wchar_t* type, YVMSerializer** out) = 0;
    virtual YOSBOOL SupportsSerializer(const wchar_t* type, int32_t objectType, int32_t capabilities) = 0;
};
