// What the list-like views (page sorter, attachment list) share: their
// reference count, and two bases whose Redraw has the same signature with
// different work (the document manager's view and the selection manager's
// callback), so each side's gets a name of its own.
#pragma once

#include <atomic>

#include "YDKPtr.h"
#include "YOMSelectionManager.h"
#include "YOMView.h"
#include "yws/YWSWindowSystem.h"

class YSAListViewSide : public YOMNeutralView
{
public:
    void Redraw() final { RedrawView(); }
    virtual void RedrawView() = 0;

    // Counted from any thread; the last Release deletes the view.
    int32_t Retain() override { return m_nRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    int32_t Release() override
    {
        const int32_t count = m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count == 0)
            delete this;
        return count;
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOMView>(this, id, out);
    }

private:
    std::atomic<int32_t> m_nRefCount{1};
};

class YSAListCallbackSide : public YOMSelectionManagerCallback
{
public:
    void Redraw() final { RedrawList(); }
    virtual void RedrawList() = 0;

protected:
    ~YSAListCallbackSide() = default;
};

// The view's listener on its window while it shows a document, off without.
inline void YSAListenToWindow(YWSWindow* window, YOSEventListener* listener, bool on)
{
    if (window == nullptr || listener == nullptr || (window->HasCallback(listener) != 0) == on)
        return;
    if (on)
        window->AddCallback(listener);
    else
        window->RemoveCallback(listener, 1);
}

// The view made its menus and window: they go with it.
template <class Window>
void YSADestroyListWindows(Window*& window, YOSEventListener* listener, YDKPtr<YWSWindow>& selectionMenu,
                           YDKPtr<YWSWindow>& noSelectionMenu)
{
    for (YWSWindow* menu : {selectionMenu.Get(), noSelectionMenu.Get()})
        if (menu != nullptr)
            menu->Destroy();
    selectionMenu.Release();
    noSelectionMenu.Release();
    if (window == nullptr)
        return;
    YSAListenToWindow(window, listener, false);
    window->Destroy();
    window->Release();
    window = nullptr;
}
