// The vote view's tests: this process hosts the bus, on the test's X
// server, and its core loads the vote view from a temporary installation
// whose vote devices are the fake ones (fake_vote_devices in dev_pollunit's
// place). The test thread is the GTK thread and pumps the main loop while it
// waits; managers come from the real factory, the settings from the
// factory's YVMVoteSettings, the vote model from the root.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ProcessPeer.h"
#include "WindowTestSupport.h"
#include "YDKPlatform.h"
#include "YOSFileSystem.h"
#include "YOSSystem.h"
#include "YDKGlobals.h"
#include "YVDDevices.h"
#include "YVDFakeVoteDevices.h"
#include "YVMManager.h"
#include "YVMVoteSettings.h"
#include "YVMVoteViewManagerDetails.h"
#include "yvm/YVMVoteViewFactory.h"

namespace pollviewtest
{
constexpr std::chrono::seconds kDeadline(60);

// The HOME the core started under (each case gets another one later): the
// programs that share this process's bus run with it.
inline std::string& CoreHome()
{
    static std::string home;
    return home;
}

inline yoreltest::WindowSystemServices VoteViewHost()
{
    yoreltest::WindowSystemServices services;
    services.services = {IID_YVMVoteViewFactory};
    services.coreFlags = 1;
    services.runFlags = YOS_CORE_RUN_SERVICES;
    services.prepare = [](yoreltest::TestInstallation& installation) {
        CoreHome() = std::getenv("HOME");
        ASSERT_TRUE(yoreltest::ReplaceStagedPlugin(installation, "dev_pollunit.so", FAKE_VOTE_DEVICES_PLUGIN));
        // The program a client peer runs as.
        installation.AddApplication(std::string(TEST_APPS_DIR) + "/peer_one.ymf");
#ifdef VOTE_TEST_APPS
        // Attendance and settings launch probes, never the system program.
        for (const char* staged : {"/yorel-attendance.ymf", "/yorel-settings.ymf"})
            ::unlink((installation.AppsDir() + staged).c_str());
        for (const std::string probe : {"probe_attendance", "probe_vote_settings"})
        {
            ::symlink(LAUNCH_PROBE, (installation.Dir() + "/" + probe).c_str());
            installation.AddApplication(std::string(VOTE_TEST_APPS) + "/" + probe + ".ymf");
        }
#endif
    };
    return services;
}

template <class T> YDKPtr<T> Service(const YOSIID& id)
{
    YDKPtr<T> service;
    if (!g_oRoot.IsNull())
        g_oRoot->GetInterface(id, service.Receive());
    return service;
}

inline YDKPtr<YVMVoteViewFactory> Factory()
{
    return Service<YVMVoteViewFactory>(IID_YVMVoteViewFactory);
}

inline YDKPtr<YVMManager> VoteModel()
{
    return Service<YVMManager>(IID_YVMManager);
}

inline YDKPtr<YVMVoteSettings> Settings()
{
    YDKPtr<YVMVoteSettings> settings;
    YDKPtr<YVMVoteViewFactory> factory = Factory();
    if (!factory.IsNull())
        factory->QueryInterface(IID_YVMVoteSettings, settings.Receive());
    return settings;
}

inline YDKPtr<YVDFakeVoteDevices> Devices()
{
    YDKPtr<YOSInterface> manager = Service<YOSInterface>(IID_YVDDeviceManager);
    YDKPtr<YVDFakeVoteDevices> devices;
    if (!manager.IsNull())
        manager->QueryInterface(IID_YVDFakeVoteDevices, devices.Receive());
    return devices;
}

inline YDKPtr<YVMVoteViewManagerDetails> Details(YVMVoteViewManager* manager)
{
    YDKPtr<YVMVoteViewManagerDetails> details;
    if (manager != nullptr)
        manager->QueryInterface(IID_YVMVoteViewManagerDetails, details.Receive());
    return details;
}

inline std::string Text(YOSString* string)
{
    return string != nullptr ? YDKToUTF8(string->GetBuffer()) : std::string();
}

template <class T> std::string NameOf(T* object)
{
    YDKPtr<YOSString> name;
    if (object != nullptr)
        object->GetName(&name);
    return Text(name);
}

// Each element of a list (not retained).
template <class T> std::vector<T*> Items(YOSList* list)
{
    std::vector<T*> items;
    YDKPtr<YOSEnumeration> each;
    if (list == nullptr || !list->CreateEnumeration(&each) || each.IsNull())
        return items;
    while (each->HasMore())
    {
        YOSInterface* item = nullptr;
        each->GetNext(&item);
        items.push_back(static_cast<T*>(item));
    }
    return items;
}

// A window of the vote view: every call it hears, one line each.
class RecordingWindow : public YVMVoteViewManagerCallback
{
public:
    void OnActivityOwnerChanged() override { Add("owner"); }
    void OnVoteDeviceConnectionChanged(YOSInterface* device) override
    {
        YVDDevice* master = static_cast<YVDDevice*>(device);
        Add(std::string("device ") + (master != nullptr && master->IsAttached() ? "on" : "off"));
    }
    void OnClassCreated(YVMClass* classObject) override { Add("created " + NameOf(classObject)); }
    void OnClassDeleted(YVMClass* classObject) override { Add("deleted " + NameOf(classObject)); }
    void OnClassRenamed(YVMClass* classObject) override { Add("renamed " + NameOf(classObject)); }
    void OnClassChanged(YVMClass* classObject) override
    {
        Add("class " + (classObject != nullptr ? NameOf(classObject) : std::string("none")));
    }
    void OnSessionChanged() override { Add("session"); }
    void OnStudentFlagsChanged() override { Add("flags"); }
    void OnStudentAdded(YVMStudent* student, YVMClass*) override { Add("added " + std::to_string(student->GetID())); }

