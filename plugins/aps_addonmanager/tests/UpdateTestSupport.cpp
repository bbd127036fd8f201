#include "UpdateTestSupport.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "YDKPlatform.h"
#include "YNSNetworkClientImpl.h"
#include "YorelTestSupport.h"

namespace cmtest
{
namespace
{
namespace fs = std::filesystem;
constexpr std::chrono::seconds kDeadline(60);
// A code the manager never posts, marking the end of what a test waits for.
constexpr uint32_t kMarker = 0x2FF;

std::string TempDir(const std::string& prefix)
{
    std::string pattern = std::string(std::getenv("HOME")) + "/" + prefix + "-XXXXXX";
    if (::mkdtemp(&pattern[0]) == nullptr)
        ADD_FAILURE() << "mkdtemp failed";
    return pattern;
}

void RunOpenssl(const std::vector<std::string>& arguments)
{
    std::string output;
    const int status = YDKRunProcess("openssl", arguments, YDK_PROCESS_CAPTURE_OUTPUT, &output);
    ASSERT_EQ(0, status) << output;
}
} // namespace

UpdateSite::UpdateSite(const std::string& root, const std::vector<std::string>& tls)
    : m_peer(YCM_TEST_PYTHON,
             [&] {
                 std::vector<std::string> all{YCM_SITE_SERVER, YCM_WEBCLIENT_TESTS, root};
                 all.insert(all.end(), tls.begin(), tls.end());
                 return all;
             }()),
      m_scheme(tls.empty() ? "http" : "https")
{
    const std::string line = m_peer.WaitLine("port ");
    EXPECT_FALSE(line.empty()) << "the update site did not start";
    m_port = line.empty() ? 0 : std::atoi(line.c_str() + 5);
}

std::string UpdateSite::Url(const std::string& path) const
{
    return m_scheme + "://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<std::string> UpdateSite::Paths()
{
    std::vector<std::string> paths;
    for (const std::string& line : m_peer.Lines())
    {
        if (line.rfind("request ", 0) != 0)
            continue;
        const std::string key = "\"path\": \"";
        const size_t at = line.find(key);
        if (at == std::string::npos)
            continue;
        const size_t end = line.find('"', at + key.size());
        paths.push_back(line.substr(at + key.size(), end - at - key.size()));
    }
    return paths;
}

bool UpdateSite::WaitForRequests(size_t count)
{
    return yoreltest::WaitFor([&] { return Paths().size() >= count; }, kDeadline);
}

const wchar_t* SiteManager::LookupString(const wchar_t* key)
{
    const auto found = strings.find(key);
    return found == strings.end() ? nullptr : found->second.c_str();
}

void SiteManager::RestartSystem(uint32_t flags)
{
    restarts.push_back(flags);
}

JobEvents::JobEvents(YCMComponentManagerImpl* manager, bool cancelOnConfirm)
    : m_pManager(manager), m_bCancelOnConfirm(cancelOnConfirm)
{
    manager->GetEventSource(&m_source);
    g_oEventFactory->CreateEventHost(&m_host);
    g_oEventFactory->CreateEventListener(this, 1, &m_listener);
    m_host->AddSource(m_source, m_listener);
}

JobEvents::~JobEvents()
{
    m_host->RemoveSource(m_source, m_listener);
}

void JobEvents::OnEvent(YOSEvent* event)
{
    const YOS_EVENT_RECORD* record = event->GetData();
    const uint32_t code = YOSEventGroup(record->id) << 8 | YOSEventCode(record->id);
    uint32_t value = 0;
    if (record->size >= sizeof(YCM_EVENT_VALUE_RECORD))
        value = reinterpret_cast<const YCM_EVENT_VALUE_RECORD*>(record)->value;
    if (code == YCM_EVENT_INSTALL_CONFIRM && m_bCancelOnConfirm)
        m_pManager->CancelOperation();
    std::lock_guard<std::mutex> guard(m_lock);
    m_events.emplace_back(code, value);
    m_changed.notify_all();
}

std::vector<std::pair<uint32_t, uint32_t>> JobEvents::Settle()
{
    const size_t before = Count(kMarker);
    m_pManager->PostEvent(kMarker);
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait_for(guard, kDeadline, [&] {
        size_t markers = 0;
        for (const auto& seen : m_events)
            markers += seen.first == kMarker ? 1 : 0;
        return markers > before;
    });
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    for (const auto& event : m_events)
        if (event.first != kMarker)
            seen.push_back(event);
    return seen;
}

int64_t JobEvents::WaitFor(uint32_t code)
{
    std::unique_lock<std::mutex> guard(m_lock);
    int64_t value = -1;
    m_changed.wait_for(guard, kDeadline, [&] {
        for (const auto& seen : m_events)
            if (seen.first == code)
            {
                value = seen.second;
                return true;
            }
        return false;
    });
    return value;
}

size_t JobEvents::Count(uint32_t code)
{
    std::lock_guard<std::mutex> guard(m_lock);
    size_t count = 0;
    for (const auto& seen : m_events)
        count += seen.first == code ? 1 : 0;
    return count;
}

UpdateTest::UpdateTest()
{
    YNSRegisterNetworkEventType();
    m_factory.Attach(new YNSNetworkIOFactoryImpl());
    m_pRoot->RegisterInterface(IID_YNSNetworkIOFactory, static_cast<YNSNetworkIOFactory*>(m_factory.Get()));
    StartNetwork();
    m_siteRoot = TempDir("site");
    m_keyDir = TempDir("keys");
    for (const char* name : {"publisher", "other"})
    {
        const std::string key = m_keyDir + "/" + name;
        RunOpenssl({"openssl", "genpkey", "-algorithm", "ed25519", "-out", key + ".key"});
        RunOpenssl({"openssl", "pkey", "-in", key + ".key", "-pubout", "-out", key + ".pem"});
    }
    fs::create_directories(InstalledDir());
    fs::copy_file(m_keyDir + "/publisher.pem", InstalledDir() + "/publisher.pem");
}

UpdateTest::~UpdateTest()
{
    YNSExchangeClientManager(nullptr);
    if (!m_network.IsNull())
        m_network->Stop();
    m_network.Release();
    m_pRoot->UnregisterInterface(IID_YNSNetworkIOFactory);
}

void UpdateTest::StartNetwork(const std::string& trustFile)
{
    YNSExchangeClientManager(nullptr);
    if (!m_network.IsNull())
        m_network->Stop();
    m_network.Attach(new YNSNetworkClientManagerImpl(trustFile));
    m_network->Start();
    YNSExchangeClientManager(m_network);
}

YDKPtr<SiteManager> UpdateTest::NewSiteManager(bool administrator)
{
    YDKPtr<SiteManager> manager;
    manager.Attach(new SiteManager(YCMManagerRole{true, administrator}));
    return manager;
}

std::string UpdateTest::MakeZip(const std::string& out, const std::vector<std::string>& items)
{
    const std::string path = out.rfind('/', 0) == 0 ? out : m_siteRoot + "/" + out;
    fs::create_directories(fs::path(path).parent_path());
    std::vector<std::string> arguments{YCM_ZIP_FIXTURE, path};
    arguments.insert(arguments.end(), items.begin(), items.end());
    std::string output;
    EXPECT_EQ(0, Python(arguments, &output)) << output;
    return path;
}

void UpdateTest::Sign(const std::string& file, bool otherKey)
{
    RunOpenssl({"openssl", "pkeyutl", "-sign", "-inkey", m_keyDir + (otherKey ? "/other.key" : "/publisher.key"),
                "-rawin", "-in", file, "-out", file + ".sig"});
}

std::string UpdateTest::Descriptor(const std::string& name, const std::string& version,
                                   const std::vector<std::string>& codeBases,
                                   const std::map<std::string, std::string>& info)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SOFTPKG NAME=\"" + name + "\" VERSION=\"" +
                       version + "\"><TITLE><![CDATA[" + name + "]]></TITLE><PKGINFO>";
    for (const auto& entry : info)
        text += "<ENTRY KEY=\"" + entry.first + "\" VALUE=\"" + entry.second + "\"/>";
    text += "</PKGINFO><IMPLEMENTATION><OS VALUE=\"Linux\"><OSVERSION VALUE=\"0,0\"/></OS><IMPLTYPE VALUE=\"zip\"/>";
    for (const std::string& url : codeBases)
        text += "<CODEBASE HREF=\"" + url + "\"/>";
    return text + "<DISKSIZE VALUE=\"10\"/></IMPLEMENTATION></SOFTPKG>\n";
}

YDKPtr<YCMComponentImpl> UpdateTest::Offer(SiteManager* manager, const std::string& text, const std::string& file)
{
    const std::string folder = TempDir("offered");
    const std::string path = folder + "/" + (file.empty() ? "offered.ycd" : file);
    WriteDescriptor(path, text);
    YDKPtr<YCMComponentImpl> offered;
    EXPECT_TRUE(manager->CreateComponents(Wide(folder), YCM_STATUS_NEW));
    YDKPtr<YOSList> list;
    manager->GetComponents(YCM_STATUS_OFFERED, &list);
    YDKPtr<YCMComponentImpl> parsed;
    parsed.Attach(ParseYCDFile(Wide(path).c_str(), nullptr, YCM_STATUS_NEW));
    if (parsed.IsNull())
        return offered;
    YOSInterface* element = nullptr;
    while (list->PopHead(&element))
    {
        YCMComponentImpl* component = static_cast<YCMComponentImpl*>(static_cast<YCMComponent*>(element));
        if (component->Name() == parsed->Name())
            offered.Assign(component);
        element->Release();
    }
    return offered;
}

std::map<std::string, uintmax_t> UpdateTest::Snapshot(const std::vector<std::string>& skip) const
{
    // The registry files change with every manager.
    std::vector<std::string> left = {"update", "global", "system/aps_addonmanager/packages",
                                     "system/aps_addonmanager/updates"};
    left.insert(left.end(), skip.begin(), skip.end());
    std::map<std::string, uintmax_t> files;
    std::error_code error;
    for (fs::recursive_directory_iterator walk(Dir(), error), end; !error && walk != end; walk.increment(error))
    {
        const std::string relative = fs::relative(walk->path(), Dir()).string();
        bool skipped = false;
        for (const std::string& prefix : left)
            skipped = skipped || relative == prefix || relative.rfind(prefix + "/", 0) == 0;
        if (!skipped)
            files[relative] = walk->is_regular_file() ? walk->file_size() : 0;
    }
    return files;
}

std::string UpdateTest::Sha256(const std::string& file)
{
    std::string output;
    YDKRunProcess("sha256sum", {"sha256sum", file}, YDK_PROCESS_CAPTURE_OUTPUT, &output);
    return output.substr(0, 64);
}

std::string UpdateTest::ReadText(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int UpdateTest::Python(const std::vector<std::string>& arguments, std::string* output)
{
    std::vector<std::string> all{YCM_TEST_PYTHON};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::string ignored;
    return YDKRunProcess(YCM_TEST_PYTHON, all, YDK_PROCESS_CAPTURE_OUTPUT, output != nullptr ? output : &ignored);
}
} // namespace cmtest
