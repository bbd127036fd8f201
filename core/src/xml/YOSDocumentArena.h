// One allocation region per loaded document. A load takes its nodes, texts
// and child lists from a few large blocks instead of one heap block each;
// the region goes back to the system when the last of its nodes goes, which
// may be long after the document's root (a caller may keep any node).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

class YOSDocumentArena
{
public:
    // A new region; the loader holds it until Seal.
    static YOSDocumentArena* Create();

    // Room for `size` bytes at an 8-byte boundary; it lives as long as the
    // region.
    void* Allocate(size_t size);
    template <class T> T* AllocateArray(size_t count) { return static_cast<T*>(Allocate(count * sizeof(T))); }
    // A node made in the region: it counts until DestroyNode.
    template <class T, class... Args> T* MakeNode(Args&&... args)
    {
        static_assert(sizeof(T) <= kLargest, "nodes lie in segments");
        T* node = new (Allocate(sizeof(T))) T(std::forward<Args>(args)...);
        ++m_nMade;
        return node;
    }
    // The loader is done: from now on only the nodes keep the region. Frees
    // it at once when no node of it is left.
    void Seal();
    // Destroys a node made by MakeNode; the region goes with its last node.
    // Any thread may release nodes of one region, one node at a time each.
    template <class T> static void DestroyNode(T* node)
    {
        YOSDocumentArena* arena = Of(node);
        node->~T();
        arena->_Drop(1);
    }
    // The region of a node made by MakeNode.
    static YOSDocumentArena* Of(const void* address)
    {
        const uintptr_t segment = reinterpret_cast<uintptr_t>(address) & ~(kSegment - 1);
        return *reinterpret_cast<YOSDocumentArena* const*>(segment);
    }

private:
    // Blocks are cut into segments of this size and alignment, each starting
    // with the address of its region: a node finds its region without
    // carrying a pointer to it. Larger requests get heap blocks of their own.
    static constexpr uintptr_t kSegment = 4096;
    static constexpr size_t kHeader = 16;
    static constexpr size_t kLargest = 1024;
    // The loader's share of the count until Seal: no count of nodes released
    // during the load can bring it to 0.
    static constexpr int64_t kLoading = int64_t(1) << 48;

    YOSDocumentArena() = default;
    ~YOSDocumentArena();
    YOSDocumentArena(const YOSDocumentArena&) = delete;
    YOSDocumentArena& operator=(const YOSDocumentArena&) = delete;

    void* _AllocateSlow(size_t size);
    void _Drop(int64_t count);

    char* m_pNext = nullptr;
    char* m_pSegmentEnd = nullptr;
    char* m_pBlockEnd = nullptr;
    // Nodes made by the loader, counted into m_nLive at Seal.
    int64_t m_nMade = 0;
    std::atomic<int64_t> m_nLive{kLoading};
    // The first block is small; the others come from, and go back to, a
    // store of free blocks shared by all regions.
    std::vector<void*> m_blocks;
    std::vector<void*> m_large;
};

inline void* YOSDocumentArena::Allocate(size_t size)
{
    size = size != 0 ? (size + 7) & ~size_t(7) : 8;
    if (size <= static_cast<size_t>(m_pSegmentEnd - m_pNext))
    {
        void* room = m_pNext;
        m_pNext += size;
        return room;
    }
    return _AllocateSlow(size);
}