    void Add(const std::string& call) { calls.push_back(call); }
    size_t Count(const std::string& call) const
    {
        size_t count = 0;
        for (const std::string& each : calls)
            count += each == call ? 1 : 0;
        return count;
    }
    bool Heard(const std::string& call) const { return Count(call) != 0; }

    std::vector<std::string> calls;
};

// Counts the settings events of each code, heard on the GTK thread through
// an event host of its own (any thread would do).
class SettingsEvents final : public YOSEventListenerCallback
{
public:
    SettingsEvents()
    {
        g_oEventFactory->CreateEventListener(this, 0, &m_listener);
        g_oEventFactory->CreateEventHost(&m_host);
        m_nType = g_oEventFactory->RegisterEventType(&YVM_EVENT_TYPE_SETTINGS);
        YDKPtr<YVMVoteSettings> settings = Settings();
        if (!settings.IsNull() && settings->GetEventSource(&m_source))
            m_host->AddSource(m_source, m_listener);
    }
    ~SettingsEvents() override
    {
        if (!m_source.IsNull())
            m_host->RemoveSource(m_source, m_listener);
    }
    void OnEvent(YOSEvent* event) override
    {
        if (YOSEventTypeNumber(event->GetCode()) == m_nType && YOSEventCode(event->GetCode()) < 3)
            ++m_counts[YOSEventCode(event->GetCode())];
    }
    uint32_t Count(uint32_t code) const { return m_counts[code]; }

private:
    YDKPtr<YOSEventListener> m_listener;
    YDKPtr<YOSEventHost> m_host;
    YDKPtr<YOSEventSource> m_source;
    uint32_t m_nType = 0;
    std::atomic<uint32_t> m_counts[3] = {};
};

// Rows of a query on the gradebook, read by the sqlite3 shell.
inline std::vector<std::string> Query(const std::string& sql)
{
    // Where the vote model keeps it: the user folder of this process's core.
    YDKPtr<YOSFileSystem> files;
    YDKPtr<YOSString> path;
    EXPECT_TRUE(g_oSystem->GetFileSystem(&files) && files->ChangeDirectory(YOS_FOLDER_USER) &&
                files->GetFullPath(L"yorel/vote/gradebook.db", &path));
    const std::string file = Text(path);
    std::string output;
    EXPECT_EQ(0, YDKRunProcess(SQLITE3_SHELL, {SQLITE3_SHELL, file, sql}, YDK_PROCESS_CAPTURE_OUTPUT, &output));
    std::vector<std::string> rows;
    size_t from = 0;
    for (size_t end; (end = output.find('\n', from)) != std::string::npos; from = end + 1)
        rows.push_back(output.substr(from, end - from));
    return rows;
}

// The tree written out as a document's text.
inline std::string Written(YOSXMLElement* root)
{
    YDKPtr<YOSXMLDocument> document;
    YDKPtr<YOSString> text;
    if (root == nullptr || !g_oXMLFactory->CreateDocument(&document) || !document->AppendChild(root) ||
        !document->SaveToString(&text))
        return std::string();
    return Text(text);
}

// A core array of core strings.
inline YDKPtr<YOSArray> Texts(const std::vector<std::wstring>& words)
{
    YDKPtr<YOSArray> array;
    g_oObjectFactory->CreateArray(&array);
    for (const std::wstring& word : words)
    {
        YDKPtr<YOSString> text;
        g_oObjectFactory->CreateString(word.c_str(), &text);
        array->Add(text);
    }
    return array;
}

inline YDKPtr<YVMClass> MakeClass(const wchar_t* name, const std::vector<std::pair<const wchar_t*, const wchar_t*>>& names)
{
    YDKPtr<YVMManager> model = VoteModel();
    YDKPtr<YVMClass> made;
    EXPECT_TRUE(model->CreateClass(name, 0, &made));
    int32_t handset = 10;
    for (const auto& student : names)
    {
        YDKPtr<YVMStudent> member;
        EXPECT_TRUE(model->CreateStudent(student.first, L"", student.second, 0, &member));
        EXPECT_TRUE(made->AddStudent(member));
        EXPECT_TRUE(made->SetHandsetID(member, handset++));
    }
    return made;
}

inline YDKPtr<YVMVoteViewManager> NewManager(YWSWindow* host = nullptr)
{
    YDKPtr<YVMVoteViewManager> manager;
    EXPECT_TRUE(Factory()->CreateManager(host, &manager));
    return manager;
}

inline void Activate(YVMClass* classObject)
{
    ASSERT_TRUE(VoteModel()->SetActiveClass(classObject));
}

inline bool Pump(const std::function<bool()>& condition, std::chrono::milliseconds deadline = kDeadline)
{
    return yoreltest::PumpUntil(condition, deadline);
}

// The line of a peer program that starts with prefix, from line `from` on;
// this process pumps meanwhile, as the bus host must for the peer's answers.
// Empty when none came in time.
inline std::string PeerLine(yoreltest::ProcessPeer& peer, const std::string& prefix, size_t from)
{
    std::string line;
    Pump([&] { return !(line = peer.WaitLine(prefix, from, std::chrono::milliseconds(0))).empty(); });
    return line;
}

inline std::string PeerAsk(yoreltest::ProcessPeer& peer, const std::string& command, const std::string& answer)
{
    const size_t from = peer.LineCount();
    peer.Command(command);
    return PeerLine(peer, answer, from);
}

// A peer program in the HOME of this process's core, once it says "ready".
inline std::unique_ptr<yoreltest::ProcessPeer> StartPeerIn(const char* program,
                                                          const std::vector<std::string>& arguments)
{
    // The child takes the environment as it is now.
    const std::string caseHome = std::getenv("HOME");
    ::setenv("HOME", CoreHome().c_str(), 1);
    auto peer = std::make_unique<yoreltest::ProcessPeer>(program, arguments);
    ::setenv("HOME", caseHome.c_str(), 1);
    EXPECT_FALSE(PeerLine(*peer, "ready", 0).empty());
    return peer;
}
} // namespace pollviewtest
