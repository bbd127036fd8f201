// The classroom module's tests: this process is the host; its core loads
// dev_netclassroom with the staged device stack, vote model and network
// services from a temporary installation, and starts the services. Before
// the core starts, the settings make the servers listen on 127.0.0.1 on free
// ports, ~/.yorel is 0755 and a pass code is planted in the shared registry.
// Clients are raw loopback sockets and the transport's own clients.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "LogRingReader.h"
#include "LoopbackSocket.h"
#include "MemoryConnection.h"
#include "WindowTestSupport.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKRegistryKey.h"
#include "YMPProtocol.h"
#include "YMPProtocolHandlers.h"
#include "YNDNetworkDeviceManager.h"
#include "yvm/YVMVoteViewFactory.h"

namespace ndtest
{
// A planted code that must never be used.
const wchar_t kSharedCode[] = L"55501234";

inline std::string& CoreHome()
{
    static std::string home;
    return home;
}

// Where the help manager writes the topics it was asked for.
inline std::string HelpTopicsFile()
{
    return CoreHome() + "/help-topics.log";
}

inline bool SeedSettings()
{
    YDKRegistryKey settings(2, YOS_REGISTRY_ROOT_SYSTEM, L"YND");
    YDKRegistryKey shared(2, YOS_REGISTRY_ROOT_SYSTEM, L"YVM");
    return settings.SetString(L"BindAddress", L"127.0.0.1") && settings.SetInt(L"NetworkServicesPort", 0) &&
           settings.SetInt(L"NetworkWebServicesPort", 0) && shared.SetString(L"Teacher Password", kSharedCode);
}

inline yoreltest::WindowSystemServices ClassroomHost()
{
    yoreltest::WindowSystemServices services;
    services.services = {IID_YNDNetworkDeviceManager, IID_YVMVoteViewFactory};
    services.coreFlags = 1;
    services.runFlags = YOS_CORE_RUN_SERVICES;
    services.prepare = [](yoreltest::TestInstallation& installation) {
        CoreHome() = std::getenv("HOME");
        // The fake vote view in crs_pollview's place, a help manager that
        // writes down the topics asked for in the real one's, and the
        // classroom plug-in whose manager hands out its probe.
        ASSERT_TRUE(yoreltest::LeaveStagedPlugins(installation, [](const std::string& name) {
            return name == "crs_pollview.so" || name == "gui_manual.so" || name == "dev_netclassroom.so";
        }));
        const std::string system = installation.Dir() + "/system/";
        ASSERT_EQ(::symlink(FAKE_VOTE_VIEW_PLUGIN, (system + "fake_vote_view.so").c_str()), 0);
        ASSERT_EQ(::symlink(HELP_PROBE_PLUGIN, (system + "tray_help_probe.so").c_str()), 0);
        ASSERT_EQ(::symlink(PROBED_CLASSROOM_PLUGIN, (system + "dev_netclassroom.so").c_str()), 0);
        ::setenv("TRAY_HELP_LOG", HelpTopicsFile().c_str(), 1);
        const std::string user = CoreHome() + "/.yorel";
        ::mkdir(user.c_str(), 0755);
        ::chmod(user.c_str(), 0755);
        // The settings go in through a core of their own in a child
        // process, so that nothing of it stays in this one.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            bool ok = false;
            {
                yoreltest::TestCore seeding("en_US.UTF-8", 1);
                ok = YDKBindCoreServices(seeding.Root(), nullptr) && SeedSettings();
                YDKReleaseCoreServices();
            }
            ::_exit(ok ? 0 : 1);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    };
    return services;
}

inline YDKPtr<YNDNetworkDeviceManager> Manager()
{
    YDKPtr<YNDNetworkDeviceManager> manager;
    if (!g_oRoot.IsNull())
        g_oRoot->GetInterface(IID_YNDNetworkDeviceManager, reinterpret_cast<void**>(manager.Receive()));
    return manager;
}

inline YOSModule* Module()
{
    YDKPtr<YOSList> modules;
    YOSModule* found = nullptr;
    if (g_oRoot.IsNull() || !g_oRoot->GetModules(&modules, 1) || modules.IsNull())
        return nullptr;
    YOSInterface* element = nullptr;
    while (modules->PopHead(&element))
    {
        YOSModule* module = static_cast<YOSModule*>(element);
        YDKPtr<YOSString> name;
        if (found == nullptr && module->GetName(&name) && !name.IsNull() && name->IsEqual(L"Network Device Module"))
            found = module; // the root keeps it loaded
        element->Release();
    }
    return found;
}

inline std::string Text(YOSString* string)
{
    return string != nullptr ? YDKToUTF8(string->GetBuffer()) : std::string();
}

inline std::string TeacherCode()
{
    YDKPtr<YOSString> code;
    YDKPtr<YNDNetworkDeviceManager> manager = Manager();
    if (!manager.IsNull())
        manager->GetTeacherPassword(&code);
    return Text(code);
}

inline uint16_t Port(uint32_t kind)
{
    uint32_t port = 0;
    YDKPtr<YNDNetworkDeviceManager> manager = Manager();
    if (!manager.IsNull())
        manager->GetPort(kind, &port);
    return static_cast<uint16_t>(port);
}

// Every text of this process's log ring so far.
inline std::vector<std::string> LogTexts()
{
    std::vector<std::string> texts;
    for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(50000).unread)
        texts.push_back(record.text);
    return texts;
}

