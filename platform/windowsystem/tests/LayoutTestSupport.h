// Window tables of fixture archives in the test installation, and the GTK
// widgets the layouts build, found as a user would see them.
#pragma once

#include <dirent.h>
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "FileTestHelpers.h"
#include "WindowTestSupport.h"
#include "YDKGlobals.h"
#include "YOSResource.h"
#include "ygs/YGSGraphics.h"

namespace yoreltest
{
#ifdef YWS_LAYOUT_FIXTURES
// Copies the fixture archive (built beside the tests) into the installation's
// resource folder and opens it there.
inline YDKPtr<YOSResource> OpenFixture(const std::string& name)
{
    const std::string file = name + ".yrf";
    WriteFile(Process().installation->ResourcesDir() + "/" + file,
              ReadFile(std::string(YWS_LAYOUT_FIXTURES) + "/" + file));
    YDKPtr<YOSResource> resource;
    g_oResourceFactory->OpenResource(Wide(file).c_str(), L"resource.xml", &resource);
    return resource;
}
#endif

// The resource archives of the staged tree, by path.
inline std::vector<std::string> StagedArchives()
{
    std::vector<std::string> archives;
    const std::string folder = StageDir() + "/resources";
    if (DIR* dir = ::opendir(folder.c_str()))
    {
        while (struct dirent* entry = ::readdir(dir))
        {
            const std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".yrf") == 0)
                archives.push_back(folder + "/" + name);
        }
        ::closedir(dir);
    }
    return archives;
}

inline YDKPtr<YWSWindowTable> TableOf(YOSResource* resource)
{
    YDKPtr<YOSResourceProperty> property;
    YDKPtr<YWSWindowTable> table;
    if (resource != nullptr && resource->GetProperty(L"WINDOWTABLE", &property) && !property.IsNull())
        property.QueryInterface(table);
    return table;
}

// The image of that name in the archive's image table, or null.
inline YDKPtr<YGSBitmapImage> TableImage(YOSResource* resource, const wchar_t* name)
{
    YDKPtr<YOSResourceProperty> property;
    YDKPtr<YGSImageTable> images;
    YDKPtr<YGSBitmapImage> image;
    if (resource != nullptr && resource->GetProperty(L"IMAGETABLE", &property) && !property.IsNull() &&
        property->QueryInterface(IID_YGSImageTable, images.Receive()) && !images.IsNull())
        images->GetImage(name, &image);
    return image;
}

inline std::string TextOf(YWSWindow* window)
{
    YDKPtr<YOSString> text;
    if (window == nullptr || !window->GetText(&text) || text.IsNull())
        return std::string("<none>");
    return YDKToUTF8(text->GetBuffer());
}

// The first widget at or below `root` (internal children included) that
// the test accepts.
inline GtkWidget* FindWidget(GtkWidget* root, const std::function<bool(GtkWidget*)>& test)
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
            found = FindWidget(GTK_WIDGET(item->data), test);
        g_list_free(children);
        if (found == nullptr && GTK_IS_NOTEBOOK(root))
        {
            const gint pages = gtk_notebook_get_n_pages(GTK_NOTEBOOK(root));
            for (gint page = 0; page < pages && found == nullptr; ++page)
                found = FindWidget(gtk_notebook_get_tab_label(GTK_NOTEBOOK(root), gtk_notebook_get_nth_page(GTK_NOTEBOOK(root), page)), test);
        }
    }
    return found;
}

inline GtkWidget* FindButton(GtkWidget* root, const std::string& label)
{
    return FindWidget(root, [&](GtkWidget* widget) {
        const gchar* text = GTK_IS_BUTTON(widget) ? gtk_button_get_label(GTK_BUTTON(widget)) : nullptr;
        return text != nullptr && label == text;
    });
}

inline GtkWidget* FindLabel(GtkWidget* root, const std::string& label)
{
    return FindWidget(root, [&](GtkWidget* widget) {
        return GTK_IS_LABEL(widget) && label == gtk_label_get_text(GTK_LABEL(widget));
    });
}

// A key press and release on the window; the focus widget takes it.
inline void PressKey(GtkWidget* top, guint keyval)
{
    GdkWindow* window = gtk_widget_get_window(top);
    gdk_test_simulate_key(window, -1, -1, keyval, static_cast<GdkModifierType>(0), GDK_KEY_PRESS);
    gdk_test_simulate_key(window, -1, -1, keyval, static_cast<GdkModifierType>(0), GDK_KEY_RELEASE);
}

// What the window manager sends when the user closes the window.
inline void RequestClose(GtkWidget* top)
{
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    event->any.window = static_cast<GdkWindow*>(g_object_ref(gtk_widget_get_window(top)));
    event->any.send_event = TRUE;
    gtk_main_do_event(event);
    gdk_event_free(event);
}
} // namespace yoreltest
