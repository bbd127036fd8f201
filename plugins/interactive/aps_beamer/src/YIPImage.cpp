/*
 * Works on single-channel 8-bit pictures stored row by row: smoothing, differencing, growing a
 * region from a seed and fitting straight lines to an outline. Smooth and DrawFrame change the
 * picture itself, while Subtract and GrowRegion write to pictures the caller supplies, which must
 * match this one in size. The four edge fits share FitOutline, which gathers at most one point per
 * scan line and leaves the fit and its check to FitEdge.
 */
#include "YIPImage.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "YIPDetection.h"

namespace
{
// Within 3 pixels of a line: the foot of the perpendicular from the point.
bool IsInlier(const YOSPOINT& p, double m, double c)
{
    // The line is y = m * x + c, and 9 is the 3 pixels squared. With m = 0 and c = 10, the point
    // (4, 12) has its foot at (4, 10) and a squared distance of 4, so it counts; (4, 14) gives 16
    // and does not.
    const double fx = (p.x + m * p.y - c * m) / (m * m + 1);
    const double fy = c + m * fx;
    return (fx - p.x) * (fx - p.x) + (fy - p.y) * (fy - p.y) <= 9;
}

// A fit stands only when at least three quarters of its points lie near the line: 9 of 12 pass, 8
// of 12 fail. m and c may be written even when the answer is false.
bool FitEdge(const std::vector<YOSPOINT>& points, float* m, float* c)
{
    if (!YIPFitLine(points, m, c))
        return false;
    size_t inliers = 0;
    for (const YOSPOINT& point : points)
        inliers += IsInlier(point, *m, *c) ? 1 : 0;
    return double(inliers) / double(points.size()) >= 0.75;
}

// Scan lines outside the picture give no point.
void ClampRange(int32_t* first, int32_t* last, uint32_t size)
{
    *first = std::max(*first, 0);
    *last = std::min(*last, int32_t(size) - 1);
}
} // namespace

void YIPImage::Smooth()
{
    if (m_width < 5 || m_height < 5)
        return;
    static const uint32_t kWeights[5] = {1, 4, 6, 4, 1};
    // The result goes to a copy, so rows already smoothed do not feed into later ones, and the two
    // outermost rows and columns keep their old values.
    std::vector<uint8_t> out(m_pixels);
    // Columns first into a row buffer of sums, then the rows: the same
    // separable kernel with integer sums, so the result is exact.
    std::vector<uint32_t> vertical(m_width);
    for (uint32_t y = 2; y + 2 < m_height; ++y)
    {
        const uint8_t* rows[5];
        for (int i = 0; i < 5; ++i)
            rows[i] = &m_pixels[size_t(y + i - 2) * m_width];
        for (uint32_t x = 0; x < m_width; ++x)
            vertical[x] = rows[0][x] + 4u * rows[1][x] + 6u * rows[2][x] + 4u * rows[3][x] + rows[4][x];
        uint8_t* target = &out[size_t(y) * m_width];
        for (uint32_t x = 2; x + 2 < m_width; ++x)
        {
            uint32_t sum = 0;
            for (int i = 0; i < 5; ++i)
                sum += kWeights[i] * vertical[x + i - 2];
            // The weights add up to 16 each way, 256 together, so the shift divides by their total
            // and rounds down. A flat area of 200 sums to 51200 and stays 200; the largest sum,
            // 65280, gives 255 and fits the byte.
            target[x] = uint8_t(sum >> 8);
        }
    }
    m_pixels.swap(out);
}

bool YIPImage::IsSaturated() const
{
    if (m_pixels.empty())
        return false;
    const size_t full = size_t(std::count(m_pixels.begin(), m_pixels.end(), uint8_t(255)));
    // Strictly more than 60 percent: a 10 by 10 picture needs 61 pixels at 255.
    return double(full) > 0.6 * double(m_width) * double(m_height);
}

