/*
 * Forwards player calls to a real player that Open picks by the clip's kind, and gives neutral
 * answers while none is open. Forwarded calls run as small closures through _OnMainThread, so
 * m_player is touched on the main thread whichever thread the caller is on. Events go the other
 * way: a real player calls a Notify method, which posts to this object's own event source and then
 * passes the news to the manager. The object counts its own references and leaves the manager's
 * list when that list is its last holder.
 */
#include "player/YMSMultimediaPlayerImpl.h"

#include <cwctype>
#include <string>

#include "YDKGlobals.h"
#include "YMSModuleServices.h"
#include "YMSMultimediaManagerImpl.h"
#include "player/YMSPlayerEvents.h"

namespace
{
// Null means the built-in maker, so storing null restores the default. It is atomic because it may
// be set on one thread while Open reads it on another.
std::atomic<YMSRealPlayerMaker> g_maker{nullptr};

YMSRealPlayerMaker Maker()
{
    // Loaded once into a local, so a store between the test and the return cannot make the answer
    // null.
    const YMSRealPlayerMaker maker = g_maker.load();
    return maker != nullptr ? maker : &YMSMakeRealPlayer;
}
} // namespace

void YMSSetRealPlayerMaker(YMSRealPlayerMaker maker)
{
    g_maker.store(maker);
}

uint32_t YMSClipKind(YMSMultimediaClip* clip)
{
    YDKPtr<YOSString> type;
    // 0 stands for a clip without a readable type, and Open passes it on to the maker like any
    // other kind.
    if (clip == nullptr || !clip->GetType(&type) || type.IsNull())
        return 0;
    std::wstring text(type->GetBuffer(), type->GetLength());
    // Makes the comparison below ignore case: "SWF" becomes "swf" and is taken as Flash.
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    // A movie is a movie even where Flash does not play, so that the proxy
    // can say why it does not open.
    if (text == L"swf")
        return YMS_MEDIA_FLASH;
    return YMSTypeKind(text.c_str());
}

// Runs the closure on the main thread, or in place on the calling thread when there is no system
// object. The closure and the locals it captures live on the caller's stack, so this relies on
// RunOnMainThread returning only after the closure has run; a queued call would write into a dead
// frame.
template <class Call> void YMSMultimediaPlayerImpl::_OnMainThread(Call& call)
{
    // The lambda captures nothing, so it converts to a plain function pointer; the closure travels
    // as the void argument and is cast back here.
    const YOSMainThreadFn run = [](void* argument) -> YOSBOOL {
        (*static_cast<Call*>(argument))();
        return 1;
    };
    if (!g_oSystem.IsNull())
        g_oSystem->RunOnMainThread(run, &call);
    else
        call();
}

YMSMultimediaPlayerImpl::YMSMultimediaPlayerImpl(YMSMultimediaManagerImpl* manager)
{
    if (!g_oEventFactory.IsNull())
        g_oEventFactory->CreateEventSource(static_cast<YMSMultimediaPlayer*>(this), nullptr, &m_source);
    if (manager != nullptr)
    {
        m_manager.Assign(manager);
        // The manager and the flag are set before AddPlayer, because Release needs both as soon as
        // the list can hold this object.
        m_bListed = true;
        manager->AddPlayer(this);
    }
}

YMSMultimediaPlayerImpl::~YMSMultimediaPlayerImpl()
{
    // Must come before the close: a real player may report a state change while closing, and the
    // Notify methods would then post events about an object that is being deleted.
    m_bDestroying = true;
    // The last Release can happen on any thread, so the real player is still closed on the main
    // one.
    auto close = [&] { _CloseReal(); };
    _OnMainThread(close);
}

