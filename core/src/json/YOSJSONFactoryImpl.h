/*
 * Declares the factory that makes JSON nodes for callers and keeps a single serializer for its own
 * lifetime.
 */
#pragma once

#include "YOSCoreGlobals.h"
#include "YOSJSON.h"

// A forward declaration is enough for the pointer member; the destructor, which needs the full
// type to delete it, is defined in the source file.
class YOSJSONSerializerImpl;

// Makes JSON nodes and owns the one serializer; serves every thread.
class YOSJSONFactoryImpl final : public YOSJSONFactory
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSJSONFactoryImpl();
    ~YOSJSONFactoryImpl() override;
    // Copying is barred because two factories would then delete the same serializer.
    YOSJSONFactoryImpl(const YOSJSONFactoryImpl&) = delete;
    YOSJSONFactoryImpl& operator=(const YOSJSONFactoryImpl&) = delete;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL CreateSerializer(YOSJSONSerializer** out) override;
    YOSBOOL CreateNull(YOSJSONValue** out) override;
    YOSBOOL CreateBool(YOSBOOL value, YOSJSONValue** out) override;
    YOSBOOL CreateInt(int32_t value, YOSJSONValue** out) override;
    YOSBOOL CreateUInt(uint32_t value, YOSJSONValue** out) override;
    YOSBOOL CreateInt64(int64_t value, YOSJSONValue** out) override;
    YOSBOOL CreateUInt64(uint64_t value, YOSJSONValue** out) override;
    YOSBOOL CreateDouble(double value, YOSJSONValue** out) override;
    YOSBOOL CreateString(const wchar_t* text, YOSJSONValue** out) override;
    YOSBOOL CreateObject(YOSJSONObject** out) override;
    YOSBOOL CreateArray(YOSJSONArray** out) override;

private:
    // Owned: set once in the constructor and deleted in the destructor.
    YOSJSONSerializerImpl* m_pSerializer;
};
