// Dialogs made from a layout (YWSWindowTable::CreateDialog) answer this
// interface too; other windows do not. It continues the line of
// YWSGridTree.h (the window system's windows share one class).
#pragma once

#include "YWSGridTree.h"

class YWSModalDialogWindow : public YWSTreeWindow
{
public:
    // The dialog's button of that item (its id, YWSWindowTable::GetItemId of
    // its name, or else the command it sends) becomes the one Return
    // presses, in place of the layout's DEFAULT; a disabled default button
    // presses nothing. False for an item none of its buttons has.
    virtual YOSBOOL SetDefaultButton(uint16_t item) = 0;
    // What callers tell a dialog once it is set up (1) and before they end
    // it (0); GTK lays out and shows dialogs by itself, so both do nothing.
    YOSBOOL SetDialogReady(YOSBOOL ready)
    {
        (void)ready;
        return 1;
    }
    YOSBOOL SetDialogActive(YOSBOOL active)
    {
        (void)active;
        return 1;
    }
};
