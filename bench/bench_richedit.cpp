// The rich edit against a plain GtkTextView holding the same tagged text,
// in the same run, on an X server of its own when there is no display:
//   RichEditKeystroke  one character typed into 2,000 characters of styled
//                      text until the repaint has ended;
//   RichEditSetText    SetRichText of 200 styled paragraphs until the first
//                      paint has ended, against filling the plain view
//                      with the text and its tags directly.
// Samples alternate; "ratio" is our median against the reference's.
#include <benchmark/benchmark.h>

#include <gtk/gtk.h>

#include <string>

#include "BenchTyping.h"
#include "BenchWindowSystem.h"
#include "yws/YWSControlWindows.h"

namespace
{
using namespace benchwindows;
using namespace benchtyping;

constexpr int kTurns = 200;
constexpr int kSetTurns = 20;
// Typing goes where both views show the line: the plain view is 400 pixels
// tall, so a line further down would cost it no repaint at all.
constexpr int kCaret = 300;

// The same text with the same kinds of tags, straight into a buffer.
void FillPlain(GtkTextBuffer* buffer, int paragraphs, int wordsPerParagraph)
{
    gtk_text_buffer_set_text(buffer, "", 0);
    GtkTextTagTable* table = gtk_text_buffer_get_tag_table(buffer);
    GtkTextTag* base = gtk_text_tag_table_lookup(table, "base");
    if (base == nullptr)
    {
        base = gtk_text_buffer_create_tag(buffer, "base", "family", "DejaVu Sans", "size", 12 * PANGO_SCALE, nullptr);
        gtk_text_buffer_create_tag(buffer, "bold", "weight", PANGO_WEIGHT_BOLD, nullptr);
        gtk_text_buffer_create_tag(buffer, "red", "foreground", "#C80000", nullptr);
    }
    GtkTextIter end;
    for (int p = 0; p < paragraphs; ++p)
    {
        for (int w = 0; w < wordsPerParagraph; ++w)
        {
            const std::string word = "word" + std::to_string(w) + " ";
            gtk_text_buffer_get_end_iter(buffer, &end);
            if (w % 3 == 0 && w % 5 == 0)
                gtk_text_buffer_insert_with_tags_by_name(buffer, &end, word.c_str(), -1, "base", "bold", "red", nullptr);
            else if (w % 3 == 0)
                gtk_text_buffer_insert_with_tags_by_name(buffer, &end, word.c_str(), -1, "base", "bold", nullptr);
            else if (w % 5 == 0)
                gtk_text_buffer_insert_with_tags_by_name(buffer, &end, word.c_str(), -1, "base", "red", nullptr);
            else
                gtk_text_buffer_insert_with_tags_by_name(buffer, &end, word.c_str(), -1, "base", nullptr);
        }
        gtk_text_buffer_get_end_iter(buffer, &end);
        gtk_text_buffer_insert(buffer, &end, "\n", 1);
    }
}

struct Views
{
    explicit Views(const std::wstring& rtf)
    {
        System();
        plainWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_move(GTK_WINDOW(plainWindow), 0, 0);
        plain = gtk_text_view_new();
        gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(plain), GTK_WRAP_WORD_CHAR);
        gtk_widget_set_size_request(plain, 500, 400);
        gtk_container_add(GTK_CONTAINER(plainWindow), plain);
        gtk_widget_show_all(plainWindow);
        g_oWindowFactory->CreateWindow(L"Bench rich edit", 520, 0, 520, 420, 0, 0, nullptr, &top);
        g_oWindowFactory->CreateRichEdit(L"WINDOW_EDIT", 0, 0, 500, 400, 0x20001002, 0, top, rtf.c_str(), nullptr,
                                         &edit);
        top->Show(1);
        Settle();
        // The rich edit's own text view, for typing as GTK's input method does.
        GList* all = gtk_window_list_toplevels();
        for (GList* item = all; item != nullptr; item = item->next)
        {
            const gchar* title = gtk_window_get_title(GTK_WINDOW(item->data));
            if (title != nullptr && std::string(title) == "Bench rich edit")
                ours = gtk_bin_get_child(GTK_BIN(item->data));
        }
        g_list_free(all);
        while (ours != nullptr && !GTK_IS_TEXT_VIEW(ours) && GTK_IS_CONTAINER(ours))
        {
            GList* children = gtk_container_get_children(GTK_CONTAINER(ours));
            ours = children != nullptr ? GTK_WIDGET(children->data) : nullptr;
            g_list_free(children);
        }
    }
    ~Views()
    {
        edit->Release();
        top->Destroy();
        top->Release();
        gtk_widget_destroy(plainWindow);
        Settle();
    }
    GtkWidget* plainWindow = nullptr;
    GtkWidget* plain = nullptr;
    GtkWidget* ours = nullptr;
    YWSWindow* top = nullptr;
    YWSRichEditWindow* edit = nullptr;
};

void BM_RichEditKeystroke(benchmark::State& state)
{
    // 25 paragraphs of 12 words: about 2,000 characters.
    Views views(StyledRtf(25, 12));
    FillPlain(gtk_text_view_get_buffer(GTK_TEXT_VIEW(views.plain)), 25, 12);
    views.edit->SetSelection(kCaret, kCaret);
    GtkTextIter middle;
    gtk_text_buffer_get_iter_at_offset(gtk_text_view_get_buffer(GTK_TEXT_VIEW(views.plain)), &middle, kCaret);
    gtk_text_buffer_place_cursor(gtk_text_view_get_buffer(GTK_TEXT_VIEW(views.plain)), &middle);
    Settle();
    Samples samples;
    for (auto _ : state)
        for (int i = 0; i < kTurns; ++i)
        {
            samples.reference.push_back(Timed([&] { Type(views.plain, i); }));
            samples.ours.push_back(Timed([&] { Type(views.ours, i); }));
        }
    Report(state, samples);
}

void BM_RichEditSetText(benchmark::State& state)
{
    const std::wstring rtf = StyledRtf(200, 12);
    Views views(L"");
    Samples samples;
    for (auto _ : state)
        for (int i = 0; i < kSetTurns; ++i)
        {
            samples.reference.push_back(
                Timed([&] { FillPlain(gtk_text_view_get_buffer(GTK_TEXT_VIEW(views.plain)), 200, 12); }));
            samples.ours.push_back(Timed([&] { views.edit->SetRichText(rtf.c_str()); }));
        }
    Report(state, samples);
}

BENCHMARK(BM_RichEditKeystroke)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RichEditSetText)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return benchwindows::Main(argc, argv);
}
