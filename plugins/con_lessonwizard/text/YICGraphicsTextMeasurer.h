// The wizard's text measuring over the graphics service: the sizes of texts
// from the graphics' own measuring, where a text may be cut from Pango's
// analysis of its characters (grapheme clusters: a letter with its combining
// marks, an emoji sequence). Used on the thread that owns the graphics.
#pragma once

#include "YDKPtr.h"
#include "YICLayoutFunctions.h"
#include "ygs/YGSGraphics.h"

class YICGraphicsTextMeasurer final : public YICTextMeasurer
{
public:
    // Holds the graphics (the wizard's displays use a 1 x 1 bitmap's).
    explicit YICGraphicsTextMeasurer(YGSGraphics* graphics) : m_oGraphics(graphics) {}

    void MeasureText(const wchar_t* text, const wchar_t* face, float size, uint32_t style, uint32_t flags,
                     float* width, float* height) override;
    // Every position for a text Pango cannot read (not Unicode).
    void GetCursorPositions(const wchar_t* text, std::vector<bool>& positions) override;

private:
    YDKPtr<YGSGraphics> m_oGraphics;
};
