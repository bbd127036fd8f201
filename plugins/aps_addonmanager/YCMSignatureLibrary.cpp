// Finding and opening the signature library.
#include <dlfcn.h>

#include "YCMSignatures.h"
#include "YDKGlobals.h"

std::string YCMSignatureLibraryPath(const std::string& pluginPath)
{
    std::string folder = pluginPath;
    const size_t slash = folder.rfind('/');
    const size_t dot = folder.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        folder.erase(dot);
    return folder + "/signatures.so";
}

const YCMSignatureFunctions* YCMOpenSignatureLibrary(const std::string& path)
{
    // Local binding: Botan's symbols stay out of the process's global scope.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const char* error = library == nullptr ? ::dlerror() : nullptr;
    YCMSignatureEntryFn entry =
        library != nullptr ? reinterpret_cast<YCMSignatureEntryFn>(::dlsym(library, "YCMSignatureEntry")) : nullptr;
    if (library != nullptr && entry == nullptr)
        error = "no entry YCMSignatureEntry";
    if (entry == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The signature library %hs cannot be opened (%hs): no download is trusted",
                path.c_str(), error != nullptr ? error : "unknown error");
        if (library != nullptr)
            ::dlclose(library);
        return nullptr;
    }
    // Kept open for the process: the plug-in's checks may come at any time.
    return entry();
}