void YIPImage::DrawFrame()
{
    // Without this, the unsigned m_height - 1 and m_width - 1 would wrap round for an empty
    // picture.
    if (m_width == 0 || m_height == 0)
        return;
    // The inner ring first, so that the outer one wins where they meet.
    if (m_width > 2 && m_height > 2)
    {
        for (uint32_t x = 1; x + 1 < m_width; ++x)
        {
            Pixel(x, 1) = 0;
            Pixel(x, m_height - 2) = 0;
        }
        for (uint32_t y = 1; y + 1 < m_height; ++y)
        {
            Pixel(1, y) = 0;
            Pixel(m_width - 2, y) = 0;
        }
    }
    for (uint32_t x = 0; x < m_width; ++x)
    {
        Pixel(x, 0) = 255;
        Pixel(x, m_height - 1) = 255;
    }
    for (uint32_t y = 0; y < m_height; ++y)
    {
        Pixel(0, y) = 255;
        Pixel(m_width - 1, y) = 255;
    }
}

void YIPImage::GetBand(uint32_t* x0, uint32_t* y0, uint32_t* x1, uint32_t* y1) const
{
    // Or-ing rows together gives the columns used; a row is used when its
    // or is non-zero.
    std::vector<uint8_t> columns(m_width, 0), rowsUsed(m_height, 0);
    for (uint32_t y = 0; y < m_height; ++y)
    {
        const uint8_t* row = m_pixels.data() + size_t(y) * m_width;
        uint8_t* used = columns.data();
        uint8_t any = 0;
        for (uint32_t x = 0; x < m_width; ++x)
        {
            used[x] |= row[x];
            any |= row[x];
        }
        rowsUsed[y] = any;
    }
    // Finds the first unbroken run of used lines, with its end exclusive; later runs are ignored.
    // Flags 0, 0, 1, 1, 0, 1 give 2 and 4. With nothing used, both results equal the size.
    auto band = [](const std::vector<uint8_t>& used, uint32_t size, uint32_t* first, uint32_t* end) {
        uint32_t at = 0;
        while (at < size && used[at] == 0)
            ++at;
        *first = at;
        while (at < size && used[at] != 0)
            ++at;
        *end = at;
    };
    band(columns, m_width, x0, x1);
    band(rowsUsed, m_height, y0, y1);
}

// Takes this picture away from `lit`, with negative differences becoming 0. A reference rescales
// the difference so that its own value stands for 255: 80 lit, 20 here and 120 in the reference
// give 60 * 255 / 120 = 127. When the pixel counts differ, `out` is left untouched.
void YIPImage::Subtract(const YIPImage& lit, const YIPImage* reference, YIPImage* out) const
{
    const size_t n = m_pixels.size();
    if (lit.m_pixels.size() != n || out->m_pixels.size() != n || (reference != nullptr && reference->m_pixels.size() != n))
        return;
    for (size_t i = 0; i < n; ++i)
    {
        uint32_t value = lit.m_pixels[i] > m_pixels[i] ? uint32_t(lit.m_pixels[i] - m_pixels[i]) : 0;
        if (reference != nullptr)
        {
            const uint32_t ref = reference->m_pixels[i];
            value = ref == 0 ? 255 : std::min<uint32_t>(255, value * 255 / ref);
        }
        out->m_pixels[i] = uint8_t(value);
    }
}

