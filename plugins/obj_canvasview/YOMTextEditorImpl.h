// The text style of the object view, one per process: font face and size,
// text colour, character style bits with their mask, paragraph alignment and
// the bullet flag, with the bits that apply (style mask) and the bits that
// hold a value (style flags). The in-place text editor pushes the style at
// the caret (SetAllProperties), the formatting bar reads it and sets single
// properties, the clipboard gives pasted plain text this style.
//
// Every change is cast to the listeners (YOM_EVENT_TYPE_DOCUMENT, group 5,
// code 0; data the editor, value the changed bits: YOM_PROPERTY_EVENT_RECORD)
// on the changing thread, after the editor's lock is let go, so a listener
// may read the editor or wait for a thread that changes it.
//
// Threads: getters and setters from any thread; ShowTextControl,
// HideTextControl and EndEdit on the UI thread. The module makes it at
// Initialize and keeps it in YOMGlobals().textEditor; it is no service.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YOMObjectView.h"
#include "YSATextControlWindow.h"

// The whole style as one value.
struct YOM_TEXT_STYLE
{
    uint32_t styleMask = 0x1F00;
    uint32_t styleFlags = 0x1F00;
    std::wstring fontFace; // empty: no uniform face
    float fontSize = 18.0f;
    uint32_t textColor = 0xFF000000u;
    uint32_t textStyle = 0;
    uint32_t textStyleMask = 0;
    int32_t alignment = 0;
    int32_t bullet = 0;
};

class YOMTextEditorImpl final : public YDKCounted<YOMEditor>
{
public:
    // The face starts as the kit's default font name.
    YOMTextEditorImpl();

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL AddListener(YOSEventListener* listener) override;
    YOSBOOL RemoveListener(YOSEventListener* listener) override;
    YOSBOOL HasListener(YOSEventListener* listener) override;

    uint32_t GetStyleMask() override;
    uint32_t GetStyleFlags() override;
    // No line style of its own: 0, and the setters do nothing.
    float GetStyleLineWidth() override { return 0.0f; }
    uint32_t GetStyleLineColor() override { return 0; }
    uint32_t GetStyleLineStyle() override { return 0; }
    uint32_t GetStyleArrowStyle() override { return 0; }
    void SetStyleLineWidth(float) override {}
    void SetStyleLineColor(uint32_t) override {}
    void SetStyleLineStyle(uint32_t) override {}
    void SetStyleArrowStyle(uint32_t) override {}
    uint32_t GetStyleFillColor() override { return 0; }
    void SetStyleFillColor(uint32_t) override {}
    uint8_t GetStyleTransparency() override { return 0; }
    void SetStyleTransparency(uint8_t) override {}

    YOSBOOL GetFontFace(YOSString** out) override;
    float GetFontSize() override;
    uint32_t GetTextColor() override;
    uint32_t GetTextStyle() override;
    uint32_t GetTextStyleMask() override;
    int32_t GetTextAlignment() override;
    int32_t GetBullet() override;
    void SetFontFace(const wchar_t* face) override;
    void SetFontSize(float size) override;
    void SetTextColor(uint32_t color) override;
    void SetTextStyle(uint32_t style, uint32_t mask) override;
    void SetTextAlignment(int32_t alignment) override;
    void SetBullet(int32_t bullet) override;
    uint32_t GetUID() override { return 0xFFFFFFFFu; }

    // Every value in one read (the clipboard's plain-text pastes).
    YOM_TEXT_STYLE GetAllProperties();
    // The style at the caret. Null face: none. Announces 0x3F00 unless
    // nothing (face included) changed.
    void SetAllProperties(uint32_t mask, uint32_t flags, const wchar_t* face, float size, uint32_t color,
                          uint32_t textStyle, uint32_t textStyleMask, int32_t alignment, int32_t bullet);

    // Makes the bar on first use (through the factory hook) and shows it
    // above the anchor. Without a hook: logs once and does nothing.
    void ShowTextControl(YOMDocumentManager* manager, YWSWindow* anchor);
    void ShowTextControl(YWSWindow* parent, YWSWindow* anchor);
    void HideTextControl();
    // Drops the bar; the next ShowTextControl makes a new one.
    void EndEdit();
    bool HasTextControl() const { return !m_bar.IsNull(); }

    // The names the formatting bar's side uses.
    void SetColor(uint32_t color) { SetTextColor(color); }
    void SetStyle(uint32_t style, uint32_t mask) { SetTextStyle(style, mask); }
    void SetAlignment(int32_t alignment) { SetTextAlignment(alignment); }
    void SetBullets(int32_t bullet) { SetBullet(bullet); }
    void SetState(uint32_t mask, uint32_t flags, const wchar_t* face, float size, uint32_t color,
                  uint32_t textStyle, uint32_t textStyleMask, int32_t alignment, int32_t bullet)
    {
        SetAllProperties(mask, flags, face, size, color, textStyle, textStyleMask, alignment, bullet);
    }

private:
    ~YOMTextEditorImpl() override;
    // Stores the value under its bit unless the bit is held with an equal
    // value; true when something changed.
    template <class T, class Same> bool _Set(uint32_t bit, T YOM_TEXT_STYLE::*field, const T& value, Same same);
    void _Announce(uint32_t bits);
    void _ShowTextControl(YOMDocumentManager* manager, YWSWindow* parent, YWSWindow* anchor);

    YDKPtr<YOSEventCasterControl> m_caster;
    std::mutex m_lock; // guards m_style
    YOM_TEXT_STYLE m_style;
    YDKPtr<YSATextControlWindow> m_bar; // UI thread only
};
