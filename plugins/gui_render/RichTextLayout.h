// The layout of rich text on a cairo context with Pango. The drawing service
// also prepares its plain-text layouts here.
#pragma once

typedef struct _cairo cairo_t;
typedef struct _PangoLayout PangoLayout;

class RichTextLayout
{
public:
    // Prepares the layout's Pango context from the cairo context's font
    // options: hinted metrics and full hinting when hinting is on, neither
    // when it is off; 96 dots per inch, so that text measures the same on
    // every surface.
    static void SetFontOptions(cairo_t* context, PangoLayout* layout, bool hinting);
};
