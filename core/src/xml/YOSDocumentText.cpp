#include "YOSDocumentText.h"

#include "YDKPlatform.h"

bool YOSDecodeUTF8(const char* bytes, size_t length, std::wstring& out)
{
    out.clear();
    out.reserve(length);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char* end = p + length;
    while (p < end)
    {
        // The decoder looks at as many bytes as the lead byte announces.
        const unsigned char lead = *p;
        const size_t announced = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (static_cast<size_t>(end - p) < announced)
            return false;
        uint32_t c = 0;
        const uint32_t used = YDKDecodeUTF8(p, &c);
        if (used == 0)
            return false;
        p += used;
        out.push_back(static_cast<wchar_t>(c));
    }
    return true;
}

void YOSAppendUTF8(std::string& out, wchar_t ch)
{
    uint32_t c = static_cast<uint32_t>(ch);
    if (!YOSIsScalarValue(c))
        c = 0xFFFD;
    unsigned char bytes[4];
    out.append(reinterpret_cast<const char*>(bytes), YDKEncodeUTF8(c, bytes));
}
