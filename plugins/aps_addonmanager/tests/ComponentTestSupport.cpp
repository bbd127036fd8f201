/*
 * Gives the component manager's tests a private installation and ways to watch what the manager
 * does. ComponentTest builds a core, a kit, a recording logger and fake services in its
 * constructor and takes them down in its destructor. EventRecorder and CountingManager both append
 * to a vector under a lock and signal a condition variable, so a test can wait for work done on
 * another thread and then read a copy of the results. The remaining helpers write descriptors and
 * turn component lists into text that is easy to compare.
 */
#include "ComponentTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "YDKPlatform.h"
#include "YorelTestSupport.h"

namespace cmtest
{
namespace
{
// Long enough for a slow machine; a wait that succeeds returns as soon as its condition holds, so
// the length costs time in failing tests alone.
constexpr std::chrono::seconds kDeadline(60);

std::string Narrow(const std::wstring& text)
{
    return YDKToUTF8(text.c_str());
}
} // namespace

EventRecorder::EventRecorder(YOSEventSource* source) : m_source(source)
{
    g_oEventFactory->CreateEventHost(&m_host);
    g_oEventFactory->CreateEventListener(this, 1, &m_listener);
    m_host->AddSource(m_source, m_listener);
}

EventRecorder::~EventRecorder()
{
    m_host->RemoveSource(m_source, m_listener);
}

// The record is copied into a SeenEvent here, before the lock is taken, so a test does not read
// the event's own memory after this call.
void EventRecorder::OnEvent(YOSEvent* event)
{
    const YOS_EVENT_RECORD* record = event->GetData();
    SeenEvent seen;
    seen.group = YOSEventGroup(record->id);
    seen.code = YOSEventCode(record->id);
    seen.size = record->size;
    seen.fromManager = YOSEventSender(record) == m_source.Get();
    // The value follows the header directly, and so does the byte count of a progress record, so
    // this one read serves both. Smaller records leave the value at 0.
    if (record->size >= sizeof(YCM_EVENT_VALUE_RECORD))
        seen.value = reinterpret_cast<const YCM_EVENT_VALUE_RECORD*>(record)->value;
    if (record->size == sizeof(YCM_EVENT_PROGRESS_RECORD))
    {
        const YCM_EVENT_PROGRESS_RECORD* progress = reinterpret_cast<const YCM_EVENT_PROGRESS_RECORD*>(record);
        seen.component = progress->componentAccessor(progress->component, 1);
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_events.push_back(seen);
    m_changed.notify_all();
}

std::vector<SeenEvent> EventRecorder::Events()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_events;
}

// Counts from the recorder's creation, not from this call: with 2 events already seen, a wait for
// one more has to ask for 3. Answers false when the deadline passes.
bool EventRecorder::WaitForCount(size_t count)
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, kDeadline, [&] { return m_events.size() >= count; });
}

uint32_t CountingManager::Checks()
{
    std::lock_guard<std::mutex> guard(m_lock);
    uint32_t checks = 0;
    for (const std::wstring& job : m_order)
        checks += job == L"check" ? 1 : 0;
    return checks;
}

std::vector<std::wstring> CountingManager::Order()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_order;
}

bool CountingManager::WaitForJobs(size_t count)
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, kDeadline, [&] { return m_order.size() >= count; });
}

void CountingManager::RunUpdateCheck()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_order.push_back(L"check");
    m_changed.notify_all();
}

// The names are joined in the order given, so components A and B are recorded as "install A B",
// and an empty vector as "install". Nothing is installed, and false is answered in every case.
bool CountingManager::InstallComponentsImpl(const YCMComponentVector& components)
{
    std::wstring job = L"install";
    for (const YDKPtr<YCMComponentImpl>& component : components)
        job += L" " + component->Name();
    std::lock_guard<std::mutex> guard(m_lock);
    m_order.push_back(job);
    m_changed.notify_all();
    return false;
}

