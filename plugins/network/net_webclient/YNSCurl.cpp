/*
 * Loads libcurl at run time and serves it as a table of function pointers. YNSCurlLoad runs
 * YNSOpenCurl under a once-flag. That function fills a local table, initialises the library, and
 * only then copies the table to g_curl and publishes its address in g_pCurl. A null g_pCurl thus
 * means not opened yet or failed, and YNSCurl may be used only after YNSCurlLoad has answered
 * non-null.
 */
#include "YNSCurl.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

#include "YDKGlobals.h"

namespace
{
YNSCurlApi g_curl{};
// Read without the once-flag by threads that end.
std::atomic<const YNSCurlApi*> g_pCurl{nullptr};
std::once_flag g_curlOnce;

// Stores the symbol's address in the slot and answers whether it was found; a missing one leaves
// the slot null.
template <class Function> bool YNSBind(void* library, const char* name, Function* slot)
{
    *slot = reinterpret_cast<Function>(::dlsym(library, name));
    return *slot != nullptr;
}

void YNSOpenCurl()
{
    // Kept open for the process: handles and the global state outlive any
    // one user.
    void* library = ::dlopen(YNS_CURL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    // A plain return still counts as done for std::call_once, so a failure here is final: later
    // calls answer null without another try.
    if (library == nullptr)
    {
        const char* error = ::dlerror();
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"%hs not opened: %hs", YNS_CURL_LIBRARY, error != nullptr ? error : "");
        return;
    }
    // Filled locally so that a failure half way leaves g_curl all null.
    YNSCurlApi api{};
    decltype(&::curl_global_init) globalInit = nullptr;
    const bool bound = YNSBind(library, "curl_global_init", &globalInit) &&
                       YNSBind(library, "curl_easy_init", &api.easy_init) &&
                       YNSBind(library, "curl_easy_cleanup", &api.easy_cleanup) &&
                       YNSBind(library, "curl_easy_setopt", &api.easy_setopt) &&
                       YNSBind(library, "curl_easy_getinfo", &api.easy_getinfo) &&
                       YNSBind(library, "curl_easy_strerror", &api.easy_strerror) &&
                       YNSBind(library, "curl_slist_append", &api.slist_append) &&
                       YNSBind(library, "curl_slist_free_all", &api.slist_free_all) &&
                       YNSBind(library, "curl_multi_init", &api.multi_init) &&
                       YNSBind(library, "curl_multi_cleanup", &api.multi_cleanup) &&
                       YNSBind(library, "curl_multi_setopt", &api.multi_setopt) &&
                       YNSBind(library, "curl_multi_add_handle", &api.multi_add_handle) &&
                       YNSBind(library, "curl_multi_remove_handle", &api.multi_remove_handle) &&
                       YNSBind(library, "curl_multi_info_read", &api.multi_info_read) &&
                       YNSBind(library, "curl_multi_socket_action", &api.multi_socket_action) &&
                       YNSBind(library, "curl_version_info", &api.version_info);
    if (!bound)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"%hs lacks a function the network client calls", YNS_CURL_LIBRARY);
        return;
    }
    // Optional, so it is looked up apart from the chain above and may stay null.
    api.tls_thread_stop = reinterpret_cast<void (*)()>(::dlsym(library, "OPENSSL_thread_stop"));
    const CURLcode initialised = globalInit(CURL_GLOBAL_ALL);
    if (initialised != CURLE_OK)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"libcurl not initialised: %hs", api.easy_strerror(initialised));
        return;
    }
    g_curl = api;
    // Stored after the copy: a thread that sees the pointer also sees the full table.
    g_pCurl = &g_curl;
}
} // namespace

const YNSCurlApi* YNSCurlLoad()
{
    std::call_once(g_curlOnce, &YNSOpenCurl);
    return g_pCurl.load();
}

const YNSCurlApi& YNSCurl()
{
    return g_curl;
}

void YNSCurlThreadEnd()
{
    // Reads the pointer instead of calling YNSCurlLoad, so that an ending thread never opens the
    // library.
    const YNSCurlApi* curl = g_pCurl.load();
    if (curl != nullptr && curl->tls_thread_stop != nullptr)
        curl->tls_thread_stop();
}
