/*
 * Turns camera frames into 32-bit pixels, either whole, through a converter chosen by pixel
 * format, or sampled straight to the size and quarter turn the screen shows. Raw formats first
 * pass HoldsFrame, which checks the byte count and gives the row stride; a JPEG frame is checked
 * by its decoded size instead. The sampler works out taps for both axes once, then fills screen
 * rows from them, in bands shared with a worker pool when the area is large. The YUV paths share
 * one set of lookup tables. The pool keeps a single job's state under one mutex, so its Run calls
 * must not overlap.
 */
#include "YDCFrameConversion.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

#include "YDKImage.h"
#include "YDKImageDecode.h"
#include "YDKPtr.h"
#include "ygs/YGSGraphics.h"

// The order is the preference. Each code here needs its case in YDCConverterFor, and a raw format
// also needs one in YDCRowBytes.
const uint32_t YDC_PREFERRED_FORMATS[5] = {V4L2_PIX_FMT_BGR32, V4L2_PIX_FMT_RGB32, V4L2_PIX_FMT_MJPEG,
                                           V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_UYVY};

namespace
{
// BT.601 YCbCr to RGB, each coefficient times 255, over video-range input.
constexpr long double kRedFromV = 357.51000000000005L;
constexpr long double kGreenFromU = -87.75475298126065L;
constexpr long double kGreenFromV = -182.10475298126065L;
constexpr long double kBlueFromU = 451.86L;

YDC_YUV_TABLES BuildTables()
{
    YDC_YUV_TABLES tables{};
    for (int i = 0; i < 256; ++i)
    {
        // Video range: 16 becomes 0 and 235 becomes 255, with values beyond held at the ends. For
        // 126 this is 110 / 219 * 255 = 128.08, stored as 128.
        const long double a = (i - 16) / 219.0L;
        tables.luma[i] = a <= 0 ? 0 : a >= 1 ? 255 : int32_t(std::trunc(a * 255));
        // Chroma is centred on 128 and held to one half either way: 240 gives 0.5, so redFromV is
        // 178 (178.755 truncated). The largest offset is blue's 225, so luma plus offset stays
        // within -225 to 480, inside the clamp table's range.
        long double c = (i - 128) / 224.0L;
        c = c < -0.5L ? -0.5L : c > 0.5L ? 0.5L : c;
        tables.redFromV[i] = int32_t(std::trunc(c * kRedFromV));
        tables.greenFromU[i] = int32_t(std::trunc(c * kGreenFromU));
        tables.greenFromV[i] = int32_t(std::trunc(c * kGreenFromV));
        tables.blueFromU[i] = int32_t(std::trunc(c * kBlueFromU));
    }
    for (int x = -256; x < 512; ++x)
        tables.clamp[x + 256] = uint8_t(x < 0 ? 0 : x > 255 ? 255 : x);
    return tables;
}

// Whether the frame's bytes hold every row of the layout; the distance from
// row to row then.
bool HoldsFrame(size_t bytesUsed, size_t mappedLength, const YDC_FRAME_LAYOUT& layout, size_t rowBytes,
                size_t* stride)
{
    // An unknown format has zero row bytes and is refused here. The height test also keeps height
    // - 1 below from wrapping around.
    if (layout.width == 0 || layout.height == 0 || rowBytes == 0)
        return false;
    *stride = layout.bytesPerLine >= rowBytes ? layout.bytesPerLine : rowBytes;
    // The last row needs only its own bytes, not the padding after it. For 640 x 480 YUYV with
    // 1344 bytes per line, that is 479 * 1344 + 1280 = 645056 bytes.
    const size_t available = bytesUsed < mappedLength ? bytesUsed : mappedLength;
    // In 64 bits: a granted size of 32767 x 32767 with long rows fits.
    const uint64_t needed = uint64_t(layout.height - 1) * *stride + rowBytes;
    return needed <= available;
}

// Y0 U Y1 V (or U Y0 V Y1) groups: two pixels each; an odd width's last
// pixel is the first of its pair.
template <int Y0, int U, int Y1, int V>
bool ConvertPacked422(const uint8_t* source, size_t bytesUsed, size_t mappedLength, const YDC_FRAME_LAYOUT& layout,
                      uint32_t* destination)
{
    size_t stride = 0;
    // Both packed orders take the same bytes per row, so the YUYV size serves for UYVY too.
    if (source == nullptr || destination == nullptr ||
        !HoldsFrame(bytesUsed, mappedLength, layout, YDCRowBytes(V4L2_PIX_FMT_YUYV, layout.width), &stride))
        return false;
    const YDC_YUV_TABLES& t = YDCYuvTables();
    // Points at the entry for 0, so a negative sum indexes back into the first 256 entries, which
    // are all 0.
    const uint8_t* clamp = t.clamp + 256;
    for (uint32_t row = 0; row < layout.height; ++row)
    {
        const uint8_t* group = source + size_t(row) * stride;
        uint32_t* out = destination + size_t(row) * layout.width;
        for (uint32_t x = 0; x < layout.width; x += 2, group += 4)
        {
            // The chroma offsets are looked up once per group, since both pixels share them; only
            // luma differs.
            const int32_t red = t.redFromV[group[V]];
            const int32_t green = t.greenFromU[group[U]] + t.greenFromV[group[V]];
            const int32_t blue = t.blueFromU[group[U]];
            const int32_t y0 = t.luma[group[Y0]];
            out[x] = 0xFF000000u | uint32_t(clamp[y0 + red]) << 16 | uint32_t(clamp[y0 + green]) << 8 |
                     clamp[y0 + blue];
            // With an odd width the last group still has four bytes in the source, but its second
            // pixel would land beyond the row's end in the destination.
            if (x + 1 < layout.width)
            {
                const int32_t y1 = t.luma[group[Y1]];
                out[x + 1] = 0xFF000000u | uint32_t(clamp[y1 + red]) << 16 | uint32_t(clamp[y1 + green]) << 8 |
                             clamp[y1 + blue];
            }
        }
    }
    return true;
}

// The most bands a sampling is cut into, and the fewest pixels worth a
// band of their own.
constexpr uint32_t kSampleBands = 12;
// A sampling must hold at least two bands' worth of pixels, 131072, before the workers are used.
constexpr size_t kPixelsPerBand = 64 * 1024;

// One screen pixel's place along one frame axis: the two frame pixels
// around it (byte offsets) and the weight of the second, in 256ths.
struct Tap
{
    // One axis holds pixel indexes and the other row offsets, depending on the step given to
    // AxisTaps.
    size_t first, second;
    uint32_t weight;
};

// The taps of `count` screen pixels whose centres fall on frame coordinate
// scale * i + offset, on an axis of `extent` pixels `step` bytes apart.
void AxisTaps(double scale, double offset, uint32_t count, uint32_t extent, size_t step, Tap* taps)
{
    // Halving a frame has scale 2 and offset 1, so pixel 0 falls at 0.5: taps 0 and 1 with weight
    // 128. At scale 1 and offset 0.5 the weights are all 0 and pixels are taken as they are.
    for (uint32_t i = 0; i < count; ++i)
    {
        // Pixel k's centre is at k + 0.5.
        const double at = scale * i + offset - 0.5;
        double whole = std::floor(at);
        uint32_t weight = uint32_t(std::lround((at - whole) * 256));
        // A fraction just below one rounds up to 256. Moving on to the next pixel keeps weights
        // within 0 to 255, and a weight of 0 lets SampleUprightRows skip its blend.
        if (weight == 256)
        {
            whole += 1;
            weight = 0;
        }
        const double last = double(extent) - 1;
        // Beyond an edge both taps land on the edge pixel, so the weight no longer matters. The
        // limits are applied as doubles because converting a negative or too large double to
        // size_t is undefined.
        const double a = whole < 0 ? 0 : whole > last ? last : whole;
        const double b = whole + 1 < 0 ? 0 : whole + 1 > last ? last : whole + 1;
        taps[i] = Tap{size_t(a) * step, size_t(b) * step, weight};
    }
}

// Upright: each screen row blends its two frame rows once, byte by byte
// over the part of the row it shows (luma and chroma alike), then takes its
// pixels from that one row.
template <int Y0, int U, int V>
void SampleUprightRows(const uint8_t* source, const std::vector<Tap>& across, const std::vector<Tap>& down,
                       uint32_t width, uint32_t first, uint32_t end, uint32_t* destination, size_t pitch)
{
    const YDC_YUV_TABLES& t = YDCYuvTables();
    const uint8_t* clamp = t.clamp + 256;
    // The bytes the row's pixels read: from the first pair to the last.
    size_t low = SIZE_MAX, high = 0;
    for (uint32_t x = 0; x < width; ++x)
    {
        low = std::min({low, across[x].first, across[x].second});
        high = std::max({high, across[x].first, across[x].second});
    }
    // Widened to whole pairs, so that chroma is blended along with luma. Pixels 3 to 6 give bytes
    // 4 to 16: the pairs 2-3, 4-5 and 6-7. Taking both minimum and maximum above also covers a
    // mirrored row, whose taps run backwards.
    low = (low & ~size_t(1)) * 2;
    high = (high | 1) * 2 + 2;
    // Each call has its own buffer, so bands can run at the same time. Bytes below low are left
    // unset by the blend and are not read.
    std::vector<uint8_t> blended(high);
    for (uint32_t y = first; y < end; ++y)
    {
        const Tap& v = down[y];
        const uint8_t* row = source + v.first;
        // With weight 0 the frame row is read in place and nothing is blended.
        if (v.weight != 0)
        {
            const uint8_t* top = source + v.first;
            const uint8_t* bottom = source + v.second;
            const uint32_t wv = v.weight, wt = 256 - wv;
            for (size_t i = low; i < high; ++i)
                blended[i] = uint8_t((top[i] * wt + bottom[i] * wv + 128) >> 8);
            row = blended.data();
        }
        uint32_t* out = destination + size_t(y) * pitch;
        for (uint32_t x = 0; x < width; ++x)
        {
            const Tap& u = across[x];
            const uint32_t wu = u.weight;
            const uint32_t luma = (row[2 * u.first + Y0] * (256 - wu) + row[2 * u.second + Y0] * wu + 128) >> 8;
            // Clearing the lowest bit gives the pair's first pixel, and a pair takes four bytes:
            // pixels 6 and 7 both use the group at byte 12. Chroma is not blended across; it comes
            // from the first tap's pair.
            const size_t c = (u.first & ~size_t(1)) * 2;
            const int32_t level = t.luma[luma];
            const int32_t red = t.redFromV[row[c + V]];
            const int32_t green = t.greenFromU[row[c + U]] + t.greenFromV[row[c + V]];
            const int32_t blue = t.blueFromU[row[c + U]];
            out[x] = 0xFF000000u | uint32_t(clamp[level + red]) << 16 | uint32_t(clamp[level + green]) << 8 |
                     clamp[level + blue];
        }
    }
}

// When turned, one screen row runs along a frame column, so there is no pair of frame rows to
// blend once for the whole row. Each pixel instead blends four luma bytes, and two chroma bytes
// down the column.
template <int Y0, int U, int V, bool Turned>
void SampleRows(const uint8_t* source, const std::vector<Tap>& across, const std::vector<Tap>& down, uint32_t width,
                uint32_t first, uint32_t end, uint32_t* destination, size_t pitch)
{
    const YDC_YUV_TABLES& t = YDCYuvTables();
    const uint8_t* clamp = t.clamp + 256;
    for (uint32_t y = first; y < end; ++y)
    {
        uint32_t* out = destination + size_t(y) * pitch;
        for (uint32_t x = 0; x < width; ++x)
        {
            // Along the frame's rows (u) and down its columns (v).
            const Tap& u = Turned ? down[y] : across[x];
            const Tap& v = Turned ? across[x] : down[y];
            const uint8_t* top = source + v.first;
            const uint8_t* bottom = source + v.second;
            // A pixel's luma at twice its index plus Y0; its pair's chroma
            // at the pair's first byte plus U and V.
            const size_t l0 = 2 * u.first + Y0, l1 = 2 * u.second + Y0;
            const size_t c = (u.first & ~size_t(1)) * 2;
            const uint32_t wu = u.weight, wv = v.weight;
            // The sums keep their full 16 fraction bits until the one rounding below. The largest,
            // 255 * 65536 + 32768, fits in 32 bits and still gives 255, so the table index stays
            // in range.
            const uint32_t upper = top[l0] * (256 - wu) + top[l1] * wu;
            const uint32_t lower = bottom[l0] * (256 - wu) + bottom[l1] * wu;
            const uint32_t luma = (upper * (256 - wv) + lower * wv + 32768) >> 16;
            const uint32_t cu = (top[c + U] * (256 - wv) + bottom[c + U] * wv + 128) >> 8;
            const uint32_t cv = (top[c + V] * (256 - wv) + bottom[c + V] * wv + 128) >> 8;
            const int32_t level = t.luma[luma];
            const int32_t red = t.redFromV[cv];
            const int32_t green = t.greenFromU[cu] + t.greenFromV[cv];
            const int32_t blue = t.blueFromU[cu];
            out[x] = 0xFF000000u | uint32_t(clamp[level + red]) << 16 | uint32_t(clamp[level + green]) << 8 |
                     clamp[level + blue];
        }
    }
}
} // namespace

