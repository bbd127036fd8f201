#include "RichTextLayout.h"

#include <pango/pangocairo.h>

void RichTextLayout::SetFontOptions(cairo_t* context, PangoLayout* layout, bool hinting)
{
    if (context == nullptr || layout == nullptr)
        return;
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_get_font_options(context, options);
    cairo_font_options_set_hint_metrics(options, hinting ? CAIRO_HINT_METRICS_ON : CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, hinting ? CAIRO_HINT_STYLE_FULL : CAIRO_HINT_STYLE_NONE);
    PangoContext* pangoContext = pango_layout_get_context(layout);
    pango_cairo_context_set_resolution(pangoContext, 96);
    pango_cairo_context_set_font_options(pangoContext, options);
    pango_layout_context_changed(layout);
    cairo_font_options_destroy(options);
}
