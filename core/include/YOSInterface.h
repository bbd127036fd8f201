// The interface contract every object of the suite follows.
//
// Counts start at 1 and the object deletes itself when Release brings the
// count to 0. QueryInterface hands out the object retained, or stores null and
// answers 0. An operation that hands out an object through an out-parameter
// stores null on every failure path and one reference on success; objects
// passed in are never consumed. No exception crosses an interface.
#pragma once

#include "YOSIds.h"

class YOSInterface
{
public:
    virtual ~YOSInterface() {}
    virtual int32_t Retain() = 0;
    virtual int32_t Release() = 0;
    virtual YOSBOOL QueryInterface(const YOSIID& id, void** out) = 0;
};

// Callback interfaces are not counted and have no id; whoever receives one
// does not own it unless its operation says so.
class YOSThreadCallback
{
public:
    virtual ~YOSThreadCallback() {}
    virtual void Run() = 0;
};

class YOSServiceCallback
{
public:
    virtual ~YOSServiceCallback() {}
    virtual YOSBOOL OnServiceStart() = 0;
    virtual YOSBOOL OnServiceStop() = 0;
};

// Called by a trigger event when its last reference goes.
class YOSEventTriggerCallback
{
public:
    virtual ~YOSEventTriggerCallback() {}
    virtual void OnTrigger() = 0;
};

// Answers `self` as the first of Ifaces whose id matches, then as
// YOSInterface (through the first listed interface). Usage inside a class:
//   return YOSQueryInterfaceAs<YOSArray, YOSCollection, YOSObject>(this, id, out);
template <class First, class... Rest, class Self>
inline YOSBOOL YOSQueryInterfaceAs(Self* self, const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    void* found = nullptr;
    auto tryOne = [&](const YOSIID& candidate, void* asBase) {
        if (found == nullptr && YOSIsEqualId(id, candidate))
            found = asBase;
    };
    tryOne(YOSIdOf<First>(), static_cast<First*>(self));
    (tryOne(YOSIdOf<Rest>(), static_cast<Rest*>(self)), ...);
    tryOne(IID_YOSInterface, static_cast<YOSInterface*>(static_cast<First*>(self)));
    if (found == nullptr)
    {
        *out = nullptr;
        return 0;
    }
    self->Retain();
    *out = found;
    return 1;
}

// Safe release of a raw pointer held by core plumbing.
template <class T> inline void YOSSafeRelease(T*& p)
{
    if (p != nullptr)
    {
        T* old = p;
        p = nullptr;
        old->Release();
    }
}
