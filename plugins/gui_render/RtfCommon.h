// What the rich-text code shares: the colour record, the "par" attribute
// that carries a paragraph's properties inside a Pango attribute list, and
// the operations on attribute lists with byte indices.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef struct _PangoAttribute PangoAttribute;
typedef struct _PangoAttrList PangoAttrList;

// Red, green, blue and alpha, each kept in 0..1; opaque black by default.
class Color
{
public:
    Color() = default;
    Color(float red, float green, float blue, float alpha = 1.0f) { SetComponents(red, green, blue, alpha); }

    void SetComponents(float red, float green, float blue, float alpha);
    // Each of 0..255 over 255, clamped.
    void SetRgba(int red, int green, int blue, int alpha);
    void SetAlpha(float alpha);
    // A hexadecimal colour text, with or without "#", 1 to 4 digits per
    // channel by the text's length; a text that reads as nothing is black.
    void Parse(const std::string& text, float alpha);
    // "#" and red, green, blue as digits (2 or 4) lower-case hexadecimal
    // digits each.
    std::string ToString(int digits) const;
    // this x weight + other x (1 - weight), clamped.
    void Blend(const Color& other, float weight);

    bool operator==(const Color& other) const;
    bool operator!=(const Color& other) const;

    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 1.0f;
};

float ClampUnit(float value);

// A colour component in 0..1 as a whole number of steps of 1/max, cut
// toward zero; a component that is a whole number of steps stays that
// number although the float holding it lies a little below.
int ColorSteps(float component, int max);

// The paragraph properties of one par attribute.
struct ParProperties
{
    int32_t align = 0;
    bool justify = false;
    int32_t listType = 0;
    Color color;
    int32_t size = 20;
    int32_t level = 0;
};

// A new "par" attribute over the whole text.
PangoAttribute* CreateParAttribute(const ParProperties& properties);
// The properties of an attribute of type "par"; false for any other.
bool ReadParAttribute(const PangoAttribute* attribute, ParProperties* out);
// The type number of "par" (registered on first use).
int ParAttributeType();
// An attribute's type number, read as a number: registered types lie
// outside Pango's enumeration.
int AttrType(const PangoAttribute* attribute);

// Copies of a list's attributes in the list's order; frees them when done.
class AttrCopies
{
public:
    explicit AttrCopies(PangoAttrList* list);
    ~AttrCopies();
    AttrCopies(const AttrCopies&) = delete;
    AttrCopies& operator=(const AttrCopies&) = delete;
    const std::vector<PangoAttribute*>& Items() const { return m_items; }

private:
    std::vector<PangoAttribute*> m_items;
};

// The end index of an attribute that reaches to the end of the text.
constexpr unsigned kAttrUnlimited = 0xFFFFFFFFu;

void AttrListOpenAt(PangoAttrList* list, unsigned index);
PangoAttrList* AttrListSlice(PangoAttrList* list, unsigned start, unsigned length);
void AttrListSplit(PangoAttrList* list, unsigned index, PangoAttrList** before, PangoAttrList** after);
PangoAttrList* AttrListConcat(PangoAttrList* first, unsigned offset, PangoAttrList* second);
PangoAttrList* AttrListInsert(PangoAttrList* list, unsigned index, unsigned length, PangoAttrList* run);
PangoAttrList* AttrListCut(PangoAttrList* list, unsigned start, unsigned length, PangoAttrList** removed);
PangoAttrList* AttrListMerge(PangoAttrList* first, PangoAttrList* second);

namespace RtfCommon
{
// The caption and one line per attribute, to the log or standard output.
void PrintAttributes(const char* caption, PangoAttrList* list);
// The lines PrintAttributes writes after the caption.
std::vector<std::string> DescribeAttributes(PangoAttrList* list);
// Text with &, <, >, ' and " escaped for markup.
std::string EscapeMarkup(const char* text, size_t length);
inline std::string EscapeMarkup(const std::string& text)
{
    return EscapeMarkup(text.data(), text.size());
}
// The bytes as valid UTF-8: each byte that starts no well-formed sequence
// becomes U+FFFD.
std::string MakeValidUTF8(const std::string& bytes);
} // namespace RtfCommon