int32_t YMSMultimediaPlayerImpl::Retain()
{
    // Taking a further reference needs no ordering, as the caller already holds one; the acquire
    // and release ordering in Release makes earlier writes visible to the thread that deletes.
    return m_nRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t YMSMultimediaPlayerImpl::Release()
{
    const int32_t count = m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
    {
        delete this;
        return 0;
    }
    // Only the manager's list holds the proxy now: it leaves the list, and
    // the removal event takes the list's reference (this may be gone after).
    if (count == 1 && m_bListed.exchange(false))
    {
        // A local pointer keeps the manager usable through the call even if this object, with its
        // m_manager member, is deleted during it. The return below reads only the local count for
        // the same reason.
        YDKPtr<YMSMultimediaManagerImpl> manager = m_manager;
        if (!manager.IsNull())
            manager->RemovePlayer(this);
    }
    return count;
}

YOSBOOL YMSMultimediaPlayerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YMSMultimediaPlayer>(this, id, out);
}

YOSBOOL YMSMultimediaPlayerImpl::_CloseReal()
{
    // Taken out of the member before Close runs, so calls that come back in during the close find
    // nothing open, while the local keeps the player until Close returns. Callers must already be
    // inside _OnMainThread.
    YDKPtr<YMSMultimediaPlayer> player = std::move(m_player);
    return player.IsNull() ? 0 : player->Close();
}

// ---- forwarded calls: the answer of the real player, or that of a proxy
// with nothing open

YOSBOOL YMSMultimediaPlayerImpl::GetSize(float* width, float* height)
{
    // Locals let the caller pass null for either value, and give 0 by 0 when nothing is open.
    float w = 0, h = 0;
    YOSBOOL answer = 0;
    auto call = [&] {
        if (!m_player.IsNull())
            answer = m_player->GetSize(&w, &h);
    };
    _OnMainThread(call);
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
    return answer;
}

YOSBOOL YMSMultimediaPlayerImpl::SetSize(float width, float height)
{
    YOSBOOL answer = 0;
    auto call = [&] { answer = m_player.IsNull() ? 0 : m_player->SetSize(width, height); };
    _OnMainThread(call);
    return answer;
}

YOSBOOL YMSMultimediaPlayerImpl::SetFlags(uint32_t set, uint32_t clear)
{
    YOSBOOL answer = 0;
    auto call = [&] {
        // The record changes only if the real player accepts the flags.
        if (m_player.IsNull() || !m_player->SetFlags(set, clear))
            return;
        // Clearing wins for a bit in both masks: flags 1 with set 6 and clear 2 give 7, then 5.
        m_nFlags = (m_nFlags | set) & ~clear;
        answer = 1;
    };
    _OnMainThread(call);
    return answer;
}

uint32_t YMSMultimediaPlayerImpl::GetFlags()
{
    uint32_t answer = 0;
    // Answers from the proxy's own record, not from the real player, so it also works with nothing
    // open.
    auto call = [&] { answer = m_nFlags; };
    _OnMainThread(call);
    return answer;
}

uint32_t YMSMultimediaPlayerImpl::Open(YMSMultimediaClip* clip, const wchar_t* folder)
{
    uint32_t answer = YMS_OPEN_UNSUPPORTED;
    auto call = [&] {
        // The old player goes first, so a failed Open leaves nothing open, and Open with a null
        // clip closes and still answers unsupported.
        _CloseReal();
        if (clip == nullptr)
            return;
        YDKPtr<YMSMultimediaPlayer> player;
        const uint32_t made = Maker()(YMSClipKind(clip), YMSIsSlaveModePlayerEnabled(),
                                      YMSModuleState().flashAvailable, this, &player);
        if (made != YMS_OPEN_OK || player.IsNull())
        {
            // A maker that reports success but gives no player is turned into a failure, so that
            // the caller does not take it for an open clip.
            answer = made != YMS_OPEN_OK ? made : YMS_OPEN_UNSUPPORTED;
            return;
        }
        // Opened through the local while m_player is still empty: calls to the proxy made during
        // this step are answered as if nothing were open.
        answer = player->Open(clip, folder);
        // A player that failed to open is not kept.
        if (answer != YMS_OPEN_OK)
            player->Close();
        else
            m_player = player;
    };
    _OnMainThread(call);
    return answer;
}

YOSBOOL YMSMultimediaPlayerImpl::Close()
{
    YOSBOOL answer = 0;
    auto call = [&] { answer = _CloseReal(); };
    _OnMainThread(call);
    return answer;
}

