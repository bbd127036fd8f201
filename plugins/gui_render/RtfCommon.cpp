/*
 * Works on colours and on Pango attribute lists addressed by byte index, and turns text into
 * escaped or valid UTF-8. The list operations take copies from AttrCopies, give them new ranges
 * through CopyWithRange and build new lists, so their input lists stay as they were;
 * AttrListOpenAt differs and edits in place. A list handed back belongs to the caller, who must
 * unref it. Paragraph properties travel as a custom attribute whose class ParClass sets up on
 * first use. An open end is kAttrUnlimited, and AddCapped keeps sums from wrapping past it.
 */
#include "RtfCommon.h"

#include <pango/pango.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "YGSGraphicsCommon.h"

float ClampUnit(float value)
{
    if (value > 1.0f)
        return 1.0f;
    if (value < 0.0f)
        return 0.0f;
    return value;
}

int ColorSteps(float component, int max)
{
    const double steps = static_cast<double>(ClampUnit(component)) * max;
    const double whole = std::floor(steps + 0.5);
    // Within a ten-thousandth of a whole step the component counts as that step, otherwise the
    // fraction is dropped. With max 10, 0.7f is stored slightly below 0.7 and still gives 7; with
    // max 255, 0.5 makes 127.5 steps and gives 127.
    if (std::fabs(steps - whole) < 1e-4)
        return static_cast<int>(whole);
    return static_cast<int>(steps);
}

void Color::SetComponents(float r, float g, float b, float a)
{
    red = ClampUnit(r);
    green = ClampUnit(g);
    blue = ClampUnit(b);
    alpha = ClampUnit(a);
}

