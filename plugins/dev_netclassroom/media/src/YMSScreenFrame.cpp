// One screen frame: capture, changed blocks, reduction and coding.
#include "YMSScreenFrame.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "YMSImageScaler.h"

namespace
{
// Captures the monitor, works out which 16 x 16 blocks of the picture to be sent have changed,
// scales those into m_frame and has the codec code them. GetScreenBuffer and EncodeFrame run
// separately: a capture marks blocks in m_changed, and the marks pile up over several captures
// until an encode yields a frame and clears them. m_capture holds the last good capture for
// comparison, m_scratch the one being taken. SetCaptureSize must have built the buffers, block
// ranges and codec before blocks are compared, and GetScreenBuffer sees to that.
double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

bool YMSScreenFrame::GetScreenBuffer(const YMSScreenSource& source, double* captureSeconds)
{
    const auto start = std::chrono::steady_clock::now();
    float left = 0, top = 0, right = 0, bottom = 0;
    bool got = source.monitorRect && source.capture && source.monitorRect(&left, &top, &right, &bottom);
    const float width = right - left, height = bottom - top;
    // Checked before the casts to int below, since converting a NaN or an out-of-range float to
    // int is undefined. A fraction is cut off, so a width of 1.5 captures one column.
    got = got && std::isfinite(width) && std::isfinite(height) && width >= 1 && height >= 1 &&
          width <= kMaxCaptureSide && height <= kMaxCaptureSide;
    if (got)
    {
        SetCaptureSize(static_cast<int>(width), static_cast<int>(height));
        m_scratch.resize(m_capture.size());
        got = source.capture(left, top, right, bottom, m_scratch.data());
    }
    if (got)
    {
        // The order matters: _FindChanges needs the previous picture still in m_capture, _Reduce
        // reads the new one from m_scratch, and only then does the swap make the new one the basis
        // for the next comparison. A failed capture skips all three, so m_capture keeps the last
        // good picture.
        _FindChanges();
        _Reduce();
        std::swap(m_scratch, m_capture);
        m_bPending = true;
    }
    if (captureSeconds != nullptr)
        *captureSeconds = SecondsSince(start);
    return got;
}

// Returns true when the size is new and everything depending on it was rebuilt. The old codec goes
// with it, and so does the memory behind a frame pointer EncodeFrame handed out earlier. For 3840
// x 2160, sx is 0.4948 and sy 0.8796, so the height becomes 2160 * 0.4948 = 1068.75, cut to 1068,
// and the frame is 1900 x 1068 with 119 x 67 blocks.
bool YMSScreenFrame::SetCaptureSize(int width, int height)
{
    if (width == m_captureWidth && height == m_captureHeight)
        return false;
    m_captureWidth = width;
    m_captureHeight = height;
    m_frameWidth = width;
    m_frameHeight = height;
    if (width > kMaxFrameSide || height > kMaxFrameSide)
    {
        // The picture's aspect inside the 1900 x 1900 box, as the devices
        // have always been sent it.
        const float sx = float(kMaxFrameSide) / float(width);
        const float sy = float(kMaxFrameSide) / float(height);
        float boxWidth = float(kMaxFrameSide), boxHeight = float(kMaxFrameSide);
        if (sx < sy)
            boxHeight = float(height) * sx;
        else if (sy < sx)
            boxWidth = float(width) * sy;
        // A very flat or narrow capture can scale to less than one pixel: 4000 x 1 gives a height
        // of 0.475, which must not become 0.
        m_frameWidth = std::max(1, static_cast<int>(boxWidth));
        m_frameHeight = std::max(1, static_cast<int>(boxHeight));
    }
    m_capture.assign(size_t(width) * size_t(height), 0u);
    m_scratch.clear();
    m_frame.assign(size_t(m_frameWidth) * size_t(m_frameHeight), 0u);
    m_codec.reset(new YMSVp8Codec(static_cast<uint32_t>(m_frameWidth), static_cast<uint32_t>(m_frameHeight)));
    const int columns = m_codec->GetMacroblockColumns(), rows = m_codec->GetMacroblockRows();
    m_changed.assign(size_t(columns) * size_t(rows), 1);
    m_blockColumnFirst.resize(size_t(columns));
    m_blockColumnLast.resize(size_t(columns));
    for (int column = 0; column < columns; ++column)
        YMSScalerSourceRange(column * 16, std::min(column * 16 + 15, m_frameWidth - 1), width, m_frameWidth,
                             &m_blockColumnFirst[size_t(column)], &m_blockColumnLast[size_t(column)]);
    // Per capture row, the block rows that read it.
    m_rowBlockFirst.assign(size_t(height), rows);
    // First above last means no block reads the row, and the marking loop in _FindChanges then
    // runs zero times. Where ranges of neighbouring blocks overlap, the minimum and maximum below
    // widen the span to cover them.
    m_rowBlockLast.assign(size_t(height), -1);
    for (int row = 0; row < rows; ++row)
    {
        int first = 0, last = 0;
        YMSScalerSourceRange(row * 16, std::min(row * 16 + 15, m_frameHeight - 1), height, m_frameHeight, &first,
                             &last);
        for (int r = first; r <= std::min(last, height - 1); ++r)
        {
            m_rowBlockFirst[size_t(r)] = std::min(m_rowBlockFirst[size_t(r)], row);
            m_rowBlockLast[size_t(r)] = std::max(m_rowBlockLast[size_t(r)], row);
        }
    }
    for (int& column : m_blockColumnLast)
        column = std::min(column, width - 1);
    // The zeroed m_capture is no real picture, and zero pixels on the screen would compare equal
    // to it. The flag is separate from m_changed because an encode may clear those marks before
    // the next good capture.
    m_bAllChanged = true;
    return true;
}

// Only ever sets marks, never clears one, so changes from captures that were not encoded stay in
// m_changed.
void YMSScreenFrame::_FindChanges()
{
    const int columns = m_codec->GetMacroblockColumns();
    if (m_bAllChanged)
    {
        std::fill(m_changed.begin(), m_changed.end(), 1);
        m_bAllChanged = false;
        return;
    }
    const size_t rowWords = size_t(m_captureWidth);
    for (int row = 0; row < m_captureHeight; ++row)
    {
        const uint32_t* now = m_scratch.data() + size_t(row) * rowWords;
        const uint32_t* before = m_capture.data() + size_t(row) * rowWords;
        // Most of the saving on a still screen: an unchanged row costs one comparison and none of
        // the per-block ones.
        if (std::memcmp(now, before, rowWords * 4) == 0)
            continue;
        const int firstBlockRow = m_rowBlockFirst[size_t(row)], lastBlockRow = m_rowBlockLast[size_t(row)];
        for (int column = 0; column < columns; ++column)
        {
            const int first = m_blockColumnFirst[size_t(column)];
            // Both ends are inclusive, hence the + 1; SetCaptureSize has already clamped the last
            // column to the capture.
            const size_t words = size_t(m_blockColumnLast[size_t(column)] - first + 1);
            if (std::memcmp(now + first, before + first, words * 4) == 0)
                continue;
            for (int blockRow = firstBlockRow; blockRow <= lastBlockRow; ++blockRow)
                m_changed[size_t(blockRow) * size_t(columns) + size_t(column)] = 1;
        }
    }
}

// Refreshes the marked blocks of m_frame from m_scratch and leaves the others as earlier calls
// made them. Blocks still marked from an older capture are redone too, so they show the newest
// picture.
void YMSScreenFrame::_Reduce()
{
    const int columns = m_codec->GetMacroblockColumns(), rows = m_codec->GetMacroblockRows();
    const bool same = m_frameWidth == m_captureWidth && m_frameHeight == m_captureHeight;
    const bool half = m_captureWidth == 2 * m_frameWidth && m_captureHeight == 2 * m_frameHeight;
    for (int row = 0; row < rows; ++row)
    {
        const uint8_t* line = m_changed.data() + size_t(row) * size_t(columns);
        for (int column = 0; column < columns;)
        {
            if (line[column] == 0)
            {
                ++column;
                continue;
            }
            // A run of changed blocks in one call; the exact half goes block
            // by block, so its carry starts at each block as it always does.
            int end = column + 1;
            while (!half && end < columns && line[end] != 0)
                ++end;
            const int x = column * 16, y = row * 16;
            // Blocks at the right and bottom edge may be partial: in a 1900 x 1068 frame column
            // 118 starts at 1888 and is 12 wide, and row 66 starts at 1056 and is 12 high.
            const int w = std::min(end * 16, m_frameWidth) - x, h = std::min(16, m_frameHeight - y);
            if (same)
                for (int l = y; l < y + h; ++l)
                    std::memcpy(m_frame.data() + size_t(l) * size_t(m_frameWidth) + size_t(x),
                                m_scratch.data() + size_t(l) * size_t(m_captureWidth) + size_t(x), size_t(w) * 4);
            else
                Resize_HQ_4ch_Rect(m_scratch.data(), m_captureWidth, m_captureHeight, m_frame.data(), m_frameWidth,
                                   m_frameHeight, x, y, w, h);
            column = end;
        }
    }
}

// Returns false when no capture has come in since the last coded frame. The bytes behind *frame
// belong to the codec and last until its next encode or its replacement, so the caller must use or
// copy them before then.
bool YMSScreenFrame::EncodeFrame(const uint8_t** frame, uint32_t* size, double* encodeSeconds)
{
    const auto start = std::chrono::steady_clock::now();
    bool got = false;
    if (m_codec != nullptr && m_bPending)
    {
        got = m_codec->Encode(m_frame.data(), m_changed.data(), frame, size);
        // Without a frame the changes wait for the next one.
        if (got)
        {
            // Keeps the block map of the frame just coded, as m_changed is about to start afresh.
            m_lastChanged = m_changed;
            std::fill(m_changed.begin(), m_changed.end(), 0);
            m_bPending = false;
        }
    }
    if (encodeSeconds != nullptr)
        *encodeSeconds = SecondsSince(start);
    return got;
}
