// What the update and installation tests share: the update site served by
// the network client's loopback test server, zip fixtures written by
// Python's zipfile, Ed25519 keys and signatures made by the openssl tool, a
// manager whose settings and restart request the test holds, and a record
// of its events.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ComponentTestSupport.h"
#include "ProcessPeer.h"
#include "YNSNetworkClientManagerImpl.h"
#include "YNSNetworkIOModule.h"

namespace cmtest
{
// The site's files live below Root(); "/site/REL" serves them.
class UpdateSite
{
public:
    explicit UpdateSite(const std::string& root, const std::vector<std::string>& tls = {});
    std::string Url(const std::string& path) const;
    // The paths of the requests read so far.
    std::vector<std::string> Paths();
    // Waits until the server has read `count` requests.
    bool WaitForRequests(size_t count);

private:
    yoreltest::ProcessPeer m_peer;
    std::string m_scheme;
    int m_port = 0;
};

// The settings the module's string table would hold, and the restart
// request, which is recorded and never carried out.
class SiteManager final : public YCMComponentManagerImpl
{
public:
    using YCMComponentManagerImpl::YCMComponentManagerImpl;
    using YCMComponentManagerImpl::InstallComponentsImpl;
    using YCMComponentManagerImpl::RunUpdateCheck;

    std::map<std::wstring, std::wstring> strings;
    std::vector<uint32_t> restarts;

protected:
    const wchar_t* LookupString(const wchar_t* key) override;
    void RestartSystem(uint32_t flags) override;
};

// The manager's events in order (group << 8 | code, value); a listener may
// cancel the job when the confirmation arrives.
class JobEvents final : public YOSEventListenerCallback
{
public:
    JobEvents(YCMComponentManagerImpl* manager, bool cancelOnConfirm = false);
    ~JobEvents() override;
    void OnEvent(YOSEvent* event) override;
    // Posts a marker and waits until it (and everything before it) arrived.
    std::vector<std::pair<uint32_t, uint32_t>> Settle();
    // Waits for an event of the code; its value, or -1 after the deadline.
    int64_t WaitFor(uint32_t code);
    size_t Count(uint32_t code);

private:
    YCMComponentManagerImpl* m_pManager;
    bool m_bCancelOnConfirm;
    YDKPtr<YOSEventSource> m_source;
    YDKPtr<YOSEventHost> m_host;
    YDKPtr<YOSEventListener> m_listener;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::pair<uint32_t, uint32_t>> m_events;
};

class UpdateTest : public ComponentTest
{
public:
    UpdateTest();
    ~UpdateTest() override;

    // (Re)starts the process's network manager trusting the PEM file.
    void StartNetwork(const std::string& trustFile = std::string());
    YDKPtr<SiteManager> NewSiteManager(bool administrator = true);

    // The site's root folder.
    const std::string& SiteRoot() const { return m_siteRoot; }
    // Runs zip_fixture.py: `out` below the site root unless absolute.
    std::string MakeZip(const std::string& out, const std::vector<std::string>& items);
    // Signs the file into file + ".sig" with the publisher's (or another) key.
    void Sign(const std::string& file, bool otherKey = false);
    // A descriptor fitting this system with its code bases and package
    // information entries.
    static std::string Descriptor(const std::string& name, const std::string& version,
                                  const std::vector<std::string>& codeBases,
                                  const std::map<std::string, std::string>& info = {});
    // Reads an offered descriptor into the manager and answers it.
    YDKPtr<YCMComponentImpl> Offer(SiteManager* manager, const std::string& text, const std::string& file = "");
    // Every file below the installation with its size, leaving out the
    // commit folder, the manager's download folders and `skip`.
    std::map<std::string, uintmax_t> Snapshot(const std::vector<std::string>& skip = {}) const;
    static std::string Sha256(const std::string& file);
    static std::string ReadText(const std::string& file);
    // Runs python3 with the arguments; its exit status.
    static int Python(const std::vector<std::string>& arguments, std::string* output = nullptr);

    std::string m_keyDir;

private:
    std::string m_siteRoot;
    YDKPtr<YNSNetworkIOFactoryImpl> m_factory;
    YDKPtr<YNSNetworkClientManagerImpl> m_network;
};
} // namespace cmtest
