/*
 * Supplies the tests with a scripted HTTP server, a fixture that builds clients, requests and
 * streams, an event recorder and short-lived certificates. The server runs as a child process and
 * reports in output lines: first its port, then one JSON line for each request, which tests read
 * back parsed. The fixture sets up the kit before it registers the event type, and clients need
 * StartManager before they can transfer. Several helpers report a failure through the test
 * framework and still return.
 */
#include "WebClientTestSupport.h"

#include <rapidjson/document.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "LogRingReader.h"
#include "YDKPlatform.h"
#include "YorelTestSupport.h"

namespace nettest
{
namespace
{
// Compares ASCII letters without case, as HTTP field names ask; the casts keep bytes above 127
// from reaching tolower as negative values.
bool SameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

ServerRequest ParseRequest(const std::string& json)
{
    ServerRequest request;
    rapidjson::Document document;
    document.Parse(json.c_str());
    if (document.HasParseError() || !document.IsObject())
    {
        ADD_FAILURE() << "unreadable request line: " << json;
        return request;
    }
    // The server script has to write all six members with these types: rapidjson by default
    // asserts on a missing one.
    request.method = document["method"].GetString();
    request.path = document["path"].GetString();
    for (const auto& header : document["headers"].GetArray())
        request.headers.emplace_back(header[0].GetString(), header[1].GetString());
    request.length = document["length"].GetUint64();
    request.md5 = document["md5"].GetString();
    request.body = document["body"].GetString();
    return request;
}
} // namespace

size_t ServerRequest::Count(const std::string& name) const
{
    size_t count = 0;
    for (const auto& header : headers)
        count += SameName(header.first, name) ? 1 : 0;
    return count;
}

std::string ServerRequest::Value(const std::string& name) const
{
    for (const auto& header : headers)
        if (SameName(header.first, name))
            return header.second;
    return std::string();
}

TestHttpServer::TestHttpServer(const std::vector<std::string>& arguments)
    : m_peer(YNS_TEST_PYTHON, [&] {
          std::vector<std::string> all{YNS_TEST_SERVER};
          all.insert(all.end(), arguments.begin(), arguments.end());
          return all;
      }())
{
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        if (arguments[i] == "--tls")
            m_scheme = "https";
        // An address with a colon is IPv6 and needs brackets, or its colons would run into the
        // port.
        if (arguments[i] == "--bind" && i + 1 < arguments.size())
            m_host = arguments[i + 1].find(':') != std::string::npos ? "[" + arguments[i + 1] + "]" : arguments[i + 1];
    }
    // The constructor blocks until the server names its port, which Url needs. The 5 skips "port
    // ": "port 8080" gives 8080, and no line gives port 0 and a failed expectation.
    const std::string line = m_peer.WaitLine("port ");
    EXPECT_FALSE(line.empty()) << "the test server did not start";
    m_port = line.empty() ? 0 : std::atoi(line.c_str() + 5);
}

std::string TestHttpServer::Url(const std::string& path) const
{
    return m_scheme + "://" + m_host + ":" + std::to_string(m_port) + path;
}

std::vector<ServerRequest> TestHttpServer::Requests(size_t count)
{
    auto lines = [this] {
        std::vector<std::string> requests;
        for (const std::string& line : m_peer.Lines())
            if (line.rfind("request ", 0) == 0)
                requests.push_back(line.substr(8));
        return requests;
    };
    // count is a lower limit: the lines are read again after the wait, and every request seen by
    // then is returned, also after a wait that gave up.
    EXPECT_TRUE(yoreltest::WaitFor([&] { return lines().size() >= count; }))
        << "the server read fewer than " << count << " requests";
    std::vector<ServerRequest> requests;
    for (const std::string& line : lines())
        requests.push_back(ParseRequest(line));
    return requests;
}

// ---- fixture

WebClientTest::WebClientTest()
{
    m_kit.reset(new YDKModule(m_core.Root(), nullptr));
    EXPECT_TRUE(m_kit->IsReady());
    YNSRegisterNetworkEventType();
}

WebClientTest::~WebClientTest()
{
    StopManager();
    m_kit.reset();
}

YNSNetworkClientManagerImpl* WebClientTest::StartManager(const std::string& trustFile, long lowSpeedTime,
                                                         long connectTimeout)
{
    StopManager();
    m_manager.Attach(new YNSNetworkClientManagerImpl(trustFile, lowSpeedTime, connectTimeout));
    // Started before it is published, so no client can find a manager that is not running.
    m_manager->Start();
    YNSExchangeClientManager(m_manager);
    // The fixture keeps the reference; the pointer is good until the next StartManager or
    // StopManager.
    return m_manager;
}

