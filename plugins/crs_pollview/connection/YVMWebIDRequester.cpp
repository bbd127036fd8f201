/*
 * Asks a web service over HTTPS for an id that stands for the current class and keeps the answer.
 * Request stores the class's facts and _Start posts them through a transport; Tick then looks once
 * per call whether the transfer is complete, and either stores the formatted id or gives the
 * status to _Failed, whose countdown leads back to _Start. The transport holds one client, one
 * response and one answer stream, so m_bOutstanding keeps a second Post from replacing them while
 * a transfer runs.
 */
#include "YVMWebIDRequester.h"

#include <cstdio>
#include <cwchar>
#include <random>

#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YDKRegistryKey.h"
#include "YDKPlatform.h"
#include "YNSNetworkIO.h"
#include "YOSIO.h"
#include "YOSSystem.h"
#include "YVMConnectionText.h"
#include "YVMWebIDAnswer.h"

namespace webid
{
constexpr wchar_t kPath[] = L"/v1/connections";
constexpr wchar_t kHttps[] = L"https://";

std::string Utf8(const std::wstring& text)
{
    return YDKToUTF8(text.c_str());
}

// A JSON string, quotes and control characters escaped.
std::string Quoted(const std::wstring& text)
{
    std::string out = "\"";
    // The bytes must be unsigned: UTF-8 bytes from 0x80 up would be negative as signed char, pass
    // the test for control characters and be escaped. As it is they go out unchanged.
    for (unsigned char c : Utf8(text))
    {
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += static_cast<char>(c);
        }
        else if (c < 0x20)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        }
        else
            out += static_cast<char>(c);
    }
    return out + "\"";
}

class NetworkTransport final : public YVMWebTransport
{
public:
    explicit NetworkTransport(YNSNetworkIOFactory* factory) : m_factory(factory) {}
    bool Post(const std::wstring& url, const std::string& json) override
    {
        // The last exchange is dropped first, so that a failure below cannot leave IsComplete and
        // GetStatus reporting on the earlier transfer.
        m_response.Release();
        m_client.Release();
        m_answer.Release();
        // A local copy: without a factory from the constructor the root is asked again at each
        // post, and m_factory stays null.
        YDKPtr<YNSNetworkIOFactory> factory = m_factory;
        YDKPtr<YNSNetworkRequest> request;
        YDKPtr<YOSIO> body;
        uint32_t written = 0;
        if (factory.IsNull() && !g_oRoot.IsNull())
            g_oRoot->GetInterface(IID_YNSNetworkIOFactory, reinterpret_cast<void**>(factory.Receive()));
        // Memory streams take bytes only once opened.
        if (g_oIOFactory.IsNull() || factory.IsNull() || !factory->CreateClient(url.c_str(), &m_client) ||
            m_client.IsNull() || !factory->CreateRequest(&request) || request.IsNull() ||
            !g_oIOFactory->CreateMemoryIO(&body) || body.IsNull() || !body->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE) ||
            !body->Write(json.data(), 1, static_cast<uint32_t>(json.size()), &written) || !body->SetPosition(0) ||
            !request->SetBody(L"application/json", body) || !g_oIOFactory->CreateMemoryIO(&m_answer) ||
            m_answer.IsNull() || !m_answer->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE) ||
            !m_client->Post(request, m_answer, &m_response) || m_response.IsNull())
        {
            // A step that fails late can leave a client without a response. With both gone,
            // IsComplete reads true and GetStatus reads 0.
            m_response.Release();
            m_client.Release();
            return false;
        }
        return true;
    }
    // No response counts as complete, so that polling after a failed start or a cancel comes to an
    // end.
    bool IsComplete() override { return m_response.IsNull() || m_response->IsComplete() != 0; }
    int32_t GetStatus() override
    {
        int32_t status = 0;
        if (!m_response.IsNull())
            m_response->GetStatus(&status, 1);
        return status;
    }
    std::string GetBody() override
    {
        YDKPtr<YOSIO> stream;
        YDKPtr<YOSString> type;
        if (m_response.IsNull() || !m_response->GetBody(&stream, &type, 1) || stream.IsNull())
            return std::string();
        // One byte past the limit is enough to refuse the answer.
        std::string bytes(YVM_WEB_ID_ANSWER_MAX + 1, '\0');
        uint32_t read = 0;
        // Reading starts at the beginning, wherever the transfer left the stream's position.
        stream->SetPosition(0);
        stream->Read(&bytes[0], 1, static_cast<uint32_t>(bytes.size()), &read);
        // An answer of 70000 bytes leaves 65537 here, one over the limit, and the parser returns
        // kTooLarge. With 0 bytes read the body is empty and counts as kNotJSON.
        bytes.resize(read);
        return bytes;
    }
    void Cancel(uint32_t waitMs) override
    {
        if (m_response.IsNull())
            return;
        m_response->Cancel();
        int32_t status = 0;
        // The status is thrown away. The call is made for its wait, which gives the cancelled
        // transfer time to end before the response and the client are released.
        m_response->GetStatus(&status, waitMs);
        m_response.Release();
        m_client.Release();
    }

