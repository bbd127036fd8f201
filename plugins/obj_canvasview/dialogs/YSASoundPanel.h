// The panel of "AUDIO": a preview of the clip, drawn by a player of the
// multimedia system fitted into "WINDOW_PREVIEW", and a button that loads
// an audio file; an audio object of a page dragged onto the preview gives a
// copy of its clip. Its value is the clip.
//
// Without a multimedia system there is no player and no audio extension:
// the preview shows its frame, loading a file explains that it cannot be
// used, and a stored clip is handed back as it came. A clip the player
// cannot open stays the panel's value and shows as the frame alone.
#pragma once

#include <string>

#include "YDKEventManager.h"
#include "YDKWindow.h"
#include "YSAFeaturePanel.h"
#include "yms/YMSMultimedia.h"
#include "yom/YOMObjectModel.h"

class YSASoundPanel final : public YSACountedPanel, public YDKWindow<YWSWindow>
{
public:
    // The preview's colours.
    static constexpr uint32_t kBackground = 0xFFF6F8FCu;
    static constexpr uint32_t kFrame = 0xFF8197C5u;

    YSASoundPanel(YWSWindow* host, YOMObject* document);

    YWSWindow* GetWindow() override { return m_pWindow; }
    void SetValue(YOSObject* value) override;
    YOSBOOL GetValue(YOSObject** out) override;

    // What the load button does once the file dialog named a file: a clip
    // of an audio file, else a message box over the panel.
    void LoadSoundFile(const std::wstring& path);
    // Where the clip's picture lies in the preview; all 0 without one.
    YOSRECT GetClipRect() const { return m_clipRect; }
    YMSMultimediaPlayer* GetPlayer() const { return m_player.Get(); }
    YWSWindow* GetPreview() const { return m_preview.Get(); }

    void OnEvent(YOSEvent* event) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;
    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;
    void OnWindowSize(YWSWindow* sender) override;
    void OnWindowMouseMove(YWSWindow* sender, uint8_t button, float x, float y, int32_t, int32_t, int32_t, int32_t,
                           uint32_t) override;
    void OnWindowMouseDown(YWSWindow* sender, uint8_t button, float x, float y, int32_t, int32_t, int32_t, int32_t,
                           uint32_t) override;
    void OnWindowMouseUp(YWSWindow* sender, uint8_t button, float x, float y, int32_t, int32_t, int32_t, int32_t,
                         uint32_t) override;
    void OnWindowDropEnter(YWSWindow* sender, uint8_t, float, float, YWSDataObject* data, uint32_t allowed,
                           uint32_t* effect) override;
    void OnWindowDropOver(YWSWindow* sender, uint8_t, float, float, YWSDataObject*, uint32_t,
                          uint32_t* effect) override;
    void OnWindowDropLeave(YWSWindow* sender, uint8_t, float, float, YWSDataObject*, uint32_t, uint32_t*) override;
    void OnWindowDropDrop(YWSWindow* sender, uint8_t, float, float, YWSDataObject*, uint32_t,
                          uint32_t* effect) override;

private:
    ~YSASoundPanel() override;

    bool _IsPreview(YWSWindow* sender) const;
    void _LoadSound();
    // Shows a clip the user chose: it replaces what SetValue showed.
    void _ChooseClip(YMSMultimediaClip* clip);
    void _CloseClip();
    void _OpenClip();
    void _LayoutPreview();
    // 1 move, 2 down, 3 up.
    void _PassPointer(int kind, YWSWindow* sender, uint8_t button, float x, float y);
    void _Redraw(const YOSRECT* rect);

    YDKPtr<YOMObject> m_document;
    YDKPtr<YWSWindow> m_preview;
    YDKPtr<YWSWindow> m_load;
    uint16_t m_nLoad;
    YDKPtr<YDKEventManager> m_events;
    YDKPtr<YOSEventSource> m_playerEvents;
    uint32_t m_nPlayerEventType = 0;
    YDKPtr<YMSMultimediaPlayer> m_player;
    YDKPtr<YMSMultimediaClip> m_clip;
    bool m_bOpened = false;
    YDKPtr<YOSTransform> m_transform;
    YOSRECT m_clipRect{0, 0, 0, 0};
    YDKPtr<YMSMultimediaClip> m_pending;
    // What SetValue showed, handed back while the user chooses no clip.
    YDKPtr<YOSObject> m_stored;
    bool m_bChanged = false;
};

