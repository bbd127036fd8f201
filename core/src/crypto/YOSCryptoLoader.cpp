// The engine of "yorelcrypto.so", beside the core library, opened once.
#include <dlfcn.h>

#include <mutex>
#include <string>

#include "YOSCoreGlobals.h"
#include "YOSCryptoEngine.h"

namespace
{
constexpr const char kLibrary[] = "yorelcrypto.so";

// The folder of the core library, with its separator; empty when unknown.
std::string CoreFolder()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&YOSGetCryptoEngine), &info) == 0 || info.dli_fname == nullptr)
        return std::string();
    const std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash != std::string::npos ? path.substr(0, slash + 1) : std::string();
}

YOSCryptoEngineEntryFn OpenEntry()
{
    const std::string path = CoreFolder() + kLibrary;
    // Local binding: Botan's symbols stay out of the process's global scope.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const char* error = library == nullptr ? ::dlerror() : nullptr;
    YOSCryptoEngineEntryFn entry =
        library != nullptr ? reinterpret_cast<YOSCryptoEngineEntryFn>(::dlsym(library, "YOSCryptoEngineEntry"))
                           : nullptr;
    if (library != nullptr && entry == nullptr)
        error = "no entry YOSCryptoEngineEntry";
    if (entry == nullptr)
        YOS_LOG(YOS_LOG_ERROR, nullptr, L"The encryption library %hs cannot be opened (%hs): no hashing or encryption",
                path.c_str(), error != nullptr ? error : "unknown error");
    // Kept open: its streams may live as long as the process.
    return entry;
}
} // namespace

YOSCryptoEngine* YOSGetCryptoEngine(const YOSCryptoHost* host)
{
    static std::once_flag once;
    static YOSCryptoEngineEntryFn entry = nullptr;
    std::call_once(once, [] { entry = OpenEntry(); });
    return entry != nullptr ? entry(host) : nullptr;
}
