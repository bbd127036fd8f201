// For the page dialog tests: the object view's archive bound as the module
// binds it (in the locale of the moment), a script of steps that drives
// modal dialogs from inside their loops, the GTK widgets of a dialog, and
// a capture device of the tests' own with surfaces in inches.
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YOSFileSystem.h"
#include "YOSResource.h"
#include "YOSSystem.h"
#include "YorelCounted.h"
#include "ycs/YCSDevices.h"

namespace pagedialogs
{
// Opens "obj_canvasview.yrf" again: its strings and window table follow
// the system's locale.
inline bool BindCanvasViewArchive()
{
    YDKPtr<YOSResource> archive;
    if (!g_oResourceFactory->OpenResource(L"obj_canvasview.yrf", L"resource.xml", &archive) || archive.IsNull())
        return false;
    g_oResource = archive;
    YDKPtr<YOSResourceProperty> strings, windows;
    g_oStringTable.Release();
    g_oWindowTable.Release();
    if (archive->GetProperty(L"STRINGTABLE", &strings) && !strings.IsNull())
        strings.QueryInterface(g_oStringTable);
    if (archive->GetProperty(L"WINDOWTABLE", &windows) && !windows.IsNull())
        windows.QueryInterface(g_oWindowTable);
    return !g_oStringTable.IsNull() && !g_oWindowTable.IsNull();
}

// Steps run in order on the GTK thread while dialogs run: each waits for
// its condition, then acts from an idle source of its own, so that a nested
// loop it starts (a message box over the dialog) still polls the next
// step. Past the deadline every shown window of the process is closed, so
// a stuck run ends (as Cancel) and the test fails instead of hanging.
class Script
{
public:
    using Test = std::function<bool()>;
    using Action = std::function<void()>;

    void Then(const std::string& what, Test ready, Action act)
    {
        m_steps.push_back(Step{what, std::move(ready), std::move(act)});
    }
    // Runs `run` (which starts the modal dialog) with the script polling.
    uint32_t Run(const std::function<uint32_t()>& run)
    {
        // Generous: a loaded machine with the sanitizers runs a script slowly.
        m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
        const guint poll = g_timeout_add(10, &Script::Poll, this);
        const uint32_t result = run();
        g_source_remove(poll);
        while (m_pending > 0)
            g_main_context_iteration(nullptr, TRUE);
        EXPECT_EQ(m_next, m_steps.size()) << "stuck before: "
                                           << (m_next < m_steps.size() ? m_steps[m_next].what : "");
        return result;
    }

private:
    struct Step
    {
        std::string what;
        Test ready;
        Action act;
    };
    struct Pending
    {
        Script* script;
        size_t index;
    };

    static gboolean Poll(gpointer data)
    {
        Script* self = static_cast<Script*>(data);
        if (std::chrono::steady_clock::now() > self->m_deadline)
        {
            CloseShownWindows();
            return TRUE;
        }
        if (self->m_next < self->m_steps.size() && self->m_steps[self->m_next].ready())
        {
            ++self->m_pending;
            g_idle_add(&Script::Act, new Pending{self, self->m_next++});
        }
        return TRUE;
    }
    static gboolean Act(gpointer data)
    {
        Pending* pending = static_cast<Pending*>(data);
        pending->script->m_steps[pending->index].act();
        --pending->script->m_pending;
        delete pending;
        return FALSE;
    }
    static void CloseShownWindows()
    {
        GList* all = gtk_window_list_toplevels();
        for (GList* item = all; item != nullptr; item = item->next)
            if (gtk_widget_get_mapped(GTK_WIDGET(item->data)) && gtk_widget_get_window(GTK_WIDGET(item->data)))
            {
                GdkEvent* request = gdk_event_new(GDK_DELETE);
                request->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(item->data))));
                request->any.send_event = TRUE;
                gdk_event_put(request);
                gdk_event_free(request);
            }
        g_list_free(all);
    }

    std::vector<Step> m_steps;
    size_t m_next = 0;
    int m_pending = 0;
    std::chrono::steady_clock::time_point m_deadline;
};

