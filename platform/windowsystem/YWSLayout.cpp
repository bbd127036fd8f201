/*
 * Turns the WINDOWTABLE part of a resource document into GTK widgets with window objects behind
 * the controls. The factory makes a table and loads it once, copying each entry into a plain node
 * tree kept by name. A create call then moves to the GTK thread, where _Build checks the host,
 * makes the root window and lets a LayoutBuilder walk the tree. Texts and pictures are looked up
 * in other properties of the same resource during that walk. Mistakes in a layout are logged and
 * gathered as problems while the build goes on; CheckLayout hands out the gathered list.
 */
#include "YWSLayout.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cwchar>
#include <functional>
#include <set>

#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKWalk.h"
#include "YDKXMLUtils.h"
#include "YWSFloating.h"
#include "YWSMenu.h"
#include "YWSThreadRule.h"
#include "YWSItemControls.h"
#include "YWSListViews.h"
#include "YWSWindowImpl.h"
#include "YWSWindowSystemImpl.h"
#include "ygs/YGSGraphics.h"

namespace
{
// A tag has to be in this set or the next to be built. PAGE, COLUMN and ITEM are left out because
// the code for tabs, grids and item lists reads them straight from its own children.
const std::set<std::wstring> kLayoutContainers = {L"VBOX", L"HBOX", L"TABLE", L"GROUP", L"BUTTONS", L"SPACER", L"TAB"};
const std::set<std::wstring> kLayoutControls = {L"BUTTON", L"CHECK_BOX", L"RADIO",    L"TEXT",  L"EDIT",
                                                L"DROP_DOWN", L"PROGRESS", L"IMAGE", L"WINDOW", L"LIST", L"SLIDER",
                                                L"RICH_EDIT", L"GRID",     L"TREE"};
// Elements later kinds of control bring: skipped for now.
const std::set<std::wstring> kLayoutLater = {L"SCROLL", L"IMAGE_BUTTON", L"MENU", L"TOOLBAR", L"STATUS_BAR"};
// One set serves all elements, so the check finds misspelt names but not an attribute put on the
// wrong tag. A new attribute has to be added here as well as read, or layouts that use it report a
// problem.
const std::set<std::wstring> kLayoutAttributes = {
    L"NAME",   L"TEXT",     L"IMAGE",    L"TOOLTIP",  L"WIDTH",     L"HEIGHT",  L"EXPAND", L"FILL",
    L"ALIGN",  L"MARGIN",   L"ENABLED",  L"VISIBLE",  L"COMMAND",   L"DEFAULT", L"SPACING", L"BORDER",
    L"ROWS",   L"COLS",     L"ROW",      L"COL",      L"GROUPNAME", L"MULTILINE", L"PASSWORD", L"READONLY",
    L"LIMIT",  L"VALUE",    L"CHECKED",  L"KIND",     L"TITLE",     L"TYPE",    L"WRAP",
    L"HEADER", L"MIN",      L"MAX",      L"STEP",     L"ID",        L"CHECKS",  L"EDITABLE", L"TOGGLE"};

// The kind a control's name prefix gives, for CONTROL elements without a TYPE.
const std::pair<const wchar_t*, const wchar_t*> kLayoutPrefixes[] = {
    {L"BUTTON_", L"BUTTON"},       {L"CHECK_BOX_", L"CHECK_BOX"}, {L"RADIO_", L"RADIO"},
    {L"TEXT_", L"TEXT"},           {L"LABEL_", L"TEXT"},          {L"EDIT_", L"EDIT"},
    {L"DROP_DOWN_", L"DROP_DOWN"}, {L"PROGRESS_", L"PROGRESS"},   {L"IMAGE_BUTTON_", L"IMAGE_BUTTON"},
    {L"IMAGE_", L"IMAGE"},         {L"WINDOW_", L"WINDOW"},       {L"PREVIEW_", L"WINDOW"},
    {L"GROUP_", L"GROUP"},         {L"TAB_", L"TAB"},             {L"LIST_", L"LIST"},
    {L"GRID_", L"GRID"},           {L"SLIDER_", L"SLIDER"},       {L"RICH_EDIT_", L"RICH_EDIT"},
    {L"TREE_", L"TREE"}};

void LayoutOnClicked(GtkButton*, gpointer data)
{
    static_cast<YWSWindowImpl*>(data)->OnButtonClicked();
}

// GTK emits toggled for a button going off as well as on, so choosing another radio of a group
// brings one call for each of the two.
void LayoutOnToggled(GtkToggleButton*, gpointer data)
{
    static_cast<YWSWindowImpl*>(data)->DispatchUserEvent(YWS_GROUP_CHECK, 0);
}

// Serves both GtkEntry and GtkTextBuffer, whose changed signals have the same shape; hence the
// untyped first parameter.
void LayoutOnTextChanged(gpointer, gpointer data)
{
    YWSWindowImpl* window = static_cast<YWSWindowImpl*>(data);
    // A count and not a flag: if a handler changes the text again, the nested signal takes it from
    // 1 to 2 and back, and the outer change still counts as running.
    ++window->Control().changing;
    window->DispatchUserEvent(YWS_GROUP_TEXT, 0);
    --window->Control().changing;
}

// The answer goes back to GTK, where TRUE ends the signal and keeps the default drawing from
// running.
gboolean LayoutOnExpose(GtkWidget*, GdkEventExpose* event, gpointer data)
{
    return static_cast<YWSWindowImpl*>(data)->OnLayoutExpose(event);
}

std::wstring LayoutText(YOSXMLNode* node, bool attribute)
{
    YDKPtr<YOSString> text;
    if (attribute)
    {
        YDKPtr<YOSXMLAttribute> pair;
        if (node->QueryInterface(IID_YOSXMLAttribute, pair.Receive()) && pair->GetName(&text) && !text.IsNull())
            return std::wstring(text->GetBuffer(), text->GetLength());
    }
    return std::wstring();
}

// An attribute without a readable value comes out as an empty string, which _Number later reports
// as bad and _Picture takes as no picture.
std::wstring LayoutAttributeValue(YOSXMLNode* node)
{
    YDKPtr<YOSXMLAttribute> pair;
    YDKPtr<YOSString> text;
    if (node->QueryInterface(IID_YOSXMLAttribute, pair.Receive()) && pair->GetValue(&text) && !text.IsNull())
        return std::wstring(text->GetBuffer(), text->GetLength());
    return std::wstring();
}

// The element as a plain tree: tags, attributes and element children.
void LayoutRead(YOSXMLNode* element, YWSLayoutNode& node, int depth)
{
    node.tag = ydkwalk::TagOf(element);
    for (const YDKPtr<YOSXMLNode>& child : ydkwalk::Children(element))
    {
        // Other node types, such as text, are dropped. Elements are followed to 64 levels below
        // the entry, which bounds the recursion; deeper ones are left out without a message.
        const uint32_t type = child->GetNodeType();
        if (type == YOS_XML_ATTRIBUTE_NODE)
            node.attributes.emplace_back(LayoutText(child, true), LayoutAttributeValue(child));
        else if (type == YOS_XML_ELEMENT_NODE && depth < 64)
        {
            // The child is filled in place. The recursion only grows the child's own vectors, so
            // the reference from back() stays valid until it returns.
            node.children.emplace_back();
            LayoutRead(child, node.children.back(), depth + 1);
        }
    }
}

// Builds one layout's widgets and control windows under its window.
class LayoutBuilder
{
public:
    // A builder lives for one _Build call: table and root are borrowed pointers and the problem
    // list is the caller's, so it must not outlast them.
    LayoutBuilder(YWSWindowTableImpl* table, YWSWindowImpl* root, const std::wstring& layout,
                  std::vector<std::wstring>& problems)
        : m_pTable(table), m_pRoot(root), m_layout(layout), m_problems(problems)
    {
    }

