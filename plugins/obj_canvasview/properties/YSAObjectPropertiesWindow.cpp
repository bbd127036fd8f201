/*
 * Shows one object's name, position, size and rotation in a panel of edit fields and writes the
 * edited values back to the document. ShowObject picks the object, fills the fields in page
 * coordinates and keeps the object in m_current; typing only switches the OK button on. The button
 * leads through OnWindowCommand to _Apply, which checks every entry, converts the box from the
 * page into the frame of the object's innermost group, and then writes name and rectangle as one
 * change. _Apply does nothing until SetDocument has supplied a document and ShowObject an object.
 */
#include "YSAObjectPropertiesWindow.h"

#include <cmath>
#include <cwctype>
#include <vector>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YDKUtils.h"
#include "YOMDocumentManager.h"
#include "YOMPageObjects.h"
#include "dialogs/YSAPageDialogBase.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMObjectModel.h"

namespace
{
constexpr const wchar_t* kPropertiesLayout = L"LAYOUT_OBJECT_PROPERTIES";
constexpr uint32_t kPropertiesStyle = 0x8000;
constexpr uint32_t kPropertiesFlags = 34;
constexpr uint32_t kPropertiesMessageFlags = YWS_MB_ICON_ERROR | YWS_MB_OK;
constexpr const wchar_t* kPropertiesLabelNames[4] = {L"TEXT_X", L"TEXT_Y", L"TEXT_WIDTH", L"TEXT_HEIGHT"};
// Fields and labels are matched by index: the first four entries line up with
// kPropertiesLabelNames and with the values array in ShowObject and _Apply, and the fifth is
// kRotationField. Reordering one list means reordering them all.
constexpr const wchar_t* kPropertiesFieldNames[5] = {L"EDIT_LOCATION_X", L"EDIT_LOCATION_Y", L"EDIT_LOCATION_WIDTH",
                                                     L"EDIT_LOCATION_HEIGHT", L"EDIT_ROTATION"};
// The label texts of a line's end points and of every other object's box.
constexpr const wchar_t* kPropertiesPointLabels[4] = {L"STR_OBJECT_PROPERTIES_X1", L"STR_OBJECT_PROPERTIES_Y1",
                                                      L"STR_OBJECT_PROPERTIES_X2", L"STR_OBJECT_PROPERTIES_Y2"};
constexpr const wchar_t* kPropertiesBoxLabels[4] = {L"STR_OBJECT_PROPERTIES_X", L"STR_OBJECT_PROPERTIES_Y",
                                                    L"STR_OBJECT_PROPERTIES_WIDTH", L"STR_OBJECT_PROPERTIES_HEIGHT"};
constexpr size_t kRotationField = 4;

// Corners and angle in one frame.
struct PropertiesBox
{
    // The corners are those of the box before it is turned; the angle, in degrees, turns it about
    // its own centre. Doubles carry the sums, while the model takes and returns floats.
    double x1, y1, x2, y2, angle;
};

PropertiesBox PropertiesBoxOf(YOMObject* object)
{
    YOSPOINT first{}, second{};
    float angle = 0;
    object->GetRect(&first, &second, &angle);
    return PropertiesBox{first.x, first.y, second.x, second.y, angle};
}

// A box given in a group's parent frame, in the group's own frame: the
// inverse of how the model places a group's children on the page (shifted
// by the group's first corner, then turned with it about its centre).
PropertiesBox PropertiesIntoGroup(const PropertiesBox& box, const PropertiesBox& group)
{
    // Only the centre of the box is turned back about the group's centre; both corners then move
    // by the same dx and dy, so the size stays as it was. Example: group (100,100)-(300,200) at 90
    // degrees and box (240,140)-(260,160) at 90. The centre (250,150) goes to (200,100), so dx and
    // dy are -50 and the box becomes (190,90)-(210,110) at 0. Subtracting the group's first corner
    // gives (90,-10)-(110,10).
    PropertiesBox placed = box;
    if (group.angle != 0)
    {
        const double radians = -group.angle * M_PI / 180.0;
        const double c = std::cos(radians), s = std::sin(radians);
        const double gx = (group.x1 + group.x2) / 2, gy = (group.y1 + group.y2) / 2;
        const double bx = (box.x1 + box.x2) / 2 - gx, by = (box.y1 + box.y2) / 2 - gy;
        const double dx = gx + bx * c - by * s - (gx + bx), dy = gy + bx * s + by * c - (gy + by);
        placed = PropertiesBox{box.x1 + dx, box.y1 + dy, box.x2 + dx, box.y2 + dy, box.angle - group.angle};
    }
    return PropertiesBox{placed.x1 - group.x1, placed.y1 - group.y1, placed.x2 - group.x1, placed.y2 - group.y1,
                         placed.angle};
}

// The groups the object lies in, the outermost first.
std::vector<YDKPtr<YOMObject>> PropertiesGroupsAbove(YOMObject* object)
{
    std::vector<YDKPtr<YOMObject>> groups;
    YDKPtr<YOMObject> parent;
    // The climb ends at the first parent that is not a group. Each group is put in front of those
    // already found, so back() is the innermost one, which PropertiesPageBox relies on, and _Apply
    // can walk inwards from the front.
    for (YDKPtr<YOMObject> at(object); at->GetParent(&parent) && !parent.IsNull(); at = parent)
    {
        if (parent->GetType() != YOM_OBJECT_GROUP)
            break;
        groups.insert(groups.begin(), parent);
    }
    return groups;
}

// The object's box on the page.
PropertiesBox PropertiesPageBox(YOMObject* object)
{
    const std::vector<YDKPtr<YOMObject>> groups = PropertiesGroupsAbove(object);
    // Outside any group the object's own rectangle is already in page coordinates. Inside one it
    // is relative to the group, so the innermost group is asked for the child's bounds instead.
    if (groups.empty())
        return PropertiesBoxOf(object);
    YOSPOINT first{}, second{};
    float angle = 0;
    groups.back()->GetChildBounds(object->GetId(), &first, &second, &angle);
    return PropertiesBox{first.x, first.y, second.x, second.y, angle};
}

// The nearest ancestor of that kind, or null.
YDKPtr<YOMObject> PropertiesAncestor(YOMObject* object, uint32_t type)
{
    YDKPtr<YOMObject> parent;
    // The search begins at the parent, so the object itself is not returned even when it is of the
    // wanted type.
    for (YDKPtr<YOMObject> at(object); at->GetParent(&parent) && !parent.IsNull(); at = parent)
        if (parent->GetType() == type)
            return parent;
    return YDKPtr<YOMObject>();
}

std::wstring PropertiesName(YOMObject* object)
{
    // A missing name and a value that is not a string both come back as an empty text.
    // PropertiesHasName tells whether a value is there at all.
    YDKPtr<YOSObject> value;
    if (object == nullptr || !object->GetMetadata(L"OBJECT_NAME", &value) || value.IsNull())
        return std::wstring();
    YDKPtr<YOSString> text = YOMAs<YOSString>(value);
    return text.IsNull() ? std::wstring() : std::wstring(text->GetBuffer(), text->GetLength());
}

bool PropertiesHasName(YOMObject* object)
{
    YDKPtr<YOSObject> value;
    return object->GetMetadata(L"OBJECT_NAME", &value) && !value.IsNull();
}

std::wstring PropertiesTrim(const std::wstring& text)
{
    // Text made only of white space moves begin up to end and gives an empty result, which _Apply
    // treats as a request to remove the name. For two spaces, "a" and one space, begin is 2 and
    // end is 3, leaving "a".
    size_t begin = 0, end = text.size();
    while (begin < end && std::iswspace(static_cast<wint_t>(text[begin])))
        ++begin;
    while (end > begin && std::iswspace(static_cast<wint_t>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

// Whether another object of the page or of one of its layers has the name.
bool PropertiesNameTaken(YOMObject* page, YOMObject* self, const std::wstring& name)
{
    // Two levels are compared: each child of the page and that child's own children. The child is
    // put at the front of its list so that one loop covers both. The match is exact, including
    // upper and lower case.
    for (const YDKPtr<YOMObject>& child : YOMChildrenOf(page))
    {
        std::vector<YDKPtr<YOMObject>> level = YOMChildrenOf(child);
        level.insert(level.begin(), child);
        for (const YDKPtr<YOMObject>& object : level)
            // Compare of the model is by value: only identity makes the object itself.
            if (object->GetId() != self->GetId() && PropertiesHasName(object) && PropertiesName(object) == name)
                return true;
    }
    return false;
}
} // namespace

bool YSAObjectPropertiesWindow::Create(YOMDocumentManager* manager, YWSWindow* parent, uint32_t flags,
                                       uint32_t background, uint32_t color2, uint32_t color3, YOMView** out)
{
    // The result is cleared before the other checks, so a caller that gets false with a valid out
    // pointer finds null there. True means the panel exists, not that its window does: the
    // constructor logs a failed layout and carries on, which is why the other methods test
    // m_pWindow.
    if (out == nullptr)
        return false;
    *out = nullptr;
    if (manager == nullptr || g_oWindowTable.IsNull())
        return false;
    *out = new YSAObjectPropertiesWindow(manager, parent, flags, background, color2, color3);
    return true;
}

YSAObjectPropertiesWindow::YSAObjectPropertiesWindow(YOMDocumentManager* manager, YWSWindow* parent, uint32_t flags,
                                                     uint32_t background, uint32_t color2, uint32_t color3)
    : m_manager(manager), m_nBackground(background), m_nFlags(flags), m_nColor2(color2), m_nColor3(color3)
{
    // Without a parent the window is placed under the manager's host window.
    YDKPtr<YWSWindow> owner(parent);
    if (owner.IsNull())
        manager->GetHost(&owner);
    YDKPtr<YWSWindow> window;
    if (g_oWindowTable->CreateLayoutWindow(kPropertiesLayout, 0, 0, 0, 0, kPropertiesStyle, kPropertiesFlags, owner,
                                           &window) &&
        !window.IsNull())
        window->QueryInterface(IID_YWSLayoutWindow, reinterpret_cast<void**>(&m_pWindow));
    if (m_pWindow == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOMView*>(this), L"The layout %ls cannot be made", kPropertiesLayout);
        if (!window.IsNull())
            window->Destroy();
    }
    else
    {
        for (size_t i = 0; i < 4; ++i)
            m_pWindow->GetControl(kPropertiesLabelNames[i], 1, &m_labels[i]);
        m_pWindow->GetControl(L"EDIT_NAME", 1, &m_name);
        for (size_t i = 0; i < 5; ++i)
            m_pWindow->GetControl(kPropertiesFieldNames[i], 1, &m_fields[i]);
        m_pWindow->GetControl(L"BUTTON_OK", 1, &m_ok);
        // The window system's own setting of the layout; nothing here
        // depends on its answer.
        m_pWindow->SetCheck(1);
        if (m_pListener != nullptr)
            m_pWindow->AddCallback(m_pListener);
        m_pWindow->Invalidate(1, nullptr);
    }
    // Nothing is selected yet, so the fields stay disabled until ShowObject receives an object.
    _EnableFields(false);
    // No limit of the window system's: the panel checks the name itself.
    if (!m_name.IsNull())
        m_name->SetTextLimit(0);
    for (YDKPtr<YWSWindow>& field : m_fields)
        if (!field.IsNull())
            field->SetTextLimit(0);
    // The panel registers itself last, when its controls are looked up and in their starting
    // state.
    manager->AddView(this);
}

YSAObjectPropertiesWindow::~YSAObjectPropertiesWindow()
{
    // The panel leaves the manager's list first, before its document and window are taken apart.
    m_manager->RemoveView(this);
    if (m_pWindow != nullptr && m_pListener != nullptr)
        m_pWindow->RemoveCallback(m_pListener, 1);
    SetDocument(nullptr);
    // The panel made its window: it leaves the host with the panel.
    if (m_pWindow != nullptr)
    {
        // Destroy needs the pointer, so it comes before Release; after Release the pointer must
        // not be used and is set to null.
        m_pWindow->Destroy();
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
}

YOSBOOL YSAObjectPropertiesWindow::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOMView>(static_cast<YOMView*>(this), id, out);
}

YOSBOOL YSAObjectPropertiesWindow::GetWindow(YWSWindow** out)
{
    return YOMHandOutPart(m_pWindow, out);
}

YOSBOOL YSAObjectPropertiesWindow::GetDocumentManager(YOMDocumentManager** out)
{
    return YOMHandOutPart(m_manager.Get(), out);
}

YOSBOOL YSAObjectPropertiesWindow::GetSelectedObjects(YOMObject** out)
{
    // The panel has no selection of its own to offer: it answers with success and a null object.
    if (out != nullptr)
        *out = nullptr;
    return 1;
}

void YSAObjectPropertiesWindow::SetDocument(YOMDocument* document)
{
    // An object of another document is no longer the panel's to change.
    if (document != m_document.Get() && !m_current.IsNull())
    {
        m_current.Release();
        _EnableFields(false);
    }
    // The comparison above needs the former document, so the member is replaced only after it.
    // Giving the same document again keeps the current object.
    m_document = YDKPtr<YOMDocument>(document);
    if (m_pWindow == nullptr || m_pListener == nullptr)
        return;
    if (document == nullptr)
    {
        // Without a document the listener is taken off the window, so the panel gets no window
        // events through it until a document is set again.
        m_pWindow->RemoveCallback(m_pListener, 1);
        return;
    }
    // The constructor or an earlier call may have attached the listener already; the test keeps it
    // from being added twice.
    if (!m_pWindow->HasCallback(m_pListener))
        m_pWindow->AddCallback(m_pListener);
    m_pWindow->Invalidate(2, nullptr);
    m_pWindow->Invalidate(1, nullptr);
}

void YSAObjectPropertiesWindow::Redraw()
{
    if (m_pWindow != nullptr)
        m_pWindow->Invalidate(2, nullptr);
}

// An unknown name gives null, and so does a known one whose control was not found in the layout.
YWSWindow* YSAObjectPropertiesWindow::GetPanelControl(const wchar_t* name) const
{
    const std::wstring wanted = name != nullptr ? name : L"";
    if (wanted == L"EDIT_NAME")
        return m_name.Get();
    if (wanted == L"BUTTON_OK")
        return m_ok.Get();
    for (size_t i = 0; i < 4; ++i)
        if (wanted == kPropertiesLabelNames[i])
            return m_labels[i].Get();
    for (size_t i = 0; i < 5; ++i)
        if (wanted == kPropertiesFieldNames[i])
            return m_fields[i].Get();
    return nullptr;
}

// ---- showing

void YSAObjectPropertiesWindow::_EnableOk(bool enable)
{
    if (!m_ok.IsNull())
        m_ok->Enable(enable ? 1 : 0);
}

void YSAObjectPropertiesWindow::_EnableFields(bool enable)
{
    if (!enable)
    {
        if (!m_name.IsNull())
            m_name->SetText(L"");
        for (YDKPtr<YWSWindow>& field : m_fields)
            if (!field.IsNull())
                field->SetText(L"");
        // The button goes off after the texts are set. If setting a text is reported through
        // OnWindowTextChanged, a geometry field switches the button on, and this call has the last
        // word. Enabling the fields leaves the button alone.
        _EnableOk(false);
    }
    if (!m_name.IsNull())
        m_name->Enable(enable ? 1 : 0);
    for (YDKPtr<YWSWindow>& field : m_fields)
        if (!field.IsNull())
            field->Enable(enable ? 1 : 0);
}

void YSAObjectPropertiesWindow::ShowObject(YOMObject* object)
{
    YDKPtr<YOMObject> shown(object);
    // A selection of one, then a group or stroke collection of one, stands
    // for its member; anything else of those kinds shows nothing.
    const uint32_t kinds[2][2] = {{YOM_OBJECT_SELECTION, YOM_OBJECT_SELECTION},
                                  {YOM_OBJECT_GROUP, YOM_OBJECT_STROKE_COLLECTION}};
    // The selection pass must come first, because its member may itself be a group. Example: a
    // selection holding one group with one shape becomes the group in the first pass and the shape
    // in the second. If that group has two shapes, the second pass leaves null and the fields are
    // disabled.
    for (const uint32_t* pair : kinds)
    {
        if (shown.IsNull() || (shown->GetType() != pair[0] && shown->GetType() != pair[1]))
            continue;
        YDKPtr<YOMObject> member;
        if (shown->GetChildCount() != 1 || !shown->GetChild(0, &member))
            member.Release();
        shown = member;
        if (shown.IsNull())
            break;
    }
    if (shown.IsNull())
    {
        _EnableFields(false);
        return;
    }
    // Holds a reference to the panel while the control calls below run, since those may call back
    // into other code.
    YDKPtr<YSAObjectPropertiesWindow> self(this);
    _EnableFields(true);
    // The field always shows this object's name: one left from the object
    // before would be applied to this one.
    m_shownName = PropertiesName(shown);
    // m_shownName is set before the text, because OnWindowTextChanged compares the field with it:
    // a notice caused by this call then finds no difference.
    if (!m_name.IsNull())
        m_name->SetText(m_shownName.c_str());
    const PropertiesBox box = PropertiesPageBox(shown);
    const bool line = shown->GetType() == YOM_OBJECT_LINE;
    // A line shows its two end points, any other object its first corner and its size. Corners
    // (10,20) and (110,70) give 10, 20, 110, 70 for a line and 10, 20, 100, 50 for a box. _Apply
    // reverses this and must follow the same rule.
    const double values[5] = {box.x1, box.y1, line ? box.x2 : box.x2 - box.x1, line ? box.y2 : box.y2 - box.y1,
                              box.angle};
    for (size_t i = 0; i < 4; ++i)
        if (!m_labels[i].IsNull())
            m_labels[i]->SetText(YSAModuleText(line ? kPropertiesPointLabels[i] : kPropertiesBoxLabels[i]).c_str());
    for (size_t i = 0; i < 5; ++i)
    {
        if (m_fields[i].IsNull())
            continue;
        // Rounding noise of a turned frame shows no "-0.000".
        const double value = std::fabs(values[i]) < 0.0005 ? 0.0 : values[i];
        m_fields[i]->SetText(YSAFormatNumber(value, 3).c_str());
        m_fields[i]->Invalidate(2, nullptr);
    }
    // _EnableFields(true) has switched on all fields, so the exception for lines has to come after
    // it.
    if (!m_fields[kRotationField].IsNull())
        m_fields[kRotationField]->Enable(line ? 0 : 1);
    // The fields hold the object's values: nothing to apply.
    _EnableOk(false);
    // This is the unwrapped member, not the selection or group that was passed in, so _Apply
    // changes the member itself.
    m_current = shown;
}

// ---- window events

void YSAObjectPropertiesWindow::OnWindowSize(YWSWindow* window)
{
    if (m_pWindow != nullptr && window == m_pWindow)
        Redraw();
}

void YSAObjectPropertiesWindow::OnWindowPositionChanged(YWSWindow* window, int32_t)
{
    if (m_pWindow != nullptr && window == m_pWindow)
        m_pWindow->Invalidate(1, nullptr);
}

void YSAObjectPropertiesWindow::OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t left, int32_t top,
                                             int32_t right, int32_t bottom)
{
    if (m_pWindow == nullptr || window != m_pWindow || graphics == nullptr)
        return;
    graphics->FillRectangle(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                            static_cast<float>(bottom), m_nBackground);
}

bool YSAObjectPropertiesWindow::_IsGeometryField(YWSWindow* control) const
{
    // The null test matters: a field missing from the layout holds null and would otherwise match
    // a null control.
    for (const YDKPtr<YWSWindow>& field : m_fields)
        if (control != nullptr && field.Get() == control)
            return true;
    return false;
}

void YSAObjectPropertiesWindow::OnWindowTextChanged(YWSWindow* control)
{
    // An edit in a geometry field switches the button on without comparing values. The name is
    // compared with the one shown, and only while the button is off. Once on, it stays on:
    // changing "Box" to "Box1" and back leaves it enabled.
    if (_IsGeometryField(control))
    {
        _EnableOk(true);
        return;
    }
    if (control == nullptr || control != m_name.Get() || m_current.IsNull() || m_ok.IsNull() ||
        m_ok->IsEnabled())
        return;
    if (_FieldText(m_name) != m_shownName)
        _EnableOk(true);
}

void YSAObjectPropertiesWindow::OnWindowCommand(YWSWindow* control, uint16_t id)
{
    if (control != nullptr && control == m_ok.Get() && id == YWS_ID_OK)
        _Apply();
}

// ---- applying

std::wstring YSAObjectPropertiesWindow::_FieldText(YWSWindow* field) const
{
    YDKPtr<YOSString> text;
    if (field == nullptr || !field->GetText(&text) || text.IsNull())
        return std::wstring();
    return std::wstring(text->GetBuffer(), text->GetLength());
}

// Every call in _Apply comes before BeginChange and is followed by a return, so a refused entry
// leaves the document untouched and the typed texts in place.
void YSAObjectPropertiesWindow::_Refuse(const wchar_t* textKey, YWSWindow* field)
{
    YDKMessageBox(m_pWindow, YSAModuleText(textKey).c_str(), YSAModuleText(L"STR_OBJECT_PROPERTIES_ERROR").c_str(),
                  kPropertiesMessageFlags);
    if (field != nullptr)
    {
        field->SetFocus();
        field->SetTextSelection(0, -1);
    }
}

void YSAObjectPropertiesWindow::_Apply()
{
    if (m_current.IsNull() || m_document.IsNull())
        return;
    YDKPtr<YSAObjectPropertiesWindow> self(this);
    // The message box and the document calls below can let other code run that changes m_current
    // or m_document. The local references keep this run on the same object and document to its
    // end.
    YDKPtr<YOMObject> object = m_current;
    YDKPtr<YOMDocument> document = m_document;
    // An object that left the document (deleted, or its page gone) would
    // change outside the history: nothing is applied to it.
    YDKPtr<YOMObject> owner = PropertiesAncestor(object, YOM_OBJECT_DOCUMENT);
    if (owner.IsNull() || owner->GetId() != document->GetId())
    {
        _EnableFields(false);
        return;
    }

    // The name: trimmed, not too long, unique on the object's own page.
    YDKPtr<YOSString> nameText;
    // A name that cannot be read differs from one that reads as empty: the first leaves the stored
    // name alone, the second removes it.
    const bool nameRead = !m_name.IsNull() && m_name->GetText(&nameText) && !nameText.IsNull();
    const std::wstring name =
        nameRead ? PropertiesTrim(std::wstring(nameText->GetBuffer(), nameText->GetLength())) : std::wstring();
    // The length is measured after trimming, and a name of exactly the maximum length is accepted.
    if (nameRead && name.size() > YSA_OBJECT_NAME_MAX_LENGTH)
    {
        _Refuse(L"STR_OBJECT_PROPERTIES_NAME_TOO_LONG", m_name);
        return;
    }
    // An empty name skips the uniqueness check, so any number of objects may go without a name.
    if (nameRead && !name.empty())
    {
        YDKPtr<YOMObject> page = PropertiesAncestor(object, YOM_OBJECT_PAGE);
        // An object with no page among its ancestors is checked against the document's current
        // page.
        if (page.IsNull())
        {
            YDKPtr<YOMPage> current;
            document->GetCurrentPage(&current);
            page.Assign(current);
        }
        if (!page.IsNull() && PropertiesNameTaken(page, object, name))
        {
            _Refuse(L"STR_OBJECT_PROPERTIES_ERROR_MSG", m_name);
            return;
        }
    }

    // The numbers: each must read, and the box they make must be finite.
    const PropertiesBox shown = PropertiesPageBox(object);
    const bool line = object->GetType() == YOM_OBJECT_LINE;
    // The angle starts from the object's present one, so a line, or a panel without a rotation
    // field, writes it back unchanged.
    double values[5] = {0, 0, 0, 0, shown.angle};
    for (size_t i = 0; i < 5; ++i)
    {
        // A line's angle cannot be edited: it keeps its own.
        if (m_fields[i].IsNull() || (line && i == kRotationField))
            continue;
        // The test is made on the float because SetRect takes floats: 1e39 is finite as a double
        // but becomes infinite as a float.
        if (!YSAParseNumber(_FieldText(m_fields[i]), &values[i], true) ||
            !std::isfinite(static_cast<float>(values[i])))
        {
            _Refuse(L"STR_OBJECT_PROPERTIES_NOT_A_NUMBER", m_fields[i]);
            return;
        }
    }
    PropertiesBox box{values[0], values[1], line ? values[2] : values[0] + values[2],
                      line ? values[3] : values[1] + values[3], values[4]};
    // Each group's rectangle is given in its parent's frame, so the box has to pass through the
    // outermost group first. Example with two groups that are not turned: the outer one begins at
    // (100,100) and the inner one at (20,30) within it. The page corner (150,150) becomes (50,50)
    // and then (30,20).
    for (const YDKPtr<YOMObject>& group : PropertiesGroupsAbove(object))
        box = PropertiesIntoGroup(box, PropertiesBoxOf(group));
    // Numbers that each pass alone can still add up to too much: x and width of 3e38 make a right
    // edge of 6e38, beyond the range of a float. No single field is to blame, so the first one
    // gets the focus.
    for (double value : {box.x1, box.y1, box.x2, box.y2, box.angle})
        if (!std::isfinite(static_cast<float>(value)))
        {
            _Refuse(L"STR_OBJECT_PROPERTIES_NOT_A_NUMBER", m_fields[0]);
            return;
        }

    // No return stands between BeginChange and EndChange, so the pair stays matched. A further
    // check that can refuse belongs above this line.
    document->BeginChange();
    // Null is written in place of a string, and PropertiesHasName counts a null value as no name.
    if (nameRead && name.empty())
        object->SetMetadata(L"OBJECT_NAME", nullptr, 0);
    else if (nameRead)
    {
        YDKPtr<YOSString> stored;
        if (!g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(name.c_str(), &stored))
            object->SetMetadata(L"OBJECT_NAME", stored, 0);
    }
    object->SetRect(static_cast<float>(box.x1), static_cast<float>(box.y1), static_cast<float>(box.x2),
                    static_cast<float>(box.y2), static_cast<float>(box.angle));
    document->EndChange(0);
    // The fields show what the object holds now.
    if (m_current.Get() == object.Get())
        ShowObject(object);
    _EnableOk(false);
}
