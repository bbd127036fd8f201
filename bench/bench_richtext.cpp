// Rich text against Pango doing the nearest work in the same run:
//   ReadRtf   a 1 MB RTF document read into paragraph markup, against
//             pango_parse_markup of the paragraphs' markup;
//   WriteRtf  paragraph markup of the same document written as RTF (MB/s);
//   Draw      DrawRichText of a 20-paragraph document, against Pango laying
//             out and showing the same paragraphs' markup directly.
#include <benchmark/benchmark.h>

#include <pango/pangocairo.h>

#include <string>

#include "BenchGraphics.h"
#include "BenchRatio.h"
#include "RtfDocument.h"
#include "RtfReader.h"
#include "YDKPlatform.h"

namespace
{
// One paragraph of every kind of run; lists every third paragraph.
std::string Paragraph(int i)
{
    static const char* const kTypes[] = {"", " type='number1'", " type='bullet1' level='1'"};
    return std::string("<par") + kTypes[i % 3] +
           "><span font=\"DejaVu Sans 11\">Paragraph " + std::to_string(i) +
           " holds <b>bold</b>, <i>italic</i> and <u>underlined</u> words, <span color='#C00000'>a red "
           "run</span>, caf\xC3\xA9 cr\xC3\xA8me and a \xE2\x82\xAC sign, then plain text that goes on long enough "
           "to wrap in the page width.</span></par>";
}

std::string Markup(int paragraphs)
{
    std::string markup;
    for (int i = 0; i < paragraphs; ++i)
        markup += Paragraph(i);
    return markup;
}

std::string Rtf(const std::string& markup)
{
    RtfDocument document;
    document.FromMarkup(markup);
    std::string rtf;
    document.GetRtf(&rtf);
    return rtf;
}

// A document of about a megabyte of RTF.
const std::string& BigRtf()
{
    static const std::string rtf = [] {
        int paragraphs = 1000;
        std::string text = Rtf(Markup(paragraphs));
        paragraphs = static_cast<int>(paragraphs * (1024.0 * 1024.0 / text.size())) + 1;
        return Rtf(Markup(paragraphs));
    }();
    return rtf;
}

// The content of every par element, one Pango paragraph each.
std::string PangoMarkupOf(const std::string& markup)
{
    RtfDocument document;
    document.FromMarkup(markup);
    std::string joined;
    for (unsigned i = 0; i < document.GetParagraphCount(); ++i)
        joined += document.Paragraph(i).GetMarkup() + "\n";
    return joined;
}

void BM_ReadRtf(benchmark::State& state)
{
    const std::string& rtf = BigRtf();
    const std::string reference = PangoMarkupOf(RtfReader(rtf).markup);
    RunRatio(
        state, [&] { return !RtfReader(rtf).markup.empty(); },
        [&] {
            PangoAttrList* attributes = nullptr;
            char* text = nullptr;
            const bool ok = pango_parse_markup(reference.c_str(), -1, 0, &attributes, &text, nullptr, nullptr);
            if (ok)
            {
                pango_attr_list_unref(attributes);
                g_free(text);
            }
            return ok;
        });
    state.counters["rtf_bytes"] = static_cast<double>(rtf.size());
}

void BM_WriteRtf(benchmark::State& state)
{
    const std::string markup = RtfReader(BigRtf()).markup;
    size_t written = 0;
    for (auto _ : state)
    {
        RtfDocument document;
        document.FromMarkup(markup);
        std::string rtf;
        document.GetRtf(&rtf);
        written += rtf.size();
    }
    state.SetBytesProcessed(static_cast<int64_t>(written));
}


void BM_DrawRichText(benchmark::State& state)
{
    static BenchGraphics graphics;
    const std::string markup = Markup(20);
    const std::wstring rtf = YDKFromUTF8(Rtf(markup).c_str());
    RtfDocument document;
    document.FromMarkup(RtfReader(YDKToUTF8(rtf.c_str())).markup);
    std::vector<std::string> paragraphs;
    for (unsigned i = 0; i < document.GetParagraphCount(); ++i)
        paragraphs.push_back(document.Paragraph(i).GetListPrefix() + document.Paragraph(i).GetMarkup() + " ");
    YDKPtr<YGSOffScreenGraphics> page;
    graphics.factory->CreateOffScreenGraphics(800, 1200, &page);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 800, 1200);
    cairo_t* cr = cairo_create(surface);
    RunRatio(
        state,
        [&] {
            page->DrawRichText(rtf.c_str(), 0, 0, 800, 1200);
            return true;
        },
        [&] {
            double y = 0;
            for (const std::string& paragraph : paragraphs)
            {
                PangoLayout* layout = pango_cairo_create_layout(cr);
                pango_layout_set_markup(layout, paragraph.c_str(), -1);
                pango_layout_set_width(layout, 800 * PANGO_SCALE);
                pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
                cairo_move_to(cr, 0, y);
                pango_cairo_show_layout(cr, layout);
                int w = 0, h = 0;
                pango_layout_get_size(layout, &w, &h);
                y += static_cast<double>(h) / PANGO_SCALE;
                g_object_unref(layout);
            }
            return true;
        });
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
} // namespace

BENCHMARK(BM_ReadRtf)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_WriteRtf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawRichText)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK_MAIN();