YOSBOOL YMSMultimediaPlayerImpl::Play()
{
    YOSBOOL answer = 0;
    // The answer is the real player's own. YMSDefaultPlayerImpl answers 0 even after a successful
    // launch, so a caller has to look at the state to learn whether playing began.
    auto call = [&] { answer = m_player.IsNull() ? 0 : m_player->Play(); };
    _OnMainThread(call);
    return answer;
}

YOSBOOL YMSMultimediaPlayerImpl::Pause()
{
    YOSBOOL answer = 0;
    auto call = [&] { answer = m_player.IsNull() ? 0 : m_player->Pause(); };
    _OnMainThread(call);
    return answer;
}

YOSBOOL YMSMultimediaPlayerImpl::Stop()
{
    YOSBOOL answer = 0;
    auto call = [&] { answer = m_player.IsNull() ? 0 : m_player->Stop(); };
    _OnMainThread(call);
    return answer;
}

uint32_t YMSMultimediaPlayerImpl::GetState()
{
    uint32_t answer = YMS_PLAYER_NONE;
    // Nothing open has its own value, distinct from a stopped player.
    auto call = [&] { answer = m_player.IsNull() ? YMS_PLAYER_NONE : m_player->GetState(); };
    _OnMainThread(call);
    return answer;
}

YOSBOOL YMSMultimediaPlayerImpl::IsSeekable()
{
    YOSBOOL answer = 0;
    auto call = [&] { answer = m_player.IsNull() ? 0 : m_player->IsSeekable(); };
    _OnMainThread(call);
    return answer;
}

uint32_t YMSMultimediaPlayerImpl::GetDuration()
{
    uint32_t answer = 0;
    // 0 is also the answer with nothing open, so it does not prove that a clip is empty.
    auto call = [&] { answer = m_player.IsNull() ? 0 : m_player->GetDuration(); };
    _OnMainThread(call);
    return answer;
}

YOSBOOL YMSMultimediaPlayerImpl::SetPosition(uint32_t seconds)
{
    YOSBOOL answer = 0;
    auto call = [&] { answer = m_player.IsNull() ? 0 : m_player->SetPosition(seconds); };
    _OnMainThread(call);
    return answer;
}

uint32_t YMSMultimediaPlayerImpl::GetPosition()
{
    uint32_t answer = 0;
    auto call = [&] { answer = m_player.IsNull() ? 0 : m_player->GetPosition(); };
    _OnMainThread(call);
    return answer;
}

YOSBOOL YMSMultimediaPlayerImpl::SkipForward()
{
    YOSBOOL answer = 0;
    auto call = [&] { answer = m_player.IsNull() ? 0 : m_player->SkipForward(); };
    _OnMainThread(call);
    return answer;
}

YOSBOOL YMSMultimediaPlayerImpl::SkipBackward()
{
    YOSBOOL answer = 0;
    auto call = [&] { answer = m_player.IsNull() ? 0 : m_player->SkipBackward(); };
    _OnMainThread(call);
    return answer;
}

YOSBOOL YMSMultimediaPlayerImpl::Draw(YGSGraphics* graphics)
{
    YOSBOOL answer = 0;
    auto call = [&] { answer = m_player.IsNull() ? 0 : m_player->Draw(graphics); };
    _OnMainThread(call);
    return answer;
}

void YMSMultimediaPlayerImpl::OnMouseMove(uint32_t button, float x, float y)
{
    auto call = [&] {
        if (!m_player.IsNull())
            m_player->OnMouseMove(button, x, y);
    };
    _OnMainThread(call);
}

void YMSMultimediaPlayerImpl::OnMouseDown(uint32_t button, float x, float y)
{
    auto call = [&] {
        // With YMSDefaultPlayerImpl a press of any button runs Play, so a state notification can
        // be sent before this call returns.
        if (!m_player.IsNull())
            m_player->OnMouseDown(button, x, y);
    };
    _OnMainThread(call);
}

