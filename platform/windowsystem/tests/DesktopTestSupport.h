// For the scrolling and desktop tests: a window whose paint is a function,
// real input through the X server's test extension, and reads of what the
// server shows (the pointer's cursor, the tool-tip window).
#pragma once

#include <functional>
#include <string>

#include "WindowTestSupport.h"
#include "YDKWindow.h"
#include "ygs/YGSGraphics.h"

// After the test framework: Xlib's macros (None) clash with its names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <gdk/gdkx.h>
#undef None

namespace yoreltest
{
// A window that paints through `paint` (its graphics and dirty rectangle)
// and keeps the dirty rectangles. Made by the factory call given.
class PaintedWindow : public YDKWindow<YWSWindow>
{
public:
    using Painter = std::function<void(YGSGraphics*, const YOSRECT&)>;

    // Takes over the caller's reference to the window.
    explicit PaintedWindow(YWSWindow* window, Painter painter = nullptr) : paint(std::move(painter))
    {
        m_window.Attach(window);
        if (window != nullptr)
            window->AddCallback(m_pListener);
    }
    ~PaintedWindow() override
    {
        if (m_window.IsNull())
            return;
        if (!m_window->IsDestroyed())
        {
            m_window->RemoveCallback(m_pListener, 1);
            m_window->Destroy();
        }
    }
    YWSWindow* Window() const { return m_window; }

    void OnWindowDraw(YWSWindow*, YGSGraphics* graphics, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) override
    {
        const YOSRECT dirtyRect{float(left), float(top), float(right), float(bottom)};
        dirty.push_back(dirtyRect);
        if (paint && graphics != nullptr)
            paint(graphics, dirtyRect);
    }

    Painter paint;
    std::vector<YOSRECT> dirty;

private:
    YDKPtr<YWSWindow> m_window;
};

// A top-level of that colour at a place, shown and painted.
inline YWSWindow* MakeTopLevel(const wchar_t* title, float x, float y, float width, float height)
{
    YWSWindow* window = nullptr;
    EXPECT_TRUE(g_oWindowFactory->CreateWindow(title, x, y, width, height, 0x14000, 0, nullptr, &window));
    return window;
}

inline Display* XDisplay()
{
    return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

// Real input: the server sees it as a user's.
inline void FakeKey(KeySym symbol, bool press)
{
    XTestFakeKeyEvent(XDisplay(), XKeysymToKeycode(XDisplay(), symbol), press ? True : False, CurrentTime);
    XFlush(XDisplay());
}

inline void FakeButton(unsigned button, bool press)
{
    XTestFakeButtonEvent(XDisplay(), button, press ? True : False, CurrentTime);
    XFlush(XDisplay());
}

inline void FakeMove(int x, int y)
{
    XTestFakeMotionEvent(XDisplay(), -1, x, y, CurrentTime);
    XFlush(XDisplay());
}

// The hot spot and size of the cursor the pointer shows now.
struct ShownCursor
{
    int hotX = -1;
    int hotY = -1;
    int width = 0;
    int height = 0;
};

inline ShownCursor CursorShown()
{
    ShownCursor shown;
    static const bool negotiated = [] {
        int event = 0;
        int error = 0;
        int major = 4;
        int minor = 0;
        return XFixesQueryExtension(XDisplay(), &event, &error) && XFixesQueryVersion(XDisplay(), &major, &minor);
    }();
    if (!negotiated)
        return shown;
    if (XFixesCursorImage* image = XFixesGetCursorImage(XDisplay()))
    {
        shown = ShownCursor{image->xhot, image->yhot, image->width, image->height};
        XFree(image);
    }
    return shown;
}

inline void CollectLabels(GtkWidget* widget, std::string* text)
{
    if (GTK_IS_LABEL(widget))
        *text += gtk_label_get_text(GTK_LABEL(widget));
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(
            GTK_CONTAINER(widget), [](GtkWidget* child, gpointer data) { CollectLabels(child, static_cast<std::string*>(data)); },
            text);
}

// The text of the tool tip shown now, empty when none is.
inline std::string ShownToolTip()
{
    std::string text;
    GList* all = gtk_window_list_toplevels();
    for (GList* item = all; item != nullptr; item = item->next)
    {
        GtkWidget* window = GTK_WIDGET(item->data);
        const gchar* name = gtk_widget_get_name(window);
        if (name != nullptr && std::string(name) == "gtk-tooltip" && gtk_widget_get_mapped(window))
            CollectLabels(window, &text);
    }
    g_list_free(all);
    return text;
}

// A picture of one colour.
inline YDKPtr<YGSBitmapImage> SolidImage(uint32_t width, uint32_t height, uint32_t argb)
{
    std::vector<uint32_t> pixels(size_t(width) * height, argb);
    YDKPtr<YGSBitmapImage> image;
    EXPECT_TRUE(g_oGraphicsFactory->CreateBitmapImageFromData(width, height, pixels.data(), &image));
    return image;
}

inline std::vector<uint32_t> Pixels(YGSBitmapImage* image)
{
    std::vector<uint32_t> pixels(size_t(image->GetWidth()) * image->GetHeight());
    EXPECT_TRUE(image->GetPixelData(pixels.data()));
    return pixels;
}
} // namespace yoreltest
