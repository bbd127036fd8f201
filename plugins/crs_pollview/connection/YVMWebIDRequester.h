// The class's web id: announced to the deployment's web service (a POST of
// the class's connection facts to "<base>/v1/connections") whenever they
// change, with at most five tries 30 seconds apart, and the answer's id kept
// for the window to show. Only an https base address is used; without one
// nothing is ever sent. Driven by the window's one-second tick, which is
// also its clock; GTK thread (the transfer itself runs elsewhere).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What a request carries besides the computer id.
struct YVMWebIDFacts
{
    std::wstring className;
    std::vector<std::wstring> addresses;
    uint32_t tcpPort = 0;
    std::wstring accessCode;
};

// One POST at a time.
class YVMWebTransport
{
public:
    virtual ~YVMWebTransport() = default;
    // False when the transfer cannot start.
    virtual bool Post(const std::wstring& url, const std::string& json) = 0;
    virtual bool IsComplete() = 0;
    // After completion: the status (0 for a failed transfer) and the body.
    virtual int32_t GetStatus() = 0;
    virtual std::string GetBody() = 0;
    // Ends a transfer in flight and waits at most that long for it.
    virtual void Cancel(uint32_t waitMs) = 0;
};

class YNSNetworkIOFactory;

// The HTTP client of `factory`, else of the net_webclient plug-in the root
// serves; its certificate checks on.
std::unique_ptr<YVMWebTransport> YVMMakeWebTransport(YNSNetworkIOFactory* factory = nullptr);

// The request's body: one JSON object, its members in the service's order.
std::string YVMWebIDRequestBody(const std::wstring& computerId, const YVMWebIDFacts& facts);

// This computer's id: a random UUID made once and kept in the user registry
// ("YVM", value "Computer ID").
std::wstring YVMComputerID();

class YVMWebIDRequester
{
public:
    using Log = std::function<void(int level, const std::wstring& line)>;
    static constexpr uint32_t kAttempts = 5;
    static constexpr uint32_t kRetrySeconds = 30;
    static constexpr uint32_t kCancelWaitMs = 2000;

    // An empty base sends nothing; a base that is not https is refused once.
    YVMWebIDRequester(std::wstring base, std::wstring computerId, std::unique_ptr<YVMWebTransport> transport,
                      Log log = Log());
    ~YVMWebIDRequester();

    // Something the request carries changed: a new request at once, whatever
    // the count. False when none was started.
    bool Request(const YVMWebIDFacts& facts);
    // No active class: the id, the count and a pending retry are dropped.
    void Reset();
    // Once a second: the outstanding answer, or the retry countdown.
    void Tick();

    // The id as shown (with its dashes), empty when none.
    const std::wstring& GetWebID() const { return m_webId; }
    uint32_t GetRequestsMade() const { return m_nRequests; }
    bool IsOutstanding() const { return m_bOutstanding; }
    bool IsEnabled() const { return m_bEnabled; }

private:
    bool _Start();
    void _Failed(int32_t status);
    void _Log(int level, const std::wstring& line);

    std::wstring m_url;
    std::wstring m_computerId;
    std::unique_ptr<YVMWebTransport> m_transport;
    Log m_log;
    bool m_bEnabled = false;
    YVMWebIDFacts m_facts;
    bool m_bHaveFacts = false;
    bool m_bOutstanding = false;
    uint32_t m_nRequests = 0;
    uint32_t m_nCountdown = 0;
    std::wstring m_webId;
};
