// libcurl, opened on first use: the library and the two dozen it pulls in
// (TLS, Kerberos, LDAP...) cost a program's start many milliseconds that
// most starts never need. Calls go through the table of its functions.
#pragma once

#include <curl/curl.h>

struct YNSCurlApi
{
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    // Variadic: the option's value goes as the third argument.
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_cleanup) multi_cleanup;
    CURLMcode (*multi_setopt)(CURLM*, CURLMoption, ...);
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_info_read) multi_info_read;
    decltype(&::curl_multi_socket_action) multi_socket_action;
    decltype(&::curl_version_info) version_info;
    // The TLS library's own, found through libcurl; null when libcurl was
    // built on another one.
    void (*tls_thread_stop)();
};

// Opens libcurl and initialises it for the process, once, on whichever
// thread asks first (the others wait); null when it cannot be opened,
// which is logged.
const YNSCurlApi* YNSCurlLoad();

// The table once YNSCurlLoad has answered it: for code that holds a handle
// the library made.
const YNSCurlApi& YNSCurl();

// Frees what the TLS library keeps for the calling thread. For a thread of
// ours that ends after using libcurl: the library's own clean-up at thread
// exit depends on the order its thread-local slots were made in, and loses
// a thread's error and random state when another library took a slot
// between them.
void YNSCurlThreadEnd();