void WebClientTest::StopManager()
{
    // Withdrawn first, so that no new call reaches a manager that is stopping. With no manager
    // stored the rest does nothing, which StartManager and the destructor rely on.
    YNSExchangeClientManager(nullptr);
    if (!m_manager.IsNull())
        m_manager->Stop();
    m_manager.Release();
}

YDKPtr<YNSNetworkClient> WebClientTest::NewClient(const std::string& url)
{
    YDKPtr<YNSNetworkClient> client;
    client.Attach(new YNSNetworkClientImpl(YDKFromUTF8(url.c_str()).c_str()));
    return client;
}

YDKPtr<YNSNetworkRequest> WebClientTest::NewRequest()
{
    YDKPtr<YNSNetworkRequest> request;
    request.Attach(new YNSNetworkRequestImpl());
    return request;
}

YDKPtr<YOSIO> WebClientTest::NewStream(uint32_t mode, const std::string& bytes)
{
    YDKPtr<YOSIO> stream;
    g_oIOFactory->CreateMemoryIO(&stream);
    // Write access is added for filling even when the mode lacks it; that stream is then dropped
    // for an empty one opened in the mode asked for, and the bytes go with it.
    EXPECT_TRUE(stream->Open(nullptr, mode | YOS_IO_WRITE));
    uint32_t written = 0;
    if (!bytes.empty())
    {
        EXPECT_TRUE(stream->Write(bytes.data(), 1, static_cast<uint32_t>(bytes.size()), &written));
    }
    if ((mode & YOS_IO_WRITE) == 0)
    {
        // A memory stream fills only through writing: one that cannot be
        // written stays empty.
        YDKPtr<YOSIO> readOnly;
        g_oIOFactory->CreateMemoryIO(&readOnly);
        EXPECT_TRUE(readOnly->Open(nullptr, mode));
        return readOnly;
    }
    return stream;
}

std::string WebClientTest::StreamBytes(YOSIO* stream)
{
    std::string bytes;
    // Reading starts at 0 whatever the position was, and moves the stream's position on. A null
    // stream or a failed rewind gives the same empty text as an empty stream.
    if (stream == nullptr || !stream->SetPosition(0))
        return bytes;
    char buffer[65536];
    uint32_t read = 0;
    while (stream->Read(buffer, 1, sizeof(buffer), &read) && read > 0)
        bytes.append(buffer, read);
    return bytes;
}

int32_t WebClientTest::StatusWithin(YNSNetworkResponse* response, std::chrono::milliseconds deadline)
{
    // -100 marks no answer in time, apart from 0 for a failed transfer. A deadline of 0 ms waits
    // without limit, as GetStatus reads 0 that way.
    int32_t status = -100;
    if (response == nullptr || !response->GetStatus(&status, static_cast<uint32_t>(deadline.count())))
        return -100;
    return status;
}

std::pair<YDKPtr<YNSNetworkResponse>, YDKPtr<YOSIO>> WebClientTest::StartGet(YNSNetworkClient* client)
{
    YDKPtr<YOSIO> stream = NewStream();
    YDKPtr<YNSNetworkResponse> response;
    EXPECT_TRUE(client->Get(nullptr, stream, &response));
    EXPECT_FALSE(response.IsNull());
    return {response, stream};
}

std::wstring WebClientTest::Text(YOSString* string)
{
    return string != nullptr ? std::wstring(string->GetBuffer()) : std::wstring(L"<none>");
}

std::vector<std::wstring> WebClientTest::Texts(YOSList* list)
{
    std::vector<std::wstring> texts;
    YDKPtr<YOSEnumeration> items;
    if (list == nullptr || !list->CreateEnumeration(&items))
        return texts;
    while (items->HasMore())
    {
        // The core's enumerations hand out their items without a reference.
        YOSInterface* item = nullptr;
        items->GetNext(&item);
        texts.push_back(Text(static_cast<YOSString*>(item)));
    }
    return texts;
}

std::vector<std::string> WebClientTest::Logged(const std::string& function)
{
    const yoreltest::RingSnapshot ring = yoreltest::ReadLogRing(20000);
    std::vector<std::string> texts;
    for (const yoreltest::RawRecord& record : ring.unread)
        if (function.empty() || record.function == function)
            texts.push_back(record.text);
    return texts;
}

