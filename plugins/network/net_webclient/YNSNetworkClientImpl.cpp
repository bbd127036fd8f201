/*
 * Runs one request at a time on a libcurl easy handle that the client keeps for its whole life.
 * ExecuteMethod checks the call, creates the response, sets the handle up in _PrepareTransfer and
 * hands the client to the manager. While the transfer runs, libcurl calls the static callbacks,
 * which move bytes between it and the two streams, collect headers and cast progress events.
 * SetComplete ends the request: it fills in the response, casts the complete event and clears
 * m_pInFlight, whose being set is what marks the client as busy. m_lock guards this state and is
 * recursive, because these steps call each other and listeners while holding it.
 */
#include "YNSNetworkClientImpl.h"


#include <cstdio>
#include <cstring>
#include <cwctype>
#include <type_traits>

#include "YDKGlobals.h"
#include "YNSCurl.h"
#include "YDKPlatform.h"
#include "YNSNetworkText.h"
#include "YNSNetworkClientManagerImpl.h"

// _SeekCallback and _ProgressCallback take int64_t where libcurl passes curl_off_t. They are
// registered through the variadic easy_setopt, where the compiler checks no signature, so a
// mismatch would show only at run time.
static_assert(std::is_same<curl_off_t, int64_t>::value, "the progress callback passes libcurl's offsets");

namespace
{
// Stays 0 until YNSRegisterNetworkEventType has run with an event factory present.
std::atomic<uint32_t> g_nNetworkEventType{0};

// Case-insensitive comparison of ASCII header names.
bool YNSSameHeaderName(const std::wstring& name, const wchar_t* other)
{
    size_t i = 0;
    for (; i < name.size() && other[i] != 0; ++i)
        if (std::towlower(name[i]) != std::towlower(other[i]))
            return false;
    // Both names must end together: "Accept" against "Accept-Language" leaves the loop at i = 6
    // with '-' still to come, so they differ.
    return i == name.size() && other[i] == 0;
}

// The framing of a body is libcurl's: a caller's own entries would be sent
// beside libcurl's and contradict them.
bool YNSIsFramingHeader(const std::wstring& name)
{
    return YNSSameHeaderName(name, L"Content-Length") || YNSSameHeaderName(name, L"Transfer-Encoding");
}

// Name "X-A" with value "1" gives "X-A: 1"; with an empty value it gives "X-A;".
std::string YNSHeaderLineText(const std::wstring& name, const std::wstring& value)
{
    // libcurl drops a header written "Name:" and sends "Name;" as an empty one.
    if (value.empty())
        return YDKToUTF8(name.c_str()) + ";";
    return YDKToUTF8(name.c_str()) + ": " + YDKToUTF8(value.c_str());
}

// Moves size × count bytes between libcurl's buffer and a stream through
// `call` (the stream's Read or Write); answers the bytes moved, 0 on failure.
template <class Call> size_t YNSMoveBytes(YOSIO* stream, size_t size, size_t count, Call call)
{
    // The stream takes 32-bit sizes, so larger ones are refused rather than cut short by the casts
    // below.
    if (stream == nullptr || size == 0 || size > UINT32_MAX || count > UINT32_MAX)
        return 0;
    uint32_t moved = 0;
    if (!call(stream, static_cast<uint32_t>(size), static_cast<uint32_t>(count), &moved))
        return 0;
    // The stream counts whole elements while libcurl wants bytes: 3 elements of size 4 make 12.
    return size * moved;
}

// Matched against the start of the URL exactly as written, so case counts.
const char* const kYNSAcceptedSchemes[] = {"ftp://", "gopher://", "http://", "https://", "file://", "mailto://"};
} // namespace

uint32_t YNSRegisterNetworkEventType()
{
    if (!g_oEventFactory.IsNull())
        g_nNetworkEventType = g_oEventFactory->RegisterEventType(&YNS_EVENT_TYPE_NETWORK_CLIENT);
    return g_nNetworkEventType;
}

uint32_t YNSGetNetworkEventType()
{
    return g_nNetworkEventType;
}

