#include "YCSDeviceMessages.h"

#include <cmath>
#include <cstring>

namespace ycsmessages
{
class Writer
{
public:
    explicit Writer(size_t size) : m_bytes(size, 0) {}
    void U32(size_t offset, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
    void F32(size_t offset, float value)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        U32(offset, bits);
    }
    void F64(size_t offset, double value)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        U32(offset, static_cast<uint32_t>(bits));
        U32(offset + 4, static_cast<uint32_t>(bits >> 32));
    }
    void Rect(size_t offset, const YOSRECT& rect)
    {
        F32(offset, rect.left);
        F32(offset + 4, rect.top);
        F32(offset + 8, rect.right);
        F32(offset + 12, rect.bottom);
    }
    void Key(size_t offset, const YCS_DEVICE& key)
    {
        U32(offset, key.productId);
        U32(offset + 4, key.deviceId);
        U32(offset + 8, key.netId);
    }
    void Pen(size_t offset, const YCS_PEN_KEY& pen)
    {
        U32(offset, pen.type);
        U32(offset + 4, pen.subId);
        U32(offset + 8, pen.value);
    }
    void Storage(size_t offset, const YCS_STORAGE_INFO& info)
    {
        U32(offset, info.present);
        U32(offset + 4, info.capacity);
        U32(offset + 8, info.used);
    }
    // Characters of 32 bits; the rest of the field stays zero.
    void Text(size_t offset, const std::wstring& text, size_t chars)
    {
        for (size_t i = 0; i < chars && i < text.size(); ++i)
            U32(offset + 4 * i, static_cast<uint32_t>(text[i]));
    }
    std::vector<uint8_t> Take() { return std::move(m_bytes); }
    uint8_t* Data() { return m_bytes.data(); }

private:
    std::vector<uint8_t> m_bytes;
};

