// Any bytes as the stored ink of a bar's memory, decoded as a download
// would: nothing may be read beyond the data, and every stroke found holds
// one to 65,536 points.
#include <cstdlib>

#include "YBSBarInk.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

class Sink final : public YBSBarInkSink
{
public:
    explicit Sink(size_t size) : m_size(size) {}
    void OnTool(int32_t tool) override { Check(tool == 0 || tool == 1); }
    void OnStroke(int32_t penIndex, const int32_t* points, size_t count) override
    {
        Check(penIndex >= 0 && count >= 1 && count <= YBS_BAR_STROKE_POINTS_MAX);
        // Every point is read.
        int64_t sum = 0;
        for (size_t i = 0; i < 2 * count; ++i)
            sum += points[i];
        m_sum += sum;
    }
    void OnProgress(size_t position) override
    {
        Check(position <= m_size && position >= m_last + YBS_BAR_INK_PROGRESS_BYTES);
        m_last = position;
    }

private:
    size_t m_size;
    size_t m_last = 0;
    int64_t m_sum = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The simulated bar's buttons: 0 and 7 choose tools.
    const int32_t functions[YBS_BAR_BUTTON_COUNT] = {1, 2, 0x20000, 0x40000, 4, 3, 7, 0, 0, 0, 0, 0, 0, 0};
    Sink sink(size);
    YBSBarInkDecoder decoder(functions);
    decoder.Decode(data, size, sink);
    return 0;
}