// Construction doesn't report failure. A URL without an accepted scheme, or a libcurl that cannot
// be opened, leaves m_pHandle null, and ExecuteMethod then completes each request at once as
// failed. Options set here hold for every request; those that vary by request belong in
// _PrepareTransfer.
YNSNetworkClientImpl::YNSNetworkClientImpl(const wchar_t* url) : m_url(url != nullptr ? url : L"")
{
    m_errorText[0] = 0;
    if (!g_oEventFactory.IsNull())
        g_oEventFactory->CreateEventCasterControl(&m_pCaster);
    const std::string utf8 = YDKToUTF8(m_url.c_str());
    if (url != nullptr)
        YDK_LOG(YOS_LOG_STATUS, this, L"Request URL: %hs", YNSUrlForLog(utf8).c_str());

    bool accepted = false;
    // A URL shorter than the scheme compares as different, so an empty or null one is never
    // accepted.
    for (const char* scheme : kYNSAcceptedSchemes)
        accepted = accepted || utf8.compare(0, std::strlen(scheme), scheme) == 0;
    if (!accepted)
        return;
    // Reached only for an accepted scheme, so a refused URL does not open the library here.
    const YNSCurlApi* curl = YNSCurlLoad();
    m_pHandle = curl != nullptr ? curl->easy_init() : nullptr;
    if (m_pHandle == nullptr)
        return;
    // Lets code that has only the easy handle get back to this client.
    YNSCurl().easy_setopt(m_pHandle, CURLOPT_PRIVATE, this);
    // libcurl copies the string, so the local may go when the constructor ends.
    YNSCurl().easy_setopt(m_pHandle, CURLOPT_URL, utf8.c_str());
    YNSCurl().easy_setopt(m_pHandle, CURLOPT_VERBOSE, 0L);
    YNSCurl().easy_setopt(m_pHandle, CURLOPT_WRITEFUNCTION, &YNSNetworkClientImpl::_WriteCallback);
    YNSCurl().easy_setopt(m_pHandle, CURLOPT_WRITEDATA, this);
    YNSCurl().easy_setopt(m_pHandle, CURLOPT_READFUNCTION, &YNSNetworkClientImpl::_ReadCallback);
    YNSCurl().easy_setopt(m_pHandle, CURLOPT_READDATA, this);
    YNSCurl().easy_setopt(m_pHandle, CURLOPT_SEEKFUNCTION, &YNSNetworkClientImpl::_SeekCallback);
    YNSCurl().easy_setopt(m_pHandle, CURLOPT_SEEKDATA, this);
    // libcurl keeps this pointer and writes to it during a transfer, so the buffer has to live as
    // long as the handle; SetComplete logs what it finds there.
    YNSCurl().easy_setopt(m_pHandle, CURLOPT_ERRORBUFFER, m_errorText);
    // Progress calls are off by default; without this 0 _ProgressCallback would not run, and a
    // request could not be stopped through it.
    YNSCurl().easy_setopt(m_pHandle, CURLOPT_NOPROGRESS, 0L);
    YNSCurl().easy_setopt(m_pHandle, CURLOPT_XFERINFOFUNCTION, &YNSNetworkClientImpl::_ProgressCallback);
    YNSCurl().easy_setopt(m_pHandle, CURLOPT_XFERINFODATA, this);
    // A transfer ends when it moves fewer than 10 bytes a second for the
    // manager's low-speed time (30 s): a server may think for a while.
    YNSCurl().easy_setopt(m_pHandle, CURLOPT_LOW_SPEED_TIME, YNS_LOW_SPEED_TIME);
    YNSCurl().easy_setopt(m_pHandle, CURLOPT_LOW_SPEED_LIMIT, 10L);
    YNSCurl().easy_setopt(m_pHandle, CURLOPT_HEADERFUNCTION, &YNSNetworkClientImpl::_HeaderCallback);
    YNSCurl().easy_setopt(m_pHandle, CURLOPT_HEADERDATA, this);
    YNSCurl().easy_setopt(m_pHandle, CURLOPT_CONNECTTIMEOUT, YNS_CONNECT_TIMEOUT);
    // Only IPv4 sockets are opened: resolving to IPv4 alone keeps a name such
    // as "localhost" from trying an IPv6 address first.
    YNSCurl().easy_setopt(m_pHandle, CURLOPT_IPRESOLVE, static_cast<long>(CURL_IPRESOLVE_V4));
    // Signals belong to the program; the worker never takes one.
    YNSCurl().easy_setopt(m_pHandle, CURLOPT_NOSIGNAL, 1L);
}

