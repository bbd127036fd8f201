// Small stateless helpers of the kit: version texts and their order,
// fractions with bounded terms, rounding, and copying one stream into
// another. Safe from any thread.
#pragma once

#include <cstdint>

class YOSIO;

// A version read from "major,minor,third,fourth". The FOURTH number is
// Build and the THIRD is Release: readers and writers of versions elsewhere
// rely on this crosswise layout. Comparisons use Major, Minor and Build.
struct YDK_VERSION
{
    int32_t Major;
    int32_t Minor;
    int32_t Build;
    int32_t Release;
};

// Numbers the text lacks stay 0; nothing is reported. Null reads as empty.
YDK_VERSION YDKStringToVersion(const wchar_t* text);
// 1 when the first is greater, 0 when equal, -1 when less. Each number
// compares as UNSIGNED, so a first number of -1 is greater than any other.
int32_t YDKCompareVersions(YDK_VERSION first, YDK_VERSION second);

// The best fraction whose numerator and denominator both stay within limit
// (continued fractions): 29.97 gives 2997/100. The denominator is never 0:
// a value above the limit gives limit/1, NaN and values below 0 give 0/1,
// and a limit of 0 is taken as 1.
void YDKDoubleToFraction(double value, uint32_t& numerator, uint32_t& denominator, uint32_t limit);

// floorf(value + 0.5f), the sum rounded to float first: halves go up
// (-2.5 gives -2), and the largest float below 0.5 gives 1.
float YDKRound(float value);

// Receives the running total of bytes copied by YDKCopyIO, once per block.
class YDKCopyIOCallback
{
public:
    virtual void OnCopyProgress(uint32_t total) = 0;

protected:
    ~YDKCopyIOCallback() = default;
};

// Copies the rest of source into destination in blocks of 8192 bytes. False
// for a missing stream, when *cancel (read before each block, may be set
// from another thread) is true, for a read error other than the end of the
// source, and for a failed or short write; after a read or write error the
// destination's position goes back to where the copy began (bytes already
// written stay). cancel and progress may be null.
bool YDKCopyIO(YOSIO* source, YOSIO* destination, const bool* cancel, YDKCopyIOCallback* progress);