void Color::SetRgba(int r, int g, int b, int a)
{
    // The float divisor matters: in integers 128 / 255 would be 0.
    SetComponents(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

void Color::SetAlpha(float a)
{
    alpha = ClampUnit(a);
}

namespace
{
// Returns -1 for anything but a hexadecimal digit; ReadHex relies on the sign to find the end of
// the digits.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Leading hexadecimal digits from `from`, as the low 64 bits; false when
// there is none.
bool ReadHex(const std::string& text, size_t from, uint64_t* value)
{
    *value = 0;
    size_t i = from;
    while (i < text.size() && HexValue(text[i]) >= 0)
        *value = (*value << 4) | static_cast<uint64_t>(HexValue(text[i++]));
    return i > from;
}
} // namespace

// Reads all digits as one number and cuts it into three fields of equal width, blue lowest.
// "#ff8000" has 7 characters, so 8 bits a field: red 255/255, green 128/255, blue 0.
void Color::Parse(const std::string& text, float a)
{
    uint64_t value = 0;
    bool read = ReadHex(text, 0, &value);
    if (!read && !text.empty() && text[0] == '#')
        read = ReadHex(text, 1, &value);
    // The length counts a leading "#", so each limit falls between two forms: 3 or 4 characters
    // mean 4 bits a channel, 6 or 7 mean 8, 9 or 10 mean 12, and 12 or 13 mean 16.
    int bits = 4;
    double divisor = 15;
    if (text.size() >= 11)
        bits = 16, divisor = 65535;
    else if (text.size() >= 8)
        bits = 12, divisor = 4095;
    else if (text.size() >= 5)
        bits = 8, divisor = 255;
    if (!read)
        value = 0;
    const uint64_t mask = (uint64_t(1) << bits) - 1;
    SetComponents(static_cast<float>(((value >> (2 * bits)) & mask) / divisor),
                  static_cast<float>(((value >> bits) & mask) / divisor), static_cast<float>((value & mask) / divisor),
                  a);
}

std::string Color::ToString(int digits) const
{
    // The largest value that fits the digits: 255 for 2, 65535 for 4.
    const int max = (1 << (4 * digits)) - 1;
    char text[32];
    std::snprintf(text, sizeof(text), "#%0*x%0*x%0*x", digits, ColorSteps(red, max), digits,
                  ColorSteps(green, max), digits, ColorSteps(blue, max));
    return text;
}

void Color::Blend(const Color& other, float weight)
{
    // All four results are computed before SetComponents stores the first, so no channel is mixed
    // from changed values. Red 1 over red 0 with weight 0.25 gives 0.25.
    SetComponents(red * weight + other.red * (1 - weight), green * weight + other.green * (1 - weight),
                  blue * weight + other.blue * (1 - weight), alpha * weight + other.alpha * (1 - weight));
}

bool Color::operator==(const Color& other) const
{
    // Compares the floats exactly, so colours that ToString writes alike can still be unequal.
    return red == other.red && green == other.green && blue == other.blue && alpha == other.alpha;
}

bool Color::operator!=(const Color& other) const
{
    return !(*this == other);
}

namespace
{
// A Pango attribute extended by the paragraph's properties. The base must stay the first member,
// because Pango holds a pointer to it and the functions below cast that pointer back to the whole
// record.
struct ParAttribute
{
    PangoAttribute base;
    int32_t align;
    uint8_t justify;
    int32_t listType;
    float color[4];
    int32_t size;
    int32_t level;
};

PangoAttribute* ParCopy(const PangoAttribute* attribute);
void ParDestroy(PangoAttribute* attribute)
{
    // Matches the new in CreateParAttribute and ParCopy; Pango reaches it through the class when
    // an attribute is destroyed.
    delete reinterpret_cast<ParAttribute*>(attribute);
}
// Compares the values and leaves the ranges out, as Pango expects of a class.
// pango_attr_list_change joins adjoining attributes that are equal by this test, so a new property
// must be added here too, or paragraphs that differ in it would merge.
gboolean ParEqual(const PangoAttribute* a, const PangoAttribute* b)
{
    const ParAttribute* x = reinterpret_cast<const ParAttribute*>(a);
    const ParAttribute* y = reinterpret_cast<const ParAttribute*>(b);
    return x->align == y->align && x->justify == y->justify && x->listType == y->listType &&
           std::equal(x->color, x->color + 4, y->color) && x->size == y->size && x->level == y->level;
}

// Built once, on the first call, and kept for the life of the program, since each par attribute
// stores a pointer to it.
PangoAttrClass& ParClass()
{
    static PangoAttrClass klass = [] {
        // Registration comes before the type number is read into the class.
        YGSRegisterParAttributeType();
        PangoAttrClass c{};
        const int type = YGSParAttributeType;
        // The registered number is no enumerator of Pango's type, so its bytes are copied instead
        // of casting it.
        std::memcpy(&c.type, &type, sizeof(type));
        c.copy = ParCopy;
        c.destroy = ParDestroy;
        c.equal = ParEqual;
        return c;
    }();
    return klass;
}

PangoAttribute* ParCopy(const PangoAttribute* attribute)
{
    // Copies the whole record, class pointer and range included.
    ParAttribute* copy = new ParAttribute(*reinterpret_cast<const ParAttribute*>(attribute));
    return &copy->base;
}
} // namespace

int ParAttributeType()
{
    return AttrType(nullptr);
}

int AttrType(const PangoAttribute* attribute)
{
    // A null attribute stands for the par class itself; ParAttributeType gets its number this way,
    // and the class is registered by then.
    const PangoAttrClass* klass = attribute != nullptr ? attribute->klass : &ParClass();
    int type = 0;
    static_assert(sizeof(klass->type) == sizeof(type), "attribute types are ints");
    std::memcpy(&type, &klass->type, sizeof(type));
    return type;
}

PangoAttribute* CreateParAttribute(const ParProperties& p)
{
    ParAttribute* attribute = new ParAttribute();
    // Sets the class and the range from 0 to the open end. The attribute belongs to the caller
    // until it is put in a list.
    pango_attribute_init(&attribute->base, &ParClass());
    attribute->align = p.align;
    attribute->justify = p.justify ? 1 : 0;
    attribute->listType = p.listType;
    attribute->color[0] = p.color.red;
    attribute->color[1] = p.color.green;
    attribute->color[2] = p.color.blue;
    attribute->color[3] = p.color.alpha;
    attribute->size = p.size;
    attribute->level = p.level;
    return &attribute->base;
}

bool ReadParAttribute(const PangoAttribute* attribute, ParProperties* out)
{
    // On a null or foreign attribute the output is left untouched. The check must precede the
    // cast, because other attributes lack the extra fields.
    if (attribute == nullptr || AttrType(attribute) != ParAttributeType())
        return false;
    const ParAttribute* par = reinterpret_cast<const ParAttribute*>(attribute);
    out->align = par->align;
    out->justify = par->justify != 0;
    out->listType = par->listType;
    out->color.SetComponents(par->color[0], par->color[1], par->color[2], par->color[3]);
    out->size = par->size;
    out->level = par->level;
    return true;
}

AttrCopies::AttrCopies(PangoAttrList* list)
{
    if (list == nullptr)
        return;
    // Pango returns new copies here, so later changes to the list do not reach them. A null list
    // leaves Items() empty.
    GSList* all = pango_attr_list_get_attributes(list);
    for (GSList* item = all; item != nullptr; item = item->next)
        m_items.push_back(static_cast<PangoAttribute*>(item->data));
    // Frees the links alone; the attributes now belong to m_items and go in the destructor.
    g_slist_free(all);
}

AttrCopies::~AttrCopies()
{
    for (PangoAttribute* attribute : m_items)
        pango_attribute_destroy(attribute);
}

// Lets the attributes that touch the index run on to the end of the text, in the list itself. Both
// bounds count: with index 5, 2-5 and 5-8 are opened, while 0-3 and 6-9 stay.
void AttrListOpenAt(PangoAttrList* list, unsigned index)
{
    if (list == nullptr)
        return;
    // The filter serves as a loop over the stored attributes. Returning FALSE keeps each one in
    // the list; TRUE would take it out.
    pango_attr_list_filter(
        list,
        [](PangoAttribute* attribute, gpointer data) -> gboolean {
            const unsigned i = *static_cast<unsigned*>(data);
            if (attribute->start_index <= i && i <= attribute->end_index)
                attribute->end_index = kAttrUnlimited;
            return FALSE;
        },
        &index);
}

namespace
{
// Adds two indices and stops at the open end. An open end plus 3 stays open, where plain unsigned
// addition would wrap to 2.
unsigned AddCapped(unsigned a, unsigned b)
{
    return a > kAttrUnlimited - b ? kAttrUnlimited : a + b;
}

// The caller owns the copy and passes it to pango_attr_list_insert or pango_attr_list_change,
// which take it over.
PangoAttribute* CopyWithRange(const PangoAttribute* attribute, unsigned start, unsigned end)
{
    PangoAttribute* copy = pango_attribute_copy(attribute);
    copy->start_index = start;
    copy->end_index = end;
    return copy;
}
} // namespace

// Cuts out a stretch and counts its indices from the stretch's start. With start 4 and length 6,
// an attribute over 2-7 becomes 0-3, and one with an open end stops at 6.
PangoAttrList* AttrListSlice(PangoAttrList* list, unsigned start, unsigned length)
{
    PangoAttrList* result = pango_attr_list_new();
    const unsigned end = AddCapped(start, length);
    AttrCopies copies(list);
    for (PangoAttribute* attribute : copies.Items())
    {
        const unsigned s = std::max(attribute->start_index, start);
        const unsigned e = std::min(attribute->end_index, end);
        // Attributes that miss the stretch or would be empty are left out.
        if (s < e)
            pango_attr_list_insert(result, CopyWithRange(attribute, s - start, e - start));
    }
    return result;
}

// Divides the list at a byte index into two lists that the caller must unref. At index 5, an
// attribute over 2-8 gives 2 to the open end in the first list and 0-3 in the second.
void AttrListSplit(PangoAttrList* list, unsigned index, PangoAttrList** before, PangoAttrList** after)
{
    *before = pango_attr_list_new();
    *after = pango_attr_list_new();
    AttrCopies copies(list);
    for (PangoAttribute* attribute : copies.Items())
    {
        // An attribute that reaches the cut is left open at the end, so it covers whatever ends
        // the first part; AttrListConcat trims it again at its offset.
        if (attribute->start_index < index)
            pango_attr_list_insert(*before,
                                   CopyWithRange(attribute, attribute->start_index,
                                                 attribute->end_index >= index ? kAttrUnlimited
                                                                               : attribute->end_index));
        if (attribute->end_index > index)
        {
            // An open end must stay exactly kAttrUnlimited; subtracting the index would turn it
            // into an ordinary large number.
            const unsigned end =
                attribute->end_index == kAttrUnlimited ? kAttrUnlimited : attribute->end_index - index;
            pango_attr_list_insert(*after, CopyWithRange(attribute, std::max(attribute->start_index, index) - index,
                                                         end));
        }
    }
}

// Puts the second list behind the first, whose text is offset bytes long. Attributes of the first
// are cut there so that open ends do not run into the second text.
PangoAttrList* AttrListConcat(PangoAttrList* first, unsigned offset, PangoAttrList* second)
{
    PangoAttrList* result = pango_attr_list_new();
    {
        AttrCopies copies(first);
        for (PangoAttribute* attribute : copies.Items())
        {
            const unsigned end = std::min(attribute->end_index, offset);
            // Empty attributes up to the offset are kept, but those emptied by the cut are
            // dropped. With offset 5, 5-5 stays, 2 to the open end becomes 2-5, and 5 to the open
            // end goes.
            if (attribute->start_index < end || (attribute->start_index == end && attribute->end_index == end))
                pango_attr_list_insert(result, CopyWithRange(attribute, attribute->start_index, end));
        }
    }
    AttrCopies copies(second);
    for (PangoAttribute* attribute : copies.Items())
    {
        const unsigned end =
            attribute->end_index == kAttrUnlimited ? kAttrUnlimited : AddCapped(attribute->end_index, offset);
        // Change rather than insert joins equal neighbours across the seam: bold over 2-5 and bold
        // over 0-3 behind offset 5 become one attribute over 2-8.
        pango_attr_list_change(result, CopyWithRange(attribute, AddCapped(attribute->start_index, offset), end));
    }
    return result;
}

// Splits at the index and joins the first half, the run and the shifted second half. Inserted text
// takes its attributes from the run alone: bold over 0-10 with 3 plain bytes inserted at 4 becomes
// 0-4 and 7-13.
PangoAttrList* AttrListInsert(PangoAttrList* list, unsigned index, unsigned length, PangoAttrList* run)
{
    PangoAttrList* before = nullptr;
    PangoAttrList* after = nullptr;
    AttrListSplit(list, index, &before, &after);
    PangoAttrList* joined = AttrListConcat(before, index, run);
    PangoAttrList* result = AttrListConcat(joined, AddCapped(index, length), after);
    pango_attr_list_unref(before);
    pango_attr_list_unref(after);
    pango_attr_list_unref(joined);
    return result;
}

// Takes n bytes out at a, closes the gap, and returns the cut attributes in removed, counted from
// a. With a 3 and n 4, an attribute over 5-10 gives 2-4 in removed and 3-6 in the result.
PangoAttrList* AttrListCut(PangoAttrList* list, unsigned a, unsigned n, PangoAttrList** removed)
{
    PangoAttrList* result = pango_attr_list_new();
    *removed = pango_attr_list_new();
    const unsigned b = AddCapped(a, n);
    AttrCopies copies(list);
    for (PangoAttribute* attribute : copies.Items())
    {
        const unsigned s = attribute->start_index;
        const unsigned e = attribute->end_index;
        const unsigned os = std::max(a, s);
        const unsigned oe = std::min(b, e);
        if (os < oe)
            pango_attr_list_insert(*removed, CopyWithRange(attribute, os - a, oe - a));
        // A bound behind the cut moves back by n, one inside it falls to a, one before it stays.
        // An attribute wholly inside collapses to nothing and is dropped below.
        const unsigned ns = s >= b ? s - n : (s >= a ? a : s);
        const unsigned ne = e >= b ? (e == kAttrUnlimited ? e : e - n) : (e >= a ? a : e);
        if (ns < ne)
            pango_attr_list_insert(result, CopyWithRange(attribute, ns, ne));
    }
    return result;
}

// Lays the second list over the first; where both have a type, the second wins. A size over 0-10
// with another size over 4-6 laid on it is left at 0-4 and 6-10.
PangoAttrList* AttrListMerge(PangoAttrList* first, PangoAttrList* second)
{
    // Works on a copy because the changes below would otherwise alter the first list. A null first
    // list counts as empty.
    PangoAttrList* result = first != nullptr ? pango_attr_list_copy(first) : pango_attr_list_new();
    if (result == nullptr)
        result = pango_attr_list_new();
    AttrCopies copies(second);
    for (PangoAttribute* attribute : copies.Items())
        pango_attr_list_change(result, pango_attribute_copy(attribute));
    return result;
}

namespace RtfCommon
{
std::vector<std::string> DescribeAttributes(PangoAttrList* list)
{
    std::vector<std::string> lines;
    AttrCopies copies(list);
    for (PangoAttribute* attribute : copies.Items())
    {
        std::ostringstream line;
        line << attribute->start_index << "-" << attribute->end_index << " ";
        ParProperties par;
        // The type number decides which Pango record the attribute is cast to, so each case must
        // use the record of its own type.
        switch (AttrType(attribute))
        {
        case PANGO_ATTR_FAMILY:
            line << "<span face='" << reinterpret_cast<PangoAttrString*>(attribute)->value << "'>";
            break;
        case PANGO_ATTR_STYLE: {
            const int value = reinterpret_cast<PangoAttrInt*>(attribute)->value;
            if (value == PANGO_STYLE_ITALIC)
                line << "<i>";
            else
                line << "?? style " << value << " ??";
            break;
        }
        case PANGO_ATTR_WEIGHT: {
            const int value = reinterpret_cast<PangoAttrInt*>(attribute)->value;
            if (value == 700)
                line << "<b>";
            else
                line << "?? weight " << value << " ??";
            break;
        }
        case PANGO_ATTR_SIZE:
            line << "<span size='" << reinterpret_cast<PangoAttrSize*>(attribute)->size << "'>";
            break;
        case PANGO_ATTR_FONT_DESC: {
            char* text = pango_font_description_to_string(reinterpret_cast<PangoAttrFontDesc*>(attribute)->desc);
            line << "<span font_desc='" << text << "'>";
            g_free(text);
            break;
        }
        case PANGO_ATTR_FOREGROUND:
        case PANGO_ATTR_BACKGROUND: {
            char* text = pango_color_to_string(&reinterpret_cast<PangoAttrColor*>(attribute)->color);
            line << (AttrType(attribute) == PANGO_ATTR_FOREGROUND ? "<span color='" : "<span bgcolor='") << text
                 << "'>";
            g_free(text);
            break;
        }
        case PANGO_ATTR_UNDERLINE:
            line << "<u>";
            break;
        case PANGO_ATTR_STRIKETHROUGH:
            line << "<s>";
            break;
        case PANGO_ATTR_RISE: {
            const int value = reinterpret_cast<PangoAttrInt*>(attribute)->value;
            // A rise of zero is listed as a subscript.
            line << (value > 0 ? "<sup>" : "<sub>") << " : " << value;
            break;
        }
        // The par type is known only at run time and cannot be a case label. For other types the
        // line holds just the range.
        default:
            if (ReadParAttribute(attribute, &par))
                line << "<par align='" << par.align << "' justify='" << (par.justify ? 1 : 0) << "' type='"
                     << par.listType << "' level='" << par.level << "'>";
            break;
        }
        lines.push_back(line.str());
    }
    return lines;
}

void PrintAttributes(const char* caption, PangoAttrList* list)
{
    YOSDebug* logger = g_oDebug.Get();
    std::vector<std::string> lines = DescribeAttributes(list);
    // A null caption gives an empty first line.
    lines.insert(lines.begin(), caption != nullptr ? caption : "");
    for (const std::string& line : lines)
    {
        // The line goes in as an argument, not as the format, so percent signs in font names print
        // as they are.
        if (logger != nullptr)
            logger->LogFormat("RtfCommon", 0, "PrintAttributes", 0, YOS_LOG_FLAG_SHARED, 0, nullptr, L"%hs",
                              line.c_str());
        else
            std::printf("%s\n", line.c_str());
    }
}

std::string EscapeMarkup(const char* text, size_t length)
{
    std::string out;
    out.reserve(length + length / 8);
    for (size_t i = 0; i < length; ++i)
    {
        // Unsigned, so that the bytes of multi-byte UTF-8 characters, 0x80 and up, do not turn
        // negative and pass for control characters in the test below.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            // Markup holds no other control characters.
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                out += "\xEF\xBF\xBD";
            else
                out += static_cast<char>(c);
            break;
        }
    }
    return out;
}

std::string MakeValidUTF8(const std::string& bytes)
{
    // With a length given, a zero byte also fails the check and takes the repair path below.
    if (g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr))
        return bytes;
    gchar* valid = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
    std::string out = valid;
    g_free(valid);
    return out;
}
} // namespace RtfCommon
