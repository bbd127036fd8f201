// The player of audio and video clips on this system: it plays nothing
// itself but hands the clip's file to the desktop's default application
// ("xdg-open"). Inside a page it shows a still (the clip's preview, or the
// loudspeaker for audio) under the round play symbol; a press opens the
// clip. Its state records only what was asked: nothing learns when the
// outside application ends. GTK thread (the proxy brings every call there).
#pragma once

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "yms/YMSMultimedia.h"

class YGSBitmapImage;
class YMSMultimediaPlayerImpl;

class YMSDefaultPlayerImpl final : public YDKCounted<YMSMultimediaPlayer>
{
public:
    // The proxy is not retained: it owns this player.
    explicit YMSDefaultPlayerImpl(YMSMultimediaPlayerImpl* proxy);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL GetSize(float* width, float* height) override;
    YOSBOOL SetSize(float width, float height) override;
    YOSBOOL SetFlags(uint32_t, uint32_t) override { return 1; }
    // Audio and video clips; the folder is not used.
    uint32_t Open(YMSMultimediaClip* clip, const wchar_t* folder) override;
    YOSBOOL Close() override;
    // Starts the opener with the clip's file; answers 0 either way (the
    // state change tells that it started).
    YOSBOOL Play() override;
    YOSBOOL Pause() override;
    YOSBOOL Stop() override;
    uint32_t GetState() override { return m_nState; }
    YOSBOOL Draw(YGSGraphics* graphics) override;
    void OnMouseMove(uint32_t, float, float) override {}
    void OnMouseDown(uint32_t, float, float) override { Play(); }
    void OnMouseUp(uint32_t, float, float) override {}
    void OnDoubleClick(uint32_t, float, float) override {}
    void OnCharacter(uint32_t) override {}
    void SetFocus(YOSBOOL) override {}
    YOSBOOL SetProperty(const wchar_t*, const wchar_t*) override { return 0; }
    YOSBOOL GetProperty(const wchar_t*, YOSString** out) override;
    YOSBOOL GetEventSource(YOSEventSource** out) override;

private:
    ~YMSDefaultPlayerImpl() override = default;

    void _SetState(uint32_t state);

    YMSMultimediaPlayerImpl* m_pProxy;
    YDKPtr<YMSMultimediaClip> m_clip;
    uint32_t m_nState = YMS_PLAYER_STOPPED;
    YDKPtr<YGSBitmapImage> m_startSymbol;
    YDKPtr<YGSBitmapImage> m_audioPicture;
    float m_fWidth = 0;
    float m_fHeight = 0;
};
