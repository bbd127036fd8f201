// The bar's firmware upgrade and the writing of its configuration memory,
// from the files of the plug-in's folder, on the caller's thread while the
// capture device thread reads the acknowledgements.
#include <algorithm>
#include <cstring>
#include <vector>

#include "YBSBarCommands.h"
#include "YBSBarProtocolImpl.h"
#include "YBSCrc32.h"

using namespace ybsbar;

namespace
{
// The device id at the start and the CRC at the end must not meet.
constexpr size_t kSmallestImage = 8;

void PutBigEndian(uint8_t* at, uint32_t value)
{
    at[0] = uint8_t(value >> 24);
    at[1] = uint8_t(value >> 16);
    at[2] = uint8_t(value >> 8);
    at[3] = uint8_t(value);
}
} // namespace

YOSBOOL YBSBarProtocolImpl::IsDeviceFileNewer()
{
    const uint32_t product = m_productId.load();
    std::vector<uint8_t> image;
    if (product == 0 || product == YBS_PRODUCT_UNKNOWN || !m_files->GetMemoryImage(product, &image))
        return 0;
    return GetScratchpadVersion() < YBSBarImageVersion(image) ? 1 : 0;
}

YOSBOOL YBSBarProtocolImpl::IsFirmwareNewer()
{
    std::vector<uint8_t> header;
    if (!m_files->GetFirmwareHeader(&header) || header.size() < 2)
        return 0;
    return GetDSPVersion() < (uint32_t(header[0]) << 8 | header[1]) ? 1 : 0;
}

bool YBSBarProtocolImpl::_EndProgramming(uint32_t pause)
{
    if (!_SendNow(YBSBarMakePacket({kEndProgramming, kFiller})) || !_SendNow(YBSBarMakePacket({kSetMode, kModeNormal})))
        return false;
    if (pause != 0)
        _Pause(pause);
    return _SendNow(YBSBarMakePacket({kStartReporting, kFiller}));
}

YOSBOOL YBSBarProtocolImpl::WriteDeviceMemory(uint32_t productId, uint32_t deviceId)
{
    if (_Stream().IsNull())
        return 0;
    const uint32_t product = productId == YBS_PRODUCT_UNKNOWN ? m_productId.load() : productId;
    if (product == 0 || product == YBS_PRODUCT_UNKNOWN)
        return 0;
    const uint32_t device = deviceId == 0 ? m_deviceId.load() : deviceId;
    // Without a sound image nothing is sent: the bar is not touched.
    std::vector<uint8_t> image;
    if (!m_files->GetMemoryImage(product, &image) || image.size() < kSmallestImage)
        return 0;
    PutBigEndian(image.data(), device);
    const size_t covered = image.size() - 4;
    PutBigEndian(image.data() + covered, YBSCrc32(image.data(), covered));

    bool going = _SendNow(YBSBarMakePacket({kStopReporting, kFiller})) &&
                 _SendAndWaitForAck(YBSBarMakePacket({kSetMode, kModeProgramming})) &&
                 _SendAndWaitForAck(YBSBarMakePacket({kPrepareProgramming, kFiller}));
    bool same = true;
    for (size_t at = 0; going && at < image.size(); at += YBS_BAR_MEMORY_DATA_MAX)
    {
        const uint8_t count = uint8_t(std::min<size_t>(YBS_BAR_MEMORY_DATA_MAX, image.size() - at));
        uint8_t piece[YBS_BAR_MEMORY_DATA_MAX] = {};
        std::memcpy(piece, image.data() + at, count);
        uint8_t back[YBS_BAR_MEMORY_DATA_MAX] = {};
        going = _SendNow(YBSBarMakePacket({kWriteMemory, uint8_t(at >> 8), uint8_t(at), count, piece[0], piece[1],
                                           piece[2], piece[3], piece[4], piece[5], piece[6], piece[7]}));
        if (going)
        {
            _Pause(YBS_BAR_MEMORY_WRITE_PAUSE_MS);
            going = ReadMemory(uint16_t(at), count, back);
        }
        // A piece that reads back wrong fails the write; the rest is still written.
        if (going && std::memcmp(back, piece, count) != 0)
        {
            YDK_LOG(YOS_LOG_ERROR, static_cast<YBSProtocol*>(this),
                    L"Device memory at %u read back other bytes than were written", uint32_t(at));
            same = false;
        }
    }
    const bool written = going && same;
    const bool closed = _EndProgramming(0);
    return written && closed ? 1 : 0;
}

YOSBOOL YBSBarProtocolImpl::UpgradeFirmware()
{
    if (_Stream().IsNull())
        return 0;
    const size_t blocks = m_files->GetFirmwareBlockCount();
    if (blocks == 0)
        return 0;
    bool ok = _SendNow(YBSBarMakePacket({kStopReporting, kFiller})) &&
              _SendAndWaitForAck(YBSBarMakePacket({kSetMode, kModeProgramming})) &&
              _SendAndWaitForAck(YBSBarMakePacket({kPrepareProgramming, kFiller}));
    for (size_t i = 0; ok && i < blocks; ++i)
    {
        YBSBarFirmwareBlock block;
        if (!m_files->GetFirmwareBlock(i, &block))
        {
            ok = false;
            break;
        }
        const uint32_t length = uint32_t(block.data.size());
        const uint32_t crc = YBSCrc32(block.data.data(), block.data.size());
        const uint32_t page = block.Page();
        ok = _SendAndWaitForAck(
                 YBSBarMakePacket({kAnnounceBlock, uint8_t(length >> 8), uint8_t(length), uint8_t(crc >> 24),
                                   uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)})) &&
             _SendDataAndWaitForAck(block.data.data(), block.data.size()) &&
             _SendAndWaitForAck(YBSBarMakePacket({kProgramPage, uint8_t(page >> 8), uint8_t(page)}));
        if (!ok)
            YDK_LOG(YOS_LOG_ERROR, static_cast<YBSProtocol*>(this), L"The bar did not take firmware block %u",
                    uint32_t(i));
        _Pause(YBS_BAR_BLOCK_PAUSE_MS);
    }
    const bool closed = _EndProgramming(YBS_BAR_UPGRADE_PAUSE_MS);
    return ok && closed ? 1 : 0;
}
