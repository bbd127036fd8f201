// Any bytes as a whole HTTP response: a loopback server of the fuzzer's own
// answers a GET of the network client with them and closes the connection.
// The response is read as a program reads one: its status, every header by
// index and by name, and its body. Nothing may crash, leak or read out of
// bounds; the response always completes, and a body is never longer than
// the bytes sent.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "FuzzCore.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YNSNetworkClientImpl.h"
#include "YNSNetworkClientManagerImpl.h"

namespace
{
// Answers each connection with the response in hand, after the request's
// head; one connection at a time.
class OneShotServer
{
public:
    OneShotServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(m_listener, 16) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            std::abort();
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { _Serve(); });
    }
    void Stop()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
    }
    void SetResponse(const std::string& response)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_response = response;
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/fuzz"; }

private:
    void _Serve()
    {
        for (;;)
        {
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536)
            {
                const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
                if (n <= 0)
                    break;
                request.append(buffer, size_t(n));
            }
            std::string response;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                response = m_response;
            }
            for (size_t at = 0; at < response.size();)
            {
                const ssize_t n = ::send(fd, response.data() + at, response.size() - at, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                at += size_t(n);
            }
            ::shutdown(fd, SHUT_WR);
            while (::recv(fd, buffer, sizeof(buffer), 0) > 0)
            {
            }
            ::close(fd);
        }
    }

    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_lock;
    std::string m_response;
};

struct HttpWorld
{
    HttpWorld() : core(yorelfuzz::FuzzCore::Get("httpfuzz"))
    {
        YNSRegisterNetworkEventType();
        manager.Attach(new YNSNetworkClientManagerImpl());
        manager->Start();
        YNSExchangeClientManager(manager);
        std::atexit(&HttpWorld::Stop);
    }
    static void Stop();

    yorelfuzz::FuzzCore& core;
    YDKPtr<YNSNetworkClientManagerImpl> manager;
    OneShotServer server;
};

HttpWorld* g_pWorld = nullptr;

void HttpWorld::Stop()
{
    if (g_pWorld == nullptr)
        return;
    YNSExchangeClientManager(nullptr);
    g_pWorld->manager->Stop();
    g_pWorld->manager.Release();
    g_pWorld->server.Stop();
}

#define YNS_FUZZ_CHECK(condition)                                                                   \
    do                                                                                              \
    {                                                                                               \
        if (!(condition))                                                                           \
        {                                                                                           \
            std::fprintf(stderr, "http_response_fuzzer: check failed: %s\n", #condition);           \
            std::abort();                                                                           \
        }                                                                                           \
    } while (0)
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (g_pWorld == nullptr)
        g_pWorld = new HttpWorld();
    g_pWorld->server.SetResponse(std::string(reinterpret_cast<const char*>(data), size));
    YDKPtr<YNSNetworkClient> client;
    client.Attach(new YNSNetworkClientImpl(YDKFromUTF8(g_pWorld->server.Url().c_str()).c_str()));
    YDKPtr<YOSIO> stream;
    YNS_FUZZ_CHECK(g_oIOFactory->CreateMemoryIO(&stream) && stream->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE));
    YDKPtr<YNSNetworkResponse> response;
    YNS_FUZZ_CHECK(client->Get(nullptr, stream, &response) && !response.IsNull());
    int32_t status = 0;
    // The server has closed long before: the transfer ends, one way or another.
    YNS_FUZZ_CHECK(response->GetStatus(&status, 10000));
    uint32_t count = 0;
    if (response->GetHeaderCount(&count, 0))
        for (uint32_t i = 0; i < count; ++i)
        {
            YDKPtr<YOSString> name, value;
            response->GetHeaderName(i, &name, 0);
            response->GetHeaderValue(i, &value, 0);
        }
    for (const wchar_t* name : {L"Content-Type", L"Content-Length", L"Set-Cookie", L"Location", L""})
    {
        YDKPtr<YOSString> value;
        response->GetHeader(name, &value, 0);
        YDKPtr<YOSList> values;
        response->GetHeaders(name, &values, 0);
    }
    YDKPtr<YOSIO> body;
    YDKPtr<YOSString> type;
    response->GetBody(&body, &type, 0);
    uint32_t received = 0;
    YNS_FUZZ_CHECK(stream->GetSize(&received) && received <= size);
    return 0;
}
