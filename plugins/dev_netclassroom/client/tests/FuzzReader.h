// The device fuzzers' reading of their input: bytes, big-endian numbers and
// short texts, zeros once the input runs out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace clientfuzz
{
class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_at < m_size; }
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    int16_t Short() { return static_cast<int16_t>((Byte() << 8) | Byte()); }
    int32_t Long() { return static_cast<int32_t>((uint32_t(Short() & 0xffff) << 16) | (Short() & 0xffff)); }
    std::string Text()
    {
        std::string text;
        for (size_t length = Byte() % 24; length > 0 && More(); --length)
            text += static_cast<char>(Byte());
        return text;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};
} // namespace clientfuzz
