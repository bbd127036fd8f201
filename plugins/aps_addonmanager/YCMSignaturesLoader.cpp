// The plug-in's way to the signature library in its own folder.
#include <dlfcn.h>

#include <mutex>

#include "YCMSignatures.h"

const YCMSignatureFunctions* YCMGetSignatureFunctions()
{
    static std::once_flag once;
    static const YCMSignatureFunctions* functions = nullptr;
    std::call_once(once, [] {
        Dl_info info{};
        if (::dladdr(reinterpret_cast<void*>(&YCMGetSignatureFunctions), &info) != 0 && info.dli_fname != nullptr)
            functions = YCMOpenSignatureLibrary(YCMSignatureLibraryPath(info.dli_fname));
    });
    return functions;
}
