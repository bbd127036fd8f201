// One HTTP or FTP client for one URL over a libcurl easy handle; its
// transfers run on the client manager's worker thread.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "YNSNetworkResponseImpl.h"

typedef void CURL;
struct curl_slist;
class YNSNetworkClientManagerImpl;

// The process's type number of YNS_EVENT_TYPE_NETWORK_CLIENT: registered
// with the bound event factory once the module initialises, and read by
// every client when it casts.
uint32_t YNSRegisterNetworkEventType();
uint32_t YNSGetNetworkEventType();

class YNSNetworkClientImpl final : public YNSCounted<YNSNetworkClient>
{
public:
    // Accepts the URL's scheme and prepares the transfer handle, or leaves
    // the client without one. A null URL is the empty text.
    explicit YNSNetworkClientImpl(const wchar_t* url);
    YNSNetworkClientImpl(const YNSNetworkClientImpl&) = delete;
    YNSNetworkClientImpl& operator=(const YNSNetworkClientImpl&) = delete;

    // The last release of a busy client hands it to its manager, which ends
    // the transfer (status 0) and deletes the client on the worker thread
    // once no libcurl callback of it runs.
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL AddListener(YOSEventListener* listener) override;
    YOSBOOL RemoveListener(YOSEventListener* listener) override;
    YOSBOOL HasListener(YOSEventListener* listener) override;

    YOSBOOL GetURL(YOSString** out) override;
    YOSBOOL Get(YNSNetworkRequest* request, YOSIO* responseStream, YNSNetworkResponse** out) override;
    YOSBOOL Post(YNSNetworkRequest* request, YOSIO* responseStream, YNSNetworkResponse** out) override;
    YOSBOOL Put(YNSNetworkRequest* request, YOSIO* responseStream, YNSNetworkResponse** out) override;
    YOSBOOL Delete(YNSNetworkRequest* request, YOSIO* responseStream, YNSNetworkResponse** out) override;
    YOSBOOL ExecuteMethod(const wchar_t* method, YNSNetworkRequest* request, YOSIO* responseStream,
                          YNSNetworkResponse** out) override;
    YOSBOOL SetUserValue(uint32_t value) override;
    uint32_t GetUserValue() override;

    // ---- The manager's side (worker thread, or the thread that stops it).
    CURL* GetHandle() const { return m_pHandle; }
    std::recursive_mutex& GetLock() { return m_lock; }
    // Completes the response in flight with libcurl's result code and casts
    // the completion; does nothing when none is in flight.
    void SetComplete(int code);
    // Deletes a client whose last reference went while its manager held it.
    void Destroy() { delete this; }

private:
    ~YNSNetworkClientImpl() override;

    // Clears what a previous call set on the handle, then sets the method,
    // the body and the header list of this call.
    void _PrepareTransfer(const std::wstring& method, YNSNetworkRequest* request);
    void _Cast(void* record);

    static size_t _WriteCallback(char* data, size_t size, size_t count, void* client);
    static size_t _ReadCallback(char* buffer, size_t size, size_t count, void* client);
    static size_t _HeaderCallback(char* data, size_t size, size_t count, void* client);
    static int _ProgressCallback(void* client, int64_t downloadTotal, int64_t downloaded, int64_t uploadTotal,
                                 int64_t uploaded);
    static int _SeekCallback(void* client, int64_t offset, int origin);

    YOSEventCasterControl* m_pCaster = nullptr;
    std::wstring m_url;
    CURL* m_pHandle = nullptr;
    std::atomic<uint32_t> m_nUserValue{0};
    char m_errorText[256];
    std::recursive_mutex m_lock;
    std::wstring m_contentType;
    YOSIO* m_pRequestStream = nullptr;
    YOSIO* m_pResponseStream = nullptr;
    YNSNetworkResponseImpl* m_pInFlight = nullptr;
    curl_slist* m_pHeaderList = nullptr;
    // The manager whose worker holds the transfer in flight.
    YNSNetworkClientManagerImpl* m_pTransferManager = nullptr;
};
