// What the host tests of the device side share: a device's management
// service on the test's main loop (the fixture), an active class of named
// students, the class's network handsets, a device's interactive modes, the
// pen events of the tablet device system, and the host's screen as luma.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ClassTestSupport.h"
#include "ClientTestSupport.h"
#include "DeviceJoinSupport.h"
#include "ModuleTestSupport.h"
#include "PenEventsSupport.h"
#include "VoteDeviceTestSupport.h"
#include "VoteLayerTestSupport.h"
#include "WindowTestSupport.h"
#include "YDKGlobals.h"
#include "YNDManagerProbe.h"
#include "YMPTabletMessages.h"
#include "YMPTabletService.h"
#include "YMPVoteService.h"
#include "YMSColorConvert.h"
#include "ScalerFormula.h"
#include "YMSScreenFrame.h"
#include "YTDTablet.h"
#include "YVDDevices.h"
#include "yws/YWSWindowSystem.h"

namespace deviceside
{
using namespace ndtest;

constexpr uint32_t kNetworkVoteProduct = 0x01060001;

inline bool NoDevices()
{
    YNDNetworkDeviceManagerProbe* probe = ManagerProbe();
    return probe->GetDeviceCount(0, true) + probe->GetDeviceCount(1, true) + probe->GetDeviceCount(0, false) +
               probe->GetDeviceCount(1, false) ==
           0;
}


inline std::string Row(int32_t row)
{
    return std::to_string(row);
}

// An active class of students named `prefix` 0, 1, ...: their names and
// rows in that order (no rows when it could not be made).
struct NamedClass
{
    YDKPtr<YVMClass> period;
    std::vector<std::wstring> names;
    std::vector<int32_t> rows;
};
inline NamedClass ActiveClassOf(const wchar_t* title, const wchar_t* code, const std::wstring& prefix, int count)
{
    NamedClass made;
    for (int i = 0; i < count; ++i)
        made.names.push_back(prefix + std::to_wstring(i));
    std::vector<const wchar_t*> firsts;
    for (const std::wstring& name : made.names)
        firsts.push_back(name.c_str());
    made.period = MakeClass(title, false, code, firsts);
    if (made.period.IsNull() || !Activate(made.period))
        return made;
    for (const std::wstring& name : made.names)
        made.rows.push_back(RowOf(made.period, name));
    return made;
}

// Listens to the network handsets of the vote layer once `count` are
// attached.
inline bool ListenToNetworkHandsets(const YDKPtr<YVDDeviceManager>& voteDevices, size_t count, ResponseRecorder& heard)
{
    std::vector<YDKPtr<YVDDevice>> handsets;
    const bool all = Eventually([&] {
        handsets.clear();
        for (const YDKPtr<YVDDevice>& device : votetest::DevicesOf(voteDevices))
            if (device->GetProductID() == kNetworkVoteProduct && device->IsAttached())
                handsets.push_back(device);
        return handsets.size() == count;
    });
    for (const YDKPtr<YVDDevice>& handset : handsets)
        heard.Listen(votetest::SourceOf(handset));
    return all;
}

// A student device's vote service: the events it was told of, on which
// thread.
struct VoteWatch
{
    std::mutex lock;
    std::vector<int> events;
    bool onMain = true;
    bool Has(int event)
    {
        std::lock_guard<std::mutex> guard(lock);
        return std::find(events.begin(), events.end(), event) != events.end();
    }
};

// The assessment of the device's current vote service once it holds
// `count` questions; null when none came.
inline YMPVoteAssessmentPtr AssessmentOf(clienttest::MainLoop& loop,
                                         const boost::shared_ptr<YMPManagementServiceImpl>& device, uint32_t count)
{
    YMPVoteAssessmentPtr walk;
    Eventually([&] {
        walk = loop.Invoke([&] {
            boost::shared_ptr<YMPVoteService> vote;
            YMPVoteAssessmentPtr found;
            if (device->GetVoteService(vote) && vote && vote->GetAssessment(found) && found &&
                found->GetQuestionCount() == count)
                return found;
            return YMPVoteAssessmentPtr();
        });
        return walk != nullptr;
    });
    return walk;
}

// Asks the tablet service for a frame until one more than `count()` gave
// before has come. A request the host could not answer (the first may come
// before it read its monitor) is asked again, after five seconds: a second
// request still in flight on a loaded machine would otherwise answer the
// next step with a frame of this one.
template <class Count>
bool AskForAFrame(clienttest::MainLoop& loop, const boost::shared_ptr<YMPTabletService>& tablet, Count count)
{
    const int had = count();
    return Eventually(
        [&] {
            loop.Invoke([&] {
                tablet->RequestFrameBuffer();
                return true;
            });
            return Eventually([&] { return count() > had; }, std::chrono::seconds(5));
        },
        std::chrono::seconds(60));
}

// A device's interactive modes as its tablet service reports them.
struct ModeWatch
{
    std::mutex lock;
    std::vector<int> modes;
    bool keyboard = false;
    bool onMain = true;
    int Last()
    {
        std::lock_guard<std::mutex> guard(lock);
        return modes.empty() ? -1 : modes.back();
    }
    bool Keyboard()
    {
        std::lock_guard<std::mutex> guard(lock);
        return keyboard;
    }
    // Watches the device's interactive mode on the test's main loop.
    void Watch(YMPTabletService& tablet, std::thread::id main)
    {
        tablet.SetInteractiveCallback([this, main](int mode, bool keys) {
            std::lock_guard<std::mutex> guard(lock);
            modes.push_back(mode);
            keyboard = keys;
            onMain = onMain && std::this_thread::get_id() == main;
        });
    }
};

// A device's management service on the test's main loop, as a program makes
// it on its main thread, with the protocols it offers.
class DeviceServices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(ManagerProbe(), nullptr);
        ASSERT_TRUE(Eventually(NoDevices));
    }
    void TearDown() override
    {
        devicejoin::LeaveAll(loop, m_services);
        EXPECT_TRUE(Eventually(NoDevices));
    }
    boost::shared_ptr<YMPManagementServiceImpl> Make(bool web, uint32_t protocols, clienttest::Reports& reports)
    {
        auto service = devicejoin::Make(loop, web, protocols, reports);
        m_services.push_back(service);
        return service;
    }
    bool JoinClass(const boost::shared_ptr<YMPManagementServiceImpl>& service, bool web, const std::string& id,
                   const std::string& className, const std::string& code)
    {
        return devicejoin::Connect(loop, service, web, id, false, className, code);
    }
    // The class list the service received, as "name=id" in list order.
    std::vector<std::string> Listed(const boost::shared_ptr<YMPManagementServiceImpl>& service)
    {
        return loop.Invoke([&] {
            std::vector<std::string> listed;
            YMPClassroomPtr classroom;
            std::vector<YMPStudentPtr> students;
            if (service->GetClassroom(classroom) && classroom)
                classroom->GetStudents(students);
            for (const YMPStudentPtr& student : students)
            {
                std::string name;
                student->GetName(name);
                listed.push_back(name);
            }
            return listed;
        });
    }
    bool Pick(const boost::shared_ptr<YMPManagementServiceImpl>& service, int32_t row)
    {
        return devicejoin::Pick(loop, service, row);
    }
    ::testing::AssertionResult JoinAndPick(const boost::shared_ptr<YMPManagementServiceImpl>& service, bool web,
                                           const std::string& id, const std::string& code, int32_t row,
                                           clienttest::Reports& reports)
    {
        return devicejoin::JoinAndPick(loop, service, web, id, code, row, reports);
    }
    // The service's tablet service, its modes watched on the main loop.
    boost::shared_ptr<YMPTabletService> TabletOf(const boost::shared_ptr<YMPManagementServiceImpl>& service,
                                                 ModeWatch& modes)
    {
        return loop.Invoke([&] {
            boost::shared_ptr<YMPTabletService> tablet;
            if (service->GetTabletService(tablet) && tablet)
                modes.Watch(*tablet, loop.Id());
            return tablet;
        });
    }
    static bool WaitLast(clienttest::Reports& reports, const std::string& line)
    {
        return Eventually([&] {
            const auto lines = reports.Lines();
            return !lines.empty() && lines.back() == line;
        });
    }
    // A class change to `next`: every student's device is told 0x406, the
    // students' devices and claims are gone, the teacher (one TCP device)
    // stays with its role, and every report came on the main loop.
    static void ExpectAClassChangeToEndTheStudents(const YDKPtr<YVMClass>& next,
                                                   std::vector<std::unique_ptr<clienttest::Reports>>& students,
                                                   clienttest::Reports& teaching)
    {
        YNDNetworkDeviceManagerProbe* probe = ManagerProbe();
        ASSERT_TRUE(Activate(next));
        for (size_t i = 0; i < students.size(); ++i)
            EXPECT_TRUE(WaitLast(*students[i], "status 1 1030 0")) << i;
        EXPECT_TRUE(Eventually([&] { return StudentDevices() == 0 && probe->GetClaimCount() == 0; }));
        EXPECT_EQ(probe->GetDeviceCount(0, true), 1u);
        EXPECT_EQ(teaching.Lines().back(), "role 2");
        for (size_t i = 0; i < students.size(); ++i)
            EXPECT_TRUE(students[i]->AllOnMainThread()) << i;
    }
    // No device and no connection still pending in the host's tables.
    static bool HostTablesEmpty()
    {
        YNDNetworkDeviceManagerProbe* probe = ManagerProbe();
        return NoDevices() && probe->GetPendingCount(0) == 0 && probe->GetPendingCount(1) == 0;
    }
    // The process's threads and descriptors back to the baseline's (no more).
    static void ExpectBackTo(const std::pair<size_t, size_t>& baseline, const std::string& what = "")
    {
        EXPECT_TRUE(Eventually([&] {
            return clienttest::ThreadCount() <= baseline.first && clienttest::DescriptorCount() <= baseline.second;
        })) << what << "threads " << clienttest::ThreadCount() << " (" << baseline.first << "), descriptors "
            << clienttest::DescriptorCount() << " (" << baseline.second << ")";
    }

    clienttest::MainLoop loop;
    std::vector<boost::shared_ptr<YMPManagementServiceImpl>> m_services;
};

