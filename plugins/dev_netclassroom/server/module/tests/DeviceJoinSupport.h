// A device's own management service joining the host's classroom server
// over loopback, as a program on a student's or teacher's device does it, and
// the frames its tablet service decodes, copied for the test to compare.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ClientTestSupport.h"
#include "ModuleTestSupport.h"
#include "YMPTabletFrame.h"
#include "YMPTabletMessages.h"
#include "YMPTabletService.h"
#include "YMPVoteService.h"

namespace devicejoin
{
// What a device waits here for the host's answers: none of these tests is
// about that wait, and a class of thirty logging in on a loaded machine
// under the sanitizers can take longer than a device's 5 s.
constexpr int kReplyWaitMs = 60000;

// Made on the main loop with the protocols it offers (1 management, 2 vote,
// 4 tablet), its reports watched there.
inline boost::shared_ptr<YMPManagementServiceImpl> Make(clienttest::MainLoop& loop, bool web, uint32_t protocols,
                                                        clienttest::Reports& reports)
{
    auto service = loop.Invoke([&] {
        boost::shared_ptr<YMPManagementService> made;
        EXPECT_TRUE(YMPServiceFactory().CreateManagementService(protocols, made, loop.Dispatcher(), web));
        auto impl = boost::dynamic_pointer_cast<YMPManagementServiceImpl>(made);
        if (impl)
            impl->SetReplyTimeout(kReplyWaitMs);
        return impl;
    });
    if (service)
        reports.Watch(*service, loop.Id());
    return service;
}

// The services disconnect and are released on the main loop.
inline void LeaveAll(clienttest::MainLoop& loop, std::vector<boost::shared_ptr<YMPManagementServiceImpl>>& services)
{
    for (auto& each : services)
        loop.Invoke([&] { each->Disconnect(); });
    loop.Invoke([&] { services.clear(); });
}

// Connects to the host's server of that transport, paced past the
// connection gate: true once the connect has started.
inline bool Connect(clienttest::MainLoop& loop, const boost::shared_ptr<YMPManagementServiceImpl>& service, bool web,
                    const std::string& id, bool teacher, const std::string& className, const std::string& code)
{
    if (!service)
        return false;
    ndtest::PaceJoin();
    const std::string port = std::to_string(ndtest::Port(web ? 1 : 0));
    return loop.Invoke([&] {
        service->SetDeviceInfo(id, id, 1, "1");
        return service->Connect("127.0.0.1", port, teacher, className, code);
    });
}

// Picks the student of that row from the class list the service received.
inline bool Pick(clienttest::MainLoop& loop, const boost::shared_ptr<YMPManagementServiceImpl>& service, int32_t row)
{
    return loop.Invoke([&] {
        YMPClassroomPtr classroom;
        std::vector<YMPStudentPtr> students;
        if (!service->GetClassroom(classroom) || !classroom)
            return false;
        classroom->GetStudents(students);
        for (const YMPStudentPtr& student : students)
            if (student->SelectWithID(std::to_string(row)))
                return true;
        return false;
    });
}

// Joins the active class as `id` with the class code and picks the row:
// success once the host accepted the student; a failure names the step
// and the service's reports so far.
inline ::testing::AssertionResult JoinAndPick(clienttest::MainLoop& loop,
                                              const boost::shared_ptr<YMPManagementServiceImpl>& service, bool web,
                                              const std::string& id, const std::string& code, int32_t row,
                                              clienttest::Reports& reports)
{
    reports.Clear();
    const auto failed = [&](const char* step) {
        std::string heard;
        for (const std::string& line : reports.Lines())
            heard += "\n  " + line;
        return ::testing::AssertionFailure() << id << " " << step << "; its reports:" << heard;
    };
    if (!Connect(loop, service, web, id, false, "", code))
        return failed("did not connect");
    if (!reports.WaitCount(3))
        return failed("got no class list");
    if (!Pick(loop, service, row))
        return failed("could not pick its row");
    if (!ndtest::Eventually([&] {
            const auto lines = reports.Lines();
            return !lines.empty() && lines.back() == "event 1 512";
        }))
        return failed("was not accepted");
    return ::testing::AssertionSuccess();
}

// A teacher and a class logging in together: the teacher (TCP) and every
// student (odd ones over WebSocket, as `prefix` and their index) start
// connecting before anyone picks, paced past the connection gate as a class
// arriving at once would be; then each student picks rows[i]. Success once
// the host accepted every student; the failure names the step and student.
inline ::testing::AssertionResult JoinTogether(
    clienttest::MainLoop& loop, const boost::shared_ptr<YMPManagementServiceImpl>& teacher,
    const std::string& teacherId, const std::vector<boost::shared_ptr<YMPManagementServiceImpl>>& students,
    std::vector<std::unique_ptr<clienttest::Reports>>& reports, const std::string& prefix, const std::string& code,
    const std::vector<int32_t>& rows)
{
    if (!Connect(loop, teacher, false, teacherId, true, "", ndtest::TeacherCode()))
        return ::testing::AssertionFailure() << "the teacher did not connect";
    for (size_t i = 0; i < students.size(); ++i)
        if (!Connect(loop, students[i], i % 2 == 1, prefix + std::to_string(i), false, "", code))
            return ::testing::AssertionFailure() << "student " << i << " did not connect";
    for (size_t i = 0; i < students.size(); ++i)
        if (!reports[i]->WaitCount(3))
            return ::testing::AssertionFailure() << "student " << i << " got no class list";
    for (size_t i = 0; i < students.size(); ++i)
        if (!Pick(loop, students[i], rows[i]))
            return ::testing::AssertionFailure() << "student " << i << " could not pick row " << rows[i];
    for (size_t i = 0; i < students.size(); ++i)
        if (!ndtest::Eventually([&] {
                const auto lines = reports[i]->Lines();
                return !lines.empty() && lines.back() == "event 1 512";
            }))
            return ::testing::AssertionFailure() << "student " << i << " was not accepted";
    return ::testing::AssertionSuccess();
}

// Hears the events of the service's current vote service in `watch` (its
// lock, events and onMain), and whether each came on the main loop: false
// when the service has no vote service.
template <class Watch>
bool WatchVotes(clienttest::MainLoop& loop, const boost::shared_ptr<YMPManagementServiceImpl>& service, Watch& watch)
{
    const std::thread::id main = loop.Id();
    return loop.Invoke([&] {
        boost::shared_ptr<YMPVoteService> vote;
        if (!service->GetVoteService(vote) || !vote)
            return false;
        vote->SetEventCallback([&watch, main](int event) {
            std::lock_guard<std::mutex> guard(watch.lock);
            watch.events.push_back(event);
            watch.onMain = watch.onMain && std::this_thread::get_id() == main;
        });
        return true;
    });
}

// The interactive mode the device's tablet service was last told.
inline int ModeOf(clienttest::MainLoop& loop, const boost::shared_ptr<YMPTabletService>& tablet)
{
    return loop.Invoke([&] {
        int mode = -1;
        bool keyboard = false;
        tablet->GetInteractiveState(mode, keyboard);
        return mode;
    });
}

// The service's tablet once the host has put it in desktop control (a
// teacher's device after its login); null when it never gets there.
inline boost::shared_ptr<YMPTabletService> TabletInDesktopControl(
    clienttest::MainLoop& loop, const boost::shared_ptr<YMPManagementServiceImpl>& service)
{
    boost::shared_ptr<YMPTabletService> tablet;
    if (!ndtest::Eventually([&] { return loop.Invoke([&] { return service->GetTabletService(tablet) && tablet; }); }))
        return nullptr;
    const bool controlling = ndtest::Eventually([&] { return ModeOf(loop, tablet) == YMP_MODE_DESKTOP_CONTROL; });
    return controlling ? tablet : nullptr;
}

// The last frame a tablet service decoded, its luma rows packed; written on
// the device's main loop, read by the test under the lock.
struct FramesSeen
{
    std::mutex lock;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> luma;
    int frames = 0;
    int Count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return frames;
    }
    void Copy(YMPTabletFrame& frame)
    {
        frame.Lock();
        {
            std::lock_guard<std::mutex> guard(lock);
            width = frame.GetWidth();
            height = frame.GetHeight();
            luma.clear();
            for (uint32_t row = 0; frame.GetYPlane() != nullptr && row < height; ++row)
            {
                const uint8_t* line = frame.GetYPlane() + size_t(row) * size_t(frame.GetYStride());
                luma.insert(luma.end(), line, line + width);
            }
            ++frames;
        }
        frame.Unlock();
    }
};
}  // namespace devicejoin