private:
    YDKPtr<YNSNetworkIOFactory> m_factory;
    YDKPtr<YNSNetworkClient> m_client;
    YDKPtr<YNSNetworkResponse> m_response;
    // The stream the answer is written to. It is a member because the transfer goes on after Post
    // has returned.
    YDKPtr<YOSIO> m_answer;
};
} // namespace webid

std::unique_ptr<YVMWebTransport> YVMMakeWebTransport(YNSNetworkIOFactory* factory)
{
    return std::make_unique<webid::NetworkTransport>(factory);
}

std::string YVMWebIDRequestBody(const std::wstring& computerId, const YVMWebIDFacts& facts)
{
    // The port is sent one higher than facts.tcpPort: 5000 goes out as 5001. _Start logs the same
    // raised number.
    std::string json = "{\"computerID\":" + webid::Quoted(computerId) + ",\"className\":" +
                       webid::Quoted(facts.className) + ",\"port\":" + std::to_string(facts.tcpPort + 1) +
                       ",\"accessCode\":" + webid::Quoted(facts.accessCode) + ",\"ipAddresses\":[";
    for (size_t i = 0; i < facts.addresses.size(); ++i)
        json += (i == 0 ? "" : ",") + webid::Quoted(facts.addresses[i]);
    return json + "]}";
}