    // The content of the LAYOUT element: its only child, or its children
    // stacked vertically.
    GtkWidget* Content(const YWSLayoutNode& layout)
    {
        // The children go into a vertical box even when there is only one, with a fixed gap of 6.
        // BORDER is the one attribute of the LAYOUT used here; _Build reads TITLE.
        _CheckAttributes(layout);
        GtkWidget* box = gtk_vbox_new(FALSE, 6);
        gtk_container_set_border_width(GTK_CONTAINER(box), static_cast<guint>(std::max(0, _Number(layout, L"BORDER", 0))));
        _Children(layout, box);
        gtk_widget_show(box);
        return box;
    }

    // Null when no button asked for DEFAULT; when several did, the one built last. It has a
    // meaning only after Content has run.
    GtkWidget* DefaultButton() const { return m_pDefault; }

private:
    void _Problem(const std::wstring& text)
    {
        // The list is what CheckLayout returns. The create calls drop their list, so for them the
        // log line is the only trace.
        m_problems.push_back(text);
        YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindowTable*>(m_pTable), L"Layout %ls: %ls", m_layout.c_str(),
                text.c_str());
    }

    void _CheckAttributes(const YWSLayoutNode& node)
    {
        for (const auto& attribute : node.attributes)
            if (kLayoutAttributes.count(attribute.first) == 0)
                _Problem(L"unknown attribute " + attribute.first + L" of " + node.tag);
    }

    // Reads a whole number or answers the fallback. A missing attribute does so silently, while an
    // empty, malformed or out-of-range one is reported first.
    int _Number(const YWSLayoutNode& node, const wchar_t* name, int fallback)
    {
        std::wstring text;
        if (!node.Get(name, &text))
            return fallback;
        wchar_t* end = nullptr;
        // Base 0 also takes hex and octal: "0x10" is 16 and "010" is 8. The test of end refuses
        // trailing text such as "12px", and the bound of 100000 keeps later arithmetic, like a
        // table's row times columns, within int.
        const long value = std::wcstol(text.c_str(), &end, 0);
        if (text.empty() || end == nullptr || *end != 0 || value < -100000 || value > 100000)
        {
            _Problem(L"bad number " + std::wstring(name) + L"=\"" + text + L"\" of " + node.tag);
            return fallback;
        }
        return static_cast<int>(value);
    }

    // Flags are read as numbers and any value but 0 is true. A word such as "true" is no number:
    // it is reported and the fallback stands.
    bool _Flag(const YWSLayoutNode& node, const wchar_t* name, bool fallback)
    {
        return _Number(node, name, fallback ? 1 : 0) != 0;
    }

    // An absent attribute gives an empty text without a problem; a present one may be a string key
    // or hold macros.
    std::wstring _Text(const YWSLayoutNode& node, const wchar_t* name)
    {
        std::wstring text;
        if (!node.Get(name, &text))
            return std::wstring();
        return m_pTable->ResolveText(text, m_problems);
    }

    // Answers a pixbuf the caller must unref, or null when there is no IMAGE or its key is not
    // found. The table's image is released here, once the pixbuf has been made from it.
    GdkPixbuf* _Picture(const YWSLayoutNode& node)
    {
        std::wstring key;
        if (!node.Get(L"IMAGE", &key) || key.empty())
            return nullptr;
        YGSBitmapImage* image = m_pTable->ResolveImage(key, m_problems);
        if (image == nullptr)
            return nullptr;
        GdkPixbuf* pixbuf = YWSPixbuf(image);
        image->Release();
        return pixbuf;
    }

    void _Children(const YWSLayoutNode& node, GtkWidget* box)
    {
        // An element that gave no widget is passed over and its siblings are still built. The
        // parent node goes along because radio buttons without a GROUPNAME are grouped by it.
        for (const YWSLayoutNode& child : node.children)
            if (GtkWidget* widget = _Node(child, &node))
                _Pack(box, widget, child);
    }

    void _Pack(GtkWidget* box, GtkWidget* widget, const YWSLayoutNode& node)
    {
        const bool spacer = node.tag == L"SPACER";
        // A spacer expands unless told otherwise and so pushes its neighbours apart; other
        // elements expand only when asked. MARGIN becomes padding along the box's direction, not
        // on all four sides.
        const bool expand = _Flag(node, L"EXPAND", spacer);
        const bool fill = _Flag(node, L"FILL", true);
        const guint margin = static_cast<guint>(std::max(0, _Number(node, L"MARGIN", 0)));
        // A button box is also a GtkBox, so it has to be tested first. It spaces its buttons
        // itself, and EXPAND and FILL are not passed on.
        if (GTK_IS_BUTTON_BOX(box))
            gtk_box_pack_start(GTK_BOX(box), widget, FALSE, FALSE, margin);
        else if (GTK_IS_BOX(box))
            gtk_box_pack_start(GTK_BOX(box), widget, expand ? TRUE : FALSE, fill ? TRUE : FALSE, margin);
        else
            gtk_container_add(GTK_CONTAINER(box), widget);
    }

    // Common attributes of a built widget: size, tool tip, state, visibility.
    void _Common(const YWSLayoutNode& node, GtkWidget* outer, GtkWidget* widget)
    {
        // For a scrolled control, outer is the scrolled window and widget the control inside:
        // size, state and visibility go to the first, the tool tip to the second. A side of 0 or
        // less counts as not given, so WIDTH="200" alone asks for 200 by the natural height.
        const int width = _Number(node, L"WIDTH", -1);
        const int height = _Number(node, L"HEIGHT", -1);
        if (width > 0 || height > 0)
            gtk_widget_set_size_request(outer, width > 0 ? width : -1, height > 0 ? height : -1);
        const std::wstring tip = _Text(node, L"TOOLTIP");
        if (!tip.empty())
            gtk_widget_set_tooltip_text(widget, YDKToUTF8(tip.c_str()).c_str());
        if (!_Flag(node, L"ENABLED", true))
            gtk_widget_set_sensitive(outer, FALSE);
        // A hidden widget is also kept out of gtk_widget_show_all, or such a call on a parent
        // would reveal it.
        if (_Flag(node, L"VISIBLE", true))
            gtk_widget_show(outer);
        else
            gtk_widget_set_no_show_all(outer, TRUE);
    }

    // The control window of a built control: the name's item id, else one of its own.
    YWSWindowImpl* _Window(const YWSLayoutNode& node, uint32_t kind, GtkWidget* outer, GtkWidget* widget)
    {
        // For controls whose widgets exist already. Without an id the answer is null, and callers
        // keep the widget with no window behind it.
        YWSWindowImpl* window = _NewWindow(node, kind);
        if (window == nullptr)
            return nullptr;
        if (widget != nullptr)
            window->Control().widget = widget;
        // The window is given its widgets before the system adopts it. Callers go on with the
        // pointer AdoptWindow answers.
        window->BuildFromLayout(outer, widget);
        return m_pTable->System()->AdoptWindow(window);
    }

    // A control window not built yet: the system's reference, null without an id.
    YWSWindowImpl* _NewWindow(const YWSLayoutNode& node, uint32_t kind)
    {
        std::wstring name;
        node.Get(L"NAME", &name);
        YWSWindowSystemImpl* system = m_pTable->System();
        // A named control goes through the same GetNamedId as GetItemId, which is how code finds a
        // control's id from its name. A nameless one takes a newly allocated id.
        const uint16_t id = name.empty() ? system->AllocateWindowId() : system->GetNamedId(name);
        if (id == YWS_ID_NONE)
        {
            _Problem(L"no id left for " + node.tag + L" " + name);
            return nullptr;
        }
        YWSWindowImpl* window = new YWSWindowImpl(system, kind, id, name.c_str(), 0, 0, m_pRoot);
        window->SetName(name);
        window->SetLayoutRoot(m_pRoot);
        return window;
    }

