// Questions about this machine and the network, answered by the plug-in
// net_netinfo ("Network Services") under IID_YNSNetworkServices.
//
// Addresses handed in and out are IPv4 addresses as 32-bit numbers in host
// byte order (192.168.0.1 is 0xC0A80001). Every operation may be called from
// any thread and reports failure by its result, handing out nothing; nothing
// is logged. ResolveName blocks for the name lookup and TestConnection for
// up to its time-out; the others answer at once.
#pragma once

#include "YOSInterface.h"

class YOSArray;
class YOSString;

// Results of TestConnection.
constexpr uint8_t YNS_CONNECTION_MADE = 0;
// Not connected for any other reason, also when the time-out passed first.
constexpr uint8_t YNS_CONNECTION_FAILED = 1;
// The socket's last error was 11.
constexpr uint8_t YNS_CONNECTION_ERROR_11 = 2;
// No TCP socket could be made.
constexpr uint8_t YNS_CONNECTION_NO_SOCKET = 3;
// The socket's last error was 3 or 18.
constexpr uint8_t YNS_CONNECTION_ERROR_3_18 = 4;

class YNSNetworkServices : public YOSInterface
{
public:
    // A dotted IPv4 address at once, without a lookup; otherwise the first
    // IPv4 address of the name's answer that is not 127.0.0.1. 0 when there
    // is none.
    virtual YOSBOOL ResolveName(const wchar_t* name, uint32_t* address) = 0;
    // "a.b.c.d", most significant byte first.
    virtual YOSBOOL FormatIPv4(uint32_t address, YOSString** out) = 0;
    // A new array of 4-byte data objects (each holds one address as a
    // uint32_t): the IPv4 addresses of the interfaces that are up and not
    // loopback interfaces, never 127.0.0.1, in the system's order.
    virtual YOSBOOL GetLocalIPv4List(YOSArray** out) = 0;
    virtual YOSBOOL GetHostName(YOSString** out) = 0;
    // The host part of a URL: the text between "//" and the next "/", "?"
    // or "#", without "user@" and ":port" (an IPv6 literal keeps its
    // brackets). 0 without "//" or with an empty host.
    virtual YOSBOOL GetHostFromURL(const wchar_t* url, YOSString** out) = 0;
    // Tries a TCP connection on a thread of its own and answers a
    // YNS_CONNECTION_* code; `timeout` in milliseconds, 0 without limit.
    // Returns by the time-out even when the attempt is still under way.
    virtual uint8_t TestConnection(const wchar_t* host, uint32_t port, uint32_t timeout) = 0;
    // A new array of strings "XX:XX:XX:XX:XX:XX" (capital hexadecimal), one
    // per interface that is not a loopback interface, down ones included.
    virtual YOSBOOL GetMACList(YOSArray** out) = 0;
};
