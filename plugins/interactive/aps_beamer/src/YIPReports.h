// The projectors' 64-byte HID reports as bytes: the points of the pen's and
// the touch projector's point reports, the pen's commands, the touch
// projector's camera commands and replies, its tile blocks, screen shape and
// contact report. Multi-byte numbers are little-endian. Nothing here keeps
// state or allocates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "YHDHub.h"
#include "YOSGeometry.h"

class YIPImage;
struct YIP_CONTACT;

constexpr size_t YIP_REPORT_SIZE = 64;
// Report kinds (byte 0).
constexpr uint8_t YIP_REPORT_POINTS = 1;
constexpr uint8_t YIP_REPORT_CAMERA = 2;
// Host to touch projector: the screen shape; the other way: ignored.
constexpr uint8_t YIP_REPORT_SHAPE = 3;
// Touch projector to host: a camera tile block; the pen's status report.
constexpr uint8_t YIP_REPORT_TILE = 4;
// Host to pen projector: a command.
constexpr uint8_t YIP_REPORT_PEN_COMMAND = 4;

// Camera commands (byte 1 of kind 2), named as the log texts name them.
constexpr uint8_t YIP_COMMAND_REPORT_MODE = 1;
constexpr uint8_t YIP_COMMAND_PHOTO_EXPOSURE = 2;
constexpr uint8_t YIP_COMMAND_IR_SHUTTER = 3;
constexpr uint8_t YIP_COMMAND_PHOTO_AN_GAIN = 4;
constexpr uint8_t YIP_COMMAND_SW_VERSION = 5;
constexpr uint8_t YIP_COMMAND_TOUCH_MODE = 6;
constexpr uint8_t YIP_COMMAND_SENSITIVITY = 7;
constexpr uint8_t YIP_COMMAND_LAST = YIP_COMMAND_SENSITIVITY;
// Byte 1 of the requests that are no camera values.
constexpr uint8_t YIP_COMMAND_TILE = 8;
constexpr uint8_t YIP_COMMAND_SCREEN_SHAPE = 9;
constexpr uint8_t YIP_COMMAND_CONTACTS = 2;
// Byte 2 of a camera command: set, query; of a reply: the reply mark.
constexpr uint8_t YIP_CAMERA_SET = 0;
constexpr uint8_t YIP_CAMERA_QUERY = 1;
constexpr uint8_t YIP_CAMERA_REPLY = 2;
// Report modes: touch reports, or tile blocks.
constexpr uint8_t YIP_MODE_TOUCH = 0;
constexpr uint8_t YIP_MODE_TILES = 1;

// The pen's two commands, and its status report that asks for them again:
// byte 61 is 79.
constexpr uint8_t YIP_PEN_COMMAND_START = 0x20;
constexpr uint8_t YIP_PEN_COMMAND_CAMERA = 0x24;
constexpr size_t YIP_PEN_RESYNC_AT = 61;
constexpr uint8_t YIP_PEN_RESYNC_MARK = 79;

// A 64 x 64 camera tile comes in 69 blocks of 60 pixels (the last one 16).
constexpr uint32_t YIP_TILE_SIZE = 64;
constexpr uint32_t YIP_TILE_BLOCKS = 69;
constexpr uint32_t YIP_TILE_BLOCK_PIXELS = 60;
constexpr uint32_t YIP_TILE_LAST_BLOCK = YIP_TILE_BLOCKS - 1;

// The touch projector's lens filter scale, 4 / (32767² + 32767²) as the
// projector's own single-precision sum gives it: exactly these bits.
constexpr uint64_t YIP_TOUCH_FILTER_K_BITS = 0x3E20004001000400ull;
double YIPTouchFilterScale();

// The points of a pen report (count at byte 2, point i at byte 3 + 6i) or of
// a touch report (count at byte 3, point j at byte 6 + 6j), x then y as u16,
// into `out` (room for 10). A count above ten is cut to ten; points beyond
// `length` are not there. Answers how many were read.
size_t YIPReadPenPoints(const uint8_t* report, size_t length, YOSPOINT* out);
size_t YIPReadTouchPoints(const uint8_t* report, size_t length, YOSPOINT* out);

// A version reply (2, 5, 2, major, minor, then a zero-ended text that is the
// build number in decimal): the record, fourth value 0. False for any other
// report.
bool YIPReadVersionReply(const uint8_t* report, size_t length, YHD_FIRMWARE_VERSION* out);
// The query that asks for it: 2, 5, 1, then zeros.
void YIPMakeVersionQuery(uint8_t report[YIP_REPORT_SIZE]);

// A camera reply: kind 2, the reply mark, a command of the table (0 to 7).
struct YIP_CAMERA_VALUE
{
    uint8_t command;
    // Byte 3; exposure replies are bytes 3-4.
    uint8_t byteValue;
    uint16_t wordValue;
    // The version's text (byte 5 on) up to its zero, printable ASCII only
    // (anything else becomes '?'), always ended.
    char text[YIP_REPORT_SIZE - 4];
};
bool YIPReadCameraReply(const uint8_t* report, size_t length, YIP_CAMERA_VALUE* out);
// The report answers the message: same kind and command, the reply mark.
bool YIPIsReplyTo(const uint8_t* report, const uint8_t* message);

// Host messages, every unnamed byte 0.
// Pen: 4, command, the value masked to 10 bits (u16), 2, the exposure's low
// byte.
void YIPMakePenCommand(uint8_t report[YIP_REPORT_SIZE], uint8_t command, uint32_t value, uint32_t exposure);
// Touch camera values: set a byte value, set a word (bytes 3-4), query.
void YIPMakeCameraCommand(uint8_t report[YIP_REPORT_SIZE], uint8_t command, uint8_t value);
void YIPMakeCameraWordCommand(uint8_t report[YIP_REPORT_SIZE], uint8_t command, uint16_t value);
void YIPMakeCameraQuery(uint8_t report[YIP_REPORT_SIZE], uint8_t command);
// The tile whose top left is (x, y) in camera pixels.
void YIPMakeTileRequest(uint8_t report[YIP_REPORT_SIZE], uint16_t x, uint16_t y);
// The four corners, x then y each, truncated to i16 (beyond its range: the
// nearest end; not finite: 0).
void YIPMakeScreenShape(uint8_t report[YIP_REPORT_SIZE], const YOSPOINT corners[4]);
int16_t YIPToShort(float value);
// Ten contacts (already adjusted by the kind) in screen pixels: contact k
// touching when its state is down or moving, x and y scaled to 0 to 32767
// of the screen's width and height, truncated.
void YIPMakeContactReport(uint8_t report[YIP_REPORT_SIZE], const YIP_CONTACT* contacts, uint32_t screenWidth,
                          uint32_t screenHeight);

// One block of a camera tile into the frame at the tile's origin: block s
// (byte 3) holds pixels 60s to 60s + 59 of the tile (16 in the last block),
// row by row; pixels beyond the frame are dropped. False, placing nothing,
// for a block number above 68 or a report of another kind.
bool YIPPlaceTileBlock(const uint8_t* report, size_t length, uint32_t tileX, uint32_t tileY, YIPImage* frame);
