// The base of every object of the interchange model: an atomic count that
// starts at 1, a type id per class, and the interface through which an
// object writes itself into an element of content.xml.
#pragma once

#include <atomic>

#include "YOSIWBIds.h"
#include "YOSObject.h"
#include "YOSXML.h"

class YOSIWBObject : public YOSObject
{
public:
    YOSIWBObject() = default;
    // Values held by value (a fill, a stroke) copy their contents, never the
    // count.
    YOSIWBObject(const YOSIWBObject&) : YOSObject() {}
    YOSIWBObject& operator=(const YOSIWBObject&) { return *this; }
    ~YOSIWBObject() override = default;

    int32_t Retain() override;
    int32_t Release() override;
    // The interchange-object, object and interface ids.
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    // No copy: null and 0.
    YOSBOOL Clone(YOSObject** out) override;
    int32_t Compare(YOSObject* other) override;
    const YOSIID* GetTypeId() override;

    int32_t GetCount() const { return m_count.load(std::memory_order_relaxed); }

protected:
    // Answers the class's own id as `asOwn` and its family id as `asFamily`
    // (either may be null), then the ids of the base.
    YOSBOOL QueryAs(const YOSIID& id, void** out, const YOSIID* own, void* asOwn, const YOSIID* family,
                    void* asFamily);

private:
    std::atomic<int32_t> m_count{1};
};

class YOSIWBSerializable
{
public:
    virtual ~YOSIWBSerializable() = default;
    // Writes the object into the element node it is given; false at the
    // first attribute or child that cannot be written.
    virtual YOSBOOL Serialize(YOSXMLNode* node) = 0;
};
