/*
 * Plays a multimedia clip inside an owner-drawn window. CreateMultimediaWindow makes the player
 * first and the window second, then gives the player to the window, whose host hands paint, focus
 * and input events on to it. In the other direction, the player posts on its event source and a
 * queue registered there turns the posts into repaints on the GTK thread. Both directions meet in
 * a small shared record, an atomic window pointer and a pending flag, which a queued repaint keeps
 * alive even after the host is gone.
 */
#include "YWSMediaHost.h"

#include <gtk/gtk.h>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YWSThreadRule.h"
#include "YWSWindowImpl.h"
#include "YWSWindowSystemImpl.h"
#include "yms/YMSMultimedia.h"

YMSMultimediaPlayer* YWSMediaHost::MakePlayer(YMSMultimediaClip* clip)
{
    if (clip == nullptr)
        return nullptr;
    YMSClipPlayerSource* own = nullptr;
    if (clip->QueryInterface(IID_YMSClipPlayerSource, reinterpret_cast<void**>(&own)) && own != nullptr)
    {
        // The pointer decides, not the call's answer: a clip that offers the interface but makes
        // no player falls through to the factory.
        YMSMultimediaPlayer* player = nullptr;
        own->CreateClipPlayer(&player);
        own->Release();
        if (player != nullptr)
            return player;
    }
    YMSMultimediaPlayer* player = nullptr;
    if (g_oMultimediaFactory.IsNull() || !g_oMultimediaFactory->CreatePlayer(&player) || player == nullptr)
        return nullptr;
    if (player->Open(clip, nullptr) != YMS_OPEN_OK)
    {
        player->Release();
        return nullptr;
    }
    return player;
}

namespace
{
gboolean RepaintLater(gpointer data)
{
    // The data is a shared_ptr on the heap, owned by this callback. The flag is cleared before the
    // repaint, so an event arriving meanwhile queues a new one instead of being lost.
    auto* target = static_cast<std::shared_ptr<YWSMediaHost::Target>*>(data);
    (*target)->pending.store(false);
    if (YWSWindowImpl* window = (*target)->window.load())
        if (!window->IsDead())
            window->Invalidate(1, nullptr);
    delete target;
    return G_SOURCE_REMOVE;
}

// The player's source pushes its events here on the posting thread; each
// asks the GTK thread for one repaint (pending ones fold together).
class RepaintQueue final : public YOSEventQueue
{
public:
    explicit RepaintQueue(std::shared_ptr<YWSMediaHost::Target> target) : m_target(std::move(target)) {}
    int32_t Retain() override { return ++m_nCount; }
    int32_t Release() override
    {
        const int32_t count = --m_nCount;
        if (count == 0)
            delete this;
        return count;
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOSEventQueue>(this, id, out);
    }
    YOSBOOL Push(YOSEvent*) override
    {
        // exchange() answers the old value, so three events pushed before the idle callback runs
        // add one callback: the first sees false, the other two see true.
        if (m_target->window.load() != nullptr && !m_target->pending.exchange(true))
            g_idle_add(&RepaintLater, new std::shared_ptr<YWSMediaHost::Target>(m_target));
        return 1;
    }
    YOSBOOL Pop(YOSEvent** out) override { return ymsdefault::Refuse(out); }
    YOSBOOL Peek(YOSEvent** out) override { return ymsdefault::Refuse(out); }

private:
    std::atomic<int32_t> m_nCount{1};
    std::shared_ptr<YWSMediaHost::Target> m_target;
};
} // namespace

YWSMediaHost::YWSMediaHost(YWSWindowImpl* window, YMSMultimediaPlayer* player)
    : m_pWindow(window), m_pPlayer(player), m_target(std::make_shared<Target>())
{
    // Set before the listener is added, since events may arrive on another thread as soon as it
    // is.
    m_target->window.store(window);
    if (!m_pPlayer->GetEventSource(&m_pSource) || m_pSource == nullptr)
        return;
    m_pQueue = new RepaintQueue(m_target);
    if (!m_pSource->AddListener(m_pQueue))
        Detach();
}

YWSMediaHost::~YWSMediaHost()
{
    Detach();
    m_pPlayer->Release();
}

