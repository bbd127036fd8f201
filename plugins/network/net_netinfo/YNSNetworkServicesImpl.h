// The network services object and the system queries behind it.
#pragma once

#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YNSAddressText.h"
#include "YNSCounted.h"
#include "YNSNetworkServices.h"
#include "YOSThread.h"

// The IPv4 addresses (host order) a name resolves to, in the resolver's
// order; empty when it does not resolve.
typedef std::vector<uint32_t> (*YNSResolver)(const char* name);

// getaddrinfo for IPv4 (safe on any thread).
std::vector<uint32_t> YNSLookupIPv4(const char* name);
// A dotted IPv4 address as inet_aton reads it.
bool YNSParseDottedIPv4(const char* text, uint32_t* address);
// The first address that is not 127.0.0.1.
bool YNSPickResolvedAddress(const std::vector<uint32_t>& addresses, uint32_t* address);
// The addresses of interfaces that are up and not loopback, without
// 127.0.0.1; empty when getifaddrs fails.
std::vector<uint32_t> YNSCollectLocalIPv4();
// The hardware addresses of interfaces that are not loopback; false when
// no query socket could be opened.
bool YNSCollectMACAddresses(std::vector<std::array<uint8_t, 6>>* addresses);
std::wstring YNSFormatMAC(const std::array<uint8_t, 6>& bytes);
bool YNSHostFromURL(const std::wstring& url, std::wstring* host);

class YNSNetworkServicesImpl final : public YNSCounted<YNSNetworkServices>
{
public:
    // `resolver` answers name lookups; tests hand in their own.
    explicit YNSNetworkServicesImpl(YNSResolver resolver = &YNSLookupIPv4);
    YNSNetworkServicesImpl(const YNSNetworkServicesImpl&) = delete;
    YNSNetworkServicesImpl& operator=(const YNSNetworkServicesImpl&) = delete;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL ResolveName(const wchar_t* name, uint32_t* address) override;
    YOSBOOL FormatIPv4(uint32_t address, YOSString** out) override;
    YOSBOOL GetLocalIPv4List(YOSArray** out) override;
    YOSBOOL GetHostName(YOSString** out) override;
    YOSBOOL GetHostFromURL(const wchar_t* url, YOSString** out) override;
    uint8_t TestConnection(const wchar_t* host, uint32_t port, uint32_t timeout) override;
    YOSBOOL GetMACList(YOSArray** out) override;

private:
    // Waits for the connection tests still running: their threads run this
    // library's code.
    ~YNSNetworkServicesImpl() override;

    const YNSResolver m_resolver;
    std::mutex m_lock;
    // The threads of connection tests, kept until they have ended.
    std::vector<YDKPtr<YOSThread>> m_tests;
};
