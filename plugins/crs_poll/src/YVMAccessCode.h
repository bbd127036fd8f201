// Class access codes for mobile students: decimal digits drawn from the
// system's random source, so one code tells nothing about the next.
#pragma once

#include <cstdint>

#include <string>

// Digits of the codes the vote manager hands out.
constexpr uint32_t YVM_ACCESS_CODE_DIGITS = 8;

// `digits` decimal digits, leading zeros allowed; false for none or when
// the random source fails.
bool GenerateAccessCode(uint32_t digits, std::wstring& code);
