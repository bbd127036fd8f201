// Any bytes as one received header line. Nothing may crash or read out of
// bounds; a name never keeps a colon, a line end or outer white space, and
// decoding loses no byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "YDKPlatform.h"
#include "YNSNetworkText.h"

#define YNS_FUZZ_CHECK(condition) YNSFuzzCheck((condition), __LINE__, #condition)

namespace
{
// A broken promise: stop, so that the fuzzer keeps the input.
void YNSFuzzCheck(bool holds, int line, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "header_line_fuzzer.cpp:%d: check failed: %s\n", line, what);
    std::abort();
}

bool IsOuterSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
}

void CheckTrimmed(const std::wstring& text)
{
    YNS_FUZZ_CHECK(text.find_first_of(L"\r\n") == std::wstring::npos);
    if (!text.empty())
        YNS_FUZZ_CHECK(!IsOuterSpace(text.front()) && !IsOuterSpace(text.back()));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    std::wstring name;
    std::wstring value;
    const bool named = YNSSplitHeaderLine(bytes, size, &name, &value);
    YNS_FUZZ_CHECK(named == !name.empty());
    if (!named)
        YNS_FUZZ_CHECK(value.empty());
    YNS_FUZZ_CHECK(name.find(L':') == std::wstring::npos);
    CheckTrimmed(name);
    CheckTrimmed(value);

    // Decoding keeps every byte: well-formed UTF-8 comes back as it was,
    // anything else one character per byte.
    const std::wstring text = YNSDecodeHeaderText(bytes, size);
    YNS_FUZZ_CHECK(text.size() <= size);
    bool bytewise = text.size() == size;
    for (size_t i = 0; bytewise && i < size; ++i)
        bytewise = text[i] == static_cast<wchar_t>(data[i]);
    const std::string input(bytes, size);
    if (!bytewise && input.find('\0') == std::string::npos)
        YNS_FUZZ_CHECK(YDKToUTF8(text.c_str()) == input);
    return 0;
}