    // A control window that makes its own widgets: `build` answers the outer
    // one; the window is the system's once built.
    GtkWidget* _Built(const YWSLayoutNode& node, uint32_t kind, const std::function<GtkWidget*(YWSWindowImpl*)>& build,
                      YWSWindowImpl** made = nullptr)
    {
        // The window has to come first because build calls a method on it. Without an id nothing
        // is built and the element is left out, unlike the controls of _Window, whose widget
        // remains.
        YWSWindowImpl* window = _NewWindow(node, kind);
        if (window == nullptr)
            return nullptr;
        GtkWidget* outer = build(window);
        // Control().widget is read here to place the tool tip, so this step has to follow build.
        _Common(node, outer, window->Control().widget);
        m_pTable->System()->AdoptWindow(window);
        if (made != nullptr)
            *made = window;
        return outer;
    }

    // TEXT is the first content, RTF or plain; READONLY keeps the user out.
    GtkWidget* _RichEdit(const YWSLayoutNode& node, const std::string& text)
    {
        YWSWindowImpl* window = nullptr;
        // The lambda may capture locals by reference because _Built calls it before returning;
        // _Grid and _Tree rely on the same.
        GtkWidget* outer = _Built(
            node, YWS_KIND_RICH_EDIT,
            [&](YWSWindowImpl* edit) { return edit->BuildLayoutRichEdit(_Flag(node, L"READONLY", false)); }, &window);
        // The text came as UTF-8 from _Control and is widened again. window is still null when no
        // id was left.
        if (window != nullptr && !text.empty())
            window->SetRichText(YDKFromUTF8(text.c_str()).c_str());
        return outer;
    }