YNSNetworkClientImpl::~YNSNetworkClientImpl()
{
    // Comes first because it still needs the handle, the response stream and the caster. It ends a
    // request still in flight as aborted and does little when there is none.
    SetComplete(CURLE_ABORTED_BY_CALLBACK);
    // Without a handle the library may never have been opened.
    if (m_pHandle != nullptr)
    {
        // Before the header list is freed: libcurl does not copy that list, and the handle may
        // still point to it.
        YNSCurl().easy_cleanup(m_pHandle);
        YNSCurl().slist_free_all(m_pHeaderList);
    }
    YOSSafeRelease(m_pRequestStream);
    YOSSafeRelease(m_pResponseStream);
    YOSSafeRelease(m_pCaster);
}

// Dropping the last reference does not always delete. While a manager has the transfer, it is
// asked through ReleaseClient whether it keeps the client; when it does, deletion is left to it.
int32_t YNSNetworkClientImpl::Release()
{
    const int32_t count = --m_nRefCount;
    if (count != 0)
        return count;
    bool held = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (m_pTransferManager != nullptr)
            held = m_pTransferManager->ReleaseClient(this);
    }
    // Outside the block above, because m_lock is a member and must not be destroyed while it is
    // held.
    if (!held)
        delete this;
    return 0;
}

YOSBOOL YNSNetworkClientImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YNSNetworkClient>(this, id, out);
}

YOSBOOL YNSNetworkClientImpl::AddListener(YOSEventListener* listener)
{
    // There is no caster when the event factory was missing at construction; the listener calls
    // then answer 0.
    return m_pCaster != nullptr ? m_pCaster->AddListener(listener) : 0;
}

YOSBOOL YNSNetworkClientImpl::RemoveListener(YOSEventListener* listener)
{
    return m_pCaster != nullptr ? m_pCaster->RemoveListener(listener) : 0;
}

YOSBOOL YNSNetworkClientImpl::HasListener(YOSEventListener* listener)
{
    return m_pCaster != nullptr ? m_pCaster->HasListener(listener) : 0;
}

// Answers the URL given to the constructor, not the effective one that SetComplete logs.
YOSBOOL YNSNetworkClientImpl::GetURL(YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = YNSNewString(m_url);
    return *out != nullptr ? 1 : 0;
}

YOSBOOL YNSNetworkClientImpl::Get(YNSNetworkRequest* request, YOSIO* responseStream, YNSNetworkResponse** out)
{
    return ExecuteMethod(L"GET", request, responseStream, out);
}

YOSBOOL YNSNetworkClientImpl::Post(YNSNetworkRequest* request, YOSIO* responseStream, YNSNetworkResponse** out)
{
    return ExecuteMethod(L"POST", request, responseStream, out);
}

YOSBOOL YNSNetworkClientImpl::Put(YNSNetworkRequest* request, YOSIO* responseStream, YNSNetworkResponse** out)
{
    return ExecuteMethod(L"PUT", request, responseStream, out);
}

YOSBOOL YNSNetworkClientImpl::Delete(YNSNetworkRequest* request, YOSIO* responseStream, YNSNetworkResponse** out)
{
    return ExecuteMethod(L"DELETE", request, responseStream, out);
}

YOSBOOL YNSNetworkClientImpl::SetUserValue(uint32_t value)
{
    m_nUserValue = value;
    return 1;
}

uint32_t YNSNetworkClientImpl::GetUserValue()
{
    return m_nUserValue;
}

