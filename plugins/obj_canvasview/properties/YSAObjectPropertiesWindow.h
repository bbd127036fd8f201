// The object properties panel: the name, position, size and rotation of one
// object of a document manager's document, shown in the layout
// "LAYOUT_OBJECT_PROPERTIES" and changed by its OK button. It is one of the
// manager's views: the manager tells it the document, every changed object
// and every changed selection, and it shows the one object they come down
// to (a selection, group or stroke collection of exactly one member shows
// the member).
//
// Positions are page coordinates, also for a member of a group (the model
// keeps those relative to the group). OK checks every field first and then
// applies the name and the geometry as one change of the document; a name
// used by another object of the page, a name over
// YSA_OBJECT_NAME_MAX_LENGTH characters or a field that is not a number
// shows a message box and changes nothing.
//
// Threads: the GTK thread, except Retain and Release. A handler holds a
// reference while it runs, so the host may let go of the panel from inside
// one (a message box runs a nested loop).
#pragma once

#include <cstdint>
#include <string>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YOMView.h"
#include "yws/YWSControlWindows.h"

class YOMDocumentManager;

// What the notebook passes: no flags, the panel's background and two
// further colours the panel keeps without using.
constexpr uint32_t YSA_PROPERTIES_FLAGS = 0;
constexpr uint32_t YSA_PROPERTIES_BACKGROUND = 0xFFF0F0F0;
constexpr uint32_t YSA_PROPERTIES_COLOR_2 = 0xFFA7BAE4;
constexpr uint32_t YSA_PROPERTIES_COLOR_3 = 0xFF000000;

// Longer names are refused.
constexpr size_t YSA_OBJECT_NAME_MAX_LENGTH = 256;

class YSAObjectPropertiesWindow final : public YDKCounted<YOMNeutralView>, public YDKWindow<YWSLayoutWindow>
{
public:
    // False (and null) without a document manager or a window table.
    static bool Create(YOMDocumentManager* manager, YWSWindow* parent, uint32_t flags, uint32_t background,
                       uint32_t color2, uint32_t color3, YOMView** out);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // ---- YOMView (what the panel does; the rest is neutral)
    YOSBOOL GetWindow(YWSWindow** out) override;
    YOSBOOL GetDocumentManager(YOMDocumentManager** out) override;
    // True without handing anything out: the panel has no selection of its
    // own for the manager's commands.
    YOSBOOL GetSelectedObjects(YOMObject** out) override;
    void OnObjectChanged(YOMObject* object) override { ShowObject(object); }
    void SetDocument(YOMDocument* document) override;
    // The selection of a view changed: its single member is shown.
    void OnSelectionObjectChanged(YOMObject* selection) override { ShowObject(selection); }
    void Redraw() override;
    void Invalidate() override { Redraw(); }
    void RefreshAll() override { Redraw(); }

    // ---- window events
    void OnWindowSize(YWSWindow* window) override;
    void OnWindowPositionChanged(YWSWindow* window, int32_t position) override;
    void OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) override;
    void OnWindowTextChanged(YWSWindow* control) override;
    void OnWindowCommand(YWSWindow* control, uint16_t id) override;

    // Shows the object (none clears and disables the fields, keeping the
    // current object).
    void ShowObject(YOMObject* object);
    // The object last shown; null before the first.
    YOMObject* GetCurrentObject() const { return m_current.Get(); }
    // The panel's control of that layout name, or null.
    YWSWindow* GetPanelControl(const wchar_t* name) const;

private:
    YSAObjectPropertiesWindow(YOMDocumentManager* manager, YWSWindow* parent, uint32_t flags, uint32_t background,
                              uint32_t color2, uint32_t color3);
    ~YSAObjectPropertiesWindow() override;

    void _EnableFields(bool enable);
    void _EnableOk(bool enable);
    bool _IsGeometryField(YWSWindow* control) const;
    // OK: checks every field, then applies them as one change.
    void _Apply();
    // A message box over the panel, then the field focused with its text
    // selected.
    void _Refuse(const wchar_t* textKey, YWSWindow* field);
    std::wstring _FieldText(YWSWindow* field) const;

    YDKPtr<YOMDocumentManager> m_manager;
    YDKPtr<YOMDocument> m_document;
    YDKPtr<YOMObject> m_current;
    // TEXT_X, TEXT_Y, TEXT_WIDTH, TEXT_HEIGHT.
    YDKPtr<YWSWindow> m_labels[4];
    YDKPtr<YWSWindow> m_name;
    // X, Y, width, height, rotation.
    YDKPtr<YWSWindow> m_fields[5];
    YDKPtr<YWSWindow> m_ok;
    std::wstring m_shownName;
    uint32_t m_nBackground;
    uint32_t m_nFlags;
    uint32_t m_nColor2;
    uint32_t m_nColor3;
};
