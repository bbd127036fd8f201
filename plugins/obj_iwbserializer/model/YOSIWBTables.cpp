/*
 * Answers colour keywords with their components, cuts file extensions out of names and grows a
 * bounding box. The constant rows are copied once into a hash map held by a local static, and the
 * early fill, the size query and the name lookup all reach it through one accessor, so it does not
 * matter which of them runs first. The extension and bounds functions share no state with that
 * table or with each other; they work on their arguments alone.
 */
#include "YOSIWBTables.h"

#include <cctype>
#include <string>
#include <unordered_map>

namespace
{
// The name points at a literal, so the array below needs no code at start-up; the characters are
// copied into a std::wstring key only when the map is built.
struct ColorRow
{
    const wchar_t* name;
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

// In insertion order: a later row of the same name replaces the earlier one.
const ColorRow kColorRows[] = {
    {L"undefinedfill", 255, 255, 255}, {L"undefinedstroke", 0, 0, 0}, {L"none", 0, 0, 0},
    {L"aliceblue", 240, 248, 255}, {L"antiquewhite", 250, 235, 215}, {L"aqua", 0, 255, 255},
    {L"aquamarine", 127, 255, 212}, {L"azure", 240, 255, 255}, {L"beige", 245, 245, 220},
    {L"bisque", 255, 228, 196}, {L"black", 0, 0, 0}, {L"blanchedalmond", 255, 235, 205}, {L"blue", 0, 0, 255},
    {L"blueviolet", 138, 43, 226}, {L"brown", 165, 42, 42}, {L"burlywood", 222, 184, 135},
    {L"cadetblue", 95, 158, 160}, {L"chartreuse", 127, 255, 0}, {L"chocolate", 210, 105, 30},
    {L"coral", 255, 127, 80}, {L"cornflowerblue", 100, 149, 237}, {L"cornsilk", 255, 248, 220},
    {L"crimson", 220, 20, 60}, {L"cyan", 0, 255, 255}, {L"darkblue", 0, 0, 139}, {L"darkcyan", 0, 139, 139},
    {L"darkgoldenrod", 184, 134, 11}, {L"darkgray", 169, 169, 169}, {L"darkgreen", 0, 100, 0},
    {L"darkgrey", 169, 169, 169}, {L"darkkhaki", 189, 183, 107}, {L"darkmagenta", 139, 0, 139},
    {L"darkolivegreen", 85, 107, 47}, {L"darkorange", 255, 140, 0}, {L"darkorchid", 153, 50, 204},
    {L"darkred", 139, 0, 0}, {L"darksalmon", 233, 150, 122}, {L"darkseagreen", 143, 188, 143},
    {L"darkslateblue", 72, 61, 139}, {L"darkslategray", 47, 79, 79}, {L"darkslategrey", 47, 79, 79},
    {L"darkturquoise", 0, 206, 209}, {L"darkviolet", 148, 0, 211}, {L"deeppink", 255, 20, 147},
    {L"deepskyblue", 0, 191, 255}, {L"dimgray", 105, 105, 105}, {L"dimgrey", 105, 105, 105},
    {L"dodgerblue", 30, 144, 255}, {L"firebrick", 178, 34, 34}, {L"floralwhite", 255, 250, 240},
    {L"forestgreen", 34, 139, 34}, {L"fuchsia", 255, 0, 255}, {L"gainsboro", 220, 220, 220},
    {L"ghostwhite", 248, 248, 255}, {L"gold", 255, 215, 0}, {L"goldenrod", 218, 165, 32}, {L"gray", 128, 128, 128},
    {L"green", 0, 128, 0}, {L"greenyellow", 173, 255, 47}, {L"grey", 128, 128, 128}, {L"honeydew", 240, 255, 240},
    {L"hotpink", 255, 105, 180}, {L"indianred", 205, 92, 92}, {L"indigo", 75, 0, 130}, {L"ivory", 255, 255, 240},
    {L"khaki", 240, 230, 140}, {L"lavender", 230, 230, 250}, {L"lavenderblush", 255, 240, 245},
    {L"lawngreen", 124, 252, 0}, {L"lemonchiffon", 255, 250, 205}, {L"lightblue", 173, 216, 230},
    {L"lightcoral", 240, 128, 128}, {L"lightcyan", 224, 255, 255}, {L"lightgoldenrodyellow", 250, 250, 210},
    {L"lightgray", 211, 211, 211}, {L"lightgreen", 144, 238, 144}, {L"lightgrey", 211, 211, 211},
    {L"lightpink", 255, 182, 193}, {L"lightsalmon", 255, 160, 122}, {L"lightseagreen", 32, 178, 170},
    {L"lightskyblue", 135, 206, 250}, {L"lightslategray", 119, 136, 153}, {L"lightslategrey", 119, 136, 153},
    {L"lightsteelblue", 176, 196, 222}, {L"lightyellow", 255, 255, 224}, {L"lime", 0, 255, 0},
    {L"limegreen", 50, 205, 50}, {L"linen", 250, 240, 230}, {L"magenta", 255, 0, 255}, {L"maroon", 128, 0, 0},
    {L"mediumaquamarine", 102, 205, 170}, {L"mediumblue", 0, 0, 205}, {L"mediumorchid", 186, 85, 211},
    {L"mediumpurple", 147, 112, 219}, {L"mediumseagreen", 60, 179, 113}, {L"mediumslateblue", 123, 104, 238},
    {L"mediumspringgreen", 0, 250, 154}, {L"mediumturquoise", 72, 209, 204}, {L"mediumvioletred", 199, 21, 133},
    {L"midnightblue", 25, 25, 112}, {L"mintcream", 245, 255, 250}, {L"mistyrose", 255, 228, 225},
    {L"moccasin", 255, 228, 181}, {L"navajowhite", 255, 222, 173}, {L"navy", 0, 0, 128}, {L"none", 0, 0, 0},
    {L"oldlace", 253, 245, 230}, {L"olive", 128, 128, 0}, {L"olivedrab", 107, 142, 35}, {L"orange", 255, 165, 0},
    {L"orangered", 255, 69, 0}, {L"orchid", 218, 112, 214}, {L"palegoldenrod", 238, 232, 170},
    {L"palegreen", 152, 251, 152}, {L"paleturquoise", 175, 238, 238}, {L"palevioletred", 219, 112, 147},
    {L"papayawhip", 255, 239, 213}, {L"peachpuff", 255, 218, 185}, {L"peru", 205, 133, 63},
    {L"pink", 255, 192, 203}, {L"plum", 221, 160, 221}, {L"powderblue", 176, 224, 230}, {L"purple", 128, 0, 128},
    {L"red", 255, 0, 0}, {L"rosybrown", 188, 143, 143}, {L"royalblue", 65, 105, 225}, {L"saddlebrown", 139, 69, 19},
    {L"salmon", 250, 128, 114}, {L"sandybrown", 244, 164, 96}, {L"seagreen", 46, 139, 87},
    {L"seashell", 255, 245, 238}, {L"sienna", 160, 82, 45}, {L"silver", 192, 192, 192}, {L"skyblue", 135, 206, 235},
    {L"slateblue", 106, 90, 205}, {L"slategray", 112, 128, 144}, {L"slategrey", 112, 128, 144},
    {L"snow", 255, 250, 250}, {L"springgreen", 0, 255, 127}, {L"steelblue", 70, 130, 180}, {L"tan", 210, 180, 140},
    {L"teal", 0, 128, 128}, {L"thistle", 216, 191, 216}, {L"tomato", 255, 99, 71}, {L"turquoise", 64, 224, 208},
    {L"violet", 238, 130, 238}, {L"wheat", 245, 222, 179}, {L"white", 255, 255, 255},
    {L"whitesmoke", 245, 245, 245}, {L"yellow", 255, 255, 0}, {L"yellowgreen", 154, 205, 50},
};

// The map's value: a row without its name, which is already the key.
struct Rgb
{
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

// Built on first use, read-only afterwards, so any thread may look up.
const std::unordered_map<std::wstring, Rgb>& ColorTable()
{
    // The lambda runs once, on the first call. The language guards the initialisation of a local
    // static, so threads that arrive together wait for a single build.
    static const std::unordered_map<std::wstring, Rgb> table = [] {
        std::unordered_map<std::wstring, Rgb> rows;
        // Assignment through operator[] keeps one entry per name: "none" stands in the rows twice,
        // both times as 0, 0, 0, and the map ends up one entry shorter than the array.
        for (const ColorRow& row : kColorRows)
            rows[row.name] = Rgb{row.red, row.green, row.blue};
        return rows;
    }();
    return table;
}
} // namespace

// Touches the table for the effect of building it. The result is true on every return and tells
// nothing about the contents.
bool FillColorTable()
{
    ColorTable();
    return true;
}

// Counts distinct names, not rows, and builds the table when nothing has used it yet.
size_t YOSIWBColorTableSize()
{
    return ColorTable().size();
}

// A null or unknown name returns false and leaves rgb as it was, so a caller may preset a default
// there. "red" gives 255, 0, 0 while "Red" is not found. The array parameter is really a pointer:
// the caller must provide room for three bytes.
bool YOSIWBLookupColorName(const wchar_t* name, uint8_t rgb[3])
{
    if (name == nullptr)
        return false;
    const auto& table = ColorTable();
    const auto found = table.find(name);
    if (found == table.end())
        return false;
    rgb[0] = found->second.red;
    rgb[1] = found->second.green;
    rgb[2] = found->second.blue;
    return true;
}

// "Page1.XML" gives "xml", "a.tar.gz" gives "gz" and "name." gives an empty text. The whole name
// is searched, so a dot in a folder part counts when the last part has none.
YDKString GetFileExtension(const YDKString& name)
{
    const int32_t dot = name.ReverseFind(L'.');
    if (dot < 0)
        return YDKString(L"");
    // For "a.PNG" the dot is at 1 and the length is 5, so three characters are taken from offset
    // 2. With the dot in last place the count is zero.
    std::wstring extension(name.GetBuffer() + dot + 1, name.GetLength() - static_cast<uint32_t>(dot) - 1);
    // std::tolower is defined only for values of an unsigned char and EOF, so characters above 255
    // keep their case; the lower bound matters where wchar_t is signed.
    for (wchar_t& c : extension)
    {
        // The locale's single-byte mapping, as names of archive entries had.
        if (c >= 0 && c <= 255)
            c = static_cast<wchar_t>(std::tolower(static_cast<int>(c)));
    }
    return YDKString(extension.c_str());
}

// A null box is ignored. The rectangle is taken as it comes, without checking that left is below
// right or top below bottom.
void ExtendBounds(const YOSIWBRect& rect, YOSIWBBounds* box)
{
    if (box == nullptr)
        return;
    // The first rectangle is copied, not compared with the initial zeros: for 10, 10, 20, 20 a
    // comparison would leave left and top at 0.
    if (!box->set)
    {
        box->left = rect.left;
        box->top = rect.top;
        box->right = rect.right;
        box->bottom = rect.bottom;
        box->set = true;
        return;
    }
    // Each edge is tested on its own and only moves outward: a box 0, 0, 10, 10 extended by 5, -2,
    // 8, 12 becomes 0, -2, 10, 12.
    if (rect.left < box->left)
        box->left = rect.left;
    if (rect.top < box->top)
        box->top = rect.top;
    if (rect.right > box->right)
        box->right = rect.right;
    if (rect.bottom > box->bottom)
        box->bottom = rect.bottom;
}
