// The process-wide id allocator of the window system: command ids, item ids
// and window ids share the range 1 to 0xFFFC. 1 to 4 are the fixed button
// commands (OK, Cancel, Apply, Help) and never handed out. Any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

class YWSIdAllocator
{
public:
    // Who holds an id.
    enum Holder : uint8_t
    {
        kFree = 0,
        kCaller = 1, // handed out by CreateId
        kWindow = 2, // a window's own id
        kName = 3,   // a layout name's item id, held for the process's life
    };

    YWSIdAllocator();

    // The next free id after the last one handed out (so a released id is
    // not reused at once), or YWS_ID_NONE when none is left.
    uint16_t Allocate(Holder holder);
    // False when the id is not held by that holder.
    bool Release(uint16_t id, Holder holder);
    bool IsHeld(uint16_t id);

private:
    std::mutex m_lock;
    std::vector<uint8_t> m_holders;
    uint32_t m_nNext;
    uint32_t m_nFree;
};
