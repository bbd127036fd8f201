// The commands the host sends the bar, for the protocol's source files.
#pragma once

#include <cstdint>

namespace ybsbar
{
constexpr int32_t kHelloAttempts = 5;
constexpr uint8_t kFiller = 0x55;

constexpr uint8_t kHello = 0x11;
constexpr uint8_t kStartReporting = 0x31;
constexpr uint8_t kStopReporting = 0x41;
constexpr uint8_t kReadMemory = 0x13;
constexpr uint8_t kWriteMemory = 0x1B;
constexpr uint8_t kAnnounceBlock = 0x16;
constexpr uint8_t kProgramPage = 0x12;
constexpr uint8_t kSendInk = 0x62;
constexpr uint8_t kClearInk = 0x72;
constexpr uint8_t kReadSetting = 0x81;
constexpr uint8_t kSetOptions = 0x82;
constexpr uint8_t kSetMode = 0x91;
constexpr uint8_t kPrepareProgramming = 0xA1;
constexpr uint8_t kEndProgramming = 0xB1;
constexpr uint8_t kStopTransfer = 0xD1;
constexpr uint8_t kStartTest = 0xE1;
// The bar's modes of 91 m around programming.
constexpr uint8_t kModeNormal = 0x01;
constexpr uint8_t kModeProgramming = 0x02;
} // namespace ybsbar