// Runs a page dialog (DoModal, GetDialog) modally; `inside` runs once on
// the GTK thread when the dialog shows, and must end it.
template <class Dialog> uint32_t RunShown(Dialog& dialog, const std::function<void(Dialog&)>& inside)
{
    struct Turn
    {
        Dialog* dialog;
        const std::function<void(Dialog&)>* inside;
        bool ran;
    } turn{&dialog, &inside, false};
    const guint source = g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
            Turn* t = static_cast<Turn*>(data);
            if (t->dialog->GetDialog() == nullptr || !t->dialog->GetDialog()->IsVisible())
                return TRUE;
            t->ran = true;
            (*t->inside)(*t->dialog);
            return FALSE;
        },
        &turn);
    const uint32_t result = dialog.DoModal(nullptr);
    if (!turn.ran)
        g_source_remove(source);
    EXPECT_TRUE(turn.ran);
    return result;
}

// The path of a standard folder (YOS_FOLDER_...); empty when unknown.
inline std::string StandardFolder(uint32_t id)
{
    YDKPtr<YOSFileSystem> files;
    YDKPtr<YOSString> path;
    if (!g_oSystem->GetFileSystem(&files) || !files->ChangeDirectory(id) || !files->GetCurrentDirectory(&path))
        return std::string();
    return YDKToUTF8(path->GetBuffer());
}

inline std::string Utf8(const std::wstring& text)
{
    return YDKToUTF8(text.c_str());
}

inline GtkWidget* FindIn(GtkWidget* root, const std::function<bool(GtkWidget*)>& test)
{
    if (root == nullptr)
        return nullptr;
    if (test(root))
        return root;
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(root))
    {
        GList* children = gtk_container_get_children(GTK_CONTAINER(root));
        for (GList* item = children; item != nullptr && found == nullptr; item = item->next)
            found = FindIn(GTK_WIDGET(item->data), test);
        g_list_free(children);
    }
    return found;
}

// A click on the button with that label.
inline bool Press(GtkWindow* top, const std::string& label)
{
    GtkWidget* button = FindIn(GTK_WIDGET(top), [&](GtkWidget* widget) {
        const gchar* text = GTK_IS_BUTTON(widget) ? gtk_button_get_label(GTK_BUTTON(widget)) : nullptr;
        return text != nullptr && label == text;
    });
    if (button == nullptr)
        return false;
    gtk_button_clicked(GTK_BUTTON(button));
    return true;
}

// The row of a drop-down's or a list's model whose text column holds the
// text, in the first such widget of the window.
inline GtkWidget* FindRow(GtkWindow* top, const std::string& text, bool list, GtkTreeIter* found)
{
    return FindIn(GTK_WIDGET(top), [&](GtkWidget* widget) {
        if (list ? !GTK_IS_TREE_VIEW(widget) : !GTK_IS_COMBO_BOX(widget))
            return false;
        GtkTreeModel* model = list ? gtk_tree_view_get_model(GTK_TREE_VIEW(widget))
                                   : gtk_combo_box_get_model(GTK_COMBO_BOX(widget));
        GtkTreeIter iter;
        for (gboolean more = gtk_tree_model_get_iter_first(model, &iter); more;
             more = gtk_tree_model_iter_next(model, &iter))
        {
            gchar* label = nullptr;
            gtk_tree_model_get(model, &iter, 1, &label, -1);
            const bool same = label != nullptr && text == label;
            g_free(label);
            if (same)
            {
                *found = iter;
                return true;
            }
        }
        return false;
    });
}

// The row of a drop-down with that text chosen, as the user chooses it.
inline bool Choose(GtkWindow* top, const std::string& text)
{
    GtkTreeIter found{};
    GtkWidget* combo = FindRow(top, text, false, &found);
    if (combo == nullptr)
        return false;
    gtk_combo_box_set_active_iter(GTK_COMBO_BOX(combo), &found);
    return true;
}

// The row of a list with that text selected, as a click selects it.
inline bool PickRow(GtkWindow* top, const std::string& text)
{
    GtkTreeIter found{};
    GtkWidget* view = FindRow(top, text, true, &found);
    if (view == nullptr)
        return false;
    gtk_tree_selection_select_iter(gtk_tree_view_get_selection(GTK_TREE_VIEW(view)), &found);
    return true;
}

// The text typed into the edit control, as the user types it.
inline bool Type(GtkWindow* top, YWSWindow* edit, const std::string& text)
{
    if (edit == nullptr || !edit->SetFocus())
        return false;
    GtkWidget* focus = gtk_window_get_focus(top);
    if (focus == nullptr || !GTK_IS_ENTRY(focus))
        return false;
    gtk_entry_set_text(GTK_ENTRY(focus), text.c_str());
    return true;
}

