// The web service's answer to a web id request: at most 64 KiB of JSON, an
// object whose "webID" is 1 to 32 ASCII letters and digits.
#pragma once

#include <cstddef>
#include <string>

constexpr size_t YVM_WEB_ID_ANSWER_MAX = 64 * 1024;
constexpr size_t YVM_WEB_ID_MAX = 32;

enum class YVMWebIDAnswer
{
    kOk,
    kTooLarge,
    kNotJSON,
    kNoWebID,  // no object, or no string "webID"
    kBadWebID, // empty, too long, or other characters
};

// The id, unformatted, in *id on kOk; *id is emptied otherwise.
YVMWebIDAnswer YVMParseWebIDAnswer(const char* body, size_t size, std::wstring* id);
