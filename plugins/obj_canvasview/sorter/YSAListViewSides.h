// The two bases of a list-like view (page sorter, attachment list): the
// document manager's view and the selection manager's callback both have a
// Redraw of the same signature with different work, so each side's gets a
// name of its own.
#pragma once

#include "YOMSelectionManager.h"
#include "YOMView.h"

class YSAListViewSide : public YOMNeutralView
{
public:
    void Redraw() final { RedrawView(); }
    virtual void RedrawView() = 0;
};

class YSAListCallbackSide : public YOMSelectionManagerCallback
{
public:
    void Redraw() final { RedrawList(); }
    virtual void RedrawList() = 0;

protected:
    ~YSAListCallbackSide() = default;
};
