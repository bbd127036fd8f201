// Clients against the loopback test server: what arrives on the wire, what
// comes back, and the client's rules.
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "WebClientTestSupport.h"
#include "YDKMD5.h"
#include "YorelTestSupport.h"

namespace
{
using nettest::EventRecorder;
using nettest::ServerRequest;
using nettest::TestHttpServer;
typedef std::chrono::steady_clock Clock;

std::string Md5Hex(const std::string& bytes)
{
    YDKMD5 md5;
    md5.Init();
    md5.Update(bytes.data(), static_cast<int64_t>(bytes.size()));
    uint8_t digest[16];
    md5.Final(digest);
    char hex[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return hex;
}

class ClientTest : public nettest::WebClientTest
{
protected:
    ClientTest() { StartManager(); }

    // Runs one call on the client and waits for its status.
    int32_t Call(YNSNetworkClient* client, const wchar_t* method, YNSNetworkRequest* request = nullptr,
                 std::string* body = nullptr)
    {
        YDKPtr<YOSIO> stream = NewStream();
        YDKPtr<YNSNetworkResponse> response;
        EXPECT_TRUE(client->ExecuteMethod(method, request, stream, &response));
        const int32_t status = Status(response);
        if (body != nullptr)
            *body = StreamBytes(stream);
        return status;
    }

    TestHttpServer m_server;
};

TEST_F(ClientTest, GetWithoutRequestSendsNoExtraHeader)
{
    YDKPtr<YNSNetworkClient> client = NewClient(m_server.Url("/plain"));
    YDKPtr<YOSIO> stream = NewStream();
    YDKPtr<YNSNetworkResponse> response;
    ASSERT_TRUE(client->Get(nullptr, stream, &response));
    EXPECT_EQ(200, Status(response));

    YDKPtr<YOSIO> body;
    YDKPtr<YOSString> type;
    ASSERT_TRUE(response->GetBody(&body, &type, 0));
    EXPECT_EQ(stream.Get(), body.Get());
    EXPECT_EQ(L"text/plain", Text(type));
    EXPECT_EQ("hello", StreamBytes(body));

    const ServerRequest request = m_server.Requests(1).at(0);
    EXPECT_EQ("GET", request.method);
    EXPECT_EQ("/plain", request.path);
    std::vector<std::string> names;
    for (const auto& header : request.headers)
        names.push_back(header.first);
    EXPECT_EQ((std::vector<std::string>{"Host", "Accept"}), names);
    EXPECT_EQ(0u, request.length);
}

TEST_F(ClientTest, PostBodyIsFramedOnceByItsOwnLength)
{
    YDKPtr<YNSNetworkClient> client = NewClient(m_server.Url("/vote"));
    YDKPtr<YNSNetworkRequest> request = NewRequest();
    request->AddHeader(L"X-Class", L"7b");
    request->AddHeader(L"content-length", L"9");
    request->AddHeader(L"Transfer-Encoding", L"chunked");
    request->AddHeader(L"content-type", L"text/plain");
    // Written, so at its end: the whole stream is sent all the same.
    YDKPtr<YOSIO> json = NewStream(YOS_IO_READ | YOS_IO_WRITE, "[1,2]");
    ASSERT_TRUE(request->SetBody(L"application/json", json));
    EXPECT_EQ(200, Call(client, L"POST", request));

    const ServerRequest seen = m_server.Requests(1).at(0);
    EXPECT_EQ("POST", seen.method);
    EXPECT_EQ(1u, seen.Count("Content-Length"));
    EXPECT_EQ("5", seen.Value("Content-Length"));
    EXPECT_EQ(1u, seen.Count("Content-Type"));
    EXPECT_EQ("application/json", seen.Value("Content-Type"));
    EXPECT_EQ(0u, seen.Count("Transfer-Encoding"));
    EXPECT_EQ("7b", seen.Value("X-Class"));
    EXPECT_EQ("[1,2]", seen.body);
}

TEST_F(ClientTest, EachCallStartsFromCleanOptions)
{
    YDKPtr<YNSNetworkClient> client = NewClient(m_server.Url("/same"));
    YDKPtr<YNSNetworkRequest> request = NewRequest();
    request->AddHeader(L"X-Only-First", L"1");
    request->SetBody(L"application/json", NewStream(YOS_IO_READ | YOS_IO_WRITE, "[1,2]"));
    EXPECT_EQ(200, Call(client, L"POST", request));
    EXPECT_EQ(200, Call(client, L"GET"));
    EXPECT_EQ(200, Call(client, L"DELETE"));
    EXPECT_EQ(200, Call(client, L"GET"));

    const std::vector<ServerRequest> seen = m_server.Requests(4);
    ASSERT_EQ(4u, seen.size());
    const std::vector<std::string> methods{"POST", "GET", "DELETE", "GET"};
    for (size_t i = 0; i < seen.size(); ++i)
    {
        EXPECT_EQ(methods[i], seen[i].method) << i;
        if (i == 0)
            continue;
        for (const char* name : {"Content-Length", "Content-Type", "Transfer-Encoding", "X-Only-First"})
            EXPECT_EQ(0u, seen[i].Count(name)) << i << " " << name;
        EXPECT_EQ(0u, seen[i].length) << i;
    }
}

TEST_F(ClientTest, PutBodiesArriveWhole)
{
    std::string big(2 * 1024 * 1024, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 7919) >> 3);
    for (const std::string& body : {std::string(), big})
    {
        YDKPtr<YNSNetworkClient> client = NewClient(m_server.Url("/upload"));
        YDKPtr<YNSNetworkRequest> request = NewRequest();
        request->SetBody(L"application/octet-stream", NewStream(YOS_IO_READ | YOS_IO_WRITE, body));
        EXPECT_EQ(200, Call(client, L"PUT", request)) << body.size();
    }
    const std::vector<ServerRequest> seen = m_server.Requests(2);
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ("PUT", seen[0].method);
    EXPECT_EQ(0u, seen[0].length);
    EXPECT_EQ("0", seen[0].Value("Content-Length"));
    EXPECT_EQ("PUT", seen[1].method);
    EXPECT_EQ(big.size(), seen[1].length);
    EXPECT_EQ(Md5Hex(big), seen[1].md5);
    EXPECT_EQ(std::to_string(big.size()), seen[1].Value("Content-Length"));
}

TEST_F(ClientTest, RequestWithoutBodySendsItsHeadersAlone)
{
    YDKPtr<YNSNetworkClient> client = NewClient(m_server.Url("/form"));
    YDKPtr<YNSNetworkRequest> request = NewRequest();
    request->AddHeader(L"X-Empty", L"");
    request->AddHeader(L"Content-Length", L"9");
    EXPECT_EQ(200, Call(client, L"POST", request));
    // A body stream that cannot be read is left out, with its error logged.
    request->SetBody(L"text/plain", NewStream(YOS_IO_WRITE, "unread"));
    EXPECT_EQ(200, Call(client, L"POST", request));

    const std::vector<ServerRequest> seen = m_server.Requests(2);
    ASSERT_EQ(2u, seen.size());
    for (const ServerRequest& post : seen)
    {
        EXPECT_EQ("0", post.Value("Content-Length"));
        EXPECT_EQ(1u, post.Count("Content-Length"));
        EXPECT_EQ(0u, post.Count("Content-Type"));
        EXPECT_EQ(1u, post.Count("X-Empty"));
        EXPECT_EQ("", post.Value("X-Empty"));
    }
    EXPECT_TRUE(LoggedContaining("Request IO must be readable!"));
}

TEST_F(ClientTest, ReceivedHeadersKeepTheirOrderAndBytes)
{
    YDKPtr<YNSNetworkClient> client = NewClient(m_server.Url("/headers"));
    auto call = StartGet(client);
    YNSNetworkResponse* response = call.first;
    ASSERT_EQ(200, Status(response));

    uint32_t count = 0;
    ASSERT_TRUE(response->GetHeaderCount(&count, 0));
    std::vector<std::pair<std::wstring, std::wstring>> headers;
    for (uint32_t i = 0; i < count; ++i)
    {
        YDKPtr<YOSString> name;
        YDKPtr<YOSString> value;
        response->GetHeaderName(i, &name, 0);
        response->GetHeaderValue(i, &value, 0);
        headers.emplace_back(Text(name), Text(value));
    }
    const std::vector<std::pair<std::wstring, std::wstring>> expected = {
        {L"Content-Length", L"7"}, {L"Content-Type", L"text/plain; charset=utf-8"},
        {L"Date", L"x"},           {L"HTTP/1.1 200 OK", L""},
        {L"Via", L"a"},            {L"Via", L"b"},
        {L"X-Colon", L"one:two: three"},
        {L"X-Latin", L"caf\u00e9"}, {L"X-Utf8", L"caf\u00e9"}};
    EXPECT_EQ(expected, headers);

    YDKPtr<YOSString> value;
    EXPECT_TRUE(response->GetHeader(L"via", &value, 0));
    EXPECT_TRUE(value.IsNull());
    YDKPtr<YOSString> type;
    YDKPtr<YOSIO> body;
    ASSERT_TRUE(response->GetBody(&body, &type, 0));
    EXPECT_EQ(L"text/plain; charset=utf-8", Text(type));
}

TEST_F(ClientTest, FailuresCompleteWithStatusZero)
{
    // A port nobody listens on.
    const int refusedPort = [] {
        TestHttpServer gone;
        return gone.Port();
    }();
    struct Case
    {
        std::string url;
        int32_t status;
        std::string logged;
    };
    const std::vector<Case> cases = {
        {m_server.Url("/status/404"), 404, ""},
        {m_server.Url("/status/500"), 500, ""},
        {"http://127.0.0.1:" + std::to_string(refusedPort) + "/", 0, "(CURL Code: 7, "},
    };
    for (const Case& c : cases)
    {
        YDKPtr<YNSNetworkClient> client = NewClient(c.url);
        auto call = StartGet(client);
        EXPECT_EQ(c.status, Status(call.first)) << c.url;
        if (!c.logged.empty())
        {
            EXPECT_TRUE(LoggedContaining("Request Complete (Failsure): " + c.url + " => " + c.logged)) << c.url;
        }
    }
}

TEST_F(ClientTest, ThePasswordOfAURLStaysOutOfTheLog)
{
    const std::string url = "http://reader:s3cret-word@127.0.0.1:" + std::to_string(m_server.Port()) + "/status/401";
    YDKPtr<YNSNetworkClient> client = NewClient(url);
    EXPECT_EQ(401, Status(StartGet(client).first));
    // libcurl sends it as the request's basic authentication.
    EXPECT_EQ("Basic cmVhZGVyOnMzY3JldC13b3Jk", m_server.Requests(1).at(0).Value("Authorization"));
    // And a failure logs the URL too.
    YDKPtr<YNSNetworkClient> refused = NewClient("ftp://reader:s3cret-word@127.0.0.1:1/");
    EXPECT_EQ(0, Status(StartGet(refused).first));
    EXPECT_TRUE(LoggedContaining("Request URL: http://reader:***@127.0.0.1:"));
    EXPECT_TRUE(LoggedContaining("Request Complete (Failsure): ftp://reader:***@127.0.0.1:1/"));
    EXPECT_FALSE(LoggedContaining("s3cret"));
}

TEST_F(ClientTest, UnacceptedSchemesCompleteAtOnce)
{
    const std::vector<std::string> urls{"HTTP://127.0.0.1:" + std::to_string(m_server.Port()) + "/",
                                        "ftps://127.0.0.1/", "not a url", ""};
    for (const std::string& url : urls)
    {
        YDKPtr<YNSNetworkClient> client = NewClient(url);
        EXPECT_EQ(nullptr, static_cast<YNSNetworkClientImpl*>(client.Get())->GetHandle()) << url;
        YDKPtr<EventRecorder> recorder;
        recorder.Attach(new EventRecorder());
        client->AddListener(recorder);
        auto call = StartGet(client);
        EXPECT_TRUE(call.first->IsComplete()) << url;
        EXPECT_EQ(0, Status(call.first)) << url;
        EXPECT_EQ(1u, recorder->CountOf(YNS_NETWORK_CLIENT_COMPLETE)) << url;
        client->RemoveListener(recorder);
    }
    EXPECT_TRUE(LoggedContaining("(CURL Code: 1, Unsupported protocol)"));
    EXPECT_TRUE(m_server.Requests().empty());
}

TEST_F(ClientTest, OneRequestAtATime)
{
    YDKPtr<YNSNetworkClient> client = NewClient(m_server.Url("/think/800"));
    auto first = StartGet(client);
    YDKPtr<YNSNetworkResponse> second = first.first;
    EXPECT_FALSE(client->Get(nullptr, NewStream(), &second));
    EXPECT_TRUE(second.IsNull());
    EXPECT_TRUE(LoggedContaining("Previous request not complete!"));
    EXPECT_EQ(200, Status(first.first));
    EXPECT_EQ("thought", StreamBytes(first.second));
    // And the next call goes ahead.
    auto third = StartGet(client);
    EXPECT_EQ(200, Status(third.first));
}

TEST_F(ClientTest, CallsThatCannotStartFailWithoutAResponse)
{
    YDKPtr<YNSNetworkClient> client = NewClient(m_server.Url("/plain"));
    YDKPtr<YNSNetworkResponse> response;
    EXPECT_FALSE(client->Get(nullptr, nullptr, &response));
    EXPECT_TRUE(response.IsNull());
    EXPECT_FALSE(client->Get(nullptr, NewStream(YOS_IO_READ), &response));
    EXPECT_TRUE(response.IsNull());
    EXPECT_TRUE(LoggedContaining("Invalid response IO!"));
    EXPECT_TRUE(LoggedContaining("Response IO must be writable!"));
    // The client is still idle.
    auto call = StartGet(client);
    EXPECT_EQ(200, Status(call.first));
    EXPECT_TRUE(m_server.Requests(1).size() == 1);
}

TEST_F(ClientTest, CancelEndsADownload)
{
    YDKPtr<YNSNetworkClient> client = NewClient(m_server.Url("/bytes/52428800"));
    auto call = StartGet(client);
    ASSERT_TRUE(yoreltest::WaitFor([&] {
        double downloaded = 0;
        call.first->GetProgress(&downloaded, nullptr, nullptr, nullptr);
        return downloaded > 0;
    }));
    call.first->Cancel();
    EXPECT_EQ(0, StatusWithin(call.first, std::chrono::seconds(20)));
    double downloaded = 0;
    double total = 0;
    call.first->GetProgress(&downloaded, &total, nullptr, nullptr);
    EXPECT_EQ(52428800.0, total);
    EXPECT_LT(downloaded, total);
    EXPECT_TRUE(LoggedContaining("(CURL Code: 42, "));
}

TEST_F(ClientTest, ReleasingABusyClientCompletesItsResponse)
{
    YDKPtr<YNSNetworkClient> client = NewClient(m_server.Url("/stall"));
    auto call = StartGet(client);
    m_server.Requests(1);
    client.Release();
    const Clock::time_point start = Clock::now();
    // The server would hold the transfer for a minute.
    EXPECT_EQ(0, StatusWithin(call.first, std::chrono::seconds(20)));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(15));
    EXPECT_TRUE(LoggedContaining("(CURL Code: 42, "));
}

