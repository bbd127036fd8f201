// What the network client's tests share: a core of the test process with
// the kit bound to it, the loopback test server, streams, event recording and
// the log.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ProcessPeer.h"
#include "TestInstallation.h"
#include "YDKModule.h"
#include "YNSNetworkClientImpl.h"
#include "YNSNetworkClientManagerImpl.h"
#include "YNSNetworkIO.h"
#include "YorelCounted.h"

namespace nettest
{
// One request as the test server read it.
struct ServerRequest
{
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    size_t length = 0;
    std::string md5;
    std::string body; // Latin-1 as UTF-8; empty past 4096 bytes

    // How many headers of the name (any case), and the first one's value.
    size_t Count(const std::string& name) const;
    std::string Value(const std::string& name) const;
};

// The Python server of tests/http_test_server.py on a free loopback port,
// ended with the object.
class TestHttpServer
{
public:
    // `arguments`: "--bind ::1", "--tls cert key".
    explicit TestHttpServer(const std::vector<std::string>& arguments = {});
    int Port() const { return m_port; }
    // "http://127.0.0.1:port" + path (https with TLS, [::1] when bound there).
    std::string Url(const std::string& path) const;
    // Every request read so far, waiting until there are at least `count`.
    std::vector<ServerRequest> Requests(size_t count = 0);

private:
    yoreltest::ProcessPeer m_peer;
    std::string m_scheme = "http";
    std::string m_host = "127.0.0.1";
    int m_port = 0;
};

// The test process's core with the kit's globals bound to it and the client
// event type registered; and the manager the clients hand their transfers to.
class WebClientTest : public ::testing::Test
{
protected:
    WebClientTest();
    ~WebClientTest() override;

    // Makes, starts and installs a manager as the process's one.
    YNSNetworkClientManagerImpl* StartManager(const std::string& trustFile = std::string(),
                                              long lowSpeedTime = YNS_LOW_SPEED_TIME,
                                              long connectTimeout = YNS_CONNECT_TIMEOUT);
    // Uninstalls, stops and releases the installed manager.
    void StopManager();

    static YDKPtr<YNSNetworkClient> NewClient(const std::string& url);
    static YDKPtr<YNSNetworkRequest> NewRequest();
    // A memory stream opened with the mode, holding the bytes, at its end.
    static YDKPtr<YOSIO> NewStream(uint32_t mode = YOS_IO_READ | YOS_IO_WRITE, const std::string& bytes = "");
    // The whole stream, read from its start.
    static std::string StreamBytes(YOSIO* stream);
    // The status after waiting without limit on another thread, or -100
    // when the response did not complete within `deadline`.
    static int32_t StatusWithin(YNSNetworkResponse* response, std::chrono::milliseconds deadline);
    static int32_t Status(YNSNetworkResponse* response) { return StatusWithin(response, std::chrono::seconds(60)); }
    // A GET with no request into a new stream: the response and the stream.
    static std::pair<YDKPtr<YNSNetworkResponse>, YDKPtr<YOSIO>> StartGet(YNSNetworkClient* client);
    static std::wstring Text(YOSString* string);
    // The texts of a list of core strings, in order.
    static std::vector<std::wstring> Texts(YOSList* list);

    // The texts of this process's log records written by `function`
    // (every function when empty).
    static std::vector<std::string> Logged(const std::string& function = std::string());
    static bool LoggedContaining(const std::string& part);

    yoreltest::TestInstallation m_installation;
    yoreltest::TestCore m_core;
    std::unique_ptr<YDKModule> m_kit;
    YDKPtr<YNSNetworkClientManagerImpl> m_manager;
};

// What a listener saw of one event.
struct SeenEvent
{
    uint32_t code = 0;
    uint32_t typeNumber = 0;
    uint32_t size = 0;
    void* client = nullptr;
    void* response = nullptr;
    double downloaded = 0;
    double downloadTotal = 0;
    double uploaded = 0;
    double uploadTotal = 0;
    std::thread::id thread;
};

// Records the client events it hears; `onEvent` runs for each, inside the
// cast, before it is recorded.
class EventRecorder final : public yoreldouble::Counted<YOSEventListener>
{
public:
    YOSBOOL IsSynchronized() override { return 0; }
    void OnEvent(YOSEvent* event) override;
    std::vector<SeenEvent> Events();
    size_t CountOf(uint32_t code);
    // Waits until `count` completions were heard: waiters on the response
    // wake before the completion is cast.
    bool WaitForCompletions(size_t count);

    std::function<void(const SeenEvent&)> onEvent;

private:
    std::mutex m_lock;
    std::vector<SeenEvent> m_events;
};

// Test certificates made with the openssl command line tool in a folder of
// the test's HOME: a CA, a server certificate for 127.0.0.1 and localhost,
// and one for another host name, both signed by the CA.
struct TestCertificates
{
    std::string caFile;
    std::string serverCert;
    std::string serverKey;
    std::string otherCert;
    std::string otherKey;
};
TestCertificates MakeTestCertificates();
} // namespace nettest
