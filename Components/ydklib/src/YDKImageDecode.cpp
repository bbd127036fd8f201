#include "YDKImageDecode.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

#include "YDKGlobals.h"
#include "YOSIO.h"

namespace
{
// Nested images (a QuickTime image's data, an icon's large picture) are
// decoded through this same path, at most this deep.
constexpr int kYDKMaxImageNesting = 2;
// Large reads: every write to a loader costs a pass through its progressive
// decoder.
constexpr uint32_t kYDKImageChunk = 64 * 1024;

std::wstring YDKImageText(const wchar_t* format, ...)
{
    wchar_t text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vswprintf(text, sizeof(text) / sizeof(text[0]), format, arguments);
    va_end(arguments);
    return text;
}

uint32_t YDKLe16(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
}
uint32_t YDKLe32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint32_t YDKBe32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Every refusal goes out through here: one line, under one function name.
void YDKLogImageRefusal(const std::string& format, const std::wstring& why)
{
    const std::wstring name(format.begin(), format.end());
    YDK_LOG(YOS_LOG_ERROR, nullptr, L"Image (%ls) refused: %ls", name.empty() ? L"?" : name.c_str(), why.c_str());
}

bool YDKWithinPixelBudget(uint64_t width, uint64_t height)
{
    return width <= YDK_MAX_IMAGE_SIDE && height <= YDK_MAX_IMAGE_SIDE && width * height <= YDK_MAX_IMAGE_PIXELS;
}

// What the head of a file says before a decoder may see it.
struct YDKImageHead
{
    enum Kind
    {
        kAccept,
        kRefuse,
        kMore
    };
    Kind kind = kAccept;
    uint64_t needed = 0;  // kMore: the bytes it takes to decide
    std::wstring why;     // kRefuse: why; kMore: what those bytes are to hold
    bool claimed = false; // kMore: the head says something lies there
};

YDKImageHead HeadAccept()
{
    return YDKImageHead();
}
YDKImageHead HeadRefuse(const std::wstring& why)
{
    return YDKImageHead{YDKImageHead::kRefuse, 0, why};
}
// A head too short to judge: the decoder refuses a whole file this short.
YDKImageHead HeadShort(bool complete, uint64_t needed)
{
    return complete ? HeadAccept() : YDKImageHead{YDKImageHead::kMore, needed, L"its header"};
}
// Something said to lie at byte `needed`: refused when the file ends before.
YDKImageHead HeadClaim(bool complete, size_t count, uint64_t needed, const std::wstring& claim)
{
    if (!complete)
        return YDKImageHead{YDKImageHead::kMore, needed, claim, true};
    return HeadRefuse(claim + YDKImageText(L", beyond its %zu bytes", count));
}

// The BMP decoder sets aside the info header's size, then everything up to
// the pixels' offset, before it sees whether the file holds them.
YDKImageHead JudgeBmp(const uint8_t* bytes, size_t count, bool complete)
{
    if (count < 18)
        return HeadShort(complete, 18);
    if (bytes[0] != 'B' || bytes[1] != 'M')
        return HeadAccept();
    const uint32_t header = YDKLe32(bytes + 14);
    if (header > 124)
        return HeadRefuse(
            YDKImageText(L"its info header claims %u bytes, more than the largest known (124)", header));
    const uint32_t offset = YDKLe32(bytes + 10);
    if (offset > count)
        return HeadClaim(complete, count, offset, YDKImageText(L"its pixels are said to start at byte %u", offset));
    return HeadAccept();
}

// The icon decoder sets aside everything up to the chosen entry's offset,
// then its info header and the palette that header claims.
YDKImageHead JudgeIco(const uint8_t* bytes, size_t count, bool complete)
{
    if (count < 6)
        return HeadShort(complete, 6);
    if (bytes[0] != 0 || bytes[1] != 0 || (bytes[2] != 1 && bytes[2] != 2) || bytes[3] != 0)
        return HeadAccept();
    const uint32_t entries = YDKLe16(bytes + 4);
    const uint64_t directory = 6 + uint64_t(entries) * 16;
    if (count < directory)
        return HeadShort(complete, directory);
    uint32_t furthest = 0;
    for (uint32_t i = 0; i < entries; ++i)
        furthest = std::max(furthest, YDKLe32(bytes + 6 + size_t(i) * 16 + 12));
    if (furthest > count)
        return HeadClaim(complete, count, furthest,
                         YDKImageText(L"an icon's pixels are said to start at byte %u", furthest));
    for (uint32_t i = 0; i < entries; ++i)
    {
        const uint64_t offset = YDKLe32(bytes + 6 + size_t(i) * 16 + 12);
        if (offset + 40 > count)
        {
            if (!complete)
                return HeadShort(false, offset + 40);
            continue;
        }
        const uint32_t colours = YDKLe32(bytes + offset + 32);
        const uint64_t palette = offset + 40 + uint64_t(colours) * 4;
        if (palette > count)
            return HeadClaim(complete, count, palette, YDKImageText(L"an icon's palette of %u colours", colours));
    }
    return HeadAccept();
}

// An animated cursor's frames are icons, each decoded from an "icon" chunk
// by an icon decoder of the cursor decoder's own. Which bytes that decoder
// takes for the next chunk depends on how it steps over chunks (over the
// data of those it does not know it does not step), so every "icon" mark of
// the file is judged as the start of a frame, with what follows it up to
// the chunk's end or the file's.
YDKImageHead JudgeAni(const uint8_t* bytes, size_t count, bool complete)
{
    if (count < 12)
        return HeadShort(complete, 12);
    if (std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "ACON", 4) != 0)
        return HeadAccept();
    // Frames may follow to the end.
    if (!complete)
        return YDKImageHead{YDKImageHead::kMore, count + 1, L"its frames"};
    for (size_t at = 12; at + 8 <= count;)
    {
        const void* mark = ::memmem(bytes + at, count - at, "icon", 4);
        if (mark == nullptr)
            break;
        at = size_t(static_cast<const uint8_t*>(mark) - bytes);
        if (at + 8 > count)
            break;
        const size_t start = at + 8;
        const size_t have = size_t(std::min<uint64_t>(YDKLe32(bytes + at + 4), count - start));
        const YDKImageHead frame = JudgeIco(bytes + start, have, true);
        if (frame.kind == YDKImageHead::kRefuse)
            return HeadRefuse(L"a frame: " + frame.why);
        at += 4;
    }
    return HeadAccept();
}

