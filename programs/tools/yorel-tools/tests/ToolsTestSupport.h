// What the toolbox's tests in this process share: a tool set that records
// what a toolbox asks of it and reports tool and mode changes only when the
// test says so, an interactive system whose display monitor the test sets,
// and the kit bound to the tools program's own archive on the real window
// system.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <type_traits>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "YDKCounted.h"
#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKServices.h"
#include "YOMObjectView.h"
#include "YSAToolsGlobals.h"
#include "YSAToolsWindow.h"
#include "YSAToolsWindowManager.h"
#include "YorelInteractiveDouble.h"
#include "yis/YISManager.h"

namespace toolstest
{
// A tool set whose tool and mode change only through the test: SetTool and
// SetMode are recorded; Report makes a value current and posts its event.
class RecordingTools final : public YDKCounted<YOMEditorTools>
{
public:
    explicit RecordingTools(uint32_t uid, uint32_t tool = 0x200001, uint32_t mode = 0xFFFFFFFF)
        : m_nUid(uid), m_nTool(tool), m_nMode(mode)
    {
        g_oEventFactory->CreateEventSource(static_cast<YOMEditorTools*>(this), nullptr, &m_source);
        m_nEventType = g_oEventFactory->RegisterEventType(&YOM_EVENT_TYPE_EDITOR_TOOLS);
    }

    std::vector<uint32_t> toolsAsked;
    std::vector<uint32_t> modesAsked;
    std::vector<int32_t> commandsSent;

    // A tool's drawing properties: those of its mask it has.
    struct Properties
    {
        uint32_t mask = 0;
        float width = 0;
        uint32_t line = 0;
        uint32_t fill = 0;
        uint32_t style = 0;
        uint8_t alpha = 255;
    };
    std::map<uint32_t, Properties> properties; // by tool
    Properties selection;                     // mask: what the selection has
    uint32_t selectionFlags = 0;              // the properties of one value
    // Every property set, "what=value" in the order asked; "style ..." for
    // the selection's.
    std::vector<std::wstring> propertiesSet;

    void ReportStyle() { Post(YOM_EDITOR_TOOLS_EVENT_STYLE, this); }
    void ReportProperties() { Post(YOM_EDITOR_TOOLS_EVENT_PROPERTIES, this); }

