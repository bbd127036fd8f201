// What a caller adds to a request: headers, a body stream and named parts.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "YNSCounted.h"
#include "YNSNetworkIO.h"

// Header and response tables: ordered by name (wide code units, a proper
// prefix first); equal names keep insertion order.
typedef std::multimap<std::wstring, std::wstring> YNSHeaderTable;

class YNSNetworkRequestImpl final : public YNSCounted<YNSNetworkRequest>
{
public:
    YNSNetworkRequestImpl() = default;
    ~YNSNetworkRequestImpl() override;
    YNSNetworkRequestImpl(const YNSNetworkRequestImpl&) = delete;
    YNSNetworkRequestImpl& operator=(const YNSNetworkRequestImpl&) = delete;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    void AddHeader(const wchar_t* name, const wchar_t* value) override;
    YOSBOOL SetBody(const wchar_t* contentType, YOSIO* body) override;
    void AddTextPart(const wchar_t* name, const wchar_t* unused, const wchar_t* text) override;
    void AddObjectPart(const wchar_t* name, const wchar_t* unused1, const wchar_t* unused2,
                       YOSInterface* object) override;

    // What the client sends, read at the start of each call.
    std::wstring GetContentType();
    // The body stream, retained; null when none.
    YOSIO* GetBody();
    YNSHeaderTable GetHeaders();
    size_t GetPartCount();

private:
    struct Part
    {
        std::wstring name;
        YOSInterface* object;
        std::wstring text;
    };
    void _AddPart(const wchar_t* name, YOSInterface* object, const wchar_t* text);

    std::mutex m_lock;
    std::wstring m_contentType;
    YOSIO* m_pBody = nullptr;
    YNSHeaderTable m_headers;
    std::map<std::wstring, Part> m_parts;
};
