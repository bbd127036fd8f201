// The teacher pass code: drawn from the kernel's random source, and kept in
// the user's registry only sealed (AES-256/GCM) under a key of the user's
// own in a 0600 file of the user's private folder, so that a copy of the
// registry file alone does not reveal it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// `digits` decimal digits, every one equally likely (bytes of 250 and above
// are drawn again). False when the random source fails.
bool YNDGenerateDigits(uint32_t digits, std::wstring& code);

// The 32-byte key in `path`: read when the file is a regular file of 32
// bytes, otherwise made anew (created new with mode 0600, never through a
// link). False when neither works. A file the system fails to read (the
// open or read fails for another reason than its absence) is kept as it is:
// false, with the error in `readError` (0 for every other failure).
bool YNDLoadOrCreateKey(const std::string& path, std::vector<uint8_t>& key, int* readError = nullptr);

// "1:" and the hexadecimal text of nonce, cipher text and tag.
bool YNDSealCode(const std::vector<uint8_t>& key, const std::wstring& code, std::wstring& sealed);
// False for another key, damaged or foreign text; `code` is left alone then.
bool YNDUnsealCode(const std::vector<uint8_t>& key, const std::wstring& sealed, std::wstring& code);

// Overwrites the characters before the string lets them go.
void YNDWipe(std::wstring& text);
void YNDWipe(std::vector<uint8_t>& bytes);
