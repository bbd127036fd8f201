/*
 * Reads, writes and interprets the packets of remote devices on a hub connection's stream.
 * YBSTakePacketStream supplies the open stream; YBSProcessPackets and YBSNextReport then pull
 * packets through YBSReadPacket and pass each one to the caller's dispatch. Device information
 * replies are parsed by YBSReadDeviceInfo, whose bounds come from the packet's Reader, and
 * YBSTakeDeviceInfo stores the result.
 */
#include "YBSRemotePacket.h"

#include <cstring>
#include <thread>

#include "YBSConnection.h"
#include "YBSFrameIO.h"
#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YOSObject.h"

YBSPayloadReader YBSPacket::Reader() const
{
    // The smaller size wins. A packet without payload holds four bytes but announces 3 + 0, so its
    // padding byte stays unreadable.
    const uint32_t held = uint32_t(bytes.size());
    const uint32_t announced = YBS_PACKET_HEADER + Length();
    return YBSPayloadReader::OverBytes(bytes.data(), held < announced ? held : announced);
}

uint32_t YBSReadPacket(YOSIO* stream, YBSPacket* packet, uint32_t retries)
{
    packet->bytes.clear();
    uint8_t header[YBS_PACKET_HEADER] = {};
    const uint32_t read = ReadFrame(stream, header, YBS_PACKET_HEADER, retries);
    if (read == YBS_READ_FAILED)
        return YBS_PACKET_FAILED;
    if (read == YBS_READ_NOTHING || header[0] == 0)
        return YBS_PACKET_NONE;
    const uint32_t length = header[2];
    packet->bytes.assign(header, header + YBS_PACKET_HEADER);
    // Sized before the read so that the payload has room to land. For L = 0 the one padding byte
    // is made here and not taken from the stream.
    packet->bytes.resize(YBS_PACKET_HEADER + (length == 0 ? 1 : length), 0);
    // Time-outs count as failure here, unlike for the header: the header is already consumed, so a
    // later read would start in the middle of this packet.
    if (length != 0 && ReadFrame(stream, packet->bytes.data() + YBS_PACKET_HEADER, length, retries) != YBS_READ_COMPLETE)
    {
        packet->bytes.clear();
        return YBS_PACKET_FAILED;
    }
    return YBS_PACKET_READ;
}

std::vector<uint8_t> YBSMakePacket(uint8_t group, uint8_t command, const uint8_t* payload, uint32_t length)
{
    const size_t size = YBS_PACKET_HEADER + length;
    // Zero-filled, so the padding needs no step of its own: no payload gives 3 bytes, raised to 4,
    // while one payload byte gives exactly 4.
    std::vector<uint8_t> bytes(size < YBS_PACKET_MIN_WRITE ? YBS_PACKET_MIN_WRITE : size, 0);
    bytes[0] = group;
    bytes[1] = command;
    bytes[2] = uint8_t(length);
    if (payload != nullptr && length != 0)
        std::memcpy(bytes.data() + YBS_PACKET_HEADER, payload, length);
    return bytes;
}

bool YBSWriteBytes(YOSIO* stream, const uint8_t* bytes, uint32_t size, uint32_t retries, bool pause)
{
    if (stream == nullptr)
        return false;
    uint32_t offset = 0;
    for (uint32_t attempt = 0; attempt <= retries; ++attempt)
    {
        const uint32_t remaining = size - offset;
        uint32_t moved = 0;
        const bool succeeded = stream->Write(bytes + offset, 1, remaining, &moved) != 0;
        offset += moved < remaining ? moved : remaining;
        if (offset == size)
            return true;
        const bool timedOut = !succeeded && stream->GetLastError() == YBS_IO_ERROR_TIMEOUT;
        if (!succeeded && !timedOut)
            return false;
        // A successful partial write goes on without a pause, and the last attempt does not sleep
        // since no call follows it.
        if (pause && (timedOut || moved == 0) && attempt < retries)
        {
            // The thread manager may not be bound yet; the standard sleep stands in for it.
            if (!g_oThreadManager.IsNull())
                g_oThreadManager->Sleep(YBS_PACKET_WAIT_MS);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(YBS_PACKET_WAIT_MS));
        }
    }
    return false;
}

void YBSSetPacketWait(YOSIO* stream)
{
    YBSDeviceIO* device = nullptr;
    // Streams without this interface keep the wait they have. The reference gained here is
    // released after use.
    if (stream != nullptr && stream->QueryInterface(IID_YBSDeviceIO, reinterpret_cast<void**>(&device)) &&
        device != nullptr)
    {
        device->SetTimeout(YBS_PACKET_WAIT_MS);
        device->Release();
    }
}

