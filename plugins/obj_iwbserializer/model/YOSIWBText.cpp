/*
 * Converts between number texts and values without asking the locale, and filters text and sets
 * attributes for XML. The readers work on a private cursor and store the result and the new
 * position only on success, so they can be chained over one text, as the point list and the view
 * box do. Reading a float and writing three decimals each have a quick exact path for common
 * values and fall back on std::from_chars and std::to_chars for the rest. Single values and point
 * lists are written through the same three-decimal routine.
 */
#include "YOSIWBText.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <cwchar>

namespace
{
// Only ASCII digits count, which is what lets YOSIWBReadFloat narrow the accepted characters to
// char.
bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

int HexValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

const wchar_t* SkipSpace(const wchar_t* p, const wchar_t* end)
{
    while (p < end && YOSIWBIsSpace(*p))
        ++p;
    return p;
}

// A number too large or too small for a double: which, from its digits.
bool Overflows(const char* text, size_t length)
{
    // Only the sign of scale matters in the end. It counts the digits before the point from the
    // first non-zero one, or goes negative for zeros after it, and then adds the exponent: "123"
    // gives 3, "0.001" gives -3, "1e50" gives 51 and "1e-50" gives -49.
    size_t i = 0;
    if (i < length && text[i] == '-')
        ++i;
    long scale = 0;
    bool seenNonZero = false;
    bool afterPoint = false;
    for (; i < length && text[i] != 'e' && text[i] != 'E'; ++i)
    {
        if (text[i] == '.')
        {
            afterPoint = true;
            continue;
        }
        if (!seenNonZero && text[i] == '0')
        {
            // A zero before the point changes nothing; one after it pushes the first significant
            // digit a place further down.
            if (afterPoint)
                --scale;
            continue;
        }
        if (!seenNonZero)
        {
            seenNonZero = true;
            if (afterPoint)
                --scale;
        }
        if (!afterPoint)
            ++scale;
    }
    if (i < length)
    {
        ++i;
        bool negative = false;
        if (i < length && (text[i] == '+' || text[i] == '-'))
            negative = text[i++] == '-';
        long exponent = 0;
        // The cap at 100000 keeps the next multiplication near a million, so an exponent of any
        // length fits a 32-bit long.
        for (; i < length; ++i)
            exponent = std::min(exponent * 10 + (text[i] - '0'), 100000L);
        scale += negative ? -exponent : exponent;
    }
    // With nothing but zeros as digits the value is zero whatever the exponent says.
    return seenNonZero && scale > 0;
}

// Integers up to 2^24 and powers of ten up to 10^10 are floats exactly.
constexpr uint32_t kExactFloatInteger = 1u << 24;
// Past this the next digit could leave 32 bits; the value then only marks
// the digits as too many.
constexpr uint32_t kExactFloatDigits = 100000000u;
// Larger than both limits above, so once set it stays through all further digits and also rules
// out the exact division.
constexpr uint32_t kInexactFloatDigits = 0xFFFFFFFFu;
// Indexed by the number of decimals; its length is also what limits the exact division to ten of
// them.
constexpr float kFloatPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// "%.3f" of a float whose thousandfold has at most 63 bits: that product is
// exact in integers, rounded half to even as printf rounds. Returns the
// end of the text, or null for the others.
char* Format3Exactly(char* out, float value)
{
    // Copying the bytes is the permitted way to see a float's bits; a pointer cast would break the
    // aliasing rules.
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    // An exponent field of all ones means infinity or NaN, which the caller formats the other way.
    const uint32_t biased = (bits >> 23) & 0xFF;
    if (biased == 0xFF)
        return nullptr;
    uint32_t significand = bits & 0x7FFFFF;
    // The exponent for subnormal values, which have no implicit leading bit. Normal ones get that
    // bit below and the exponent less 150, that is the bias of 127 plus 23 fraction bits.
    int exponent = -149;
    if (biased != 0)
    {
        significand |= 0x800000;
        exponent = static_cast<int>(biased) - 150;
    }
    // value * 1000 = significand * 1000 * 2^exponent, below 2^34 * 2^exponent.
    const uint64_t product = static_cast<uint64_t>(significand) * 1000;
    uint64_t thousandths = 0;
    if (exponent >= 0)
    {
        // The product is below 2^34, so a shift of up to 29 stays below 2^63.
        if (exponent > 29)
            return nullptr;
        thousandths = product << exponent;
    }
    else if (exponent > -40)
    {
        // The bits shifted out are the remainder to round by. 0.0625 gives 62.5 thousandths,
        // exactly a tie; 62 is even and stays, so the text is "0.062".
        const int shift = -exponent;
        thousandths = product >> shift;
        const uint64_t rest = product & ((uint64_t(1) << shift) - 1);
        const uint64_t half = uint64_t(1) << (shift - 1);
        if (rest > half || (rest == half && (thousandths & 1) != 0))
            ++thousandths;
    }
    // Smaller: less than half a thousandth, which prints as zero.
    if ((bits >> 31) != 0)
        *out++ = '-';
    // The sign came from the sign bit, not from a comparison, so a tiny negative value prints as
    // "-0.000". The whole part has at most 16 digits, well within the 24 characters offered.
    out = std::to_chars(out, out + 24, thousandths / 1000).ptr;
    const uint32_t fraction = static_cast<uint32_t>(thousandths % 1000);
    out[0] = '.';
    out[1] = static_cast<char>('0' + fraction / 100);
    out[2] = static_cast<char>('0' + fraction / 10 % 10);
    out[3] = static_cast<char>('0' + fraction % 10);
    return out + 4;
}
} // namespace

