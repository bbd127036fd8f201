// The interchange model's values: colours, fonts, the colour-name table,
// file extensions, bounds, transforms, strokes, the number texts and the
// per-document id counters.
#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "IwbTestSupport.h"
#include "YOSIWBCounters.h"
#include "YOSIWBTables.h"
#include "YOSIWBText.h"
#include "YOSSVGColor.h"
#include "YOSSVGShape.h"
#include "YOSSVGStroke.h"
#include "YOSSVGTransform.h"

namespace
{
// Runs the model's readers and writers of values over tables of texts and compares each field with
// the expected one. Outputs are often seeded with a marker such as 42, 7 or 9, so that a value
// left alone can be told from one that was written. The float shortcuts are held against the
// standard library's conversions over many random values, and the last test feeds very long texts
// to the same readers. Element ids are built in two threads at once, to show that the numbering
// belongs to the counters object passed in.
class IwbValuesTest : public IwbModelTest
{
};

// Either text may be null. The channels are checked even where the result is false, so the table
// also fixes what a failed parse leaves behind.
struct ColorCase
{
    const wchar_t* color;
    const wchar_t* opacity;
    int red, green, blue, alpha;
    bool result;
};

TEST_F(IwbValuesTest, ColourTextsAndOpacities)
{
    // Fractions are cut off, not rounded: opacity 0.5 is 127.5 and gives 127, and 30% is 76.5 and
    // gives 76. An opacity of 0.9995 still counts as full, where cutting 254.87 would give 254.
    // Opacities below 0, above 1 or unreadable all mean opaque, so "-0.5" gives 255 and not 0.
    // Names are matched by case: "Red" fails and gives white.
    const ColorCase cases[] = {
        {L"#fff", nullptr, 255, 255, 255, 255, true},
        {L"#f00", L"", 255, 0, 0, 255, true},
        {L"#0a0b0c", L"0.5", 10, 11, 12, 127, true},
        {L"#ff0000", L"1", 255, 0, 0, 255, true},
        {L"#ababcdcdefef", nullptr, 171, 205, 239, 255, true},
        {L"rgb(10,20,30)", nullptr, 10, 20, 30, 255, true},
        {L"rgb(10%,20%,30%)", nullptr, 25, 51, 76, 255, true},
        {L"rgb(50%,100%,0%)", nullptr, 127, 255, 0, 255, true},
        // Clamped, not wrapped.
        {L"rgb(255,0,300)", nullptr, 255, 0, 255, 255, true},
        {L"rgb(-4,20,99999999999)", nullptr, 0, 20, 255, 255, true},
        {L"rgb(150%,-5%,20%)", nullptr, 255, 0, 51, 255, true},
        // Numbers that do not read count as 0.
        {L"rgb(10 ,20,30)", nullptr, 10, 0, 0, 255, true},
        {L"rgb(", nullptr, 0, 0, 0, 255, true},
        {L"Red", nullptr, 255, 255, 255, 255, false},
        {L"red", L"1", 255, 0, 0, 255, true},
        {L"none", nullptr, 0, 0, 0, 255, true},
        {L"undefinedfill", L"0", 255, 255, 255, 0, true},
        {L"undefinedstroke", nullptr, 0, 0, 0, 255, true},
        {L"", L"0.5", 255, 255, 255, 127, true},
        {nullptr, nullptr, 255, 255, 255, 255, true},
        {L"black", L"0.0005", 0, 0, 0, 0, true},
        {L"black", L"0.9995", 0, 0, 0, 255, true},
        {L"black", L"-0.5", 0, 0, 0, 255, true},
        {L"black", L"2", 0, 0, 0, 255, true},
        {L"black", L" 0.25xyz", 0, 0, 0, 63, true},
        {L"black", L"nan", 0, 0, 0, 255, true},
        {L"black", L"1e999", 0, 0, 0, 255, true},
        {L"black", L"abc", 0, 0, 0, 255, true},
    };
    for (const ColorCase& c : cases)
    {
        // Guards the null row, since wcslen must not be given a null pointer. Narrowing each
        // character is enough as the texts are ASCII.
        SCOPED_TRACE(c.color != nullptr ? std::string(c.color, c.color + std::wcslen(c.color)) : "(null)");
        YOSSVGColor color;
        EXPECT_EQ(color.Parse(c.color, c.opacity), c.result);
        EXPECT_EQ(color.GetRed(), c.red);
        EXPECT_EQ(color.GetGreen(), c.green);
        EXPECT_EQ(color.GetBlue(), c.blue);
        EXPECT_EQ(color.GetAlpha(), c.alpha);
    }

    // A "#" text of another length leaves the channels as they were.
    YOSSVGColor kept(1, 2, 3);
    // The opacity is still applied and the call still succeeds: alpha becomes 0 while 1, 2, 3
    // stay, hence 0x00010203.
    EXPECT_TRUE(kept.SetFromText(L"#12345", L"0"));
    EXPECT_EQ(kept.GetARGB(), 0x00010203u);
}

TEST_F(IwbValuesTest, ColourWordsAndHexText)
{
    YOSSVGColor color(0x80, 1, 2, 3);
    // The index is the kind asked for: red, green, blue, alpha, then the packed RGB and ARGB
    // words. Kind 6 is a text form, so its number is 0, as it is for a kind out of range.
    const uint32_t values[] = {1, 2, 3, 0x80, 0x010203, 0x80010203, 0};
    for (int kind = 0; kind < 7; ++kind)
        EXPECT_EQ(color.GetValue(kind), values[kind]) << kind;
    EXPECT_EQ(color.GetComponent(-1), 0u);
    // Each byte is written twice to make a 16-bit channel, so 01 becomes 0101. Alpha is not in the
    // text, which is why just the RGB part is compared after reading it back.
    EXPECT_EQ(std::wstring(color.ToHexText(6).GetBuffer()), L"#010102020303");
    EXPECT_TRUE(color.ToHexText(7).IsEmpty());

    YOSSVGColor back;
    EXPECT_TRUE(back.Parse(color.ToHexText(6).GetBuffer(), nullptr));
    EXPECT_EQ(back.GetRGB(), 0x010203u);

    EXPECT_TRUE(color.SetARGB(0x11223344u));
    EXPECT_EQ(color.GetARGB(), 0x11223344u);
    YOSObject* copy = nullptr;
    EXPECT_EQ(color.Clone(&copy), 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(static_cast<YOSSVGColor*>(copy)->GetARGB(), 0x11223344u);
    // Compare returns 1 for equal colours. The clone belongs to the caller, who releases it.
    EXPECT_EQ(copy->Compare(&color), 1);
    copy->Release();
}

TEST_F(IwbValuesTest, TheColourTableHoldsEveryKeywordOnce)
{
    EXPECT_TRUE(FillColorTable());
    // The 147 colour keywords of SVG plus "none", "undefinedfill" and "undefinedstroke". Both
    // spellings of grey count. "rebeccapurple" is a later CSS name and is not among them.
    EXPECT_EQ(YOSIWBColorTableSize(), 150u);
    const struct
    {
        const wchar_t* name;
        uint32_t rgb;
    } names[] = {{L"undefinedfill", 0xFFFFFF}, {L"undefinedstroke", 0},      {L"none", 0},
                 {L"grey", 0x808080},          {L"gray", 0x808080},        {L"cyan", 0x00FFFF},
                 {L"aqua", 0x00FFFF},          {L"aliceblue", 0xF0F8FF},   {L"yellowgreen", 0x9ACD32},
                 {L"rebeccapurple", 0xFFFFFF}, {L"Grey", 0xFFFFFF}};
    for (const auto& n : names)
    {
        // The 9s show that an unknown name does write the channels, to white, instead of leaving
        // them. The alpha of 0x40 shows that names, known or not, leave alpha alone.
        YOSSVGColor color(0x40, 9, 9, 9);
        const bool known = color.ParseName(n.name);
        EXPECT_EQ(known, std::wstring(n.name) != L"rebeccapurple" && std::wstring(n.name) != L"Grey");
        EXPECT_EQ(color.GetRGB(), n.rgb);
        EXPECT_EQ(color.GetAlpha(), 0x40);
    }
}

TEST_F(IwbValuesTest, FontSetters)
{
    YOSSVGFont font;
    EXPECT_EQ(font.GetWeight(), L"normal");
    font.SetWeight(L"bold");
    EXPECT_EQ(font.GetWeight(), L"bold");
    // An unknown or differently cased weight resets to "normal". The stretch below behaves
    // otherwise: the unknown "wide" keeps the earlier 3.
    font.SetWeight(L"Bold");
    EXPECT_EQ(font.GetWeight(), L"normal");
    font.SetStyle(L"italic");
    EXPECT_EQ(font.GetStyle(), 3);
    font.SetStyle(L"Italic");
    EXPECT_EQ(font.GetStyle(), 3);
    font.SetStyle(L"oblique");
    EXPECT_EQ(font.GetStyle(), 2);
    font.SetStretch(L"ultra-condensed");
    EXPECT_EQ(font.GetStretch(), 3);
    font.SetStretch(L"wide");
    EXPECT_EQ(font.GetStretch(), 3);

    // The last two arguments are style and stretch, in that order.
    YOSSVGFont full(L"Arial", 12.5f, L"bold", 1, 2);
    YOSObject* copy = nullptr;
    full.Clone(&copy);
    ASSERT_NE(copy, nullptr);
    YOSSVGFont* font2 = static_cast<YOSSVGFont*>(copy);
    EXPECT_EQ(font2->GetFamily(), L"Arial");
    EXPECT_EQ(font2->GetSize(), 12.5f);
    EXPECT_EQ(font2->GetStretch(), 2);
    EXPECT_EQ(font2->GetCount(), 1);
    copy->Release();
}

TEST_F(IwbValuesTest, FileExtensionsAndBounds)
{
    // The extension is what follows the last dot, in lower case, so "archive.tar.GZ" gives "gz".
    // No dot, or nothing after it, gives an empty text.
    const std::pair<const wchar_t*, const wchar_t*> names[] = {
        {L"Clip.MP4", L"mp4"}, {L"archive.tar.GZ", L"gz"}, {L"noextension", L""}, {L"trailing.", L""},
        {L"images/a.PnG", L"png"}};
    for (const auto& n : names)
        EXPECT_EQ(GetFileExtension(n.first), n.second);

    YOSIWBBounds box;
    // The first rectangle is taken as it is and sets the flag. Merging it with the zeros of an
    // empty box would pull left and top to 0.
    ExtendBounds({10, 20, 30, 40}, &box);
    EXPECT_TRUE(box.set);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.bottom, 40);
    // Each edge moves only outwards: left goes from 10 to 5 and right from 30 to 35, while top
    // stays 20 and bottom stays 40.
    ExtendBounds({5, 25, 35, 35}, &box);
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.top, 20);
    EXPECT_EQ(box.right, 35);
    EXPECT_EQ(box.bottom, 40);

