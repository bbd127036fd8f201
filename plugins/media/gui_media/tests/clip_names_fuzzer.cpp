// Any bytes as a clip library file name or a lesson entry's extension. A
// library name that parses is written again and parses to the same parts;
// an extension that passes is the input itself and a plain name, else
// "bin".
#include <cstdlib>
#include <cstring>
#include <string>

#include "YDKPlatform.h"
#include "clip/YMSMultimediaClipImpl.h"

namespace
{
std::wstring Input(const uint8_t* data, size_t size)
{
    return YDKFromUTF8(std::string(reinterpret_cast<const char*>(data), size).c_str());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::wstring text = Input(data, size);
#if defined(CLIP_FUZZ_LIBRARY_NAME)
    YMS_LIBRARY_NAME parsed{};
    if (!YMSParseLibraryName(text, &parsed))
        return 0;
    YMS_LIBRARY_NAME again{};
    const std::wstring written =
        YMSLibraryName(parsed.id, parsed.numbers[0], parsed.numbers[1], parsed.numbers[2], parsed.extension);
    if (!YMSParseLibraryName(written, &again) || std::memcmp(&again.id, &parsed.id, sizeof(parsed.id)) != 0 ||
        std::memcmp(again.numbers, parsed.numbers, sizeof(parsed.numbers)) != 0 || again.extension != parsed.extension)
        std::abort();
#else
    const std::wstring extension = YMSSafeCacheExtension(text.c_str());
    if (extension != L"bin" && extension != text)
        std::abort();
    if (extension.find_first_of(L"/.\\") != std::wstring::npos)
        std::abort();
#endif
    return 0;
}