// Answers 0 when the call is refused: nothing has changed then and no event follows. Answers 1
// once a response exists, even if the transfer could not start, so 1 is not success; the outcome
// comes with the response and the complete event.
YOSBOOL YNSNetworkClientImpl::ExecuteMethod(const wchar_t* method, YNSNetworkRequest* request,
                                            YOSIO* responseStream, YNSNetworkResponse** out)
{
    if (out != nullptr)
        *out = nullptr;
    std::unique_lock<std::recursive_mutex> lock(m_lock);
    // Still set while SetComplete casts its event, so a listener that starts a new request on this
    // same client from inside the complete event is refused too.
    if (m_pInFlight != nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Previous request not complete!");
        return 0;
    }
    if (responseStream == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Invalid response IO!");
        return 0;
    }
    if ((responseStream->GetMode() & YOS_IO_WRITE) == 0)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Response IO must be writable!");
        return 0;
    }

    // Retained before the old one is released: the caller may pass the same stream again, and the
    // release could otherwise drop its last reference.
    responseStream->Retain();
    YOSSafeRelease(m_pResponseStream);
    m_pResponseStream = responseStream;
    // This reference is the client's own, given up at the end of SetComplete. The caller gets a
    // second one below, so its response outlives the request.
    m_pInFlight = new YNSNetworkResponseImpl();
    if (out != nullptr)
    {
        m_pInFlight->Retain();
        *out = m_pInFlight;
    }

    // A call that cannot start a transfer completes at once as failed, so
    // that nobody waits for it.
    if (m_pHandle == nullptr)
    {
        // Takes m_lock again on this thread, which the recursive mutex allows. The caller thus
        // gets its complete event before this call returns.
        SetComplete(CURLE_UNSUPPORTED_PROTOCOL);
        return 1;
    }
    YDKPtr<YNSNetworkClientManagerImpl> manager = YNSGetClientManager();
    if (manager.IsNull() || !manager->IsRunning())
    {
        SetComplete(CURLE_FAILED_INIT);
        return 1;
    }
    _PrepareTransfer(method != nullptr ? method : L"", request);
    // Set before the hand-over, since the transfer may complete on another thread before
    // AddRequest returns. SetComplete clears this field, and a later store would bring the old
    // manager back.
    m_pTransferManager = manager;
    // The manager's stop takes client locks: hand over without holding ours.
    lock.unlock();
    if (manager->AddRequest(this))
        return 1;
    // The manager did not take the request. If something completed it while the lock was free,
    // SetComplete finds nothing in flight and casts no second event.
    lock.lock();
    SetComplete(CURLE_FAILED_INIT);
    return 1;
}

