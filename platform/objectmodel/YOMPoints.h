// The points of a stroke or polygon: the count, the count of holders and
// the points in one allocation. Nodes, their clones and snapshots, the undo
// history and playback share them; a paste of thousands of strokes makes
// one allocation a stroke for its points, not two.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

#include "YOSGeometry.h"

class YOMPointsPtr;

class YOMPoints
{
public:
    YOMPoints(const YOMPoints&) = delete;
    YOMPoints& operator=(const YOMPoints&) = delete;

    // `count` points copied from `points`, or zeros without them.
    static YOMPointsPtr Make(const YOSPOINT* points, size_t count);
    // Room for `count` points, not yet written: for a reader that fills
    // them as their bytes come (untouched room takes no memory) and drops
    // them unread when they do not all come.
    static YOMPointsPtr MakeUnfilled(size_t count);

    size_t size() const { return m_nCount; }
    bool empty() const { return m_nCount == 0; }
    const YOSPOINT* data() const { return reinterpret_cast<const YOSPOINT*>(this + 1); }
    YOSPOINT* data() { return reinterpret_cast<YOSPOINT*>(this + 1); }
    const YOSPOINT* begin() const { return data(); }
    const YOSPOINT* end() const { return data() + m_nCount; }
    YOSPOINT* begin() { return data(); }
    YOSPOINT* end() { return data() + m_nCount; }
    const YOSPOINT& operator[](size_t i) const { return data()[i]; }
    YOSPOINT& operator[](size_t i) { return data()[i]; }

private:
    explicit YOMPoints(size_t count) : m_nCount(count) {}
    void Retain() { m_nRefs.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (m_nRefs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            this->~YOMPoints();
            ::operator delete(this);
        }
    }

    std::atomic<long> m_nRefs{1};
    size_t m_nCount;

    friend class YOMPointsPtr;
};

static_assert(sizeof(YOMPoints) % alignof(YOSPOINT) == 0, "the points follow the header");

// A counted hold on points, as a shared pointer would be.
class YOMPointsPtr
{
public:
    YOMPointsPtr() = default;
    YOMPointsPtr(std::nullptr_t) {}
    YOMPointsPtr(const YOMPointsPtr& other) : m_p(other.m_p)
    {
        if (m_p != nullptr)
            m_p->Retain();
    }
    YOMPointsPtr(YOMPointsPtr&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    ~YOMPointsPtr()
    {
        if (m_p != nullptr)
            m_p->Release();
    }
    YOMPointsPtr& operator=(YOMPointsPtr other) noexcept
    {
        std::swap(m_p, other.m_p);
        return *this;
    }

    explicit operator bool() const { return m_p != nullptr; }
    const YOMPoints* get() const { return m_p; }
    const YOMPoints* operator->() const { return m_p; }
    const YOMPoints& operator*() const { return *m_p; }
    // For filling points nobody else holds yet.
    YOMPoints* Mutable() const { return m_p; }
    long use_count() const { return m_p != nullptr ? m_p->m_nRefs.load(std::memory_order_acquire) : 0; }
    friend bool operator==(const YOMPointsPtr& a, const YOMPointsPtr& b) { return a.m_p == b.m_p; }
    friend bool operator!=(const YOMPointsPtr& a, const YOMPointsPtr& b) { return a.m_p != b.m_p; }

private:
    explicit YOMPointsPtr(YOMPoints* points) : m_p(points) {}
    YOMPoints* m_p = nullptr;

    friend class YOMPoints;
};

inline YOMPointsPtr YOMPoints::MakeUnfilled(size_t count)
{
    void* memory = ::operator new(sizeof(YOMPoints) + count * sizeof(YOSPOINT));
    return YOMPointsPtr(new (memory) YOMPoints(count));
}

inline YOMPointsPtr YOMPoints::Make(const YOSPOINT* points, size_t count)
{
    void* memory = ::operator new(sizeof(YOMPoints) + count * sizeof(YOSPOINT));
    YOMPoints* made = new (memory) YOMPoints(count);
    if (count != 0)
    {
        if (points != nullptr)
            std::memcpy(made->data(), points, count * sizeof(YOSPOINT));
        else
            std::memset(static_cast<void*>(made->data()), 0, count * sizeof(YOSPOINT));
    }
    return YOMPointsPtr(made);
}
