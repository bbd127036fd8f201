// The formatting bar of text objects as the text editor drives it. The bar
// itself is the page view's (it shows the text editor's style and writes the
// user's changes back through the single-property setters); it reaches the
// text editor through a factory hook, which stays empty until the views
// fill it. UI thread only.
#pragma once

#include "YOSInterface.h"

class YOMDocumentManager;
class YWSWindow;

class YSATextControlWindow : public YOSInterface
{
public:
    // Refreshes the controls from the text editor and shows the bar just
    // above the anchor (at 0, 0 without one).
    virtual void ShowAbove(YWSWindow* anchor) = 0;
    virtual void Hide() = 0;

    void ShowFor(YWSWindow* anchor) { ShowAbove(anchor); }
};

// Makes a bar for the caller's one reference, or null. Exactly one of
// `manager` and `parent` is given, after the form ShowTextControl was called
// in; the bar is a window of the anchor.
using YOMTextControlFactory = YSATextControlWindow* (*)(YOMDocumentManager* manager, YWSWindow* parent,
                                                        YWSWindow* anchor);
// Null empties the hook.
void YOMSetTextControlFactory(YOMTextControlFactory factory);
YOMTextControlFactory YOMGetTextControlFactory();
