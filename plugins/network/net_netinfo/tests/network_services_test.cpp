// The network services' answers about this machine, names and URLs.
#include <gtest/gtest.h>

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "TestInstallation.h"
#include "YDKModule.h"
#include "YDKPlatform.h"
#include "YNSNetworkServicesImpl.h"
#include "YorelTestSupport.h"

namespace
{
// Each name the fake resolver knows, with its answer in order.
std::map<std::string, std::vector<uint32_t>> g_answers;
std::vector<std::string> g_asked;

std::vector<uint32_t> FakeResolver(const char* name)
{
    g_asked.push_back(name);
    auto found = g_answers.find(name);
    return found != g_answers.end() ? found->second : std::vector<uint32_t>();
}

class NetworkServicesTest : public ::testing::Test
{
protected:
    NetworkServicesTest()
    {
        m_kit.reset(new YDKModule(m_core.Root(), nullptr));
        EXPECT_TRUE(m_kit->IsReady());
        m_services.Attach(new YNSNetworkServicesImpl());
        g_answers.clear();
        g_asked.clear();
    }
    ~NetworkServicesTest() override
    {
        m_services.Release();
        m_kit.reset();
    }

    static std::wstring Text(YOSString* string) { return string != nullptr ? string->GetBuffer() : L"<none>"; }
    static std::vector<YOSInterface*> Items(YOSArray* array)
    {
        std::vector<YOSInterface*> items;
        for (uint32_t i = 0; array != nullptr && i < array->GetCount(); ++i)
        {
            YOSInterface* item = nullptr;
            array->GetAt(i, &item);
            items.push_back(item);
        }
        return items;
    }

    yoreltest::TestInstallation m_installation;
    yoreltest::TestCore m_core;
    std::unique_ptr<YDKModule> m_kit;
    YDKPtr<YNSNetworkServices> m_services;
};

TEST_F(NetworkServicesTest, AnswersItsIdsAndCountsBalance)
{
    yoreltest::ExpectInterfaceContract(m_services, {IID_YNSNetworkServices});
}

TEST_F(NetworkServicesTest, ResolveNameTakesDottedAddressesAsTheyAreAndSkips127001)
{
    g_answers = {{"two", {0x7F000001u, 0x7F000101u}},
                 {"only-loopback", {0x7F000001u}},
                 {"public-first", {0xC0000201u, 0x7F000001u}},
                 {"loopback-then-public", {0x7F000001u, 0xC0000202u, 0xC0000203u}}};
    YDKPtr<YNSNetworkServices> services;
    services.Attach(new YNSNetworkServicesImpl(&FakeResolver));
    struct Case
    {
        const wchar_t* name;
        YOSBOOL resolved;
        uint32_t address;
    };
    const Case cases[] = {
        {L"10.1.2.3", 1, 0x0A010203u},     {L"127.0.0.1", 1, 0x7F000001u},
        {L"two", 1, 0x7F000101u},          {L"only-loopback", 0, 0},
        {L"public-first", 1, 0xC0000201u}, {L"loopback-then-public", 1, 0xC0000202u},
        {L"unknown", 0, 0},                {L"", 0, 0},
    };
    for (const Case& c : cases)
    {
        uint32_t address = 0xDEADBEEFu;
        EXPECT_EQ(c.resolved, services->ResolveName(c.name, &address)) << YDKToUTF8(c.name);
        EXPECT_EQ(c.resolved ? c.address : 0xDEADBEEFu, address) << YDKToUTF8(c.name);
    }
    // Dotted addresses never reach the resolver.
    EXPECT_EQ(std::count(g_asked.begin(), g_asked.end(), "10.1.2.3"), 0);
    EXPECT_EQ(std::count(g_asked.begin(), g_asked.end(), "127.0.0.1"), 0);
    EXPECT_EQ(std::count(g_asked.begin(), g_asked.end(), "two"), 1);
}

TEST_F(NetworkServicesTest, LocalhostDoesNotResolve)
{
    uint32_t address = 0;
    EXPECT_FALSE(m_services->ResolveName(L"localhost", &address));
    EXPECT_FALSE(m_services->ResolveName(nullptr, &address));
}

TEST_F(NetworkServicesTest, FormatIPv4WritesTheMostSignificantByteFirst)
{
    const std::pair<uint32_t, std::wstring> cases[] = {
        {0, L"0.0.0.0"}, {0xC0A80001u, L"192.168.0.1"}, {0xFFFFFFFFu, L"255.255.255.255"}, {0x0A010203u, L"10.1.2.3"}};
    for (const auto& c : cases)
    {
        YDKPtr<YOSString> text;
        EXPECT_TRUE(m_services->FormatIPv4(c.first, &text));
        EXPECT_EQ(c.second, Text(text));
    }
    EXPECT_FALSE(m_services->FormatIPv4(1, nullptr));
}

TEST_F(NetworkServicesTest, LocalIPv4ListLeavesOutLoopbackInterfacesAnd127001)
{
    std::vector<uint32_t> loopback{0x7F000001u};
    ifaddrs* interfaces = nullptr;
    ASSERT_EQ(0, ::getifaddrs(&interfaces));
    for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next)
        if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET && (entry->ifa_flags & IFF_LOOPBACK))
            loopback.push_back(ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr));
    ::freeifaddrs(interfaces);

    YDKPtr<YOSArray> list;
    ASSERT_TRUE(m_services->GetLocalIPv4List(&list));
    ASSERT_FALSE(list.IsNull());
    for (YOSInterface* item : Items(list))
    {
        YOSData* data = static_cast<YOSData*>(item);
        ASSERT_EQ(4u, data->GetSize());
        uint32_t address = 0;
        std::memcpy(&address, data->GetData(), 4);
        EXPECT_EQ(loopback.end(), std::find(loopback.begin(), loopback.end(), address))
            << YDKToUTF8(YNSFormatIPv4(address).c_str());
    }
}

