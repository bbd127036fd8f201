/*
 * Keeps one clip between Open and Close and turns it into a picture and a process launch. Open
 * checks the clip, takes a starting size from its picture and stores it; Play and Draw depend on
 * that stored clip and answer 0 without it. Play, Pause and Stop all end in _SetState, which
 * passes real changes to the proxy, whose event source serves the listeners. The size from Open or
 * SetSize is the rectangle that Draw fills from the origin.
 */
#include "player/YMSDefaultPlayerImpl.h"

#include <string>

#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "clip/YMSMediaPictures.h"
#include "clip/YMSMultimediaClipImpl.h"
#include "player/YMSMultimediaPlayerImpl.h"
#include "ygs/YGSGraphics.h"

namespace
{
// Sizes strictly between -0.0001 and 0.0001 count as empty in Draw, so a width of 0.00005 draws
// nothing; a float is not compared with zero exactly.
constexpr float kNothing = 0.0001f;
constexpr uint8_t kSymbolOpacity = 200;
} // namespace

YMSDefaultPlayerImpl::YMSDefaultPlayerImpl(YMSMultimediaPlayerImpl* proxy) : m_pProxy(proxy)
{
    m_startSymbol.Attach(YMSMakePlaySymbolImage());
    m_audioPicture.Attach(YMSMakeLoudspeakerImage());
}

YOSBOOL YMSDefaultPlayerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YMSMultimediaPlayer>(this, id, out);
}

YOSBOOL YMSDefaultPlayerImpl::GetSize(float* width, float* height)
{
    if (width != nullptr)
        *width = m_fWidth;
    if (height != nullptr)
        *height = m_fHeight;
    return 1;
}

YOSBOOL YMSDefaultPlayerImpl::SetSize(float width, float height)
{
    m_fWidth = width;
    m_fHeight = height;
    return 1;
}

uint32_t YMSDefaultPlayerImpl::Open(YMSMultimediaClip* clip, const wchar_t*)
{
    if (clip == nullptr)
        return YMS_OPEN_UNSUPPORTED;
    YDKPtr<YOSObject> copy;
    // The copy is dropped on return and serves as a test: a clip that cannot answer Clone is
    // refused before any member changes.
    if (!clip->Clone(&copy) || copy.IsNull())
        return YMS_OPEN_UNSUPPORTED;
    const int32_t kind = clip->GetKind();
    if (kind == static_cast<int32_t>(YMS_MEDIA_AUDIO))
    {
        m_fWidth = static_cast<float>(kYMSLoudspeakerSize);
        m_fHeight = static_cast<float>(kYMSLoudspeakerSize);
    }
    else if (kind == static_cast<int32_t>(YMS_MEDIA_VIDEO))
    {
        YMSMultimediaClipImpl* own = YMSMultimediaClipImpl::From(clip);
        // Without a stored preview the size keeps its earlier value, 0 in a new player, and Draw
        // answers 0 until SetSize gives a real one.
        if (YGSImage* preview = own != nullptr ? own->StoredPreviewImage() : nullptr)
        {
            m_fWidth = static_cast<float>(preview->GetWidth());
            m_fHeight = static_cast<float>(preview->GetHeight());
        }
    }
    else
        return YMS_OPEN_UNSUPPORTED;
    // Clone answers the clip itself.
    m_clip.Assign(clip);
    return YMS_OPEN_OK;
}

YOSBOOL YMSDefaultPlayerImpl::Close()
{
    // The state stays as it is and the proxy is not told.
    m_clip = nullptr;
    return 1;
}

