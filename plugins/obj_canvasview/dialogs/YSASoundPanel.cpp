/*
 * Shows one sound clip in a preview window, lets the user replace it and hands the result back to
 * the host. A clip arrives through SetValue, a chosen file or a drop; each way closes the old
 * clip, stores a copy, opens it in the player and computes the transform that fits its picture
 * into the preview. Drawing and pointer input share that transform, so both do nothing for the
 * player while it is null. The value as it was given is kept beside the shown clip until the user
 * chooses another.
 */
#include "YSASoundPanel.h"

#include <algorithm>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKUtils.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMClipboardManagerImpl.h"
#include "YOMDocumentFiles.h"
#include "YOMFileDialogs.h"
#include "YOMPageObjects.h"
#include "YSAPageDialogBase.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMFacets.h"
#include "yws/YWSDataTransfer.h"

namespace
{
// A clip, or a list holding one clip (as some lessons store "AUDIO").
YDKPtr<YMSMultimediaClip> SoundClipOf(YOSObject* value)
{
    YDKPtr<YMSMultimediaClip> clip = YOMAs<YMSMultimediaClip>(value);
    if (!clip.IsNull())
        return clip;
    // A list with no items or with several gives null, as there would be no single clip to show.
    const std::vector<YDKPtr<YOSInterface>> items = YOMItemsOf(YOMAs<YOSList>(value));
    return items.size() == 1 ? YOMAs<YMSMultimediaClip>(items[0]) : YDKPtr<YMSMultimediaClip>();
}

YDKPtr<YMSMultimediaClip> SoundCopyOf(YMSMultimediaClip* clip)
{
    // The panel works on clones, so its clip stays separate from the object the caller holds.
    YDKPtr<YOSObject> copy;
    if (clip == nullptr || !clip->Clone(&copy) || copy.IsNull())
        return YDKPtr<YMSMultimediaClip>();
    return YOMAs<YMSMultimediaClip>(copy);
}

bool SoundIsAudio(YMSMultimediaClip* clip)
{
    YDKPtr<YOSString> type;
    return clip != nullptr && clip->GetType(&type) && !type.IsNull() &&
           IsSupportedMultimediaExtension(type->GetBuffer(), YMS_MEDIA_AUDIO);
}

bool SoundInRect(const YOSRECT& rect, float x, float y)
{
    // The size tests come first because the edges count as inside: without them the all-zero
    // rectangle that stands for no picture would contain the point 0, 0.
    return rect.right > rect.left && rect.bottom > rect.top && x >= rect.left && x <= rect.right && y >= rect.top &&
           y <= rect.bottom;
}
} // namespace

YSASoundPanel::YSASoundPanel(YWSWindow* host, YOMObject* document)
    : m_document(document),
      m_nLoad(g_oWindowTable.IsNull() ? YWS_ID_NONE : g_oWindowTable->GetItemId(L"BUTTON_LOAD"))
{
    m_pWindow = YSACreatePanelWindow(L"LAYOUT_SOUND_PANEL", host);
    // Without a window the other members stay empty, which is why the methods test them for null
    // before use.
    if (m_pWindow == nullptr)
        return;
    m_preview = YSAPanelControl(m_pWindow, L"WINDOW_PREVIEW");
    m_load = YSAPanelControl(m_pWindow, L"BUTTON_LOAD");
    // The preview's paint, pointer, size and drop events reach only its own
    // listeners.
    if (!m_preview.IsNull())
    {
        m_preview->AddCallback(m_pListener);
        m_preview->EnableDragDrop(1);
    }
    m_events.Attach(new YDKEventManager(m_pWindow, m_pListener));
    YDKPtr<YMSMultimediaFactory> factory = YOMBoundService(g_oMultimediaFactory);
    if (factory.IsNull() || !factory->CreatePlayer(&m_player))
        m_player.Release();
    // Players post what they draw anew on the multimedia manager's caster.
    YDKPtr<YMSMultimediaManager> media = YOMBoundService(g_oMultimediaDevices);
    // The caster is kept only if the listener was really added, so a non-null m_playerEvents tells
    // the destructor that there is a listener to remove.
    if (!m_player.IsNull() && !media.IsNull() && m_events->IsValid() && media->GetEventCaster(&m_playerEvents) &&
        !m_playerEvents.IsNull() && !m_events->AddListener(m_playerEvents))
        m_playerEvents.Release();
    if (!g_oEventFactory.IsNull())
        m_nPlayerEventType = g_oEventFactory->RegisterEventType(&YMS_EVENT_TYPE_PLAYER);
    m_pWindow->AddCallback(m_pListener);
}