// Flood fill that can be resumed: with the same mask and frontier, the previous count and a larger
// tolerance, it goes on from the pixels refused before. Returns `count` plus the pixels newly
// added. After YIP_REGION_LEAKED the mask and frontier may be left half updated.
uint32_t YIPImage::GrowRegion(uint32_t seedX, uint32_t seedY, float tolerance, YIPImage& mask, YIPFrontier& frontier,
                              uint32_t count) const
{
    if (mask.m_width != m_width || mask.m_height != m_height)
        return YIP_REGION_LEAKED;
    std::deque<std::pair<uint32_t, uint32_t>> queue;
    queue.emplace_back(seedX, seedY);
    const float keep = 1 - tolerance;
    // The frontier keeps each refused pixel with the level it was measured against. A pixel of 150
    // beside a level of 200 is refused at tolerance 0.2, which asks for 160, and let in at 0.3,
    // which asks for 140.
    for (auto entry = frontier.begin(); entry != frontier.end();)
    {
        if (float(At(entry->first.first, entry->first.second)) >= keep * entry->second)
        {
            queue.push_back(entry->first);
            entry = frontier.erase(entry);
        }
        else
            ++entry;
    }
    while (!queue.empty())
    {
        const uint32_t x = queue.front().first, y = queue.front().second;
        queue.pop_front();
        // Coming this near the border counts as a leak; the margin also keeps the neighbour reads
        // below inside the picture.
        if (x < 3 || x + 3 >= m_width || y < 3 || y + 3 >= m_height)
            return YIP_REGION_LEAKED;
        // The seed and the frontier's pixels are queued without a mark, so a neighbour may queue
        // them again; this keeps them from being counted twice.
        if (mask.Pixel(x, y) == YIP_MASK_REGION)
            continue;
        mask.Pixel(x, y) = YIP_MASK_REGION;
        const uint32_t sum = Pixel(x - 1, y - 1) + 2u * Pixel(x, y - 1) + Pixel(x + 1, y - 1) + 2u * Pixel(x - 1, y) +
                             4u * Pixel(x, y) + 2u * Pixel(x + 1, y) + Pixel(x - 1, y + 1) + 2u * Pixel(x, y + 1) +
                             Pixel(x + 1, y + 1);
        // The 3 by 3 weights add up to 16. Neighbours are judged against this local average, not
        // the seed, so the region can follow a gradual change in brightness.
        const float level = float(sum) / 16;
        const float threshold = keep * level;
        const std::pair<uint32_t, uint32_t> neighbours[4] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto& n : neighbours)
        {
            uint8_t& state = mask.Pixel(n.first, n.second);
            if (state != 0)
                continue;
            if (float(Pixel(n.first, n.second)) >= threshold)
            {
                state = YIP_MASK_QUEUED;
                queue.push_back(n);
            }
            else
            {
                auto known = frontier.emplace(n, level);
                // The lowest level is the easiest to meet: refused at 200 and at 180, a pixel is
                // kept with 180.
                if (!known.second)
                    known.first->second = std::min(known.first->second, level);
            }
        }
        ++count;
    }
    // A pixel refused from one side may have been let in from another, so it no longer belongs to
    // the frontier.
    for (auto entry = frontier.begin(); entry != frontier.end();)
    {
        if (mask.Pixel(entry->first.first, entry->first.second) == YIP_MASK_REGION)
            entry = frontier.erase(entry);
        else
            ++entry;
    }
    return count;
}

namespace
{
// One outline point per scan line from `first` to `last`: the first
// non-zero pixel met walking from the line's outer end inwards.
template <class PixelAt>
bool FitOutline(int32_t first, int32_t last, uint32_t lines, uint32_t length, PixelAt pixelAt, float* m, float* c)
{
    // Both ends are inclusive: -5 to 1000 over 480 lines becomes 0 to 479. A line with no non-zero
    // pixel adds no point.
    ClampRange(&first, &last, lines);
    std::vector<YOSPOINT> points;
    for (int32_t line = first; line <= last; ++line)
        for (uint32_t k = 0; k < length; ++k)
        {
            YOSPOINT at;
            if (pixelAt(uint32_t(line), k, &at) != 0)
            {
                points.push_back(at);
                break;
            }
        }
    return FitEdge(points, m, c);
}
} // namespace

bool YIPImage::FitLeftEdge(int32_t firstRow, int32_t lastRow, float* m, float* c) const
{
    return FitOutline(firstRow, lastRow, m_height, m_width, [this](uint32_t r, uint32_t k, YOSPOINT* at) {
        *at = {float(k), float(r)};
        return Pixel(k, r);
    }, m, c);
}

bool YIPImage::FitRightEdge(int32_t firstRow, int32_t lastRow, float* m, float* c) const
{
    // Here k counts from the right: in a picture 640 wide, k = 5 reads column 634.
    return FitOutline(firstRow, lastRow, m_height, m_width, [this](uint32_t r, uint32_t k, YOSPOINT* at) {
        *at = {float(m_width - 1 - k), float(r)};
        return Pixel(m_width - 1 - k, r);
    }, m, c);
}

bool YIPImage::FitTopEdge(int32_t firstColumn, int32_t lastColumn, float* m, float* c) const
{
    return FitOutline(firstColumn, lastColumn, m_width, m_height, [this](uint32_t q, uint32_t k, YOSPOINT* at) {
        *at = {float(q), float(k)};
        return Pixel(q, k);
    }, m, c);
}

bool YIPImage::FitBottomEdge(int32_t firstColumn, int32_t lastColumn, float* m, float* c) const
{
    return FitOutline(firstColumn, lastColumn, m_width, m_height, [this](uint32_t q, uint32_t k, YOSPOINT* at) {
        *at = {float(q), float(m_height - 1 - k)};
        return Pixel(q, m_height - 1 - k);
    }, m, c);
}
