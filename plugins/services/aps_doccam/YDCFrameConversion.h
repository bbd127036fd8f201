// Camera frames into 32-bit pixels: the five converters a document camera's
// pixel format chooses, and the tables of the two packed 4:2:2 YUV ones.
// A converter turns a frame as it lies in a mapped driver buffer into
// width x height words 0xAARRGGBB (host order, rows without gaps).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The frame the driver granted: its size and the bytes from one source row
// to the next (less than a row's own bytes: rows packed).
struct YDC_FRAME_LAYOUT
{
    uint32_t width;
    uint32_t height;
    uint32_t bytesPerLine;
};

// Converts a frame whole, or drops it (false, nothing written) when the
// bytes used or the mapped length cannot hold width x height pixels of the
// format, or a JPEG frame decodes to another size or not at all.
typedef bool (*YDCFrameConverter)(const uint8_t* source, size_t bytesUsed, size_t mappedLength,
                                  const YDC_FRAME_LAYOUT& layout, uint32_t* destination);

bool YDCCopyFrame(const uint8_t* source, size_t bytesUsed, size_t mappedLength, const YDC_FRAME_LAYOUT& layout,
                  uint32_t* destination);
bool YDCReverseFrame(const uint8_t* source, size_t bytesUsed, size_t mappedLength, const YDC_FRAME_LAYOUT& layout,
                     uint32_t* destination);
bool YDCDecodeJpegFrame(const uint8_t* source, size_t bytesUsed, size_t mappedLength,
                        const YDC_FRAME_LAYOUT& layout, uint32_t* destination);
bool YDCConvertYuyvFrame(const uint8_t* source, size_t bytesUsed, size_t mappedLength,
                         const YDC_FRAME_LAYOUT& layout, uint32_t* destination);
bool YDCConvertUyvyFrame(const uint8_t* source, size_t bytesUsed, size_t mappedLength,
                         const YDC_FRAME_LAYOUT& layout, uint32_t* destination);

// Where a part of the screen takes the frame from: screen point (x, y) of
// the part shows frame point (u, v) = (ux x + uy y + u0, vx x + vy y + v0),
// both counted from their top left corners (a pixel's centre at its index
// plus one half). Scaled and turned by quarter turns only: either ux and vy
// or uy and vx are zero.
struct YDC_FRAME_SAMPLING
{
    double ux, uy, u0;
    double vx, vy, v0;
};

// A few threads kept to share out the bands of a sampling, made by whoever
// paints and ended with it. The caller takes bands too, so that helpers
// the system is slow to wake never hold a sampling up.
class YDCSamplingWorkers
{
public:
    explicit YDCSamplingWorkers(uint32_t helpers);
    ~YDCSamplingWorkers();
    YDCSamplingWorkers(const YDCSamplingWorkers&) = delete;
    YDCSamplingWorkers& operator=(const YDCSamplingWorkers&) = delete;
    uint32_t Helpers() const { return uint32_t(m_threads.size()); }
    // band(0) .. band(count - 1), each once; returns when all are done.
    void Run(uint32_t count, const std::function<void(uint32_t)>& band);

private:
    void _Serve();
    // Takes and runs bands of the current job until none is left; the
    // lock held on entry and exit.
    void _TakeBands(std::unique_lock<std::mutex>& guard);

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const std::function<void(uint32_t)>* m_pJob = nullptr;
    uint32_t m_nCount = 0;
    uint32_t m_nNext = 0;
    uint32_t m_nRunning = 0;
    uint64_t m_nJob = 0;
    bool m_bStop = false;
    std::vector<std::thread> m_threads;
};

// Fills width x height pixels (rows `pitch` words apart) from a packed 4:2:2
// frame ("YUYV" or "UYVY"), each the frame's value at its point, taken
// linearly between the four pixels nearest it (the edge pixels beyond the
// frame's edges): only the screen's pixels are converted, however large the
// frame. False, nothing written, for another format, a sampling that is
// not a quarter turn, or bytes that cannot hold the frame.
// A window's worth of pixels is shared with the workers, if given.
bool YDCSamplePacked422Frame(uint32_t fourcc, const uint8_t* source, size_t bytesUsed, const YDC_FRAME_LAYOUT& layout,
                             const YDC_FRAME_SAMPLING& sampling, uint32_t width, uint32_t height, uint32_t* destination,
                             size_t pitch, YDCSamplingWorkers* workers = nullptr);

// The lookup tables of the YUV converters, indexed by a byte; clamp takes
// sums from -256 to 511 (its entry for x is clamp[x + 256]).
struct YDC_YUV_TABLES
{
    int32_t luma[256];
    int32_t redFromV[256];
    int32_t greenFromU[256];
    int32_t greenFromV[256];
    int32_t blueFromU[256];
    uint8_t clamp[768];
};

// Built once; the contents never change.
const YDC_YUV_TABLES& YDCYuvTables();

// The converter of a four-character code in the order of preference
// ("BGR4", "RGB4", "MJPG", "YUYV", "UYVY"); null for any other code.
YDCFrameConverter YDCConverterFor(uint32_t fourcc);
// The four-character codes in that order.
extern const uint32_t YDC_PREFERRED_FORMATS[5];
// The source bytes one row of the format takes at that width (0 for JPEG).
size_t YDCRowBytes(uint32_t fourcc, uint32_t width);
