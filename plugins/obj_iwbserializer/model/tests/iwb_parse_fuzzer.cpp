// Any text through the interchange model's attribute parsers. The first byte
// picks the parser: 0 colour, 1 stroke, 2 points, 3 view box, 4 transform;
// the rest is the text, one character a byte, its fields split at line
// feeds. Nothing may crash or read out of bounds; a refused text changes
// nothing; points written and read again give the same text.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "YDKGlobals.h"
#include "YOSIWBText.h"
#include "YOSSVGColor.h"
#include "YOSSVGStroke.h"
#include "YOSSVGTransform.h"
#include "YOSValueObjects.h"

// Turns raw bytes into wide text and runs it through one of five parsers. LLVMFuzzerTestOneInput
// makes the text and picks the parser by the first byte; the chosen function parses, checks the
// result with IWB_FUZZ_CHECK and, for colours and points, writes it and parses it again. A failed
// check prints its condition and aborts, which the fuzzer takes as a finding. Only the global
// object factory lasts from one input to the next.
#define IWB_FUZZ_CHECK(condition)                                                                  \
    do                                                                                             \
    {                                                                                              \
        if (!(condition))                                                                          \
        {                                                                                          \
            std::fprintf(stderr, "iwb_parse_fuzzer: check failed: %s\n", #condition);              \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

namespace
{
// Returns exactly count fields, with those the text does not reach left empty. Line feeds past the
// last split stay in the last field: a, b and c on three lines with a count of 2 give "a" and
// "b\nc".
std::vector<std::wstring> Fields(const std::wstring& text, size_t count)
{
    std::vector<std::wstring> fields(count);
    size_t field = 0;
    for (wchar_t c : text)
    {
        // The bound keeps field a valid index however many line feeds come.
        if (c == L'\n' && field + 1 < count)
            ++field;
        else
            fields[field] += c;
    }
    return fields;
}

void FuzzColor(const std::wstring& text)
{
    const std::vector<std::wstring> f = Fields(text, 2);
    YOSSVGColor color(1, 2, 3, 4);
    // A refused colour does not keep its starting values: it must read as white.
    if (!color.Parse(f[0].c_str(), f[1].c_str()))
        IWB_FUZZ_CHECK(color.GetRGB() == 0xFFFFFFu);
    YOSSVGColor back;
    // The text is asked for with six digits, and the comparison leaves the alpha value out.
    back.Parse(color.ToHexText(6).GetBuffer(), nullptr);
    IWB_FUZZ_CHECK(back.GetRGB() == color.GetRGB());
}

void FuzzStroke(const std::wstring& text)
{
    const std::vector<std::wstring> f = Fields(text, 6);
    // The result of the read is ignored, so whatever width then holds goes into the stroke. It
    // starts at -2, which lets a negative width be tried too.
    float width = -2;
    YOSIWBReadFloatText(f[0].c_str(), &width);
    YOSSVGStroke stroke;
    stroke.SetFromText(width, f[1].c_str(), f[2].c_str(), f[3].c_str(), f[4].c_str(), f[5].c_str());
    IWB_FUZZ_CHECK(std::isfinite(stroke.GetWidth()));
    IWB_FUZZ_CHECK(stroke.GetDashStyle() >= 0 && stroke.GetDashStyle() <= 4);
    // Called only to see that any cap and join text leads to a name without a crash.
    stroke.GetLineCapName();
    stroke.GetLineJoinName();
}

void FuzzPoints(const std::wstring& text)
{
    std::vector<YOSIWBPoint> points;
    YOSIWBParsePoints(text.c_str(), text.size(), &points);
    for (const YOSIWBPoint& point : points)
        IWB_FUZZ_CHECK(std::isfinite(point.x) && std::isfinite(point.y));
    // The input itself is no yardstick, as the same points can be spelled in many ways. The first
    // written form is, and a second pass must give it again with as many points. With no points,
    // data() may be null beside a count of 0.
    const std::wstring written = YOSIWBFormatPoints(points.data(), points.size());
    std::vector<YOSIWBPoint> again;
    YOSIWBParsePoints(written.c_str(), written.size(), &again);
    IWB_FUZZ_CHECK(again.size() == points.size());
    IWB_FUZZ_CHECK(YOSIWBFormatPoints(again.data(), again.size()) == written);
}

void FuzzViewBox(const std::wstring& text)
{
    // Four known, different values, so a refused text that had already changed one of them would
    // show.
    float box[4] = {1, 2, 3, 4};
    if (!YOSIWBParseViewBox(text.c_str(), box))
        IWB_FUZZ_CHECK(box[0] == 1 && box[1] == 2 && box[2] == 3 && box[3] == 4);
    for (float value : box)
        IWB_FUZZ_CHECK(std::isfinite(value));
}

void FuzzTransform(const std::wstring& text)
{
    // The angle starts at 5 to tell an untouched transform from one reset to 0.
    YOSSVGTransform transform(5.0f);
    if (!transform.Parse(text.c_str()))
    {
        IWB_FUZZ_CHECK(transform.GetAngle() == 5.0f && !transform.HasMatrix());
        IWB_FUZZ_CHECK(transform.GetTranslateX() == 0.0f && transform.GetCentreX() == 0.0f);
    }
    // Checked after accepted and refused texts alike, so an overflowing number must not get
    // through as infinity.
    IWB_FUZZ_CHECK(std::isfinite(transform.GetAngle()) && std::isfinite(transform.GetTranslateX()) &&
                   std::isfinite(transform.GetTranslateY()) && std::isfinite(transform.GetCentreX()) &&
                   std::isfinite(transform.GetCentreY()));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The fuzzer calls this many times in one process, so the factory is made on the first call
    // and kept.
    if (g_oObjectFactory.IsNull())
        g_oObjectFactory.Attach(new YOSObjectFactoryImpl());
    // An empty input has no first byte to pick a parser with, so this must come before data[0] is
    // read.
    if (size == 0)
        return 0;
    std::wstring text;
    for (size_t i = 1; i < size; ++i)
    {
        // NUL ends a C text: the parsers see up to the first one.
        if (data[i] == 0)
            break;
        // The bytes are unsigned, so 128 to 255 become characters of the same value and never
        // negative ones.
        text += static_cast<wchar_t>(data[i]);
    }
    // The remainder makes any first byte a valid choice: 7 gives 2, the points. The default case
    // is therefore just remainder 4.
    switch (data[0] % 5)
    {
    case 0:
        FuzzColor(text);
        break;
    case 1:
        FuzzStroke(text);
        break;
    case 2:
        FuzzPoints(text);
        break;
    case 3:
        FuzzViewBox(text);
        break;
    default:
        FuzzTransform(text);
        break;
    }
    return 0;
}
