#include "YWSIdAllocator.h"

#include "yws/YWSWindowSystem.h"

namespace
{
constexpr uint32_t kIdFirst = YWS_ID_HELP + 1;
constexpr uint32_t kIdCount = YWS_ID_LAST - kIdFirst + 1;
} // namespace

YWSIdAllocator::YWSIdAllocator() : m_holders(YWS_ID_LAST + 1, kFree), m_nNext(kIdFirst), m_nFree(kIdCount)
{
}

uint16_t YWSIdAllocator::Allocate(Holder holder)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_nFree == 0)
        return YWS_ID_NONE;
    while (m_holders[m_nNext] != kFree)
        m_nNext = m_nNext == YWS_ID_LAST ? kIdFirst : m_nNext + 1;
    const uint32_t id = m_nNext;
    m_holders[id] = holder;
    --m_nFree;
    m_nNext = id == YWS_ID_LAST ? kIdFirst : id + 1;
    return static_cast<uint16_t>(id);
}

bool YWSIdAllocator::Release(uint16_t id, Holder holder)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (id < kIdFirst || id > YWS_ID_LAST || m_holders[id] != holder)
        return false;
    m_holders[id] = kFree;
    ++m_nFree;
    return true;
}

bool YWSIdAllocator::IsHeld(uint16_t id)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return id >= kIdFirst && id <= YWS_ID_LAST && m_holders[id] != kFree;
}
