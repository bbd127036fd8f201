// One paragraph of rich text with its two views: Pango markup, and plain
// text with an attribute list (byte indices); the par element that carries
// it in paragraph markup; list numbering and the list prefix.
#pragma once

#include <cstdint>
#include <string>

#include "RtfCommon.h"

// List kinds, the values of the par element's type attribute.
enum RtfListType : int32_t
{
    kListNone = 0,
    kListNumber1 = 1,
    kListNumber2 = 2,
    kListNumber3 = 3,
    kListAlpha1 = 4,
    kListAlpha2 = 5,
    kListBullet1 = 6,
    kListBullet2 = 7,
    kListBullet3 = 8,
    kListBullet4 = 9,
};

// The type attribute's name of a list kind; null outside 0..9.
const char* ListTypeName(int32_t listType);
// The text of a list item (no markup): "11.", "XII.", "ab)", a bullet.
std::string ListItemText(int32_t listType, int32_t number);

class RtfParagraph
{
public:
    RtfParagraph();
    RtfParagraph(const RtfParagraph& other);
    RtfParagraph& operator=(const RtfParagraph& other);
    ~RtfParagraph();

    void SetMarkup(const std::string& markup);
    void SetTextAndAttributes(const std::string& text, PangoAttrList* attributes);
    void ReplaceMarkup(const std::string& markup);
    // The markup, written from the text view first when needed.
    const std::string& GetMarkup();
    // The text view (ending with "\n"), derived from the markup when needed.
    const std::string& GetText();
    // Not retained; valid while the paragraph lives unchanged.
    PangoAttrList* GetAttributes();
    // A new list (the caller unrefs it) with the par attribute in front.
    PangoAttrList* GetAttributesWithPar();

    static RtfParagraph FromTextAndAttributes(const std::string& text, PangoAttrList* attributes);

    // Reads the element at *position; *position becomes the byte after it,
    // or -1 when there is no whole element there.
    void ReadParElement(const std::string& markup, int64_t* position);
    std::string ToParElement();
    // The prefix markup and its blank; empty for no list.
    std::string GetListPrefix() const;

    ParProperties Properties() const;
    void SetProperties(const ParProperties& properties);

    int32_t number = 0;
    int32_t align = 0;
    bool justify = false;
    int32_t listType = 0;
    Color color;
    int32_t size = 20;
    int32_t level = 0;
    bool hasParAttribute = false;

private:
    void ParseMarkup();
    void WriteMarkup();
    void ParseParAttributes(const std::string& markup, size_t from, size_t end);
    void ApplyParAttribute(const std::string& name, const std::string& value);

    bool m_markupValid = true;
    std::string m_markup = " ";
    bool m_textValid = false;
    bool m_textDerived = false;
    std::string m_text;
    PangoAttrList* m_attributes = nullptr;
};

// Opening and closing markup of one attribute; empty for kinds markup
// does not carry.
std::string OpenTagForAttribute(const PangoAttribute* attribute);
std::string CloseTagForAttribute(const PangoAttribute* attribute);

// Numbers list paragraphs in their runs, level by level.
class ListCounters
{
public:
    void Number(RtfParagraph* paragraph);

private:
    int32_t m_lastLevel = -1;
    int32_t m_types[10] = {};
    int32_t m_counters[10] = {};
};

// Plain text of markup (tags dropped, entities read) for markup Pango refuses.
std::string MarkupFallbackText(const std::string& markup);
