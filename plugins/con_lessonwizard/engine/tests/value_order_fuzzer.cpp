// Any bytes as a list of values, one a line (UTF-8, a bad byte read as
// U+FFFD), through the classifier, every comparator, the sort of the list's
// kind and the readers of numbers: nothing may crash, every comparator stays
// a strict weak ordering over the list, and the sorted list is in order.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "YICValueOrder.h"

namespace
{
// The result holds at least one line: no input gives one empty text, and a newline at the end adds
// an empty one.
std::vector<std::wstring> Lines(const uint8_t* data, size_t size)
{
    std::vector<std::wstring> lines(1);
    for (size_t i = 0; i < size;)
    {
        const uint8_t byte = data[i];
        if (byte == '\n')
        {
            lines.emplace_back();
            ++i;
            continue;
        }
        // The top bits of the first byte give the length, 0 marking a byte that cannot start a
        // character. For 0xC3, shifting by 5 gives 6, so the length is 2.
        const size_t length = byte < 0x80 ? 1 : (byte >> 5) == 6 ? 2 : (byte >> 4) == 14 ? 3 : (byte >> 3) == 30 ? 4 : 0;
        // The mask drops the length bits: 0x7F >> 2 is 0x1F and leaves 3 of 0xC3. A following 0xA9
        // adds its low six bits, (3 << 6) | 0x29 = 0xE9.
        uint32_t c = length == 1 ? byte : length == 0 ? 0 : byte & (0x7F >> length);
        // The length is checked against the end of the input before any following byte is read.
        bool good = length != 0 && i + length <= size;
        for (size_t k = 1; good && k < length; ++k)
        {
            good = (data[i + k] & 0xC0) == 0x80;
            c = (c << 6) | (data[i + k] & 0x3F);
        }
        if (!good || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        {
            c = 0xFFFD;
            // One byte is skipped, not the whole length, so a newline after a broken start still
            // ends the line.
            i += 1;
        }
        else
        {
            i += length;
        }
        lines.back() += wchar_t(c);
    }
    return lines;
}

void Check(bool holds)
{
    // Aborts in every build, unlike assert, and the fuzzer reports it as a crash.
    if (!holds)
        std::abort();
}

void CheckOrdering(const std::vector<std::wstring>& values, YICTextLessFunction less)
{
    // The triple loop grows with the cube: 24 values make 13824 triples per comparator.
    const size_t n = std::min<size_t>(values.size(), 24);
    std::vector<std::vector<bool>> before(n, std::vector<bool>(n));
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j)
            before[i][j] = less(values[i], values[j]);
    for (size_t a = 0; a < n; ++a)
    {
        // Asymmetry needs no check of its own: a before b and b before a would give a before a
        // through transitivity.
        Check(!before[a][a]);
        for (size_t b = 0; b < n; ++b)
            for (size_t c = 0; c < n; ++c)
            {
                if (before[a][b] && before[b][c])
                    Check(before[a][c]);
                // Two values are equal when neither comes before the other, and that must carry
                // over from a to c as well.
                const bool ab = !before[a][b] && !before[b][a];
                const bool bc = !before[b][c] && !before[c][b];
                if (ab && bc)
                    Check(!before[a][c] && !before[c][a]);
            }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::wstring> values = Lines(data, size);
    const int32_t kind = YICClassifyTexts(values);
    // Relies on the text kind having the lowest number and the Roman kind the highest.
    Check(kind >= YIC_VALUE_KIND_TEXT && kind <= YIC_VALUE_KIND_ROMAN);
    // Every comparator gets the list, whichever kind it is, since the order must hold for
    // unsuitable texts too.
    for (YICTextLessFunction less : {&YICTrimmedTextLess, &YICNumberLess, &YICFractionLess, &YICRomanLess})
        CheckOrdering(values, less);
    std::vector<std::wstring> sorted = values;
    const YICTextLessFunction less = YICValueLess(kind);
    std::stable_sort(sorted.begin(), sorted.end(), less);
    // Neighbours suffice, and unlike the check above this covers the whole list.
    for (size_t i = 1; i < sorted.size(); ++i)
        Check(!less(sorted[i], sorted[i - 1]));
    for (const std::wstring& value : values)
    {
        // The results are dropped: these calls must merely survive the text.
        YICParseInteger(value.c_str());
        YICReadFloat(value);
        YICRomanNumeralValue(value);
        Check(YICTrimmed(YICRestOfText(value)) == YICRestOfText(value));
    }
    return 0;
}