YSASoundPanel::~YSASoundPanel()
{
    // Listeners go before the objects they depend on: the event manager must still exist here, and
    // the preview must still exist when _CloseClip asks for a redraw.
    if (!m_playerEvents.IsNull() && !m_events.IsNull())
        m_events->RemoveListener(m_playerEvents);
    m_playerEvents.Release();
    _CloseClip();
    m_player.Release();
    m_pending.Release();
    if (!m_preview.IsNull())
        m_preview->RemoveCallback(m_pListener, 1);
    m_preview.Release();
    m_load.Release();
    m_events.Release();
    if (m_pWindow != nullptr)
    {
        m_pWindow->RemoveCallback(m_pListener, 1);
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
}

void YSASoundPanel::SetValue(YOSObject* value)
{
    _CloseClip();
    m_stored.Release();
    m_bChanged = false;
    if (value == nullptr)
        return;
    // The value is stored in the form it came in. A list holding one clip is therefore returned as
    // a list if the user changes nothing, although only the clip inside it is shown.
    value->Clone(&m_stored);
    YDKPtr<YMSMultimediaClip> clip = SoundClipOf(value);
    if (clip.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YSAFeaturePanel*>(this), L"AUDIO is no clip: shown empty, kept");
        return;
    }
    m_clip = SoundCopyOf(clip);
    _OpenClip();
}

YOSBOOL YSASoundPanel::GetValue(YOSObject** out)
{
    if (out == nullptr)
        return 0;
    // The stored value wins until a clip is chosen; after that the bare clip is returned. With
    // neither, the out-parameter is left untouched.
    if (!m_bChanged && !m_stored.IsNull())
        m_stored->Clone(out);
    else if (!m_clip.IsNull())
        m_clip->Clone(out);
    // The host reads the value from the out-parameter alone.
    return 0;
}

void YSASoundPanel::LoadSoundFile(const std::wstring& path)
{
    const std::wstring extension = YOMFileExtension(path.c_str());
    std::wstring title, message;
    // The extension decides first, and the multimedia system is asked for a clip only if it
    // passes. Both kinds of failure end in the message box below, and the clip shown so far stays,
    // since _ChooseClip is not reached.
    if (IsSupportedMultimediaExtension(extension.c_str(), YMS_MEDIA_AUDIO))
    {
        YDKPtr<YMSMultimediaFactory> factory = YOMBoundService(g_oMultimediaFactory);
        YDKPtr<YMSMultimediaClip> clip;
        if (!factory.IsNull() &&
            factory->CreateClip(path.c_str(), nullptr, extension.c_str(), YMS_CLIP_COPY, &clip) && !clip.IsNull())
        {
            _ChooseClip(clip);
            return;
        }
        title = YSAModuleText(L"STR_INVALID_CLIP_TITLE");
        message = YSAFillText(YSAModuleText(L"STR_INVALID_MULTIMEDIA_CLIP_MESSAGE"), {extension});
    }
    else
    {
        title = YSAModuleText(L"STR_INVALID_FILE_TITLE");
        message = YSAFillText(YSAModuleText(L"STR_INVALID_FILE_MESSAGE"), {std::wstring(GetFileNameOfPath(path.c_str()).GetBuffer())});
    }
    YDKMessageBox(m_pWindow, message.c_str(), title.c_str(), YWS_MB_ICON_WARNING | YWS_MB_OK);
}

void YSASoundPanel::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    // Events the manager dispatches itself end here; only the rest are checked for player news and
    // then passed to the base class.
    if (!m_events.IsNull() && m_events->DispatchEvent(event))
        return;
    const YOS_EVENT_ID id = event->GetCode();
    if (m_nPlayerEventType != 0 && YOSEventTypeNumber(id) == m_nPlayerEventType)
    {
        // A new picture of this panel's player.
        const YOS_EVENT_RECORD* record = event->GetData();
        // The caster belongs to the multimedia manager, not to this player, so the event's data
        // pointer is compared with m_player to ignore news of other players. Only the picture's
        // rectangle is repainted, not the whole preview.
        if (YOSEventGroup(id) == YMS_EVENT_GROUP_CLIP && YOSEventCode(id) == YMS_EVENT_CLIP_PLAY_STATE &&
            record != nullptr && YOSEventData(record) == static_cast<void*>(m_player.Get()) && !m_player.IsNull())
            _Redraw(&m_clipRect);
        return;
    }
    YDKWindow<YWSWindow>::OnEvent(event);
}

void YSASoundPanel::OnWindowCommand(YWSWindow*, uint16_t id)
{
    // m_nLoad is YWS_ID_NONE when there was no window table, and a command with that id must not
    // open the file dialog.
    if (id != YWS_ID_NONE && id == m_nLoad)
        _LoadSound();
}

