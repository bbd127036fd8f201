// What the device-side tests share: the test's main loop the dispatcher
// queues to, the reports a service gave and on which thread, and a scripted
// classroom server (TCP or WebSocket on 127.0.0.1) that answers each
// device's authentication and student choice as the test says.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "ProtocolTestSupport.h"
#include "YMPManagementMessages.h"
#include "YMPManagementServiceImpl.h"
#include "YMPProtocol.h"
#include "YMPServer.h"
#include "YMPServiceFactory.h"
#include "YMPWebServer.h"

namespace clienttest
{
using protocoltest::LogCapture;
using protocoltest::WaitFor;

// The program's main loop: one thread running queued calls in order.
class MainLoop
{
public:
    MainLoop() : m_thread([this]() { Loop(); }) {}
    // Calls queued before the stop still run, since Loop leaves only on an empty queue. The join
    // means a loop can't be destroyed from one of its own calls.
    ~MainLoop()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_bStop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    // The dispatcher a program hands to the factory: it only queues.
    boost::function<void(boost::function<void()>)> Dispatcher()
    {
        // Holds a plain pointer to the loop, so the loop must outlive whatever was given the
        // dispatcher.
        return [this](boost::function<void()> call) { Queue(call); };
    }
    void Queue(const std::function<void()>& call)
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_calls.push_back(call);
        }
        m_changed.notify_all();
    }
    // Runs `call` on the loop and waits for it.
    template <typename Call> auto Invoke(Call call) -> decltype(call())
    {
        // The task carries the call's return value, or the exception it throws, back through the
        // future. Invoked from the loop's own thread this would wait for ever, as the new call
        // sits behind the one that is waiting.
        std::packaged_task<decltype(call())()> task(call);
        auto result = task.get_future();
        // By reference because std::function needs a copyable callable and a packaged_task can
        // only be moved.
        Queue([&task]() { task(); });
        return result.get();
    }
    std::thread::id Id() const { return m_thread.get_id(); }
    size_t Pending()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The running call is already off the queue, so 0 doesn't mean the loop is idle.
        return m_calls.size();
    }

private:
    void Loop()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        for (;;)
        {
            m_changed.wait(guard, [this]() { return m_bStop || !m_calls.empty(); });
            // The wait ends on a stop or on work; an empty queue here therefore means a stop with
            // everything done.
            if (m_calls.empty())
                return;
            std::function<void()> call = std::move(m_calls.front());
            m_calls.pop_front();
            // Released while the call runs, so that it can queue more calls or ask Pending; the
            // mutex isn't recursive.
            guard.unlock();
            call();
            // Destroys what the call captured while the lock is still free. Left to the end of the
            // round, a captured object whose destructor queues a call would block on the lock held
            // here.
            call = nullptr;
            guard.lock();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_calls;
    bool m_bStop = false;
    // Last on purpose: members are built in the order declared, and the thread uses the lock, the
    // queue and the flag as soon as it starts.
    std::thread m_thread;
};

// Everything a service reported, in order, as text: "status 0 512 1",
// "role 2", "event 0 0".
class Reports
{
public:
    void Watch(YMPManagementService& service, std::thread::id mainThread)
    {
        // Set before the handlers go in, as Add compares against it. The handlers point back to
        // this object, so it must outlive their use by the service.
        m_main = mainThread;
        service.SetConnectionStatusHandler([this](int status, const boost::system::error_code& error, int index) {
            Add("status " + std::to_string(status) + " " + std::to_string(error.value()) + " " +
                std::to_string(index));
        });
        service.SetRoleHandler([this](int role) { Add("role " + std::to_string(role)); });
        service.SetClassroomHandler([this](int event, const boost::system::error_code& error) {
            Add("event " + std::to_string(event) + " " + std::to_string(error.value()));
        });
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_lines;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_lines.size();
    }
    // Satisfied by more reports than asked for; a test that wants an exact number compares Count
    // or Lines as well.
    bool WaitCount(size_t count) { return WaitFor([&]() { return Count() >= count; }); }
    bool AllOnMainThread()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // True as well when nothing has been reported yet.
        return m_bAllOnMain;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Only the text goes; a report from a wrong thread stays on record in m_bAllOnMain.
        m_lines.clear();
    }

private:
    void Add(const std::string& line)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lines.push_back(line);
        // Once false it stays false, so one stray report among many still shows.
        m_bAllOnMain = m_bAllOnMain && std::this_thread::get_id() == m_main;
    }

    std::mutex m_lock;
    std::vector<std::string> m_lines;
    std::thread::id m_main;
    bool m_bAllOnMain = true;
};