    // The tool set's tool becomes `tool` and its event goes out; `from`
    // names the tool set the event says it comes from (this one when null).
    void ReportTool(uint32_t tool, YOMEditorTools* from = nullptr)
    {
        m_nTool = tool;
        Post(YOM_EDITOR_TOOLS_EVENT_TOOL, from != nullptr ? from : this);
    }
    // The tool changes without a word.
    void SetCurrentTool(uint32_t tool) { m_nTool = tool; }
    void ReportMode(uint32_t mode)
    {
        m_nMode = mode;
        Post(YOM_EDITOR_TOOLS_EVENT_MODE, this);
    }
    void Post(uint32_t code, YOMEditorTools* from)
    {
        YOS_EVENT_RECORD record{};
        record.size = YOS_EVENT_RECORD_LONG_SIZE;
        record.id = YOSMakeEventId(m_nEventType, 0, code);
        record.sender = m_source.Get();
        record.senderAccessor = &YOSEventValueAccessor;
        record.data = static_cast<YOSInterface*>(from);
        record.dataAccessor = &YOSEventValueAccessor;
        YDKPtr<YOSEvent> event;
        if (g_oEventFactory->CreateEvent(&record, &event))
            m_source->Post(event);
    }

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        if (out == nullptr)
            return 0;
        *out = nullptr;
        if (!YOSIsEqualId(id, IID_YOMEditorTools) && !YOSIsEqualId(id, IID_YOMEditor) &&
            !YOSIsEqualId(id, IID_YOSInterface))
            return 0;
        Retain();
        *out = static_cast<YOMEditorTools*>(this);
        return 1;
    }
    YOSBOOL AddListener(YOSEventListener*) override { return 0; }
    YOSBOOL RemoveListener(YOSEventListener*) override { return 0; }
    YOSBOOL HasListener(YOSEventListener*) override { return 0; }
    uint32_t GetStyleMask() override { return selection.mask; }
    uint32_t GetStyleFlags() override { return selectionFlags; }
    float GetStyleLineWidth() override { return selection.width; }
    uint32_t GetStyleLineColor() override { return selection.line; }
    uint32_t GetStyleLineStyle() override { return selection.style; }
    uint32_t GetStyleArrowStyle() override { return 0; }
    void SetStyleLineWidth(float width) override { StyleSet(0x1, L"width", width, selection.width); }
    void SetStyleLineColor(uint32_t color) override { StyleSet(0x2, L"line", color, selection.line); }
    void SetStyleLineStyle(uint32_t style) override { StyleSet(0x4, L"linestyle", style, selection.style); }
    void SetStyleArrowStyle(uint32_t) override {}
    uint32_t GetStyleFillColor() override { return selection.fill; }
    void SetStyleFillColor(uint32_t color) override { StyleSet(0x10, L"fill", color, selection.fill); }
    uint8_t GetStyleTransparency() override { return selection.alpha; }
    void SetStyleTransparency(uint8_t alpha) override { StyleSet(0x20, L"alpha", alpha, selection.alpha); }
    YOSBOOL GetFontFace(YOSString** out) override
    {
        *out = nullptr;
        return 0;
    }
    float GetFontSize() override { return 0; }
    uint32_t GetTextColor() override { return 0; }
    uint32_t GetTextStyle() override { return 0; }
    uint32_t GetTextStyleMask() override { return 0; }
    int32_t GetTextAlignment() override { return 0; }
    int32_t GetBullet() override { return 0; }
    void SetFontFace(const wchar_t*) override {}
    void SetFontSize(float) override {}
    void SetTextColor(uint32_t) override {}
    void SetTextStyle(uint32_t, uint32_t) override {}
    void SetTextAlignment(int32_t) override {}
    void SetBullet(int32_t) override {}
    uint32_t GetUID() override { return m_nUid; }

