// Notifications of the page view: repaint of changed objects, page changes,
// remote mirroring, cursors and in-place text editing.
#include "YSASinglePageWindow.h"

void YSASinglePageWindow::UpdateCursor(float, float, const YWS_INPUT_INFO&) {}

void YSASinglePageWindow::BeginTextEditing(YOMObject*) {}

void YSASinglePageWindow::EndTextEditing(bool) {}
