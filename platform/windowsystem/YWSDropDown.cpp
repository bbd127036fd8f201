// Drop-downs made at run time in a window's client, the combo box they
// share with the drop-downs of layouts, and the font a window shows its
// text in.
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YWSItemControls.h"
#include "YWSThreadRule.h"
#include "YWSWindowImpl.h"
#include "YWSWindowSystemImpl.h"

namespace
{
// Makes combo boxes over a three-column list store and reports a changed choice to the window as a
// list event. CreateDropDown runs BuildDropDown on a new child window, which makes the combo,
// sizes and places it in the parent's client, and then connects it. Making and connecting are
// separate functions, so other builders can share them. GetWindowFont stands apart: it reads a
// widget's style on the GTK thread and turns the result into the caller's string and point size.
void DropDownOnChoice(GtkComboBox*, gpointer data)
{
    static_cast<YWSWindowImpl*>(data)->DispatchUserEvent(YWS_GROUP_LIST, 0);
}
} // namespace

GtkWidget* YWSMakeDropDown()
{
    // Column 0 is an integer no renderer shows, 1 is the text and 2 the picture; the attribute
    // numbers below depend on this order.
    GtkListStore* store = gtk_list_store_new(3, G_TYPE_INT, G_TYPE_STRING, GDK_TYPE_PIXBUF);
    GtkWidget* combo = gtk_combo_box_new_with_model(GTK_TREE_MODEL(store));
    // The combo holds its own reference, so the store now lives as long as the combo uses it.
    g_object_unref(store);
    GtkCellRenderer* picture = gtk_cell_renderer_pixbuf_new();
    gtk_cell_layout_pack_start(GTK_CELL_LAYOUT(combo), picture, FALSE);
    gtk_cell_layout_add_attribute(GTK_CELL_LAYOUT(combo), picture, "pixbuf", 2);
    GtkCellRenderer* text = gtk_cell_renderer_text_new();
    gtk_cell_layout_pack_start(GTK_CELL_LAYOUT(combo), text, TRUE);
    gtk_cell_layout_add_attribute(GTK_CELL_LAYOUT(combo), text, "text", 1);
    return combo;
}

void YWSConnectDropDown(GtkWidget* combo, YWSWindowImpl* window)
{
    // The window is passed as a bare pointer, so it has to outlive the combo's signals.
    g_signal_connect(combo, "changed", G_CALLBACK(DropDownOnChoice), window);
    window->ConnectControlInput();
}

bool YWSWindowImpl::BuildDropDown(float x, float y, float width, float height)
{
    m_fX = x;
    m_fY = y;
    m_fWidth = width;
    m_fHeight = height;
    GtkWidget* combo = YWSMakeDropDown();
    m_control.widget = combo;
    // The width never falls below one pixel: 0.3 rounds to 0 and becomes 1. A height of 0 or less
    // asks for the natural height with -1.
    gtk_widget_set_size_request(combo, std::max(1, static_cast<int>(std::lround(width))),
                                height > 0 ? static_cast<int>(std::lround(height)) : -1);
    if (height <= 0)
    {
        // The list's natural height, as the owner reads it back to place it.
        GtkRequisition natural{};
        gtk_widget_size_request(combo, &natural);
        m_fHeight = static_cast<float>(natural.height);
    }
    // The widget sits on whole pixels while the fields keep the exact values: x = 10.6 is placed
    // at 11.
    YWSPutChild(m_pParent->GetClientWidget(), combo, static_cast<int>(std::lround(x)),
                static_cast<int>(std::lround(y)));
    m_bPlacedControl = true;
    BuildFromLayout(combo, combo);
    YWSConnectDropDown(combo, this);
    gtk_widget_show(combo);
    return true;
}

YOSBOOL YWSWindowSystemImpl::CreateDropDown(const wchar_t* name, float x, float y, float width, float height,
                                            uint32_t style, uint32_t flags, YWSWindow* parent, YWSWindow** out)
{
    // Checked before anything is made, since there would be nowhere to return the window.
    if (out == nullptr)
        return 0;
    *out = MakeInClient(L"CreateDropDown", YWS_KIND_DROP_DOWN, name, style, flags, parent,
                        [&](YWSWindowImpl* window) {
                            window->SetName(name != nullptr ? name : L"");
                            window->BuildDropDown(x, y, width, height);
                        });
    return *out != nullptr ? 1 : 0;
}

YOSBOOL YWSWindowSystemImpl::GetWindowFont(YWSWindow* window, YOSString** name, float* size)
{
    // Both outputs are cleared first, so the early failures below leave null and 0 behind.
    if (name != nullptr)
        *name = nullptr;
    if (size != nullptr)
        *size = 0;
    YWSWindowImpl* impl = YWSWindowImpl::From(window);
    if (impl == nullptr || g_oObjectFactory.IsNull())
        return 0;
    std::wstring family;
    float points = 0;
    const bool found = YWSOnGtkThread(L"GetWindowFont", [&]() -> bool {
        if (impl->IsDead())
            return false;
        // A window built around a control answers that control's font; otherwise the outer widget
        // is used, and the client when there is no outer one.
        GtkWidget* widget = impl->Control().widget != nullptr ? impl->Control().widget : impl->GetOuterWidget();
        if (widget == nullptr)
            widget = impl->GetClientWidget();
        GtkStyle* style = widget != nullptr ? gtk_widget_get_style(widget) : nullptr;
        const PangoFontDescription* font = style != nullptr ? style->font_desc : nullptr;
        if (font == nullptr)
            return false;
        const char* face = pango_font_description_get_family(font);
        family = YDKFromUTF8(face != nullptr ? face : "");
        // Pango counts in units of 1/1024 point: 12288 gives 12, and 10752 keeps its fraction as
        // 10.5.
        points = static_cast<float>(pango_font_description_get_size(font)) / PANGO_SCALE;
        return true;
    });
    if (!found)
        return 0;
    if (size != nullptr)
        *size = points;
    if (name != nullptr && !g_oObjectFactory->CreateString(family.c_str(), name))
        return 0;
    return 1;
}
