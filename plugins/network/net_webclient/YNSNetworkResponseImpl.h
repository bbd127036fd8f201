// The response a client hands out at once: it fills in on the worker thread
// and is where callers wait for the transfer.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>

#include "YNSNetworkRequestImpl.h"

class YNSNetworkResponseImpl final : public YNSCounted<YNSNetworkResponse>
{
public:
    YNSNetworkResponseImpl() = default;
    ~YNSNetworkResponseImpl() override;
    YNSNetworkResponseImpl(const YNSNetworkResponseImpl&) = delete;
    YNSNetworkResponseImpl& operator=(const YNSNetworkResponseImpl&) = delete;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL GetHeaderCount(uint32_t* count, uint32_t timeout) override;
    YOSBOOL GetHeaderName(uint32_t index, YOSString** out, uint32_t timeout) override;
    YOSBOOL GetHeaderValue(uint32_t index, YOSString** out, uint32_t timeout) override;
    YOSBOOL GetHeader(const wchar_t* name, YOSString** out, uint32_t timeout) override;
    YOSBOOL GetHeaders(const wchar_t* name, YOSList** out, uint32_t timeout) override;
    YOSBOOL GetStatus(int32_t* status, uint32_t timeout) override;
    YOSBOOL GetBody(YOSIO** body, YOSString** contentType, uint32_t timeout) override;
    void Cancel() override;
    YOSBOOL IsComplete() override;
    void GetProgress(double* downloaded, double* downloadTotal, double* uploaded, double* uploadTotal) override;

    // The client's side, on the worker thread.
    void AddReceivedHeader(const std::wstring& name, const std::wstring& value);
    void SetProgress(double downloaded, double downloadTotal, double uploaded, double uploadTotal);
    // False once Cancel was called.
    bool ShouldContinue();
    // Sets the outcome once, rewinds the body stream and wakes every waiter.
    void Complete(int32_t status, const std::wstring& contentType, YOSIO* body);

private:
    // True when the response completed within the time-out (0: no limit).
    bool _WaitComplete(uint32_t timeout);
    // The name or value of the entry at the index as a new core string, or
    // null past the end; after the completion wait.
    YOSBOOL _GetEntryText(uint32_t index, bool name, YOSString** out, uint32_t timeout);

    std::recursive_mutex m_lock;
    std::mutex m_waitLock;
    bool m_bDone = false;
    std::condition_variable m_wakeUp;
    YNSHeaderTable m_headers;
    std::wstring m_contentType;
    YOSIO* m_pBody = nullptr;
    bool m_bContinue = true;
    int32_t m_nStatus = -1;
    bool m_bComplete = false;
    double m_downloaded = 0;
    double m_downloadTotal = 0;
    double m_uploaded = 0;
    double m_uploadTotal = 0;
};

// A new core string of the text; null when there is no object factory.
YOSString* YNSNewString(const std::wstring& text);