    void SetTool(uint32_t tool) override { toolsAsked.push_back(tool); }
    uint32_t GetTool(YOMToolObject**) override { return m_nTool; }
    uint32_t CreateToolObject(YOMToolObject** out) override
    {
        *out = nullptr;
        return 0;
    }
    void SetLineWidth(uint32_t tool, float width) override { ToolSet(tool, L"width", width, &Properties::width); }
    void SetLineColor(uint32_t tool, uint32_t color) override { ToolSet(tool, L"line", color, &Properties::line); }
    void SetLineStyle(uint32_t tool, uint32_t style) override
    {
        ToolSet(tool, L"linestyle", style, &Properties::style);
    }
    void SetArrowStyle(uint32_t, uint32_t) override {}
    void SetFillColor(uint32_t tool, uint32_t color) override { ToolSet(tool, L"fill", color, &Properties::fill); }
    void SetTransparency(uint32_t tool, uint8_t alpha) override { ToolSet(tool, L"alpha", alpha, &Properties::alpha); }
    void SetToolProperties(uint32_t, uint32_t, float, uint32_t, uint32_t, uint32_t, uint32_t, uint8_t) override {}
    YOSBOOL GetLineWidth(uint32_t tool, float* out) override { return ToolGet(tool, 0x1, &Properties::width, out); }
    YOSBOOL GetLineColor(uint32_t tool, uint32_t* out) override { return ToolGet(tool, 0x2, &Properties::line, out); }
    YOSBOOL GetLineStyle(uint32_t tool, uint32_t* out) override
    {
        return ToolGet(tool, 0x4, &Properties::style, out);
    }
    YOSBOOL GetArrowStyle(uint32_t, uint32_t*) override { return 0; }
    YOSBOOL GetFillColor(uint32_t tool, uint32_t* out) override { return ToolGet(tool, 0x10, &Properties::fill, out); }
    YOSBOOL GetTransparency(uint32_t tool, uint8_t* out) override
    {
        return ToolGet(tool, 0x20, &Properties::alpha, out);
    }
    void SendCommand(int32_t command, const wchar_t*) override { commandsSent.push_back(command); }
    void SetStyle(uint32_t, uint32_t, float, uint32_t, uint32_t, uint32_t, uint32_t, uint8_t) override {}
    YOSBOOL GetEventSource(YOSEventSource** out) override
    {
        *out = m_source.Get();
        if (*out != nullptr)
            (*out)->Retain();
        return *out != nullptr ? 1 : 0;
    }
    void ChangeMode(uint32_t set, uint32_t clear) override { SetMode((m_nMode | set) & ~clear); }
    void SetMode(uint32_t mode) override { modesAsked.push_back(mode); }
    uint32_t GetMode() override { return m_nMode; }

private:
    template <class T> static std::wstring Text(T value)
    {
        if constexpr (std::is_floating_point_v<T>)
            return std::to_wstring(value);
        else
            return std::to_wstring(static_cast<unsigned long>(value));
    }
    template <class T> void StyleSet(uint32_t bit, const wchar_t* what, T value, T& field)
    {
        field = value;
        selectionFlags |= bit;
        propertiesSet.push_back(std::wstring(L"style ") + what + L"=" + Text(value));
    }
    template <class T> void ToolSet(uint32_t tool, const wchar_t* what, T value, T Properties::*field)
    {
        properties[tool == 0xFFFFFFFFu ? m_nTool : tool].*field = value;
        propertiesSet.push_back(std::wstring(what) + L"=" + Text(value));
    }
    template <class T> YOSBOOL ToolGet(uint32_t tool, uint32_t bit, T Properties::*field, T* out)
    {
        const auto found = properties.find(tool == 0xFFFFFFFFu ? m_nTool : tool);
        if (found == properties.end() || (found->second.mask & bit) == 0)
            return 0;
        *out = found->second.*field;
        return 1;
    }

    uint32_t m_nUid;
    uint32_t m_nTool;
    uint32_t m_nMode;
    uint32_t m_nEventType = 0;
    YDKPtr<YOSEventSource> m_source;
};

// An interactive system that is off, on the display monitor the test sets.
class FakeInteractive final : public yoreldouble::InteractiveManager
{
public:
    int32_t display = -1;
    // What the toolbox asks: modes set, Enable's words, calibrations.
    uint8_t mode = YIS_MODE_PRIMARY_BUTTON;
    bool enabled = false;
    YOSBOOL enableAnswer = 0;
    std::vector<uint32_t> modesSet;
    std::vector<bool> enables;
    int calibrations = 0;
    YOSBOOL Enable(YOSBOOL on) override
    {
        enables.push_back(on != 0);
        return enableAnswer;
    }
    uint8_t GetMode() override { return mode; }
    YOSBOOL SetMode(uint8_t value) override
    {
        modesSet.push_back(value);
        return 0;
    }
    int32_t GetDisplay() override { return display; }
    YOSBOOL IsEnabled() override { return enabled ? 1 : 0; }
    YOSBOOL Calibrate() override
    {
        ++calibrations;
        return 1;
    }
};

// The window system with the core's services running, so that event hosts
// carry the tool sets' events to the toolboxes.
inline yoreltest::WindowSystemServices ToolsServices()
{
    yoreltest::WindowSystemServices services;
    services.runFlags = YOS_CORE_RUN_SERVICES;
    return services;
}