    // Left of and above the page: the extent stays.
    YOSIWBBounds outside;
    ExtendBounds({-50, -20, -10, -5}, &outside);
    ExtendBounds({0, 0, 10, 10}, &outside);
    EXPECT_EQ(outside.left, -50);
    EXPECT_EQ(outside.top, -20);
    EXPECT_EQ(outside.right, 10);
    EXPECT_EQ(outside.bottom, 10);
}

// A transform is read twice over: into the plain fields for angle, centre and shift, and into a
// matrix. The two follow different rules, so each row states both.
struct TransformCase
{
    const wchar_t* text;
    bool result;
    float angle, centreX, centreY, translateX, translateY;
    // The matrix read: M11, M21, DX, M12, M22, DY.
    double matrix[6];
};

TEST_F(IwbValuesTest, TransformTexts)
{
    const double c30 = std::cos(M_PI / 6), s30 = std::sin(M_PI / 6);
    // A rotation about a centre moves it to the origin, turns and moves back: for 30 degrees about
    // 100,50, DX is 100 - 86.6 + 25 = 38.4. The fields want commas, so "rotate(30 100 50)" sets
    // the angle but a centre of 0, while the matrix takes the spaces. "translate(3)" leaves the
    // fields at 0, yet DX is 3. Scale, skew and matrix reach only the matrix, and the fields keep
    // their 7. In the last row one unreadable number zeroes both values of its translate.
    const TransformCase cases[] = {
        {L"rotate(30)", true, 30, 0, 0, 7, 7, {c30, -s30, 0, s30, c30, 0}},
        {L"rotate(30,100,50)", true, 30, 100, 50, 7, 7,
         {c30, -s30, 100 - c30 * 100 + s30 * 50, s30, c30, 50 - s30 * 100 - c30 * 50}},
        // Two values: the fields take nothing; SVG takes 1 or 3, so no matrix.
        {L"rotate(30,100)", true, 0, 0, 0, 7, 7, {1, 0, 0, 0, 1, 0}},
        {L"rotate(30 100 50)", true, 30, 0, 0, 7, 7,
         {c30, -s30, 100 - c30 * 100 + s30 * 50, s30, c30, 50 - s30 * 100 - c30 * 50}},
        {L"translate(3)", true, 7, 7, 7, 0, 0, {1, 0, 3, 0, 1, 0}},
        {L"translate(5,6) rotate(45,1,2)", true, 45, 1, 2, 5, 6,
         {std::cos(M_PI / 4), -std::sin(M_PI / 4), 5 + 1 - std::cos(M_PI / 4) + 2 * std::sin(M_PI / 4),
          std::sin(M_PI / 4), std::cos(M_PI / 4), 6 + 2 - std::sin(M_PI / 4) - 2 * std::cos(M_PI / 4)}},
        {L"translate(48.08,360.50) rotate(0.00) scale(0.67,0.67)", true, 0, 0, 0, 48.08f, 360.5f,
         {0.67, 0, 48.08, 0, 0.67, 360.5}},
        {L"matrix(0,1,-1,0,10,20)", true, 7, 7, 7, 7, 7, {0, -1, 10, 1, 0, 20}},
        {L"scale(2) skewX(45)", true, 7, 7, 7, 7, 7, {2, 2, 0, 0, 2, 0}},
        {L"skewY(45)", true, 7, 7, 7, 7, 7, {1, 0, 0, 1, 1, 0}},
        {L"rotate", false, 7, 7, 7, 7, 7, {1, 0, 0, 0, 1, 0}},
        {L"rotate(30", false, 7, 7, 7, 7, 7, {1, 0, 0, 0, 1, 0}},
        {L"translate", false, 7, 7, 7, 7, 7, {1, 0, 0, 0, 1, 0}},
        {L"", false, 7, 7, 7, 7, 7, {1, 0, 0, 0, 1, 0}},
        {L"rotate(nan) translate(1e999,2)", true, 0, 0, 0, 0, 0, {1, 0, 0, 0, 1, 0}},
    };
    for (const TransformCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.text, c.text + std::wcslen(c.text)));
        YOSSVGTransform transform(7.0f);
        // Seeds the fields; a form the text lacks leaves its fields at 7.
        transform.Parse(L"rotate(7,7,7) translate(7,7)");
        // The result is true once one complete function is found. A name without brackets, or a
        // bracket left open, gives false and leaves the seeded fields as they were.
        EXPECT_EQ(transform.Parse(c.text), c.result);
        EXPECT_FLOAT_EQ(transform.GetAngle(), c.angle);
        EXPECT_FLOAT_EQ(transform.GetCentreX(), c.centreX);
        EXPECT_FLOAT_EQ(transform.GetCentreY(), c.centreY);
        EXPECT_FLOAT_EQ(transform.GetTranslateX(), c.translateX);
        EXPECT_FLOAT_EQ(transform.GetTranslateY(), c.translateY);
        // After a failed parse the matrix is not compared, so the identity in those rows is just a
        // filler.
        if (c.result)
        {
            const YOSMATRIX& m = transform.GetMatrix();
            // Listed row by row, so that x' = M11 * x + M21 * y + DX comes from the first three
            // entries.
            const double got[6] = {m.M11, m.M21, m.DX, m.M12, m.M22, m.DY};
            for (int i = 0; i < 6; ++i)
                EXPECT_NEAR(got[i], c.matrix[i], 1e-4) << i;
        }
    }
    YOSSVGTransform fresh;
    EXPECT_FALSE(fresh.HasMatrix());
    EXPECT_EQ(fresh.GetKind(), 0);
    EXPECT_EQ(YOSSVGTransform(12.0f).GetKind(), 1);
}