void YSASoundPanel::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t)
{
    if (!_IsPreview(sender) || graphics == nullptr)
        return;
    float width = 0, height = 0;
    m_preview->GetClientSize(&width, &height);
    graphics->SetAntialias(0);
    graphics->FillRectangle(0, 0, width, height, kBackground);
    // On the pixels' middles: without antialiasing a line on their edges
    // would leave out the left and the top.
    graphics->DrawRectangle(0.5f, 0.5f, width - 0.5f, height - 0.5f, kFrame, 1.0f, 0, 0);
    // Background and frame are already drawn, so a missing or unopened clip leaves an empty framed
    // box.
    if (m_player.IsNull() || !m_bOpened || m_transform.IsNull())
        return;
    // The saved state keeps the fitting transform from affecting anything drawn after the player.
    graphics->SaveState();
    graphics->SetTransform(m_transform);
    m_player->Draw(graphics);
    graphics->RestoreState();
}

void YSASoundPanel::OnWindowSize(YWSWindow* sender)
{
    // The picture follows the preview's size, and so does its input.
    if (!_IsPreview(sender))
        return;
    _LayoutPreview();
    _Redraw(nullptr);
}

void YSASoundPanel::OnWindowMouseMove(YWSWindow* sender, uint8_t button, float x, float y, int32_t, int32_t, int32_t,
                                      int32_t, uint32_t)
{
    _PassPointer(1, sender, button, x, y);
}

void YSASoundPanel::OnWindowMouseDown(YWSWindow* sender, uint8_t button, float x, float y, int32_t, int32_t, int32_t,
                                      int32_t, uint32_t)
{
    _PassPointer(2, sender, button, x, y);
}

void YSASoundPanel::OnWindowMouseUp(YWSWindow* sender, uint8_t button, float x, float y, int32_t, int32_t, int32_t,
                                    int32_t, uint32_t)
{
    _PassPointer(3, sender, button, x, y);
}

void YSASoundPanel::OnWindowDropEnter(YWSWindow* sender, uint8_t, float, float, YWSDataObject* data, uint32_t allowed,
                                      uint32_t* effect)
{
    if (!_IsPreview(sender))
        return;
    // Each drag starts with no pending clip, so a refused one cannot drop what an earlier drag
    // left behind.
    m_pending.Release();
    YOMClipboardManager* clipboard = YOMGlobals().clipboardManager.Get();
    YDKPtr<YOSList> objects;
    if (data != nullptr && (allowed & YWS_DROP_COPY) != 0 && clipboard != nullptr &&
        clipboard->QueryDropEffect(data, YWS_DROP_COPY) == YWS_DROP_COPY &&
        clipboard->ExtractObjects(data, &objects) && !objects.IsNull())
    {
        const std::vector<YDKPtr<YOMObject>> dragged = YOMObjectsOf(objects);
        // The first dragged object alone decides: an audio object behind a drawing is refused.
        YDKPtr<YOMMultimediaObject> media =
            !dragged.empty() && dragged[0]->GetType() == YOM_OBJECT_MULTIMEDIA
                ? YOMAs<YOMMultimediaObject>(dragged[0])
                : YDKPtr<YOMMultimediaObject>();
        YDKPtr<YMSMultimediaClip> clip;
        if (!media.IsNull() && media->GetClip(&clip) && SoundIsAudio(clip))
            m_pending = SoundCopyOf(clip);
    }
    if (effect != nullptr)
        *effect = m_pending.IsNull() ? YWS_DROP_NONE : YWS_DROP_COPY;
}

void YSASoundPanel::OnWindowDropOver(YWSWindow* sender, uint8_t, float, float, YWSDataObject*, uint32_t,
                                     uint32_t* effect)
{
    if (_IsPreview(sender) && effect != nullptr)
        *effect = m_pending.IsNull() ? YWS_DROP_NONE : YWS_DROP_COPY;
}

void YSASoundPanel::OnWindowDropLeave(YWSWindow* sender, uint8_t, float, float, YWSDataObject*, uint32_t, uint32_t*)
{
    if (_IsPreview(sender))
        m_pending.Release();
}

void YSASoundPanel::OnWindowDropDrop(YWSWindow* sender, uint8_t, float, float, YWSDataObject*, uint32_t,
                                     uint32_t* effect)
{
    if (!_IsPreview(sender))
        return;
    // The local reference keeps the clip alive while m_pending is emptied, ready for the next
    // drag.
    YDKPtr<YMSMultimediaClip> dropped = m_pending;
    m_pending.Release();
    if (effect != nullptr)
        *effect = dropped.IsNull() ? YWS_DROP_NONE : YWS_DROP_COPY;
    if (!dropped.IsNull())
        _ChooseClip(dropped);
}

bool YSASoundPanel::_IsPreview(YWSWindow* sender) const
{
    // The same listener is registered on the panel window and on the preview, so callbacks of both
    // arrive in the same methods and are told apart by window id.
    return sender != nullptr && !m_preview.IsNull() && sender->GetId() == m_preview->GetId();
}