inline size_t LogCount(const std::string& text)
{
    size_t count = 0;
    for (const std::string& each : LogTexts())
        if (each.find(text) != std::string::npos)
            ++count;
    return count;
}

// Devices of a class join one after another, as a class does: the servers
// take 20 new connections a second from one address, and the class's
// devices in these tests all come from 127.0.0.1.
inline void PaceJoin()
{
    static std::mutex lock;
    static std::chrono::steady_clock::time_point last;
    std::lock_guard<std::mutex> guard(lock);
    const auto next = last + std::chrono::milliseconds(55);
    if (std::chrono::steady_clock::now() < next)
        std::this_thread::sleep_until(next);
    last = std::chrono::steady_clock::now();
}


// The framed client handshake of a device of the type offering all three
// protocols, as the engine's client end writes it.
inline std::vector<uint8_t> ClientHandshake(uint8_t deviceType)
{
    boost::asio::io_context io;
    auto pair = MemoryConnection::Pair(io);
    YMPProtocolPtr client = boost::make_shared<YMPProtocol>(pair.second);
    for (uint8_t id : {YMP_PROTOCOL_MANAGEMENT, YMP_PROTOCOL_VOTE, YMP_PROTOCOL_TABLET})
        client->AddProtocolHandler(YMPCreateProtocolHandler(id, 0));
    client->SetDeviceType(static_cast<mobileprotocol::DEVICE_TYPE>(deviceType));
    client->Start();
    const std::vector<std::vector<uint8_t>> sent = pair.second->Sent();
    client->Close();
    if (sent.empty())
        return {};
    const uint32_t size = static_cast<uint32_t>(sent[0].size());
    std::vector<uint8_t> framed = {uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)};
    framed.insert(framed.end(), sent[0].begin(), sent[0].end());
    return framed;
}

inline bool SendAll(int fd, const std::vector<uint8_t>& bytes)
{
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// Whether the server closed the socket within the deadline (data before the
// end is read and dropped).
inline bool ClosedByServer(int fd, std::chrono::milliseconds deadline = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end)
    {
        pollfd one = {fd, POLLIN, 0};
        if (::poll(&one, 1, 50) > 0)
        {
            char buffer[4096];
            const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
            if (got <= 0)
                return true;
        }
    }
    return false;
}

// Waits for the condition while pumping the main loop; on any other thread
// it only waits: a worker running the main loop would take GTK-thread jobs
// (a tablet's creation) that wait for the real GTK thread.
inline bool Eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds deadline = std::chrono::seconds(30))
{
    if (::syscall(SYS_gettid) != ::getpid())
        return yoreltest::WaitFor(condition, deadline);
    return yoreltest::PumpUntil(condition, deadline);
}

// A top-level window of the test with one entry, shown and holding the X
// focus, which text typed on the desktop reaches. On the GTK thread.
class FocusedEntry
{
public:
    explicit FocusedEntry(int width = 400)
    {
        m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(m_window), "Typing");
        gtk_window_move(GTK_WINDOW(m_window), 100, 100);
        m_entry = gtk_entry_new();
        gtk_container_add(GTK_CONTAINER(m_window), m_entry);
        gtk_widget_set_size_request(m_window, width, 40);
        gtk_widget_show_all(m_window);
    }
    ~FocusedEntry() { gtk_widget_destroy(m_window); }
    FocusedEntry(const FocusedEntry&) = delete;
    FocusedEntry& operator=(const FocusedEntry&) = delete;

    // True once the window is mapped and its entry has the keyboard focus.
    bool Focus()
    {
        if (!Eventually([&] { return gtk_widget_get_mapped(m_window) != FALSE; }))
            return false;
        // No window manager: the test hands the X focus over itself.
        gdk_window_focus(gtk_widget_get_window(m_window), GDK_CURRENT_TIME);
        gtk_widget_grab_focus(m_entry);
        return Eventually([&] { return gtk_window_has_toplevel_focus(GTK_WINDOW(m_window)) != FALSE; });
    }
    std::string Text() const { return gtk_entry_get_text(GTK_ENTRY(m_entry)); }
    void Clear() { gtk_entry_set_text(GTK_ENTRY(m_entry), ""); }
    GtkWidget* Window() const { return m_window; }

private:
    GtkWidget* m_window = nullptr;
    GtkWidget* m_entry = nullptr;
};
} // namespace ndtest