struct StrokeCase
{
    float width;
    const wchar_t *stroke, *opacity, *cap, *join, *dashes;
    YOSBOOL result;
    float wantWidth;
    uint32_t argb;
    int32_t wantCap, wantJoin;
    std::vector<int32_t> wantDashes;
};

TEST_F(IwbValuesTest, StrokeTexts)
{
    // The parts are read in order: colour, cap, join, dashes. The first unknown word ends the
    // reading with 0, so with "Round" the join "bevel" and the dash 5 are never taken, while
    // "butt" before "Miter" stays. Widths of -5, -2 and NaN become 1, but -0.5 is kept and 0.0005
    // becomes 0. A width of 0 and the colour "none" both give alpha 0, whatever the opacity says.
    const StrokeCase cases[] = {
        {2, L"", L"", L"", L"", L"", 1, 2, 0x00000000u, 0, 0, {}},
        {0.0005f, L"red", L"0.5", L"", L"", L"", 1, 0, 0x00FF0000u, 0, 0, {}},
        {-5, L"rgb(0,0,255)", L"", L"", L"", L"", 1, 1, 0xFF0000FFu, 0, 0, {}},
        {-0.5f, L"blue", L"", L"", L"", L"", 1, -0.5f, 0xFF0000FFu, 0, 0, {}},
        {-2, L"none", L"1", L"", L"", L"", 1, 1, 0x00000000u, 0, 0, {}},
        {3, L"blue", L"", L"round", L"bevel", L"5,3,1", 1, 3, 0xFF0000FFu, 5, 3, {5, 3, 1}},
        {3, L"blue", L"", L"Round", L"bevel", L"5", 0, 3, 0xFF0000FFu, 0, 0, {}},
        {3, L"blue", L"", L"butt", L"Miter", L"5", 0, 3, 0xFF0000FFu, 1, 0, {}},
        {3, L"Blue", L"", L"butt", L"", L"", 0, 3, 0xFFFFFFFFu, 0, 0, {}},
        {3, L"blue", L"", L"", L"", L"4 2,,x, 7", 1, 3, 0xFF0000FFu, 0, 0, {4, 7}},
        {std::nanf(""), L"blue", L"", L"", L"", L"", 1, 1, 0xFF0000FFu, 0, 0, {}},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        const StrokeCase& c = cases[i];
        SCOPED_TRACE(i);
        YOSSVGStroke stroke;
        EXPECT_EQ(stroke.SetFromText(c.width, c.stroke, c.opacity, c.cap, c.join, c.dashes), c.result);
        EXPECT_EQ(stroke.GetWidth(), c.wantWidth);
        EXPECT_EQ(stroke.GetColorComponent(5), c.argb);
        EXPECT_EQ(stroke.GetLineCap(), c.wantCap);
        EXPECT_EQ(stroke.GetLineJoin(), c.wantJoin);
        // Dashes are split at commas, and pieces that do not start with a number are dropped: "4
        // 2,,x, 7" gives 4 from "4 2", nothing from the empty piece and from x, then 7.
        EXPECT_EQ(stroke.GetDashArray(), c.wantDashes);
    }

    YOSSVGStroke named;
    named.SetFromText(1, L"blue", L"", L"round", L"", L"");
    EXPECT_EQ(named.GetLineCapName(), L"round");
    // A join that was not given has no name, so the text is empty and not that of some default.
    EXPECT_TRUE(named.GetLineJoinName().IsEmpty());
    // The colour is one ARGB word, and its top byte, 0x80, becomes the alpha.
    EXPECT_EQ(named.SetWidthAndColor(1.5f, 0x80FF0000u), 1);
    EXPECT_EQ(named.GetWidth(), 1.5f);
    EXPECT_EQ(named.GetColorComponent(5), 0x80FF0000u);
    EXPECT_EQ(named.GetAlpha(), 0x80);
}

