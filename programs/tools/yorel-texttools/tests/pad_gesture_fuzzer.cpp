// Any bytes as the points of a stroke (pairs of 32-bit floats, NaN and
// infinities included) read as a gesture. Nothing may crash; a gesture
// adds exactly one key, and four or more kept points are never one.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "YDKGeometry.h"
#include "YSAPadGestures.h"

namespace
{
void Check(bool holds)
{
    if (!holds)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<YOSPOINT> points(size / sizeof(YOSPOINT));
    if (!points.empty())
        std::memcpy(points.data(), data, points.size() * sizeof(YOSPOINT));
    std::wstring text;
    const bool gesture = RecognizeGesture(points, text);
    Check(text.size() == (gesture ? 1u : 0u));
    if (gesture)
    {
        Check(text == L"\b" || text == L"\n" || text == L" " || text == L"\t");
        std::vector<YOSPOINT> kept(points);
        Check(YDKSimplifyPolyline(10.0f, kept.data(), static_cast<uint32_t>(kept.size()), kept.data()) <= 3);
    }
    for (size_t i = 0; i + 3 <= size; i += 3)
        AngleInRange(data[i], data[i + 1], data[i + 2] * 1.5f);
    return 0;
}