// The pen and button events of a tablet, as the other host tests hear them.
using pentest::PenEvents;
using pentest::PenSeen;

// The mobile tablet of the tablet device system with this name.
inline YDKPtr<YTDDevice> MobileTablet(const std::wstring& name)
{
    YDKPtr<YTDDeviceManager> tablets = Service<YTDDeviceManager>(IID_YTDDeviceManager);
    YDKPtr<YOSList> list;
    if (tablets.IsNull() || !tablets->GetDevices(&list) || list.IsNull())
        return YDKPtr<YTDDevice>();
    for (const YDKPtr<YTDDevice>& device : YDKInterfacesOf<YTDDevice>(list, IID_YTDDevice))
    {
        YDKPtr<YOSString> text;
        if (device->GetProductID() == YTD_PRODUCT_MOBILE && device->GetName(&text) && !text.IsNull() &&
            name == text->GetBuffer())
            return device;
    }
    return YDKPtr<YTDDevice>();
}

// The student's tablet in the tablet device system once it is connected,
// its pen events heard; null when it did not come.
inline YDKPtr<YTDDevice> ConnectedTablet(const std::wstring& student, PenEvents& pens)
{
    YDKPtr<YTDDevice> tablet;
    YDKPtr<YOSEventSource> source;
    if (!Eventually([&] { return !(tablet = MobileTablet(student)).IsNull() && tablet->IsConnected(); }) ||
        !tablet->GetEventSource(&source))
        return YDKPtr<YTDDevice>();
    pens.Listen(source);
    return tablet;
}