bool YDCSamplePacked422Frame(uint32_t fourcc, const uint8_t* source, size_t bytesUsed, const YDC_FRAME_LAYOUT& layout,
                             const YDC_FRAME_SAMPLING& s, uint32_t width, uint32_t height, uint32_t* destination,
                             size_t pitch, YDCSamplingWorkers* workers)
{
    size_t stride = 0;
    const bool uyvy = fourcc == V4L2_PIX_FMT_UYVY;
    // A pitch below the width would make rows overlap. There is no separate mapped length here, so
    // bytesUsed must not exceed what can be read at source.
    if ((fourcc != V4L2_PIX_FMT_YUYV && !uyvy) || source == nullptr || destination == nullptr || width == 0 ||
        height == 0 || pitch < width ||
        !HoldsFrame(bytesUsed, bytesUsed, layout, YDCRowBytes(fourcc, layout.width), &stride))
        return false;
    for (double f : {s.ux, s.uy, s.u0, s.vx, s.vy, s.v0})
        if (!std::isfinite(f))
            return false;
    // The tests against zero are exact: a tiny remainder left by computing a rotation is refused
    // as a slant.
    const bool turned = s.ux == 0 && s.vy == 0;
    if (!turned && (s.uy != 0 || s.vx != 0))
        return false;
    // The u taps count frame pixels (two bytes each, applied in the
    // sampler); the v taps are row offsets.
    std::vector<Tap> across(width), down(height);
    if (!turned)
    {
        // Half a step is added because a screen pixel's centre lies at i + 0.5; AxisTaps adds the
        // whole steps.
        AxisTaps(s.ux, s.ux * 0.5 + s.u0, width, layout.width, 1, across.data());
        AxisTaps(s.vy, s.vy * 0.5 + s.v0, height, layout.height, stride, down.data());
    }
    else
    {
        // Turned, the screen's x axis walks down the frame and its y axis along it, so the extents
        // and steps change places.
        AxisTaps(s.vx, s.vx * 0.5 + s.v0, width, layout.height, stride, across.data());
        AxisTaps(s.uy, s.uy * 0.5 + s.u0, height, layout.width, 1, down.data());
    }
    // The numbers are byte places within a group: luma, U, V. The second pixel's luma needs none,
    // being two bytes after the first.
    void (*rows)(const uint8_t*, const std::vector<Tap>&, const std::vector<Tap>&, uint32_t, uint32_t, uint32_t,
                 uint32_t*, size_t) = uyvy ? (turned ? SampleRows<1, 0, 2, true> : SampleUprightRows<1, 0, 2>)
                                           : (turned ? SampleRows<0, 1, 3, true> : SampleUprightRows<0, 1, 3>);
    if (workers == nullptr || workers->Helpers() == 0 || size_t(width) * height < 2 * kPixelsPerBand)
    {
        rows(source, across, down, width, 0, height, destination, pitch);
        return true;
    }
    // 640 x 480 has 307200 pixels and gives 4 bands; 1280 x 720 would give 14 and is held to 12.
    const uint32_t bands = std::min<uint32_t>(kSampleBands, uint32_t(size_t(width) * height / kPixelsPerBand));
    workers->Run(bands, [&](uint32_t band) {
        // Each band ends where the next begins, so rows are neither missed nor written twice. The
        // product is taken in 64 bits so that a large height cannot overflow it.
        rows(source, across, down, width, uint32_t(uint64_t(height) * band / bands),
             uint32_t(uint64_t(height) * (band + 1) / bands), destination, pitch);
    });
    return true;
}

