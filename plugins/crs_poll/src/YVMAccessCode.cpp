/*
 * Builds a decimal code from getrandom bytes, dropping those of 250 and up and reading on until
 * enough digits are found.
 */
#include "YVMAccessCode.h"

#include <sys/random.h>

#include <cerrno>

bool GenerateAccessCode(uint32_t digits, std::wstring& code)
{
    if (digits == 0)
        return false;
    std::wstring text;
    unsigned char bytes[64];
    while (text.size() < digits)
    {
        const ssize_t got = ::getrandom(bytes, sizeof(bytes), 0);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (ssize_t i = 0; i < got && text.size() < digits; ++i)
        {
            // 250 is the largest multiple of 10 below 256: larger bytes would
            // favour the low digits.
            if (bytes[i] < 250)
                text += static_cast<wchar_t>(L'0' + bytes[i] % 10);
        }
    }
    // Set only at the end, so a failed call leaves the caller's string unchanged.
    code = text;
    return true;
}
