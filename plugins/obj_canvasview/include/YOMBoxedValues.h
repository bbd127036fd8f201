// Values the object view boxes to copy between pages: a page transition
// compares by its seven words, bit for bit, like the other boxed records of
// the view (its float words would make a field-wise order disagree with
// "the same bytes").
#pragma once

#include "YDKObject.h"
#include "yom/YOMObjectModel.h"

inline int32_t YDKBoxCompare(const YOM_TRANSITION& a, const YOM_TRANSITION& b)
{
    return YDKCompareBytes(&a, &b, sizeof(YOM_TRANSITION));
}

typedef YDKObject<YOM_TRANSITION> YOMBoxedTransition;
