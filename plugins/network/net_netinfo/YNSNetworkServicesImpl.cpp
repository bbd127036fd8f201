#include "YNSNetworkServicesImpl.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "YDKGlobals.h"
#include "YDKPlatform.h"

namespace
{
constexpr uint32_t kLoopback = 0x7F000001u;

// One connection test's result and its own signal, shared by the caller and
// the test's thread, so that a late signal can only reach its own caller.
struct ConnectionOutcome
{
    std::atomic<uint8_t> code{YNS_CONNECTION_FAILED};
    YDKPtr<YOSThreadEvent> done;
};

// Runs one connect on the thread "Network Services Connection". It owns
// itself and its share of the outcome and lets go of both when it ends, so
// a caller that stopped waiting never has to wait for it.
class ConnectionHandler final : public YOSThreadCallback
{
public:
    ConnectionHandler(std::shared_ptr<ConnectionOutcome> outcome, const wchar_t* host, uint32_t port,
                      YOSSocket* socket)
        : m_outcome(std::move(outcome)), m_host(host != nullptr ? host : L""), m_nPort(port), m_socket(socket)
    {
    }

    void Run() override
    {
        m_outcome->code = _Connect();
        m_outcome->done->Set();
        delete this;
    }

private:
    uint8_t _Connect()
    {
        if (m_socket.IsNull())
            return YNS_CONNECTION_NO_SOCKET;
        if (m_socket->ConnectToHost(m_host.c_str(), m_nPort))
            return YNS_CONNECTION_MADE;
        switch (m_socket->GetLastError())
        {
        case 3:
        case 18:
            return YNS_CONNECTION_ERROR_3_18;
        case 11:
            return YNS_CONNECTION_ERROR_11;
        default:
            return YNS_CONNECTION_FAILED;
        }
    }

    std::shared_ptr<ConnectionOutcome> m_outcome;
    std::wstring m_host;
    uint32_t m_nPort;
    YDKPtr<YOSSocket> m_socket;
};

YOSBOOL HandOutString(const std::wstring& text, YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(text.c_str(), out) && *out != nullptr;
}

YOSBOOL NewArray(YOSArray** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateArray(out) && *out != nullptr;
}

bool IsUpAndNotLoopback(unsigned int flags)
{
    return (flags & IFF_UP) != 0 && (flags & IFF_LOOPBACK) == 0;
}
} // namespace

std::vector<uint32_t> YNSLookupIPv4(const char* name)
{
    std::vector<uint32_t> addresses;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (name == nullptr || ::getaddrinfo(name, nullptr, &hints, &found) != 0)
        return addresses;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next)
        if (entry->ai_family == AF_INET && entry->ai_addr != nullptr && entry->ai_addrlen >= sizeof(sockaddr_in))
            addresses.push_back(ntohl(reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr));
    ::freeaddrinfo(found);
    return addresses;
}

bool YNSParseDottedIPv4(const char* text, uint32_t* address)
{
    in_addr parsed{};
    if (text == nullptr || ::inet_aton(text, &parsed) == 0)
        return false;
    *address = ntohl(parsed.s_addr);
    return true;
}

bool YNSPickResolvedAddress(const std::vector<uint32_t>& addresses, uint32_t* address)
{
    for (uint32_t candidate : addresses)
        if (candidate != kLoopback)
        {
            *address = candidate;
            return true;
        }
    return false;
}

std::vector<uint32_t> YNSCollectLocalIPv4()
{
    std::vector<uint32_t> addresses;
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0)
        return addresses;
    for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next)
    {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || !IsUpAndNotLoopback(entry->ifa_flags))
            continue;
        const uint32_t address = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
        if (address != kLoopback)
            addresses.push_back(address);
    }
    ::freeifaddrs(interfaces);
    return addresses;
}

bool YNSCollectMACAddresses(std::vector<std::array<uint8_t, 6>>* addresses)
{
    const int query = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (query < 0)
        return false;
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) == 0)
    {
        for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next)
        {
            if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET || entry->ifa_name == nullptr ||
                std::strlen(entry->ifa_name) >= IFNAMSIZ)
                continue;
            ifreq request{};
            std::strncpy(request.ifr_name, entry->ifa_name, IFNAMSIZ - 1);
            if (::ioctl(query, SIOCGIFFLAGS, &request) != 0 || (request.ifr_flags & IFF_LOOPBACK) != 0)
                continue;
            if (::ioctl(query, SIOCGIFHWADDR, &request) != 0)
                continue;
            std::array<uint8_t, 6> bytes{};
            std::memcpy(bytes.data(), request.ifr_hwaddr.sa_data, bytes.size());
            addresses->push_back(bytes);
        }
        ::freeifaddrs(interfaces);
    }
    ::close(query);
    return true;
}

std::wstring YNSFormatMAC(const std::array<uint8_t, 6>& bytes)
{
    wchar_t text[18];
    std::swprintf(text, 18, L"%02X:%02X:%02X:%02X:%02X:%02X", static_cast<unsigned>(bytes[0]),
                  static_cast<unsigned>(bytes[1]), static_cast<unsigned>(bytes[2]), static_cast<unsigned>(bytes[3]),
                  static_cast<unsigned>(bytes[4]), static_cast<unsigned>(bytes[5]));
    return text;
}