YOSBOOL YMSDefaultPlayerImpl::Play()
{
    if (m_clip.IsNull())
        return 0;
    YDKPtr<YOSString> name;
    if (!m_clip->GetFileName(&name) || name.IsNull())
        return 0;
    const std::wstring path(name->GetBuffer(), name->GetLength());
    // One argument, absolute, so that no character of the name is read as
    // an option or splits it; only files the desktop may open.
    const std::string file = YDKToUTF8(path.c_str());
    // The empty test must come first, since file[0] is read right after it. Any non-null refusal
    // skips the launch below through the short circuit.
    const char* refusal = file.empty() || file[0] != '/' ? "not an absolute path" : YDKRefuseToOpenFile(file);
    if (refusal != nullptr ||
        !YDKExecuteProcessArgv(L"xdg-open", std::vector<std::string>{file}, 0, nullptr, g_oDebug.Get()))
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Failed to open default app for mulimedia clip \"%ls\"\n", path.c_str());
        return 0;
    }
    // Reached only once the launch call has succeeded, so a failed launch leaves the old state and
    // sends no notification.
    _SetState(YMS_PLAYER_PLAYING);
    return 0;
}

YOSBOOL YMSDefaultPlayerImpl::Pause()
{
    _SetState(YMS_PLAYER_PAUSED);
    return 1;
}

YOSBOOL YMSDefaultPlayerImpl::Stop()
{
    _SetState(YMS_PLAYER_STOPPED);
    return 1;
}

void YMSDefaultPlayerImpl::_SetState(uint32_t state)
{
    // A second Play while the state is already playing launches the opener again but notifies
    // nobody.
    if (m_nState == state)
        return;
    // Stored before the notification, so a listener that calls GetState in response reads the new
    // value.
    m_nState = state;
    if (m_pProxy != nullptr)
        m_pProxy->NotifyStateChanged();
}

YOSBOOL YMSDefaultPlayerImpl::Draw(YGSGraphics* graphics)
{
    // Leaves before SaveState, so each SaveState below is matched by the RestoreState at the end.
    if (graphics == nullptr || m_clip.IsNull() || (m_fWidth > -kNothing && m_fWidth < kNothing) ||
        (m_fHeight > -kNothing && m_fHeight < kNothing))
        return 0;
    graphics->SaveState();
    YGSImage* still = m_audioPicture.Get();
    if (m_clip->GetKind() == static_cast<int32_t>(YMS_MEDIA_VIDEO))
    {
        YMSMultimediaClipImpl* own = YMSMultimediaClipImpl::From(m_clip);
        still = own != nullptr ? own->StoredPreviewImage() : nullptr;
        // A video without a preview gets an opaque black rectangle, so the symbol still has a
        // ground to stand on.
        if (still == nullptr)
        {
            graphics->SetAntialias(0);
            graphics->FillRectangle(0, 0, m_fWidth, m_fHeight, 0xFF000000u);
        }
    }
    if (still != nullptr)
        graphics->DrawImageRect(still, 0, 0, static_cast<float>(still->GetWidth()),
                                static_cast<float>(still->GetHeight()), 0, 0, m_fWidth, m_fHeight);
    if (!m_startSymbol.IsNull())
    {
        // Set after the still is drawn, so that it applies to the symbol and not to the picture
        // under it.
        graphics->SetOpacity(kSymbolOpacity);
        // Half of the leftover space goes on each side: in a width of 320 a symbol 64 wide would
        // start at 128. A player smaller than the symbol gives a negative start, which keeps it
        // centred.
        graphics->DrawImage(m_startSymbol, (m_fWidth - kYMSPlaySymbolSize) * 0.5f,
                            (m_fHeight - kYMSPlaySymbolSize) * 0.5f);
    }
    graphics->RestoreState();
    return 1;
}

YOSBOOL YMSDefaultPlayerImpl::GetProperty(const wchar_t*, YOSString** out)
{
    return ymsdefault::Refuse(out);
}

YOSBOOL YMSDefaultPlayerImpl::GetEventSource(YOSEventSource** out)
{
    if (m_pProxy == nullptr)
        return ymsdefault::Refuse(out);
    return m_pProxy->GetEventSource(out);
}
