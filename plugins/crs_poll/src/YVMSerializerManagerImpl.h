// The serializers of this process by type name, and the progress event
// that serializers send to their caller.
#pragma once

#include <map>
#include <string>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YVMSerializer.h"

class YVMSerializerManagerImpl final : public YDKCounted<YVMSerializerManager>
{
public:
    YVMSerializerManagerImpl();
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL AddListener(YOSEventListener* listener) override;
    YOSBOOL RemoveListener(YOSEventListener* listener) override;
    YOSBOOL HasListener(YOSEventListener* listener) override;
    YOSBOOL AddSerializer(YVMSerializer* serializer) override;
    YOSBOOL RemoveSerializer(const wchar_t* type) override;
    YOSBOOL GetSerializers(int32_t objectType, int32_t capabilities, YOSList** out) override;
    YOSBOOL GetSerializer(const wchar_t* type, YVMSerializer** out) override;
    YOSBOOL SupportsSerializer(const wchar_t* type, int32_t objectType, int32_t capabilities) override;

private:
    ~YVMSerializerManagerImpl() override = default;
    static bool Matches(YVMSerializer* serializer, int32_t objectType, int32_t capabilities);

    YDKPtr<YOSEventCasterControl> m_caster;
    // Added and removed while the module starts and stops; read in between.
    std::map<std::wstring, YDKPtr<YVMSerializer>> m_serializers;
};

// One progress event (kind, percentage) to the listener; nothing for none.
void YVMPostProgress(YOSEventListener* listener, int32_t kind, int32_t percentage);
// The texts-shortened notice of an import that cut `count` texts; nothing
// for none or no listener.
void YVMPostShortened(YOSEventListener* listener, int32_t count);

// The module's serializers, in their table order; removed by type name.
void YVMAddSerializers(YVMSerializerManager* manager);
void YVMRemoveSerializers(YVMSerializerManager* manager);