// Lets go of tablets of the tablet device system once their devices have
// left. The last reference unregisters a tablet, which waits for the event
// host, which may wait for the GTK thread: so not on this (the GTK) thread.
inline void LetGoOfTablets(std::vector<YDKPtr<YTDDevice>>& tablets)
{
    for (const YDKPtr<YTDDevice>& tablet : tablets)
        EXPECT_TRUE(Eventually([&] { return tablet->IsConnected() == 0; }));
    EXPECT_TRUE(yoreltest::RunOnWorker([&] { tablets.clear(); }));
}

// The host's screen as the frame's luma plane: a monitor past 1900 on a
// side reduced by the reference scaler (the reduction as written down) to
// the frame's size inside the 1900 box the screen share codes.
inline bool HostLuma(std::vector<uint8_t>& y, int& w, int& h)
{
    YOSRECT monitor{};
    if (!g_oWindowSystem->GetMonitorRect(YWS_MONITOR_FULL, YWS_AREA_WINDOW_MONITOR, &monitor))
        return false;
    const int sw = int(monitor.right - monitor.left), sh = int(monitor.bottom - monitor.top);
    std::vector<uint32_t> screen(size_t(sw) * size_t(sh));
    if (!g_oWindowSystem->CaptureScreenPixels(monitor.left, monitor.top, monitor.right, monitor.bottom, screen.data()))
        return false;
    w = sw;
    h = sh;
    const int box = YMSScreenFrame::kMaxFrameSide;
    if (sw > box || sh > box)
    {
        const float sx = float(box) / float(sw), sy = float(box) / float(sh);
        w = sx < sy ? box : std::max(1, int(float(sw) * sy));
        h = sy < sx ? box : std::max(1, int(float(sh) * sx));
        if (sx == sy)
            w = h = box;
    }
    if (w != sw || h != sh)
        screen = mediatest::Formula(screen, sw, sh, w, h);
    y.assign(size_t(w) * size_t(h), 0);
    std::vector<uint8_t> u(size_t((w + 1) / 2) * size_t((h + 1) / 2)), v(u.size());
    return ConvertToI420(reinterpret_cast<const uint8_t*>(screen.data()), y.data(), u.data(), v.data(), w, h, w * 4, w,
                         (w + 1) / 2) == 0;
}

// A decoded luma plane as a grey picture under the build's screenshots.
inline void SaveLuma(const std::string& name, const std::vector<uint8_t>& luma, int w, int h)
{
    GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
    if (picture == nullptr)
        return;
    guchar* pixels = gdk_pixbuf_get_pixels(picture);
    const int stride = gdk_pixbuf_get_rowstride(picture);
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                pixels[size_t(row) * size_t(stride) + size_t(x) * 3 + size_t(c)] = luma[size_t(row) * size_t(w) + size_t(x)];
    const std::string path = std::string(YWS_SCREENSHOT_DIR) + "/" + name;
    EXPECT_TRUE(gdk_pixbuf_save(picture, path.c_str(), "png", nullptr, nullptr)) << path;
    g_object_unref(picture);
}
} // namespace deviceside
