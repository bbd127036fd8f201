// Commands of the page view: the command table, command states, context
// menus and the object commands.
#include "YSASinglePageWindow.h"

void YSASinglePageWindow::DeleteSelection(YOMObject*) {}