bool YDKIsBlank(uint8_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// XPM: the decoder sets aside the colours the values string claims, then
// the pixels, before it reads either. The values string is found as the
// decoder finds it: after the word "XPM", the first "{" and the first
// quotation mark outside comments.
YDKImageHead JudgeXpm(const uint8_t* bytes, size_t count, bool complete)
{
    const YDKImageHead waiting = complete ? HeadAccept() : YDKImageHead{YDKImageHead::kMore, count + 1, L"its values"};
    size_t at = 0;
    for (;;)
    {
        while (at < count && YDKIsBlank(bytes[at]))
            ++at;
        if (at >= count)
            return waiting;
        const size_t start = at;
        // Words of at most 1023 characters, as the decoder reads them.
        while (at < count && !YDKIsBlank(bytes[at]) && at - start < 1023)
            ++at;
        if (at >= count && !complete)
            return waiting;
        // The decoder compares each word as a C string: "XPM" and a NUL
        // with anything after it is its header's word too.
        const void* nul = std::memchr(bytes + start, 0, at - start);
        const size_t length = nul != nullptr ? size_t(static_cast<const uint8_t*>(nul) - (bytes + start)) : at - start;
        if (length == 3 && std::memcmp(bytes + start, "XPM", 3) == 0)
            break;
    }
    // A character, skipping comments; a slash not opening one takes the
    // character after it along.
    const auto seek = [&](char wanted) {
        while (at < count)
        {
            const uint8_t c = bytes[at++];
            if (c != uint8_t(wanted) && c == '/')
            {
                if (at >= count)
                    return false;
                if (bytes[at++] == '*')
                {
                    int before = -1, now = -1;
                    do
                    {
                        before = now;
                        if (at >= count)
                            return false;
                        now = bytes[at++];
                    } while (!(before == '*' && now == '/'));
                }
            }
            else if (c == uint8_t(wanted))
                return true;
        }
        return false;
    };
    if (!seek('{') || !seek('"'))
        return waiting;
    const uint8_t* end = static_cast<const uint8_t*>(std::memchr(bytes + at, '"', count - at));
    if (end == nullptr)
        return waiting;
    const std::string values(reinterpret_cast<const char*>(bytes + at), size_t(end - (bytes + at)));
    int width = 0, height = 0, colours = 0, characters = 0, x = 0, y = 0;
    const int items =
        std::sscanf(values.c_str(), "%d %d %d %d %d %d", &width, &height, &colours, &characters, &x, &y);
    // What the decoder refuses by itself.
    if ((items != 4 && items != 6) || width <= 0 || height <= 0 || characters <= 0 || characters >= 32 ||
        colours <= 0 || colours >= INT_MAX / (characters + 1))
        return HeadAccept();
    if (!YDKWithinPixelBudget(uint64_t(width), uint64_t(height)))
        return HeadRefuse(YDKImageText(L"it claims %d x %d pixels", width, height));
    // Each colour is a string of its own, quotation marks and all.
    const uint64_t needed = uint64_t(end - bytes) + 1 + uint64_t(colours) * 2;
    if (needed > count)
        return HeadClaim(complete, count, needed, YDKImageText(L"its %d colours", colours));
    return HeadAccept();
}

// XBM: the decoder sets aside the bits the sizes claim when it meets the
// bits' declaration, before it reads them. Lines are read as the decoder
// reads them (at most 254 characters; a longer one ends the decoding).
YDKImageHead JudgeXbm(const uint8_t* bytes, size_t count, bool complete)
{
    const YDKImageHead waiting = complete ? HeadAccept() : YDKImageHead{YDKImageHead::kMore, count + 1, L"its sizes"};
    size_t at = 0;
    uint32_t width = 0, height = 0;
    for (;;)
    {
        if (at >= count)
            return waiting;
        size_t end = at;
        while (end < count && end - at < 254 && bytes[end] != '\n')
            ++end;
        if (end < count && end - at < 254)
            ++end;
        else if (end >= count && !complete)
            return waiting;
        const std::string line(reinterpret_cast<const char*>(bytes + at), end - at);
        at = end;
        if (std::strlen(line.c_str()) == 254)
            return HeadAccept();
        char name[256];
        int value = 0;
        if (std::sscanf(line.c_str(), "#define %255s %d", name, &value) == 2)
        {
            const char* type = std::strrchr(name, '_');
            type = type != nullptr ? type + 1 : name;
            if ((std::strcmp(type, "width") == 0 || std::strcmp(type, "height") == 0) && value <= 0)
                return HeadAccept();
            if (std::strcmp(type, "width") == 0)
                width = uint32_t(value);
            if (std::strcmp(type, "height") == 0)
                height = uint32_t(value);
            continue;
        }
        bool shorts = false;
        if (std::sscanf(line.c_str(), "static short %255s = {", name) == 1)
            shorts = true;
        else if (std::sscanf(line.c_str(), "static const unsigned char %255s = {", name) != 1 &&
                 std::sscanf(line.c_str(), "static unsigned char %255s = {", name) != 1 &&
                 std::sscanf(line.c_str(), "static const char %255s = {", name) != 1 &&
                 std::sscanf(line.c_str(), "static char %255s = {", name) != 1)
            continue;
        const char* type = std::strrchr(name, '_');
        type = type != nullptr ? type + 1 : name;
        if (std::strcmp(type, "bits[]") != 0)
            continue;
        if (width == 0 || height == 0)
            return HeadAccept();
        if (!YDKWithinPixelBudget(width, height))
            return HeadRefuse(YDKImageText(L"it claims %u x %u pixels", width, height));
        const uint64_t padding = shorts && (width % 16) != 0 && (width % 16) < 9 ? 1 : 0;
        const uint64_t bits = ((uint64_t(width) + 7) / 8 + padding) * height;
        // Each byte of bits takes a character of text at least.
        if (at + bits > count)
            return HeadClaim(complete, count, at + bits, YDKImageText(L"its %llu bytes of bits", (unsigned long long)bits));
        return HeadAccept();
    }
}

YDKImageHead JudgeHead(const std::string& format, const uint8_t* bytes, size_t count, bool complete)
{
    if (format == "bmp")
        return JudgeBmp(bytes, count, complete);
    if (format == "ico")
        return JudgeIco(bytes, count, complete);
    if (format == "ani")
        return JudgeAni(bytes, count, complete);
    if (format == "xpm")
        return JudgeXpm(bytes, count, complete);
    if (format == "xbm")
        return JudgeXbm(bytes, count, complete);
    return HeadAccept();
}

bool StartsWith(const uint8_t* bytes, size_t count, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return count >= length && std::memcmp(bytes, prefix, length) == 0;
}

// The format of nested image data, for the formats whose decoders are
// checked here or take no unchecked size; empty leaves the choice to
// gdk-pixbuf's own look at the bytes. The formats judged above are known
// by the same marks gdk-pixbuf knows them by.
std::string SniffImageFormat(const uint8_t* bytes, size_t count)
{
    if (StartsWith(bytes, count, "\x89PNG\r\n\x1a\n"))
        return "png";
    if (StartsWith(bytes, count, "\xFF\xD8\xFF"))
        return "jpeg";
    if (StartsWith(bytes, count, "GIF8"))
        return "gif";
    if (StartsWith(bytes, count, "BM"))
        return "bmp";
    if (StartsWith(bytes, count, "icns"))
        return "icns";
    if (count >= 12 && StartsWith(bytes, count, "RIFF") && std::memcmp(bytes + 8, "ACON", 4) == 0)
        return "ani";
    if (count >= 8 && (std::memcmp(bytes + 4, "idsc", 4) == 0 || std::memcmp(bytes + 4, "idat", 4) == 0))
        return "qtif";
    if (count >= 6 && bytes[0] == 0 && bytes[1] == 0 && (bytes[2] == 1 || bytes[2] == 2) && bytes[3] == 0 &&
        bytes[4] != 0 && bytes[5] == 0)
        return "ico";
    if (StartsWith(bytes, count, "/* XPM */"))
        return "xpm";
    if (StartsWith(bytes, count, "#define ") || StartsWith(bytes, count, "/*"))
        return "xbm";
    return std::string();
}

class YDKCheckedDecode
{
public:
    // known: the size of the whole file when the caller knows it, else 0.
    YDKCheckedDecode(const std::string& format, int depth, uint64_t known)
        : m_format(format), m_nDepth(depth), m_nKnown(known)
    {
    }
    ~YDKCheckedDecode()
    {
        if (m_pLoader != nullptr)
        {
            if (!m_bClosed)
                gdk_pixbuf_loader_close(m_pLoader, nullptr);
            g_object_unref(m_pLoader);
        }
    }
    YDKCheckedDecode(const YDKCheckedDecode&) = delete;
    YDKCheckedDecode& operator=(const YDKCheckedDecode&) = delete;

    // False once the image is refused or fails: nothing more is wanted.
    // last: nothing follows these bytes.
    bool Write(const uint8_t* bytes, size_t count, bool last)
    {
        if (m_bFailed)
            return false;
        if (m_bDecided)
            return _Give(bytes, count);
        m_held.insert(m_held.end(), bytes, bytes + count);
        m_bComplete = last;
        return _Judge(last);
    }

    GdkPixbuf* Finish()
    {
        if (!m_bFailed && !m_bDecided)
        {
            if (!m_bComplete)
            {
                m_bComplete = true;
                _Judge(true);
            }
            if (_IsWholeFileFormat() && !m_bFailed)
                return _FinishWholeFile();
        }
        if (m_bFailed || m_pLoader == nullptr)
            return nullptr;
        GError* error = nullptr;
        const bool closed = gdk_pixbuf_loader_close(m_pLoader, &error) != FALSE;
        m_bClosed = true;
        g_clear_error(&error);
        GdkPixbuf* pixbuf = closed && !m_bTooLarge ? gdk_pixbuf_loader_get_pixbuf(m_pLoader) : nullptr;
        return pixbuf != nullptr ? GDK_PIXBUF(g_object_ref(pixbuf)) : nullptr;
    }

private:
    bool _Refuse(const std::wstring& why)
    {
        m_bFailed = true;
        YDKLogImageRefusal(m_format, why);
        return false;
    }

    bool _IsWholeFileFormat() const { return m_format == "qtif" || m_format == "icns"; }

    bool _Judge(bool complete)
    {
        if (m_format.empty() && !m_bSniffed)
        {
            if (!complete && m_held.size() < 16)
                return true;
            m_format = SniffImageFormat(m_held.data(), m_held.size());
            m_bSniffed = true;
        }
        if (m_nDepth > kYDKMaxImageNesting)
            return _Refuse(L"an image nested deeper than two");
        if (_IsWholeFileFormat())
        {
            if (m_held.size() > YDK_MAX_IMAGE_HEAD)
                return _Refuse(YDKImageText(L"the file passes the %u MiB held before decoding",
                                            unsigned(YDK_MAX_IMAGE_HEAD >> 20)));
            return true;
        }
        const YDKImageHead head = JudgeHead(m_format, m_held.data(), m_held.size(), complete);
        switch (head.kind)
        {
        case YDKImageHead::kRefuse:
            return _Refuse(head.why);
        case YDKImageHead::kMore:
            // Refused either way: beyond the file, or too far into it.
            if (head.claimed && m_nKnown != 0 && head.needed > m_nKnown)
                return _Refuse(head.why + YDKImageText(L", beyond its %llu bytes", (unsigned long long)m_nKnown));
            if (head.needed > YDK_MAX_IMAGE_HEAD)
                return _Refuse(head.why + YDKImageText(L", past the %u MiB held before decoding",
                                                       unsigned(YDK_MAX_IMAGE_HEAD >> 20)));
            return true;
        case YDKImageHead::kAccept:
            break;
        }
        m_bDecided = true;
        std::vector<uint8_t> held;
        held.swap(m_held);
        return held.empty() || _Give(held.data(), held.size());
    }

    static void _OnSizePrepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data)
    {
        if (width >= 0 && height >= 0 && YDKWithinPixelBudget(uint64_t(width), uint64_t(height)))
            return;
        YDKCheckedDecode* decode = static_cast<YDKCheckedDecode*>(data);
        if (!decode->m_bTooLarge)
            YDKLogImageRefusal(decode->m_format,
                               YDKImageText(L"%d x %d pixels, more than %llu or a side over %u", width, height,
                                            (unsigned long long)YDK_MAX_IMAGE_PIXELS, unsigned(YDK_MAX_IMAGE_SIDE)));
        decode->m_bTooLarge = true;
        // A size of 0 makes gdk-pixbuf's decoders give up before they
        // set the pixels aside.
        gdk_pixbuf_loader_set_size(loader, 0, 0);
    }

    bool _Give(const uint8_t* bytes, size_t count)
    {
        if (m_pLoader == nullptr)
        {
            GError* error = nullptr;
            m_pLoader = m_format.empty() ? gdk_pixbuf_loader_new()
                                         : gdk_pixbuf_loader_new_with_type(m_format.c_str(), &error);
            g_clear_error(&error);
            if (m_pLoader == nullptr)
            {
                m_bFailed = true;
                return false;
            }
            g_signal_connect(m_pLoader, "size-prepared", G_CALLBACK(&YDKCheckedDecode::_OnSizePrepared), this);
        }
        while (count > 0)
        {
            const size_t piece = std::min<size_t>(count, G_MAXUINT32 / 2);
            GError* error = nullptr;
            const bool written = gdk_pixbuf_loader_write(m_pLoader, bytes, piece, &error) != FALSE;
            g_clear_error(&error);
            if (!written || m_bTooLarge)
            {
                m_bFailed = true;
                return false;
            }
            bytes += piece;
            count -= piece;
        }
        return true;
    }

    GdkPixbuf* _Nested(const uint8_t* bytes, size_t count)
    {
        YDKCheckedDecode inner(SniffImageFormat(bytes, count), m_nDepth + 1, count);
        if (!inner.Write(bytes, count, true))
            return nullptr;
        return inner.Finish();
    }

    // QuickTime images: the first image data atom, decoded as what it is.
    GdkPixbuf* _FinishQuickTime()
    {
        const uint8_t* bytes = m_held.data();
        const size_t count = m_held.size();
        uint64_t at = 0;
        for (int atoms = 0; atoms < 64; ++atoms)
        {
            if (at + 8 > count)
                break;
            const uint32_t length = YDKBe32(bytes + at);
            if (length < 8)
            {
                _Refuse(YDKImageText(L"an atom of %u bytes, shorter than its header", length));
                return nullptr;
            }
            if (std::memcmp(bytes + at + 4, "idat", 4) == 0)
            {
                const uint64_t start = at + 8;
                GdkPixbuf* pixbuf = _Nested(bytes + start, size_t(std::min<uint64_t>(length - 8, count - start)));
                m_bFailed = pixbuf == nullptr;
                return pixbuf;
            }
            at += length;
        }
        _Refuse(L"no image data atom among its first 64");
        return nullptr;
    }

    // Mac OS icons: the large picture (the last of them) is an image of its
    // own, decoded as what it is; without it, or when it does not decode,
    // the icon decoder takes the small ones.
    GdkPixbuf* _FinishIcons()
    {
        uint8_t* bytes = m_held.data();
        const size_t count = m_held.size();
        if (count < 8 || std::memcmp(bytes, "icns", 4) != 0 || YDKBe32(bytes + 4) > count ||
            YDKBe32(bytes + 4) < 8)
            return _FeedHeld();
        const uint32_t total = YDKBe32(bytes + 4);
        std::vector<uint32_t> pictures;
        for (uint32_t at = 8; at < total && total - at >= 8;)
        {
            const uint32_t length = YDKBe32(bytes + at + 4);
            if (length > total - at)
                break;
            if (length < 8)
            {
                _Refuse(YDKImageText(L"a block of %u bytes, shorter than its header", length));
                return nullptr;
            }
            if (std::memcmp(bytes + at, "ic08", 4) == 0 || std::memcmp(bytes + at, "ic09", 4) == 0)
                pictures.push_back(at);
            at += length;
        }
        if (!pictures.empty())
        {
            const uint32_t at = pictures.back();
            if (GdkPixbuf* pixbuf = _Nested(bytes + at + 8, YDKBe32(bytes + at + 4) - 8))
                return pixbuf;
            for (uint32_t picture : pictures)
                std::memcpy(bytes + picture, "none", 4);
        }
        return _FeedHeld();
    }

    GdkPixbuf* _FeedHeld()
    {
        m_bDecided = true;
        std::vector<uint8_t> held;
        held.swap(m_held);
        if (!held.empty() && !_Give(held.data(), held.size()))
            return nullptr;
        return Finish();
    }

    GdkPixbuf* _FinishWholeFile()
    {
        if (m_nDepth > kYDKMaxImageNesting)
        {
            _Refuse(L"an image nested deeper than two");
            return nullptr;
        }
        return m_format == "qtif" ? _FinishQuickTime() : _FinishIcons();
    }

    std::string m_format;
    int m_nDepth;
    uint64_t m_nKnown;
    bool m_bComplete = false;
    bool m_bSniffed = false;
    bool m_bDecided = false;
    bool m_bFailed = false;
    bool m_bTooLarge = false;
    bool m_bClosed = false;
    std::vector<uint8_t> m_held;
    GdkPixbufLoader* m_pLoader = nullptr;
};
} // namespace

GdkPixbuf* YDKDecodePixbuf(const std::string& format, YOSIO* stream)
{
    if (stream == nullptr)
        return nullptr;
    // The size the stream says is left names a refusal better; the bytes
    // read decide.
    uint32_t size = 0, position = 0;
    const uint64_t known =
        stream->GetSize(&size) && stream->GetPosition(&position) && position < size ? size - position : 0;
    YDKCheckedDecode decode(format, 0, known);
    std::vector<uint8_t> buffer(kYDKImageChunk);
    for (;;)
    {
        uint32_t count = 0;
        if (!stream->Read(buffer.data(), 1, kYDKImageChunk, &count) || count == 0)
            break;
        if (!decode.Write(buffer.data(), count, false))
            return nullptr;
    }
    return decode.Finish();
}

GdkPixbuf* YDKDecodePixbuf(const std::string& format, const void* bytes, size_t size)
{
    if (bytes == nullptr && size > 0)
        return nullptr;
    YDKCheckedDecode decode(format, 0, size);
    if (size > 0 && !decode.Write(static_cast<const uint8_t*>(bytes), size, true))
        return nullptr;
    return decode.Finish();
}
