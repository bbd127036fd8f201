// The player proxy every multimedia object plays through. It owns the real
// player, chooses it when a clip is opened, and runs every call of it on
// the GTK main thread whatever thread the caller is on: from another thread
// the call waits for the main loop, so a caller must not hold a lock the
// main thread needs. Retain, Release, QueryInterface and GetEventSource run
// on the calling thread.
//
// While the multimedia manager lists the proxy it holds one reference; the
// proxy leaves the list when the last reference outside it goes, and is
// destroyed once the removal event is done.
#pragma once

#include <atomic>

#include "YDKPtr.h"
#include "yms/YMSMultimedia.h"

class YMSMultimediaManagerImpl;
class YMSMultimediaPlayerImpl;

// Makes the real player of a clip kind (YMS_MEDIA_*) for the proxy. Answers
// YMS_OPEN_OK and the player, YMS_OPEN_NO_FLASH for a Flash movie while
// Flash does not play, or YMS_OPEN_UNSUPPORTED when no player serves the
// kind.
typedef uint32_t (*YMSRealPlayerMaker)(uint32_t kind, bool slaveModePlayer, bool flashAvailable,
                                       YMSMultimediaPlayerImpl* owner, YMSMultimediaPlayer** out);
// The built-in choice: Flash movies the Flash movie player, audio and video
// the outside player in slave mode or the desktop's default application.
uint32_t YMSMakeRealPlayer(uint32_t kind, bool slaveModePlayer, bool flashAvailable, YMSMultimediaPlayerImpl* owner,
                           YMSMultimediaPlayer** out);
// Replaces the choice for every proxy (null restores the built-in one); for
// tests, before any proxy opens a clip.
void YMSSetRealPlayerMaker(YMSRealPlayerMaker maker);

// The kind of a clip: its type in the supported types, "swf" a Flash movie
// whether or not Flash plays; 0 for any other type.
uint32_t YMSClipKind(YMSMultimediaClip* clip);

class YMSMultimediaPlayerImpl final : public YMSMultimediaPlayer
{
public:
    // Joins the manager's list (null: a proxy no manager announces).
    explicit YMSMultimediaPlayerImpl(YMSMultimediaManagerImpl* manager);

    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL GetSize(float* width, float* height) override;
    YOSBOOL SetSize(float width, float height) override;
    YOSBOOL SetFlags(uint32_t set, uint32_t clear) override;
    uint32_t GetFlags() override;
    uint32_t Open(YMSMultimediaClip* clip, const wchar_t* folder) override;
    YOSBOOL Close() override;
    YOSBOOL Play() override;
    YOSBOOL Pause() override;
    YOSBOOL Stop() override;
    uint32_t GetState() override;
    YOSBOOL IsSeekable() override;
    uint32_t GetDuration() override;
    YOSBOOL SetPosition(uint32_t seconds) override;
    uint32_t GetPosition() override;
    YOSBOOL SkipForward() override;
    YOSBOOL SkipBackward() override;
    YOSBOOL Draw(YGSGraphics* graphics) override;
    void OnMouseMove(uint32_t button, float x, float y) override;
    void OnMouseDown(uint32_t button, float x, float y) override;
    void OnMouseUp(uint32_t button, float x, float y) override;
    void OnDoubleClick(uint32_t button, float x, float y) override;
    void OnCharacter(uint32_t character) override;
    void OnKeyUp(uint32_t key) override;
    void OnKeyDown(uint32_t key) override;
    void SetFocus(YOSBOOL focus) override;
    YOSBOOL SetProperty(const wchar_t* name, const wchar_t* text) override;
    YOSBOOL GetProperty(const wchar_t* name, YOSString** out) override;
    YOSBOOL SendCommand(const wchar_t* command) override;
    // The proxy's own source, never the real player's.
    YOSBOOL GetEventSource(YOSEventSource** out) override;

    // For the real players this proxy made: their events go out on the
    // proxy's source, then on the manager's. Nothing is posted once the
    // proxy is being destroyed.
    void NotifyStateChanged();
    // The manager's answer: 0 when it posted.
    YOSBOOL NotifyRedraw();
    void NotifyPropertyChanged(const wchar_t* name, const wchar_t* value);

private:
    ~YMSMultimediaPlayerImpl() override;

    // Runs the call on the GTK main thread and waits for it.
    template <class Call> void _OnMainThread(Call& call);
    // Main thread: closes and drops the real player; its answer, 0 without.
    YOSBOOL _CloseReal();

    std::atomic<int32_t> m_nRefCount{1};
    // The manager's list holds a reference while this is set.
    std::atomic<bool> m_bListed{false};
    std::atomic<bool> m_bDestroying{false};
    YDKPtr<YMSMultimediaManagerImpl> m_manager;
    YDKPtr<YOSEventSource> m_source;
    // Main thread only.
    YDKPtr<YMSMultimediaPlayer> m_player;
    uint32_t m_nFlags = 0;
};
