#include "YOSDocumentArena.h"

#include <cstdlib>
#include <mutex>

namespace
{
// A region starts small, as most documents are; the blocks after the first
// all have one size, so that freed ones serve any later load.
constexpr size_t kYOSDocumentFirstBlock = 16 * 1024;
constexpr size_t kYOSDocumentBlock = 256 * 1024;
// Blocks kept for later loads, at most 32 MB: memory fresh from the system
// costs a page fault per page, which weighs more than reading the text.
// (Offering the pages back to the kernel in between costs as much again on
// virtual machines, where the first write to each page then traps.)
constexpr size_t kYOSDocumentKeptBlocks = 128;

class YOSDocumentBlockStore
{
public:
    YOSDocumentBlockStore() { m_blocks.reserve(kYOSDocumentKeptBlocks); }

    void* Take()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_blocks.empty())
            return nullptr;
        void* block = m_blocks.back();
        m_blocks.pop_back();
        return block;
    }
    // False when the store is full: the caller frees the block.
    bool Keep(void* block)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_blocks.size() >= kYOSDocumentKeptBlocks)
            return false;
        m_blocks.push_back(block);
        return true;
    }

private:
    std::mutex m_lock;
    std::vector<void*> m_blocks;
};

// Lives until the process ends (regions may be released during exit).
YOSDocumentBlockStore& YOSDocumentBlocks()
{
    static YOSDocumentBlockStore* store = new YOSDocumentBlockStore();
    return *store;
}
} // namespace

YOSDocumentArena* YOSDocumentArena::Create()
{
    return new YOSDocumentArena();
}

YOSDocumentArena::~YOSDocumentArena()
{
    YOSDocumentBlockStore& store = YOSDocumentBlocks();
    for (size_t i = 0; i < m_blocks.size(); ++i)
    {
        void* block = m_blocks[i];
        if (block != nullptr && i != 0 && store.Keep(block))
            continue;
        std::free(block);
    }
    for (void* large : m_large)
        ::operator delete(large);
}

void* YOSDocumentArena::_AllocateSlow(size_t size)
{
    if (size > kLargest)
    {
        m_large.push_back(nullptr);
        m_large.back() = ::operator new(size);
        return m_large.back();
    }
    if (m_pSegmentEnd == m_pBlockEnd)
    {
        const bool first = m_blocks.empty();
        const size_t blockSize = first ? kYOSDocumentFirstBlock : kYOSDocumentBlock;
        // The entry first: a block is never lost to a failed push.
        m_blocks.push_back(nullptr);
        char* block = first ? nullptr : static_cast<char*>(YOSDocumentBlocks().Take());
        if (block == nullptr)
            block = static_cast<char*>(std::aligned_alloc(kSegment, blockSize));
        if (block == nullptr)
            throw std::bad_alloc();
        m_blocks.back() = block;
        m_pSegmentEnd = block;
        m_pBlockEnd = block + blockSize;
    }
    // The next segment of the block, behind its header.
    char* segment = m_pSegmentEnd;
    *reinterpret_cast<YOSDocumentArena**>(segment) = this;
    m_pNext = segment + kHeader;
    m_pSegmentEnd = segment + kSegment;
    return Allocate(size);
}

void YOSDocumentArena::Seal()
{
    _Drop(kLoading - m_nMade);
}

void YOSDocumentArena::_Drop(int64_t count)
{
    if (m_nLive.fetch_sub(count, std::memory_order_acq_rel) == count)
        delete this;
}
