#include "YOSDocumentText.h"

bool YOSDecodeUTF8(const char* bytes, size_t length, std::wstring& out)
{
    out.clear();
    out.reserve(length);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char* end = p + length;
    while (p < end)
    {
        const uint32_t lead = *p++;
        if (lead < 0x80)
        {
            out.push_back(static_cast<wchar_t>(lead));
            continue;
        }
        uint32_t c;
        int more;
        uint32_t minimum;
        if (lead >= 0xC2 && lead <= 0xDF)
        {
            c = lead & 0x1F;
            more = 1;
            minimum = 0x80;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            c = lead & 0x0F;
            more = 2;
            minimum = 0x800;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            c = lead & 0x07;
            more = 3;
            minimum = 0x10000;
        }
        else
            return false;
        if (end - p < more)
            return false;
        for (int i = 0; i < more; ++i)
        {
            const uint32_t next = *p++;
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        if (c < minimum || !YOSIsScalarValue(c))
            return false;
        out.push_back(static_cast<wchar_t>(c));
    }
    return true;
}

void YOSAppendUTF8(std::string& out, wchar_t ch)
{
    uint32_t c = static_cast<uint32_t>(ch);
    if (!YOSIsScalarValue(c))
        c = 0xFFFD;
    if (c < 0x80)
        out.push_back(static_cast<char>(c));
    else if (c < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else if (c < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::wstring YOSDecodeUTF16(const char16_t* units, size_t count)
{
    std::wstring out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
        {
            const uint32_t low = units[++i];
            out.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
        }
        else
            out.push_back(static_cast<wchar_t>(unit));
    }
    return out;
}