// HOME must be set, since its value goes straight into a string. The application folder is put
// into the environment before the core is made, and the fakes are registered once the services
// run, so a manager has to be created after this constructor.
ComponentTest::ComponentTest()
{
    std::string pattern = std::string(std::getenv("HOME")) + "/install-XXXXXX";
    if (::mkdtemp(&pattern[0]) == nullptr)
        ADD_FAILURE() << "mkdtemp failed";
    m_dir = pattern;
    ::mkdir(SystemDir().c_str(), 0755);
    ::mkdir((std::string(std::getenv("HOME")) + "/.yorel").c_str(), 0755);
    ::mkdir((std::string(std::getenv("HOME")) + "/.yorel/tmp").c_str(), 0755);
    ::setenv("YOREL_APPLICATION_DIR", m_dir.c_str(), 1);
    m_pCore = CreateCore(1);
    m_pRoot = m_pCore->GetRoot();
    m_kit.reset(new YDKModule(m_pRoot, nullptr));
    // The kit's logger is held here so that the destructor can put it back after the recording
    // one.
    m_logger = g_oDebug;
    g_oDebug.Attach(&m_log);
    m_pCore->StartServices();
    m_tasks.Attach(new FakeTaskFactory());
    m_fileTypes.Attach(new FakeFileTypeManager());
    m_pRoot->RegisterInterface(IID_YCETaskFactory, static_cast<YCETaskFactory*>(m_tasks.Get()));
    m_pRoot->RegisterInterface(IID_YCEFileTypeManager, static_cast<YCEFileTypeManager*>(m_fileTypes.Get()));
}

// The fakes leave the root before the services stop, and the kit goes before the root and the core
// it was built on.
ComponentTest::~ComponentTest()
{
    m_pRoot->UnregisterInterface(IID_YCETaskFactory);
    m_pRoot->UnregisterInterface(IID_YCEFileTypeManager);
    m_pCore->StopServices();
    // The recording logger is a member of this fixture, so the global pointer lets go of it before
    // the former logger returns.
    g_oDebug.Detach();
    g_oDebug = m_logger;
    m_logger.Release();
    m_kit.reset();
    m_pRoot->Release();
    m_pCore->Release();
    ::unsetenv("YOREL_APPLICATION_DIR");
    // An error code is passed so that a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
}

std::string ComponentTest::SourceDir(const std::string& name) const
{
    const std::string dir = m_dir + "/" + name;
    std::filesystem::create_directories(dir);
    return dir;
}

void ComponentTest::WriteDescriptor(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The arguments are pasted in as they are, so the name and version must not hold quotes or other
// characters that XML reserves.
std::string ComponentTest::Descriptor(const std::string& name, const std::string& version,
                                      const std::string& implementation)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SOFTPKG NAME=\"" + name + "\" VERSION=\"" + version +
           "\"><TITLE><![CDATA[" + name + "]]></TITLE><IMPLEMENTATION><OS VALUE=\"Linux\"><OSVERSION VALUE=\"0,0\"/>"
           "</OS>" +
           implementation + "</IMPLEMENTATION></SOFTPKG>\n";
}

std::string ComponentTest::Fixture(const std::string& name)
{
    return yoreltest::SourceDir() + "/plugins/aps_addonmanager/tests/data/descriptors/" + name;
}

YDKPtr<CountingManager> ComponentTest::NewManager(bool host, bool administrator)
{
    YDKPtr<CountingManager> manager;
    manager.Attach(new CountingManager(YCMManagerRole{host, administrator}));
    return manager;
}

// A null list gives no lines. The elements are cast without a check, so the list must hold
// components. A version text "1,2,3,4" is stored as (1, 2, 4, 3), so an installed component with
// an update reads "Name 1,2,4 (3)", the 3 being status bits 1 and 2 together.
std::vector<std::string> ComponentTest::Describe(YOSList* list)
{
    std::vector<std::string> lines;
    YDKPtr<YOSEnumeration> walk;
    if (list == nullptr || !list->CreateEnumeration(&walk))
        return lines;
    while (walk->HasMore())
    {
        YOSInterface* element = nullptr;
        walk->GetNext(&element);
        YCMComponent* component = static_cast<YCMComponent*>(element);
        YDKPtr<YOSString> name;
        component->GetName(&name);
        const YCMVersion version = component->GetVersion();
        std::ostringstream line;
        line << Narrow(name->GetBuffer()) << " " << version.major << "," << version.minor << "," << version.build
             << " (" << component->GetStatus() << ")";
        lines.push_back(line.str());
    }
    return lines;
}
} // namespace cmtest
