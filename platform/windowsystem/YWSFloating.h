// Layout windows that float above their parent's top-level
// (YWS_LAYOUT_FLOATING), such as a formatting bar over the text it formats.
// GTK thread only.
#pragma once

#include <gtk/gtk.h>

// A tool window: undecorated, off the task bar and pager, not focused when
// it maps nor when clicked, so the keyboard stays where the user types.
void YWSMakeFloating(GtkWindow* window);