// The kit bound to the tools program's archive as its start binds it, the
// event types registered, a fake interactive system and a recorder in place
// of the program's shutdown.
class ToolsArchiveEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(YDKBindCoreServices(yoreltest::Process().core->Root(), L"app_tools.yrf"));
        ASSERT_TRUE(LoadWindowSystemFacility());
        ASSERT_TRUE(LoadImageTableFacility());
        ASSERT_FALSE(g_oWindowTable.IsNull());
        ASSERT_TRUE(YDKEventManager::InitializeMessages());
        ASSERT_TRUE(YSARegisterToolsEventTypes());
        YSA_TOOLS_STATE& state = YSAToolsState();
        state.interactiveManager.Attach(new FakeInteractive());
        state.shutdown = [] { ++Shutdowns(); };
    }
    void TearDown() override
    {
        YSA_TOOLS_STATE& state = YSAToolsState();
        state.interactiveManager.Release();
        state.editorToolsManager.Release();
        state.shutdown = nullptr;
        YDKEventManager::UninitializeMessages();
        UnloadWindowSystemFacility();
        UnloadImageTableFacility();
        g_oStringTable.Release();
        g_oResource.Release();
    }
    static int& Shutdowns()
    {
        static int count = 0;
        return count;
    }
};

inline FakeInteractive* Interactive()
{
    return static_cast<FakeInteractive*>(YSAToolsState().interactiveManager.Get());
}

inline uint16_t Item(const wchar_t* name)
{
    return g_oWindowTable->GetItemId(name);
}

// The GTK top-level of the one shown toolbox (a utility window), or null.
inline GtkWidget* ToolboxShell()
{
    GList* all = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* entry = all; entry != nullptr && found == nullptr; entry = entry->next)
    {
        GtkWidget* widget = GTK_WIDGET(entry->data);
        if (GTK_IS_WINDOW(widget) && gtk_widget_get_visible(widget) &&
            gtk_window_get_type_hint(GTK_WINDOW(widget)) == GDK_WINDOW_TYPE_HINT_UTILITY)
            found = widget;
    }
    g_list_free(all);
    return found;
}
// Whether the top-level has painted its content on the screen: a window
// just mapped shows only its one background colour until its widgets draw.
inline bool ShowsContent(GtkWidget* window)
{
    GdkWindow* gdkWindow = gtk_widget_get_window(window);
    if (gdkWindow == nullptr || !gtk_widget_get_mapped(window))
        return false;
    gint x = 0, y = 0;
    gdk_window_get_origin(gdkWindow, &x, &y);
    const int width = gdk_window_get_width(gdkWindow), height = gdk_window_get_height(gdkWindow);
    gdk_flush();
    GdkPixbuf* shot =
        gdk_pixbuf_get_from_drawable(nullptr, gdk_get_default_root_window(), nullptr, x, y, 0, 0, width, height);
    if (shot == nullptr)
        return false;
    const int channels = gdk_pixbuf_get_n_channels(shot), stride = gdk_pixbuf_get_rowstride(shot);
    const guchar* pixels = gdk_pixbuf_get_pixels(shot);
    bool varied = false;
    for (int row = 0; row < height && !varied; ++row)
        for (int column = 0; column < width && !varied; ++column)
        {
            const guchar* p = pixels + row * stride + column * channels;
            varied = p[0] != pixels[0] || p[1] != pixels[1] || p[2] != pixels[2];
        }
    g_object_unref(shot);
    return varied;
}

// Runs `act` once the next modal window of this process has mapped, while
// the toolbox's modal run waits.
inline void WhenModalShows(std::function<void(GtkWindow*)> act)
{
    struct Pending
    {
        std::function<void(GtkWindow*)> act;
        int ticks = 0;
    };
    g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
            Pending* pending = static_cast<Pending*>(data);
            GList* all = gtk_window_list_toplevels();
            GtkWindow* modal = nullptr;
            for (GList* item = all; item != nullptr; item = item->next)
                if (gtk_window_get_modal(GTK_WINDOW(item->data)) && gtk_widget_get_mapped(GTK_WIDGET(item->data)))
                    modal = GTK_WINDOW(item->data);
            g_list_free(all);
            if (modal == nullptr && ++pending->ticks < 500)
                return TRUE;
            if (modal != nullptr)
                pending->act(modal);
            delete pending;
            return FALSE;
        },
        new Pending{std::move(act)});
}

} // namespace toolstest