    // Builds one element with all below it, or answers null after logging why. container is the
    // parent element, which only radio buttons use.
    GtkWidget* _Node(const YWSLayoutNode& node, const YWSLayoutNode* container)
    {
        std::wstring tag = node.tag;
        if (tag == L"CONTROL")
        {
            std::wstring name;
            // An explicit TYPE wins over the name's prefix. The result passes the same tests as a
            // written tag, so a CONTROL can also stand for a container such as GROUP.
            if (!node.Get(L"TYPE", &tag))
            {
                node.Get(L"NAME", &name);
                tag.clear();
                // The first match counts, so IMAGE_BUTTON_ is listed before IMAGE_:
                // IMAGE_BUTTON_OK would otherwise become an IMAGE. With no match the tag stays
                // empty and is reported as unknown below.
                for (const auto& prefix : kLayoutPrefixes)
                    if (name.compare(0, std::wcslen(prefix.first), prefix.first) == 0)
                    {
                        tag = prefix.second;
                        break;
                    }
            }
        }
        // These are logged but not added to the problems, so CheckLayout does not list them.
        if (kLayoutLater.count(tag) != 0)
        {
            YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindowTable*>(m_pTable), L"Layout %ls: %ls is not built yet",
                    m_layout.c_str(), tag.c_str());
            return nullptr;
        }
        if (kLayoutContainers.count(tag) == 0 && kLayoutControls.count(tag) == 0)
        {
            _Problem(L"unknown element " + (node.tag == L"CONTROL" ? L"CONTROL of type " + tag : node.tag));
            return nullptr;
        }
        // Attributes are checked once the tag is accepted, so an unknown element makes one problem
        // and not a further one for each attribute.
        _CheckAttributes(node);
        if (tag == L"VBOX" || tag == L"HBOX" || tag == L"BUTTONS")
        {
            GtkWidget* box = nullptr;
            const int spacing = _Number(node, L"SPACING", 6);
            if (tag == L"BUTTONS")
            {
                box = gtk_hbutton_box_new();
                gtk_button_box_set_layout(GTK_BUTTON_BOX(box), GTK_BUTTONBOX_END);
                gtk_box_set_spacing(GTK_BOX(box), spacing);
            }
            else
                box = tag == L"VBOX" ? gtk_vbox_new(FALSE, spacing) : gtk_hbox_new(FALSE, spacing);
            // GTK takes the width unsigned: without the clamp a BORDER of -1 would turn into a
            // huge number.
            gtk_container_set_border_width(GTK_CONTAINER(box), static_cast<guint>(std::max(0, _Number(node, L"BORDER", 0))));
            _Children(node, box);
            _Common(node, box, box);
            return box;
        }
        if (tag == L"SPACER")
        {
            // The spacer has no content. WIDTH and HEIGHT can turn it into a gap of at least that
            // size.
            GtkWidget* spacer = gtk_alignment_new(0, 0, 0, 0);
            _Common(node, spacer, spacer);
            return spacer;
        }
        if (tag == L"TABLE")
            return _Table(node);
        if (tag == L"GROUP")
        {
            GtkWidget* frame = gtk_frame_new(nullptr);
            const std::wstring title = _Text(node, L"TEXT");
            if (!title.empty())
                gtk_frame_set_label(GTK_FRAME(frame), YDKToUTF8(title.c_str()).c_str());
            // A frame holds a single child, so the group's controls go into this box. _Build looks
            // for the same pair of frame and box when a panel is put into a named group, so the
            // nesting has to stay.
            GtkWidget* box = gtk_vbox_new(FALSE, _Number(node, L"SPACING", 6));
            gtk_container_set_border_width(GTK_CONTAINER(box), static_cast<guint>(std::max(0, _Number(node, L"BORDER", 6))));
            gtk_container_add(GTK_CONTAINER(frame), box);
            gtk_widget_show(box);
            _Children(node, box);
            _Common(node, frame, frame);
            std::wstring name;
            // Only a group with a NAME gets a window. The windows of the controls inside have the
            // layout's root as parent, not the group.
            if (node.Get(L"NAME", &name))
                _Window(node, YWS_KIND_GROUP, frame, frame);
            return frame;
        }
        if (tag == L"TAB")
            return _Tab(node);
        return _Control(tag, node, container);
    }

    // Fills cells in reading order with a running cell number. ROW and COL move that number, and
    // the children that follow go on from there.
    GtkWidget* _Table(const YWSLayoutNode& node)
    {
        const int columns = std::max(1, _Number(node, L"COLS", 2));
        int rows = std::max(1, _Number(node, L"ROWS", 1));
        const int spacing = _Number(node, L"SPACING", 6);
        GtkWidget* table = gtk_table_new(static_cast<guint>(rows), static_cast<guint>(columns), FALSE);
        gtk_table_set_row_spacings(GTK_TABLE(table), static_cast<guint>(std::max(0, spacing)));
        gtk_table_set_col_spacings(GTK_TABLE(table), static_cast<guint>(std::max(0, spacing)));
        int next = 0;
        for (const YWSLayoutNode& child : node.children)
        {
            GtkWidget* widget = _Node(child, &node);
            // An element that gave no widget leaves no hole; the next child takes its cell.
            if (widget == nullptr)
                continue;
            // With COLS 2 the third child has next = 2, which is row 1, column 0. Given ROW="3" it
            // goes to row 3, column 0; next becomes 3 * 2 + 0 + 1 = 7, and the child after it
            // lands in row 3, column 1.
            int row = _Number(child, L"ROW", next / columns);
            int column = _Number(child, L"COL", next % columns);
            // A cell outside the table falls back to the running one, so the control still
            // appears. The row limit keeps a mistyped ROW from making the table huge.
            if (row < 0 || column < 0 || column >= columns || row > 1000)
            {
                _Problem(L"cell outside the table for " + child.tag);
                row = next / columns;
                column = next % columns;
            }
            next = row * columns + column + 1;
            // ROWS is only the starting size, and the table grows when a child needs a later row.
            // Columns do not grow, which is why COL is checked against them.
            if (row >= rows)
            {
                rows = row + 1;
                gtk_table_resize(GTK_TABLE(table), static_cast<guint>(rows), static_cast<guint>(columns));
            }
            // EXPAND acts on the width alone here. The vertical option is fixed to fill, so no
            // child claims spare height for its row.
            const GtkAttachOptions x =
                static_cast<GtkAttachOptions>(GTK_FILL | (_Flag(child, L"EXPAND", false) ? GTK_EXPAND : 0));
            gtk_table_attach(GTK_TABLE(table), widget, static_cast<guint>(column), static_cast<guint>(column + 1),
                             static_cast<guint>(row), static_cast<guint>(row + 1), x, GTK_FILL, 0, 0);
        }
        _Common(node, table, table);
        return table;
    }

    GtkWidget* _Tab(const YWSLayoutNode& node)
    {
        GtkWidget* notebook = gtk_notebook_new();
        // PAGE is handled here and not in _Node, so outside a TAB it is an unknown element.
        for (const YWSLayoutNode& page : node.children)
        {
            if (page.tag != L"PAGE")
            {
                _Problem(L"unknown element " + page.tag + L" in TAB");
                continue;
            }
            _CheckAttributes(page);
            GtkWidget* box = gtk_vbox_new(FALSE, _Number(page, L"SPACING", 6));
            gtk_container_set_border_width(GTK_CONTAINER(box), static_cast<guint>(std::max(0, _Number(page, L"BORDER", 6))));
            _Children(page, box);
            // GtkNotebook leaves out a page whose child is not visible, and nothing else in the
            // build shows this box.
            gtk_widget_show(box);
            GtkWidget* label = gtk_label_new(YDKToUTF8(_Text(page, L"TEXT").c_str()).c_str());
            gtk_notebook_append_page(GTK_NOTEBOOK(notebook), box, label);
        }
        _Common(node, notebook, notebook);
        std::wstring name;
        if (node.Get(L"NAME", &name))
            _Window(node, YWS_KIND_TAB, notebook, notebook);
        return notebook;
    }

    GtkWidget* _Control(const std::wstring& tag, const YWSLayoutNode& node, const YWSLayoutNode* container)
    {
        // Resolved before the kind is looked at, so a missing string is reported once, even for a
        // kind that shows no text.
        const std::string text = YDKToUTF8(_Text(node, L"TEXT").c_str());
        if (tag == L"BUTTON")
        {
            // A toggle keeps its pressed state (SetCheck, GetCheck); a click
            // flips it before its command arrives.
            GtkWidget* button = _Flag(node, L"TOGGLE", false) ? gtk_toggle_button_new_with_label(text.c_str())
                                                               : gtk_button_new_with_label(text.c_str());
            // The image widget takes a reference of its own, so the one from _Picture is dropped
            // right after.
            if (GdkPixbuf* picture = _Picture(node))
            {
                gtk_button_set_image(GTK_BUTTON(button), gtk_image_new_from_pixbuf(picture));
                g_object_unref(picture);
            }
            _Common(node, button, button);
            YWSWindowImpl* window = _Window(node, YWS_KIND_BUTTON, button, button);
            if (window == nullptr)
                return button;
            // COMMAND replaces what a click sends. Only 1 to YWS_ID_LAST is taken; with no value,
            // or one outside that range, the button sends its own id, so the cast to 16 bits never
            // cuts a number short.
            const int command = _Number(node, L"COMMAND", 0);
            window->Control().command = command > 0 && command <= YWS_ID_LAST ? static_cast<uint16_t>(command)
                                                                                : window->GetId();
            g_signal_connect(button, "clicked", G_CALLBACK(LayoutOnClicked), window);
            // gtk_window_set_default wants a widget that can be the default, so this is set now
            // and _Build makes the call once the top-level window exists.
            if (_Flag(node, L"DEFAULT", false))
            {
                gtk_widget_set_can_default(button, TRUE);
                m_pDefault = button;
            }
            return button;
        }
        if (tag == L"CHECK_BOX" || tag == L"RADIO")
        {
            GtkWidget* button = nullptr;
            if (tag == L"CHECK_BOX")
                button = gtk_check_button_new_with_label(text.c_str());
            else
            {
                std::wstring group;
                // Without a GROUPNAME the address of the parent node is the key, so radios in one
                // container exclude each other and those in another are separate. The address can
                // serve because the node tree does not change during a build. A GROUPNAME joins
                // radios across containers.
                if (!node.Get(L"GROUPNAME", &group))
                    group = L"#" + std::to_wstring(reinterpret_cast<uintptr_t>(container));
                // A new group starts with a null leader, and the reference stays valid because a
                // std::map does not move its entries. The first radio becomes the leader the
                // others join; GTK keeps it switched on until another is chosen.
                GtkWidget*& leader = m_radioGroups[group];
                button = leader != nullptr ? gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(leader),
                                                                                          text.c_str())
                                           : gtk_radio_button_new_with_label(nullptr, text.c_str());
                if (leader == nullptr)
                    leader = button;
            }
            // Set before this button's own toggled handler is connected, so its starting state
            // does not come out as an event from it.
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(button), _Flag(node, L"CHECKED", false));
            _Common(node, button, button);
            if (YWSWindowImpl* window =
                    _Window(node, tag == L"CHECK_BOX" ? YWS_KIND_CHECK_BOX : YWS_KIND_RADIO, button, button))
                g_signal_connect(button, "toggled", G_CALLBACK(LayoutOnToggled), window);
            return button;
        }
        if (tag == L"TEXT")
        {
            GtkWidget* label = gtk_label_new(text.c_str());
            // GTK centres a label's text by default; 0 and 0.5 put it at the left edge, halfway
            // down.
            gtk_misc_set_alignment(GTK_MISC(label), 0, 0.5f);
            if (_Flag(node, L"WRAP", false))
                gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
            _Common(node, label, label);
            _Window(node, YWS_KIND_TEXT, label, label);
            return label;
        }
        if (tag == L"EDIT")
            return _Edit(node, text);
        if (tag == L"DROP_DOWN")
            return _DropDown(node);
        if (tag == L"LIST")
            return _List(node);
        if (tag == L"SLIDER")
            return _Slider(node);
        if (tag == L"RICH_EDIT")
            return _RichEdit(node, text);
        if (tag == L"GRID")
            return _Grid(node);
        if (tag == L"TREE")
            return _Tree(node);
        if (tag == L"PROGRESS")
        {
            GtkWidget* bar = gtk_progress_bar_new();
            // VALUE is a percentage: 45 gives 0.45, while 150 is cut to 100 and gives 1.0, the
            // most GTK takes.
            gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar),
                                          std::min(100, std::max(0, _Number(node, L"VALUE", 0))) / 100.0);
            _Common(node, bar, bar);
            _Window(node, YWS_KIND_PROGRESS, bar, bar);
            return bar;
        }
        if (tag == L"IMAGE")
        {
            // A missing picture leaves an empty image that still has its window and id.
            GtkWidget* image = gtk_image_new();
            if (GdkPixbuf* picture = _Picture(node))
            {
                gtk_image_set_from_pixbuf(GTK_IMAGE(image), picture);
                g_object_unref(picture);
            }
            _Common(node, image, image);
            _Window(node, YWS_KIND_IMAGE, image, image);
            return image;
        }
        // WINDOW: owner-drawn, a window of its own for paint and input.
        std::wstring name;
        // Only WINDOW gets this far: _Node lets no other unhandled tag through.
        node.Get(L"NAME", &name);
        YWSWindowSystemImpl* system = m_pTable->System();
        const uint16_t id = name.empty() ? system->AllocateWindowId() : system->GetNamedId(name);
        if (id == YWS_ID_NONE)
        {
            _Problem(L"no id left for WINDOW " + name);
            return nullptr;
        }
        YWSWindowImpl* window = new YWSWindowImpl(system, YWS_KIND_CHILD, id, name.c_str(), 0, 0, m_pRoot);
        window->SetName(name);
        window->SetLayoutRoot(m_pRoot);
        // The window makes its own widget, at least 1 by 1 and 100 by 100 when no size is given.
        // _Common is not called for it, so state and visibility are applied below.
        GtkWidget* client =
            window->BuildOwnerDrawn(std::max(1, _Number(node, L"WIDTH", 100)), std::max(1, _Number(node, L"HEIGHT", 100)));
        system->AdoptWindow(window);
        if (!_Flag(node, L"ENABLED", true))
            gtk_widget_set_sensitive(client, FALSE);
        if (_Flag(node, L"VISIBLE", true))
            gtk_widget_show(client);
        else
            gtk_widget_set_no_show_all(client, TRUE);
        return client;
    }

    GtkWidget* _Edit(const YWSLayoutNode& node, const std::string& text)
    {
        // For a one-line edit both pointers name the same entry; for a multi-line one widget is
        // the text view and outer the scrolled window around it.
        GtkWidget* widget = nullptr;
        GtkWidget* outer = nullptr;
        const bool readOnly = _Flag(node, L"READONLY", false);
        if (_Flag(node, L"MULTILINE", false))
        {
            widget = gtk_text_view_new();
            gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(widget), GTK_WRAP_WORD_CHAR);
            gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(widget)), text.c_str(), -1);
            gtk_text_view_set_editable(GTK_TEXT_VIEW(widget), readOnly ? FALSE : TRUE);
            outer = gtk_scrolled_window_new(nullptr, nullptr);
            gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(outer), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
            gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(outer), GTK_SHADOW_IN);
            gtk_container_add(GTK_CONTAINER(outer), widget);
            // _Common shows only the outer widget, so the view inside has to be shown here.
            gtk_widget_show(widget);
        }
        else
        {
            widget = outer = gtk_entry_new();
            gtk_entry_set_text(GTK_ENTRY(widget), text.c_str());
            // Enter in a one-line edit presses the window's default button. In a text view Enter
            // starts a new line, so there is no such call for it.
            gtk_entry_set_activates_default(GTK_ENTRY(widget), TRUE);
            gtk_editable_set_editable(GTK_EDITABLE(widget), readOnly ? FALSE : TRUE);
            if (_Flag(node, L"PASSWORD", false))
                gtk_entry_set_visibility(GTK_ENTRY(widget), FALSE);
            // LIMIT counts characters, and 0 or less means none is set. A starting text longer
            // than the limit is cut here, before the change signal is connected.
            const int limit = _Number(node, L"LIMIT", 0);
            if (limit > 0)
                gtk_entry_set_max_length(GTK_ENTRY(widget), std::min(limit, 65535));
        }
        _Common(node, outer, widget);
        if (YWSWindowImpl* window = _Window(node, YWS_KIND_EDIT, outer, widget))
        {
            // A text view has no changed signal of its own; its buffer sends it. Connecting comes
            // after the starting text was set, so that text is not reported as an edit.
            if (GTK_IS_ENTRY(widget))
            {
                g_signal_connect(widget, "changed", G_CALLBACK(LayoutOnTextChanged), window);
                window->ConnectControlInput();
            }
            else
                g_signal_connect(gtk_text_view_get_buffer(GTK_TEXT_VIEW(widget)), "changed",
                                 G_CALLBACK(LayoutOnTextChanged), window);
        }
        return outer;
    }

    GtkWidget* _DropDown(const YWSLayoutNode& node)
    {
        GtkWidget* combo = YWSMakeDropDown();
        _Common(node, combo, combo);
        YWSWindowImpl* window = _Window(node, YWS_KIND_DROP_DOWN, combo, combo);
        // The items go in before the window is connected, so filling the store is not heard as a
        // choice. They are added even when window is null, and the user still sees them.
        _Items(node, YWSItemStore(combo), window);
        if (window != nullptr)
            YWSConnectDropDown(combo, window);
        return combo;
    }

    GtkWidget* _List(const YWSLayoutNode& node)
    {
        GtkWidget* outer = nullptr;
        GtkWidget* view = YWSMakeListView(YDKToUTF8(_Text(node, L"HEADER").c_str()).c_str(), &outer);
        _Common(node, outer, view);
        YWSWindowImpl* window = _Window(node, YWS_KIND_LIST, outer, view);
        // The store is found through the inner view; outer is just the scrolled window that goes
        // into the layout.
        _Items(node, YWSItemStore(view), window);
        if (window != nullptr)
            YWSConnectListView(view, window);
        return outer;
    }

    GtkWidget* _Slider(const YWSLayoutNode& node)
    {
        const int min = _Number(node, L"MIN", 0);
        int max = _Number(node, L"MAX", 100);
        // A reversed range is reported and shrinks to one position: MIN 10 with MAX 5 gives 10 to
        // 10.
        if (min > max)
        {
            _Problem(L"SLIDER with MIN above MAX");
            max = min;
        }
        const int step = _Number(node, L"STEP", 1);
        GtkWidget* scale = YWSMakeSlider(min, max, step);
        _Common(node, scale, scale);
        // The window gets the same corrected numbers as the widget, so the two agree on the range.
        if (YWSWindowImpl* window = _Window(node, YWS_KIND_SLIDER, scale, scale))
            window->InitSlider(min, max, step);
        return scale;
    }

    // COLUMN children numbered from 0 in order (ID, when given, is the
    // number), each with its header TEXT, a WIDTH and CHECKS.
    GtkWidget* _Grid(const YWSLayoutNode& node)
    {
        std::wstring name;
        node.Get(L"NAME", &name);
        YWSGridColumns columns;
        for (const YWSLayoutNode& child : node.children)
        {
            if (child.tag != L"COLUMN")
            {
                _Problem(child.tag == L"TREE" ? L"TREE inside GRID " + name
                                              : L"unknown element " + child.tag + L" in GRID " + name);
                continue;
            }
            _CheckAttributes(child);
            // The index counts accepted columns, so a refused one uses up no number. IDs 0, 2, 1
            // give: 0 accepted, 2 refused as out of order at index 1, then 1 accepted at index 1.
            // A column without an ID takes the index and fits.
            const int index = static_cast<int>(columns.columns.size());
            const int id = _Number(child, L"ID", index);
            if (id != index)
            {
                _Problem(L"COLUMN ID=\"" + std::to_wstring(id) + L"\" of GRID " + name +
                         (id >= 0 && id < index ? L" used twice" : L" out of order"));
                continue;
            }
            YWSGridColumnSpec column;
            column.text = _Text(child, L"TEXT");
            column.width = _Number(child, L"WIDTH", -1);
            column.checks = _Flag(child, L"CHECKS", false);
            columns.columns.push_back(column);
        }
        // A grid without columns is reported but still built.
        if (columns.columns.empty())
            _Problem(L"GRID " + name + L" without a COLUMN");
        return _Built(node, YWS_KIND_GRID, [&](YWSWindowImpl* grid) { return grid->BuildGrid(columns); });
    }

    GtkWidget* _Tree(const YWSLayoutNode& node)
    {
        // A tree takes no content from the layout: each element inside it is reported and
        // otherwise ignored.
        for (const YWSLayoutNode& child : node.children)
            _Problem(L"unknown element " + child.tag + L" in TREE");
        const bool editable = _Flag(node, L"EDITABLE", false);
        return _Built(node, YWS_KIND_TREE, [&](YWSWindowImpl* tree) { return tree->BuildTree(editable); });
    }

    // The ITEM children of a drop-down or list, into its store and ids.
    void _Items(const YWSLayoutNode& node, GtkListStore* store, YWSWindowImpl* window)
    {
        for (const YWSLayoutNode& item : node.children)
        {
            if (item.tag != L"ITEM")
            {
                _Problem(L"unknown element " + item.tag + L" in " + node.tag);
                continue;
            }
            _CheckAttributes(item);
            std::wstring name;
            item.Get(L"NAME", &name);
            // Rows are told apart by id, so an item without a usable name is reported and left
            // out.
            const uint16_t id = name.empty() ? YWS_ID_NONE : m_pTable->System()->GetNamedId(name);
            if (id == YWS_ID_NONE)
            {
                _Problem(L"an ITEM without a NAME in " + node.tag);
                continue;
            }
            const std::wstring label = _Text(item, L"TEXT");
            GtkTreeIter iter;
            GdkPixbuf* image = _Picture(item);
            // The first -1 appends the row. After it come pairs of store column and value: 0 the
            // id, 1 the text, 2 the picture, closed by -1. The store keeps its own reference to
            // the picture, so ours is dropped below.
            gtk_list_store_insert_with_values(store, &iter, -1, 0, static_cast<gint>(id), 1,
                                              YDKToUTF8(label.c_str()).c_str(), 2, image, -1);
            if (image != nullptr)
                g_object_unref(image);
            // This list runs beside the store: entry n is the id of row n. A skipped item goes
            // into neither, which keeps the two in step.
            if (window != nullptr)
                window->Control().items.push_back(id);
        }
    }

    YWSWindowTableImpl* m_pTable;
    YWSWindowImpl* m_pRoot;
    std::wstring m_layout;
    std::vector<std::wstring>& m_problems;
    GtkWidget* m_pDefault = nullptr;
    // The first radio of each group by its key. The map goes with the builder, so a GROUPNAME does
    // not reach across two builds.
    std::map<std::wstring, GtkWidget*> m_radioGroups;
};
} // namespace