std::wstring YVMComputerID()
{
    YDKRegistryKey key(YOS_REGISTRY_USER, YOS_REGISTRY_ROOT_APPLICATIONS, L"YVM", true);
    YDKPtr<YOSString> stored;
    // A stored id wins. Without a usable key a new one is still returned but not kept, so the next
    // call makes another.
    if (!key.IsNull() && key.GetString(L"Computer ID", &stored) && !stored.IsNull() && stored->GetBuffer() != nullptr)
        return stored->GetBuffer();
    // Version 4: random but for the version and variant bits.
    std::random_device random;
    uint8_t bytes[16];
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(random());
    // For example 0xAB in byte 6 becomes 0x4B, and 0xFF in byte 8 becomes 0xBF.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    // The text takes 36 characters and a terminator.
    wchar_t text[40];
    std::swprintf(text, 40, L"%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    if (!key.IsNull())
        key.SetString(L"Computer ID", text);
    return text;
}

YVMWebIDRequester::YVMWebIDRequester(std::wstring base, std::wstring computerId,
                                     std::unique_ptr<YVMWebTransport> transport, Log log)
    : m_computerId(std::move(computerId)), m_transport(std::move(transport)), m_log(std::move(log))
{
    base = YVMTrim(base);
    // Each early return leaves m_bEnabled false, and _Start then refuses every request.
    if (base.empty() || m_transport == nullptr)
        return;
    // The request carries the class's access code: never in the clear.
    if (base.compare(0, std::wcslen(webid::kHttps), webid::kHttps) != 0)
    {
        _Log(2, L"The web service address is not https: no web id is requested");
        return;
    }
    while (!base.empty() && base.back() == L'/')
        base.pop_back();
    m_url = base + webid::kPath;
    m_bEnabled = true;
}

YVMWebIDRequester::~YVMWebIDRequester()
{
    // The transport is destroyed after this body, so a running transfer is cancelled first. The
    // log callback is called here too: whatever it refers to must outlive this object.
    if (m_bOutstanding && m_transport != nullptr)
    {
        _Log(0, L"Waiting for response to complete");
        m_transport->Cancel(kCancelWaitMs);
        _Log(0, L"Response is complete");
    }
}

void YVMWebIDRequester::_Log(int level, const std::wstring& line)
{
    if (m_log)
        m_log(level, line);
    else
        YDK_LOG(level == 2 ? YOS_LOG_ERROR : YOS_LOG_TRACE, nullptr, L"%ls", line.c_str());
}

bool YVMWebIDRequester::Request(const YVMWebIDFacts& facts)
{
    // Stored even when _Start refuses, so a retry that is still counting down sends the newest
    // facts.
    m_facts = facts;
    m_bHaveFacts = true;
    return _Start();
}

void YVMWebIDRequester::Reset()
{
    m_bHaveFacts = false;
    m_nRequests = 0;
    m_nCountdown = 0;
    m_webId.clear();
}

bool YVMWebIDRequester::_Start()
{
    if (!m_bEnabled || !m_bHaveFacts)
        return false;
    if (m_bOutstanding)
    {
        _Log(0, L"Outstanding request still active");
        return false;
    }
    // Missing data is not a try: the return comes before m_nRequests is raised.
    if (m_computerId.empty() || m_facts.className.empty() || m_facts.addresses.empty() || m_facts.tcpPort == 0 ||
        m_facts.accessCode.empty())
    {
        _Log(0, L"Updating Web ID: All data is not available");
        return false;
    }
    std::wstring addresses;
    for (const std::wstring& address : m_facts.addresses)
        addresses += (addresses.empty() ? L"" : L",") + address;
    // The access code stays out of the log.
    _Log(0, L"Updating Web ID: computer " + m_computerId + L", class " + m_facts.className + L", addresses " +
                addresses + L", port " + std::to_wstring(m_facts.tcpPort + 1));
    // Raised before the post, so a post that cannot start uses up one of the kAttempts as well.
    ++m_nRequests;
    if (!m_transport->Post(m_url, YVMWebIDRequestBody(m_computerId, m_facts)))
        return false;
    m_bOutstanding = true;
    return true;
}

void YVMWebIDRequester::_Failed(int32_t status)
{
    // Requests made directly and retries share one count. With no further Request, failures 1 to 4
    // each arm the countdown and the fifth ends the series.
    if (m_nRequests >= kAttempts)
    {
        _Log(2, L"Request " + std::to_wstring(m_nRequests) +
                    L" failed, no more attempts will be made: status=" + std::to_wstring(status));
        return;
    }
    _Log(2, L"Request " + std::to_wstring(m_nRequests) + L" of " + std::to_wstring(kAttempts) +
                L" failed, will retry in " + std::to_wstring(kRetrySeconds) + L" seconds: status=" +
                std::to_wstring(status));
    m_nCountdown = kRetrySeconds;
}

void YVMWebIDRequester::Tick()
{
    if (!m_bOutstanding)
    {
        // A countdown of 0 means that no retry is pending. Set to 30, it lets the thirtieth call
        // through.
        if (m_nCountdown == 0 || --m_nCountdown != 0)
            return;
        // Reached when a post that could not start used the last try, or when calls of Request
        // used up the rest during the countdown.
        if (m_nRequests >= kAttempts)
            _Log(0, L"Maximum number of web requests were made");
        else if (!_Start())
            m_nCountdown = kRetrySeconds;
        return;
    }
    if (!m_transport->IsComplete())
    {
        _Log(0, L"Outstanding request still active");
        return;
    }
    // Cleared before the outcome is judged; otherwise _Start would refuse the retry that _Failed
    // arms.
    m_bOutstanding = false;
    const int32_t status = m_transport->GetStatus();
    if (status != 200)
        return _Failed(status);
    _Log(0, L"Outstanding request is complete and OK");
    const std::string body = m_transport->GetBody();
    std::wstring id;
    if (YVMParseWebIDAnswer(body.data(), body.size(), &id) != YVMWebIDAnswer::kOk)
    {
        // Not shown, and counted as a failed try.
        _Log(2, L"The web service's answer holds no usable web id");
        return _Failed(status);
    }
    _Log(0, L"Web ID is " + id);
    m_webId = YVMFormatWebID(id);
}
