// Requests and responses on their own, and received header lines as the
// client splits them.
#include <chrono>
#include <thread>

#include "WebClientTestSupport.h"
#include "YNSNetworkText.h"
#include "YorelTestSupport.h"

namespace
{
using nettest::WebClientTest;
typedef std::chrono::steady_clock Clock;

class ResponseTest : public WebClientTest
{
protected:
    ResponseTest() { m_response.Attach(new YNSNetworkResponseImpl()); }

    std::wstring NameAt(uint32_t index)
    {
        YDKPtr<YOSString> name;
        EXPECT_TRUE(m_response->GetHeaderName(index, &name, 0));
        return Text(name);
    }
    std::wstring ValueAt(uint32_t index)
    {
        YDKPtr<YOSString> value;
        EXPECT_TRUE(m_response->GetHeaderValue(index, &value, 0));
        return Text(value);
    }

    YDKPtr<YNSNetworkResponseImpl> m_response;
};

TEST_F(ResponseTest, ReceivedHeadersAreOrderedByNameThenByArrival)
{
    m_response->AddReceivedHeader(L"Via", L"a");
    m_response->AddReceivedHeader(L"Date", L"x");
    m_response->AddReceivedHeader(L"Via", L"b");
    m_response->Complete(200, L"text/plain", nullptr);

    uint32_t count = 0;
    ASSERT_TRUE(m_response->GetHeaderCount(&count, 0));
    EXPECT_EQ(3u, count);
    EXPECT_EQ(L"Date", NameAt(0));
    EXPECT_EQ(L"x", ValueAt(0));
    EXPECT_EQ(L"Via", NameAt(1));
    EXPECT_EQ(L"a", ValueAt(1));
    EXPECT_EQ(L"Via", NameAt(2));
    EXPECT_EQ(L"b", ValueAt(2));
    // Past the end: success without output.
    EXPECT_EQ(L"<none>", NameAt(3));

    YDKPtr<YOSList> values;
    ASSERT_TRUE(m_response->GetHeaders(L"Via", &values, 0));
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b"}), Texts(values));

    // Names compare exactly: no header "via".
    YDKPtr<YOSString> value;
    EXPECT_TRUE(m_response->GetHeader(L"via", &value, 0));
    EXPECT_TRUE(value.IsNull());
    ASSERT_TRUE(m_response->GetHeaders(L"via", &values, 0));
    EXPECT_TRUE(values->IsEmpty());
    EXPECT_TRUE(m_response->GetHeader(L"Via", &value, 0));
    EXPECT_EQ(L"a", Text(value));
}

TEST_F(ResponseTest, ReadsOfAPendingResponseTimeOutAndTouchNothing)
{
    int32_t status = 12345;
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(m_response->GetStatus(&status, 1));
    const auto waited = Clock::now() - start;
    EXPECT_EQ(12345, status);
    EXPECT_GE(waited, std::chrono::milliseconds(1));
    EXPECT_LT(waited, std::chrono::seconds(5));

    uint32_t count = 777;
    YOSString* name = reinterpret_cast<YOSString*>(0x1);
    YOSList* list = reinterpret_cast<YOSList*>(0x1);
    YOSIO* body = reinterpret_cast<YOSIO*>(0x1);
    EXPECT_FALSE(m_response->GetHeaderCount(&count, 1));
    EXPECT_FALSE(m_response->GetHeaderName(0, &name, 1));
    EXPECT_FALSE(m_response->GetHeaderValue(0, &name, 1));
    EXPECT_FALSE(m_response->GetHeader(L"Date", &name, 1));
    EXPECT_FALSE(m_response->GetHeaders(L"Date", &list, 1));
    EXPECT_FALSE(m_response->GetBody(&body, &name, 1));
    EXPECT_EQ(777u, count);
    EXPECT_EQ(reinterpret_cast<YOSString*>(0x1), name);
    EXPECT_EQ(reinterpret_cast<YOSList*>(0x1), list);
    EXPECT_EQ(reinterpret_cast<YOSIO*>(0x1), body);

    m_response->Complete(404, L"", nullptr);
    EXPECT_TRUE(m_response->GetStatus(&status, 1));
    EXPECT_EQ(404, status);
    // Completion happens once.
    m_response->Complete(200, L"", nullptr);
    EXPECT_EQ(404, Status(m_response));
}

TEST_F(ResponseTest, IsCompleteAnswersWhileOthersWait)
{
    std::atomic<int32_t> seen{-100};
    std::thread waiter([this, &seen] {
        int32_t status = -1;
        m_response->GetStatus(&status, 0);
        seen = status;
    });
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < 100; ++i)
        EXPECT_FALSE(m_response->IsComplete());
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(-100, seen.load());

    m_response->Complete(200, L"", nullptr);
    waiter.join();
    EXPECT_EQ(200, seen.load());
    EXPECT_TRUE(m_response->IsComplete());
}

TEST_F(ResponseTest, BodyIsTheCallersStreamFromItsStart)
{
    YDKPtr<YOSIO> stream = NewStream(YOS_IO_READ | YOS_IO_WRITE, "the body");
    m_response->Complete(200, L"text/plain", stream);

    YDKPtr<YOSIO> body;
    YDKPtr<YOSString> type;
    ASSERT_TRUE(m_response->GetBody(&body, &type, 0));
    EXPECT_EQ(stream.Get(), body.Get());
    uint32_t position = 99;
    EXPECT_TRUE(body->GetPosition(&position));
    EXPECT_EQ(0u, position);
    EXPECT_EQ(L"text/plain", Text(type));

    // A response without a stream has no body.
    YDKPtr<YNSNetworkResponseImpl> bare;
    bare.Attach(new YNSNetworkResponseImpl());
    bare->Complete(0, L"", nullptr);
    EXPECT_FALSE(bare->GetBody(&body, &type, 0));
    EXPECT_TRUE(body.IsNull());
    EXPECT_TRUE(type.IsNull());
}

