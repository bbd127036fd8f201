// An access code that mobile students can type and that fits the
// connection text: 1 to 20 characters, no '/', ':' or '\', no blank at
// either end. Inline: the vote view checks codes without the vote model.
#pragma once

#include <cwchar>
#include <cwctype>

#include "YVMManager.h"

inline bool YVMIsValidAccessCode(const wchar_t* code)
{
    if (code == nullptr)
        return false;
    const size_t length = std::wcslen(code);
    if (length == 0 || length > YVM_PASSWORD_MAX || std::iswspace(static_cast<wint_t>(code[0])) ||
        std::iswspace(static_cast<wint_t>(code[length - 1])))
        return false;
    return std::wcspbrk(code, L"/:\\") == nullptr;
}