// A classroom server that runs the protocol on every device and answers as
// its script says. Script functions run on the server's I/O thread.
class ScriptedServer
{
public:
    typedef std::function<void(const YMPProtocolPtr&, const boost::shared_ptr<YMPAuthenticationMsg>&)> OnAuth;
    typedef std::function<void(const YMPProtocolPtr&, const boost::shared_ptr<YMPStudentMessage>&)> OnStudent;

    explicit ScriptedServer(bool web)
    {
        // Port 0 lets the system pick a free port, which Port() then reads. Just one of m_web and
        // m_tcp is set, and Port() relies on that.
        if (web)
            m_server = m_web = boost::make_shared<YMPWebServer>(0, "127.0.0.1");
        else
            m_server = m_tcp = boost::make_shared<YMPTCPServer>(0, "127.0.0.1");
        // Connected before Start, so the first device can't arrive unnoticed.
        m_server->ConnectNewConnection(
            [this](boost::shared_ptr<YMPConnection> connection, const boost::system::error_code& error) {
                if (!error)
                    Accept(connection);
            });
        boost::system::error_code error;
        EXPECT_TRUE(m_server->Start(error)) << error.message();
    }
    ~ScriptedServer()
    {
        boost::system::error_code error;
        m_server->Stop(error);
    }

    std::string Port() { return std::to_string(m_web ? m_web->GetPort() : m_tcp->GetPort()); }

    void SetOnAuthentication(const OnAuth& script)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_onAuth = script;
    }
    void SetOnStudent(const OnStudent& script)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_onStudent = script;
    }

    size_t Connections()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Counts accepted connections, validated or not. A dropped one stays in the count until
        // Forget, while Drops keeps its own running total.
        return m_protocols.size();
    }
    size_t Drops()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_nDrops;
    }
    size_t Authentications()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_authentications.size();
    }
    boost::shared_ptr<YMPAuthenticationMsg> LastAuthentication()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_authentications.empty() ? nullptr : m_authentications.back();
    }
    std::vector<boost::shared_ptr<YMPStudentMessage>> Choices()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_choices;
    }
    size_t AppStates()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_nAppStates;
    }
    YMPProtocolPtr Last()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_protocols.empty() ? nullptr : m_protocols.back();
    }
    // Forgets the protocols of finished connections.
    void Forget()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Lets go of the server's references and starts Connections again at 0; the recorded
        // messages, drops and scripts stay.
        m_protocols.clear();
    }

    // Answers of a script.
    static void Grant(const YMPProtocolPtr& protocol, int16_t role, int16_t code = YMP_NO_ERROR)
    {
        protocol->Send(YMP_PROTOCOL_MANAGEMENT,
                       boost::make_shared<YMPRoleIdentityMsg>(role, YMPErrorCode::FromCategory(code)));
    }
    static void SendClass(const YMPProtocolPtr& protocol, const std::vector<std::string>& names,
                          const std::string& className = "Class 7b", char flag = 1)
    {
        auto message = boost::make_shared<YMPClassroomMessage>(className.data(), className.size(), 42, flag);
        // The second field counts up from 100 by position: names {"Ann", "Ben"} go out with "100"
        // and "101".
        for (size_t i = 0; i < names.size(); ++i)
            message->AddStudent(names[i], std::to_string(100 + i));
        protocol->Send(YMP_PROTOCOL_MANAGEMENT, message);
    }
    static void Acknowledge(const YMPProtocolPtr& protocol, int16_t code)
    {
        protocol->Send(YMP_PROTOCOL_MANAGEMENT,
                       boost::make_shared<YMPStudentAckMessage>(YMPErrorCode::FromCategory(code)));
    }