void YWSMediaHost::Detach()
{
    // Cleared first: a repaint already queued then finds null and does nothing, even while the
    // listener is still being removed.
    m_target->window.store(nullptr);
    if (m_pSource != nullptr && m_pQueue != nullptr)
        m_pSource->RemoveListener(m_pQueue);
    YOSSafeRelease(m_pQueue);
    YOSSafeRelease(m_pSource);
    m_pWindow = nullptr;
}

void YWSMediaHost::OnWindowEvent(const YWS_EVENT_RECORD& record)
{
    if (m_pWindow == nullptr)
        return;
    const uint32_t group = YOSEventGroup(record.id);
    const uint32_t code = YOSEventCode(record.id);
    if (group == YWS_GROUP_PAINT && code == YWS_EVENT_PAINT)
    {
        auto* graphics = static_cast<YGSGraphics*>(YWSResolve(record.paint.graphics));
        float width = 0, height = 0;
        if (graphics == nullptr || !m_pWindow->GetClientSize(&width, &height))
            return;
        // The size goes to the player with each paint, so a resized window needs no event of its
        // own here.
        m_pPlayer->SetSize(width, height);
        m_pPlayer->Draw(graphics);
        return;
    }
    if (group == YWS_GROUP_WINDOW && code == YWS_EVENT_FOCUS_CHANGED)
    {
        m_pPlayer->SetFocus(m_pWindow->HasFocus());
        return;
    }
    if (group != YWS_GROUP_INPUT)
        return;
    const YWS_MOUSE_PAYLOAD& mouse = record.mouse;
    // A player call can lead to Detach, hence the second test of m_pWindow after the switch.
    switch (code)
    {
    case YWS_EVENT_MOUSE_MOVE:
        m_pPlayer->OnMouseMove(mouse.button, mouse.x, mouse.y);
        break;
    case YWS_EVENT_MOUSE_DOWN:
        m_pPlayer->OnMouseDown(mouse.button, mouse.x, mouse.y);
        break;
    case YWS_EVENT_MOUSE_UP:
        m_pPlayer->OnMouseUp(mouse.button, mouse.x, mouse.y);
        break;
    case YWS_EVENT_DOUBLE_CLICK:
        m_pPlayer->OnDoubleClick(mouse.button, mouse.x, mouse.y);
        break;
    case YWS_EVENT_KEY_DOWN:
        m_pPlayer->OnKeyDown(record.key.key);
        break;
    case YWS_EVENT_KEY_UP:
        m_pPlayer->OnKeyUp(record.key.key);
        break;
    case YWS_EVENT_CHARACTER:
        m_pPlayer->OnCharacter(record.value.value);
        break;
    default:
        return;
    }
    // Moves repaint only through the player's own events.
    if (code != YWS_EVENT_MOUSE_MOVE && m_pWindow != nullptr && !m_pWindow->IsDead())
        m_pWindow->Invalidate(1, nullptr);
}

YOSBOOL YWSWindowSystemImpl::CreateMultimediaWindow(const wchar_t* name, float x, float y, float width, float height,
                                                    uint32_t style, uint32_t flags, YWSWindow* parent,
                                                    YMSMultimediaClip* clip, YWSWindow** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (clip == nullptr || parent == nullptr)
    {
        YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowSystem*>(this), L"CreateMultimediaWindow: %ls",
                clip == nullptr ? L"no clip" : L"no parent");
        return 0;
    }
    return YWSOnGtkThread(L"CreateMultimediaWindow", [&]() -> YOSBOOL {
        // The player comes before the window, so a clip that nothing plays leaves no window
        // behind.
        YMSMultimediaPlayer* player = YWSMediaHost::MakePlayer(clip);
        if (player == nullptr)
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowSystem*>(this),
                    L"CreateMultimediaWindow: no player plays the clip");
            return 0;
        }
        YWSWindow* window = nullptr;
        if (!CreateWindow(name, x, y, width, height, style, flags, parent, &window) || window == nullptr)
        {
            player->Release();
            return 0;
        }
        // From here the host owns the player's reference; until this call a failure has to release
        // it.
        YWSWindowImpl::From(window)->HostPlayer(player);
        *out = window;
        return 1;
    });
}