bool YWSLayoutNode::Get(const wchar_t* name, std::wstring* value) const
{
    // The first attribute of that name counts. When there is none, *value keeps what it held;
    // callers that ignore the answer pass an empty string and rely on this.
    for (const auto& attribute : attributes)
        if (attribute.first == name)
        {
            *value = attribute.second;
            return true;
        }
    return false;
}

YWSWindowTableImpl::YWSWindowTableImpl(YWSWindowSystemImpl* system, YOSResource* resource)
    : m_pSystem(system), m_pResource(resource)
{
    // The system is held for the table's whole life. The resource is only pointed to: construction
    // takes no reference on it, and Release depends on that.
    m_pSystem->Retain();
}

YWSWindowTableImpl::~YWSWindowTableImpl()
{
    m_pSystem->Release();
}

// Each further reference to the table also holds the resource, so the source of its texts and
// pictures stays while others use the table. The reference from construction does not, so a
// resource that keeps that one is not kept alive by its own table.
int32_t YWSWindowTableImpl::Retain()
{
    const int32_t count = ++m_nRefCount;
    if (m_pResource != nullptr)
        m_pResource->Retain();
    return count;
}

int32_t YWSWindowTableImpl::Release()
{
    const int32_t count = --m_nRefCount;
    // The last reference stands for the one from construction, which never held the resource, so
    // nothing is given back to it here. Each earlier Release undoes one Retain.
    if (count == 0)
    {
        delete this;
        return 0;
    }
    if (m_pResource != nullptr)
        m_pResource->Release();
    return count;
}

