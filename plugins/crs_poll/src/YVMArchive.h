// The vote archive ("yva"): a zip of data.xml and one PNG per question
// picture that carries whole classes between installations. Import always
// adds new classes and students, never merges.
#pragma once

#include "YVMAccessCodeRule.h"

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YVMSerializer.h"

// The largest data.xml and picture that import reads.
constexpr uint32_t YVM_ARCHIVE_MAX_DOCUMENT = 64u * 1024 * 1024;
constexpr uint32_t YVM_ARCHIVE_MAX_PICTURE = 16u * 1024 * 1024;

class YVMDatabaseSerializerImpl final : public YDKCounted<YVMSerializer>
{
public:
    YVMDatabaseSerializerImpl() = default;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL GetType(YOSString** out) override;
    YOSBOOL GetDescription(YOSString** out) override;
    YOSBOOL GetExtension(YOSList** out) override;
    int32_t GetObjectType() override { return YVM_OBJECT_DATA | YVM_OBJECT_CLASS; }
    int32_t GetCapabilities() override { return YVM_SERIALIZER_IMPORT | YVM_SERIALIZER_EXPORT; }
    // 0, or 4 for a file that is no archive; 0 also for a newer archive,
    // of which nothing is read.
    int32_t Import(YOSInterface* first, const wchar_t* path, YOSInterface* target,
                   YOSEventListener* progress) override;
    // 0, or 1 when nothing was written: an existing archive at `path` then
    // stays as it was.
    int32_t Export(YOSCollection* objects, const wchar_t* path, YOSInterface* extra,
                   YOSEventListener* progress) override;

private:
    ~YVMDatabaseSerializerImpl() override = default;
};