TEST_F(ResponseTest, ProgressAndCancelDoNotWait)
{
    m_response->SetProgress(1, 2, 3, 4);
    double figures[4] = {};
    m_response->GetProgress(&figures[0], &figures[1], &figures[2], &figures[3]);
    EXPECT_EQ(1, figures[0]);
    EXPECT_EQ(2, figures[1]);
    EXPECT_EQ(3, figures[2]);
    EXPECT_EQ(4, figures[3]);
    EXPECT_TRUE(m_response->ShouldContinue());
    m_response->Cancel();
    EXPECT_FALSE(m_response->ShouldContinue());
    EXPECT_FALSE(m_response->IsComplete());
    yoreltest::ExpectInterfaceContract(m_response, {IID_YNSNetworkResponse});
    YDKPtr<YNSNetworkClientManagerImpl> manager;
    manager.Attach(new YNSNetworkClientManagerImpl());
    yoreltest::ExpectInterfaceContract(manager, {});
}

TEST_F(WebClientTest, RequestKeepsHeadersBodyAndFirstPartOfAName)
{
    YDKPtr<YNSNetworkRequestImpl> request;
    request.Attach(new YNSNetworkRequestImpl());
    request->AddHeader(L"X-b", L"2");
    request->AddHeader(L"X-a", L"1");
    request->AddHeader(L"X-b", L"3");
    request->AddHeader(nullptr, L"dropped");
    const YNSHeaderTable headers = request->GetHeaders();
    const YNSHeaderTable expected{{L"X-a", L"1"}, {L"X-b", L"2"}, {L"X-b", L"3"}};
    EXPECT_TRUE(std::equal(headers.begin(), headers.end(), expected.begin(), expected.end()));

    EXPECT_FALSE(request->SetBody(L"text/plain", nullptr));
    EXPECT_EQ(L"", request->GetContentType());
    YDKPtr<YOSIO> body = NewStream();
    EXPECT_TRUE(request->SetBody(L"application/json", body));
    EXPECT_EQ(L"application/json", request->GetContentType());
    YDKPtr<YOSIO> kept;
    kept.Attach(request->GetBody());
    EXPECT_EQ(body.Get(), kept.Get());

    YDKPtr<YOSIO> object = NewStream();
    request->AddTextPart(L"name", nullptr, L"first");
    request->AddObjectPart(L"name", nullptr, nullptr, object);
    request->AddObjectPart(L"file", nullptr, nullptr, object);
    EXPECT_EQ(2u, request->GetPartCount());
    yoreltest::ExpectInterfaceContract(request, {IID_YNSNetworkRequest});
}

TEST(UrlForLogTest, APasswordInTheURLIsNeverLogged)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ftp://user:secret@host/file", "ftp://user:***@host/file"},
        {"https://user:p:a@ss@host:8443/a@b?c@d", "https://user:***@host:8443/a@b?c@d"},
        {"http://user@host/", "http://user@host/"},
        {"http://host:80/path?x=a:b@c", "http://host:80/path?x=a:b@c"},
        {"ftp://:pw@host", "ftp://:***@host"},
        {"not a url", "not a url"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, YNSUrlForLog(c.first)) << c.first;
}

// Each received line: its bytes, then the name and value it gives (no name:
// the line is dropped).
struct HeaderLineCase
{
    std::string line;
    std::wstring name;
    std::wstring value;
};

TEST(HeaderLineTest, SplitsAtTheFirstColonAndTrims)
{
    const std::vector<HeaderLineCase> cases = {
        {"Content-Type: text/html\r\n", L"Content-Type", L"text/html"},
        {"X-Colon: one:two: three\r\n", L"X-Colon", L"one:two: three"},
        {"HTTP/1.1 200 OK\r\n", L"HTTP/1.1 200 OK", L""},
        {"  NoColon \t\r\n", L"NoColon", L""},
        {"\r\n", L"", L""},
        {"", L"", L""},
        {" : value\r\n", L"", L""},
        {"Name:\r\n", L"Name", L""},
        {"\tName \v:\f value \t \r\n", L"Name", L"value"},
        // The line ends at its first CR or LF.
        {"A: b\rC: d\r\n", L"A", L"b"},
        {"A: b\nC: d", L"A", L"b"},
        {"No-Line-End: x", L"No-Line-End", L"x"},
        // UTF-8 where well-formed, Latin-1 otherwise; nothing is dropped.
        {"X-Utf8: caf\xc3\xa9\r\n", L"X-Utf8", L"caf\u00e9"},
        {"X-Latin: caf\xe9\r\n", L"X-Latin", L"caf\u00e9"},
        {"X-Bad: \xc3\x28 \xed\xa0\x80\r\n", L"X-Bad", L"\u00c3( \u00ed\u00a0\u0080"},
        {"X-Cut: \xe2\x82\r\n", L"X-Cut", L"\u00e2\u0082"},
    };
    for (const HeaderLineCase& c : cases)
    {
        std::wstring name = L"stale";
        std::wstring value = L"stale";
        const bool named = YNSSplitHeaderLine(c.line.data(), c.line.size(), &name, &value);
        EXPECT_EQ(!c.name.empty(), named) << c.line;
        EXPECT_EQ(c.name, name) << c.line;
        EXPECT_EQ(c.value, value) << c.line;
    }
}
} // namespace
