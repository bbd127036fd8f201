// Process-wide state of the core library: the service pointers every core
// object reaches directly, and the counting helpers built on the exchange.
#pragma once

#include "YOSDebug.h"
#include "YOSThread.h"

// A process-wide interface pointer that releases its object when the library
// is unloaded, if the core's shutdown left one.
template <class T> class YOSServiceHolder
{
public:
    constexpr YOSServiceHolder() : m_p(nullptr) {}
    ~YOSServiceHolder() { Clear(); }
    YOSServiceHolder(const YOSServiceHolder&) = delete;
    YOSServiceHolder& operator=(const YOSServiceHolder&) = delete;

    T* Get() const { return m_p; }
    operator T*() const { return m_p; }
    T* operator->() const { return m_p; }
    // Takes over the caller's reference; releases a previous object.
    void Set(T* p)
    {
        T* old = m_p;
        m_p = p;
        if (old != nullptr)
            old->Release();
    }
    void Clear() { Set(nullptr); }

private:
    T* m_p;
};

class YOSObjectFactory;
class YOSThreadFactory;
class YOSEventFactory;
class YOSResourceFactoryImpl;
class YOSResourcePropertyManager;
class YOSXMLFactory;
class YOSJSONFactory;
class YOSIOFactory;
class YOSServiceFactory;
class YOSGeometryFactory;
class YOSSocketFactory;
class YOSMessageFactory;
class YOSDatabaseManager;
class YOSDatabaseFactory;
class YOSEncryptionFactory;
class YOSSystemImpl;
class YOSLoader;
class YOSRoot;
class YOSThreadManager;
class YOSServiceManager;
class YOSMessageBus;
class YOSApplicationManagerImpl;

// One pointer per core service, set by the core's construction and cleared
// by its destruction, in the orders the core object fixes.
extern YOSServiceHolder<YOSDebug> g_pYOSDebug;
extern YOSServiceHolder<YOSThreadExchange> g_pYOSThreadExchange;
extern YOSServiceHolder<YOSObjectFactory> g_pYOSObjectFactory;
extern YOSServiceHolder<YOSThreadFactory> g_pYOSThreadFactory;
extern YOSServiceHolder<YOSEventFactory> g_pYOSEventFactory;
extern YOSServiceHolder<YOSResourceFactoryImpl> g_pYOSResourceFactory;
extern YOSServiceHolder<YOSResourcePropertyManager> g_pYOSResourcePropertyManager;
extern YOSServiceHolder<YOSXMLFactory> g_pYOSXMLFactory;
extern YOSServiceHolder<YOSJSONFactory> g_pYOSJSONFactory;
extern YOSServiceHolder<YOSIOFactory> g_pYOSIOFactory;
extern YOSServiceHolder<YOSServiceFactory> g_pYOSServiceFactory;
extern YOSServiceHolder<YOSGeometryFactory> g_pYOSGeometryFactory;
extern YOSServiceHolder<YOSSocketFactory> g_pYOSSocketFactory;
extern YOSServiceHolder<YOSMessageFactory> g_pYOSMessageFactory;
extern YOSServiceHolder<YOSDatabaseManager> g_pYOSDatabaseManager;
extern YOSServiceHolder<YOSDatabaseFactory> g_pYOSDatabaseFactory;
extern YOSServiceHolder<YOSEncryptionFactory> g_pYOSEncryptionFactory;
extern YOSServiceHolder<YOSSystemImpl> g_pYOSSystem;
extern YOSServiceHolder<YOSLoader> g_pYOSLoader;
extern YOSServiceHolder<YOSRoot> g_pYOSRoot;
extern YOSServiceHolder<YOSThreadManager> g_pYOSThreadManager;
extern YOSServiceHolder<YOSServiceManager> g_pYOSServiceManager;
extern YOSServiceHolder<YOSMessageBus> g_pYOSMessageBus;
extern YOSServiceHolder<YOSApplicationManagerImpl> g_pYOSApplicationManager;

// The type numbers of the core's own event types, registered by the core
// right after its services exist (the same in every process).
extern uint32_t g_nYOSEventTypeThread;
extern uint32_t g_nYOSEventTypeService;
extern uint32_t g_nYOSEventTypeSystem;
extern uint32_t g_nYOSEventTypeMessage;
extern uint32_t g_nYOSEventTypeApplication;

// Atomic count changes through the process's thread exchange, or directly
// while there is none (before the core exists and after it is gone).
int32_t YOSAtomicIncrement(int32_t* value);
int32_t YOSAtomicDecrement(int32_t* value);

// Hands a held object out retained; 0 and null when there is none.
template <class T> inline YOSBOOL YOSHandOutRetained(T* object, T** out)
{
    if (out == nullptr)
        return 0;
    *out = object;
    if (object == nullptr)
        return 0;
    object->Retain();
    return 1;
}

// Logs through the process's logger; does nothing while there is none.
#define YOS_LOG(level, object, ...)                                                                \
    do                                                                                             \
    {                                                                                              \
        if (YOSDebug* yosLogger_ = g_pYOSDebug.Get())                                              \
            yosLogger_->LogFormat(YOSSourceBaseName(__FILE__), __LINE__, __FUNCTION__, (level),    \
                                  YOS_LOG_FLAG_SHARED, 0, (object), __VA_ARGS__);                  \
    } while (0)

// Reference counting of core classes. The atomic form goes through the thread
// exchange; the plain form is for value objects used by one thread at a time.
#define YOS_IMPLEMENT_ATOMIC_COUNT()                                                               \
public:                                                                                            \
    int32_t Retain() override { return YOSAtomicIncrement(&m_nRefCount); }                        \
    int32_t Release() override                                                                     \
    {                                                                                              \
        const int32_t count = YOSAtomicDecrement(&m_nRefCount);                                    \
        if (count == 0)                                                                            \
            delete this;                                                                           \
        return count;                                                                              \
    }                                                                                              \
                                                                                                   \
private:                                                                                           \
    int32_t m_nRefCount = 1

#define YOS_IMPLEMENT_PLAIN_COUNT()                                                                \
public:                                                                                            \
    int32_t Retain() override { return ++m_nRefCount; }                                            \
    int32_t Release() override                                                                     \
    {                                                                                              \
        const int32_t count = --m_nRefCount;                                                       \
        if (count == 0)                                                                            \
            delete this;                                                                           \
        return count;                                                                              \
    }                                                                                              \
                                                                                                   \
private:                                                                                           \
    int32_t m_nRefCount = 1