YOSBOOL YWSWindowTableImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YWSWindowTable, YOSResourceProperty>(this, id, out);
}

YOSBOOL YWSWindowTableImpl::GetPropertyName(YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return g_oObjectFactory.IsNull() ? 0 : g_oObjectFactory->CreateString(L"WINDOWTABLE", out);
}

// Copies the whole window table into node trees, so later builds do not go back to the document.
// False makes CreateProperty fail.
bool YWSWindowTableImpl::Load()
{
    YDKPtr<YOSXMLDocument> document;
    // A table without a resource never loads, which is why ResolveText and ResolveImage use
    // m_pResource without a test.
    if (m_pResource == nullptr || !m_pResource->GetDocument(&document) || document.IsNull())
        return false;
    YDKPtr<YOSXMLElement> root;
    root.Attach(YDKGetChildElement(document, L"RESOURCE"));
    if (root.IsNull())
        return false;
    YDKPtr<YOSXMLElement> table;
    table.Attach(YDKGetChildElement(root, L"WINDOWTABLE"));
    if (table.IsNull())
        return false;
    for (const YDKPtr<YOSXMLNode>& child : ydkwalk::Children(table))
    {
        if (child->GetNodeType() != YOS_XML_ELEMENT_NODE)
            continue;
        const std::wstring tag = ydkwalk::TagOf(child);
        // An unknown element costs only itself and the rest still loads. A missing or repeated
        // name, below, refuses the whole table.
        if (tag != L"LAYOUT" && tag != L"MENU" && tag != L"TOOLBAR" && tag != L"HOTKEYS")
        {
            YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindowTable*>(this), L"WINDOWTABLE: %ls skipped", tag.c_str());
            continue;
        }
        YWSLayoutNode node;
        LayoutRead(child, node, 0);
        std::wstring name;
        // All four kinds share one set of names, so a MENU and a LAYOUT cannot both be called
        // MAIN.
        if (!node.Get(L"NAME", &name) || name.empty() || m_layouts.count(name) != 0)
        {
            YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindowTable*>(this),
                    L"WINDOWTABLE is no table (%ls): the archive has no window table",
                    name.empty() ? (tag + L" without a NAME").c_str() : (tag + L" " + name + L" twice").c_str());
            return false;
        }
        // The map sorts by name, so the document's order is kept apart for GetLayoutName.
        m_order.push_back(name);
        m_layouts.emplace(name, std::move(node));
    }
    return true;
}

uint16_t YWSWindowTableImpl::GetItemId(const wchar_t* name)
{
    // A null name is looked up as the empty one.
    return m_pSystem->GetNamedId(name != nullptr ? name : L"");
}

std::wstring YWSWindowTableImpl::ResolveText(const std::wstring& text, std::vector<std::wstring>& problems)
{
    // A text starting with STR_ is a key into the resource's string table, and the string found is
    // used as it is, without macro expansion. Other text is expanded only when it holds a %.
    if (text.compare(0, 4, L"STR_") == 0)
    {
        YDKPtr<YOSResourceProperty> property;
        YDKPtr<YOSStringTable> strings;
        if (m_pResource->GetProperty(L"STRINGTABLE", &property) && !property.IsNull() &&
            property->QueryInterface(IID_YOSStringTable, strings.Receive()) && !strings.IsNull())
        {
            if (const wchar_t* found = strings->GetString(text.c_str()))
                return found;
        }
        // The key itself is the fallback, so a missing string shows on screen under its own name.
        problems.push_back(L"missing string " + text);
        YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindowTable*>(this), L"Layout text: missing string %ls", text.c_str());
        return text;
    }
    if (text.find(L'%') != std::wstring::npos && !g_oObjectFactory.IsNull())
    {
        YDKPtr<YOSString> expanded;
        // If the expansion fails, the text is used with its macros unexpanded.
        if (g_oObjectFactory->GetMacroValue(text.c_str(), &expanded) && !expanded.IsNull())
            return std::wstring(expanded->GetBuffer(), expanded->GetLength());
    }
    return text;
}