// Called with m_lock held and before the manager gets the client, so no transfer is using the
// handle. It works in order: clear what the last request set, take over type, headers and body,
// choose the options for the method, then build the header list.
void YNSNetworkClientImpl::_PrepareTransfer(const std::wstring& method, YNSNetworkRequest* request)
{
    // Every option a call sets is cleared first: a GET after a POST must
    // not inherit its length, nor one after a DELETE its method.
    YNSCurl().easy_setopt(m_pHandle, CURLOPT_CUSTOMREQUEST, static_cast<char*>(nullptr));
    YNSCurl().easy_setopt(m_pHandle, CURLOPT_NOBODY, 0L);
    // Also turns off the upload mode that an earlier PUT switched on.
    YNSCurl().easy_setopt(m_pHandle, CURLOPT_HTTPGET, 1L);
    // -1 is libcurl's value for an unknown length, its default for both sizes.
    YNSCurl().easy_setopt(m_pHandle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(-1));
    YNSCurl().easy_setopt(m_pHandle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(-1));
    YNSCurl().easy_setopt(m_pHandle, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
    // Only after the handle has been told to drop the list.
    YNSCurl().slist_free_all(m_pHeaderList);
    m_pHeaderList = nullptr;
    YOSSafeRelease(m_pRequestStream);
    m_contentType.clear();
    m_errorText[0] = 0;

    // Requests come from this module's factory only.
    YNSNetworkRequestImpl* own = static_cast<YNSNetworkRequestImpl*>(request);
    YNSHeaderTable headers;
    YOSIO* body = nullptr;
    uint32_t size = 0;
    // A null request is allowed and means no headers, no type and no body.
    if (own != nullptr)
    {
        m_contentType = own->GetContentType();
        // A copy, so the entries erased and added below leave the caller's request as it was.
        headers = own->GetHeaders();
        // This reference is ours: it is either released below or kept in m_pRequestStream until
        // the next request or the destructor.
        body = own->GetBody();
        if (body != nullptr && (body->GetMode() & YOS_IO_READ) == 0)
        {
            // The request still goes out, but without a body.
            YDK_LOG(YOS_LOG_ERROR, this, L"Request IO must be readable!");
            YOSSafeRelease(body);
        }
        else if (body != nullptr && !body->GetSize(&size))
        {
            YDK_LOG(YOS_LOG_ERROR, this, L"Can't get size from request IO!");
            YOSSafeRelease(body);
        }
    }
    // A GET and a HEAD carry no body.
    if (method == L"GET" || method == L"HEAD")
        YOSSafeRelease(body);
    // The whole stream is sent, wherever the caller left its position, to match the size taken
    // above.
    if (body != nullptr)
        body->SetPosition(0);

    // 0 and not -1 without a body, so that a POST or PUT declares an empty body rather than one of
    // unknown length.
    const curl_off_t length = body != nullptr ? static_cast<curl_off_t>(size) : 0;
    bool posting = false;
    if (method == L"GET")
    {
    }
    else if (method == L"POST")
    {
        // No post fields are set, so libcurl fetches the body through _ReadCallback, up to the
        // length given next.
        YNSCurl().easy_setopt(m_pHandle, CURLOPT_POST, 1L);
        YNSCurl().easy_setopt(m_pHandle, CURLOPT_POSTFIELDSIZE_LARGE, length);
        posting = true;
    }
    else if (method == L"PUT")
    {
        YNSCurl().easy_setopt(m_pHandle, CURLOPT_UPLOAD, 1L);
        YNSCurl().easy_setopt(m_pHandle, CURLOPT_INFILESIZE_LARGE, length);
    }
    else
    {
        const std::string name = YDKToUTF8(method.c_str());
        // libcurl copies the name. Without a body this stays the GET set up above with another
        // word on the request line, which is how a plain DELETE is sent.
        YNSCurl().easy_setopt(m_pHandle, CURLOPT_CUSTOMREQUEST, name.c_str());
        if (body != nullptr)
        {
            // libcurl sends a body of known length for its POST only; the
            // custom method replaces the word on the request line.
            YNSCurl().easy_setopt(m_pHandle, CURLOPT_POST, 1L);
            YNSCurl().easy_setopt(m_pHandle, CURLOPT_POSTFIELDSIZE_LARGE, length);
            posting = true;
        }
        // Without this libcurl would wait for the body that a HEAD response announces but does not
        // carry.
        if (method == L"HEAD")
            YNSCurl().easy_setopt(m_pHandle, CURLOPT_NOBODY, 1L);
    }
    // Where _ReadCallback and _SeekCallback find the body; null for a request that has none.
    m_pRequestStream = body;

    for (auto it = headers.begin(); it != headers.end();)
    {
        // With a body, the type comes from the request's content type alone. A table entry
        // "content-type: a/b" beside the content type "text/plain" is erased here, and one line
        // "Content-Type: text/plain" goes out instead of two.
        const bool replaced = YNSIsFramingHeader(it->first) ||
                              (body != nullptr && YNSSameHeaderName(it->first, L"Content-Type"));
        // Erasing invalidates the iterator, so the loop goes on from the one erase answers.
        it = replaced ? headers.erase(it) : std::next(it);
    }
    if (body != nullptr && !m_contentType.empty())
        headers.emplace(L"Content-Type", m_contentType);
    // Stays false when no Content-Type line is in the list. A POST body then adds the bare
    // "Content-Type:", which removes libcurl's own line; YNSHeaderLineText would write
    // "Content-Type;" and send an empty header.
    bool typed = false;
    for (const auto& header : headers)
    {
        if (header.first.empty())
            continue;
        typed = typed || YNSSameHeaderName(header.first, L"Content-Type");
        m_pHeaderList = YNSCurl().slist_append(m_pHeaderList, YNSHeaderLineText(header.first, header.second).c_str());
    }
    // Without a type of the caller's, libcurl would call a POST body a form.
    if (posting && !typed)
        m_pHeaderList = YNSCurl().slist_append(m_pHeaderList, "Content-Type:");
    // libcurl keeps the pointer, so m_pHeaderList has to stay allocated for the whole transfer.
    if (m_pHeaderList != nullptr)
        YNSCurl().easy_setopt(m_pHandle, CURLOPT_HTTPHEADER, m_pHeaderList);
}

// Ends the request in flight with a libcurl result code. A second call for the same request finds
// m_pInFlight null and does nothing more than forget the manager, so several paths may report the
// end and listeners hear of it once.
void YNSNetworkClientImpl::SetComplete(int code)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_pInFlight == nullptr)
    {
        m_pTransferManager = nullptr;
        return;
    }
    // Both will point into memory the handle owns, so the texts are copied to strings here and the
    // pointers not kept.
    const char* effectiveUrl = nullptr;
    const char* contentType = nullptr;
    std::string url = YDKToUTF8(m_url.c_str());
    if (m_pHandle != nullptr)
    {
        YNSCurl().easy_getinfo(m_pHandle, CURLINFO_EFFECTIVE_URL, &effectiveUrl);
        YNSCurl().easy_getinfo(m_pHandle, CURLINFO_CONTENT_TYPE, &contentType);
        if (effectiveUrl != nullptr)
            url = effectiveUrl;
    }
    // Stays 0 unless the transfer itself succeeded. An answer of 404 is a success to libcurl and
    // gives status 404; a timeout (code 28) gives 0.
    long status = 0;
    if (code != CURLE_OK)
    {
        // A call refused before any handle was made may find the library
        // not opened yet: its words are worth opening it.
        const YNSCurlApi* curl = YNSCurlLoad();
        YDK_LOG(YOS_LOG_STATUS, this, L"Request Complete (Failsure): %hs => (CURL Code: %d, %hs)",
                YNSUrlForLog(url).c_str(), code,
                curl != nullptr ? curl->easy_strerror(static_cast<CURLcode>(code)) : "libcurl not opened");
        // libcurl's own words on this transfer (a certificate's fault, say).
        if (m_errorText[0] != 0)
            YDK_LOG(YOS_LOG_STATUS, this, L"%hs", m_errorText);
    }
    else
        YNSCurl().easy_getinfo(m_pHandle, CURLINFO_RESPONSE_CODE, &status);
    // Empty when the transfer failed or the server named no type.
    const std::wstring type =
        code == CURLE_OK && contentType != nullptr ? YNSDecodeHeaderText(contentType, std::strlen(contentType)) : L"";
    YNSNetworkResponseImpl* response = m_pInFlight;
    // Before the event is cast, so that listeners find a finished response.
    response->Complete(static_cast<int32_t>(status), type, m_pResponseStream);

    YNS_NETWORK_CLIENT_COMPLETE_RECORD record{};
    record.size = sizeof(record);
    record.id = YOSMakeEventId(YNSGetNetworkEventType(), 0, YNS_NETWORK_CLIENT_COMPLETE);
    record.sender = static_cast<YNSNetworkClient*>(this);
    record.senderAccessor = YOSEventValueAccessor;
    record.data = static_cast<YNSNetworkResponse*>(response);
    record.dataAccessor = YOSEventValueAccessor;
    // Cast with m_lock held: a listener may call this client on the same thread, while other
    // threads wait until it is done.
    _Cast(&record);

    // Only now: a listener that let go of the last reference above left the
    // client to the manager that holds its transfer.
    m_pTransferManager = nullptr;
    // From here ExecuteMethod accepts a new request.
    m_pInFlight = nullptr;
    response->Release();
}

