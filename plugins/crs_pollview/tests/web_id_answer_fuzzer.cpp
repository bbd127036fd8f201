// Any bytes as the web service's answer: a web id comes out only when it
// is 1 to 32 letters and digits, and its shown form keeps them in order.
#include <cstdlib>
#include <cwctype>

#include "YVMConnectionText.h"
#include "YVMWebIDAnswer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::wstring id;
    const YVMWebIDAnswer result = YVMParseWebIDAnswer(reinterpret_cast<const char*>(data), size, &id);
    if (result != YVMWebIDAnswer::kOk)
    {
        if (!id.empty())
            std::abort();
        return 0;
    }
    if (id.empty() || id.size() > YVM_WEB_ID_MAX || size > YVM_WEB_ID_ANSWER_MAX)
        std::abort();
    std::wstring back;
    for (wchar_t c : YVMFormatWebID(id))
        if (c != L'-')
            back += c;
        else if (!std::iswalnum(static_cast<wint_t>(back.empty() ? L'-' : back.back())))
            std::abort();
    if (back != id)
        std::abort();
    return 0;
}