YDCSamplingWorkers::YDCSamplingWorkers(uint32_t helpers)
{
    for (uint32_t i = 0; i < helpers; ++i)
    {
        try
        {
            m_threads.emplace_back([this] { _Serve(); });
        }
        catch (const std::system_error&)
        {
            // Fewer helpers: the caller does more itself.
            break;
        }
    }
}

// Run must have returned before this. The flag is set under the lock so that a helper about to
// sleep cannot miss it, and the joins keep the members alive until the last helper has left.
YDCSamplingWorkers::~YDCSamplingWorkers()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_bStop = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

// The function is held by address only, which is enough because Run does not return while a band
// is running. There is one job slot, so Run must not be called from two threads at once or from
// inside a band.
void YDCSamplingWorkers::Run(uint32_t count, const std::function<void(uint32_t)>& band)
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_pJob = &band;
    m_nCount = count;
    m_nNext = 0;
    ++m_nJob;
    m_wake.notify_all();
    // When this returns no band is left to take; only those already with helpers may still be
    // running.
    _TakeBands(guard);
    // Bands a helper took are finished before the job's data goes.
    m_done.wait(guard, [this] { return m_nRunning == 0; });
    // A helper that wakes late finds null here and takes nothing.
    m_pJob = nullptr;
}

void YDCSamplingWorkers::_TakeBands(std::unique_lock<std::mutex>& guard)
{
    while (m_pJob != nullptr && m_nNext < m_nCount)
    {
        const uint32_t band = m_nNext++;
        const std::function<void(uint32_t)>* job = m_pJob;
        // Counted before the lock is let go, so that Run cannot see zero while a taken band has
        // yet to start.
        ++m_nRunning;
        guard.unlock();
        (*job)(band);
        guard.lock();
        // The count may reach zero while bands are still untaken. That does no harm, since Run
        // starts waiting only after its own _TakeBands has run out of bands.
        if (--m_nRunning == 0)
            m_done.notify_all();
    }
}