// Does nothing without a caster or a factory; the response is filled in all the same, so a caller
// can do without events.
void YNSNetworkClientImpl::_Cast(void* record)
{
    if (m_pCaster == nullptr || g_oEventFactory.IsNull())
        return;
    YOSEvent* event = nullptr;
    if (g_oEventFactory->CreateEvent(static_cast<YOS_EVENT_RECORD*>(record), &event) && event != nullptr)
    {
        m_pCaster->Cast(event);
        event->Release();
    }
}

// Answering fewer bytes than libcurl offered makes it end the transfer with a write error, so a
// failing stream stops the request.
size_t YNSNetworkClientImpl::_WriteCallback(char* data, size_t size, size_t count, void* context)
{
    YNSNetworkClientImpl* client = static_cast<YNSNetworkClientImpl*>(context);
    std::lock_guard<std::recursive_mutex> lock(client->m_lock);
    return YNSMoveBytes(client->m_pResponseStream, size, count,
                        [data](YOSIO* stream, uint32_t elementSize, uint32_t elements, uint32_t* written) {
                            return stream->Write(data, elementSize, elements, written);
                        });
}

// libcurl accepts fewer bytes than it asked for and takes 0 as the end of the body, which is also
// the answer when there is no request stream.
size_t YNSNetworkClientImpl::_ReadCallback(char* buffer, size_t size, size_t count, void* context)
{
    YNSNetworkClientImpl* client = static_cast<YNSNetworkClientImpl*>(context);
    std::lock_guard<std::recursive_mutex> lock(client->m_lock);
    return YNSMoveBytes(client->m_pRequestStream, size, count,
                        [buffer](YOSIO* stream, uint32_t elementSize, uint32_t elements, uint32_t* read) {
                            return stream->Read(buffer, elementSize, elements, read);
                        });
}

