// HTTP and FTP transfers of the plug-in net_webclient ("Network IO"): the
// factory registered under IID_YNSNetworkIOFactory, its clients, requests and
// responses, and the records of the clients' events.
//
// A client runs one request at a time for one URL. A call hands back a
// response at once; the transfer runs on the module's one worker thread, and
// the response is the only place to wait for it. Every operation may be
// called from any thread. Client listeners run on the worker thread (or, for
// a call that cannot start a transfer, on the calling thread) with the
// client's lock held: they must not wait for anything the worker has to do
// (a progress listener must not wait on the response; a completion listener
// may, the response being complete by then).
#pragma once

#include "YOSEvents.h"
#include "YOSIO.h"

class YOSString;
class YOSList;

// Headers, a body stream with its content type, and named parts (kept, never
// sent). Header names keep their case; equal names keep their order.
class YNSNetworkRequest : public YOSInterface
{
public:
    // Adds one header; an entry of the same name stays beside it. Null
    // texts add nothing.
    virtual void AddHeader(const wchar_t* name, const wchar_t* value) = 0;
    // Keeps the stream (retained) and its content type; 0 for no stream.
    // The whole stream is sent, from its start.
    virtual YOSBOOL SetBody(const wchar_t* contentType, YOSIO* body) = 0;
    virtual void AddTextPart(const wchar_t* name, const wchar_t* unused, const wchar_t* text) = 0;
    virtual void AddObjectPart(const wchar_t* name, const wchar_t* unused1, const wchar_t* unused2,
                               YOSInterface* object) = 0;
};

// The result of one call. The seven reads below first wait for completion:
// `timeout` in milliseconds, 0 without limit; without completion in time
// they answer 0 and leave their outputs untouched. A failed transfer
// completes with status 0.
class YNSNetworkResponse : public YOSInterface
{
public:
    virtual YOSBOOL GetHeaderCount(uint32_t* count, uint32_t timeout) = 0;
    // Received headers are ordered by name (code-unit order, case-sensitive),
    // equal names in arrival order. An index past the end answers 1 with no
    // output.
    virtual YOSBOOL GetHeaderName(uint32_t index, YOSString** out, uint32_t timeout) = 0;
    virtual YOSBOOL GetHeaderValue(uint32_t index, YOSString** out, uint32_t timeout) = 0;
    // The first header of exactly that name; 1 with no output when none.
    virtual YOSBOOL GetHeader(const wchar_t* name, YOSString** out, uint32_t timeout) = 0;
    // A new list of the values of every header of exactly that name.
    virtual YOSBOOL GetHeaders(const wchar_t* name, YOSList** out, uint32_t timeout) = 0;
    // The protocol's status, 0 after a failed transfer.
    virtual YOSBOOL GetStatus(int32_t* status, uint32_t timeout) = 0;
    // The caller's response stream (retained, at position 0) and the content
    // type; 0 when there is no stream.
    virtual YOSBOOL GetBody(YOSIO** body, YOSString** contentType, uint32_t timeout) = 0;
    // Asks the transfer to end; it completes as failed (status 0).
    virtual void Cancel() = 0;
    // These two never wait.
    virtual YOSBOOL IsComplete() = 0;
    virtual void GetProgress(double* downloaded, double* downloadTotal, double* uploaded, double* uploadTotal) = 0;
};

// One client for one URL. Accepted schemes (case-sensitive): "ftp://",
// "gopher://", "http://", "https://", "file://", "mailto://"; a client of any
// other URL completes every call at once with status 0, and so does every
// call while the module's services are stopped.
class YNSNetworkClient : public YOSEventCaster
{
public:
    virtual YOSBOOL GetURL(YOSString** out) = 0;
    virtual YOSBOOL Get(YNSNetworkRequest* request, YOSIO* responseStream, YNSNetworkResponse** out) = 0;
    virtual YOSBOOL Post(YNSNetworkRequest* request, YOSIO* responseStream, YNSNetworkResponse** out) = 0;
    virtual YOSBOOL Put(YNSNetworkRequest* request, YOSIO* responseStream, YNSNetworkResponse** out) = 0;
    virtual YOSBOOL Delete(YNSNetworkRequest* request, YOSIO* responseStream, YNSNetworkResponse** out) = 0;
    // Starts one request and answers its response at once. Fails (0, no
    // response) while a request is in flight and for a missing or
    // unwritable response stream. The request may be null; its body is sent
    // with its own length, and its own Content-Length, Content-Type and
    // Transfer-Encoding headers are replaced.
    virtual YOSBOOL ExecuteMethod(const wchar_t* method, YNSNetworkRequest* request, YOSIO* responseStream,
                                  YNSNetworkResponse** out) = 0;
    virtual YOSBOOL SetUserValue(uint32_t value) = 0;
    virtual uint32_t GetUserValue() = 0;
};

class YNSNetworkIOFactory : public YOSInterface
{
public:
    // Succeeds for any text; whether the client can transfer depends on its
    // scheme.
    virtual YOSBOOL CreateClient(const wchar_t* url, YNSNetworkClient** out) = 0;
    virtual YOSBOOL CreateRequest(YNSNetworkRequest** out) = 0;
};

// Event codes of the type YNS_EVENT_TYPE_NETWORK_CLIENT (group 0). Both
// records are the long event record: the sender is the client, the data the
// response; the progress record adds libcurl's four figures.
constexpr uint32_t YNS_NETWORK_CLIENT_PROGRESS = 0;
constexpr uint32_t YNS_NETWORK_CLIENT_COMPLETE = 1;

struct YNS_NETWORK_CLIENT_PROGRESS_RECORD
{
    YOS_EVENT_RECORD base;
    double downloaded;
    double downloadTotal;
    double uploaded;
    double uploadTotal;
};
typedef YOS_EVENT_RECORD YNS_NETWORK_CLIENT_COMPLETE_RECORD;

inline YNSNetworkClient* YNSEventClient(const YOS_EVENT_RECORD* record)
{
    return static_cast<YNSNetworkClient*>(YOSEventSender(record));
}
inline YNSNetworkResponse* YNSEventResponse(const YOS_EVENT_RECORD* record)
{
    return static_cast<YNSNetworkResponse*>(YOSEventData(record));
}
