// Window tables: an archive's "WINDOWTABLE" and the layouts in it.
//
// The format (elements of resource.xml, under RESOURCE / WINDOWTABLE):
//
//   <LAYOUT NAME="LAYOUT_X" KIND="DIALOG" TITLE="STR_X_TITLE" BORDER="8">
//     <VBOX SPACING="6">
//       <TEXT NAME="TEXT_A" TEXT="STR_A"/>
//       <HBOX><EDIT NAME="EDIT_B" EXPAND="1" LIMIT="40"/></HBOX>
//       <BUTTONS><BUTTON NAME="BUTTON_OK" COMMAND="1" DEFAULT="1" TEXT="%OK%"/></BUTTONS>
//     </VBOX>
//   </LAYOUT>
//
// A LAYOUT holds its content (several children stack vertically); its NAME
// is the name of the window built from it. KIND is advisory: any layout
// builds as a dialog, a panel or a layout window.
// Containers: VBOX, HBOX (SPACING), TABLE (ROWS, COLS; children placed by
// ROW and COL, else in reading order), GROUP (framed, TEXT is its title),
// BUTTONS (a right-aligned row), SPACER (takes the room left), TAB (PAGE
// children with a TEXT, each holding controls).
// Controls: BUTTON (COMMAND 1 OK, 2 Cancel, 4 Help, else the name's item id;
// DEFAULT answers Return; TOGGLE keeps a pressed state, SetCheck and
// GetCheck), CHECK_BOX (CHECKED), RADIO (GROUPNAME; without
// one, radios of the same container form a group), TEXT, EDIT (MULTILINE,
// PASSWORD, READONLY, LIMIT), DROP_DOWN (ITEM children with NAME, TEXT and
// IMAGE), PROGRESS (VALUE 0 to 100), IMAGE, WINDOW (owner-drawn: paint,
// mouse and key events), LIST (HEADER, ITEMs), SLIDER (MIN, MAX, STEP),
// RICH_EDIT, GRID (COLUMN children: ID 0, 1, ... in order, TEXT for the
// header, WIDTH, CHECKS="1" for a check box per row there), TREE (EDITABLE). CONTROL TYPE="..." names the kind, or the name's
// prefix does (BUTTON_, CHECK_BOX_, EDIT_, ...).
// Every element: NAME, TEXT, IMAGE, TOOLTIP, WIDTH and HEIGHT (minimums),
// EXPAND, FILL, MARGIN, ENABLED, VISIBLE.
// Texts: a STR_ key from the archive's "STRINGTABLE", a %NAME% macro from the
// core's string tables, anything else as written. Pictures: an IMAGE_ key of
// the archive's "IMAGETABLE".
//
// MENU elements beside the layouts are menus (YWSMenu.h); the table lists
// them with its layouts for checks.
//
// Faults in a layout (unknown elements or attributes, bad numbers, missing
// keys) are logged at level 2 and skipped, the text shown as written.
// Elements that later kinds of control will bring (scroll windows, image
// buttons, bars) are logged at level 2 and skipped.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "yws/YWSWindowSystem.h"

class YWSWindowSystemImpl;
class YWSWindowImpl;

struct YWSLayoutNode
{
    std::wstring tag;
    std::vector<std::pair<std::wstring, std::wstring>> attributes;
    std::vector<YWSLayoutNode> children;

    // The attribute's value; false when the element has none.
    bool Get(const wchar_t* name, std::wstring* value) const;
};

class YWSWindowTableImpl final : public YWSWindowTable
{
public:
    YWSWindowTableImpl(YWSWindowSystemImpl* system, YOSResource* resource);

    // Reads RESOURCE / WINDOWTABLE; false when there is none or it is not a
    // table (an element without a NAME, a name twice).
    bool Load();

    // The archive holds its tables, so the table holds the archive only for
    // its further holders (as the image table does).
    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL GetPropertyName(YOSString** out) override;

    uint16_t GetItemId(const wchar_t* name) override;
    YOSBOOL CreateDialog(const wchar_t* layout, float x, float y, float width, float height, uint32_t style,
                         uint32_t flags, YWSWindow* parent, YWSWindow** out) override;
    YOSBOOL CreateLayoutPanel(const wchar_t* layout, YWSWindow* parent, float x, float y, float width, float height,
                              YWSWindow** out) override;
    YOSBOOL CreateLayoutWindow(const wchar_t* layout, float x, float y, float width, float height, uint32_t style,
                               uint32_t flags, YWSWindow* parent, YWSWindow** out) override;
    uint32_t GetLayoutCount() override;
    YOSBOOL GetLayoutName(uint32_t index, YOSString** out) override;
    YOSBOOL CheckLayout(const wchar_t* layout, YOSString** problems) override;
    YOSBOOL CreateMenu(const wchar_t* name, uint32_t flags, YWSWindow* parent, YWSWindow** out) override;

    // The text and picture a layout's attribute stands for; a missing key
    // adds a problem and gives the key itself (or no picture).
    std::wstring ResolveText(const std::wstring& text, std::vector<std::wstring>& problems);
    YGSBitmapImage* ResolveImage(const std::wstring& key, std::vector<std::wstring>& problems);
    YWSWindowSystemImpl* System() const { return m_pSystem; }
    // Toolbars and hot keys (YWSBars.cpp).
    YOSBOOL CreateToolbar(const wchar_t* name, uint32_t style, float x, float y, uint32_t location, uint32_t allowed,
                          YWSWindow* parent, YWSWindow** out) override;
    using YWSWindowTable::CreateToolbar;
    YOSBOOL AttachHotKeys(YWSWindow* window, const wchar_t* name) override;
    // The table's element of that name, or null.
    const YWSLayoutNode* FindNode(const std::wstring& name) const;
    // The problems of a TOOLBAR or HOTKEYS element.
    void CheckBar(const YWSLayoutNode& node, std::vector<std::wstring>& problems);

private:
    ~YWSWindowTableImpl() override;
    // Builds the layout on the GTK thread; null for a layout the table lacks.
    YWSWindowImpl* _Build(const wchar_t* layout, uint32_t kind, float x, float y, float width, float height,
                          uint32_t style, uint32_t flags, YWSWindowImpl* parent, std::vector<std::wstring>& problems);

    std::atomic<int32_t> m_nRefCount{1};
    YWSWindowSystemImpl* m_pSystem; // retained
    YOSResource* m_pResource;       // see Retain
    std::vector<std::wstring> m_order;
    std::map<std::wstring, YWSLayoutNode> m_layouts;
};

// The "WINDOWTABLE" maker the module registers with the core's property manager.
class YWSWindowTableFactory final : public YOSResourcePropertyFactory
{
public:
    explicit YWSWindowTableFactory(YWSWindowSystemImpl* system);
    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL CreateProperty(YOSResource* resource, YOSResourceProperty** out) override;

private:
    ~YWSWindowTableFactory();
    std::atomic<int32_t> m_nRefCount{1};
    YWSWindowSystemImpl* m_pSystem;
};