TEST_F(IwbValuesTest, DashStyles)
{
    // The style comes from which values are equal, not from their sizes. Of two values, 3,3 gives
    // 2 and 4,2 gives 1. With more, a third equal to the first gives 3, even if a fourth follows
    // as in 6,2,6,9. In 6,2,2,6 the fourth equals the first and gives 4. Where neither matches, as
    // in 6,2,2,5, the style is 0.
    const std::pair<const wchar_t*, int32_t> styles[] = {{L"4,2", 1},   {L"3,3", 2},     {L"6,2,6", 3},
                                                          {L"6,2,2,6", 4}, {L"6,2,2,5", 0}, {L"5", 0},
                                                          {L"6,2,7", 0}, {L"6,2,6,9", 3}};
    for (const auto& s : styles)
    {
        YOSSVGStroke stroke;
        stroke.SetFromText(1, L"black", L"", L"", L"", s.first);
        EXPECT_EQ(stroke.GetDashStyle(), s.second) << s.second;
    }
}

TEST_F(IwbValuesTest, NumberTexts)
{
    const struct
    {
        const wchar_t* text;
        bool read;
        float value;
        // Characters consumed, leading spaces included: "  -2e3x" uses 6. An exponent without
        // digits is handed back, so "1e" uses 1. Too small a number reads as 0, but one too large
        // for a float, such as 1e39, fails.
        size_t used;
    } floats[] = {{L"1.5", true, 1.5f, 3},    {L"  -2e3x", true, -2000, 6}, {L"+.5", true, 0.5f, 3},
                  {L"5.", true, 5, 2},        {L"1e", true, 1, 1},          {L"1e-999", true, 0, 6},
                  {L"1e999", false, 0, 0},    {L"1e39", false, 0, 0},       {L"nan", false, 0, 0},
                  {L"inf", false, 0, 0},      {L".", false, 0, 0},          {L"-", false, 0, 0},
                  {L"", false, 0, 0},         {L"0x10", true, 0, 1}};
    for (const auto& f : floats)
    {
        SCOPED_TRACE(std::string(f.text, f.text + std::wcslen(f.text)));
        const wchar_t* p = f.text;
        float value = 42;
        EXPECT_EQ(YOSIWBReadFloat(p, f.text + std::wcslen(f.text), &value), f.read);
        // A failed read leaves the output at its 42, and the next check shows that the text
        // pointer has not moved either.
        EXPECT_EQ(value, f.read ? f.value : 42.0f);
        EXPECT_EQ(static_cast<size_t>(p - f.text), f.used);
    }
    // A long run of digits is one number, read in one pass.
    const std::wstring digits(5000, L'1');
    float value = 0;
    // 5000 digits are far beyond a float and fail, while the same digits after "0." are an
    // ordinary fraction.
    EXPECT_FALSE(YOSIWBReadFloatText(digits.c_str(), &value));
    EXPECT_TRUE(YOSIWBReadFloatText((L"0." + digits).c_str(), &value));

    EXPECT_EQ(YOSIWBFormat3(2.0f), L"2.000");
    EXPECT_EQ(YOSIWBFormat3(-0.0004f), L"-0.000");
    // 0.0625 is held exactly, so it is a true tie and goes to the even digit, 0.062. 31.0005 is
    // stored as about 31.0004997, below the tie, so it rounds down.
    EXPECT_EQ(YOSIWBFormat3(0.0625f), L"0.062");
    EXPECT_EQ(YOSIWBFormat3(31.0005f), L"31.000");
    // One decimal is kept: 128 / 255 is 0.502 and is written as 0.5.
    EXPECT_EQ(YOSIWBFormatOpacity(128), L"0.5");
    EXPECT_EQ(YOSIWBFormatOpacity(0), L"0.0");
    EXPECT_EQ(YOSIWBFormatRgb(1, 20, 255), L"rgb(1,20,255)");
}