bool YBSTakePacketStream(YBSConnection* connection, YOSIO** out)
{
    *out = nullptr;
    // On success the reference from GetIO passes to the caller, who must release it. A stream that
    // is not open is released here.
    YOSIO* stream = nullptr;
    if (connection == nullptr || !connection->GetIO(&stream) || stream == nullptr)
        return false;
    if (!stream->IsOpen())
    {
        stream->Release();
        return false;
    }
    YBSSetPacketWait(stream);
    *out = stream;
    return true;
}

bool YBSProcessPackets(YOSIO* stream, uint32_t retries, const std::function<void(const YBSPacket&)>& dispatch)
{
    for (uint32_t i = 0; i <= retries; ++i)
    {
        // Each round uses YBSReadPacket's own default retries. With retries 2, a stream that only
        // times out sees 3 rounds of 3 header reads, 9 calls in all.
        YBSPacket packet;
        const uint32_t read = YBSReadPacket(stream, &packet);
        if (read == YBS_PACKET_FAILED)
            return false;
        if (read == YBS_PACKET_READ)
        {
            dispatch(packet);
            return true;
        }
    }
    return false;
}

int32_t YBSNextReport(YOSIO* stream, std::deque<YBSPendingReport>* pending, uint32_t* penIndex, uint32_t* buttons,
                      YOSPOINT* point, const std::function<int32_t(const YBSPacket&)>& dispatch)
{
    // Pending reports go first, even when the stream is null or has failed, so the loss of the
    // device is reported after them.
    if (!pending->empty())
    {
        const YBSPendingReport report = pending->front();
        pending->pop_front();
        *penIndex = report.penIndex;
        *buttons = report.buttons;
        *point = YOSPOINT{report.x, report.y};
        return report.code;
    }
    YBSPacket packet;
    const uint32_t read = stream == nullptr ? YBS_PACKET_FAILED : YBSReadPacket(stream, &packet);
    if (read == YBS_PACKET_FAILED)
    {
        *penIndex = 0;
        return YBS_REPORT_DISCONNECTED;
    }
    if (read == YBS_PACKET_NONE)
        return YBS_REPORT_NONE;
    return dispatch(packet);
}

bool YBSReadDeviceInfo(const YBSPacket& packet, uint32_t* productId, uint32_t* deviceId,
                       std::vector<YHD_FIRMWARE_VERSION>* firmware)
{
    const YBSPayloadReader reader = packet.Reader();
    // Least significant byte first: 0x56, 0x34, 0x12 give product 0x01123456.
    uint8_t low[3];
    uint32_t device = 0;
    uint8_t count = 0;
    if (!reader.GetBytes(3, low, 3) || !reader.GetU32(6, &device) || !reader.GetByte(10, &count))
        return false;
    count &= 0x0F;
    // Checked for the whole table before any output changes, which is why the reads in the loop
    // can ignore their results. The largest count, 15, needs 120 bytes from byte 11.
    if (!reader.Has(11, 8u * count))
        return false;
    *productId = 0x01000000u | uint32_t(low[2]) << 16 | uint32_t(low[1]) << 8 | low[0];
    *deviceId = device;
    firmware->clear();
    for (uint32_t i = 0; i < count; ++i)
    {
        uint8_t major = 0, minor = 0;
        uint16_t build = 0;
        reader.GetByte(11 + 8 * i, &major);
        reader.GetByte(12 + 8 * i, &minor);
        reader.GetU16(13 + 8 * i, &build);
        // The mask drops the top two bits: 0xC123 becomes build 0x0123. The last four bytes of
        // each entry are not read.
        firmware->push_back(YHD_FIRMWARE_VERSION{major, minor, uint32_t(build & 0x3FFF), 0});
    }
    return true;
}

void YBSFillFirmwareList(YOSList* list, const std::vector<YHD_FIRMWARE_VERSION>& firmware)
{
    // Tested before RemoveAll, so without a factory the list keeps its old records.
    if (list == nullptr || g_oObjectFactory.IsNull())
        return;
    list->RemoveAll();
    for (const YHD_FIRMWARE_VERSION& version : firmware)
    {
        YDKPtr<YOSData> record;
        // A record that cannot be created is skipped, so the list can end up shorter than the
        // vector.
        if (g_oObjectFactory->CreateData(&version, sizeof(version), 0, &record) && !record.IsNull())
            list->AddTail(record);
    }
}

bool YBSTakeDeviceInfo(const YBSPacket& packet, uint32_t* productId, uint32_t* deviceId, YOSList* firmware)
{
    uint32_t product = 0, device = 0;
    std::vector<YHD_FIRMWARE_VERSION> versions;
    if (!YBSReadDeviceInfo(packet, &product, &device, &versions))
        return false;
    *productId = product;
    *deviceId = device;
    if (firmware != nullptr)
        YBSFillFirmwareList(firmware, versions);
    return true;
}