void YMSMultimediaPlayerImpl::OnMouseUp(uint32_t button, float x, float y)
{
    auto call = [&] {
        if (!m_player.IsNull())
            m_player->OnMouseUp(button, x, y);
    };
    _OnMainThread(call);
}

void YMSMultimediaPlayerImpl::OnDoubleClick(uint32_t button, float x, float y)
{
    auto call = [&] {
        if (!m_player.IsNull())
            m_player->OnDoubleClick(button, x, y);
    };
    _OnMainThread(call);
}

void YMSMultimediaPlayerImpl::OnCharacter(uint32_t character)
{
    auto call = [&] {
        if (!m_player.IsNull())
            m_player->OnCharacter(character);
    };
    _OnMainThread(call);
}

void YMSMultimediaPlayerImpl::OnKeyUp(uint32_t key)
{
    auto call = [&] {
        if (!m_player.IsNull())
            m_player->OnKeyUp(key);
    };
    _OnMainThread(call);
}

void YMSMultimediaPlayerImpl::OnKeyDown(uint32_t key)
{
    auto call = [&] {
        if (!m_player.IsNull())
            m_player->OnKeyDown(key);
    };
    _OnMainThread(call);
}

void YMSMultimediaPlayerImpl::SetFocus(YOSBOOL focus)
{
    auto call = [&] {
        if (!m_player.IsNull())
            m_player->SetFocus(focus);
    };
    _OnMainThread(call);
}

YOSBOOL YMSMultimediaPlayerImpl::SetProperty(const wchar_t* name, const wchar_t* text)
{
    YOSBOOL answer = 0;
    auto call = [&] { answer = m_player.IsNull() ? 0 : m_player->SetProperty(name, text); };
    _OnMainThread(call);
    return answer;
}

YOSBOOL YMSMultimediaPlayerImpl::GetProperty(const wchar_t* name, YOSString** out)
{
    // Cleared first, so the caller finds null and no stale pointer when nothing is open. A null
    // out is answered with 0 without asking the player.
    if (out != nullptr)
        *out = nullptr;
    YOSBOOL answer = 0;
    auto call = [&] { answer = m_player.IsNull() || out == nullptr ? 0 : m_player->GetProperty(name, out); };
    _OnMainThread(call);
    return answer;
}

YOSBOOL YMSMultimediaPlayerImpl::SendCommand(const wchar_t* command)
{
    YOSBOOL answer = 0;
    auto call = [&] { answer = m_player.IsNull() ? 0 : m_player->SendCommand(command); };
    _OnMainThread(call);
    return answer;
}

YOSBOOL YMSMultimediaPlayerImpl::GetEventSource(YOSEventSource** out)
{
    // Needs no hop to the main thread: the source is made in the constructor and belongs to the
    // proxy, so listeners stay attached while Open and Close change the real player.
    return YMSHandOut(m_source.Get(), out);
}

// ---- notifications of the real players

void YMSMultimediaPlayerImpl::NotifyStateChanged()
{
    if (m_bDestroying)
        return;
    // Listeners of this player are posted to before the manager hears of it. The event carries the
    // proxy, not the real player, which stays hidden from listeners.
    YMSPostPlayerEvent(m_source, YMS_EVENT_GROUP_PLAYER, YMS_EVENT_PLAYER_STATE, this);
    if (!m_manager.IsNull())
        m_manager->ForwardStateChanged(this);
}

YOSBOOL YMSMultimediaPlayerImpl::NotifyRedraw()
{
    if (m_bDestroying)
        return 1;
    YMSPostRedrawEvent(m_source, this);
    // With a manager its answer is returned; without one, or during destruction, the answer is 1.
    return m_manager.IsNull() ? 1 : m_manager->ForwardRedraw(this);
}

void YMSMultimediaPlayerImpl::NotifyPropertyChanged(const wchar_t* name, const wchar_t* value)
{
    if (m_bDestroying)
        return;
    YMSPostPropertyEvent(m_source, this, name, value);
    if (!m_manager.IsNull())
        m_manager->ForwardPropertyChanged(this, name, value);
}