private:
    void Accept(const boost::shared_ptr<YMPConnection>& connection)
    {
        YMPProtocolPtr protocol = boost::make_shared<YMPProtocol>(connection);
        protocol->ConnectValidated(
            [this](YMPProtocolPtr validated, const boost::system::error_code& code, mobileprotocol::DEVICE_TYPE) {
                if (code)
                    return;
                // Messages are listened to only after validation succeeds, so a device that fails
                // it appears in Connections but never in the recorded messages.
                validated->ConnectMessageReceived(YMP_PROTOCOL_MANAGEMENT,
                                                  [this](YMPProtocolPtr from, YMPMessagePtr message) {
                                                      Received(from, message);
                                                  });
            });
        protocol->ConnectDisconnected([this](YMPProtocolPtr, const boost::system::error_code&) {
            std::lock_guard<std::mutex> guard(m_lock);
            ++m_nDrops;
        });
        {
            // Stored before Start, so Last() already finds the protocol when a script runs. The
            // lock ends with this block because the handlers above take it too, and Start may lead
            // into them.
            std::lock_guard<std::mutex> guard(m_lock);
            m_protocols.push_back(protocol);
        }
        protocol->Start();
    }
    void Received(const YMPProtocolPtr& from, const YMPMessagePtr& message)
    {
        OnAuth onAuth;
        OnStudent onStudent;
        auto authentication = boost::dynamic_pointer_cast<YMPAuthenticationMsg>(message);
        auto choice = boost::dynamic_pointer_cast<YMPStudentMessage>(message);
        {
            // The message is recorded and the scripts are copied in one locked step, then run
            // unlocked, so a script may call Last(), the counters or the setters. A test can
            // therefore see the count rise before the answer has been sent.
            std::lock_guard<std::mutex> guard(m_lock);
            if (authentication)
                m_authentications.push_back(authentication);
            if (choice)
                m_choices.push_back(choice);
            // The comparison adds 1 for an app state message and 0 otherwise.
            m_nAppStates += message->GetMessageType() == YMP_MSG_APP_STATE;
            onAuth = m_onAuth;
            onStudent = m_onStudent;
        }
        if (authentication && onAuth)
            onAuth(from, authentication);
        if (choice && onStudent)
            onStudent(from, choice);
    }

    boost::shared_ptr<YMPServer> m_server;
    boost::shared_ptr<YMPTCPServer> m_tcp;
    boost::shared_ptr<YMPWebServer> m_web;
    std::mutex m_lock;
    OnAuth m_onAuth;
    OnStudent m_onStudent;
    std::vector<YMPProtocolPtr> m_protocols;
    std::vector<boost::shared_ptr<YMPAuthenticationMsg>> m_authentications;
    std::vector<boost::shared_ptr<YMPStudentMessage>> m_choices;
    size_t m_nDrops = 0;
    size_t m_nAppStates = 0;
};

// A service made on the main loop, as a program makes it on its main thread.
inline boost::shared_ptr<YMPManagementServiceImpl> MakeService(MainLoop& loop, bool web)
{
    // Goes through Invoke, so it must be called from outside the loop's thread. The service keeps
    // the loop's dispatcher and has to be gone before the loop is. A failed creation is noted by
    // the EXPECT and yields null.
    return loop.Invoke([&]() {
        boost::shared_ptr<YMPManagementService> service;
        EXPECT_TRUE(YMPServiceFactory().CreateManagementService(1, service, loop.Dispatcher(), web));
        return boost::dynamic_pointer_cast<YMPManagementServiceImpl>(service);
    });
}

inline size_t CountEntries(const char* folder)
{
    // Names with a leading dot are skipped, which covers "." and "..". A folder that can't be
    // opened counts as 0.
    size_t count = 0;
    if (DIR* entries = ::opendir(folder))
    {
        while (dirent* entry = ::readdir(entries))
            count += entry->d_name[0] != '.';
        ::closedir(entries);
    }
    return count;
}
inline size_t ThreadCount()
{
    // Linux lists one entry here for each thread of the process, the caller's included.
    return CountEntries("/proc/self/task");
}
// Registry files are left out: the registry keeps a few idle connections of
// each file for the next handle, a bounded pool rather than a leak.
inline size_t DescriptorCount()
{
    // The listing's own descriptor is counted too, equally in every call, so comparing a count
    // before with one after still works.
    size_t count = 0;
    if (DIR* entries = ::opendir("/proc/self/fd"))
    {
        while (dirent* entry = ::readdir(entries))
        {
            if (entry->d_name[0] == '.')
                continue;
            char target[4096];
            const std::string link = std::string("/proc/self/fd/") + entry->d_name;
            const ssize_t length = ::readlink(link.c_str(), target, sizeof(target) - 1);
            // readlink adds no terminating zero, so the length it returns bounds the name. On
            // failure it returns -1, the name is empty and the descriptor is still counted.
            const std::string named(target, length > 0 ? static_cast<size_t>(length) : 0);
            // Compares the last four characters: "/tmp/user.reg" is left out, while "socket:[123]"
            // counts.
            const bool registry = named.size() > 4 && named.compare(named.size() - 4, 4, ".reg") == 0;
            count += registry ? 0 : 1;
        }
        ::closedir(entries);
    }
    return count;
}
} // namespace clienttest
