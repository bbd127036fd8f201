// The student views in the test process on the test's X server: a core
// that loads the object model, the object view and the tablet device
// system from the staged installation, the kit bound to the collaboration's
// archive, lessons written as .ink files, and the records a tablet's
// transport posts on a device's source.
#pragma once

#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "PadPen.h"
#include "WindowTestSupport.h"
#include "YBSFakeTablets.h"
#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YDKUtils.h"
#include "YOMDocumentManager.h"
#include "YOMObjectView.h"
#include "YSAStudentToolsWindow.h"
#include "YSAStudentWindow.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMObjectModel.h"

namespace coteachtest
{
// Hosts student windows on a real X display with fake tablets behind them. The services listed
// here are loaded by the core first; ArchiveEnvironment then binds the archive and fills the
// global resource pointers that the windows draw on. Lessons are built in memory from layer to
// page to document and saved as files, and StudentWindowTest opens its windows on those files.
// Input arrives either through xdotool or as records posted on a device's event source, so a test
// pumps the GTK loop before it looks at the outcome.
inline yoreltest::WindowSystemServices Services()
{
    yoreltest::WindowSystemServices services;
    services.services = {IID_YOMCanvasViewFactory, IID_YOMObjectFactory, IID_YOMSerializerManager,
                         IID_YTDDeviceFactory};
    services.runFlags = YOS_CORE_RUN_SERVICES;
    return services;
}

// After the window system's environment: the kit takes the collaboration's
// archive, as the plug-in's module binds it.
class ArchiveEnvironment : public ::testing::Environment
{
public:
    // An ASSERT that fails returns from SetUp at once, so the later steps do not run on a
    // half-bound kit.
    void SetUp() override
    {
        ASSERT_TRUE(YDKBindCoreServices(yoreltest::Process().core->Root(), L"aps_coteach.yrf"));
        ASSERT_TRUE(LoadWindowSystemFacility());
        ASSERT_TRUE(LoadImageTableFacility());
        ASSERT_TRUE(YDKEventManager::InitializeMessages());
    }
    // googletest tears environments down in reverse order of registration, so this one, added
    // after the window system's, still runs with the core alive. The two global pointers are
    // released here for that reason and not left to static destruction.
    void TearDown() override
    {
        YDKEventManager::UninitializeMessages();
        UnloadWindowSystemFacility();
        UnloadImageTableFacility();
        g_oStringTable.Release();
        g_oResource.Release();
    }
};

// The pointer as a person moves it, through xdotool.
inline bool Xdotool(const std::string& arguments)
{
    // The shell runs the line, so one call can chain steps such as "mousemove 5 300 click 1". It
    // returns when xdotool has exited, but GTK handles the events only once its loop is pumped.
    return std::system(("xdotool " + arguments).c_str()) == 0;
}

// A point of the window's client area on the screen.
inline YOSPOINT OnScreen(YWSWindow* window, float x, float y)
{
    YOSPOINT point = {x, y};
    g_oWindowSystem->ClientToScreen(window, &point);
    return point;
}

inline std::string At(const YOSPOINT& point)
{
    // Fractions are cut off, since xdotool takes whole pixels: {512.5, 20} becomes "512 20".
    return std::to_string(static_cast<int>(point.x)) + " " + std::to_string(static_cast<int>(point.y));
}

inline bool FileExists(const std::wstring& path)
{
    struct stat status{};
    return ::stat(YDKToUTF8(path.c_str()).c_str(), &status) == 0;
}

inline YDKPtr<YOMObjectFactory> ObjectFactory()
{
    // The result of GetInterface is not looked at; a caller tests the pointer with IsNull, as
    // WriteLesson does.
    YDKPtr<YOMObjectFactory> factory;
    g_oRoot->GetInterface(IID_YOMObjectFactory, factory.Receive());
    return factory;
}

// Keeps the order of the items. List({}) gives an empty list object, which is how WriteLesson
// makes a layer without strokes.
inline YDKPtr<YOSList> List(std::initializer_list<YOSInterface*> items)
{
    YDKPtr<YOSList> list;
    g_oObjectFactory->CreateList(&list);
    for (YOSInterface* item : items)
        list->AddTail(item);
    return list;
}

// A lesson of one empty white page of that size.
inline bool WriteLesson(const std::wstring& path, float width = 1024, float height = 768)
{
    YDKPtr<YOMObjectFactory> factory = ObjectFactory();
    YDKPtr<YOMSerializerManager> serializers;
    g_oRoot->GetInterface(IID_YOMSerializerManager, serializers.Receive());
    YDKPtr<YOMSerializer> ink;
    if (factory.IsNull() || serializers.IsNull() || !serializers->FindSerializer(L"ink", &ink) || ink.IsNull())
        return false;
    // Built from the inside out, because each parent is created with the finished list of its
    // children.
    YDKPtr<YOMObject> layer;
    factory->CreateLayer(nullptr, List({}), &layer);
    YDKPtr<YOMPage> page;
    factory->CreatePage(nullptr, width, height, 0xFFFFFFFFu, List({layer.Get()}), &page);
    YDKPtr<YOMDocument> document;
    factory->CreateDocument(nullptr, List({page.Get()}), &document);
    if (document.IsNull())
        return false;
    document->FinishBuild();
    return ink->Save(List({document.Get()}), path.c_str(), 0, 0, nullptr, nullptr, 0) == YOM_SERIALIZER_OK;
}

// The caller fills in the size and the payload; this adds the id and the sender. False means that
// there was no source or the post was refused, not that a handler ran and failed.
inline bool PostRecord(YTDDevice* device, YOS_EVENT_RECORD* record, const YOSGUID& type, uint32_t group,
                       uint32_t code)
{
    YDKPtr<YOSEventSource> source;
    if (g_oEventFactory.IsNull() || !device->GetEventSource(&source) || source.IsNull())
        return false;
    // The numeric event type is looked up from the GUID at run time, then packed with group and
    // code into one id.
    record->id = YOSMakeEventId(g_oEventFactory->RegisterEventType(&type), group, code);
    record->sender = source.Get();
    record->senderAccessor = YOSEventValueAccessor;
    return YDKPostEventRecord(source, record) != 0;
}

// A pen report and a pad button as a pad's bridge posts them.
inline bool PostPen(YTDDevice* device, uint32_t code, float x, float y, int64_t buttons = -1)
{
    return padtest::PostPadPen(device, code, x, y, buttons);
}

inline bool PostPadButton(YTDDevice* device, uint32_t value)
{
    return padtest::PostPadButton(device, value);
}

inline bool PostToolSettings(YTDDevice* device, int32_t tool, float width, uint32_t colour, uint32_t transparency)
{
    YND_TABLET_PROPERTY_RECORD record = {};
    // The size is that of the whole property record, although PostRecord is handed only its
    // header.
    record.header.size = sizeof(record);
    record.device = device;
    record.deviceAccessor = YOSEventValueAccessor;
    record.tool = tool;
    record.lineWidth = width;
    record.lineColour = colour;
    record.transparency = transparency;
    return PostRecord(device, &record.header, YBS_EVENT_TYPE_TABLET, YTD_GROUP_PEN, YND_TABLET_PROPERTY);
}

// Uses the plain event record: the device travels in its data field instead of in a tablet record.
inline bool PostDeviceChanged(YTDDevice* device, uint32_t code)
{
    YOS_EVENT_RECORD record = {};
    record.size = sizeof(record);
    record.data = device;
    record.dataAccessor = YOSEventValueAccessor;
    return PostRecord(device, &record, YTD_EVENT_TYPE_DEVICE, YTD_GROUP_CHANGED, code);
}

// Gives each test a host window, its own lesson folder and the lists that keep its students and
// fake devices until TearDown.
class StudentWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Collaboration", 0, 0, 1024, 768, 0x14000, 0, nullptr, &m_host));
        m_host->Show(1);
        // Counts across the tests of the process, giving lesson1, lesson2 and so on, so that the
        // default name x.ink never meets the file of an earlier test.
        static int lessons = 0;
        m_dir = YDKFromUTF8((yoreltest::Process().installation->Dir() + "/lesson" + std::to_string(++lessons)).c_str());
        ::mkdir(YDKToUTF8(m_dir.c_str()).c_str(), 0755);
    }
    void TearDown() override
    {
        // Students go before the devices they are bound to, and the host goes last. The pump in
        // between lets work they left queued run while the host still exists.
        for (YSAStudentWindow* window : m_students)
            window->Release();
        m_students.clear();
        m_devices.clear();
        yoreltest::PumpFor(std::chrono::milliseconds(50));
        if (!m_host.IsNull())
            m_host->Destroy();
        m_host.Release();
    }

    YDKPtr<ybstest::FakeTabletDevice> Fake(const wchar_t* name, uint32_t id, uint32_t product = YTD_PRODUCT_WIRELESS_PAD)
    {
        YDKPtr<ybstest::FakeTabletDevice> device;
        device.Attach(new ybstest::FakeTabletDevice(name, product, id, 10000, 7500));
        // A second pointer, so the device lives until TearDown even when the test drops its own.
        m_devices.push_back(YDKPtr<YTDDevice>(device.Get()));
        return device;
    }
    std::wstring Lesson(const wchar_t* name = L"x.ink")
    {
        const std::wstring path = m_dir + L"/" + name;
        EXPECT_TRUE(WriteLesson(path)) << YDKToUTF8(path.c_str());
        return path;
    }
    // A student view whose page area is width x height, at (x, y) in the host.
    YSAStudentWindow* Open(YTDDevice* device, const std::wstring& lesson, float width, float height, float x = 0,
                           float y = 0)
    {
        YSAStudentWindow* window = new YSAStudentWindow(m_host, device, lesson.c_str(), 7);
        m_students.push_back(window);
        // The page area is 6 narrower and 23 lower than the window: a 512 x 384 page needs bounds
        // of 518 x 407.
        window->GetWindow()->SetBounds(x, y, width + 6, height + 23);
        // Waits until the tool square and the page's client area both have the exact size asked
        // for. The lambda in the message runs only on failure and reports the sizes reached.
        EXPECT_TRUE(yoreltest::PumpUntil([&] {
            YDKPtr<YWSWindow> page;
            float w = 0, h = 0;
            if (window->GetPageViewWindow(&page))
                page->GetClientSize(&w, &h);
            return window->GetToolSquare().right == width && w == width && h == height;
        })) << "the student view was not laid out: " << window->GetToolSquare().right << " " << [&] {
            YDKPtr<YWSWindow> page;
            float w = 0, h = 0, ww = 0, wh = 0;
            if (window->GetPageViewWindow(&page))
                page->GetClientSize(&w, &h);
            window->GetWindow()->GetClientSize(&ww, &wh);
            return std::to_string(w) + " x " + std::to_string(h) + " in " + std::to_string(ww) + " x " +
                   std::to_string(wh);
        }();
        yoreltest::PumpFor(std::chrono::milliseconds(100));
        return window;
    }
    // Null when the document, its current page or the active layer is not there.
    static YDKPtr<YOMObject> Layer(YSAStudentWindow* window)
    {
        YDKPtr<YOMDocument> document;
        YDKPtr<YOMPage> page;
        YDKPtr<YOMObject> layer;
        if (window->GetDocument(&document) && document->GetCurrentPage(&page))
            page->GetActiveChild(&layer);
        return layer;
    }
    static uint32_t Strokes(YSAStudentWindow* window)
    {
        YDKPtr<YOMObject> layer = Layer(window);
        // No layer counts as 0 strokes, so a test can poll this before the lesson has loaded.
        return layer.IsNull() ? 0 : layer->GetChildCount();
    }
    // The window's pixels of a rectangle of its page area, as 0xRRGGBB rows.
    static std::vector<uint32_t> PagePixels(YSAStudentWindow* window, const YOSRECT& rect)
    {
        std::vector<uint32_t> pixels;
        YDKPtr<YWSWindow> page;
        window->GetPageViewWindow(&page);
        YOSPOINT origin = {rect.left, rect.top};
        if (page.IsNull() || !g_oWindowSystem->ClientToScreen(page, &origin))
            return pixels;
        const int w = static_cast<int>(rect.right - rect.left), h = static_cast<int>(rect.bottom - rect.top);
        // Waits until the X server has processed the drawing requests sent so far; without it the
        // pixels read could be older ones.
        gdk_flush();
        // Row by row, so pixel (x, y) of the rectangle is at index y * w + x.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels.push_back(yoreltest::ScreenPixel(static_cast<int>(origin.x) + x, static_cast<int>(origin.y) + y));
        return pixels;
    }
    static bool Dark(uint32_t rgb)
    {
        // Each channel must be below 0x50: 0x4F4F4F is dark, 0x500000 is not.
        return ((rgb >> 16) & 0xFF) < 0x50 && ((rgb >> 8) & 0xFF) < 0x50 && (rgb & 0xFF) < 0x50;
    }

    YDKPtr<YWSWindow> m_host;
    std::wstring m_dir;
    // Plain pointers that own the reference from new; TearDown releases them.
    std::vector<YSAStudentWindow*> m_students;
    std::vector<YDKPtr<YTDDevice>> m_devices;
};
} // namespace coteachtest