// The integer shortcuts of "%.3f" and of reading agree with the general
// conversions everywhere: ties, the edges of the exact ranges, subnormals
// and values far outside them.
TEST_F(IwbValuesTest, NumberShortcutsAgreeWithFullConversions)
{
    // The reference text. Widening to double is exact, and to_chars rounds the exact value without
    // regard to locale. The largest floats need 39 digits before the point, so the buffer has
    // ample room.
    const auto printed = [](float value) {
        char buffer[128];
        const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), static_cast<double>(value),
                                                          std::chars_format::fixed, 3);
        return std::wstring(buffer, result.ptr);
    };
    std::vector<float> values = {0.0625f, 0.1875f, -0.1875f, 1.0625f, 0.0005f, 0.0015f, -0.0f, 1e-45f, -1e-45f,
                                 8589934592.0f, 5.36870912e8f, 9.0071993e15f, 1.1529215e18f, 1e20f, -3.4e38f};
    // A fixed seed gives the same numbers on each run, so a failure can be repeated.
    std::mt19937 random(61);
    for (int i = 0; i < 100000; ++i)
    {
        // Random bits taken as a float spread over all exponents, including subnormals. The
        // patterns for NaN and infinity are skipped, as they have no fixed notation.
        const uint32_t bits = random();
        float value = 0;
        std::memcpy(&value, &bits, sizeof(value));
        if (std::isfinite(value))
            values.push_back(value);
        // Random bits seldom land on everyday sizes, so this adds thousandths from -2000.000 to
        // 1999.999.
        values.push_back(static_cast<float>(static_cast<int32_t>(random() % 4000000) - 2000000) / 1000.0f);
    }
    for (const float value : values)
        ASSERT_EQ(YOSIWBFormat3(value), printed(value)) << value;

    const auto parsed = [](const std::string& text) {
        float value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    };
    // Above 16777216, or 2 to the power 24, a float no longer holds each integer: 16777217 lies
    // halfway between two floats and must go to the even one.
    std::vector<std::string> texts = {"16777216", "16777217", "16777218.5", "1677721.7", "0.1", "0.3", "-0.0",
                                      "0.0000000001", "0.00000000001", "99999999.9", "4294967296.5",
                                      "00000000000000000001.5"};
    for (int i = 0; i < 100000; ++i)
    {
        std::string text = std::to_string(random() % 100000000);
        // The point may land before the first digit or after the last, so forms like ".123" and
        // "123." are covered too.
        text.insert(random() % (text.size() + 1), ".");
        texts.push_back((random() % 2 == 0 ? "-" : "") + text);
    }
    for (const std::string& text : texts)
    {
        const std::wstring wide(text.begin(), text.end());
        const wchar_t* p = wide.c_str();
        float value = 42;
        ASSERT_TRUE(YOSIWBReadFloat(p, wide.c_str() + wide.size(), &value)) << text;
        const float expected = parsed(text);
        // Compares the bits, since == would take -0.0 and 0.0 for the same value.
        ASSERT_EQ(std::memcmp(&value, &expected, sizeof(value)), 0) << text;
    }
}

