// Animation playback of the page view: the page's transition and show
// steps, click animations and the animation timer.
#include "YSASinglePageWindow.h"

void YSASinglePageWindow::PlayNextClickAnimation(YOMObject*, YOSList*) {}