bool WebClientTest::LoggedContaining(const std::string& part)
{
    const std::vector<std::string> texts = Logged();
    for (const std::string& text : texts)
        if (text.find(part) != std::string::npos)
            return true;
    std::string all;
    for (const std::string& text : texts)
        all += "  " + text + "\n";
    std::printf("no log record holds \"%s\"; the records:\n%s", part.c_str(), all.c_str());
    return false;
}

// ---- events

void EventRecorder::OnEvent(YOSEvent* event)
{
    const YOS_EVENT_RECORD* record = event->GetData();
    SeenEvent seen;
    seen.code = YOSEventCode(event->GetCode());
    seen.typeNumber = YOSEventTypeNumber(event->GetCode());
    seen.size = record->size;
    seen.client = YNSEventClient(record);
    seen.response = YNSEventResponse(record);
    // The size is checked before the cast, because only the long progress record has the four
    // figures behind its base.
    if (seen.code == YNS_NETWORK_CLIENT_PROGRESS && record->size >= sizeof(YNS_NETWORK_CLIENT_PROGRESS_RECORD))
    {
        const auto* progress = reinterpret_cast<const YNS_NETWORK_CLIENT_PROGRESS_RECORD*>(record);
        seen.downloaded = progress->downloaded;
        seen.downloadTotal = progress->downloadTotal;
        seen.uploaded = progress->uploaded;
        seen.uploadTotal = progress->uploadTotal;
    }
    seen.thread = std::this_thread::get_id();
    // Runs before the event is stored and without m_lock, so the callback may call Events or
    // CountOf without deadlock but does not find this event there. WaitForCompletions therefore
    // counts a completion only after its callback has returned.
    if (onEvent)
        onEvent(seen);
    std::lock_guard<std::mutex> lock(m_lock);
    m_events.push_back(seen);
}

std::vector<SeenEvent> EventRecorder::Events()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_events;
}

size_t EventRecorder::CountOf(uint32_t code)
{
    std::lock_guard<std::mutex> lock(m_lock);
    size_t count = 0;
    for (const SeenEvent& seen : m_events)
        count += seen.code == code ? 1 : 0;
    return count;
}

bool EventRecorder::WaitForCompletions(size_t count)
{
    return yoreltest::WaitFor([&] { return CountOf(YNS_NETWORK_CLIENT_COMPLETE) >= count; });
}

// ---- certificates

TestCertificates MakeTestCertificates()
{
    const std::string dir = std::string(std::getenv("HOME")) + "/certificates";
    ::mkdir(dir.c_str(), 0700);
    TestCertificates files{dir + "/ca.pem", dir + "/server.pem", dir + "/server.key", dir + "/other.pem",
                           dir + "/other.key"};
    // Each list starts with the program's name as argument zero. A failing openssl fails the test
    // with its output, and the later steps still run.
    auto run = [](const std::vector<std::string>& arguments) {
        std::string output;
        const int status = YDKRunProcess("openssl", arguments, YDK_PROCESS_CAPTURE_OUTPUT, &output);
        EXPECT_EQ(0, status) << output;
    };
    const std::vector<std::string> key{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // A self-signed authority valid for two days; CA:TRUE and keyCertSign are what let it vouch
    // for the two certificates below.
    run(with(with({"openssl", "req", "-x509"}, key),
             {"-keyout", dir + "/ca.key", "-out", files.caFile, "-days", "2", "-subj", "/CN=Network Client Test CA",
              "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"}));
    auto issue = [&](const std::string& name, const std::string& altNames, const std::string& cert,
                     const std::string& privateKey) {
        const std::string request = dir + "/" + name + ".csr";
        const std::string extensions = dir + "/" + name + ".ext";
        // The temporary stream closes at the end of this statement, so the extensions are written
        // out before openssl reads them.
        std::ofstream(extensions) << "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\n"
                                     "extendedKeyUsage=serverAuth\nsubjectAltName="
                                  << altNames << "\n";
        run(with(with({"openssl", "req"}, key), {"-keyout", privateKey, "-out", request, "-subj", "/CN=" + name}));
        run({"openssl", "x509", "-req", "-in", request, "-CA", files.caFile, "-CAkey", dir + "/ca.key",
             "-CAcreateserial", "-out", cert, "-days", "2", "-extfile", extensions});
    };
    issue("server", "IP:127.0.0.1,DNS:localhost", files.serverCert, files.serverKey);
    issue("other", "DNS:other.example", files.otherCert, files.otherKey);
    return files;
}
} // namespace nettest
