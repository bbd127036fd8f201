// Any bytes as a registry file another user may have written: the first
// byte's low bit picks the file (0 "global.reg", 1 "shared.reg" with its
// scrambled names), the rest is the file. It is read as a program reads it:
// every folder reachable from the top (at most 64, 4 deep), the names of
// each and every value, then a value written. Nothing may crash, leak or
// run what the file holds, and the user's own file is never touched.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzCore.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKWalk.h"
#include "YOSRegistry.h"
#include "YOSSystem.h"
#include "YOSValueObjects.h"

namespace
{
void ReadEverything(YOSRegistry* registry)
{
    std::vector<std::pair<std::wstring, int>> folders = {{L"/", 0}};
    for (size_t next = 0; next < folders.size() && next < 64; ++next)
    {
        const std::wstring path = folders[next].first;
        if (!registry->OpenFolder(0, path.c_str()))
            continue;
        YDKPtr<YOSList> values, children;
        if (registry->GetValueNames(&values))
            for (const std::wstring& name : ydkwalk::Texts(values))
            {
                YDKPtr<YOSObject> value;
                registry->GetValue(name.c_str(), &value);
            }
        if (folders[next].second < 4 && registry->GetFolderNames(&children))
            for (const std::wstring& name : ydkwalk::Texts(children))
                folders.emplace_back((path == L"/" ? path : path + L"/") + name, folders[next].second + 1);
    }
    if (registry->OpenFolder(0, L"/System") || registry->CreateFolder(0, L"/Fuzz"))
    {
        YDKPtr<YOSData> written;
        written.Attach(new YOSDataImpl("x", 1, 0));
        registry->SetValue(L"written", written);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    yorelfuzz::FuzzCore& core = yorelfuzz::FuzzCore::Get("registryfuzz");
    if (size < 1)
        return 0;
    const bool shared = (data[0] & 1) != 0;
    const std::string name = shared ? "shared.reg" : "global.reg";
    // The installation's global folder is the scratch folder's: nothing
    // outside it is ever written.
    const std::string path = core.Folder() + "/global/" + name;
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        ::unlink((path + suffix).c_str());
    core.WriteFile("global/" + name, data + 1, size - 1);
    YDKPtr<YOSRegistry> registry;
    if (g_oSystem.IsNull() || !g_oSystem->GetRegistry(shared ? YOS_REGISTRY_SHARED : YOS_REGISTRY_GLOBAL, &registry) ||
        registry.IsNull())
        std::abort();
    ReadEverything(registry);
    return 0;
}
