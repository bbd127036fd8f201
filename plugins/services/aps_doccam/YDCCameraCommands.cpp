#include "YDCCameraCommands.h"

#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <sys/ioctl.h>
#include <sys/select.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "YDCDocumentCamera.h"
#include "YDCVideoNode.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKUtils.h"

YDC_COMMAND_WORDS YDCCommandWordsFor(uint32_t productId)
{
    switch (productId)
    {
    case 0x0004:
        return {0x00010900, 0x00020900, 0x000c0900, 0x00040900, 0x00030901, 0x00010901, 0x00300901, 0x00100901, 250};
    case 0x000c:
        return {0x0001000e, 0x0001000c, 0x0001000d, 0x0002000d, 0x00020009, 0x00000009, 0x00010010, 0x00000010, 500};
    default: return {0, 0, 0, 0, 0, 0, 0, 0, 250};
    }
}

uint8_t YDCExtensionSelector(uint32_t productId)
{
    return productId == 0x0004 ? 1 : 5;
}

namespace
{
int Query(YDCVideoNode& node, int fd, uint32_t productId, uint8_t query, uint8_t data[4])
{
    uvc_xu_control_query request{};
    request.unit = YDC_XU_UNIT;
    request.selector = YDCExtensionSelector(productId);
    request.query = query;
    request.size = 4;
    request.data = data;
    return fd < 0 ? (errno = EBADF, -1) : node.Ioctl(fd, UVCIOC_CTRL_QUERY, &request);
}
} // namespace

bool YDCSendCameraCommand(YDCVideoNode& node, int fd, uint32_t productId, uint32_t word)
{
    uint8_t data[4] = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
    if (Query(node, fd, productId, UVC_SET_CUR, data) == 0)
        return true;
    YDK_LOG(YOS_LOG_ERROR, nullptr, L"Error %d trying to set extension control property", errno);
    return false;
}

uint8_t YDCGetCameraStatus(YDCVideoNode& node, int fd, uint32_t productId, uint16_t code)
{
    const uint8_t low = uint8_t(code), high = uint8_t(code >> 8);
    uint8_t asked[4] = {low, high, 0x00, 0xff};
    if (productId != 0x0004)
    {
        asked[0] = asked[1] = 0;
        asked[2] = low;
        asked[3] = high;
    }
    if (Query(node, fd, productId, UVC_SET_CUR, asked) != 0)
    {
        // A camera busy with the last request answers EIO; it is asked again
        // at the next poll.
        if (errno != EIO)
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"Error %d trying to set extension control property", errno);
        return 0;
    }
    uint8_t answer[4] = {0, 0, 0, 0};
    if (Query(node, fd, productId, UVC_GET_CUR, answer) != 0)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Error %d trying to get extension control property", errno);
        return 0;
    }
    return answer[2];
}

void YDCEncodeBusMessage(uint32_t group, uint32_t code, uint8_t out[YDC_BUS_MESSAGE_SIZE])
{
    std::memset(out, 0, YDC_BUS_MESSAGE_SIZE);
    const uint32_t id = (group & 0xFFu) << 8 | (code & 0xFFu);
    const uint32_t words[2] = {YDC_BUS_MESSAGE_SIZE, id};
    for (int w = 0; w < 2; ++w)
        for (int b = 0; b < 4; ++b)
            out[w * 4 + b] = uint8_t(words[w] >> (8 * b));
}

bool YDCDecodeBusMessage(const uint8_t* bytes, size_t length, bool busHost, uint32_t* code)
{
    const auto word = [bytes](size_t at) {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    // Another process's block is read only as far as it goes.
    if (bytes == nullptr || length != YDC_BUS_MESSAGE_SIZE || word(0) != YDC_BUS_MESSAGE_SIZE)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Camera message of %u bytes dropped", unsigned(length));
        return false;
    }
    const uint32_t id = word(4);
    const uint32_t group = (id >> 8) & 0xFFu, taken = id & 0xFFu;
    if (group != YDC_CAMERA_EVENT_GROUP)
        return false;
    const bool accepted = busHost ? taken == YDC_CAMERA_CLOSED || taken == YDC_CAMERA_OPEN_REQUEST
                                  : taken == YDC_CAMERA_RELEASED;
    if (accepted && code != nullptr)
        *code = taken;
    return accepted;
}

std::wstring YDCMessageBusName(const std::wstring& path)
{
    // CRC-32 (reflected, polynomial 0xEDB88320), as zlib computes it.
    uint32_t crc = 0xFFFFFFFFu;
    for (char c : YDKToUTF8(path.c_str()))
    {
        crc ^= uint8_t(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    wchar_t name[32];
    std::swprintf(name, 32, L"YDCMessageBus_%08X", crc ^ 0xFFFFFFFFu);
    return name;
}

bool YDCPostEvent(YOSEventSource* source, uint32_t typeNumber, uint32_t group, uint32_t code, bool withData,
                  void* data, YOSEventTriggerCallback* trigger)
{
    if (source == nullptr)
    {
        if (trigger != nullptr)
            trigger->OnTrigger();
        return false;
    }
    YOS_EVENT_RECORD record = {};
    record.size = withData ? YOS_EVENT_RECORD_LONG_SIZE : YOS_EVENT_RECORD_SHORT_SIZE;
    record.id = YOSMakeEventId(typeNumber, group, code);
    // A source takes only events it sends itself.
    record.sender = source;
    record.senderAccessor = YOSEventValueAccessor;
    record.data = data;
    record.dataAccessor = withData ? YOSEventValueAccessor : nullptr;
    return YDKPostEventRecord(source, &record, trigger) != 0;
}

int YDCWaitReadable(int fd, int wake)
{
    for (;;)
    {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        FD_SET(wake, &readable);
        if (::select((fd > wake ? fd : wake) + 1, &readable, nullptr, nullptr, nullptr) < 0)
        {
            if (errno == EINTR)
                continue;
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"select failed: %hs", std::strerror(errno));
            return -1;
        }
        if (FD_ISSET(wake, &readable))
            return 0;
        if (FD_ISSET(fd, &readable))
            return 1;
    }
}