TEST_F(IwbValuesTest, PointsAndViewBoxTexts)
{
    std::vector<YOSIWBPoint> points;
    const std::wstring text = L"10,20 30,5  0,40\tx,7 8";
    EXPECT_TRUE(YOSIWBParsePoints(text.c_str(), text.size(), &points));
    // White space separates the points and a comma the two coordinates. An x that does not read
    // makes the whole point 0,0, so the 7 in "x,7" is lost. A missing y is 0, as in the last
    // point.
    const float want[][2] = {{10, 20}, {30, 5}, {0, 40}, {0, 0}, {8, 0}};
    ASSERT_EQ(points.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(points[i].x, want[i][0]) << i;
        EXPECT_EQ(points[i].y, want[i][1]) << i;
    }
    EXPECT_EQ(YOSIWBFormatPoints(points.data(), 3), L"10.000,20.000 30.000,5.000 0.000,40.000");
    EXPECT_EQ(YOSIWBFormatPoints(nullptr, 0), L"");
    EXPECT_FALSE(YOSIWBParsePoints(L"   ", 3, &points));
    // A text without points also empties the vector, so nothing of the earlier parse remains.
    EXPECT_TRUE(points.empty());

    float box[4] = {1, 2, 3, 4};
    EXPECT_TRUE(YOSIWBParseViewBox(L"10 20 640 480", box));
    EXPECT_EQ(box[2], 640);
    EXPECT_EQ(box[3], 480);
    for (const wchar_t* bad : {L"1 2 3", L"10,20,640,480", L"1 2 3 nan", L""})
    {
        float kept[4] = {1, 2, 3, 4};
        // All four numbers must read, with spaces and not commas between them. Otherwise the array
        // keeps its values, so the caller's defaults survive.
        EXPECT_FALSE(YOSIWBParseViewBox(bad, kept));
        EXPECT_EQ(kept[0], 1);
    }
}