// Reads only what the caller checked to be within the message.
class Reader
{
public:
    Reader(const uint8_t* bytes, uint32_t length) : m_pBytes(bytes), m_nLength(length) {}
    uint32_t Length() const { return m_nLength; }
    uint32_t U32(size_t offset) const
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<uint32_t>(m_pBytes[offset + i]) << (8 * i);
        return value;
    }
    float F32(size_t offset) const
    {
        const uint32_t bits = U32(offset);
        float value = 0;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    double F64(size_t offset) const
    {
        const uint64_t bits = U32(offset) | (static_cast<uint64_t>(U32(offset + 4)) << 32);
        double value = 0;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    YOSRECT Rect(size_t offset) const { return {F32(offset), F32(offset + 4), F32(offset + 8), F32(offset + 12)}; }
    YCS_DEVICE Key(size_t offset) const { return {U32(offset), U32(offset + 4), U32(offset + 8)}; }
    YCS_PEN_KEY Pen(size_t offset) const { return {U32(offset), U32(offset + 4), U32(offset + 8)}; }
    YCS_STORAGE_INFO Storage(size_t offset) const { return {U32(offset), U32(offset + 4), U32(offset + 8)}; }
    // `chars` characters from offset, up to the first zero.
    std::wstring Text(size_t offset, size_t chars) const
    {
        std::wstring text;
        for (size_t i = 0; i < chars; ++i)
        {
            const uint32_t c = U32(offset + 4 * i);
            if (c == 0)
                break;
            text.push_back(static_cast<wchar_t>(c));
        }
        return text;
    }

private:
    const uint8_t* m_pBytes;
    uint32_t m_nLength;
};

bool Finite(const YOSRECT& rect)
{
    return std::isfinite(rect.left) && std::isfinite(rect.top) && std::isfinite(rect.right) &&
           std::isfinite(rect.bottom);
}

bool Refuse(std::string* why, const char* reason)
{
    if (why != nullptr)
        *why = reason;
    return false;
}

// Sizes of the messages with counts, in 64 bits so that no count wraps.
uint64_t TextSize(uint64_t chars)
{
    return 28 + 4 * chars;
}
uint64_t StyleSize(uint64_t shapes)
{
    return YCS_MESSAGE_STYLE_SIZE + 16 * (shapes == 0 ? 1 : shapes);
}
uint64_t StrokeSize(uint64_t items)
{
    return YCS_MESSAGE_STROKE_SIZE + 8 * (items < 2 ? 1 : items);
}

std::vector<uint8_t> EncodeDevice(const YCSDeviceMessage& m)
{
    const uint32_t group = m.Group();
    const uint32_t code = m.Code();
    auto start = [&](size_t size) {
        Writer w(size);
        w.U32(0, YCS_MESSAGE_DEVICE);
        w.U32(4, m.id);
        w.Key(8, m.device);
        return w;
    };
    if (group == 1 && (code == 0 || code == 5))
    {
        Writer w = start(24);
        if (code == 0)
            w.U32(20, m.value);
        return w.Take();
    }
    if (group == 1 && (code == 1 || code == 2))
    {
        Writer w = start(TextSize(m.text.size()));
        w.U32(20, static_cast<uint32_t>(m.text.size()));
        w.Text(24, m.text, m.text.size());
        return w.Take();
    }
    if (group == 1 && code == 3)
    {
        Writer w = start(36);
        w.Data()[20] = m.connected ? 1 : 0;
        w.Storage(24, m.storage);
        return w.Take();
    }
    if (group == 1 && code == 4)
    {
        Writer w = start(40);
        w.Rect(24, m.rect);
        return w.Take();
    }
    if (group == 1 && code == 16)
    {
        Writer w = start(StyleSize(m.shapes.size()));
        w.U32(20, static_cast<uint32_t>(m.shapes.size()));
        const double matrix[6] = {m.transform.M11, m.transform.M21, m.transform.DX,
                                  m.transform.M12, m.transform.M22, m.transform.DY};
        for (int i = 0; i < 6; ++i)
            w.F64(24 + 8 * i, matrix[i]);
        w.U32(72, m.alignment);
        w.F32(76, m.maximum.width);
        w.F32(80, m.maximum.height);
        w.F32(84, m.minimum.width);
        w.F32(88, m.minimum.height);
        // The name is cut to leave room for its terminating zero.
        w.Text(92, m.styleName, YCS_MESSAGE_STYLE_NAME_CHARS - 1);
        w.U32(348, m.currentShape);
        for (size_t i = 0; i < m.shapes.size(); ++i)
            w.Rect(YCS_MESSAGE_STYLE_SIZE + 16 * i, m.shapes[i]);
        return w.Take();
    }
    if (group == 2 && code <= 2)
    {
        Writer w = start(44);
        w.U32(20, m.value);
        w.Pen(24, m.pen);
        w.F32(36, m.x);
        w.F32(40, m.y);
        return w.Take();
    }
    if (group == 2 && code == 3)
    {
        Writer w = start(24);
        w.U32(20, m.value);
        return w.Take();
    }
    return {};
}

std::vector<uint8_t> EncodePen(const YCSDeviceMessage& m)
{
    if (m.Group() != 1)
        return {};
    Writer w(24);
    w.U32(0, YCS_MESSAGE_PEN);
    w.U32(4, m.id);
    w.Pen(8, m.pen);
    w.U32(20, m.value);
    return w.Take();
}

std::vector<uint8_t> EncodeStorage(const YCSDeviceMessage& m)
{
    const uint32_t group = m.Group();
    const uint32_t code = m.Code();
    auto start = [&](size_t size) {
        Writer w(size);
        w.U32(0, YCS_MESSAGE_STORAGE);
        w.U32(4, m.id);
        w.Key(8, m.device);
        return w;
    };
    if ((group == YCS_STORAGE_GROUP_REQUEST && code <= 1) || (group == 3 && (code == 1 || code == 2)))
        return start(24).Take();
    if (group == 1 && code == 0)
    {
        Writer w = start(24);
        w.U32(20, m.value);
        return w.Take();
    }
    if (group == 1 && code == 1 && m.items.size() % 8 == 0)
    {
        const size_t count = m.items.size() / 8;
        Writer w = start(StrokeSize(count));
        w.Pen(24, m.pen);
        w.U32(36, static_cast<uint32_t>(count));
        if (!m.items.empty())
            std::memcpy(w.Data() + YCS_MESSAGE_STROKE_SIZE, m.items.data(), m.items.size());
        return w.Take();
    }
    return {};
}

bool DecodeDevice(const Reader& r, YCSDeviceMessage& m, std::string* why)
{
    const uint32_t group = m.Group();
    const uint32_t code = m.Code();
    const uint32_t length = r.Length();
    if (length < 20)
        return Refuse(why, "shorter than its device key");
    m.device = r.Key(8);
    if (group == 1 && (code == 0 || code == 5))
    {
        if (length != 24)
            return Refuse(why, "state or placement not 24 bytes");
        m.value = r.U32(20);
        return true;
    }
    if (group == 1 && (code == 1 || code == 2))
    {
        if (length < 28)
            return Refuse(why, "text shorter than 28 bytes");
        const uint32_t chars = r.U32(20);
        if (TextSize(chars) != length)
            return Refuse(why, "text length does not match the size");
        if (r.U32(length - 4) != 0)
            return Refuse(why, "text without terminating zero");
        m.text = r.Text(24, chars);
        return true;
    }
    if (group == 1 && code == 3)
    {
        if (length != 36)
            return Refuse(why, "connection not 36 bytes");
        m.connected = r.U32(20) & 0xFF;
        m.storage = r.Storage(24);
        return true;
    }
    if (group == 1 && code == 4)
    {
        if (length != 40)
            return Refuse(why, "shape not 40 bytes");
        m.rect = r.Rect(24);
        if (!Finite(m.rect))
            return Refuse(why, "shape not finite");
        return true;
    }
    if (group == 1 && code == 16)
    {
        if (length < YCS_MESSAGE_STYLE_SIZE)
            return Refuse(why, "mounting style shorter than 352 bytes");
        const uint32_t count = r.U32(20);
        if (StyleSize(count) != length)
            return Refuse(why, "mounting style count does not match the size");
        bool terminated = false;
        for (uint32_t i = 0; i < YCS_MESSAGE_STYLE_NAME_CHARS && !terminated; ++i)
            terminated = r.U32(92 + 4 * i) == 0;
        if (!terminated)
            return Refuse(why, "mounting style name without terminating zero");
        double matrix[6];
        for (int i = 0; i < 6; ++i)
            matrix[i] = r.F64(24 + 8 * i);
        m.transform = {matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]};
        m.alignment = r.U32(72);
        m.maximum = {r.F32(76), r.F32(80)};
        m.minimum = {r.F32(84), r.F32(88)};
        m.styleName = r.Text(92, YCS_MESSAGE_STYLE_NAME_CHARS);
        m.currentShape = r.U32(348);
        m.shapes.clear();
        for (uint32_t i = 0; i < count; ++i)
        {
            m.shapes.push_back(r.Rect(YCS_MESSAGE_STYLE_SIZE + 16 * i));
            if (!Finite(m.shapes.back()))
                return Refuse(why, "surface shape not finite");
        }
        for (double value : matrix)
            if (!std::isfinite(value))
                return Refuse(why, "transform not finite");
        return true;
    }
    if (group == 2 && code <= 2)
    {
        if (length != 44)
            return Refuse(why, "point not 44 bytes");
        m.value = r.U32(20);
        m.pen = r.Pen(24);
        m.x = r.F32(36);
        m.y = r.F32(40);
        if (!std::isfinite(m.x) || !std::isfinite(m.y))
            return Refuse(why, "point not finite");
        return true;
    }
    if (group == 2 && code == 3)
    {
        if (length != 24)
            return Refuse(why, "button not 24 bytes");
        m.value = r.U32(20);
        return true;
    }
    return Refuse(why, "no such device message");
}

