/*
 * Translates between raw report bytes and values in buffers the caller owns. The readers of
 * points, replies and tiles test pointer and length before they touch a byte and answer 0 or false
 * when the report does not fit. Every host message begins with Start, which clears the whole
 * buffer, so fields have to be written after it and whatever is not written goes out as 0.
 */
#include "YIPReports.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "YIPImage.h"
#include "YIPPointProcessing.h"

namespace
{
// Takes four bytes out of each six-byte step; the other two are skipped. A count byte of 200 is
// cut to 10, the room in `out`.
size_t ReadPoints(const uint8_t* report, size_t length, size_t countAt, size_t firstAt, YOSPOINT* out)
{
    if (report == nullptr || length <= countAt)
        return 0;
    const size_t count = std::min<size_t>(report[countAt], 10);
    size_t read = 0;
    for (; read < count; ++read)
    {
        const size_t at = firstAt + 6 * read;
        // Tests the four bytes used, not the whole step: the tenth touch point starts at 6 + 6 * 9
        // = 60 and ends exactly at 64, so a full report still gives ten.
        if (at + 4 > length)
            break;
        out[read] = {float(report[at] | report[at + 1] << 8), float(report[at + 2] | report[at + 3] << 8)};
    }
    return read;
}

void PutWord(uint8_t* at, uint16_t value)
{
    at[0] = uint8_t(value & 0xFF);
    at[1] = uint8_t(value >> 8);
}

// The array parameter is really a pointer, so the size must come from YIP_REPORT_SIZE, not from
// sizeof.
void Start(uint8_t report[YIP_REPORT_SIZE], uint8_t kind, uint8_t command)
{
    std::memset(report, 0, YIP_REPORT_SIZE);
    report[0] = kind;
    report[1] = command;
}

// 0 to 32767 of the extent; an empty extent gives 0.
uint16_t Scaled(float value, uint32_t extent)
{
    if (extent == 0 || !std::isfinite(value))
        return 0;
    // 960 of 1920 gives 16383.5, stored as 16383. The clamp comes before the conversion, because
    // converting an out-of-range number to uint16_t is undefined.
    const double scaled = double(value) * 32767.0 / double(extent);
    return uint16_t(std::min(std::max(scaled, 0.0), 32767.0));
}
} // namespace

double YIPTouchFilterScale()
{
    double k = 0;
    const uint64_t bits = YIP_TOUCH_FILTER_K_BITS;
    std::memcpy(&k, &bits, sizeof(k));
    return k;
}

size_t YIPReadPenPoints(const uint8_t* report, size_t length, YOSPOINT* out)
{
    return ReadPoints(report, length, 2, 3, out);
}

size_t YIPReadTouchPoints(const uint8_t* report, size_t length, YOSPOINT* out)
{
    return ReadPoints(report, length, 3, 6, out);
}

bool YIPReadVersionReply(const uint8_t* report, size_t length, YHD_FIRMWARE_VERSION* out)
{
    if (report == nullptr || length < 5 || report[0] != YIP_REPORT_CAMERA || report[1] != YIP_COMMAND_SW_VERSION ||
        report[2] != YIP_CAMERA_REPLY)
        return false;
    // Leading digits of the text; a number too large for 31 bits stops
    // growing there.
    int64_t build = 0;
    // "12a4" gives 12, and a missing text gives 0. The 64-bit sum has room for one more digit past
    // INT32_MAX before min cuts it back.
    for (size_t at = 5; at < length && report[at] >= '0' && report[at] <= '9'; ++at)
        build = std::min<int64_t>(build * 10 + (report[at] - '0'), INT32_MAX);
    *out = {report[3], report[4], uint32_t(int32_t(build)), 0};
    return true;
}

void YIPMakeVersionQuery(uint8_t report[YIP_REPORT_SIZE])
{
    YIPMakeCameraQuery(report, YIP_COMMAND_SW_VERSION);
}

bool YIPReadCameraReply(const uint8_t* report, size_t length, YIP_CAMERA_VALUE* out)
{
    if (report == nullptr || length < 5 || report[0] != YIP_REPORT_CAMERA || report[2] != YIP_CAMERA_REPLY ||
        report[1] > YIP_COMMAND_LAST)
        return false;
    out->command = report[1];
    out->byteValue = report[3];
    out->wordValue = uint16_t(report[3] | report[4] << 8);
    size_t n = 0;
    // A 64-byte report has at most 59 bytes of text, which with the final zero fill the 60 of
    // `text` exactly.
    for (size_t at = 5; at < length && report[at] != 0 && n + 1 < sizeof(out->text); ++at)
        out->text[n++] = report[at] >= 0x20 && report[at] < 0x7F ? char(report[at]) : '?';
    out->text[n] = 0;
    return true;
}

// Makes no length test: the caller must have three readable bytes in `report` and two in
// `message`.
bool YIPIsReplyTo(const uint8_t* report, const uint8_t* message)
{
    return report[0] == message[0] && report[1] == message[1] && report[2] == YIP_CAMERA_REPLY;
}

