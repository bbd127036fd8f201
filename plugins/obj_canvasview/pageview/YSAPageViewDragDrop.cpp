// Drag and drop of the page view: the source side, the drop target and the
// trash can.
#include "YSASinglePageWindow.h"

void YSASinglePageWindow::StartDrag(uint32_t, float, float, YOMObject*) {}

void YSASinglePageWindow::UpdateTrashHover(float, float, const std::vector<uint32_t>&, YOMObject*, bool* over)
{
    if (over != nullptr)
        *over = false;
}

void YSASinglePageWindow::SetObjectsVisible(YOSList*, bool) {}