// A fixed ASCII set, so a no-break space is not white space here.
bool YOSIWBIsSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f';
}

// Takes "-1.5e3", ".5" and "5."; refuses ".", "inf" and "nan". After "12px" the cursor stands at
// the "p".
bool YOSIWBReadFloat(const wchar_t*& p, const wchar_t* end, float* out)
{
    const wchar_t* q = SkipSpace(p, end);
    bool negative = false;
    if (q < end && (*q == L'+' || *q == L'-'))
        negative = *q++ == L'-';
    const wchar_t* digits = q;
    size_t mantissa = 0;
    // The digits as one integer while it stays exact in a float, and how
    // many of them follow the point.
    uint32_t whole = 0;
    size_t decimals = 0;
    while (q < end && IsDigit(*q))
    {
        whole = whole < kExactFloatDigits ? whole * 10 + static_cast<uint32_t>(*q - L'0') : kInexactFloatDigits;
        ++q, ++mantissa;
    }
    if (q < end && *q == L'.')
    {
        ++q;
        while (q < end && IsDigit(*q))
        {
            whole = whole < kExactFloatDigits ? whole * 10 + static_cast<uint32_t>(*q - L'0') : kInexactFloatDigits;
            ++q, ++mantissa, ++decimals;
        }
    }
    // A digit is needed on at least one side of the point.
    if (mantissa == 0)
        return false;
    bool scaled = false;
    if (q < end && (*q == L'e' || *q == L'E'))
    {
        // The exponent belongs to the number only when a digit follows: "2em" reads as 2 and stops
        // at the "e".
        const wchar_t* e = q + 1;
        if (e < end && (*e == L'+' || *e == L'-'))
            ++e;
        if (e < end && IsDigit(*e))
        {
            while (e < end && IsDigit(*e))
                ++e;
            q = e;
            scaled = true;
        }
    }
    // Both the digits and the power of ten are exact floats: one division
    // rounds as a full conversion would.
    if (!scaled && whole <= kExactFloatInteger && decimals < sizeof(kFloatPowersOfTen) / sizeof(kFloatPowersOfTen[0]))
    {
        // "12.34" arrives here as 1234 with two decimals and becomes 1234 / 100.
        const float value = static_cast<float>(whole) / kFloatPowersOfTen[decimals];
        *out = negative ? -value : value;
        p = q;
        return true;
    }
    // The characters are ASCII by now: a narrow copy for from_chars.
    char small[64];
    std::string large;
    // A minus is copied and counted; a plus is left out because std::from_chars does not accept
    // one.
    const size_t length = static_cast<size_t>(q - digits) + (negative ? 1 : 0);
    char* text = small;
    if (length > sizeof(small))
    {
        large.resize(length);
        text = &large[0];
    }
    size_t n = 0;
    if (negative)
        text[n++] = '-';
    for (const wchar_t* c = digits; c < q; ++c)
        text[n++] = static_cast<char>(*c);
    float value = 0;
    const std::from_chars_result result = std::from_chars(text, text + n, value);
    // std::from_chars reports too large and too small with the same code and leaves value alone.
    // Too large is refused; too small becomes a zero that keeps its sign.
    if (result.ec == std::errc::result_out_of_range)
    {
        if (Overflows(text, n))
            return false;
        value = negative ? -0.0f : 0.0f;
    }
    else if (result.ec != std::errc() || result.ptr != text + n)
        return false;
    if (!std::isfinite(value))
        return false;
    *out = value;
    p = q;
    return true;
}