void YIPMakePenCommand(uint8_t report[YIP_REPORT_SIZE], uint8_t command, uint32_t value, uint32_t exposure)
{
    Start(report, YIP_REPORT_PEN_COMMAND, command);
    // Masking wraps rather than clamps: 1025 becomes 1.
    PutWord(report + 2, uint16_t(value & 0x3FF));
    report[4] = 2;
    report[5] = uint8_t(exposure & 0xFF);
}

void YIPMakeCameraCommand(uint8_t report[YIP_REPORT_SIZE], uint8_t command, uint8_t value)
{
    Start(report, YIP_REPORT_CAMERA, command);
    report[2] = YIP_CAMERA_SET;
    report[3] = value;
}

void YIPMakeCameraWordCommand(uint8_t report[YIP_REPORT_SIZE], uint8_t command, uint16_t value)
{
    Start(report, YIP_REPORT_CAMERA, command);
    report[2] = YIP_CAMERA_SET;
    PutWord(report + 3, value);
}

void YIPMakeCameraQuery(uint8_t report[YIP_REPORT_SIZE], uint8_t command)
{
    Start(report, YIP_REPORT_CAMERA, command);
    report[2] = YIP_CAMERA_QUERY;
}

void YIPMakeTileRequest(uint8_t report[YIP_REPORT_SIZE], uint16_t x, uint16_t y)
{
    Start(report, YIP_REPORT_CAMERA, YIP_COMMAND_TILE);
    PutWord(report + 3, x);
    PutWord(report + 5, y);
}

int16_t YIPToShort(float value)
{
    // NaN would pass through min and max unchanged, and its conversion to an integer is undefined.
    if (!std::isfinite(value))
        return 0;
    return int16_t(std::min(std::max(std::trunc(value), -32768.0f), 32767.0f));
}

void YIPMakeScreenShape(uint8_t report[YIP_REPORT_SIZE], const YOSPOINT corners[4])
{
    Start(report, YIP_REPORT_SHAPE, YIP_COMMAND_SCREEN_SHAPE);
    for (size_t i = 0; i < 4; ++i)
    {
        // The cast to uint16_t keeps the two's complement bits: -2 is sent as FE FF. The last
        // corner ends at byte 18.
        PutWord(report + 3 + 4 * i, uint16_t(YIPToShort(corners[i].x)));
        PutWord(report + 5 + 4 * i, uint16_t(YIPToShort(corners[i].y)));
    }
}

void YIPMakeContactReport(uint8_t report[YIP_REPORT_SIZE], const YIP_CONTACT* contacts, uint32_t screenWidth,
                          uint32_t screenHeight)
{
    Start(report, YIP_REPORT_POINTS, YIP_COMMAND_CONTACTS);
    report[3] = uint8_t(YIP_CONTACT_SLOTS);
    for (size_t k = 0; k < YIP_CONTACT_SLOTS; ++k)
    {
        const YIP_CONTACT& contact = contacts[k];
        // Ten records of six bytes after a four-byte head fill the 64 bytes exactly, so neither
        // can grow. Free and released slots are sent too, with touching 0.
        uint8_t* at = report + 4 + 6 * k;
        at[0] = uint8_t(k + 1);
        at[1] = contact.state == YIP_CONTACT_DOWN || contact.state == YIP_CONTACT_MOVING ? 3 : 0;
        PutWord(at + 2, Scaled(contact.x, screenWidth));
        PutWord(at + 4, Scaled(contact.y, screenHeight));
    }
}

bool YIPPlaceTileBlock(const uint8_t* report, size_t length, uint32_t tileX, uint32_t tileY, YIPImage* frame)
{
    if (report == nullptr || length < 4 || report[0] != YIP_REPORT_TILE || report[3] > YIP_TILE_LAST_BLOCK)
        return false;
    const uint32_t block = report[3];
    const uint32_t pixels = block == YIP_TILE_LAST_BLOCK
                                ? YIP_TILE_SIZE * YIP_TILE_SIZE - YIP_TILE_LAST_BLOCK * YIP_TILE_BLOCK_PIXELS
                                : YIP_TILE_BLOCK_PIXELS;
    // A report cut short places the pixels it has and still answers true.
    for (uint32_t j = 0; j < pixels && 4 + j < length; ++j)
    {
        // Block 3, j = 5: k = 185, so column 57 of row 2.
        const uint32_t k = YIP_TILE_BLOCK_PIXELS * block + j;
        const uint32_t column = k % YIP_TILE_SIZE, row = k / YIP_TILE_SIZE;
        // Set drops what lies beyond the frame.
        if (uint64_t(tileX) + column < frame->Width() && uint64_t(tileY) + row < frame->Height())
            frame->Set(tileX + column, tileY + row, report[4 + j]);
    }
    return true;
}