void YDCSamplingWorkers::_Serve()
{
    std::unique_lock<std::mutex> guard(m_lock);
    // A number marks each job, because two jobs may have their function at the same address. A
    // helper that starts during a job sits that one out, and the other threads finish it.
    uint64_t seen = m_nJob;
    for (;;)
    {
        m_wake.wait(guard, [&] { return m_bStop || m_nJob != seen; });
        if (m_bStop)
            return;
        seen = m_nJob;
        _TakeBands(guard);
    }
}

const YDC_YUV_TABLES& YDCYuvTables()
{
    // C++ initialises a local static once even when several bands arrive together; the others wait
    // until the tables are ready.
    static const YDC_YUV_TABLES tables = BuildTables();
    return tables;
}

size_t YDCRowBytes(uint32_t fourcc, uint32_t width)
{
    switch (fourcc)
    {
    case V4L2_PIX_FMT_BGR32:
    case V4L2_PIX_FMT_RGB32: return size_t(width) * 4;
    case V4L2_PIX_FMT_YUYV:
    // Pixels come in pairs, so an odd width rounds up: 5 pixels take 3 groups, 12 bytes.
    case V4L2_PIX_FMT_UYVY: return (size_t(width) + 1) / 2 * 4;
    default: return 0;
    }
}

// The source bytes already lie in the order of the output words on a little-endian host. The
// fourth byte is copied unchanged into the alpha place. Rows are copied one by one to leave out
// the source's padding.
bool YDCCopyFrame(const uint8_t* source, size_t bytesUsed, size_t mappedLength, const YDC_FRAME_LAYOUT& layout,
                  uint32_t* destination)
{
    size_t stride = 0;
    const size_t row = YDCRowBytes(V4L2_PIX_FMT_BGR32, layout.width);
    if (source == nullptr || destination == nullptr || !HoldsFrame(bytesUsed, mappedLength, layout, row, &stride))
        return false;
    for (uint32_t y = 0; y < layout.height; ++y)
        std::memcpy(destination + size_t(y) * layout.width, source + size_t(y) * stride, row);
    return true;
}

