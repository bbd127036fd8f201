// The in-place editor of one text object: a frame over the page view's
// canvas with a margin, an outline and four round corner handles around a
// rich edit of the object's text at the page's zoom. The text style at the
// caret goes to the text editor (and so to the formatting bar); the text
// editor's changes go to the rich edit's selection. CommitText writes the
// edited text back as one undo step.
//
// Threads: the GTK thread. The text editor's style events reach the editor
// there through the kit's event manager, from whatever thread changed the
// style.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YSATextObjectEditorWindow.h"
#include "yws/YWSControlWindows.h"

class YDKEventManager;
class YOMTextEditorImpl;
class YOSTransform;
class YWSFontDialog;

// The style last published to the text editor, with the rich edit's values
// for "mixed" (face empty, size 0, colour 0x00FFFFFF, alignment and bullets -1).
struct YSA_TEXT_EDITOR_STYLE
{
    uint32_t color = YWS_MIXED_COLOR;
    std::wstring face;
    uint32_t mask = 0;
    uint32_t values = 0;
    uint32_t size = YWS_MIXED_SIZE;
    int32_t alignment = YWS_MIXED;
    int32_t bullets = YWS_MIXED;

    bool operator==(const YSA_TEXT_EDITOR_STYLE& other) const
    {
        return color == other.color && face == other.face && mask == other.mask && values == other.values &&
               size == other.size && alignment == other.alignment && bullets == other.bullets;
    }
};

class YSATextObjectEditorWindowImpl final : public YDKCounted<YSATextObjectEditorWindow>, public YDKWindow<YWSWindow>
{
public:
    // The margin around the rich edit, and the handles' radius.
    static constexpr float kMargin = 14;
    static constexpr float kHandleRadius = 5;

    // Null when the frame or the rich edit cannot be made, or without a
    // notify target or text editor.
    static YSATextObjectEditorWindowImpl* Create(YOMObject* text, YWSWindow* parent, uint32_t outline,
                                                 uint32_t handle, YSATextObjectEditorNotify* notify,
                                                 YOMDocumentManager* manager);

    // Counted; a release that leaves only a running dialog's own reference
    // ends that dialog.
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL GetFrame(YWSWindow** out) override;
    YOSBOOL CommitText(YOSBOOL apply, YOMObject** out) override;
    YOSBOOL IsEmpty() override;
    YOSBOOL HasTextChanged() override;
    void Copy() override;
    void Cut() override;
    void Paste() override;
    void Clear() override;
    void SelectAll() override;
    void Undo() override;
    void Redo() override;
    YOSBOOL CanPaste() override;
    YOSBOOL CanUndo() override;
    YOSBOOL CanRedo() override;
    YOSBOOL HasSelectionRange() override;
    int32_t GetParagraphAlignment() override;
    void SetParagraphAlignment(int32_t alignment) override;
    void ShowFontDialog() override;

    // For checks: the rich edit (not retained), its mode and the margin.
    YWSRichEditWindow* GetEdit() const { return m_edit.Get(); }
    bool IsGrowing() const { return m_bGrowing; }
    float GetMargin() const { return m_fMargin; }
    // The handle (0-3) whose circle holds the frame point, else -1.
    int32_t HitTestHandle(float x, float y) const;
    // The handle kind a press on the handle reports, mirrored by the
    // object's corners and turned by its angle.
    uint32_t HandleKind(int32_t index) const;
    // The cursor kind of the cursor manager over a frame point.
    uint32_t CursorKindAt(float x, float y) const;
    YWSFontDialog* GetFontDialog() const { return m_fontDialog.Get(); }
    // The thread the text editor's last style change was applied on.
    std::thread::id GetApplyThread() const { return m_applyThread; }

    void OnEvent(YOSEvent* event) override;
    void OnWindowGroup160Code2(YWSWindow* window) override;
    void OnWindowSize(YWSWindow* window) override;
    void OnWindowGroup160Code6(YWSWindow* window) override;
    void OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) override;
    void OnWindowMouseMove(YWSWindow* window, uint8_t button, float x, float y, int32_t, int32_t, int32_t, int32_t,
                           uint32_t) override;
    void OnWindowMouseDown(YWSWindow* window, uint8_t button, float x, float y, int32_t, int32_t, int32_t, int32_t,
                           uint32_t) override;
    void OnWindowKeyDown(YWSWindow* window, uint8_t key) override;
    void OnWindowTouchBegin(YWSWindow* window, uint32_t value, uint8_t kind, uint32_t count,
                            const YWS_TOUCH_POINT* points, uint32_t extra) override;
    void OnWindowTextChanged(YWSWindow* window) override;
    void OnWindowGroup176Code1(YWSWindow* window) override;

private:
    YSATextObjectEditorWindowImpl(YOMObject* text, YWSWindow* parent, uint32_t outline, uint32_t handle,
                                  YSATextObjectEditorNotify* notify, YOMDocumentManager* manager);
    ~YSATextObjectEditorWindowImpl() override;

    bool _Build(YWSWindow* parent);
    void _PublishStyle(bool forced);
    void _ApplyStyle(uint32_t changed);
    YSA_TEXT_EDITOR_STYLE _ReadStyle();
    void _FitFrame();
    void _UpdateGrowLimit();
    void _PressFrame(uint32_t input, float x, float y);
    void _SetCursorKind(uint32_t kind);
    bool _Ready() const { return m_pWindow != nullptr && !m_edit.IsNull(); }

    YDKPtr<YWSRichEditWindow> m_edit;
    YDKPtr<YWSFontDialog> m_fontDialog;
    YDKPtr<YOMObject> m_object;
    YDKPtr<YOMTextEditorImpl> m_textEditor;
    YDKEventManager* m_pEventManager = nullptr;
    YOSEventListener* m_pStyleListener = nullptr; // the event manager's ear on the text editor
    YSA_TEXT_EDITOR_STYLE m_published;
    YOSPOINT m_first = {0, 0}, m_second = {0, 0}, m_centre = {0, 0};
    float m_fAngle = 0;
    float m_fMargin = kMargin;
    float m_fScaleX = 1, m_fScaleY = 1;
    uint32_t m_nIgnorePressesUntil = 0;
    uint32_t m_nOutline;
    uint32_t m_nHandle;
    int64_t m_nBackground = YWS_NO_BACKGROUND;
    // The page view, not retained; null once it has let go of the editor
    // while a font dialog keeps it.
    YSATextObjectEditorNotify* m_pNotify;
    YOMDocumentManager* m_pManager;       // not retained
    bool m_bBusy = false;
    bool m_bGrowing = false;
    // The object's text could not be loaded (too large): shown empty and
    // read-only, nothing written back.
    bool m_bUnloadable = false;
    uint32_t m_nCursorKind = 0;
    const std::thread::id m_thread;
    std::thread::id m_applyThread;
};

// The creator the module puts in the page view's hook.
YSATextObjectEditorWindow* YSACreateTextObjectEditor(YOMObject* text, YWSWindow* parent, uint32_t outline,
                                                     uint32_t handle, YSATextObjectEditorNotify* notify,
                                                     YOMDocumentManager* manager);
