// Fitting for the wizard's displays and pages: a page object scaled into a
// rectangle, a rectangle inset, and an item's text broken into the lines of
// a small cell or shortened to a width with an ellipsis.
//
// The text functions measure through a measurer, so the engine needs no
// graphics: the plug-in's measurer asks the graphics and Pango, a test's
// answers from a table. Cuts fall only on the measurer's cursor positions,
// so no character loses its combining marks and no emoji sequence is split.
// All of it runs on the caller's thread; the transforms come from the
// geometry factory bound by the kit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "YDKString.h"
#include "YOSGeometry.h"

class YOMObject;

class YICTextMeasurer
{
public:
    virtual ~YICTextMeasurer() {}
    // The width and height the text takes in the font, as the graphics'
    // text measuring answers them (layout flags 0, `flags` as alignment).
    virtual void MeasureText(const wchar_t* text, const wchar_t* face, float size, uint32_t style, uint32_t flags,
                             float* width, float* height) = 0;
    // One entry per position from 0 to the text's length: true where the
    // text may be cut, between two user-perceived characters (and at both
    // ends).
    virtual void GetCursorPositions(const wchar_t* text, std::vector<bool>& positions) = 0;
};

// The ellipsis that shortened texts end in.
constexpr wchar_t YIC_ELLIPSIS = 0x2026;

// Shortens the text until it is narrower than the width: the last
// characters go and an ellipsis takes their place. Ends at the ellipsis
// alone when even that is too wide, and at the empty text for a width of at
// most 0; never more passes than the text has characters.
void YICShortenTextToWidth(YICTextMeasurer* measurer, std::wstring& text, float maxWidth, const wchar_t* face,
                           float size, uint32_t style, uint32_t flags);
// The text in lines (separated by line feeds, none at the end) that fit the
// rectangle less the margin: words are kept together while they fit, a word
// wider than the cell ends in an ellipsis, and when words are left over the
// last line that fits ends in one. A text narrower than the cell comes back
// as it is.
std::wstring YICWrapText(YICTextMeasurer* measurer, const std::wstring& text, const YOSRECT& rect,
                         const wchar_t* face, float size, uint32_t style, uint32_t flags, int32_t margin);

inline void YICShortenTextToWidth(YICTextMeasurer* measurer, YDKString& text, float maxWidth, const wchar_t* face,
                                  float size, uint32_t style, uint32_t flags)
{
    std::wstring shortened(text.GetBuffer());
    YICShortenTextToWidth(measurer, shortened, maxWidth, face, size, style, flags);
    text = YDKString(shortened.c_str());
}
inline YDKString YICWrapText(YICTextMeasurer* measurer, const YDKString& text, const YOSRECT& rect,
                             const wchar_t* face, float size, uint32_t style, uint32_t flags, int32_t margin)
{
    return YDKString(YICWrapText(measurer, std::wstring(text.GetBuffer()), rect, face, size, style, flags, margin)
                         .c_str());
}

// The transform that scales the source uniformly to fill the destination
// along its tighter axis and centres it along the other (the offset taken
// down to a whole number): a source point p goes to p * s + (tx, ty). The
// destination's extent counts both edges, the source's does not. A source
// of no width or height, or one that is not finite, has no scale: the
// identity moved to the destination's top-left, and false. Null and false
// when the geometry factory makes no transform.
YOSBOOL YICCreateFitTransform(const YOSRECT& source, const YOSRECT& destination, YOSTransform** out);
// The transform that fits the object's bounds into the rectangle, as
// YICCreateFitTransform answers it; false without an object.
YOSBOOL YICFitObjectTransform(YOSTransform** out, YOMObject* object, const YOSRECT& destination);
// Left and top 3 inwards, right and bottom 3 inwards.
YOSRECT YICDeflateRect(const YOSRECT& rect);