bool YDCReverseFrame(const uint8_t* source, size_t bytesUsed, size_t mappedLength, const YDC_FRAME_LAYOUT& layout,
                     uint32_t* destination)
{
    size_t stride = 0;
    const size_t row = YDCRowBytes(V4L2_PIX_FMT_RGB32, layout.width);
    if (source == nullptr || destination == nullptr || !HoldsFrame(bytesUsed, mappedLength, layout, row, &stride))
        return false;
    for (uint32_t y = 0; y < layout.height; ++y)
    {
        const uint8_t* p = source + size_t(y) * stride;
        uint8_t* out = reinterpret_cast<uint8_t*>(destination + size_t(y) * layout.width);
        for (uint32_t x = 0; x < layout.width; ++x, p += 4, out += 4)
        {
            // Source bytes X, R, G, B become B, G, R, X, so the source's first byte ends up in the
            // alpha place.
            out[0] = p[3];
            out[1] = p[2];
            out[2] = p[1];
            out[3] = p[0];
        }
    }
    return true;
}

bool YDCDecodeJpegFrame(const uint8_t* source, size_t bytesUsed, size_t mappedLength,
                        const YDC_FRAME_LAYOUT& layout, uint32_t* destination)
{
    // The layout's bytesPerLine plays no part here, as compressed data has no rows.
    const size_t available = bytesUsed < mappedLength ? bytesUsed : mappedLength;
    if (source == nullptr || destination == nullptr || available == 0 || layout.width == 0 || layout.height == 0)
        return false;
    YDKPtr<YGSBitmapImage> picture;
    // Only a picture of the granted size fits the frame's pixels.
    return YDKDecodeImage(source, available, L"image/jpeg", &picture) && !picture.IsNull() &&
           picture->GetWidth() == layout.width && picture->GetHeight() == layout.height &&
           picture->GetPixelData(destination);
}

