/*
 * Turns the shared vote settings into byte strings for other processes and reads such strings
 * back. Two helpers copy 32-bit words in the machine's own byte order, and every form but the
 * one-byte switch is built from them. The functions keep no state: encoders return a new vector,
 * and decoders test the length before they read a word. Apart from the flags decoder, which
 * empties its map first, a decoder writes its output only when it returns true.
 */
#include "YVMSettingsForms.h"

#include <cstring>

namespace
{
uint32_t Word(const uint8_t* bytes)
{
    // Copied rather than read through a cast pointer, as the bytes may lie at an address not
    // aligned for a word. The caller must have checked that four bytes are there.
    uint32_t word = 0;
    std::memcpy(&word, bytes, sizeof(word));
    return word;
}

void PutWord(std::vector<uint8_t>& bytes, uint32_t word)
{
    const size_t at = bytes.size();
    bytes.resize(at + sizeof(word));
    std::memcpy(bytes.data() + at, &word, sizeof(word));
}

void PutOwner(std::vector<uint8_t>& bytes, const YVMOwner& owner)
{
    PutWord(bytes, static_cast<uint32_t>(owner.process));
    PutWord(bytes, owner.token);
}

YVMOwner OwnerAt(const uint8_t* bytes)
{
    YVMOwner owner;
    owner.process = static_cast<int32_t>(Word(bytes));
    owner.token = Word(bytes + 4);
    return owner;
}
} // namespace

bool YVMDecodeFlags(const uint8_t* bytes, uint32_t length, YVMStudentFlags* out)
{
    // Cleared before the null test, so a refused input also leaves an empty map and not the flags
    // of an earlier call.
    out->clear();
    if (bytes == nullptr)
        return length == 0;
    uint32_t entries = length / 8;
    if (entries > YVM_SETTINGS_MAX_FLAGS)
        entries = YVM_SETTINGS_MAX_FLAGS;
    // A student id that occurs twice keeps its later flag. With 20 bytes, two entries are read:
    // ids at offsets 0 and 8, flag words at 4 and 12.
    for (uint32_t i = 0; i < entries; ++i)
        (*out)[static_cast<int32_t>(Word(bytes + i * 8))] = static_cast<uint8_t>(Word(bytes + i * 8 + 4) & 0xFF);
    return true;
}

std::vector<uint8_t> YVMEncodeFlags(const YVMStudentFlags& flags)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(flags.size() * 8);
    for (const auto& entry : flags)
    {
        PutWord(bytes, static_cast<uint32_t>(entry.first));
        PutWord(bytes, entry.second);
    }
    return bytes;
}

bool YVMDecodeButtonsMode(const uint8_t* bytes, uint32_t length, int32_t* out)
{
    if (bytes == nullptr || length < 4)
        return false;
    *out = static_cast<int32_t>(Word(bytes));
    return true;
}

std::vector<uint8_t> YVMEncodeButtonsMode(int32_t mode)
{
    std::vector<uint8_t> bytes;
    PutWord(bytes, static_cast<uint32_t>(mode));
    return bytes;
}

bool YVMDecodeSwitch(const uint8_t* bytes, uint32_t length, bool* out)
{
    if (bytes == nullptr || length < 1)
        return false;
    *out = bytes[0] != 0;
    return true;
}

std::vector<uint8_t> YVMEncodeSwitch(bool on)
{
    return std::vector<uint8_t>{static_cast<uint8_t>(on ? 1 : 0)};
}

bool YVMDecodeOwner(const uint8_t* bytes, uint32_t length, YVMOwnerValue* out)
{
    if (bytes == nullptr || length < 8)
        return false;
    YVMOwnerValue value;
    value.owner = OwnerAt(bytes);
    // The length picks the form: 8 to 11 bytes are a plain owner, 12 to 19 are refused, and 20
    // bytes are a complete request whose number stays 0.
    if (length >= 12)
    {
        value.request = Word(bytes + 8);
        if (length < 20 ||
            (value.request != YVM_OWNER_ACQUIRE && value.request != YVM_OWNER_RELEASE &&
             value.request != YVM_OWNER_ANSWER) ||
            (value.request == YVM_OWNER_ANSWER && length < 24))
            return false;
        value.claim = OwnerAt(bytes + 12);
        if (length >= 24)
            value.number = Word(bytes + 20);
    }
    *out = value;
    return true;
}

std::vector<uint8_t> YVMEncodeOwner(const YVMOwner& owner)
{
    std::vector<uint8_t> bytes;
    PutOwner(bytes, owner);
    return bytes;
}

std::vector<uint8_t> YVMEncodeOwnerRequest(const YVMOwner& view, uint32_t request, const YVMOwner& claim,
                                           uint32_t number)
{
    std::vector<uint8_t> bytes;
    PutOwner(bytes, view);
    PutWord(bytes, request);
    PutOwner(bytes, claim);
    // An answer carries its number even when that is 0, since the decoder refuses one below 8 + 4
    // + 8 + 4 = 24 bytes.
    if (number != 0 || request == YVM_OWNER_ANSWER)
        PutWord(bytes, number);
    return bytes;
}

std::vector<uint8_t> YVMEncodeOwnerAnswer(const YVMOwner& owner, const YVMOwner& claim, uint32_t number)
{
    return YVMEncodeOwnerRequest(owner, YVM_OWNER_ANSWER, claim, number);
}

std::vector<uint8_t> YVMEncodeEventCode(uint32_t code)
{
    std::vector<uint8_t> bytes;
    PutWord(bytes, code & 0xFF);
    return bytes;
}

bool YVMDecodeEventCode(const uint8_t* bytes, uint32_t length, uint32_t* out)
{
    if (bytes == nullptr || length < 4)
        return false;
    const uint32_t code = Word(bytes) & 0xFF;
    // One comparison is enough while the codes run from 0 to this one without a gap. Only the low
    // byte counts: a word of 0x102 reads as 2, while 3 is refused.
    if (code > YVM_SETTINGS_EVENT_OWNER)
        return false;
    *out = code;
    return true;
}
