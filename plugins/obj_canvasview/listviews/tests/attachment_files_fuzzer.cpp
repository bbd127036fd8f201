// A dropped or pasted file list over any bytes, to the paths the
// attachment list would attach: no crash, and every accepted path is
// absolute, was offered, and is none of those attached already.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "YDKPlatform.h"
#include "YSAFileAttachmentFiles.h"
#include "YWSUriList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::wstring> offered;
    for (const std::string& path : ywsurilist::Parse(reinterpret_cast<const char*>(data), size))
        offered.push_back(YDKFromUTF8(path.c_str()));
    const auto attached = [](const std::wstring& path) { return path == L"/etc/hostname"; };
    const std::vector<std::wstring> accepted = YSACollectAttachmentFiles(offered, attached);
    if (accepted.size() > YSA_ATTACHMENT_MAX_PATHS)
        std::abort();
    for (const std::wstring& path : accepted)
        if (path.empty() || path[0] != L'/' || attached(path) ||
            std::find(offered.begin(), offered.end(), path) == offered.end())
            std::abort();
    for (const std::wstring& path : offered)
        YSANumberedAttachmentName(YSAAttachmentName(path), 1);
    return 0;
}