// The GTK entry of this process that has the focus.
inline GtkEntry* FocusedEntry()
{
    GtkEntry* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* item = all; item != nullptr; item = item->next)
    {
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(item->data));
        if (focus != nullptr && GTK_IS_ENTRY(focus))
            found = GTK_ENTRY(focus);
    }
    g_list_free(all);
    return found;
}

// The text typed one character at a time at the caret of the entry that
// has the focus, as GTK types a key: every character is a change of its
// own, and what the loop has to do after it is done before the next.
inline bool TypeAtFocus(const std::string& text)
{
    GtkEntry* entry = FocusedEntry();
    if (entry == nullptr)
        return false;
    gtk_editable_set_position(GTK_EDITABLE(entry), -1);
    for (char c : text)
    {
        const char key[2] = {c, 0};
        g_signal_emit_by_name(entry, "insert-at-cursor", key);
        while (g_main_context_pending(nullptr))
            g_main_context_iteration(nullptr, FALSE);
    }
    return true;
}

// The same into the edit, which takes the focus first.
inline bool TypeKeys(YWSWindow* edit, const std::string& text)
{
    return edit != nullptr && edit->SetFocus() && TypeAtFocus(text);
}

// The shown message box's text, then a click on its OK.
inline std::string AnswerMessageBox()
{
    GtkWidget* box = yoreltest::ShownMessageDialog();
    if (box == nullptr)
        return std::string();
    gchar* text = nullptr;
    g_object_get(box, "text", &text, nullptr);
    const std::string result = text != nullptr ? text : "";
    g_free(text);
    GtkWidget* ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(box), static_cast<gint>(YWS_MB_OK));
    if (ok != nullptr)
        gtk_button_clicked(GTK_BUTTON(ok));
    return result;
}

// A mounting style of surfaces in inches and its size limits.
class BoardStyle final : public yoreldouble::Counted<YCSMountingStyle, YOSObject>
{
public:
    BoardStyle(std::vector<YOSRECT> surfaces, YOSSIZE minimum, YOSSIZE maximum)
        : m_surfaces(std::move(surfaces)), m_minimum(minimum), m_maximum(maximum)
    {
    }
    YOSBOOL Clone(YOSObject** out) override
    {
        *out = new BoardStyle(m_surfaces, m_minimum, m_maximum);
        return 1;
    }
    int32_t Compare(YOSObject* other) override { return other == this ? 0 : 1; }
    const YOSIID* GetTypeId() override { return &IID_YCSMountingStyle; }
    YOSBOOL GetName(YOSString** out) override { return g_oObjectFactory->CreateString(L"Board", out); }
    void SetName(const wchar_t*) override {}
    uint32_t GetAlignment() override { return 0; }
    void SetAlignment(uint32_t) override {}
    YOSBOOL GetTransform(YOSTransform** out) override
    {
        *out = nullptr;
        return 0;
    }
    void SetTransform(YOSTransform*) override {}
    YOSSIZE GetMaximumSize() override { return m_maximum; }
    YOSSIZE GetMinimumSize() override { return m_minimum; }
    YOSBOOL GetSurfaceShapes(YOSArray** out) override
    {
        if (!g_oObjectFactory->CreateArray(out))
            return 0;
        for (const YOSRECT& rect : m_surfaces)
        {
            YDKPtr<YOSRectShape> shape;
            g_oGeometryFactory->CreateRectShape(rect.left, rect.top, rect.right, rect.bottom, nullptr, &shape);
            (*out)->Add(shape);
        }
        return 1;
    }
    void SetSurfaceShapes(YOSArray*) override {}
    YOSBOOL GetShape(YOSShape** out) override
    {
        *out = nullptr;
        return 0;
    }
    void SetShape(YOSShape*) override {}

private:
    std::vector<YOSRECT> m_surfaces;
    YOSSIZE m_minimum;
    YOSSIZE m_maximum;
};

