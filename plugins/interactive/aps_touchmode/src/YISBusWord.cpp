/*
 * Turns the shared values into raw bytes and back, one kind at a time, and builds and tests the
 * event word. YISEncodeValue and YISDecodeValue both ask SizeOf first, so its sizes must match the
 * copies in their switches. YISReadBusWord yields the word that the two tests at the end sort into
 * requests and notifications. No state is kept between calls.
 */
#include "YISBusWord.h"

#include <cstring>

#include "yis/YISManager.h"

namespace
{
constexpr uint32_t kRequestBit = 0x10000;
// The type field and the bits above it, which a word never sets.
constexpr uint32_t kTypeBits = 0xFFFF0000;

// Zero marks an unknown kind. Both callers return on it, so their default branch is reached by
// YIS_VALUE_DISPLAY alone.
uint32_t SizeOf(int32_t kind)
{
    switch (kind)
    {
    case YIS_VALUE_STYLE:
    case YIS_VALUE_SCALE:
    case YIS_VALUE_DISPLAY:
        return 4;
    case YIS_VALUE_MODE:
        return 1;
    case YIS_VALUE_DEVICE:
        return 12;
    default:
        return 0;
    }
}
} // namespace

bool YISEncodeValue(const YISSharedValues& values, int32_t kind, uint8_t* out, uint32_t* length)
{
    const uint32_t size = SizeOf(kind);
    if (size == 0 || out == nullptr || length == nullptr)
        return false;
    switch (kind)
    {
    case YIS_VALUE_STYLE:
        std::memcpy(out, &values.style, 4);
        break;
    case YIS_VALUE_MODE:
        out[0] = values.mode;
        break;
    case YIS_VALUE_SCALE:
        std::memcpy(out, &values.scale, 4);
        break;
    case YIS_VALUE_DEVICE:
    {
        // The array fixes the order owner, deviceID, netID, whatever the struct's layout.
        const uint32_t words[3] = {values.device.owner, values.device.deviceID, values.device.netID};
        std::memcpy(out, words, 12);
        break;
    }
    default:
        std::memcpy(out, &values.display, 4);
        break;
    }
    *length = size;
    return true;
}

bool YISDecodeValue(int32_t kind, const uint8_t* bytes, uint32_t length, YISSharedValues* values)
{
    const uint32_t size = SizeOf(kind);
    // A device of 11 or 13 bytes is refused and leaves `values` untouched.
    if (size == 0 || bytes == nullptr || length != size || values == nullptr)
        return false;
    switch (kind)
    {
    case YIS_VALUE_STYLE:
        std::memcpy(&values->style, bytes, 4);
        break;
    case YIS_VALUE_MODE:
        values->mode = bytes[0];
        break;
    case YIS_VALUE_SCALE:
        std::memcpy(&values->scale, bytes, 4);
        break;
    case YIS_VALUE_DEVICE:
    {
        uint32_t words[3];
        std::memcpy(words, bytes, 12);
        values->device = {words[0], words[1], words[2]};
        break;
    }
    default:
        std::memcpy(&values->display, bytes, 4);
        break;
    }
    return true;
}

uint32_t YISMakeBusWord(bool request, uint32_t group, uint32_t code)
{
    // The masks keep a large group or code out of its neighbour's bits. A request of group 1, code
    // 2 gives 0x10102.
    return (request ? kRequestBit : 0) | ((group & 0xFF) << 8) | (code & 0xFF);
}

bool YISReadBusWord(const uint8_t* bytes, uint32_t length, uint32_t* word)
{
    if (bytes == nullptr || length != 4 || word == nullptr)
        return false;
    *word = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
            (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return true;
}

bool YISIsClientRequest(uint32_t word, uint32_t* code)
{
    // The whole upper half is compared, so 0x30102 fails although bit 16 is set. `code` is written
    // on success only and must not be null.
    if ((word & kTypeBits) != kRequestBit || ((word >> 8) & 0xFF) != YIS_GROUP_CLIENT_REQUEST ||
        (word & 0xFF) > YIS_REQUEST_CALIBRATE)
        return false;
    *code = word & 0xFF;
    return true;
}

bool YISIsHostNotification(uint32_t word, uint32_t* code)
{
    if ((word & kTypeBits) != 0 || ((word >> 8) & 0xFF) != YIS_GROUP_CALIBRATION)
        return false;
    *code = word & 0xFF;
    return true;
}