void YSASoundPanel::_LoadSound()
{
    std::wstring path;
    if (YSAChooseFile(m_pWindow, [](YWSFileDialog* dialog) { GetAudioFileFilter(dialog); }, &path))
        LoadSoundFile(path);
}

void YSASoundPanel::_ChooseClip(YMSMultimediaClip* clip)
{
    // The caller must hold its own reference to the clip, because closing releases m_clip before
    // the new copy is made.
    _CloseClip();
    m_stored.Release();
    m_bChanged = true;
    m_clip = SoundCopyOf(clip);
    _OpenClip();
}

void YSASoundPanel::_CloseClip()
{
    // The player is stopped while the clip is still held, and only if it had opened it.
    if (!m_clip.IsNull() && !m_player.IsNull() && m_bOpened)
        m_player->Stop();
    // Noted before the release, so that closing an already empty panel causes no repaint.
    const bool shown = !m_clip.IsNull();
    m_clip.Release();
    m_bOpened = false;
    m_transform.Release();
    m_clipRect = YOSRECT{0, 0, 0, 0};
    if (shown)
        _Redraw(nullptr);
}

void YSASoundPanel::_OpenClip()
{
    // Open returns 0 on success. On failure m_clip is kept, so GetValue can still return it.
    m_bOpened = !m_player.IsNull() && !m_clip.IsNull() && m_player->Open(m_clip, nullptr) == 0;
    if (!m_bOpened && !m_clip.IsNull())
        YDK_LOG(YOS_LOG_STATUS, static_cast<YSAFeaturePanel*>(this),
                m_player.IsNull() ? L"No player: the clip is kept unseen" : L"The player cannot open the clip: kept");
    // Also runs after a failed open, where it only clears the transform and the rectangle.
    _LayoutPreview();
    _Redraw(nullptr);
}

void YSASoundPanel::_LayoutPreview()
{
    m_transform.Release();
    m_clipRect = YOSRECT{0, 0, 0, 0};
    if (!m_bOpened || m_player.IsNull() || m_preview.IsNull() || g_oGeometryFactory.IsNull())
        return;
    float width = 0, height = 0, clipWidth = 0, clipHeight = 0;
    m_preview->GetClientSize(&width, &height);
    m_player->GetSize(&clipWidth, &clipHeight);
    // Written as negated comparisons so that a NaN size is turned away along with zero and
    // negative ones; the division below needs sizes above zero.
    if (!(clipWidth > 0) || !(clipHeight > 0) || !(width > 0) || !(height > 0))
        return;
    // The smaller ratio keeps the proportions and fits both sides. A 600 by 100 clip in a 300 by
    // 200 preview gives min(0.5, 2) = 0.5, shifted by 150 - 150 = 0 across and 100 - 25 = 75 down.
    const double scale = std::min(double(width) / clipWidth, double(height) / clipHeight);
    YDKPtr<YOSTransform> transform, scaling, translation;
    if (!g_oGeometryFactory->CreateTransform(&transform) || !g_oGeometryFactory->CreateScaling(scale, scale, &scaling) ||
        !g_oGeometryFactory->CreateTranslation(width / 2.0 - scale * clipWidth / 2.0,
                                               height / 2.0 - scale * clipHeight / 2.0, &translation))
        return;
    // Scaling must come before the translation, whose offsets are already in preview units.
    transform->Append(scaling);
    transform->Append(translation);
    YOSPOINT corners[2] = {{0, 0}, {clipWidth, clipHeight}};
    // In the example above the corners become 0, 75 and 300, 125, which is the rectangle used for
    // hit tests and partial redraws.
    transform->TransformPoints(corners, 2);
    m_transform = transform;
    m_clipRect = YOSRECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

void YSASoundPanel::_PassPointer(int kind, YWSWindow* sender, uint8_t button, float x, float y)
{
    if (!_IsPreview(sender) || m_player.IsNull() || m_transform.IsNull() || !SoundInRect(m_clipRect, x, y))
        return;
    YOSPOINT point{x, y};
    // The player expects positions in the clip's own units: with the scale 0.5 and the shift 75
    // from _LayoutPreview, the preview point 150, 100 becomes 300, 50.
    m_transform->InverseTransformPoint(point);
    if (kind == 1)
        m_player->OnMouseMove(button, point.x, point.y);
    else if (kind == 2)
        m_player->OnMouseDown(button, point.x, point.y);
    else
        m_player->OnMouseUp(button, point.x, point.y);
}

void YSASoundPanel::_Redraw(const YOSRECT* rect)
{
    // A null rectangle asks for the whole preview and goes with a different mode number than a
    // partial one.
    if (!m_preview.IsNull())
        m_preview->Invalidate(rect != nullptr ? 1 : 2, rect);
}
