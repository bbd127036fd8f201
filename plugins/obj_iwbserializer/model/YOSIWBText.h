// The text forms of the interchange format's numbers: readers with the
// meaning of the scanf conversions the format was written with ("%f", "%d",
// "%x"), but independent of the locale, bounded by the text's end and
// refusing numbers that are not finite; writers of "%.3f", "%.1f" and
// "rgb(%d,%d,%d)"; the "points" and "viewbox" texts; and the writer of one
// element's attributes that stops at the first refusal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "YOSXML.h"

struct YOSIWBPoint
{
    float x;
    float y;
};

// Each reader skips leading white space, reads as much as forms a number
// and moves `p` past it; on failure `p` and *out stay as they were.
bool YOSIWBReadFloat(const wchar_t*& p, const wchar_t* end, float* out);
// Decimal; a value beyond 32 bits is clamped to the nearest limit.
bool YOSIWBReadInt(const wchar_t*& p, const wchar_t* end, int64_t* out);
// Hexadecimal with an optional sign and "0x"; the low 32 bits.
bool YOSIWBReadHex(const wchar_t*& p, const wchar_t* end, uint32_t* out);
bool YOSIWBIsSpace(wchar_t c);
// One number of a whole text (leading blanks allowed, anything may follow).
bool YOSIWBReadFloatText(const wchar_t* text, float* out);

// "%.3f", locale-independent.
std::wstring YOSIWBFormat3(float value);
void YOSIWBAppendFormat3(std::string& out, float value);
// "%.1f" of alpha / 255.
std::wstring YOSIWBFormatOpacity(uint8_t alpha);
// "rgb(%d,%d,%d)".
std::wstring YOSIWBFormatRgb(uint8_t red, uint8_t green, uint8_t blue);
// "%d" (std::to_wstring goes through swprintf, slow for every element).
std::wstring YOSIWBDecimal(int64_t value);

// A "points" text: tokens between white space, each read as "%f,%f"; a
// coordinate that does not read is 0. Replaces *out; true when it holds at
// least one point.
bool YOSIWBParsePoints(const wchar_t* text, size_t length, std::vector<YOSIWBPoint>* out);
// Each point as "%.3f,%.3f", separated by one blank.
std::wstring YOSIWBFormatPoints(const YOSIWBPoint* points, size_t count);

// A "viewbox" text read as "%f %f %f %f": x, y, width, height. False, and
// nothing stored, unless all four read.
bool YOSIWBParseViewBox(const wchar_t* text, float out[4]);

// The text as XML can carry it: control characters other than tab and line
// feed, U+FFFE and U+FFFF are left out, and a carriage return (with the line
// feed after it) becomes a line feed, which is what a reader would see.
std::wstring YOSIWBXmlSafe(const wchar_t* text, size_t length);

// The node as an element when it is one (its type id is the XML element's).
YOSXMLElement* YOSIWBAsElement(YOSXMLNode* node);

// Sets attributes on one element until the first refusal; once refused (or
// when the node is no element) nothing more is set and Ok() stays false.
class YOSIWBAttributeWriter
{
public:
    explicit YOSIWBAttributeWriter(YOSXMLNode* node) : m_pElement(YOSIWBAsElement(node)), m_ok(m_pElement != nullptr) {}

    bool Set(const wchar_t* name, const std::wstring& value) { return Set(name, value.c_str()); }
    bool Set(const wchar_t* name, const wchar_t* value);
    bool Ok() const { return m_ok; }

private:
    YOSXMLElement* m_pElement;
    bool m_ok;
};
