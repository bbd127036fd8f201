// What the gallery's windows share: a count that starts at 1 and deletes
// the window at 0 (the window names this template its friend), and the end
// of a pane's window-system window, and the menus' install item taken out.
#pragma once

#include <atomic>
#include <cstdint>

#include "yws/YWSWindowSystem.h"

template <class Window> class YSACountedWindow
{
public:
    int32_t Retain() { return ++m_nRefCount; }
    int32_t Release()
    {
        const int32_t count = --m_nRefCount;
        if (count == 0)
            delete static_cast<Window*>(this);
        return count;
    }

protected:
    YSACountedWindow() = default;
    ~YSACountedWindow() = default;

private:
    std::atomic<int32_t> m_nRefCount{1};
};

// The listener leaves the window before it is destroyed and let go.
template <class T> void YSAEndPaneWindow(T*& window, YOSEventListener* listener)
{
    if (window != nullptr)
    {
        if (listener != nullptr)
            window->RemoveCallback(listener, 1);
        window->Destroy();
        window->Release();
    }
    window = nullptr;
}

// The item and the separator after it leave the menu.
inline void YSARemoveMenuItemAndSeparator(YWSWindow* menu, uint16_t id)
{
    const uint32_t index = menu->FindItem(id);
    const uint16_t separator = index != YWS_NO_INDEX ? menu->GetItemIdAt(index + 1) : YWS_ID_NONE;
    menu->DeleteItem(id);
    if (separator != YWS_ID_NONE)
        menu->DeleteItem(separator);
}