bool YNSHostFromURL(const std::wstring& url, std::wstring* host)
{
    const size_t slashes = url.find(L"//");
    if (slashes == std::wstring::npos)
        return false;
    const size_t start = slashes + 2;
    const size_t end = url.find_first_of(L"/?#", start);
    std::wstring authority = url.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    const size_t at = authority.rfind(L'@');
    if (at != std::wstring::npos)
        authority.erase(0, at + 1);
    if (!authority.empty() && authority[0] == L'[')
    {
        const size_t close = authority.find(L']');
        if (close == std::wstring::npos)
            return false;
        authority.erase(close + 1);
    }
    else
    {
        const size_t colon = authority.find(L':');
        if (colon != std::wstring::npos)
            authority.erase(colon);
    }
    if (authority.empty())
        return false;
    *host = authority;
    return true;
}

YNSNetworkServicesImpl::YNSNetworkServicesImpl(YNSResolver resolver) : m_resolver(resolver)
{
}

YNSNetworkServicesImpl::~YNSNetworkServicesImpl()
{
    std::vector<YDKPtr<YOSThread>> tests;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        tests.swap(m_tests);
    }
    for (YDKPtr<YOSThread>& thread : tests)
        thread->Stop();
}

YOSBOOL YNSNetworkServicesImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YNSNetworkServices>(this, id, out);
}

YOSBOOL YNSNetworkServicesImpl::ResolveName(const wchar_t* name, uint32_t* address)
{
    if (name == nullptr || address == nullptr)
        return 0;
    const std::string narrow = YDKToUTF8(name);
    if (YNSParseDottedIPv4(narrow.c_str(), address))
        return 1;
    return YNSPickResolvedAddress(m_resolver(narrow.c_str()), address) ? 1 : 0;
}

YOSBOOL YNSNetworkServicesImpl::FormatIPv4(uint32_t address, YOSString** out)
{
    return HandOutString(YNSFormatIPv4(address), out);
}

YOSBOOL YNSNetworkServicesImpl::GetLocalIPv4List(YOSArray** out)
{
    if (!NewArray(out))
        return 0;
    for (uint32_t address : YNSCollectLocalIPv4())
    {
        YDKPtr<YOSData> item;
        if (g_oObjectFactory->CreateData(&address, sizeof(address), 1, &item) && !item.IsNull())
            (*out)->Add(item);
    }
    return 1;
}

YOSBOOL YNSNetworkServicesImpl::GetHostName(YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    char name[1024] = {};
    if (::gethostname(name, sizeof(name) - 1) != 0)
        return 0;
    return HandOutString(YDKFromUTF8(name), out);
}

YOSBOOL YNSNetworkServicesImpl::GetHostFromURL(const wchar_t* url, YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    std::wstring host;
    if (url == nullptr || !YNSHostFromURL(url, &host))
        return 0;
    return HandOutString(host, out);
}

uint8_t YNSNetworkServicesImpl::TestConnection(const wchar_t* host, uint32_t port, uint32_t timeout)
{
    if (g_oThreadFactory.IsNull())
        return YNS_CONNECTION_FAILED;
    auto outcome = std::make_shared<ConnectionOutcome>();
    if (!g_oThreadFactory->CreateThreadEvent(1, 0, &outcome->done) || outcome->done.IsNull())
        return YNS_CONNECTION_FAILED;
    YDKPtr<YOSSocket> socket;
    if (!g_oSocketFactory.IsNull())
        g_oSocketFactory->CreateStreamSocket(&socket);
    ConnectionHandler* handler = new ConnectionHandler(outcome, host, port, socket);
    YDKPtr<YOSThread> thread;
    if (!g_oThreadFactory->CreateThread(handler, L"Network Services Connection", 3, 0, &thread) || thread.IsNull() ||
        !thread->Start())
    {
        delete handler;
        return YNS_CONNECTION_FAILED;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<YDKPtr<YOSThread>> running;
        for (YDKPtr<YOSThread>& test : m_tests)
            if (test->IsRunning())
                running.push_back(std::move(test));
        running.push_back(thread);
        m_tests.swap(running);
    }
    if (outcome->done->Wait(timeout))
        return outcome->code;
    // Ends a connect still under way; a name lookup ends by itself, on the
    // test's own thread, and nobody waits for it here.
    if (!socket.IsNull())
        socket->Close();
    return YNS_CONNECTION_FAILED;
}

YOSBOOL YNSNetworkServicesImpl::GetMACList(YOSArray** out)
{
    if (out != nullptr)
        *out = nullptr;
    std::vector<std::array<uint8_t, 6>> addresses;
    if (out == nullptr || !YNSCollectMACAddresses(&addresses) || !NewArray(out))
        return 0;
    for (const std::array<uint8_t, 6>& bytes : addresses)
    {
        YDKPtr<YOSString> text;
        if (HandOutString(YNSFormatMAC(bytes), &text))
            (*out)->Add(text);
    }
    return 1;
}