// The image comes with a reference the caller releases, as _Picture does. Null means the problem
// has already been recorded.
YGSBitmapImage* YWSWindowTableImpl::ResolveImage(const std::wstring& key, std::vector<std::wstring>& problems)
{
    YDKPtr<YOSResourceProperty> property;
    YDKPtr<YGSImageTable> images;
    YGSBitmapImage* image = nullptr;
    if (m_pResource->GetProperty(L"IMAGETABLE", &property) && !property.IsNull() &&
        property->QueryInterface(IID_YGSImageTable, images.Receive()) && !images.IsNull() &&
        images->GetImage(key.c_str(), &image) && image != nullptr)
        return image;
    problems.push_back(L"missing image " + key);
    YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindowTable*>(this), L"Layout picture: missing image %ls", key.c_str());
    return nullptr;
}

// Makes the root window of one layout with all its content, on the GTK thread. The caller gets a
// reference to release. All refusals come before the first window object is made, so a null answer
// leaves nothing to clean up.
YWSWindowImpl* YWSWindowTableImpl::_Build(const wchar_t* layout, uint32_t kind, float x, float y, float width,
                                          float height, uint32_t style, uint32_t flags, YWSWindowImpl* parent,
                                          std::vector<std::wstring>& problems)
{
    const std::wstring name = layout != nullptr ? layout : L"";
    const auto found = m_layouts.find(name);
    // Menus, toolbars and hot keys sit in the same map, so finding the name is not enough.
    if (found == m_layouts.end() || found->second.tag != L"LAYOUT")
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindowTable*>(this), L"No layout %ls in the window table", name.c_str());
        return nullptr;
    }
    // GTK cannot make widgets without a display, so this has to come before any is created.
    if (!YWSWindowSystemImpl::HasDisplay())
    {
        YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowTable*>(this), L"Layout %ls: no display", name.c_str());
        return nullptr;
    }
    // Three cases get a desktop window of their own: a dialog, a layout window without a parent,
    // and one with a parent and the floating style. A panel, or a layout window with a parent but
    // not that style, goes inside the parent.
    const bool floating = kind == YWS_KIND_LAYOUT_WINDOW && parent != nullptr && (style & YWS_LAYOUT_FLOATING) != 0;
    const bool topLevel = kind == YWS_KIND_DIALOG || (kind == YWS_KIND_LAYOUT_WINDOW && parent == nullptr) || floating;
    GtkWidget* host = nullptr;
    if (!topLevel)
    {
        host = parent != nullptr && !parent->IsDead() ? parent->GetClientWidget() : nullptr;
        // A layout window is placed by coordinates and so needs a GtkFixed, while a panel takes
        // any container. A dead parent leaves host null and is refused in the same way.
        if (host == nullptr || !GTK_IS_CONTAINER(host) || (kind == YWS_KIND_LAYOUT_WINDOW && !GTK_IS_FIXED(host)))
        {
            YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindowTable*>(this), L"Layout %ls: the parent cannot hold it",
                    name.c_str());
            return nullptr;
        }
        // A named group takes panels below its own controls, inside its frame.
        if (kind == YWS_KIND_PANEL && GTK_IS_FRAME(host) && GTK_IS_BOX(gtk_bin_get_child(GTK_BIN(host))))
            host = gtk_bin_get_child(GTK_BIN(host));
    }
    // Taken after the checks, so a refused layout uses up no id.
    const uint16_t id = m_pSystem->AllocateWindowId();
    if (id == YWS_ID_NONE)
        return nullptr;
    const YWSLayoutNode& node = found->second;
    std::wstring title;
    if (node.Get(L"TITLE", &title))
        title = ResolveText(title, problems);
    // A top-level window gets no parent object, not even a floating one; its tie to the parent is
    // the transient setting below.
    YWSWindowImpl* window = new YWSWindowImpl(m_pSystem, kind, id, title.c_str(), style, flags, topLevel ? nullptr : parent);
    window->SetName(name);
    LayoutBuilder builder(this, window, name, problems);
    GtkWidget* content = builder.Content(node);
    if (topLevel)
    {
        GtkWidget* top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(top), YDKToUTF8(title.c_str()).c_str());
        gtk_container_set_border_width(GTK_CONTAINER(top), kind == YWS_KIND_DIALOG ? 8 : 0);
        gtk_container_add(GTK_CONTAINER(top), content);
        if (kind == YWS_KIND_DIALOG)
            gtk_window_set_type_hint(GTK_WINDOW(top), GDK_WINDOW_TYPE_HINT_DIALOG);
        // The size is used only when both sides are given; otherwise the window opens at the size
        // its content asks for.
        if (width > 0 && height > 0)
            gtk_window_set_default_size(GTK_WINDOW(top), static_cast<gint>(width), static_cast<gint>(height));
        // All four numbers at 0 leave the position to the window manager. Once a size is given, 0,
        // 0 is a real position and the window is moved there.
        if (x != 0 || y != 0 || width > 0 || height > 0)
            gtk_window_move(GTK_WINDOW(top), static_cast<gint>(x), static_cast<gint>(y));
        if (parent != nullptr && !parent->IsDead())
        {
            // The parent may itself be embedded, so the window to stay above is the top level
            // around its widget.
            GtkWidget* owner = parent->GetClientWidget() != nullptr ? gtk_widget_get_toplevel(parent->GetClientWidget())
                                                                    : nullptr;
            if (owner != nullptr && GTK_IS_WINDOW(owner))
            {
                gtk_window_set_transient_for(GTK_WINDOW(top), GTK_WINDOW(owner));
                // A floating bar outlives the window it was first shown over.
                if (!floating)
                    gtk_window_set_destroy_with_parent(GTK_WINDOW(top), TRUE);
            }
        }
        if (floating)
            YWSMakeFloating(GTK_WINDOW(top));
        // Set once the content is inside the window. An embedded layout skips this, since the top
        // level around it belongs to its host.
        if (GtkWidget* button = builder.DefaultButton())
            gtk_window_set_default(GTK_WINDOW(top), button);
        window->BuildFromLayout(top, content);
    }
    else
    {
        // The alignment lets its child fill it in both directions, so the content takes the whole
        // size set on outer.
        GtkWidget* outer = gtk_alignment_new(0, 0, 1, 1);
        gtk_container_add(GTK_CONTAINER(outer), content);
        if (width > 0 || height > 0)
            gtk_widget_set_size_request(outer, width > 0 ? static_cast<gint>(width) : -1,
                                        height > 0 ? static_cast<gint>(height) : -1);
        // x and y count only in a GtkFixed. A box, such as the one in a named group, stacks the
        // panel after what it already holds.
        if (GTK_IS_FIXED(host))
            gtk_fixed_put(GTK_FIXED(host), outer, static_cast<gint>(x), static_cast<gint>(y));
        else if (GTK_IS_BOX(host))
            gtk_box_pack_start(GTK_BOX(host), outer, TRUE, TRUE, 0);
        else
            gtk_container_add(GTK_CONTAINER(host), outer);
        gtk_widget_show(outer);
        window->BuildFromLayout(outer, content);
        if (kind == YWS_KIND_LAYOUT_WINDOW)
        {
            // A side given as 0 takes the layout's natural extent, which the
            // owner reads back to place it.
            if (width <= 0 || height <= 0)
            {
                // Measured once the content is in place and shown, because GTK containers leave
                // hidden children out of their size. With width 200 and height 0, and content 57
                // high, the window is marked as 200 by 57.
                GtkRequisition natural{};
                gtk_widget_size_request(outer, &natural);
                window->MarkLaidOutSize(width > 0 ? width : static_cast<float>(natural.width),
                                        height > 0 ? height : static_cast<float>(natural.height));
            }
            window->MarkPlacedInHost(x, y);
            g_signal_connect(outer, "expose-event", G_CALLBACK(LayoutOnExpose), window);
        }
    }
    m_pSystem->AddWindow(window);
    return window;
}

