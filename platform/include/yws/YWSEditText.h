// The text and selection of a one-line edit, for owners that cut, copy and
// paste through it themselves. A layout's one-line EDIT answers it
// (QueryInterface); other windows do not. Positions count characters from
// the start. The edit also raises 176/1 when its caret or selection moves.
#pragma once

#include "YOSIds.h"
#include "YOSInterface.h"

class YOSString;

YOS_DEFINE_IID(YWSEditText, 0x04625918, 0x49BB, 0x484A, 0xB9, 0x49, 0xCF, 0x52, 0x3E, 0xB3, 0x3B, 0x01);

class YWSEditText : public YOSInterface
{
public:
    // start == end when nothing is selected (both the caret).
    virtual YOSBOOL GetTextSelection(int32_t* start, int32_t* end) = 0;
    // The characters from start up to end (-1: to the end).
    virtual YOSBOOL GetTextRange(int32_t start, int32_t end, YOSString** out) = 0;
    // The selection (or the caret's empty range) becomes the text; the
    // edit's limit cuts what does not fit. The caret ends after it.
    virtual YOSBOOL ReplaceSelection(const wchar_t* text) = 0;
};