TEST_F(IwbValuesTest, DocumentsNumberTheirElementsIndependently)
{
    constexpr int kCount = 1000;
    auto build = [](std::vector<std::wstring>* ids) {
        // Each build has counters of its own. If the numbering were shared, the two threads would
        // take numbers from each other and the lists would differ.
        YOSIWBCounters counters;
        for (int i = 0; i < kCount; ++i)
        {
            YDKPtr<YOSSVGElement> element;
            if (i % 2 == 0)
                element.Attach(new YOSSVGRectangle(counters, 0, 0, 1, 1));
            else
                element.Attach(new YOSSVGPolygon(counters, {{0, 0}, {1, 1}}));
            ids->push_back(element->GetId().GetBuffer());
        }
    };
    std::vector<std::wstring> first;
    std::vector<std::wstring> second;
    std::thread one(build, &first);
    std::thread two(build, &second);
    // Both threads must have ended before the vectors they fill are read.
    one.join();
    two.join();
    ASSERT_EQ(first.size(), static_cast<size_t>(kCount));
    EXPECT_EQ(first, second);
    for (int i = 0; i < kCount; ++i)
    {
        // Rectangles and polygons count separately, each from 0: i = 4 gives rect2 and i = 5 gives
        // polygon2.
        const std::wstring want = (i % 2 == 0 ? L"rect" : L"polygon") + std::to_wstring(i / 2);
        ASSERT_EQ(first[i], want);
    }
}
} // namespace