bool DecodeStorage(const Reader& r, YCSDeviceMessage& m, std::string* why)
{
    const uint32_t group = m.Group();
    const uint32_t code = m.Code();
    const uint32_t length = r.Length();
    if (length < 20)
        return Refuse(why, "shorter than its device key");
    m.device = r.Key(8);
    if ((group == YCS_STORAGE_GROUP_REQUEST && code <= 1) || (group == 3 && (code == 1 || code == 2)) ||
        (group == 1 && code == 0))
    {
        if (length != 24)
            return Refuse(why, "storage message not 24 bytes");
        m.value = r.U32(20);
        return true;
    }
    if (group == 1 && code == 1)
    {
        if (length < YCS_MESSAGE_STROKE_SIZE + 8)
            return Refuse(why, "storage stroke shorter than 48 bytes");
        const uint32_t count = r.U32(36);
        if (StrokeSize(count) != length)
            return Refuse(why, "storage stroke count does not match the size");
        m.pen = r.Pen(24);
        m.items.resize(8 * static_cast<size_t>(count));
        for (size_t i = 0; i < m.items.size(); i += 4)
        {
            const uint32_t word = r.U32(YCS_MESSAGE_STROKE_SIZE + i);
            std::memcpy(&m.items[i], &word, 4);
        }
        return true;
    }
    return Refuse(why, "no such storage message");
}
} // namespace ycsmessages

