// The objects a manager lists in registration order: threads with the thread
// manager, services with the service manager.
//
// A registered object carries four references at first: its creator's, the
// list's and two more of the manager's, and holds a reference to the manager.
// The release that leaves only the manager's three unregisters it exactly
// once, since the decrement and the unregistration are one step under the
// list's lock; the manager then hands the last reference to the event that
// announces the removal.
//
// The list also holds the manager's announcing source while it is open. Add
// and Release hand it out retained with the step that calls for an
// announcement, so a thread that ends while the core shuts down posts
// through a source that is still alive.
//
// T names its manager type as `Manager` and has the members m_nRefCount,
// m_nId, m_bRegistered and m_pManager, and GetState; it befriends the list.
#pragma once

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "YOSCoreGlobals.h"
#include "YOSEvents.h"
#include "YOSObject.h"

template <class T> class YOSRegisteredList
{
public:
    YOSRegisteredList() = default;
    ~YOSRegisteredList() { YOSSafeRelease(m_pSource); }
    YOSRegisteredList(const YOSRegisteredList&) = delete;
    YOSRegisteredList& operator=(const YOSRegisteredList&) = delete;

    // Objects are registered only while the list is open. Takes over the
    // reference to `source`; an open list keeps the source it has.
    void Open(YOSEventSource* source)
    {
        {
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            if (!m_bOpen)
            {
                m_bOpen = true;
                std::swap(m_pSource, source);
            }
        }
        YOSSafeRelease(source);
    }
    bool IsOpen()
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        return m_bOpen;
    }

    // The announcing source, retained; null once the list has closed.
    YOSEventSource* RetainedSource()
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (m_pSource != nullptr)
            m_pSource->Retain();
        return m_pSource;
    }

    // Gives the object its id, the manager and the manager's references, and
    // hands out the announcing source retained; false while the list is
    // closed.
    bool Add(T* object, typename T::Manager* manager, YOSEventSource** source)
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        *source = nullptr;
        if (!m_bOpen)
            return false;
        *source = RetainedSource();
        object->m_nId = m_nNextId++;
        object->m_pManager = manager;
        manager->Retain();
        object->m_bRegistered = true;
        for (int32_t i = 0; i < kManagerReferences; ++i)
            YOSAtomicIncrement(&object->m_nRefCount);
        m_objects.push_back(object);
        return true;
    }

    // One release of a registered object. `unregistered` tells the caller
    // that it now holds the last reference, for the removal event, and
    // `source` is then the announcing source, retained (null once closed).
    // At 0 the caller deletes the object, which may delete the manager and
    // this list.
    int32_t Release(T* object, bool& unregistered, YOSEventSource** source)
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        *source = nullptr;
        const int32_t count = YOSAtomicDecrement(&object->m_nRefCount);
        unregistered = count == kManagerReferences && object->m_bRegistered;
        if (unregistered)
        {
            *source = RetainedSource();
            object->m_bRegistered = false;
            m_objects.erase(std::find(m_objects.begin(), m_objects.end(), object));
            // The list's reference and one more; the last goes with the removal.
            YOSAtomicDecrement(&object->m_nRefCount);
            YOSAtomicDecrement(&object->m_nRefCount);
        }
        return count;
    }

    // Closes the list, lets go of the announcing source and drops the
    // manager's references to the objects still registered, deleting those
    // nobody else holds.
    void Close()
    {
        std::vector<T*> ended;
        YOSEventSource* source = nullptr;
        {
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            m_bOpen = false;
            std::swap(m_pSource, source);
            for (T* object : m_objects)
            {
                object->m_bRegistered = false;
                int32_t count = 0;
                for (int32_t i = 0; i < kManagerReferences; ++i)
                    count = YOSAtomicDecrement(&object->m_nRefCount);
                if (count == 0)
                    ended.push_back(object);
            }
            m_objects.clear();
        }
        for (T* object : ended)
            delete object;
        // Last: the source may hold the manager's last references.
        YOSSafeRelease(source);
    }

    // Appends the registered objects whose state has every required bit and
    // no excluded one, in registration order.
    void Select(uint32_t requiredBits, uint32_t excludedBits, YOSList* into)
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        for (T* object : m_objects)
        {
            const uint32_t state = object->GetState();
            if ((state & requiredBits) == requiredBits && (state & excludedBits) == 0)
                into->AddTail(object);
        }
    }

    // The first registered object that `match` accepts, retained, or null.
    template <class Match> T* FindRetained(Match match)
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        for (T* object : m_objects)
        {
            if (match(object))
            {
                object->Retain();
                return object;
            }
        }
        return nullptr;
    }

private:
    static constexpr int32_t kManagerReferences = 3;

    std::recursive_mutex m_lock;
    bool m_bOpen = false;
    YOSEventSource* m_pSource = nullptr; // retained while open
    std::vector<T*> m_objects; // one reference each
    uint32_t m_nNextId = 0;
};