// Only absolute positions that fit the stream's 32 bits are taken: 4294967295 passes the range
// check, 4294967296 does not. The refusal is "can't seek" rather than "failed", which leaves
// libcurl free to look for another way.
int YNSNetworkClientImpl::_SeekCallback(void* context, int64_t offset, int origin)
{
    YNSNetworkClientImpl* client = static_cast<YNSNetworkClientImpl*>(context);
    std::lock_guard<std::recursive_mutex> lock(client->m_lock);
    // libcurl rewinds a body to send it again (a reused connection that closed).
    if (client->m_pRequestStream == nullptr || origin != SEEK_SET || offset < 0 || offset > UINT32_MAX ||
        !client->m_pRequestStream->SetPosition(static_cast<uint32_t>(offset)))
        return CURL_SEEKFUNC_CANTSEEK;
    return CURL_SEEKFUNC_OK;
}

size_t YNSNetworkClientImpl::_HeaderCallback(char* data, size_t size, size_t count, void* context)
{
    YNSNetworkClientImpl* client = static_cast<YNSNetworkClientImpl*>(context);
    std::wstring name;
    std::wstring value;
    // The data is not null-terminated, so its length goes along. Lines that do not split into name
    // and value are skipped.
    if (YNSSplitHeaderLine(data, size * count, &name, &value))
    {
        std::lock_guard<std::recursive_mutex> lock(client->m_lock);
        if (client->m_pInFlight != nullptr)
            client->m_pInFlight->AddReceivedHeader(name, value);
    }
    // Also for skipped lines: any other number would make libcurl abort the transfer.
    return size * count;
}

// libcurl calls this often during a transfer, also when no data moves. The totals are 0 while they
// are unknown, so a listener must not divide by them unchecked.
int YNSNetworkClientImpl::_ProgressCallback(void* context, int64_t downloadTotal, int64_t downloaded,
                                            int64_t uploadTotal, int64_t uploaded)
{
    YNSNetworkClientImpl* client = static_cast<YNSNetworkClientImpl*>(context);
    std::lock_guard<std::recursive_mutex> lock(client->m_lock);
    YNSNetworkResponseImpl* response = client->m_pInFlight;
    YNS_NETWORK_CLIENT_PROGRESS_RECORD record{};
    record.base.size = sizeof(record);
    record.base.id = YOSMakeEventId(YNSGetNetworkEventType(), 0, YNS_NETWORK_CLIENT_PROGRESS);
    record.base.sender = static_cast<YNSNetworkClient*>(client);
    record.base.senderAccessor = YOSEventValueAccessor;
    record.base.data = static_cast<YNSNetworkResponse*>(response);
    record.base.dataAccessor = YOSEventValueAccessor;
    record.downloaded = static_cast<double>(downloaded);
    record.downloadTotal = static_cast<double>(downloadTotal);
    record.uploaded = static_cast<double>(uploaded);
    record.uploadTotal = static_cast<double>(uploadTotal);
    // Before the cast, so that the response and the event show the same figures.
    if (response != nullptr)
        response->SetProgress(record.downloaded, record.downloadTotal, record.uploaded, record.uploadTotal);
    // Cast before the answer is worked out: a listener that tells the response to stop takes
    // effect in this very call. The response stays valid meanwhile, as the client holds a
    // reference and m_lock keeps other threads from completing it.
    client->_Cast(&record);
    // Non-zero makes libcurl abort the transfer (its code 42).
    return response != nullptr && !response->ShouldContinue() ? 1 : 0;
}
