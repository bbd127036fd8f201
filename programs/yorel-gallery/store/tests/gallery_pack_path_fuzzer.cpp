// Any bytes as an entry name of a pack or a catalog location (UTF-8; a
// first line, when there is one, is the folder it is relative to). Nothing
// may crash; a name that resolves gives plain components only, resolves to
// the same again from the root, and never climbs above the pack's root.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "YDKPlatform.h"
#include "YSAGalleryPackFiles.h"
#include "YSAGalleryStorage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find('\0') != std::string::npos)
        return 0;
    std::vector<std::wstring> base;
    const size_t feed = text.find('\n');
    if (feed != std::string::npos)
    {
        std::vector<std::wstring> folder;
        if (!YSAResolvePackPath({}, YDKFromUTF8(text.substr(0, feed).c_str()), folder, nullptr))
            return 0;
        base = folder;
        text.erase(0, feed + 1);
    }
    const std::wstring name = YDKFromUTF8(text.c_str());
    std::vector<std::wstring> components;
    bool folder = false;
    if (!YSAResolvePackPath(base, name, components, &folder))
    {
        if (!components.empty())
            std::abort();
        return 0;
    }
    std::wstring joined;
    for (const std::wstring& part : components)
    {
        if (!IsPlainFileName(part))
            std::abort();
        joined += (joined.empty() ? L"" : L"/") + part;
    }
    std::vector<std::wstring> again;
    if (!joined.empty() && (!YSAResolvePackPath({}, joined, again, nullptr) || again != components))
        std::abort();
    return 0;
}