// Needs a digit straight after the optional sign; whatever follows the digits is left for the
// caller.
bool YOSIWBReadInt(const wchar_t*& p, const wchar_t* end, int64_t* out)
{
    const wchar_t* q = SkipSpace(p, end);
    bool negative = false;
    if (q < end && (*q == L'+' || *q == L'-'))
        negative = *q++ == L'-';
    if (q >= end || !IsDigit(*q))
        return false;
    int64_t value = 0;
    while (q < end && IsDigit(*q))
    {
        // Growth stops once the value passes the 32-bit limit, so 64 bits cannot overflow, yet the
        // remaining digits are still consumed. "-99999999999" stops at 9999999999, is negated and
        // ends as -2147483648.
        if (value <= INT32_MAX)
            value = value * 10 + (*q - L'0');
        ++q;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        value = INT32_MAX;
    if (value < INT32_MIN)
        value = INT32_MIN;
    *out = value;
    p = q;
    return true;
}

// Negation wraps, so "-1" gives 0xFFFFFFFF.
bool YOSIWBReadHex(const wchar_t*& p, const wchar_t* end, uint32_t* out)
{
    const wchar_t* q = SkipSpace(p, end);
    bool negative = false;
    if (q < end && (*q == L'+' || *q == L'-'))
        negative = *q++ == L'-';
    // The prefix is skipped only when a hexadecimal digit follows it. "0xg" therefore reads as 0
    // and stops at the "x".
    if (end - q >= 3 && q[0] == L'0' && (q[1] == L'x' || q[1] == L'X') && HexValue(q[2]) >= 0)
        q += 2;
    if (q >= end || HexValue(*q) < 0)
        return false;
    uint32_t value = 0;
    // Unsigned arithmetic drops the upper digits: "1FFFFFFFF" gives 0xFFFFFFFF.
    for (; q < end && HexValue(*q) >= 0; ++q)
        value = value * 16 + static_cast<uint32_t>(HexValue(*q));
    *out = negative ? 0u - value : value;
    p = q;
    return true;
}

bool YOSIWBReadFloatText(const wchar_t* text, float* out)
{
    if (text == nullptr)
        return false;
    const wchar_t* p = text;
    return YOSIWBReadFloat(p, text + std::wcslen(text), out);
}

namespace
{
// Where "%.3f" of the value ends in `buffer`, of at least 64 characters.
char* Format3(char* buffer, float value)
{
    // Infinity, NaN and magnitudes from 2^53 up take the second way. The longest finite text there
    // has a sign, 39 digits, the point and three decimals, 44 characters.
    char* end = Format3Exactly(buffer, value);
    if (end != nullptr)
        return end;
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + 64, static_cast<double>(value), std::chars_format::fixed, 3);
    if (result.ec == std::errc())
        return result.ptr;
    std::memcpy(buffer, "0.000", 5);
    return buffer + 5;
}
} // namespace

void YOSIWBAppendFormat3(std::string& out, float value)
{
    char buffer[64];
    out.append(buffer, Format3(buffer, value));
}

std::wstring YOSIWBFormat3(float value)
{
    std::string text;
    YOSIWBAppendFormat3(text, value);
    return std::wstring(text.begin(), text.end());
}

// 255 gives "1.0", 128 gives "0.5", and 12 already rounds down to "0.0".
std::wstring YOSIWBFormatOpacity(uint8_t alpha)
{
    char buffer[32];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer),
                                                      static_cast<double>(alpha / 255.0f), std::chars_format::fixed, 1);
    return std::wstring(buffer, result.ptr);
}

std::wstring YOSIWBDecimal(int64_t value)
{
    char buffer[24];
    char* end = std::to_chars(buffer, buffer + sizeof(buffer), value).ptr;
    return std::wstring(buffer, end);
}

// Writes a comma after each component and turns the last one into the closing bracket. The tens
// digit is tested against the whole value, so 105 keeps its inner zero.
std::wstring YOSIWBFormatRgb(uint8_t red, uint8_t green, uint8_t blue)
{
    std::wstring text = L"rgb(";
    for (const uint8_t value : {red, green, blue})
    {
        if (value >= 100)
            text += static_cast<wchar_t>(L'0' + value / 100);
        if (value >= 10)
            text += static_cast<wchar_t>(L'0' + value / 10 % 10);
        text += static_cast<wchar_t>(L'0' + value % 10);
        text += L',';
    }
    text.back() = L')';
    return text;
}

