// The outside holders of a shared device object, counted under its owner's
// lock, so that the release that takes the last one away and a lookup that
// hands the object out again cannot both happen: an object at zero is marked
// removing, lookups pass it by, and its removal is posted once.
#pragma once

#include <cstdint>
#include <mutex>

class YHDHolders
{
public:
    int32_t Retain(std::recursive_mutex& lock)
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        return ++m_outside;
    }
    // Drops one holder. The last one marks the object removing and runs
    // `remove` (which answers whether a removal event now holds the
    // object); a holder is kept meanwhile, so a listener that retains and
    // releases it does not end it. True when the object is to be deleted.
    template <class Remove> bool Release(std::recursive_mutex& lock, Remove remove, int32_t* left)
    {
        {
            std::lock_guard<std::recursive_mutex> guard(lock);
            *left = --m_outside;
            if (m_outside > 0)
                return false;
            if (m_removing)
                return m_removalDone;
            m_removing = true;
            m_outside = 1;
        }
        const bool held = remove();
        std::lock_guard<std::recursive_mutex> guard(lock);
        m_removalDone = m_removalDone || !held;
        return --m_outside == 0 && m_removalDone;
    }
    // The removal event has gone; true when the object is to be deleted.
    bool RemovalDone(std::recursive_mutex& lock)
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        m_removalDone = true;
        return m_outside == 0;
    }
    // Under the lock.
    bool IsRemoving() const { return m_removing; }
    void MarkRemoving() { m_removing = true; }

private:
    int32_t m_outside = 1;
    bool m_removing = false;
    bool m_removalDone = false;
};
