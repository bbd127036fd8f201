#include "YNSServicePacket.h"

#include <utility>

namespace
{
void PutU32(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

void PutU16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}

uint32_t GetU32(const uint8_t* at)
{
    return (static_cast<uint32_t>(at[0]) << 24) | (static_cast<uint32_t>(at[1]) << 16) |
           (static_cast<uint32_t>(at[2]) << 8) | at[3];
}

uint16_t GetU16(const uint8_t* at)
{
    return static_cast<uint16_t>((at[0] << 8) | at[1]);
}

// The name as UTF-16 units, at most YNS_PACKET_NAME_UNITS of them.
std::vector<uint16_t> NameUnits(const wchar_t* name)
{
    std::vector<uint16_t> units;
    for (const wchar_t* p = name; p != nullptr && *p != 0; ++p)
    {
        uint32_t c = static_cast<uint32_t>(*p);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c >= 0x10000)
        {
            if (units.size() + 2 > YNS_PACKET_NAME_UNITS)
                break;
            c -= 0x10000;
            units.push_back(static_cast<uint16_t>(0xD800 + (c >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 + (c & 0x3FF)));
        }
        else
        {
            if (units.size() + 1 > YNS_PACKET_NAME_UNITS)
                break;
            units.push_back(static_cast<uint16_t>(c));
        }
    }
    return units;
}

// The name field's units up to its 0 unit; false without one, with a
// non-zero byte after it, or with an unpaired surrogate.
bool DecodeName(const uint8_t* field, std::wstring* name)
{
    size_t end = 0;
    while (end < YNS_PACKET_NAME_SIZE / 2 && GetU16(field + 2 * end) != 0)
        ++end;
    if (end == YNS_PACKET_NAME_SIZE / 2)
        return false;
    for (size_t i = 2 * end; i < YNS_PACKET_NAME_SIZE; ++i)
        if (field[i] != 0)
            return false;
    std::wstring text;
    for (size_t i = 0; i < end; ++i)
    {
        const uint16_t unit = GetU16(field + 2 * i);
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            return false;
        if (unit >= 0xD800 && unit <= 0xDBFF)
        {
            const uint16_t low = i + 1 < end ? GetU16(field + 2 * (i + 1)) : 0;
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            text.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800u) << 10) + (low - 0xDC00u)));
            ++i;
        }
        else
        {
            text.push_back(static_cast<wchar_t>(unit));
        }
    }
    name->swap(text);
    return true;
}
} // namespace

std::vector<uint8_t> YNSEncodePacket(const YOSGUID& type, uint32_t id, const wchar_t* name, const uint8_t* data,
                                     size_t size)
{
    if (data == nullptr)
        size = 0;
    std::vector<uint8_t> packet(YNS_PACKET_HEADER_SIZE + (size == 0 ? 1 : size), 0);
    uint8_t* p = packet.data();
    PutU32(p, YNS_PACKET_VERSION);
    PutU32(p + 4, static_cast<uint32_t>(packet.size()));
    PutU32(p + 8, type.Data1);
    PutU16(p + 12, type.Data2);
    PutU16(p + 14, type.Data3);
    for (size_t i = 0; i < 8; ++i)
        p[16 + i] = type.Data4[i];
    PutU32(p + 24, id);
    const std::vector<uint16_t> units = NameUnits(name);
    for (size_t i = 0; i < units.size(); ++i)
        PutU16(p + YNS_PACKET_NAME_OFFSET + 2 * i, units[i]);
    PutU32(p + 540, static_cast<uint32_t>(size));
    for (size_t i = 0; i < size; ++i)
        p[YNS_PACKET_HEADER_SIZE + i] = data[i];
    return packet;
}

bool YNSDecodePacket(const uint8_t* bytes, size_t size, YNS_SERVICE_PACKET* out)
{
    if (bytes == nullptr || size <= YNS_PACKET_HEADER_SIZE)
        return false;
    if (GetU32(bytes) != YNS_PACKET_VERSION || GetU32(bytes + 4) != size)
        return false;
    // In 64 bits: a length near 2^32 must not wrap onto the datagram's size.
    const uint64_t dataLength = GetU32(bytes + 540);
    if (dataLength == 0)
    {
        if (size != YNS_PACKET_HEADER_SIZE + 1 || bytes[YNS_PACKET_HEADER_SIZE] != 0)
            return false;
    }
    else if (YNS_PACKET_HEADER_SIZE + dataLength != size)
    {
        return false;
    }
    YNS_SERVICE_PACKET packet;
    if (!DecodeName(bytes + YNS_PACKET_NAME_OFFSET, &packet.name))
        return false;
    packet.type.Data1 = GetU32(bytes + 8);
    packet.type.Data2 = GetU16(bytes + 12);
    packet.type.Data3 = GetU16(bytes + 14);
    for (size_t i = 0; i < 8; ++i)
        packet.type.Data4[i] = bytes[16 + i];
    packet.id = GetU32(bytes + 24);
    packet.data.assign(bytes + YNS_PACKET_HEADER_SIZE, bytes + YNS_PACKET_HEADER_SIZE + dataLength);
    *out = std::move(packet);
    return true;
}