class BoardClass final : public yoreldouble::Counted<YCSDeviceClass>
{
public:
    BoardClass(uint32_t style, BoardStyle* mounting) : m_nStyle(style), m_style(mounting) {}
    YOSBOOL GetName(YOSString** out) override { return g_oObjectFactory->CreateString(L"Board", out); }
    YOSBOOL GetDescription(YOSString** out) override { return GetName(out); }
    YOSBOOL GetIcon(YOSObject** out) override { return None(out); }
    YOSBOOL GetDisplayImage(YOSObject** out) override { return None(out); }
    uint32_t GetProductID() override { return 7; }
    uint32_t GetStyle() override { return m_nStyle; }
    YOSBOOL GetPens(YOSArray** out) override { return None(out); }
    YOSBOOL GetShape(YOSShape** out) override { return None(out); }
    YOSBOOL GetBounds(YOSShape** out) override { return None(out); }
    YOSBOOL GetMountingStyles(YOSArray** out) override { return None(out); }
    YOSBOOL GetDefaultMountingStyle(YCSMountingStyle** out) override
    {
        YDKPtr<YOSObject> copy;
        m_style->Clone(&copy);
        *out = static_cast<BoardStyle*>(copy.Detach());
        return 1;
    }

private:
    template <class T> static YOSBOOL None(T** out)
    {
        *out = nullptr;
        return 0;
    }
    uint32_t m_nStyle;
    YDKPtr<BoardStyle> m_style;
};

// A simple device of that class; its shape is what the dialog set last.
class Board final : public yoreldouble::Counted<YCSSimpleDevice, YCSDevice>
{
public:
    // simple false: a device that does not answer YCSSimpleDevice, whose
    // surface is its shape.
    explicit Board(BoardClass* owner, bool simple = true, YOSRECT shape = {0, 0, 48, 36})
        : m_owner(owner), m_bSimple(simple), m_shape(shape)
    {
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        if (!m_bSimple && YOSIsEqualId(id, IID_YCSSimpleDevice))
        {
            *out = nullptr;
            return 0;
        }
        return yoreldouble::Counted<YCSSimpleDevice, YCSDevice>::QueryInterface(id, out);
    }
    YOSBOOL GetName(YOSString** out) override { return g_oObjectFactory->CreateString(L"Board", out); }
    void SetName(const wchar_t*) override {}
    YOSBOOL GetDescription(YOSString** out) override { return GetName(out); }
    void SetDescription(const wchar_t*) override {}
    uint32_t GetFlags() override { return 0; }
    YOSBOOL ModifyFlags(uint32_t, uint32_t) override { return 0; }
    YOSBOOL GetOwner(YCSDeviceClass** out) override
    {
        *out = m_owner.Get();
        if (*out != nullptr)
            (*out)->Retain();
        return *out != nullptr;
    }
    uint32_t GetInstanceNumber() override { return 0; }
    uint32_t GetDeviceID() override { return 1; }
    uint32_t GetNetID() override { return 0; }
    YOSBOOL Disconnect() override { return 0; }
    YOSBOOL Connect(YOSInterface*) override { return 0; }
    YOSBOOL IsConnected() override { return 1; }
    YOSBOOL QueryHardwareInterface(const YOSIID&, void** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL SetShape(YOSShape* shape) override
    {
        shapeRect = shape != nullptr ? shape->GetBounds() : YOSRECT{0, 0, 0, 0};
        ++shapesSet;
        return 1;
    }
    YOSBOOL GetShape(YOSShape** out) override
    {
        YDKPtr<YOSRectShape> shape;
        g_oGeometryFactory->CreateRectShape(m_shape.left, m_shape.top, m_shape.right, m_shape.bottom, nullptr, &shape);
        *out = shape.Detach();
        return *out != nullptr;
    }
    YOSBOOL HasParent() override { return 0; }
    YOSBOOL GetParent(YCSDevice** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL SetParent(YCSDevice*, uint32_t, YOSTransform*) override { return 0; }
    uint32_t GetRelationship() override { return 0; }
    YOSBOOL SetRelationship(uint32_t) override { return 0; }
    YOSBOOL GetPlacement(YOSTransform** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL SetPlacement(YOSTransform*) override { return 0; }
    YOSBOOL HasChildren() override { return 0; }
    YOSBOOL GetChildren(YOSArray** out) override
    {
        *out = nullptr;
        return 0;
    }
    void Draw(YGSGraphics*, uint32_t) override {}
    YOSBOOL GetEventSource(YOSEventSource** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL SetMountingStyle(YCSMountingStyle*) override { return 0; }
    YOSBOOL GetMountingStyle(YCSMountingStyle** out) override { return m_owner->GetDefaultMountingStyle(out); }

    YOSRECT shapeRect{0, 0, 0, 0};
    int shapesSet = 0;

private:
    YDKPtr<BoardClass> m_owner;
    bool m_bSimple;
    YOSRECT m_shape;
};
} // namespace pagedialogs
