// The byte forms of the shared vote settings: the five values (ids 0 to 4)
// and the one-word events, as they cross processes. Decoders check sizes;
// nothing here needs a core, so the fuzz target runs them alone.
//
// Value id 4 holds the activity owner: the process id, then a per-process
// token (never a pointer). A client asks the owner process for a change with
// a longer form: its current view (8 bytes), then the request word
// (YVM_OWNER_ACQUIRE or YVM_OWNER_RELEASE), the process id and the token of
// the claim, then the request's number (4 bytes; older clients send none,
// which reads as 0). Readers that take only the first 8 bytes see the
// sender's view unchanged, so the owner's echo of a request changes nobody's
// owner. The owner process publishes the owner in the answer form: the owner,
// YVM_OWNER_ANSWER, the claim and number of the request it answers (a free
// claim and 0 when it answers none). Only that form tells a client who the
// owner is: a plain 8-byte value is a client's claim, and reaches the other
// clients only as the owner's echo of it.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

// Value ids.
constexpr int32_t YVM_SETTINGS_FLAGS = 0;
constexpr int32_t YVM_SETTINGS_BUTTONS_MODE = 1;
constexpr int32_t YVM_SETTINGS_SHOW_SCORE = 2;
constexpr int32_t YVM_SETTINGS_CAPTURE_IMAGE = 3;
constexpr int32_t YVM_SETTINGS_OWNER = 4;

// Event codes.
constexpr uint32_t YVM_SETTINGS_EVENT_FLAGS = 0;
constexpr uint32_t YVM_SETTINGS_EVENT_STORED = 1;
constexpr uint32_t YVM_SETTINGS_EVENT_OWNER = 2;

// More flag entries than this from a peer are not read.
constexpr uint32_t YVM_SETTINGS_MAX_FLAGS = 4096;

constexpr uint32_t YVM_OWNER_ACQUIRE = 1;
constexpr uint32_t YVM_OWNER_RELEASE = 2;
constexpr uint32_t YVM_OWNER_ANSWER = 3;

struct YVMOwner
{
    int32_t process = -1; // -1: the activity is free
    uint32_t token = 0;
    bool IsFree() const { return process == -1; }
    bool operator==(const YVMOwner& other) const { return process == other.process && token == other.token; }
    bool operator!=(const YVMOwner& other) const { return !(*this == other); }
};

struct YVMOwnerValue
{
    YVMOwner owner;
    // 0 for a plain value, else YVM_OWNER_ACQUIRE, YVM_OWNER_RELEASE or
    // YVM_OWNER_ANSWER.
    uint32_t request = 0;
    YVMOwner claim;
    // The request's number (0 in the older 20-byte request form).
    uint32_t number = 0;
};

typedef std::map<int32_t, uint8_t> YVMStudentFlags;

// Whole 8-byte entries (student id, word whose low byte is the flag);
// trailing bytes are ignored, at most YVM_SETTINGS_MAX_FLAGS entries read.
// False only for a null pointer with a non-zero size.
bool YVMDecodeFlags(const uint8_t* bytes, uint32_t length, YVMStudentFlags* out);
std::vector<uint8_t> YVMEncodeFlags(const YVMStudentFlags& flags);

// False for fewer than 4 bytes.
bool YVMDecodeButtonsMode(const uint8_t* bytes, uint32_t length, int32_t* out);
std::vector<uint8_t> YVMEncodeButtonsMode(int32_t mode);
// False for no byte.
bool YVMDecodeSwitch(const uint8_t* bytes, uint32_t length, bool* out);
std::vector<uint8_t> YVMEncodeSwitch(bool on);

// False for fewer than 8 bytes, for a request form of fewer than 20 bytes
// or with an unknown word, and for an answer form of fewer than 24 bytes.
bool YVMDecodeOwner(const uint8_t* bytes, uint32_t length, YVMOwnerValue* out);
std::vector<uint8_t> YVMEncodeOwner(const YVMOwner& owner);
// A number of 0 writes the older 20-byte request form.
std::vector<uint8_t> YVMEncodeOwnerRequest(const YVMOwner& view, uint32_t request, const YVMOwner& claim,
                                           uint32_t number = 0);
std::vector<uint8_t> YVMEncodeOwnerAnswer(const YVMOwner& owner, const YVMOwner& claim, uint32_t number);

// An event's code as 4 bytes (the low byte of the code in a 32-bit word).
std::vector<uint8_t> YVMEncodeEventCode(uint32_t code);
// False for fewer than 4 bytes or a code the settings do not post.
bool YVMDecodeEventCode(const uint8_t* bytes, uint32_t length, uint32_t* out);
