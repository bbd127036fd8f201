// Writing and reading whole frames on a device connection's stream, with
// continuation after partial transfers and a few retries after time-outs.
// The hub protocol and the byte-stream device protocols share them.
#pragma once

#include <cstdint>

class YOSIO;

// Results of ReadFrame.
constexpr uint32_t YBS_READ_COMPLETE = 0;
constexpr uint32_t YBS_READ_NOTHING = 1;
constexpr uint32_t YBS_READ_FAILED = 2;

// Writes `count` bytes with at most retries + 1 calls of the stream's Write.
// A call that writes part of the bytes goes on with the rest; a call that
// fails goes on only when the stream's last error is 2 (time-out). True when
// every byte was written.
bool WriteFrame(YOSIO* stream, const void* bytes, uint32_t count, uint32_t retries);

// Reads `count` bytes the same way: YBS_READ_COMPLETE when all arrived (also
// when a failed call delivered the whole remainder), YBS_READ_FAILED at once
// when the stream fails with a last error other than 2, YBS_READ_NOTHING
// when the retries ran out.
uint32_t ReadFrame(YOSIO* stream, void* buffer, uint32_t count, uint32_t retries);
