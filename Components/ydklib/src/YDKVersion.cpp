#include "YDKVersion.h"

#include <cmath>
#include <cwchar>

#include "YOSIO.h"

YDK_VERSION YDKStringToVersion(const wchar_t* text)
{
    YDK_VERSION version = {0, 0, 0, 0};
    if (text != nullptr)
        std::swscanf(text, L"%d,%d,%d,%d", &version.Major, &version.Minor, &version.Release, &version.Build);
    return version;
}

namespace ydkversion
{
int32_t CompareUnsigned(int32_t a, int32_t b)
{
    const uint32_t x = static_cast<uint32_t>(a);
    const uint32_t y = static_cast<uint32_t>(b);
    return x > y ? 1 : (x < y ? -1 : 0);
}
} // namespace ydkversion

int32_t YDKCompareVersions(YDK_VERSION first, YDK_VERSION second)
{
    int32_t result = ydkversion::CompareUnsigned(first.Major, second.Major);
    if (result == 0)
        result = ydkversion::CompareUnsigned(first.Minor, second.Minor);
    if (result == 0)
        result = ydkversion::CompareUnsigned(first.Build, second.Build);
    return result;
}

// Continued fractions keeping the last two convergents h/k; stops before a
// term passes the limit, or once the rest is below 1/limit. Terms are
// computed in 64 bits so that a product past the limit is seen as such
// instead of wrapping.
void YDKDoubleToFraction(double value, uint32_t& numerator, uint32_t& denominator, uint32_t limit)
{
    const uint64_t n = limit == 0 ? 1 : limit;
    if (std::isnan(value) || value <= 0.0)
    {
        numerator = 0;
        denominator = 1;
        return;
    }
    if (value >= static_cast<double>(n))
    {
        numerator = static_cast<uint32_t>(n);
        denominator = 1;
        return;
    }
    uint64_t h1 = 1, h2 = 0, k1 = 0, k2 = 1;
    double x = value;
    for (;;)
    {
        const double whole = std::floor(x);
        // Past the limit the term cannot be used (and the cast would overflow).
        if (whole > static_cast<double>(n))
            break;
        const uint64_t a = static_cast<uint64_t>(whole);
        uint64_t h = 0, k = 0;
        if (__builtin_mul_overflow(a, h1, &h) || __builtin_add_overflow(h, h2, &h) || h > n)
            break;
        if (__builtin_mul_overflow(a, k1, &k) || __builtin_add_overflow(k, k2, &k) || k > n)
            break;
        h2 = h1;
        h1 = h;
        k2 = k1;
        k1 = k;
        const double f = x - whole;
        if (std::fabs(f * static_cast<double>(n)) < 1.0)
            break;
        x = 1.0 / f;
    }
    numerator = static_cast<uint32_t>(h1);
    denominator = static_cast<uint32_t>(k1);
}

float YDKRound(float value)
{
    // A float on purpose: the sum is rounded before floorf.
    const float sum = value + 0.5f;
    return std::floor(sum);
}

bool YDKCopyIO(YOSIO* source, YOSIO* destination, const bool* cancel, YDKCopyIOCallback* progress)
{
    if (source == nullptr || destination == nullptr)
        return false;
    constexpr uint32_t blockSize = 8192;
    uint32_t start = 0;
    destination->GetPosition(&start);
    uint32_t total = 0;
    uint8_t block[blockSize];
    for (;;)
    {
        if (cancel != nullptr && __atomic_load_n(cancel, __ATOMIC_ACQUIRE))
            return false;
        uint32_t read = 0;
        if (!source->Read(block, 1, blockSize, &read))
        {
            if (source->GetLastError() == YOS_IO_ERROR_END)
                return true;
            break;
        }
        uint32_t written = 0;
        const bool wrote = destination->Write(block, 1, read, &written) != 0;
        if (wrote && progress != nullptr)
        {
            total += written;
            progress->OnCopyProgress(total);
        }
        if (!wrote || written < read)
            break;
        if (read < blockSize)
            return true;
    }
    destination->SetPosition(start);
    return false;
}
