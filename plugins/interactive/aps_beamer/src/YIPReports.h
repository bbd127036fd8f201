// The projectors' 64-byte HID reports as bytes: the points of the pen's and
// the touch projector's point reports, the touch projector's version reply,
// and the host's version query. Multi-byte numbers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "YHDHub.h"
#include "YOSGeometry.h"

constexpr size_t YIP_REPORT_SIZE = 64;
// Report kinds (byte 0).
constexpr uint8_t YIP_REPORT_POINTS = 1;
constexpr uint8_t YIP_REPORT_CAMERA = 2;
// Camera commands (byte 1 of kind 2) and the reply mark (byte 2).
constexpr uint8_t YIP_COMMAND_SW_VERSION = 5;
constexpr uint8_t YIP_CAMERA_QUERY = 1;
constexpr uint8_t YIP_CAMERA_REPLY = 2;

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