TEST_F(ClientTest, AServerMayThinkLongerThanASecond)
{
    YDKPtr<YNSNetworkClient> client = NewClient(m_server.Url("/think/2500"));
    auto call = StartGet(client);
    EXPECT_EQ(200, Status(call.first));
    EXPECT_EQ("thought", StreamBytes(call.second));
}

TEST_F(ClientTest, AStalledTransferEndsAfterTheLowSpeedTime)
{
    // The module's manager allows 30 s; this one 2 s.
    StartManager(std::string(), 2);
    YDKPtr<YNSNetworkClient> client = NewClient(m_server.Url("/stall"));
    const Clock::time_point start = Clock::now();
    auto call = StartGet(client);
    EXPECT_EQ(0, StatusWithin(call.first, std::chrono::seconds(30)));
    const auto took = Clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(1900));
    EXPECT_LT(took, std::chrono::seconds(20));
    EXPECT_TRUE(LoggedContaining("(CURL Code: 28, "));
}

TEST_F(ClientTest, FileUrlReadsAFile)
{
    const std::string path = std::string(std::getenv("HOME")) + "/a-file.txt";
    std::ofstream(path) << "local bytes";
    YDKPtr<YNSNetworkClient> client = NewClient("file://" + path);
    auto call = StartGet(client);
    ASSERT_NE(-100, Status(call.first));
    EXPECT_EQ("local bytes", StreamBytes(call.second));
    EXPECT_FALSE(LoggedContaining("Request Complete (Failsure)"));
}

TEST_F(ClientTest, ClientsAnswerTheirInterfaces)
{
    YDKPtr<YNSNetworkClient> client = NewClient(m_server.Url("/"));
    yoreltest::ExpectInterfaceContract(client, {IID_YNSNetworkClient});
    YDKPtr<YOSString> url;
    ASSERT_TRUE(client->GetURL(&url));
    EXPECT_EQ(YDKFromUTF8(m_server.Url("/").c_str()), Text(url));
    EXPECT_EQ(0u, client->GetUserValue());
    EXPECT_TRUE(client->SetUserValue(0xC0FFEE));
    EXPECT_EQ(0xC0FFEEu, client->GetUserValue());
}
} // namespace
