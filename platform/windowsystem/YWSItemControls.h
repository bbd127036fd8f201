// What drop-downs and lists share: a GtkListStore of (id, text, picture)
// behind a GtkComboBox or a one-column GtkTreeView, and the chosen row.
// Sliders: a GtkHScale of whole positions. GTK thread.
#pragma once

#include <cstdint>

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkListStore GtkListStore;
class YWSWindowImpl;

// The kind the item operations check a control against.
uint32_t YWSItemKind(uint32_t kind);
GtkListStore* YWSItemStore(GtkWidget* control);
// The chosen row, -1 when none; choosing -1 clears the choice.
int YWSItemActive(GtkWidget* control);
void YWSItemSetActive(GtkWidget* control, int row);

// A list's tree view (one column: picture and text) inside a scrolled
// window; *outer is the scrolled window. The header shows when not empty.
GtkWidget* YWSMakeListView(const char* header, GtkWidget** outer);
// A slider of whole positions; the window hears its moves once connected.
GtkWidget* YWSMakeSlider(int32_t min, int32_t max, int32_t step);
void YWSConnectListView(GtkWidget* view, YWSWindowImpl* window);
void YWSConnectSlider(GtkWidget* scale, YWSWindowImpl* window);
// A drop-down's combo box over an empty item store; the window hears its
// user's choices (179/0) once connected.
GtkWidget* YWSMakeDropDown();
void YWSConnectDropDown(GtkWidget* combo, YWSWindowImpl* window);