// The old contents are gone even when the text is null or blank. "3,4 5 x" gives (3,4), (5,0) and
// (0,0): a token that does not read still counts as a point.
bool YOSIWBParsePoints(const wchar_t* text, size_t length, std::vector<YOSIWBPoint>* out)
{
    if (out == nullptr)
        return false;
    out->clear();
    if (text == nullptr)
        return false;
    const wchar_t* p = text;
    const wchar_t* end = text + length;
    // Points are mostly one blank apart.
    out->reserve(static_cast<size_t>(std::count(text, end, L' ')) + 1);
    while (p < end)
    {
        p = SkipSpace(p, end);
        if (p >= end)
            break;
        // No number holds a blank, so each stops inside its token without
        // looking for the token's end first; only the second one, which
        // would skip blanks before it, must not start at one.
        YOSIWBPoint point = {0.0f, 0.0f};
        const wchar_t* q = p;
        if (YOSIWBReadFloat(q, end, &point.x) && q < end && *q == L',' && q + 1 < end && !YOSIWBIsSpace(q[1]))
        {
            ++q;
            YOSIWBReadFloat(q, end, &point.y);
        }
        out->push_back(point);
        // Drops what is left of the token, so "1,2,3" is the point (1,2); this also moves past
        // text that did not read, without which the loop would stand still.
        while (q < end && !YOSIWBIsSpace(*q))
            ++q;
        p = q;
    }
    return !out->empty();
}

std::wstring YOSIWBFormatPoints(const YOSIWBPoint* points, size_t count)
{
    if (points == nullptr || count == 0)
        return std::wstring();
    // Narrow first, where appending is cheap, then widened once at its
    // final length.
    std::string text;
    text.reserve(count * 24);
    // Room for two numbers of 64 characters, the blank and the comma.
    char buffer[2 * 64 + 2];
    for (size_t i = 0; i < count; ++i)
    {
        char* end = buffer;
        if (i != 0)
            *end++ = ' ';
        end = Format3(end, points[i].x);
        *end++ = ',';
        end = Format3(end, points[i].y);
        text.append(buffer, end);
    }
    return std::wstring(text.begin(), text.end());
}

// Only white space may separate the numbers: "0,0,100,100" fails at the first comma. Text after
// the fourth number is ignored.
bool YOSIWBParseViewBox(const wchar_t* text, float out[4])
{
    if (text == nullptr || out == nullptr)
        return false;
    const wchar_t* p = text;
    const wchar_t* end = text + std::wcslen(text);
    // Collected locally so that a failure at a later number leaves the caller's array whole.
    float values[4];
    for (float& value : values)
    {
        if (!YOSIWBReadFloat(p, end, &value))
            return false;
    }
    std::memcpy(out, values, sizeof(values));
    return true;
}

// The type id is what makes the downcast valid. The result is the same object, and no reference is
// added here.
YOSXMLElement* YOSIWBAsElement(YOSXMLNode* node)
{
    if (node == nullptr)
        return nullptr;
    const YOSIID* type = node->GetTypeId();
    if (type == nullptr || !YOSIsEqualId(*type, IID_YOSXMLElement))
        return nullptr;
    return static_cast<YOSXMLElement*>(node);
}

// The element pointer is used only while m_ok is true, and m_ok starts false for a null element,
// so this test is also the null check.
bool YOSIWBAttributeWriter::Set(const wchar_t* name, const wchar_t* value)
{
    if (m_ok)
        m_ok = m_pElement->SetAttribute(name, value) != 0;
    return m_ok;
}

// Reads exactly length characters and does not stop at a NUL, which is dropped like other control
// characters. "a\r\nb\rc" becomes "a\nb\nc".
std::wstring YOSIWBXmlSafe(const wchar_t* text, size_t length)
{
    std::wstring out;
    if (text == nullptr)
        return out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i)
    {
        const wchar_t c = text[i];
        if (c == L'\r')
        {
            out.push_back(L'\n');
            if (i + 1 < length && text[i + 1] == L'\n')
                ++i;
        }
        else if ((c >= 0x20 || c == L'\t' || c == L'\n') && c != 0xFFFE && c != 0xFFFF)
        {
            out.push_back(c);
        }
    }
    return out;
}
