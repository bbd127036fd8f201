/*
 * Counts references and resolves interface ids for the model's objects. Each successful query adds
 * a reference that the caller must release, and the release that brings the count to zero deletes
 * the object.
 */
#include "YOSIWBObject.h"

int32_t YOSIWBObject::Retain()
{
    return m_count.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t YOSIWBObject::Release()
{
    // acq_rel makes writes that other threads made before their own Release visible here before
    // the delete.
    const int32_t count = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        delete this;
    return count;
}

// Callers cast asOwn and asFamily to the type behind the id first, because a void pointer cannot
// be adjusted for a second base afterwards.
YOSBOOL YOSIWBObject::QueryAs(const YOSIID& id, void** out, const YOSIID* own, void* asOwn, const YOSIID* family,
                              void* asFamily)
{
    if (out == nullptr)
        return 0;
    void* found = nullptr;
    if (own != nullptr && YOSIsEqualId(id, *own))
        found = asOwn;
    else if (family != nullptr && YOSIsEqualId(id, *family))
        found = asFamily;
    else if (YOSIsEqualId(id, IID_YOSIWBObject))
        found = this;
    else if (YOSIsEqualId(id, IID_YOSObject))
        found = static_cast<YOSObject*>(this);
    else if (YOSIsEqualId(id, IID_YOSInterface))
        found = static_cast<YOSInterface*>(this);
    if (found == nullptr)
    {
        *out = nullptr;
        return 0;
    }
    Retain();
    *out = found;
    return 1;
}

YOSBOOL YOSIWBObject::QueryInterface(const YOSIID& id, void** out)
{
    return QueryAs(id, out, nullptr, nullptr, nullptr, nullptr);
}

YOSBOOL YOSIWBObject::Clone(YOSObject** out)
{
    if (out != nullptr)
        *out = nullptr;
    return 0;
}

int32_t YOSIWBObject::Compare(YOSObject*)
{
    return 1;
}

const YOSIID* YOSIWBObject::GetTypeId()
{
    return &IID_YOSIWBObject;
}
