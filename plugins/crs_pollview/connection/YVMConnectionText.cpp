/*
 * Turns connection settings into display and QR texts, and brings the encoder's pixels to the size
 * a window needs. All functions work on their arguments alone. For a picture, YVMOnePixelPerModule
 * first reduces the encoder's image to its modules, then YVMEnlargePixels blows that up by a whole
 * factor from one of the scale functions, which keeps module edges sharp.
 */
#include "YVMConnectionText.h"

#include <algorithm>
#include <cwctype>

#include <arpa/inet.h>

#include "YVMAccessCodeRule.h"

std::wstring YVMTrim(const std::wstring& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && std::iswspace(static_cast<wint_t>(text[first])))
        ++first;
    while (last > first && std::iswspace(static_cast<wint_t>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

std::vector<std::wstring> YVMReachableAddresses(const std::wstring& bindAddress,
                                                const std::vector<std::wstring>& local)
{
    const std::wstring bind = YVMTrim(bindAddress);
    if (bind.empty() || bind == L"0.0.0.0" || bind == L"::")
        return local;
    std::string narrow;
    for (wchar_t c : bind)
    {
        // Characters outside ASCII are refused before the cast, which could otherwise turn them
        // into a different, valid looking character.
        if (c <= 0 || c > 0x7F)
            return {};
        narrow += static_cast<char>(c);
    }
    in_addr parsed{};
    if (::inet_pton(AF_INET, narrow.c_str(), &parsed) != 1)
        return {};
    return {bind};
}

std::wstring YVMBuildQRText(const YVMConnectionInfo& info, bool teacher)
{
    std::wstring text = L"yorel://";
    if (!info.running)
        return text;
    const std::wstring code = YVMTrim(info.accessCode);
    // The colon after the port stays when the code is left out, so a teacher's text then ends in
    // "::t" and the fields keep their places.
    text += YVMTrim(info.addresses) + L":" + YVMTrim(info.tcpPort) + L":";
    // A code with ':' or '/' would change what the reader takes for the port.
    if (YVMIsValidAccessCode(code.c_str()))
        text += code;
    if (teacher)
        text += L":t";
    return YVMTrim(text);
}

std::wstring YVMFormatWebID(const std::wstring& id)
{
    std::wstring shown;
    for (size_t i = 0; i < id.size(); ++i)
    {
        // The dash goes in before the next character, so "123" stays as it is and "1234567"
        // becomes "123-456-7".
        if (i == 3 || i == 6)
            shown += L'-';
        shown += id[i];
    }
    return shown;
}

uint32_t YVMQRWindowScale(int64_t side, uint32_t height)
{
    if (side <= 0)
        return 1;
    // A side of 300 with 33 modules gives 300 / 38 = 7. The added 5 also keeps the divisor above
    // zero.
    const int64_t k = side / (static_cast<int64_t>(height) + 5);
    return k < 1 ? 1 : static_cast<uint32_t>(k);
}

uint32_t YVMQRDialogScale(int64_t available, uint32_t height)
{
    if (height == 0 || available <= 0)
        return 1;
    // 1000 available for 33 modules gives 30 - 1 = 29.
    const int64_t k = available / static_cast<int64_t>(height) - 1;
    return k < 1 ? 1 : static_cast<uint32_t>(k);
}

std::vector<uint8_t> YVMEnlargePixels(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height,
                                      uint32_t scale)
{
    if (scale == 0 || pixels.size() < static_cast<size_t>(width) * height * 4)
        return {};
    const size_t outWidth = static_cast<size_t>(width) * scale;
    std::vector<uint8_t> out(outWidth * height * scale * 4);
    for (uint32_t y = 0; y < height; ++y)
    {
        // Each source row is widened once, then copied to the scale - 1 rows below it.
        uint8_t* row = &out[static_cast<size_t>(y) * scale * outWidth * 4];
        for (uint32_t x = 0; x < width; ++x)
        {
            const uint8_t* source = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            for (uint32_t k = 0; k < scale; ++k)
                for (int b = 0; b < 4; ++b)
                    row[(static_cast<size_t>(x) * scale + k) * 4 + b] = source[b];
        }
        for (uint32_t k = 1; k < scale; ++k)
            std::copy(row, row + outWidth * 4, row + k * outWidth * 4);
    }
    return out;
}

std::vector<uint8_t> YVMOnePixelPerModule(const std::vector<uint8_t>& pixels, uint32_t side, uint32_t* modules)
{
    *modules = 0;
    if (side == 0 || pixels.size() < static_cast<size_t>(side) * side * 4)
        return {};
    // The quiet zone is four modules; the finder starts dark on the diagonal.
    uint32_t quiet = 0;
    // The first byte of each pixel decides: 128 and above counts as light.
    while (quiet < side && pixels[(static_cast<size_t>(quiet) * side + quiet) * 4] >= 128)
        ++quiet;
    const uint32_t size = quiet / 4;
    // With 12 light pixels a module is 3 wide, and a side of 99 gives 33 modules, quiet zone
    // included. Sizes that do not divide evenly are refused.
    if (quiet == side || size == 0 || quiet % 4 != 0 || side % size != 0)
        return {};
    const uint32_t count = side / size;
    std::vector<uint8_t> out(static_cast<size_t>(count) * count * 4);
    for (uint32_t y = 0; y < count; ++y)
        for (uint32_t x = 0; x < count; ++x)
            std::copy_n(&pixels[(static_cast<size_t>(y) * size * side + static_cast<size_t>(x) * size) * 4], 4,
                        &out[(static_cast<size_t>(y) * count + x) * 4]);
    *modules = count;
    return out;
}