namespace
{
// Texts of 10 MB in shapes that cost a careless reader quadratic time; a
// reader that scans once finishes long before the test's limit.
TEST_F(IwbValuesTest, LongTextsAreReadInOnePass)
{
    const size_t kSize = 10 * 1024 * 1024;
    std::wstring points;
    points.reserve(kSize + 16);
    while (points.size() < kSize)
        points += L"123.456,-7.5 ";
    std::vector<YOSIWBPoint> read;
    EXPECT_TRUE(YOSIWBParsePoints(points.c_str(), points.size(), &read));
    // One point with its trailing space takes 13 characters, so the length is a multiple of 13 and
    // the quotient is the number of points.
    EXPECT_EQ(read.size(), (points.size() + 1) / 13);
    EXPECT_EQ(read.back().y, -7.5f);

    const std::wstring oneToken(kSize, L'9');
    // The nines overflow a float and count as unreadable, but the token still makes one point, at
    // 0.
    EXPECT_TRUE(YOSIWBParsePoints(oneToken.c_str(), oneToken.size(), &read));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].x, 0.0f);

    std::wstring opens;
    while (opens.size() < kSize)
        opens += L"rotate(";
    YOSSVGTransform transform;
    // No bracket is ever closed, so there is no complete function. A reader that searched to the
    // end again for each "rotate(" would go over the text more than a million times.
    EXPECT_FALSE(transform.Parse(opens.c_str()));
    EXPECT_TRUE(transform.Parse((opens + L")").c_str()));
    EXPECT_EQ(transform.GetAngle(), 0.0f);

    YOSSVGColor color;
    EXPECT_TRUE(color.Parse((L"rgb(" + oneToken).c_str(), oneToken.c_str()));
    // The huge red value is clamped to 255 and the missing green and blue are 0. The huge opacity
    // does not read, so the colour is opaque.
    EXPECT_EQ(color.GetARGB(), 0xFFFF0000u);
}
} // namespace