bool YDCConvertYuyvFrame(const uint8_t* source, size_t bytesUsed, size_t mappedLength,
                         const YDC_FRAME_LAYOUT& layout, uint32_t* destination)
{
    // The template order is Y0, U, Y1, V, not the order of the bytes in memory.
    return ConvertPacked422<0, 1, 2, 3>(source, bytesUsed, mappedLength, layout, destination);
}

bool YDCConvertUyvyFrame(const uint8_t* source, size_t bytesUsed, size_t mappedLength,
                         const YDC_FRAME_LAYOUT& layout, uint32_t* destination)
{
    return ConvertPacked422<1, 0, 3, 2>(source, bytesUsed, mappedLength, layout, destination);
}

// Callers must test for null before calling the result.
YDCFrameConverter YDCConverterFor(uint32_t fourcc)
{
    switch (fourcc)
    {
    case V4L2_PIX_FMT_BGR32: return YDCCopyFrame;
    case V4L2_PIX_FMT_RGB32: return YDCReverseFrame;
    case V4L2_PIX_FMT_MJPEG: return YDCDecodeJpegFrame;
    case V4L2_PIX_FMT_YUYV: return YDCConvertYuyvFrame;
    case V4L2_PIX_FMT_UYVY: return YDCConvertUyvyFrame;
    default: return nullptr;
    }
}