std::vector<uint8_t> YCSEncodeTable(const std::vector<YCSTableEntry>& entries)
{
    // An empty table still carries one entry's room.
    const size_t slots = entries.empty() ? 1 : entries.size();
    ycsmessages::Writer w(4 + YCS_MESSAGE_TABLE_ENTRY_SIZE * slots);
    w.U32(0, static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const size_t at = 4 + YCS_MESSAGE_TABLE_ENTRY_SIZE * i;
        w.Key(at, entries[i].key);
        w.U32(at + 12, entries[i].flags);
        w.Storage(at + 16, entries[i].storage);
    }
    return w.Take();
}

bool YCSDecodeTable(const uint8_t* bytes, uint32_t length, std::vector<YCSTableEntry>& entries)
{
    entries.clear();
    if (bytes == nullptr || length < 4)
        return false;
    const ycsmessages::Reader r(bytes, length);
    const uint64_t count = r.U32(0);
    const uint64_t expected = 4 + static_cast<uint64_t>(YCS_MESSAGE_TABLE_ENTRY_SIZE) * (count == 0 ? 1 : count);
    if (expected != length)
        return false;
    for (uint64_t i = 0; i < count; ++i)
    {
        const size_t at = 4 + YCS_MESSAGE_TABLE_ENTRY_SIZE * i;
        entries.push_back({r.Key(at), r.U32(at + 12), r.Storage(at + 16)});
    }
    return true;
}

std::vector<uint8_t> YCSEncodeMessage(const YCSDeviceMessage& message)
{
    switch (message.kind)
    {
    case YCS_MESSAGE_DEVICE:
        return ycsmessages::EncodeDevice(message);
    case YCS_MESSAGE_PEN:
        return ycsmessages::EncodePen(message);
    case YCS_MESSAGE_STORAGE:
        return ycsmessages::EncodeStorage(message);
    default:
        return {};
    }
}

bool YCSDecodeMessage(const uint8_t* bytes, uint32_t length, YCSDeviceMessage& message, std::string* why)
{
    message = YCSDeviceMessage();
    if (bytes == nullptr || length < 8)
        return ycsmessages::Refuse(why, "shorter than its kind and id");
    const ycsmessages::Reader r(bytes, length);
    message.kind = r.U32(0);
    message.id = r.U32(4);
    switch (message.kind)
    {
    case YCS_MESSAGE_DEVICE:
        return ycsmessages::DecodeDevice(r, message, why);
    case YCS_MESSAGE_PEN:
        if (message.Group() != 1)
            return ycsmessages::Refuse(why, "no such pen message");
        if (length != 24)
            return ycsmessages::Refuse(why, "pen message not 24 bytes");
        message.pen = r.Pen(8);
        message.value = r.U32(20);
        return true;
    case YCS_MESSAGE_STORAGE:
        return ycsmessages::DecodeStorage(r, message, why);
    default:
        return ycsmessages::Refuse(why, "no such kind");
    }
}
