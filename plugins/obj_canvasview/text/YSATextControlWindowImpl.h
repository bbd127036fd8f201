// The formatting bar: a floating row of text controls (face and size lists,
// bold, italic, underline, super- and subscript, alignment, bullets, colour)
// above the in-place text editor's frame. It holds no style of its own: it
// shows the text editor's and writes each change the user makes back into it.
//
// Threads: the GTK thread, except the text editor's style events, which may
// arrive on any thread: they are only counted and turned into one posted
// refresh of the bar.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <thread>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YSATextControlWindow.h"
#include "yws/YWSControlWindows.h"

class YGSBitmapImage;
class YOMEditor;
class YWSColorDialog;

class YSATextControlWindowImpl final : public YDKCounted<YSATextControlWindow>, public YDKWindow<YWSLayoutWindow>
{
public:
    // The font sizes offered, item ids 0 to 15; faces follow from id 16.
    static constexpr uint32_t kSizeCount = 16;
    static const uint32_t kSizes[kSizeCount];
    static constexpr uint16_t kFirstFaceId = 16;

    // The bar for the text editor, a window over the anchor's top-level; null
    // when its layout cannot be made. manager (not retained) or parent gives
    // the colour dialog its owner.
    static YSATextControlWindowImpl* Create(YOMEditor* editor, YOMDocumentManager* manager, YWSWindow* parent,
                                            YWSWindow* anchor);

    // Counted; a release that leaves only a running dialog's own reference
    // ends that dialog.
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    void ShowAbove(YWSWindow* anchor) override;
    void Hide() override;

    // The bar's window and its controls by name (not retained), for checks.
    YWSWindow* GetBarWindow() const { return m_pWindow; }
    YWSWindow* GetControlWindow(const std::wstring& name) const;
    // The colour dialog while it runs (not retained).
    YWSColorDialog* GetColorDialog() const { return m_colorDialog.Get(); }
    // The colour button's picture as last given (not retained).
    YGSBitmapImage* GetColorPicture() const { return m_colorPicture.Get(); }

    void OnEvent(YOSEvent* event) override;
    void OnWindowClose(YWSWindow* window, uint8_t* answer) override;
    void OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) override;
    void OnWindowCommand(YWSWindow* window, uint16_t id) override;
    void OnWindowListSelectionChanged(YWSWindow* window) override;

private:
    YSATextControlWindowImpl(YOMEditor* editor, YOMDocumentManager* manager, YWSWindow* parent);
    ~YSATextControlWindowImpl() override;

    bool _Build(YWSWindow* anchor);
    void _LayOut();
    void _FillLists();
    void _DropWindow();
    void _Refresh();
    void _RefreshColor(uint32_t color);
    void _OnStyleButton(YWSWindow* pressed);
    void _OnAlignmentButton(YWSWindow* pressed);
    void _OnColorButton();
    void _CloseColorDialog();
    bool _IsSeparator(YWSWindow* window) const;
    YWSWindow* _Control(const wchar_t* name) const;
    bool _OnGtkThread() const;

    YDKPtr<YOMEditor> m_editor;
    YOMDocumentManager* m_pManager; // not retained
    YDKPtr<YWSWindow> m_parent;
    uint16_t m_nRefreshId = YWS_ID_NONE;
    std::map<std::wstring, YDKPtr<YWSWindow>> m_controls;
    std::map<std::wstring, uint16_t> m_faces;  // face -> item id
    std::map<uint32_t, uint16_t> m_sizes;      // points -> item id
    std::map<uint16_t, std::wstring> m_faceNames;
    bool m_bApplying = false;
    bool m_bAlive = false;
    std::atomic<int32_t> m_nPendingRefreshes{0};
    YDKPtr<YWSWindow> m_anchor;
    uint32_t m_nShownColor = 0;
    bool m_bColorShown = false;
    YDKPtr<YWSColorDialog> m_colorDialog;
    YDKPtr<YGSBitmapImage> m_colorPicture;
    const std::thread::id m_thread;
    float m_fWidth = 0, m_fHeight = 0;
};

// The factory the module puts in the text editor's hook.
YSATextControlWindow* YSACreateTextControlWindow(YOMDocumentManager* manager, YWSWindow* parent, YWSWindow* anchor);
