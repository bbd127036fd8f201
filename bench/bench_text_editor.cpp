// The in-place text editor: one character typed into a text object of about
// 2,000 characters of styled text until the repaint has ended (the style
// published to the text editor, the formatting bar refreshed, the echo come
// back), against the same character typed into a bare rich edit of the
// window system holding the same text at the same size. Samples alternate;
// "ratio" is our median against the reference's (goal <= 1.3x).
#include <benchmark/benchmark.h>

#include <gtk/gtk.h>

#include <string>

#include "BenchPageView.h"
#include "BenchTyping.h"
#include "BenchWindowSystem.h"
#include "YOMTextEditorImpl.h"
#include "YSAPageViewInterfaces.h"
#include "text/YSATextControlWindowImpl.h"
#include "text/YSATextObjectEditorWindowImpl.h"
#include "yws/YWSControlWindows.h"

namespace
{
using namespace benchwindows;
using namespace benchtyping;

constexpr int kTurns = 200;
constexpr float kWidth = 500, kHeight = 400;
// Where both edits show the line typed into.
constexpr int kCaret = 300;

// The text view of a top-level window's tree.
GtkWidget* TextViewIn(GtkWidget* widget)
{
    if (widget == nullptr || GTK_IS_TEXT_VIEW(widget))
        return widget;
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(widget))
    {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* item = children; item != nullptr && found == nullptr; item = item->next)
            found = TextViewIn(GTK_WIDGET(item->data));
        g_list_free(children);
    }
    return found;
}

GtkWidget* TopLevelTitled(const char* title)
{
    GtkWidget* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* item = all; item != nullptr; item = item->next)
    {
        const gchar* text = gtk_window_get_title(GTK_WINDOW(item->data));
        if (text != nullptr && std::string(text) == title)
            found = GTK_WIDGET(item->data);
    }
    g_list_free(all);
    return found;
}

// The page view's side: the zoom, and nothing to do on the editor's news.
class Notify final : public YSATextObjectEditorNotify
{
public:
    bool GetViewTransform(uint32_t, YOSTransform** out) override { return g_oGeometryFactory->CreateTransform(out); }
    uint32_t OnTextEditorChanged() override { return 0; }
    void OnTextEditorDone() override {}
    void OnTextEditorFramePressed(uint32_t, float, float) override {}
    void OnTextEditorHandlePressed(uint32_t, uint32_t, float, float) override {}
};

void BM_TextEditorKeystroke(benchmark::State& state)
{
    benchpageview::Fixture fixture;
    // The object view's archive, for the formatting bar's layout.
    YDKPtr<YOSResource> archive;
    YDKPtr<YOSResourceProperty> windows;
    if (g_oResourceFactory->OpenResource(L"obj_canvasview.yrf", L"resource.xml", &archive) && !archive.IsNull() &&
        archive->GetProperty(L"WINDOWTABLE", &windows) && !windows.IsNull())
        windows.QueryInterface(g_oWindowTable);
    YOMGlobals().textEditor.Attach(new YOMTextEditorImpl());
    YOMSetTextControlFactory(&YSACreateTextControlWindow);
    {
        const std::wstring rtf = StyledRtf(25, 12);
        // 25 paragraphs of 12 words: about 2,000 characters.
        YDKPtr<YOMObject> text;
        fixture.objects->CreateText(nullptr, 10, 10, 10 + kWidth, 10 + kHeight, 0.0f, 0xFF000000u, 0, YOM_COLOR_NONE,
                                    255, rtf.c_str(), &text);
        YDKPtr<YOMPage> page;
        fixture.empty->GetCurrentPage(&page);
        YDKPtr<YOMObject> layer;
        page->GetActiveChild(&layer);
        layer->AppendChild(text);

        YDKPtr<YWSWindow> ourTop, canvas, referenceTop;
        g_oWindowFactory->CreateWindow(L"Bench text editor", 0, 60, kWidth + 60, kHeight + 60, 0, 0, nullptr, &ourTop);
        g_oWindowFactory->CreateWindow(L"CANVAS", 0, 0, kWidth + 60, kHeight + 60, 0x5002, 0, ourTop, &canvas);
        ourTop->Show(1);
        Notify notify;
        YDKPtr<YSATextObjectEditorWindowImpl> editor;
        editor.Attach(YSATextObjectEditorWindowImpl::Create(text, canvas, 0xFF000000u, 0xFFFFFFFFu, &notify, nullptr));
        YDKPtr<YWSWindow> frame;
        editor->GetFrame(&frame);
        frame->Move(10, 10);
        frame->Show(1);

        g_oWindowFactory->CreateWindow(L"Bench rich edit", kWidth + 80, 60, kWidth + 60, kHeight + 60, 0, 0, nullptr,
                                       &referenceTop);
        YDKPtr<YWSRichEditWindow> bare;
        g_oWindowFactory->CreateRichEdit(L"WINDOW_EDIT", 14, 14, kWidth, kHeight, 0x20001002, 0, referenceTop,
                                         rtf.c_str(), nullptr, &bare);
        referenceTop->Show(1);
        Settle();
        GtkWidget* ours = TextViewIn(TopLevelTitled("Bench text editor"));
        GtkWidget* reference = TextViewIn(TopLevelTitled("Bench rich edit"));
        editor->GetEdit()->SetSelection(kCaret, kCaret);
        bare->SetSelection(kCaret, kCaret);
        Settle();
        Samples samples;
        for (auto _ : state)
        {
            if (ours == nullptr || reference == nullptr)
            {
                state.SkipWithError("no text views");
                break;
            }
            for (int i = 0; i < kTurns; ++i)
            {
                samples.reference.push_back(Timed([&] { Type(reference, i); }));
                samples.ours.push_back(Timed([&] { Type(ours, i); }));
            }
        }
        Report(state, samples);
        frame->Show(0);
        editor.Release();
        bare->Destroy();
        referenceTop->Destroy();
        ourTop->Destroy();
        Settle();
    }
    YOMSetTextControlFactory(nullptr);
    YOMGlobals().textEditor->EndEdit();
    YOMGlobals().textEditor.Release();
    g_oWindowTable.Release();
}

BENCHMARK(BM_TextEditorKeystroke)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return benchwindows::Main(argc, argv);
}