YOSBOOL YWSWindowTableImpl::CreateDialog(const wchar_t* layout, float x, float y, float width, float height,
                                         uint32_t style, uint32_t flags, YWSWindow* parent, YWSWindow** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YWSWindowImpl* owner = YWSWindowImpl::From(parent);
    // The lambda writes *out and uses locals by reference, so it has to finish before this method
    // returns. Its problem list is dropped, as the builder logged each entry when it was found.
    return YWSOnGtkThread(L"CreateDialog", [&]() -> YOSBOOL {
        std::vector<std::wstring> problems;
        YWSWindowImpl* window = _Build(layout, YWS_KIND_DIALOG, x, y, width, height, style, flags, owner, problems);
        *out = window;
        return window != nullptr ? 1 : 0;
    });
}

YOSBOOL YWSWindowTableImpl::CreateLayoutPanel(const wchar_t* layout, YWSWindow* parent, float x, float y, float width,
                                              float height, YWSWindow** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YWSWindowImpl* host = YWSWindowImpl::From(parent);
    // A panel exists only inside another window, so having no host is an error, while a dialog
    // goes on without an owner.
    if (host == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindowTable*>(this), L"CreateLayoutPanel %ls: no host window",
                layout != nullptr ? layout : L"");
        return 0;
    }
    return YWSOnGtkThread(L"CreateLayoutPanel", [&]() -> YOSBOOL {
        std::vector<std::wstring> problems;
        YWSWindowImpl* window = _Build(layout, YWS_KIND_PANEL, x, y, width, height, 0, 0, host, problems);
        *out = window;
        return window != nullptr ? 1 : 0;
    });
}

YOSBOOL YWSWindowTableImpl::CreateLayoutWindow(const wchar_t* layout, float x, float y, float width, float height,
                                               uint32_t style, uint32_t flags, YWSWindow* parent, YWSWindow** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YWSWindowImpl* owner = YWSWindowImpl::From(parent);
    // A parent that cannot be converted fails the call. Going on with null would make a
    // free-standing window where an embedded one was asked for.
    if (parent != nullptr && owner == nullptr)
        return 0;
    return YWSOnGtkThread(L"CreateLayoutWindow", [&]() -> YOSBOOL {
        std::vector<std::wstring> problems;
        YWSWindowImpl* window =
            _Build(layout, YWS_KIND_LAYOUT_WINDOW, x, y, width, height, style, flags, owner, problems);
        *out = window;
        return window != nullptr ? 1 : 0;
    });
}

// Counts menus, toolbars and hot key entries as well as layouts; the indexes of GetLayoutName run
// over the same list.
uint32_t YWSWindowTableImpl::GetLayoutCount()
{
    return static_cast<uint32_t>(m_order.size());
}

YOSBOOL YWSWindowTableImpl::GetLayoutName(uint32_t index, YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (index >= m_order.size() || g_oObjectFactory.IsNull())
        return 0;
    return g_oObjectFactory->CreateString(m_order[index].c_str(), out);
}

YOSBOOL YWSWindowTableImpl::CheckLayout(const wchar_t* layout, YOSString** problems)
{
    if (problems == nullptr)
        return 0;
    *problems = nullptr;
    // Answers 1 with one problem per line, or with an empty text when none was found; 0 means the
    // check could not be made. A layout is checked by really building it, so that needs a display.
    return YWSOnGtkThread(L"CheckLayout", [&]() -> YOSBOOL {
        std::vector<std::wstring> found;
        const auto menu = m_layouts.find(layout != nullptr ? layout : L"");
        // Toolbars and hot keys are checked from their nodes, with no window made.
        if (menu != m_layouts.end() && (menu->second.tag == L"TOOLBAR" || menu->second.tag == L"HOTKEYS"))
        {
            CheckBar(menu->second, found);
            std::wstring text;
            for (const std::wstring& problem : found)
                text += problem + L"\n";
            return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(text.c_str(), problems);
        }
        // A layout is tried as a layout window without a parent, whatever it is used for later,
        // because that form needs no host. An unknown name also goes to _Build, which logs it and
        // answers null.
        YWSWindowImpl* window =
            menu != m_layouts.end() && menu->second.tag == L"MENU"
                ? YWSBuildMenu(this, menu->first, menu->second, YWS_MENU_POPUP, nullptr, found, false)
                : _Build(layout, YWS_KIND_LAYOUT_WINDOW, 0, 0, 0, 0, 0, 0, nullptr, found);
        if (window == nullptr)
            return 0;
        // The trial window was made only to gather problems. Destroy takes it down, and Release
        // gives back the reference the build returned.
        window->Destroy();
        window->Release();
        std::wstring text;
        for (const std::wstring& problem : found)
            text += problem + L"\n";
        return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(text.c_str(), problems);
    });
}

YOSBOOL YWSWindowTableImpl::CreateMenu(const wchar_t* name, uint32_t flags, YWSWindow* parent, YWSWindow** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YWSWindowImpl* owner = YWSWindowImpl::From(parent);
    if (parent != nullptr && owner == nullptr)
        return 0;
    const std::wstring wanted = name != nullptr ? name : L"";
    return YWSOnGtkThread(L"CreateMenu", [&]() -> YOSBOOL {
        const auto found = m_layouts.find(wanted);
        // A layout or toolbar of the wanted name does not count as a menu.
        if (found == m_layouts.end() || found->second.tag != L"MENU")
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowTable*>(this), L"No menu %ls in the window table",
                    wanted.c_str());
            return 0;
        }
        // Problems do not fail the call; only a null menu does, and the list ends with the lambda.
        std::vector<std::wstring> problems;
        *out = YWSBuildMenu(this, wanted, found->second, flags, owner, problems, true);
        return *out != nullptr ? 1 : 0;
    });
}

YWSWindowTableFactory::YWSWindowTableFactory(YWSWindowSystemImpl* system) : m_pSystem(system)
{
    // The factory holds the system too, so it is still there when a table is made later.
    m_pSystem->Retain();
}

YWSWindowTableFactory::~YWSWindowTableFactory()
{
    m_pSystem->Release();
}

int32_t YWSWindowTableFactory::Retain()
{
    return ++m_nRefCount;
}

int32_t YWSWindowTableFactory::Release()
{
    // The count is copied first because the member is gone after the delete.
    const int32_t count = --m_nRefCount;
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YWSWindowTableFactory::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSResourcePropertyFactory>(this, id, out);
}

YOSBOOL YWSWindowTableFactory::CreateProperty(YOSResource* resource, YOSResourceProperty** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YWSWindowTableImpl* table = new YWSWindowTableImpl(m_pSystem, resource);
    // A resource without a usable window table ends here. Releasing the new table deletes it and
    // leaves the resource's count alone, since construction took no reference.
    if (!table->Load())
    {
        table->Release();
        return 0;
    }
    *out = table;
    // The table's first reference passes to the caller.
    return 1;
}
