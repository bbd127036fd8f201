// The interchange format's shared tables and small functions: the colour
// keywords, file extensions and the growth of a bounding box.
#pragma once

#include <cstddef>
#include <cstdint>

#include "YDKString.h"

// Left, top, right, bottom.
struct YOSIWBRect
{
    float left;
    float top;
    float right;
    float bottom;
};

// A running bounding box; `set` is false until the first rectangle, so that
// a box left of or above the page keeps its extent.
struct YOSIWBBounds
{
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    bool set = false;
};

// The colour-name table: "undefinedfill" white, "undefinedstroke" and "none"
// black, and the 147 colour keywords of SVG 1.1; exact, case-sensitive
// names. Made once per process on first use; FillColorTable makes it early.
bool FillColorTable();
size_t YOSIWBColorTableSize();
bool YOSIWBLookupColorName(const wchar_t* name, uint8_t rgb[3]);

// The text after the last ".", lower-cased; empty without a dot.
YDKString GetFileExtension(const YDKString& name);

// Grows the box by the rectangle; the first rectangle sets it.
void ExtendBounds(const YOSIWBRect& rect, YOSIWBBounds* box);