// In a network namespace of its own, with only its loopback interface
// up, the machine has no address to list. Forked before any core exists.
TEST(NetworkServicesIsolatedTest, WithOnlyLoopbackUpTheListIsEmpty)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        if (::unshare(CLONE_NEWNET) != 0)
            ::_exit(77);
        const int query = ::socket(AF_INET, SOCK_DGRAM, 0);
        ifreq request{};
        std::strcpy(request.ifr_name, "lo");
        if (query < 0 || ::ioctl(query, SIOCGIFFLAGS, &request) != 0)
            ::_exit(78);
        request.ifr_flags |= IFF_UP;
        if (::ioctl(query, SIOCSIFFLAGS, &request) != 0)
            ::_exit(78);
        ::close(query);
        ::_exit(YNSCollectLocalIPv4().empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "this process may not make a network namespace of its own";
    EXPECT_NE(78, WEXITSTATUS(status)) << "the namespace's loopback interface did not come up";
    EXPECT_EQ(0, WEXITSTATUS(status)) << "addresses were listed with only the loopback interface up";
}

TEST_F(NetworkServicesTest, MacListHoldsSixCapitalHexBytesPerInterface)
{
    YDKPtr<YOSArray> list;
    ASSERT_TRUE(m_services->GetMACList(&list));
    ASSERT_FALSE(list.IsNull());
    const std::wregex form(L"^([0-9A-F]{2}:){5}[0-9A-F]{2}$");
    for (YOSInterface* item : Items(list))
    {
        EXPECT_TRUE(std::regex_match(std::wstring(static_cast<YOSString*>(item)->GetBuffer()), form))
            << YDKToUTF8(static_cast<YOSString*>(item)->GetBuffer());
    }
    // Bytes from 0x80 up are two digits, never a sign-extended word.
    EXPECT_EQ(L"FF:80:00:7F:AB:01", YNSFormatMAC({0xFF, 0x80, 0x00, 0x7F, 0xAB, 0x01}));
}

TEST_F(NetworkServicesTest, HostNameIsTheOnePythonSees)
{
    std::string output;
    ASSERT_EQ(0, YDKRunProcess(YNS_TEST_PYTHON, {YNS_TEST_PYTHON, "-c", "import socket; print(socket.gethostname())"},
                               YDK_PROCESS_CAPTURE_OUTPUT, &output));
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
        output.pop_back();
    YDKPtr<YOSString> name;
    ASSERT_TRUE(m_services->GetHostName(&name));
    EXPECT_EQ(output, YDKToUTF8(name->GetBuffer()));
}

TEST_F(NetworkServicesTest, HostFromURLIsTheAuthorityWithoutUserAndPort)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"http://user@host:8080/a?b", L"host"},
        {L"http://host", L"host"},
        {L"https://example.org/path/file.html", L"example.org"},
        {L"http://host?query=1", L"host"},
        {L"http://host#part", L"host"},
        {L"ftp://user:secret@files.example:21/", L"files.example"},
        {L"http://[::1]:8080/", L"[::1]"},
        {L"http://[fe80::1]/x", L"[fe80::1]"},
        {L"//bare.host/x", L"bare.host"},
        {L"no slashes at all", nullptr},
        {L"http:///path", nullptr},
        {L"file://", nullptr},
        {L"http://user@:80/", nullptr},
        {L"http://[::1/", nullptr},
    };
    for (const auto& c : cases)
    {
        YDKPtr<YOSString> host;
        EXPECT_EQ(c.second != nullptr ? 1 : 0, m_services->GetHostFromURL(c.first, &host)) << YDKToUTF8(c.first);
        if (c.second != nullptr)
        {
            EXPECT_EQ(std::wstring(c.second), Text(host)) << YDKToUTF8(c.first);
        }
        else
        {
            EXPECT_TRUE(host.IsNull()) << YDKToUTF8(c.first);
        }
    }
    YDKPtr<YOSString> host;
    EXPECT_FALSE(m_services->GetHostFromURL(nullptr, &host));
}
} // namespace
