// The rich edit: a GtkTextView whose tags each carry one Pango attribute of
// the graphics' RTF reader, so that what the reader reads is written back
// (the RTF writer works on the same attributes). The text given is answered
// unchanged until the first change. Undo keeps snapshots of text and tags;
// typing joins one step per word.
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RtfDocument.h"
#include "RtfReader.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YWSKeys.h"
#include "YWSThreadRule.h"
#include "YWSWindowImpl.h"
#include "YWSWindowSystemImpl.h"
#include "yws/YWSDataTransfer.h"

namespace ywsrich
{
// The most characters SetRichText accepts; longer input is refused before it is read.
constexpr size_t kRichTextLimit = 16u * 1024u * 1024u;
// The key under which a tag keeps its Pango attribute. A tag without it is not ours, which the
// style code tests with TagAttribute.
constexpr const char* kTagAttribute = "yws-attribute";
// The face and size of text without a font attribute. The view's base font, the getters and the
// RTF written all use them, so they have to agree.
constexpr const char* kDefaultFace = "DejaVu Sans";
constexpr int kDefaultPoints = 12;

// The kinds a style setter replaces; the par attribute is its own kind.
enum StyleKind
{
    kKindFamily,
    kKindSize,
    kKindFont,
    kKindColor,
    kKindWeight,
    kKindItalic,
    kKindUnderline,
    kKindStrike,
    kKindRise,
    kKindBackground,
    kKindPar,
    kKindOther,
};

// Sorts an attribute into the group in which a new one replaces the old. Both size types share one
// kind, while a font description is a kind apart from family and size.
StyleKind KindOf(const PangoAttribute* attribute)
{
    const int type = AttrType(attribute);
    // The type of the paragraph attribute comes from a call and cannot be a case label, so it is
    // compared before the switch.
    if (type == ParAttributeType())
        return kKindPar;
    switch (type)
    {
    case PANGO_ATTR_FAMILY:
        return kKindFamily;
    case PANGO_ATTR_FONT_DESC:
        return kKindFont;
    case PANGO_ATTR_SIZE:
    case PANGO_ATTR_ABSOLUTE_SIZE:
        return kKindSize;
    case PANGO_ATTR_FOREGROUND:
        return kKindColor;
    case PANGO_ATTR_WEIGHT:
        return kKindWeight;
    case PANGO_ATTR_STYLE:
        return kKindItalic;
    case PANGO_ATTR_UNDERLINE:
        return kKindUnderline;
    case PANGO_ATTR_STRIKETHROUGH:
        return kKindStrike;
    case PANGO_ATTR_RISE:
        return kKindRise;
    case PANGO_ATTR_BACKGROUND:
        return kKindBackground;
    default:
        return kKindOther;
    }
}

const PangoAttribute* TagAttribute(GtkTextTag* tag)
{
    // Null for a tag that was not made by TagFor. The attribute stays the tag's property: callers
    // that want to keep or change it copy it.
    return static_cast<const PangoAttribute*>(g_object_get_data(G_OBJECT(tag), kTagAttribute));
}

// What is in the buffer, for undo.
struct Snapshot
{
    // UTF-8 text, while the ranges and the selection below count characters.
    std::string text;
    // The tags are not retained here. The pointers hold because the rich edit never takes a tag
    // out of the buffer's tag table.
    std::vector<std::pair<GtkTextTag*, std::pair<int, int>>> ranges;
    int selectionStart = 0;
    int selectionEnd = 0;
};
} // namespace ywsrich
using namespace ywsrich;

// The state of one rich edit, used on the GTK thread. The buffer's tags are the document's
// formatting: Insert turns attributes into tags, Collect turns them back, and snapshots record
// both text and tags. The buffer's signal handlers keep the undo steps, the style of typed text
// and the change events, and the counters below tell them which changes are the program's own.
struct YWSRichEditData
{
    YWSWindowImpl* window = nullptr; // not retained: the data lives with it
    GtkWidget* view = nullptr;
    GtkTextBuffer* buffer = nullptr;
    // What SetRichText was given, character for character; GetRichText answers it as long as
    // nothing has changed.
    std::wstring original;
    // Set by the first edit or style change and reset only by SetRichText. An undo sets it too,
    // even when it leads back to the loaded text.
    bool changed = false;
    int loading = 0;       // > 0 while the program fills or restores the buffer
    int ownStep = 0;       // > 0 while an editing call keeps its own undo step
    int inserting = 0;     // > 0 between an insertion and its styling
    bool changeWaiting = false; // a change to report once the insertion is styled
    // One tag per distinct attribute, found by the key TagFor builds. Entries are added and not
    // removed, since snapshots and ranges hold the bare pointers.
    std::map<std::string, GtkTextTag*> tags;
    // Owned here, with at most one attribute of a kind; KeepForTyping replaces the old one.
    std::vector<PangoAttribute*> pending; // style for the text typed next
    // Kinds switched off for the text typed next. Without this list typed text would take over the
    // style before it, for instance bold that was just turned off.
    std::vector<StyleKind> pendingCleared;
    // The caret offset for which the kept style holds, and also the end of the last typed text, by
    // which typing is seen to go on. -1 means no such place.
    int pendingAt = -1;
    // The newest snapshot is at the back. Each holds the state before a change, so a step back
    // restores it as it is.
    std::vector<Snapshot> undo;
    std::vector<Snapshot> redo;
    bool typing = false;   // the last undo step is typing that may go on
    // Whether the last insertion was a single blank, line end or tab; a blank after such a one
    // does not start a new word.
    bool lastTypedSpace = false;
    // The zoom. Attributes and stored sizes stay unscaled, and only what is shown or measured is
    // multiplied by it.
    double scaleX = 1.0, scaleY = 1.0;
    // The size asked for at creation, unscaled and at least 1. FitRichEdit takes it as the
    // smallest height and as the starting width.
    float createdWidth = 1, createdHeight = 1;
    // Whether the width follows the widest line; otherwise only the height follows the text.
    bool grow = false;
    float maxWidth = 0; // unscaled; 0: the parent's edge
    bool inLayout = false; // sized by a layout's boxes, not by its text
    // The pending timeout's id, 0 for none. It lets many changes share one fit.
    unsigned fitSource = 0;
    // The selection last told to listeners, or taken note of after a change. A mark set without
    // moving it is no news.
    int lastStart = -1, lastEnd = -1;

    // The waiting fit carries the window's pointer, so it must not fire after the data is gone.
    // The tags belong to the buffer and are not touched here.
    ~YWSRichEditData()
    {
        for (PangoAttribute* attribute : pending)
            pango_attribute_destroy(attribute);
        if (fitSource != 0)
            g_source_remove(fitSource);
    }

    // One tag per distinct attribute, carrying a copy of it; drawn at the zoom.
    GtkTextTag* TagFor(const PangoAttribute* attribute)
    {
        // Equal attributes must give equal keys wherever they stand in the text, so the copy
        // described for the key gets the fixed range 0 to 1.
        const StyleKind kind = KindOf(attribute);
        std::string key = std::to_string(AttrType(attribute)) + ":";
        PangoAttrList* single = pango_attr_list_new();
        PangoAttribute* copy = pango_attribute_copy(attribute);
        copy->start_index = 0;
        copy->end_index = 1;
        // The list takes the copy over, so releasing the list below frees it as well.
        pango_attr_list_insert(single, copy);
        for (const std::string& part : RtfCommon::DescribeAttributes(single))
            key += part;
        pango_attr_list_unref(single);
        // The paragraph attribute's properties are written into the key one by one, so a centred
        // and a left-aligned paragraph get different tags, as do two list levels.
        if (kind == kKindPar)
        {
            ParProperties p;
            ReadParAttribute(attribute, &p);
            key += "par " + std::to_string(p.align) + " " + std::to_string(p.justify) + " " +
                   std::to_string(p.listType) + " " + std::to_string(p.size) + " " + std::to_string(p.level) + " " +
                   p.color.ToString(4);
        }
        const auto found = tags.find(key);
        if (found != tags.end())
            return found->second;
        // A new tag has the highest priority in the table, and a tag found again keeps its old,
        // lower one. That is why callers remove a kind before they apply another attribute of it.
        GtkTextTag* tag = gtk_text_buffer_create_tag(buffer, nullptr, nullptr);
        PangoAttribute* kept = pango_attribute_copy(attribute);
        // The tag owns this copy and frees it with itself. It holds the unscaled values, so what
        // is written back does not depend on the zoom.
        g_object_set_data_full(G_OBJECT(tag), kTagAttribute, kept,
                               reinterpret_cast<GDestroyNotify>(pango_attribute_destroy));
        Draw(tag, kept, kind);
        tags.emplace(key, tag);
        return tag;
    }

    // Sets the properties that show the attribute on screen. Sizes and rises follow the vertical
    // zoom: 12 points are 12288 Pango units and become 18432, or 18 points, at a zoom of 1.5.
    void Draw(GtkTextTag* tag, const PangoAttribute* attribute, StyleKind kind)
    {
        switch (kind)
        {
        case kKindFamily:
            g_object_set(tag, "family", reinterpret_cast<const PangoAttrString*>(attribute)->value, nullptr);
            break;
        case kKindFont:
        {
            PangoFontDescription* font =
                pango_font_description_copy(reinterpret_cast<const PangoAttrFontDesc*>(attribute)->desc);
            // A description that sets no size leaves it to the view's font, which is at the zoom
            // already; scaling the missing size would set one.
            if (pango_font_description_get_set_fields(font) & PANGO_FONT_MASK_SIZE)
                pango_font_description_set_size(font,
                                                static_cast<int>(pango_font_description_get_size(font) * scaleY));
            g_object_set(tag, "font-desc", font, nullptr);
            pango_font_description_free(font);
            break;
        }
        case kKindSize:
            g_object_set(tag, "size",
                         static_cast<int>(reinterpret_cast<const PangoAttrInt*>(attribute)->value * scaleY), nullptr);
            break;
        case kKindColor:
        case kKindBackground:
        {
            const PangoColor& c = reinterpret_cast<const PangoAttrColor*>(attribute)->color;
            // Pango and GDK both use 16 bits a channel, so the values go over unchanged.
            GdkColor color{0, c.red, c.green, c.blue};
            g_object_set(tag, kind == kKindColor ? "foreground-gdk" : "background-gdk", &color, nullptr);
            break;
        }
        case kKindWeight:
            g_object_set(tag, "weight", reinterpret_cast<const PangoAttrInt*>(attribute)->value, nullptr);
            break;
        case kKindItalic:
            g_object_set(tag, "style", reinterpret_cast<const PangoAttrInt*>(attribute)->value, nullptr);
            break;
        case kKindUnderline:
            g_object_set(tag, "underline", reinterpret_cast<const PangoAttrInt*>(attribute)->value, nullptr);
            break;
        case kKindStrike:
            g_object_set(tag, "strikethrough", reinterpret_cast<const PangoAttrInt*>(attribute)->value != 0,
                         nullptr);
            break;
        case kKindRise:
            g_object_set(tag, "rise",
                         static_cast<int>(reinterpret_cast<const PangoAttrInt*>(attribute)->value * scaleY), nullptr);
            break;
        case kKindPar:
        {
            ParProperties p;
            ReadParAttribute(attribute, &p);
            // The paragraph attribute counts 0 left, 1 centre, 2 right; another value is shown as
            // left.
            const GtkJustification justification = p.align == 1   ? GTK_JUSTIFY_CENTER
                                                   : p.align == 2 ? GTK_JUSTIFY_RIGHT
                                                                  : GTK_JUSTIFY_LEFT;
            // Each level indents by 20 units and a list item by 20 more, the slot its bullet is
            // drawn in. A list item at level 1 with a zoom of 1.5 gets (20 + 20) * 1.5 = 60
            // pixels. The slot width in RichOnExposeBullets must stay the same.
            g_object_set(tag, "justification", justification, "left-margin",
                         static_cast<int>((p.level * 20 + (p.listType != 0 ? 20 : 0)) * scaleX), nullptr);
            break;
        }
        default:
            break;
        }
    }

    void Iter(GtkTextIter* iter, int offset) const
    {
        gtk_text_buffer_get_iter_at_offset(buffer, iter, offset);
    }

    // Character offsets with start not after end, whichever way the selection was made; both are
    // the caret when nothing is selected.
    void Selection(int* start, int* end) const
    {
        GtkTextIter a, b;
        gtk_text_buffer_get_selection_bounds(buffer, &a, &b);
        *start = gtk_text_iter_get_offset(&a);
        *end = gtk_text_iter_get_offset(&b);
    }

    std::string Text(int start, int end) const
    {
        GtkTextIter a, b;
        Iter(&a, start);
        Iter(&b, end);
        // TRUE includes invisible characters, so that the text's length agrees with the offsets.
        gchar* text = gtk_text_buffer_get_text(buffer, &a, &b, TRUE);
        std::string result = text != nullptr ? text : "";
        g_free(text);
        return result;
    }

    int Length() const { return gtk_text_buffer_get_char_count(buffer); }

    // The tags of our kind over [start, end), as (tag, range) in order.
    std::vector<std::pair<GtkTextTag*, std::pair<int, int>>> Ranges(int start, int end) const
    {
        // The result is grouped by tag in the order of the map's keys, not sorted by position over
        // all tags. Each range is cut to the span asked for.
        std::vector<std::pair<GtkTextTag*, std::pair<int, int>>> ranges;
        for (const auto& entry : tags)
        {
            GtkTextTag* tag = entry.second;
            GtkTextIter at;
            Iter(&at, start);
            while (gtk_text_iter_get_offset(&at) < end)
            {
                // Either the tag already holds at this point or the next toggle is where it
                // starts. Without another toggle this tag is done.
                if (!gtk_text_iter_has_tag(&at, tag) && !gtk_text_iter_forward_to_tag_toggle(&at, tag))
                    break;
                const int from = gtk_text_iter_get_offset(&at);
                if (from >= end)
                    break;
                // From inside the tag the next toggle is its end, or the end of the buffer for a
                // tag that runs to it.
                gtk_text_iter_forward_to_tag_toggle(&at, tag);
                const int to = std::min(end, gtk_text_iter_get_offset(&at));
                if (to > from)
                    ranges.push_back({tag, {from, to}});
                if (to <= from)
                    break;
            }
        }
        return ranges;
    }

    // The text and attributes (byte indices) of [start, end). For RTF,
    // text without a font of its own gets the one it shows in.
    void Collect(int start, int end, std::string* text, PangoAttrList** attributes, bool shownFont = false) const
    {
        *text = Text(start, end);
        PangoAttrList* list = pango_attr_list_new();
        // For plain ASCII bytes and characters coincide, which spares walking the text once for
        // every range end.
        const bool ascii = std::all_of(text->begin(), text->end(), [](char c) { return (c & 0x80) == 0; });
        // Turns a buffer offset into a byte index in the text collected: with start 10 and the
        // text "éa", offset 11 is one character in and gives byte 2.
        auto byteAt = [&](int offset) -> unsigned {
            const int relative = offset - start;
            return ascii ? static_cast<unsigned>(relative)
                         : static_cast<unsigned>(g_utf8_offset_to_pointer(text->c_str(), relative) - text->c_str());
        };
        std::vector<std::pair<int, int>> fonted;
        for (const auto& range : Ranges(start, end))
        {
            // The copy gets its own range and goes over to the list; the tag's attribute must stay
            // as it is, because other ranges share it.
            PangoAttribute* attribute = pango_attribute_copy(TagAttribute(range.first));
            attribute->start_index = byteAt(range.second.first);
            attribute->end_index = byteAt(range.second.second);
            pango_attr_list_insert(list, attribute);
            if (KindOf(attribute) == kKindFont)
                fonted.push_back(range.second);
        }
        if (shownFont)
        {
            // The font ranges come tag by tag and have to be in text order for the walk over the
            // gaps.
            std::sort(fonted.begin(), fonted.end());
            int from = start;
            // An empty range at the end closes the last gap. With fonts on [0,3) and [5,8) of
            // [0,10), the default font goes to [3,5) and, through this entry, to [8,10).
            fonted.emplace_back(end, end);
            for (const auto& range : fonted)
            {
                if (range.first > from)
                {
                    PangoFontDescription* font = pango_font_description_new();
                    pango_font_description_set_family(font, kDefaultFace);
                    pango_font_description_set_size(font, kDefaultPoints * PANGO_SCALE);
                    PangoAttribute* attribute = pango_attr_font_desc_new(font);
                    pango_font_description_free(font);
                    attribute->start_index = byteAt(from);
                    attribute->end_index = byteAt(range.first);
                    pango_attr_list_insert(list, attribute);
                }
                // The maximum keeps the walk from going backwards when one font range lies inside
                // another.
                from = std::max(from, range.second);
            }
        }
        *attributes = list;
    }

    // Puts text with attributes at the offset; answers its length in characters.
    int Insert(int offset, const std::string& text, PangoAttrList* attributes)
    {
        GtkTextIter at;
        Iter(&at, offset);
        // Keeps the handlers out: no undo step, no style taken from the neighbours and no event.
        // Callers do those things themselves where they are wanted.
        ++loading;
        gtk_text_buffer_insert(buffer, &at, text.data(), static_cast<int>(text.size()));
        --loading;
        const int length = static_cast<int>(g_utf8_strlen(text.data(), static_cast<gssize>(text.size())));
        const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
        auto offsetOf = [&](unsigned index) -> int {
            // Attributes may reach past the text, as one does over the last line end SetRichText
            // drops. They are cut to the text before the pointer arithmetic below.
            index = std::min<unsigned>(index, static_cast<unsigned>(text.size()));
            // Byte index to buffer offset: in "aéb" put at offset 10, byte 3 is the third
            // character and gives 12.
            return offset + (ascii ? static_cast<int>(index)
                                   : static_cast<int>(g_utf8_pointer_to_offset(text.data(), text.data() + index)));
        };
        if (attributes != nullptr)
        {
            AttrCopies copies(attributes);
            for (PangoAttribute* attribute : copies.Items())
            {
                const int from = offsetOf(attribute->start_index);
                const int to = offsetOf(attribute->end_index);
                // An attribute that covers nothing, or nothing after the cut, gets no tag.
                if (to <= from)
                    continue;
                GtkTextIter a, b;
                Iter(&a, from);
                Iter(&b, to);
                gtk_text_buffer_apply_tag(buffer, TagFor(attribute), &a, &b);
            }
        }
        return length;
    }

    // Copies the whole text and all tag ranges, so a step costs as much as the document is long.
    // The pending typing style is not part of it.
    Snapshot Take() const
    {
        Snapshot shot;
        shot.text = Text(0, Length());
        shot.ranges = Ranges(0, Length());
        Selection(&shot.selectionStart, &shot.selectionEnd);
        return shot;
    }

    void Restore(const Snapshot& shot)
    {
        // Replacing the text raises the buffer's signals, which must not become undo steps or
        // events. The callers report the change once.
        ++loading;
        gtk_text_buffer_set_text(buffer, shot.text.data(), static_cast<int>(shot.text.size()));
        // New text carries no tags, so the recorded ones are put on again at the same offsets,
        // which fit because the text is the recorded one.
        for (const auto& range : shot.ranges)
        {
            GtkTextIter a, b;
            Iter(&a, range.second.first);
            Iter(&b, range.second.second);
            gtk_text_buffer_apply_tag(buffer, range.first, &a, &b);
        }
        GtkTextIter a, b;
        Iter(&a, shot.selectionStart);
        Iter(&b, shot.selectionEnd);
        gtk_text_buffer_select_range(buffer, &a, &b);
        --loading;
    }

    void PushUndo()
    {
        // Must run before the change it is meant for. A new change also makes the steps taken back
        // unreachable, and the next typed character starts a step of its own.
        undo.push_back(Take());
        redo.clear();
        typing = false;
    }

    // Removes every tag of the kind, not just the one on top, as several attributes of a kind may
    // lie over one another.
    void RemoveKind(StyleKind kind, int start, int end)
    {
        GtkTextIter a, b;
        Iter(&a, start);
        Iter(&b, end);
        for (const auto& entry : tags)
            if (KindOf(TagAttribute(entry.second)) == kind)
                gtk_text_buffer_remove_tag(buffer, entry.second, &a, &b);
    }

    // Does not take the attribute: TagFor keeps a copy, so the caller still has to destroy its
    // own.
    void Apply(PangoAttribute* attribute, int start, int end)
    {
        GtkTextIter a, b;
        Iter(&a, start);
        Iter(&b, end);
        gtk_text_buffer_apply_tag(buffer, TagFor(attribute), &a, &b);
    }

    // The attribute of the kind that holds at the character (the last tag
    // of that kind has the highest priority); null for none.
    const PangoAttribute* At(int offset, StyleKind kind) const
    {
        GtkTextIter at;
        Iter(&at, offset);
        const PangoAttribute* found = nullptr;
        // GTK lists the tags by rising priority, so the loop runs to the end and the last match is
        // the one that shows. The list is ours to free, the tags are not.
        GSList* list = gtk_text_iter_get_tags(&at);
        for (GSList* item = list; item != nullptr; item = item->next)
        {
            const PangoAttribute* attribute = TagAttribute(GTK_TEXT_TAG(item->data));
            if (attribute != nullptr && KindOf(attribute) == kind)
                found = attribute;
        }
        g_slist_free(list);
        return found;
    }

    // The style set for the text typed next at the caret, of the kind; null
    // when none is (or the caret has moved since).
    const PangoAttribute* Pending(StyleKind kind) const
    {
        int start = 0, end = 0;
        Selection(&start, &end);
        // A selection has no typing style, and one kept at another offset no longer counts.
        if (start != end || start != pendingAt)
            return nullptr;
        for (const PangoAttribute* attribute : pending)
            if (KindOf(attribute) == kind)
                return attribute;
        return nullptr;
    }

    // A paragraph's own attribute; the empty last paragraph's is the one
    // kept for the text typed there.
    const PangoAttribute* ParagraphAt(int first) const
    {
        // The offset equal to the length has no character that could carry a tag, hence the kept
        // style there.
        return first < Length() ? At(first, kKindPar) : Pending(kKindPar);
    }

    // The characters a style getter looks at: the selection, else the one
    // before the caret (or after it at the start).
    void StyleRange(int* start, int* end) const
    {
        // A caret at 5 looks at character 4, whose style typed text would take over. At offset 0
        // it looks at character 0, and in an empty text the range stays empty.
        Selection(start, end);
        if (*start == *end)
        {
            if (*start > 0)
                --*start;
            else
                *end = std::min(Length(), 1);
        }
    }

    // Paragraph bounds around a range.
    void Paragraphs(int start, int end, std::vector<std::pair<int, int>>* out) const
    {
        // In "ab\ncd" the range 1 to 4 gives (0,3) and (3,5): each paragraph includes its line
        // end. A range that ends where a paragraph begins does not include that paragraph. At
        // least one entry is always added, which for an empty last paragraph has equal bounds.
        GtkTextIter a;
        Iter(&a, start);
        gtk_text_iter_set_line_offset(&a, 0);
        while (true)
        {
            GtkTextIter b = a;
            // An iterator already at a line end would be moved on to the end of the next line, so
            // an empty paragraph has to be left where it is.
            if (!gtk_text_iter_ends_line(&b))
                gtk_text_iter_forward_to_line_end(&b);
            gtk_text_iter_forward_char(&b);
            out->push_back({gtk_text_iter_get_offset(&a), gtk_text_iter_get_offset(&b)});
            if (gtk_text_iter_get_offset(&b) >= end || gtk_text_iter_is_end(&b))
                break;
            a = b;
        }
    }
};

namespace
{
YWSRichEditData* DataOf(gpointer window)
{
    return static_cast<YWSWindowImpl*>(window)->RichEdit();
}

// Runs before GTK inserts the text, while the buffer still holds the state an undo step has to
// record. RichOnInsertAfter is its counterpart; both return early on the same loading test, so the
// inserting counter stays balanced.
void RichOnInsertBefore(GtkTextBuffer*, GtkTextIter* location, gchar* text, gint length, gpointer window)
{
    YWSRichEditData* data = DataOf(window);
    if (data == nullptr || data->loading > 0)
        return;
    // Counted even when an editing call keeps its own step, because the styling and the delayed
    // event in RichOnInsertAfter are needed then too.
    ++data->inserting;
    if (data->ownStep > 0)
        return;
    // Typing keeps one undo step per word: a blank after a letter starts
    // the next one, the letters after it join it.
    const bool space = length == 1 && (text[0] == ' ' || text[0] == '\n' || text[0] == '\t');
    const bool single = g_utf8_strlen(text, length) == 1;
    const int at = gtk_text_iter_get_offset(location);
    // Typing goes on only for a single character put exactly where the last one ended. For "ab cd"
    // the a opens a step and b joins it; the blank opens the second, which c and d join. One undo
    // thus leaves "ab".
    const bool goesOn = single && data->typing && at == data->pendingAt && !(space && !data->lastTypedSpace);
    if (!goesOn)
    {
        // PushUndo clears the typing flag, so it is set after it. A pasted or otherwise longer
        // insertion leaves it off.
        data->PushUndo();
        data->typing = single;
    }
    data->lastTypedSpace = space;
}

// Runs after GTK's own insertion, when the location stands behind the new text. Hence start is
// found by counting the inserted characters back from it.
void RichOnInsertAfter(GtkTextBuffer*, GtkTextIter* location, gchar* text, gint length, gpointer window)
{
    YWSRichEditData* data = DataOf(window);
    if (data == nullptr || data->loading > 0)
        return;
    const int end = gtk_text_iter_get_offset(location);
    const int start = end - static_cast<int>(g_utf8_strlen(text, length));
    // Typed text takes the style before it, then the style set for it.
    const int from = start > 0 ? start - 1 : end;
    if (from < data->Length())
    {
        GtkTextIter at;
        data->Iter(&at, from);
        GSList* list = gtk_text_iter_get_tags(&at);
        GtkTextIter a, b;
        data->Iter(&a, start);
        data->Iter(&b, end);
        // Only tags that carry one of our attributes are copied.
        for (GSList* item = list; item != nullptr; item = item->next)
            if (TagAttribute(GTK_TEXT_TAG(item->data)) != nullptr)
                gtk_text_buffer_apply_tag(data->buffer, GTK_TEXT_TAG(item->data), &a, &b);
        g_slist_free(list);
    }
    // The kept style comes after the inherited one and replaces it kind by kind. Removing first
    // matters, since an inherited tag made later would have the higher priority and still show.
    if (start == data->pendingAt)
    {
        for (StyleKind kind : data->pendingCleared)
            data->RemoveKind(kind, start, end);
        for (PangoAttribute* attribute : data->pending)
        {
            data->RemoveKind(KindOf(attribute), start, end);
            data->Apply(attribute, start, end);
        }
    }
    // Moves on with the typing: the kept attributes are not used up, so the next character at this
    // offset gets them as well.
    data->pendingAt = end;
    // Tags changed under the handlers after us: their iterator anew.
    data->Iter(location, end);
    // The change is told once the new text has its style: a listener reads it.
    if (data->inserting > 0 && --data->inserting == 0 && data->changeWaiting)
    {
        data->changeWaiting = false;
        auto* impl = static_cast<YWSWindowImpl*>(window);
        data->Selection(&data->lastStart, &data->lastEnd);
        impl->DispatchUserEvent(YWS_GROUP_TEXT, 0);
        impl->ScheduleRichFit();
    }
}

void RichOnDeleteBefore(GtkTextBuffer*, GtkTextIter*, GtkTextIter*, gpointer window)
{
    YWSRichEditData* data = DataOf(window);
    if (data == nullptr || data->loading > 0 || data->ownStep > 0)
        return;
    // The step records the text before the deletion. Calls that push a step themselves raise
    // ownStep around the deletion, so one action does not make two steps.
    data->PushUndo();
}

// The one place where edits by the user and DeleteSelection become events. The loading counter
// silences it for Insert and Restore, whose callers report on their own.
void RichOnChanged(GtkTextBuffer*, gpointer window)
{
    auto* impl = static_cast<YWSWindowImpl*>(window);
    YWSRichEditData* data = impl->RichEdit();
    if (data == nullptr || data->loading > 0)
        return;
    data->changed = true;
    if (data->inserting > 0)
    {
        // The new characters have no style yet; RichOnInsertAfter sends the event.
        data->changeWaiting = true;
        return;
    }
    // Typing moves the caret without a mark being set: the next move is news.
    data->Selection(&data->lastStart, &data->lastEnd);
    impl->DispatchUserEvent(YWS_GROUP_TEXT, 0);
    impl->ScheduleRichFit();
}

// Turns caret and selection moves into events. GTK sets the caret and the other end of the
// selection as two marks, and other marks do not concern us.
void RichOnMarkSet(GtkTextBuffer* buffer, GtkTextIter*, GtkTextMark* mark, gpointer window)
{
    auto* impl = static_cast<YWSWindowImpl*>(window);
    YWSRichEditData* data = impl->RichEdit();
    if (data == nullptr || data->loading > 0 ||
        (mark != gtk_text_buffer_get_insert(buffer) && mark != gtk_text_buffer_get_selection_bound(buffer)))
        return;
    int start = 0, end = 0;
    data->Selection(&start, &end);
    // Setting both marks, or setting one where it was, would otherwise report the same selection
    // again.
    if (start == data->lastStart && end == data->lastEnd)
        return;
    data->lastStart = start;
    data->lastEnd = end;
    // The style set for typed text holds only where it was set.
    if (start != end || start != data->pendingAt)
    {
        // These attributes are owned by the list and go with it. The typing flag goes too, so
        // characters typed after a move start a new undo step.
        for (PangoAttribute* attribute : data->pending)
            pango_attribute_destroy(attribute);
        data->pending.clear();
        data->pendingCleared.clear();
        data->pendingAt = -1;
        data->typing = false;
    }
    impl->DispatchUserEvent(YWS_GROUP_TEXT, 1);
}

// The selection is what the formatting acts on: it stays when another
// window takes the X primary selection, as a name selected in the colour
// dialog does (GTK's text buffer gives its selection up with that one).
void RichOnRealize(GtkWidget* view, gpointer)
{
    // Connected to run after GTK's own realize, which is what adds the clipboard; before it there
    // would be nothing to take away.
    gtk_text_buffer_remove_selection_clipboard(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)),
                                               gtk_widget_get_clipboard(view, GDK_SELECTION_PRIMARY));
}

// Given back for GTK's own unrealize, which takes it away.
void RichOnUnrealize(GtkWidget* view, gpointer)
{
    gtk_text_buffer_add_selection_clipboard(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)),
                                            gtk_widget_get_clipboard(view, GDK_SELECTION_PRIMARY));
}

gboolean RichOnKey(GtkWidget*, GdkEventKey* event, gpointer window)
{
    auto* impl = static_cast<YWSWindowImpl*>(window);
    const uint8_t code = YWSKeyCode(event->keyval);
    // Keys without a code of ours are left to GTK alone.
    if (code == 0 || impl->IsDead())
        return FALSE;
    // A listener may release the window while it handles the key; the reference keeps the object
    // until the dispatch is over.
    impl->Retain();
    YWSRichEditData* data = impl->RichEdit();
    (void)data;
    impl->DispatchKey(code, event->type == GDK_KEY_PRESS);
    impl->Release();
    // FALSE lets GTK go on with the key, so the text view still types and moves the caret.
    return FALSE;
}

// The widest line unwrapped as drawn (sizes at the zoom), with the margins
// and room for the caret.
int NaturalWidth(YWSRichEditData* data)
{
    std::string text;
    PangoAttrList* attributes = nullptr;
    data->Collect(0, data->Length(), &text, &attributes);
    PangoAttrList* drawn = pango_attr_list_new();
    AttrCopies copies(attributes);
    for (PangoAttribute* attribute : copies.Items())
    {
        PangoAttribute* copy = pango_attribute_copy(attribute);
        // Collect gives the unscaled attributes, so sizes and rises are scaled here just as Draw
        // does for the tags.
        if (KindOf(copy) == kKindSize || KindOf(copy) == kKindRise)
            reinterpret_cast<PangoAttrInt*>(copy)->value =
                static_cast<int>(reinterpret_cast<PangoAttrInt*>(copy)->value * data->scaleY);
        else if (KindOf(copy) == kKindFont)
        {
            // Fonts carry their size too: measured as drawn, at the zoom.
            PangoFontDescription* font = reinterpret_cast<PangoAttrFontDesc*>(copy)->desc;
            if (pango_font_description_get_set_fields(font) & PANGO_FONT_MASK_SIZE)
                pango_font_description_set_size(font,
                                                 static_cast<int>(pango_font_description_get_size(font) * data->scaleY));
        }
        // The list takes over the copy; the collected list and its attributes stay unchanged.
        pango_attr_list_insert(drawn, copy);
    }
    pango_attr_list_unref(attributes);
    // The layout starts from the view's font, already at the zoom, so text without a font
    // attribute is measured as it is shown.
    PangoLayout* layout = gtk_widget_create_pango_layout(data->view, text.c_str());
    pango_layout_set_attributes(layout, drawn);
    pango_attr_list_unref(drawn);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(layout);
    return width + gtk_text_view_get_left_margin(GTK_TEXT_VIEW(data->view)) +
           gtk_text_view_get_right_margin(GTK_TEXT_VIEW(data->view)) + 2;
}

gboolean RichOnFit(gpointer window)
{
    // FALSE ends the timeout after this one run; FitRichEdit clears its id accordingly.
    static_cast<YWSWindowImpl*>(window)->FitRichEdit();
    return FALSE;
}

// The list kind and level of a paragraph attribute; kind 0 for none.
ParProperties ListOf(const PangoAttribute* attribute)
{
    ParProperties p;
    // A missing or unreadable attribute and a list kind outside the known range all become "no
    // list", so callers only have to compare the kind.
    if (attribute == nullptr || !ReadParAttribute(attribute, &p) || p.listType < kListNumber1 ||
        p.listType > kListBullet4)
        p.listType = kListNone;
    return p;
}

// A list paragraph's bullet or number, drawn in the margin its indent
// leaves: the buffer holds no glyph, so offsets, plain text and RTF stay as
// they are. Numbers count as the RTF writer counts them.
gboolean RichOnExposeBullets(GtkWidget* widget, GdkEventExpose* event, gpointer window)
{
    // Runs after GTK has drawn the text. The view has several windows and gets an expose for each,
    // of which only the text window matters. Without a list tag in the table the walk over the
    // lines is skipped.
    YWSRichEditData* data = DataOf(window);
    GtkTextView* view = GTK_TEXT_VIEW(widget);
    if (data == nullptr || event->window != gtk_text_view_get_window(view, GTK_TEXT_WINDOW_TEXT) ||
        std::none_of(data->tags.begin(), data->tags.end(),
                     [](const auto& entry) { return ListOf(TagAttribute(entry.second)).listType != kListNone; }))
        return FALSE;
    GdkRectangle visible{};
    gtk_text_view_get_visible_rect(view, &visible);
    GtkTextIter line;
    gtk_text_buffer_get_start_iter(data->buffer, &line);
    GtkStyle* style = gtk_widget_get_style(widget);
    cairo_t* cairo = nullptr;
    PangoLayout* layout = nullptr;
    ListCounters counters;
    RtfParagraph counted;
    do
    {
        const int offset = gtk_text_iter_get_offset(&line);
        // The empty last paragraph has no character to carry a list attribute, so nothing is drawn
        // for it.
        if (offset >= data->Length())
            break;
        const ParProperties p = ListOf(data->At(offset, kKindPar));
        // Every line from the first on goes through the counters, also those scrolled out above,
        // because an item's number depends on the items before it.
        counted.listType = p.listType;
        counted.level = p.level;
        counters.Number(&counted);
        int top = 0, height = 0;
        gtk_text_view_get_line_yrange(view, &line, &top, &height);
        // Lines come from top to bottom, so the first one below the visible part ends the walk.
        if (top > visible.y + visible.height)
            break;
        // The jump leads to the loop's condition, which still moves on to the next line.
        if (p.listType == kListNone || top + height < visible.y)
            continue;
        // In the first character's font and colour, as the text is drawn.
        PangoFontDescription* font = pango_font_description_copy(style->font_desc);
        if (const PangoAttribute* own = data->At(offset, kKindFont))
        {
            PangoFontDescription* scaled =
                pango_font_description_copy(reinterpret_cast<const PangoAttrFontDesc*>(own)->desc);
            if (pango_font_description_get_set_fields(scaled) & PANGO_FONT_MASK_SIZE)
                pango_font_description_set_size(
                    scaled, static_cast<int>(pango_font_description_get_size(scaled) * data->scaleY));
            // Fields the character's own font sets replace those of the view's font, and the
            // others stay. Only the own size needs scaling; the view's font is at the zoom
            // already.
            pango_font_description_merge(font, scaled, TRUE);
            pango_font_description_free(scaled);
        }
        GdkColor color = style->text[GTK_STATE_NORMAL];
        if (const PangoAttribute* own = data->At(offset, kKindColor))
        {
            const PangoColor& c = reinterpret_cast<const PangoAttrColor*>(own)->color;
            color = GdkColor{0, c.red, c.green, c.blue};
        }
        // Made for the first item that is really drawn, both together, so the test of the layout
        // at the end covers the cairo context too.
        if (layout == nullptr)
        {
            layout = gtk_widget_create_pango_layout(widget, nullptr);
            cairo = gdk_cairo_create(event->window);
            // Clips to the exposed region, so that a glyph is not painted again over parts that
            // were not cleared.
            gdk_cairo_region(cairo, event->region);
            cairo_clip(cairo);
        }
        pango_layout_set_text(layout, ListItemText(p.listType, counted.number).c_str(), -1);
        pango_layout_set_font_description(layout, font);
        pango_font_description_free(font);
        int width = 0, glyphHeight = 0;
        pango_layout_get_pixel_size(layout, &width, &glyphHeight);
        GdkRectangle at{};
        gtk_text_view_get_iter_location(view, &line, &at);
        // In the slot just before the line's first character, its bottom on
        // the line's: a bullet centred, a number ending just before the text.
        // A centred or right-aligned line starts past its indent.
        const double slot = 20 * data->scaleX;
        // With a zoom of 1 and level 0 the text starts at 20. A bullet 6 wide then goes to 0 + (20
        // - 6) / 2 = 7, and a number 12 wide to 15 - 12 = 3, so it ends at 15. A number wider than
        // 15 starts at the slot's left edge.
        const double textStart = std::max<double>(at.x, (p.level + 1) * slot);
        const double left = textStart - slot +
                            (p.listType >= kListBullet1 ? (slot - width) / 2 : std::max(0.0, slot * 0.75 - width));
        int x = 0, y = 0;
        // The positions so far count from the top of the document; drawing needs them relative to
        // the window, which depends on the scrolling.
        gtk_text_view_buffer_to_window_coords(view, GTK_TEXT_WINDOW_TEXT, static_cast<int>(left),
                                              at.y + at.height - glyphHeight, &x, &y);
        gdk_cairo_set_source_color(cairo, &color);
        cairo_move_to(cairo, x, y);
        pango_cairo_show_layout(cairo, layout);
    } while (gtk_text_iter_forward_line(&line));
    if (layout != nullptr)
    {
        g_object_unref(layout);
        cairo_destroy(cairo);
    }
    return FALSE;
}

// A new paragraph attribute with one property changed and the rest kept; a negative argument means
// "leave as it is", and without an old one the defaults apply. The caller owns the result.
PangoAttribute* ParWith(const PangoAttribute* old, int align, int listType)
{
    ParProperties p;
    if (old != nullptr)
        ReadParAttribute(old, &p);
    if (align >= 0)
        p.align = align;
    if (listType >= 0)
        p.listType = listType;
    return CreateParAttribute(p);
}
} // namespace

YOSBOOL YWSWindowSystemImpl::CreateRichEdit(const wchar_t* name, float x, float y, float width, float height,
                                            uint32_t style, uint32_t flags, YWSWindow* parent, const wchar_t* text,
                                            YOSTransform* scale, YWSRichEditWindow** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YWSWindowImpl* owner = YWSWindowImpl::From(parent);
    YWSWindowImpl* made = YWSOnGtkThread(L"CreateRichEdit", [&]() -> YWSWindowImpl* {
        // The view is put at a position, so the parent's client widget has to be a container that
        // places children by coordinates.
        if (!HasDisplay() || owner == nullptr || owner->IsDead() || owner->GetClientWidget() == nullptr ||
            !(GTK_IS_FIXED(owner->GetClientWidget()) || GTK_IS_LAYOUT(owner->GetClientWidget())))
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindowSystem*>(this), L"CreateRichEdit: %ls",
                    !HasDisplay() ? L"no display" : L"no parent window that holds children");
            return nullptr;
        }
        const uint16_t id = AllocateWindowId();
        // No window id was to be had, so no window is made and the call answers 0.
        if (id == YWS_ID_NONE)
            return nullptr;
        YWSWindowImpl* window = new YWSWindowImpl(this, YWS_KIND_RICH_EDIT, id, name, style, flags, owner);
        window->BuildRichEdit(x, y, width, height, scale);
        AddWindow(window);
        return window;
    });
    if (made == nullptr)
        return 0;
    // Done after the hop, as SetRichText reads on the calling thread and hops by itself. The
    // window is created even when this text is refused.
    if (text != nullptr && *text != L'\0')
        made->SetRichText(text);
    *out = made;
    return 1;
}

// Makes the view and its data for both ways of creation; placing it is left to the callers.
GtkWidget* YWSWindowImpl::_MakeRichEditView(float width, float height, YOSTransform* scale)
{
    auto data = std::make_shared<YWSRichEditData>();
    data->window = this;
    if (scale != nullptr)
    {
        // Only the size of the scale counts, so a mirrored transform gives a positive zoom. A
        // factor of practically zero becomes 1, because sizes are divided by it later.
        data->scaleX = std::fabs(scale->GetM11()) > 1e-6 ? std::fabs(scale->GetM11()) : 1.0;
        data->scaleY = std::fabs(scale->GetM22()) > 1e-6 ? std::fabs(scale->GetM22()) : 1.0;
    }
    data->createdWidth = std::max(1.0f, width);
    data->createdHeight = std::max(1.0f, height);
    data->grow = (m_nStyle & YWS_RICH_EDIT_GROW) != 0;
    GtkWidget* view = gtk_text_view_new();
    data->view = view;
    data->buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    // A growing edit starts unwrapped; FitRichEdit turns wrapping on once the text reaches the
    // edge.
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), data->grow ? GTK_WRAP_NONE : GTK_WRAP_WORD_CHAR);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, kDefaultFace);
    // The base font is set at the zoom, which text without a font attribute relies on.
    pango_font_description_set_size(font, static_cast<int>(kDefaultPoints * PANGO_SCALE * data->scaleY));
    gtk_widget_modify_font(view, font);
    pango_font_description_free(font);
    // Must be set before the handlers are connected: they find the data through the window.
    m_pRichEdit = data;
    m_control.widget = view;
    // Connected on both sides of GTK's default handler: the first sees the text before the
    // insertion for undo, the second styles what was inserted.
    g_signal_connect(data->buffer, "insert-text", G_CALLBACK(RichOnInsertBefore), this);
    g_signal_connect_after(data->buffer, "insert-text", G_CALLBACK(RichOnInsertAfter), this);
    g_signal_connect(data->buffer, "delete-range", G_CALLBACK(RichOnDeleteBefore), this);
    g_signal_connect(data->buffer, "changed", G_CALLBACK(RichOnChanged), this);
    g_signal_connect(data->buffer, "mark-set", G_CALLBACK(RichOnMarkSet), this);
    g_signal_connect(view, "key-press-event", G_CALLBACK(RichOnKey), this);
    g_signal_connect(view, "key-release-event", G_CALLBACK(RichOnKey), this);
    g_signal_connect_after(view, "expose-event", G_CALLBACK(RichOnExposeBullets), this);
    // The order matters here as well: after GTK's realize has added the clipboard, and for the
    // next one before its unrealize takes it away.
    g_signal_connect_after(view, "realize", G_CALLBACK(RichOnRealize), nullptr);
    g_signal_connect(view, "unrealize", G_CALLBACK(RichOnUnrealize), nullptr);
    return view;
}

bool YWSWindowImpl::BuildRichEdit(float x, float y, float width, float height, YOSTransform* scale)
{
    m_fX = x;
    m_fY = y;
    m_fWidth = width;
    m_fHeight = height;
    GtkWidget* view = _MakeRichEditView(width, height, scale);
    // The position below is used unscaled, while the size is multiplied by the zoom and rounded,
    // with one pixel as the least GTK is asked for.
    gtk_widget_set_size_request(view, std::max(1, static_cast<int>(std::lround(width * m_pRichEdit->scaleX))),
                                std::max(1, static_cast<int>(std::lround(height * m_pRichEdit->scaleY))));
    YWSPutChild(m_pParent->GetClientWidget(), view, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
    m_bPlacedControl = true;
    BuildFromLayout(view, view);
    gtk_widget_show(view);
    return true;
}

GtkWidget* YWSWindowImpl::BuildLayoutRichEdit(bool readOnly)
{
    // The layout's boxes size it: the text scrolls instead of growing.
    GtkWidget* view = _MakeRichEditView(1, 1, nullptr);
    m_pRichEdit->inLayout = true;
    gtk_text_view_set_editable(GTK_TEXT_VIEW(view), readOnly ? FALSE : TRUE);
    GtkWidget* outer = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(outer), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(outer), GTK_SHADOW_IN);
    gtk_container_add(GTK_CONTAINER(outer), view);
    gtk_widget_show(view);
    BuildFromLayout(outer, view);
    return outer;
}

void YWSWindowImpl::DispatchKey(uint8_t code, bool down)
{
    // A window that is closing or dead reports no more keys.
    if (m_bClosing || m_bDead.load())
        return;
    YWS_EVENT_RECORD record = YWSMakeEventRecord(m_pSystem->GetEventType(), YWS_GROUP_INPUT,
                                                 down ? YWS_EVENT_KEY_DOWN : YWS_EVENT_KEY_UP, this);
    record.key.key = code;
    Dispatch(record);
}

void YWSWindowImpl::ScheduleRichFit()
{
    YWSRichEditData* data = m_pRichEdit.get();
    // While a fit is waiting, further changes need no second one, so fast typing leads to a single
    // measurement.
    if (data == nullptr || data->fitSource != 0 || data->inLayout)
        return;
    // After GTK has laid the text out (its validation runs at a higher priority).
    data->fitSource = g_timeout_add_full(G_PRIORITY_LOW, 0, RichOnFit, this, nullptr);
}

// Sizes the view to its text and reports a new size. Works in pixels at the zoom and stores the
// result unscaled.
void YWSWindowImpl::FitRichEdit()
{
    YWSRichEditData* data = m_pRichEdit.get();
    if (data == nullptr)
        return;
    // The timeout is over once this runs. Clearing the id first keeps the destructor from removing
    // a source that no longer exists and allows the new schedule at the end.
    data->fitSource = 0;
    if (m_bDead.load() || m_bDestroying)
        return;
    GtkWidget* view = data->view;
    int width = static_cast<int>(std::lround(data->createdWidth * data->scaleX));
    if (data->grow)
    {
        // The widest line unwrapped, up to the parent's edge.
        GtkAllocation parent{};
        gtk_widget_get_allocation(m_pParent->GetClientWidget(), &parent);
        // With a parent 500 wide and the edit at x 50 the edge is 450. A line of 300 pixels gives
        // that width unwrapped; one of 600 gives 450 with wrapping. A maximum width, once set,
        // takes the place of the parent's edge.
        const int edge = data->maxWidth > 0
                             ? std::max(1, static_cast<int>(std::lround(data->maxWidth * data->scaleX)))
                             : std::max(1, parent.width - static_cast<int>(std::lround(m_fX)));
        width = std::max(width, NaturalWidth(data));
        const GtkWrapMode wrap = width > edge ? GTK_WRAP_WORD_CHAR : GTK_WRAP_NONE;
        width = std::min(width, edge);
        // Set only when it differs, which spares GTK a new layout on every fit.
        if (gtk_text_view_get_wrap_mode(GTK_TEXT_VIEW(view)) != wrap)
            gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), wrap);
    }
    // The height of the text in that width, never below the created one.
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(data->buffer, &end);
    int y = 0, lineHeight = 0;
    // The last line's top and height together give the height of all the text.
    gtk_text_view_get_line_yrange(GTK_TEXT_VIEW(view), &end, &y, &lineHeight);
    const int textHeight = y + lineHeight + gtk_text_view_get_pixels_above_lines(GTK_TEXT_VIEW(view)) +
                           gtk_text_view_get_pixels_below_lines(GTK_TEXT_VIEW(view));
    const int height = std::max(static_cast<int>(std::lround(data->createdHeight * data->scaleY)), textHeight);
    gtk_widget_set_size_request(view, width, height);
    const float newWidth = static_cast<float>(width / data->scaleX);
    const float newHeight = static_cast<float>(height / data->scaleY);
    // Differences below half a unit are rounding. Without this threshold the event and the new fit
    // below could follow each other without end.
    if (std::fabs(newWidth - m_fWidth) >= 0.5f || std::fabs(newHeight - m_fHeight) >= 0.5f)
    {
        // Stored before the event, so a listener that asks for the size gets the new one.
        m_fWidth = newWidth;
        m_fHeight = newHeight;
        Dispatch(YWS_GROUP_WINDOW, YWS_EVENT_SIZE_CHANGED);
        // Wrapping may change the height again once laid out.
        ScheduleRichFit();
    }
}

namespace
{
// The rich edit's data on the GTK thread, or null after a level-0 line.
template <class Result, class Function>
Result WithRichEdit(YWSWindowImpl* window, const wchar_t* operation, Result none, Function&& function)
{
    // The common entry of the public calls: hops to the GTK thread, checks that the window still
    // lives and is a rich edit, and hands the data to the function. Otherwise the caller's own
    // "none" value comes back.
    return YWSOnGtkThread(operation, [&]() -> Result {
        if (window->IsDead() || window->RichEdit() == nullptr)
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(window), L"%ls on window %u, which is no rich edit",
                    operation, static_cast<unsigned>(window->GetId()));
            return none;
        }
        return function(window->RichEdit());
    });
}
} // namespace

namespace
{
// Destinations whose text is no text of the document.
bool RichSkippedDestination(const std::string& word)
{
    static const char* const kSkipped[] = {"fonttbl",   "colortbl", "stylesheet", "info",   "listtable",
                                           "listoverridetable", "pict", "object", "themedata", "datastore",
                                           "generator", "filetbl",  "rsidtbl"};
    return std::any_of(std::begin(kSkipped), std::end(kSkipped), [&](const char* skipped) { return word == skipped; });
}

// The characters of RTF the reader gives no paragraphs for, without its
// control words, groups and tables; line ends for paragraphs.
std::string RichPlainCharacters(const std::string& rtf)
{
    // For "{\rtf1{\fonttbl Arial;}Hi\par}" this gives "Hi" and a line end: the font table's group
    // is skipped and the control words leave no characters.
    RtfTokenizer tokenizer(rtf.data(), rtf.size());
    std::string text;
    // One entry per open group. A group inherits the skipping of the one around it, and the end of
    // the group restores that. The bottom entry is not popped, so a surplus closing brace does no
    // harm to the stack.
    std::vector<bool> skipping = {false};
    bool groupStart = false;
    for (RtfToken token = tokenizer.Next(); token.kind != kTokenEnd; token = tokenizer.Next())
    {
        // A destination is named right after the opening brace, so only the first token of a group
        // can switch the skipping on.
        const bool first = groupStart;
        groupStart = false;
        if (token.kind == kTokenGroupStart)
        {
            skipping.push_back(skipping.back());
            groupStart = true;
            continue;
        }
        if (token.kind == kTokenGroupEnd)
        {
            if (skipping.size() > 1)
                skipping.pop_back();
            continue;
        }
        if (first && ((token.kind == kTokenSymbol && token.name == "*") ||
                      (token.kind == kTokenWord && RichSkippedDestination(token.name))))
            skipping.back() = true;
        if (skipping.back())
            continue;
        if (token.kind == kTokenText)
            text += token.name;
        else if (token.kind == kTokenWord && (token.name == "par" || token.name == "line"))
            text += '\n';
        else if (token.kind == kTokenWord && token.name == "tab")
            text += '\t';
        else if (token.kind == kTokenSymbol && (token.name == "\\" || token.name == "{" || token.name == "}"))
            text += token.name;
    }
    return text;
}
} // namespace

YOSBOOL YWSWindowImpl::SetRichText(const wchar_t* rtf)
{
    const std::wstring given = rtf != nullptr ? rtf : L"";
    if (given.size() > kRichTextLimit)
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindow*>(this), L"SetRichText: %zu characters, over 16 MiB",
                given.size());
        return 0;
    }
    // Reading happens off the GTK thread's lock-step: plain work.
    std::string text;
    PangoAttrList* attributes = nullptr;
    // Anything that does not begin as RTF is taken as plain text; attributes then stays null.
    if (given.compare(0, 5, L"{\\rtf") == 0)
    {
        const std::string utf8 = YDKToUTF8(given.c_str());
        const RtfReader reader(utf8);
        if (reader.markup.empty())
        {
            // No paragraphs: an empty document, or one the reader cannot
            // take, whose characters are shown as they are.
            text = RichPlainCharacters(utf8);
            if (text.find_first_not_of(" \n\t") == std::string::npos)
                text.clear();
            else
                YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindow*>(this),
                        L"SetRichText: the RTF cannot be read; its characters are shown as plain text");
        }
        else
        {
            RtfDocument document;
            document.FromMarkup(reader.markup);
            document.GetTextAndAttributes(&text, &attributes);
        }
    }
    else
        text = YDKToUTF8(given.c_str());
    // The document's last paragraph ends in a line end that would show as an empty line.
    // GetRichText adds it again before writing. Plain text is kept as given.
    if (!text.empty() && text.back() == '\n' && attributes != nullptr)
        text.pop_back();
    const YOSBOOL done = WithRichEdit(this, L"SetRichText", YOSBOOL(0), [&](YWSRichEditData* data) -> YOSBOOL {
        // Held over the whole exchange, so that emptying the buffer, the insertion and the caret
        // move raise no events and no undo steps.
        ++data->loading;
        gtk_text_buffer_set_text(data->buffer, "", 0);
        data->Insert(0, text, attributes);
        GtkTextIter start;
        gtk_text_buffer_get_start_iter(data->buffer, &start);
        gtk_text_buffer_place_cursor(data->buffer, &start);
        --data->loading;
        // Loading is a new start: the given text becomes the answer of GetRichText, and the
        // history is dropped since its snapshots belong to the old text.
        data->original = given;
        data->changed = false;
        data->undo.clear();
        data->redo.clear();
        data->typing = false;
        // Notes where the caret is now, so that setting it there again is not reported as a move.
        data->Selection(&data->lastStart, &data->lastEnd);
        ScheduleRichFit();
        return 1;
    });
    if (attributes != nullptr)
        pango_attr_list_unref(attributes);
    return done;
}

YOSBOOL YWSWindowImpl::GetRichText(YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return WithRichEdit(this, L"GetRichText", YOSBOOL(0), [&](YWSRichEditData* data) -> YOSBOOL {
        if (g_oObjectFactory.IsNull())
            return 0;
        // Reading RTF and writing it again may alter its form, so an untouched document is
        // answered in its original form.
        if (!data->changed)
            return g_oObjectFactory->CreateString(data->original.c_str(), out);
        std::string text;
        PangoAttrList* attributes = nullptr;
        // The last argument gives text without a font the default one, so that another reader
        // shows it as it looks here.
        data->Collect(0, data->Length(), &text, &attributes, true);
        RtfDocument document;
        // The attributes end before the added line end, which closes the last paragraph for the
        // writer.
        document.FromTextAndAttributes(text + "\n", attributes);
        pango_attr_list_unref(attributes);
        return g_oObjectFactory->CreateString(document.GetRtfWide().c_str(), out);
    });
}

bool YWSWindowImpl::RichEditText(std::wstring* text)
{
    // Works on the buffer directly, without WithRichEdit's hop, so the caller has to be on the GTK
    // thread. The answer is plain text without any formatting.
    YWSRichEditData* data = m_pRichEdit.get();
    if (data == nullptr)
        return false;
    *text = YDKFromUTF8(data->Text(0, data->Length()).c_str());
    return true;
}

YOSBOOL YWSWindowImpl::RichEditSelect(int32_t start, int32_t end)
{
    // Like RichEditText this expects to run on the GTK thread.
    YWSRichEditData* data = m_pRichEdit.get();
    if (data == nullptr)
        return 0;
    const int length = data->Length();
    // A negative offset stands for the end of the text and larger ones are cut to it: 0 and -1
    // select everything, -1 and -1 put the caret at the end.
    const int from = start < 0 ? length : std::min(start, length);
    const int to = end < 0 ? length : std::min(end, length);
    GtkTextIter a, b;
    data->Iter(&a, from);
    data->Iter(&b, to);
    // The end is passed as the caret and the start as the other mark, so the caret stands behind
    // the selected text.
    gtk_text_buffer_select_range(data->buffer, &b, &a);
    return 1;
}

YOSBOOL YWSWindowImpl::RichEditSetMaximumWidth(float width)
{
    return WithRichEdit(this, L"SetMaximumSize", YOSBOOL(0), [&](YWSRichEditData* data) -> YOSBOOL {
        // Zero, a negative and a non-finite width all mean no limit of its own, so the parent's
        // edge counts again.
        const float wanted = std::isfinite(width) ? std::max(0.0f, width) : 0.0f;
        if (std::fabs(wanted - data->maxWidth) < 0.01f)
            return 1;
        data->maxWidth = wanted;
        // Only a growing edit uses the maximum; for others it is just stored.
        if (data->grow)
            ScheduleRichFit();
        return 1;
    });
}

YOSBOOL YWSWindowImpl::GetTextSelection(int32_t* start, int32_t* end)
{
    return WithRichEdit(this, L"GetTextSelection", YOSBOOL(0), [&](YWSRichEditData* data) -> YOSBOOL {
        int a = 0, b = 0;
        data->Selection(&a, &b);
        // Offsets count characters, not bytes. Either pointer may be null for a caller that needs
        // only the other.
        if (start != nullptr)
            *start = a;
        if (end != nullptr)
            *end = b;
        return 1;
    });
}

namespace
{
// A style value over the selection: the same for every character, or mixed.
template <class Value, class Read>
bool Uniform(YWSRichEditData* data, StyleKind kind, Read&& read, Value* out)
{
    // Answers true and the value when all characters looked at agree, false when they are mixed. A
    // missing attribute is read as null, which each reader turns into the default, so unstyled
    // text equals text that carries the default explicitly.
    int start = 0, end = 0;
    data->StyleRange(&start, &end);
    // Typed text's own style wins at an empty selection.
    int selectionStart = 0, selectionEnd = 0;
    data->Selection(&selectionStart, &selectionEnd);
    if (selectionStart == selectionEnd && selectionStart == data->pendingAt)
    {
        for (PangoAttribute* attribute : data->pending)
            if (KindOf(attribute) == kind)
            {
                *out = read(attribute);
                return true;
            }
        // A kind switched off for typing reads as the default, even though the character before
        // the caret still carries the style.
        if (std::find(data->pendingCleared.begin(), data->pendingCleared.end(), kind) != data->pendingCleared.end())
        {
            *out = read(nullptr);
            return true;
        }
    }
    bool first = true;
    // At least one round is made, so an empty text answers the default through a null attribute.
    for (int offset = start; offset < std::max(end, start + 1); ++offset)
    {
        // Line ends carry no run of their own.
        GtkTextIter at;
        data->Iter(&at, offset);
        // A line end inside a longer selection would make a uniformly styled text look mixed.
        // Where it is the only character, it is what there is to read.
        if (end - start > 1 && gtk_text_iter_get_char(&at) == '\n')
            continue;
        const Value value = read(offset < data->Length() ? data->At(offset, kind) : nullptr);
        if (first)
            *out = value;
        else if (!(value == *out))
            return false;
        first = false;
    }
    return true;
}

uint32_t ColorOf(const PangoAttribute* attribute)
{
    if (attribute == nullptr)
        return 0xFF000000u;
    const PangoColor& c = reinterpret_cast<const PangoAttrColor*>(attribute)->color;
    // The upper byte of each 16-bit channel is enough: SetTextColor stores 80 (hex) as 8080, which
    // comes back as 80. Alpha is always full, as is the black for no colour.
    return 0xFF000000u | (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) | uint32_t(c.blue >> 8);
}

int IntOf(const PangoAttribute* attribute, int none)
{
    // For attributes that store one integer or enumeration; none is the value that stands for
    // unstyled text.
    return attribute != nullptr ? reinterpret_cast<const PangoAttrInt*>(attribute)->value : none;
}

ParProperties ParOf(const PangoAttribute* attribute)
{
    ParProperties p;
    if (attribute != nullptr)
        ReadParAttribute(attribute, &p);
    return p;
}

int32_t OurAlignment(int32_t align)
{
    // From the paragraph attribute's numbers to the interface's; SetParagraphAlignment maps the
    // other way.
    return align == 1 ? YWS_ALIGN_CENTER : align == 2 ? YWS_ALIGN_RIGHT : YWS_ALIGN_LEFT;
}
} // namespace

YOSBOOL YWSWindowImpl::GetFontFace(YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return WithRichEdit(this, L"GetFontFace", YOSBOOL(0), [&](YWSRichEditData* data) -> YOSBOOL {
        std::string face;
        auto read = [](const PangoAttribute* a) {
            const char* family =
                a != nullptr ? pango_font_description_get_family(reinterpret_cast<const PangoAttrFontDesc*>(a)->desc)
                             : nullptr;
            return std::string(family != nullptr ? family : kDefaultFace);
        };
        // A mixed selection gives an empty name, which is how callers tell it from a real face.
        if (!Uniform(data, kKindFont, read, &face))
            face.clear();
        return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(YDKFromUTF8(face.c_str()).c_str(), out);
    });
}

uint32_t YWSWindowImpl::GetFontSize()
{
    return WithRichEdit(this, L"GetFontSize", uint32_t(0), [&](YWSRichEditData* data) -> uint32_t {
        int size = 0;
        auto read = [](const PangoAttribute* a) {
            const PangoFontDescription* font =
                a != nullptr ? reinterpret_cast<const PangoAttrFontDesc*>(a)->desc : nullptr;
            // A font without a size counts as 12 points. The result is rounded to whole points, so
            // 10.5 is answered as 11. The stored size is unscaled, so the zoom does not show.
            const int size = font != nullptr && (pango_font_description_get_set_fields(font) & PANGO_FONT_MASK_SIZE)
                                 ? pango_font_description_get_size(font)
                                 : kDefaultPoints * PANGO_SCALE;
            return static_cast<int>(std::lround(size / double(PANGO_SCALE)));
        };
        return Uniform(data, kKindFont, read, &size) ? static_cast<uint32_t>(size) : YWS_MIXED_SIZE;
    });
}

uint32_t YWSWindowImpl::GetTextColor()
{
    return WithRichEdit(this, L"GetTextColor", YWS_MIXED_COLOR, [&](YWSRichEditData* data) -> uint32_t {
        uint32_t color = 0;
        // ColorOf turns text without a colour into opaque black; different colours give the mixed
        // value.
        return Uniform(data, kKindColor, ColorOf, &color) ? color : YWS_MIXED_COLOR;
    });
}

YOSBOOL YWSWindowImpl::GetTextStyle(uint32_t* values, uint32_t* mask)
{
    return WithRichEdit(this, L"GetTextStyle", YOSBOOL(0), [&](YWSRichEditData* data) -> YOSBOOL {
        uint32_t v = 0, m = 0;
        // The mask says which styles are uniform, the values which of those are on. For a
        // selection that is half bold, the bold bit is missing from both.
        auto bit = [&](StyleKind kind, uint32_t flag, auto&& test) {
            bool on = false;
            if (Uniform(data, kind, test, &on))
            {
                m |= flag;
                if (on)
                    v |= flag;
            }
        };
        // Unstyled text counts as weight 400, and 600 or heavier is called bold.
        bit(kKindWeight, YWS_TEXT_BOLD, [](const PangoAttribute* a) { return IntOf(a, 400) >= 600; });
        bit(kKindItalic, YWS_TEXT_ITALIC, [](const PangoAttribute* a) { return IntOf(a, 0) != PANGO_STYLE_NORMAL; });
        bit(kKindUnderline, YWS_TEXT_UNDERLINE,
            [](const PangoAttribute* a) { return IntOf(a, 0) != PANGO_UNDERLINE_NONE; });
        // Superscript and subscript read the same kind but are tested apart. With part superscript
        // and part normal text, superscript is mixed while subscript is uniformly off.
        bit(kKindRise, YWS_TEXT_SUPERSCRIPT, [](const PangoAttribute* a) { return IntOf(a, 0) > 0; });
        bit(kKindRise, YWS_TEXT_SUBSCRIPT, [](const PangoAttribute* a) { return IntOf(a, 0) < 0; });
        if (values != nullptr)
            *values = v;
        if (mask != nullptr)
            *mask = m;
        return 1;
    });
}

int32_t YWSWindowImpl::GetParagraphAlignment()
{
    return WithRichEdit(this, L"GetParagraphAlignment", YWS_MIXED, [&](YWSRichEditData* data) -> int32_t {
        int start = 0, end = 0;
        data->Selection(&start, &end);
        std::vector<std::pair<int, int>> paragraphs;
        data->Paragraphs(start, end, &paragraphs);
        // The mixed value also serves as "nothing found yet"; the first paragraph replaces it and
        // a different one later ends the search.
        int32_t found = YWS_MIXED;
        for (const auto& paragraph : paragraphs)
        {
            const int32_t align = OurAlignment(ParOf(data->ParagraphAt(paragraph.first)).align);
            if (found != YWS_MIXED && found != align)
                return YWS_MIXED;
            found = align;
        }
        return found;
    });
}

int32_t YWSWindowImpl::GetBullets()
{
    return WithRichEdit(this, L"GetBullets", YWS_MIXED, [&](YWSRichEditData* data) -> int32_t {
        int start = 0, end = 0;
        data->Selection(&start, &end);
        std::vector<std::pair<int, int>> paragraphs;
        data->Paragraphs(start, end, &paragraphs);
        int32_t found = YWS_MIXED;
        for (const auto& paragraph : paragraphs)
        {
            const int type = ParOf(data->ParagraphAt(paragraph.first)).listType;
            // Only bullet kinds count. Numbered kinds lie below them, so a numbered paragraph
            // answers 0 like one without a list.
            const int32_t bullets = type >= kListBullet1 ? 1 : 0;
            if (found != YWS_MIXED && found != bullets)
                return YWS_MIXED;
            found = bullets;
        }
        return found;
    });
}

namespace
{
// An editing call's style change: over the selection as one undo step, or
// kept for the text typed next at an empty selection. attribute null clears
// the kind. Takes the attribute.
// Keeps the style of the kind (null: none) for the text typed next at the
// offset. Takes the attribute.
void KeepForTyping(YWSRichEditData* data, StyleKind kind, PangoAttribute* attribute, int at)
{
    // A kind is in one of the two lists at most, so it is taken out of both before it is entered
    // again. The replaced attribute is destroyed here.
    for (auto it = data->pending.begin(); it != data->pending.end();)
        if (KindOf(*it) == kind)
        {
            pango_attribute_destroy(*it);
            it = data->pending.erase(it);
        }
        else
            ++it;
    data->pendingCleared.erase(std::remove(data->pendingCleared.begin(), data->pendingCleared.end(), kind),
                               data->pendingCleared.end());
    if (attribute != nullptr)
        data->pending.push_back(attribute);
    else
        data->pendingCleared.push_back(kind);
    // The style holds at this offset only. Ending the typing run makes the first character in the
    // new style start its own undo step.
    data->pendingAt = at;
    data->typing = false;
}

// Takes the attribute on both paths: the typing list keeps it, or it is destroyed after Apply has
// made its copy. At a caret nothing in the text changes, so there is no undo step and no event.
void SetStyle(YWSWindowImpl* window, YWSRichEditData* data, StyleKind kind, PangoAttribute* attribute)
{
    int start = 0, end = 0;
    data->Selection(&start, &end);
    if (start == end)
    {
        KeepForTyping(data, kind, attribute, start);
        return;
    }
    data->PushUndo();
    // Without this an older attribute of the kind could show through, as its tag may have the
    // higher priority. With a null attribute the removal is the whole change.
    data->RemoveKind(kind, start, end);
    if (attribute != nullptr)
    {
        data->Apply(attribute, start, end);
        pango_attribute_destroy(attribute);
    }
    // Putting tags on or off does not raise the buffer's "changed" signal, so the flag, the event
    // and the fit are done by hand.
    data->changed = true;
    window->DispatchUserEvent(YWS_GROUP_TEXT, 0);
    window->ScheduleRichFit();
}

// A paragraph property over the paragraphs the selection touches.
void SetParagraphs(YWSWindowImpl* window, YWSRichEditData* data, int align, int listType)
{
    int start = 0, end = 0;
    data->Selection(&start, &end);
    std::vector<std::pair<int, int>> paragraphs;
    data->Paragraphs(start, end, &paragraphs);
    data->PushUndo();
    for (const auto& paragraph : paragraphs)
    {
        const int to = std::min(paragraph.second, data->Length());
        // Built from the old attribute before that one is removed, paragraph by paragraph, so each
        // keeps its own level and its other properties.
        PangoAttribute* next = ParWith(data->ParagraphAt(paragraph.first), align, listType);
        data->RemoveKind(kKindPar, paragraph.first, to);
        if (to > paragraph.first)
        {
            data->Apply(next, paragraph.first, to);
            // Apply leaves the attribute with us, while KeepForTyping below takes it; destroying
            // it there as well would free it twice.
            pango_attribute_destroy(next);
        }
        else
        {
            // The empty last paragraph (an empty text's only one): the text
            // typed there takes it.
            KeepForTyping(data, kKindPar, next, paragraph.first);
        }
    }
    data->changed = true;
    window->DispatchUserEvent(YWS_GROUP_TEXT, 0);
}
} // namespace

namespace
{
// The run's font with the face or the size changed (the other kept).
PangoAttribute* FontWith(const PangoAttribute* old, const std::string& family, int size)
{
    // Starts from a copy of the old description, so bold or italic inside it survives. Missing
    // family or size is filled with the defaults, since the new attribute should name both.
    PangoFontDescription* font =
        old != nullptr ? pango_font_description_copy(reinterpret_cast<const PangoAttrFontDesc*>(old)->desc)
                       : pango_font_description_new();
    if (pango_font_description_get_family(font) == nullptr)
        pango_font_description_set_family(font, kDefaultFace);
    if ((pango_font_description_get_set_fields(font) & PANGO_FONT_MASK_SIZE) == 0)
        pango_font_description_set_size(font, kDefaultPoints * PANGO_SCALE);
    // An empty family or a size of 0 means "not this one". The size is in Pango units.
    if (!family.empty())
        pango_font_description_set_family(font, family.c_str());
    if (size > 0)
        pango_font_description_set_size(font, size);
    PangoAttribute* attribute = pango_attr_font_desc_new(font);
    pango_font_description_free(font);
    return attribute;
}

// Face or size over the selection run by run, or for the text typed next.
void SetFont(YWSWindowImpl* window, YWSRichEditData* data, const std::string& family, int size)
{
    int start = 0, end = 0;
    data->Selection(&start, &end);
    if (start == end)
    {
        const PangoAttribute* old = nullptr;
        // The font kept for typing comes first. Setting a face and then a size at the same caret
        // thus gives both, instead of the second call losing the first.
        for (PangoAttribute* attribute : data->pending)
            if (KindOf(attribute) == kKindFont)
                old = attribute;
        if (old == nullptr && data->Length() > 0)
            old = data->At(start > 0 ? start - 1 : 0, kKindFont);
        SetStyle(window, data, kKindFont, FontWith(old, family, size));
        return;
    }
    // One step for all the runs, taken before the first of them changes.
    data->PushUndo();
    ++data->ownStep;
    int from = start;
    while (from < end)
    {
        const PangoAttribute* old = data->At(from, kKindFont);
        int to = from + 1;
        // A run is found by comparing pointers: equal attributes share one tag and so one
        // attribute object. In a text with two sizes, a new face is therefore applied to two runs,
        // each keeping its size.
        while (to < end && data->At(to, kKindFont) == old)
            ++to;
        PangoAttribute* next = FontWith(old, family, size);
        // The old attribute belongs to its tag, which stays in the table, but the tag has to leave
        // the run so that the new one shows.
        data->RemoveKind(kKindFont, from, to);
        data->Apply(next, from, to);
        pango_attribute_destroy(next);
        from = to;
    }
    --data->ownStep;
    data->changed = true;
    window->DispatchUserEvent(YWS_GROUP_TEXT, 0);
    window->ScheduleRichFit();
}
} // namespace

YOSBOOL YWSWindowImpl::SetFontFace(const wchar_t* face)
{
    // An empty name would mean "keep the face" to SetFont, so it is refused here.
    if (face == nullptr || *face == L'\0')
        return 0;
    const std::string family = YDKToUTF8(face);
    return WithRichEdit(this, L"SetFontFace", YOSBOOL(0), [&](YWSRichEditData* data) -> YOSBOOL {
        SetFont(this, data, family, 0);
        return 1;
    });
}

YOSBOOL YWSWindowImpl::SetFontSize(uint32_t points)
{
    if (points < 1 || points > 1638)
        return 0;
    return WithRichEdit(this, L"SetFontSize", YOSBOOL(0), [&](YWSRichEditData* data) -> YOSBOOL {
        // The empty family keeps the face of each run; the size goes from points to Pango units.
        SetFont(this, data, std::string(), static_cast<int>(points) * PANGO_SCALE);
        return 1;
    });
}

YOSBOOL YWSWindowImpl::SetTextColor(uint32_t argb)
{
    return WithRichEdit(this, L"SetTextColor", YOSBOOL(0), [&](YWSRichEditData* data) -> YOSBOOL {
        // Multiplying by 257 spreads 8 bits over 16: FF becomes FFFF and 80 becomes 8080. The
        // alpha byte is not used.
        const guint16 r = static_cast<guint16>(((argb >> 16) & 0xFF) * 257);
        const guint16 g = static_cast<guint16>(((argb >> 8) & 0xFF) * 257);
        const guint16 b = static_cast<guint16>((argb & 0xFF) * 257);
        SetStyle(this, data, kKindColor, pango_attr_foreground_new(r, g, b));
        return 1;
    });
}

YOSBOOL YWSWindowImpl::SetTextStyle(uint32_t values, uint32_t mask)
{
    return WithRichEdit(this, L"SetTextStyle", YOSBOOL(0), [&](YWSRichEditData* data) -> YOSBOOL {
        // One undo step for all the bits.
        int start = 0, end = 0;
        data->Selection(&start, &end);
        // Each SetStyle below pushes its own undo step; the count taken here lets them be joined
        // at the end.
        const size_t steps = data->undo.size();
        ++data->ownStep;
        // Only styles in the mask are touched. A masked style whose value bit is off passes null,
        // which clears the kind.
        if (mask & YWS_TEXT_BOLD)
            SetStyle(this, data, kKindWeight,
                     (values & YWS_TEXT_BOLD) ? pango_attr_weight_new(PANGO_WEIGHT_BOLD) : nullptr);
        if (mask & YWS_TEXT_ITALIC)
            SetStyle(this, data, kKindItalic,
                     (values & YWS_TEXT_ITALIC) ? pango_attr_style_new(PANGO_STYLE_ITALIC) : nullptr);
        if (mask & YWS_TEXT_UNDERLINE)
            SetStyle(this, data, kKindUnderline,
                     (values & YWS_TEXT_UNDERLINE) ? pango_attr_underline_new(PANGO_UNDERLINE_SINGLE) : nullptr);
        if (mask & (YWS_TEXT_SUPERSCRIPT | YWS_TEXT_SUBSCRIPT))
        {
            // Both use the rise, so only one can hold: superscript wins when both are asked for.
            // The text goes up or down by 3 points.
            const bool super = (mask & YWS_TEXT_SUPERSCRIPT) && (values & YWS_TEXT_SUPERSCRIPT);
            const bool sub = !super && (mask & YWS_TEXT_SUBSCRIPT) && (values & YWS_TEXT_SUBSCRIPT);
            SetStyle(this, data, kKindRise,
                     super || sub ? pango_attr_rise_new((super ? 1 : -1) * 3 * PANGO_SCALE) : nullptr);
        }
        --data->ownStep;
        // Keeps the first snapshot, the state before all the bits. With 2 steps before, bold and
        // italic make 4, and cutting to 3 leaves one undo for both. At a caret no steps were
        // pushed.
        if (start != end && data->undo.size() > steps + 1)
            data->undo.resize(steps + 1);
        return 1;
    });
}

YOSBOOL YWSWindowImpl::SetParagraphAlignment(int32_t alignment)
{
    if (alignment < 0 || alignment > 2)
        return 0;
    // Range-checked above, then turned into the paragraph attribute's numbers; -1 below leaves the
    // list kind alone.
    const int internal = alignment == YWS_ALIGN_CENTER ? 1 : alignment == YWS_ALIGN_RIGHT ? 2 : 0;
    return WithRichEdit(this, L"SetParagraphAlignment", YOSBOOL(0), [&](YWSRichEditData* data) -> YOSBOOL {
        SetParagraphs(this, data, internal, -1);
        return 1;
    });
}

YOSBOOL YWSWindowImpl::SetBullets(int32_t bullets)
{
    if (bullets != 0 && bullets != 1)
        return 0;
    return WithRichEdit(this, L"SetBullets", YOSBOOL(0), [&](YWSRichEditData* data) -> YOSBOOL {
        // Switching on uses the first bullet kind for all the paragraphs. Switching off also ends
        // a numbered list, as there is one list kind per paragraph.
        SetParagraphs(this, data, -1, bullets != 0 ? kListBullet1 : kListNone);
        return 1;
    });
}

namespace
{
// The selection as text and RTF.
bool SelectionData(YWSRichEditData* data, std::wstring* text, std::wstring* rtf)
{
    // False with nothing selected; Copy and Cut then answer 0 and leave the clipboard as it was.
    int start = 0, end = 0;
    data->Selection(&start, &end);
    if (start == end)
        return false;
    std::string plain;
    PangoAttrList* attributes = nullptr;
    // Text without a font gets the shown one, so what is pasted elsewhere keeps its look.
    data->Collect(start, end, &plain, &attributes, true);
    RtfDocument document;
    document.FromTextAndAttributes(plain, attributes);
    pango_attr_list_unref(attributes);
    *text = YDKFromUTF8(plain.c_str());
    *rtf = document.GetRtfWide();
    return true;
}

bool OfferToClipboard(YWSWindowSystemImpl* system, const std::wstring& text, const std::wstring& rtf)
{
    YDKPtr<YWSDataObject> data;
    YDKPtr<YWSDataObject> clipboard;
    YDKPtr<YWSClipboard> owner;
    YDKPtr<YOSString> plain;
    YDKPtr<YOSString> rich;
    // Everything that can be missing is created first, so a failure here leaves the clipboard's
    // content alone.
    if (g_oObjectFactory.IsNull() || !system->CreateDataObject(0, &data) || !system->GetClipboard(&clipboard) ||
        !clipboard->QueryInterface(IID_YWSClipboard, owner.Receive()) ||
        !g_oObjectFactory->CreateString(text.c_str(), &plain) || !g_oObjectFactory->CreateString(rtf.c_str(), &rich))
        return false;
    // Both forms are offered, so a receiver that knows no RTF still gets the text.
    data->SetData(YWS_DATA_TEXT, plain.Get());
    data->SetData(YWS_DATA_RICH_TEXT, rich.Get());
    return owner->SetDataObject(data.Get()) != 0;
}

void DeleteSelection(YWSRichEditData* data)
{
    GtkTextIter a, b;
    gtk_text_buffer_get_selection_bounds(data->buffer, &a, &b);
    // The callers have pushed their undo step already, so the delete handler must not add one. The
    // "changed" signal still goes through RichOnChanged, which sets the flag and sends the event.
    ++data->ownStep;
    gtk_text_buffer_delete(data->buffer, &a, &b);
    --data->ownStep;
}
} // namespace

YOSBOOL YWSWindowImpl::Copy()
{
    return WithRichEdit(this, L"Copy", YOSBOOL(0), [&](YWSRichEditData* data) -> YOSBOOL {
        std::wstring text, rtf;
        return SelectionData(data, &text, &rtf) && OfferToClipboard(m_pSystem, text, rtf) ? 1 : 0;
    });
}

YOSBOOL YWSWindowImpl::Cut()
{
    return WithRichEdit(this, L"Cut", YOSBOOL(0), [&](YWSRichEditData* data) -> YOSBOOL {
        std::wstring text, rtf;
        // The clipboard comes first: if it cannot take the data, the text is not deleted.
        if (!SelectionData(data, &text, &rtf) || !OfferToClipboard(m_pSystem, text, rtf))
            return 0;
        data->PushUndo();
        DeleteSelection(data);
        return 1;
    });
}

YOSBOOL YWSWindowImpl::Clear()
{
    return WithRichEdit(this, L"Clear", YOSBOOL(0), [&](YWSRichEditData* data) -> YOSBOOL {
        int start = 0, end = 0;
        data->Selection(&start, &end);
        // Tested before the undo step, so that a call without effect leaves no empty step and does
        // not drop the redo steps.
        if (start == end)
            return 0;
        data->PushUndo();
        DeleteSelection(data);
        return 1;
    });
}

YOSBOOL YWSWindowImpl::CanPaste()
{
    return WithRichEdit(this, L"CanPaste", YOSBOOL(0), [&](YWSRichEditData*) -> YOSBOOL {
        YDKPtr<YWSDataObject> clipboard;
        if (!m_pSystem->GetClipboard(&clipboard))
            return 0;
        // Asks only for the formats; the content is read by Paste, which may still find nothing it
        // can use.
        return clipboard->HasFormat(YWS_DATA_RICH_TEXT) || clipboard->HasFormat(YWS_DATA_TEXT) ? 1 : 0;
    });
}

YOSBOOL YWSWindowImpl::Paste()
{
    return WithRichEdit(this, L"Paste", YOSBOOL(0), [&](YWSRichEditData* data) -> YOSBOOL {
        YDKPtr<YWSDataObject> clipboard;
        if (!m_pSystem->GetClipboard(&clipboard))
            return 0;
        std::string text;
        PangoAttrList* attributes = nullptr;
        YDKPtr<YOSInterface> got;
        YDKPtr<YOSString> string;
        if (clipboard->HasFormat(YWS_DATA_RICH_TEXT) && clipboard->GetData(YWS_DATA_RICH_TEXT, &got) &&
            got->QueryInterface(IID_YOSString, string.Receive()))
        {
            // The string is taken by buffer and length. RTF the reader finds no paragraphs in
            // leaves attributes null, and the plain text is tried next.
            const std::wstring rtf(string->GetBuffer(), string->GetLength());
            const RtfReader reader(YDKToUTF8(rtf.c_str()));
            if (!reader.markup.empty())
            {
                RtfDocument document;
                document.FromMarkup(reader.markup);
                document.GetTextAndAttributes(&text, &attributes);
                if (!text.empty() && text.back() == '\n')
                    text.pop_back();
            }
        }
        if (attributes == nullptr)
        {
            // Both pointers may still hold the rich text's objects and are emptied before they
            // receive the plain one.
            got.Release();
            string.Release();
            if (!clipboard->GetData(YWS_DATA_TEXT, &got) || !got->QueryInterface(IID_YOSString, string.Receive()))
                return 0;
            text = YDKToUTF8(std::wstring(string->GetBuffer(), string->GetLength()).c_str());
        }
        // Pushed only now that there is text to insert, and before the selection goes, so that one
        // undo brings back the replaced text too.
        data->PushUndo();
        int start = 0, end = 0;
        data->Selection(&start, &end);
        if (start != end)
            DeleteSelection(data);
        ++data->ownStep;
        // Insertion starts at the old selection's start, which stays valid after the deletion.
        const int length = data->Insert(start, text, attributes);
        --data->ownStep;
        if (attributes != nullptr)
            pango_attr_list_unref(attributes);
        GtkTextIter caret;
        // The caret goes behind the pasted text; Insert answers its length in characters for this.
        data->Iter(&caret, start + length);
        gtk_text_buffer_place_cursor(data->buffer, &caret);
        // Insert runs with the handlers silenced, so the flag, the event and the fit are up to
        // this call.
        data->changed = true;
        DispatchUserEvent(YWS_GROUP_TEXT, 0);
        ScheduleRichFit();
        return 1;
    });
}

// Undo and redo: the snapshot on top of `from` comes back, the text as it
// was goes on top of `to`; false with nothing to step back to.
bool StepRichEditHistory(YWSRichEditData* data, std::vector<Snapshot>* from,
                         std::vector<Snapshot>* to)
{
    if (from->empty())
        return false;
    // The present state is saved before it is replaced. PushUndo cannot be used for it, as it
    // would clear the redo steps.
    to->push_back(data->Take());
    // Restore works on the top entry in place, so it is popped only afterwards.
    data->Restore(from->back());
    from->pop_back();
    data->typing = false;
    data->changed = true;
    return true;
}

YOSBOOL YWSWindowImpl::Undo()
{
    return WithRichEdit(this, L"Undo", YOSBOOL(0), [&](YWSRichEditData* data) -> YOSBOOL {
        // Restoring raises no event by itself, so a successful step reports the change here, as
        // Redo does.
        if (!StepRichEditHistory(data, &data->undo, &data->redo))
            return 0;
        DispatchUserEvent(YWS_GROUP_TEXT, 0);
        ScheduleRichFit();
        return 1;
    });
}

YOSBOOL YWSWindowImpl::Redo()
{
    return WithRichEdit(this, L"Redo", YOSBOOL(0), [&](YWSRichEditData* data) -> YOSBOOL {
        // The same step with the stacks exchanged: what Redo leaves goes back on the undo stack,
        // so the two can be repeated in turn.
        if (!StepRichEditHistory(data, &data->redo, &data->undo))
            return 0;
        DispatchUserEvent(YWS_GROUP_TEXT, 0);
        ScheduleRichFit();
        return 1;
    });
}

YOSBOOL YWSWindowImpl::CanUndo()
{
    return WithRichEdit(this, L"CanUndo", YOSBOOL(0),
                        [&](YWSRichEditData* data) -> YOSBOOL { return data->undo.empty() ? 0 : 1; });
}

YOSBOOL YWSWindowImpl::CanRedo()
{
    return WithRichEdit(this, L"CanRedo", YOSBOOL(0),
                        [&](YWSRichEditData* data) -> YOSBOOL { return data->redo.empty() ? 0 : 1; });
}

YOSBOOL YWSWindowImpl::SetBackgroundColor(int64_t argb)
{
    return WithRichEdit(this, L"SetBackgroundColor", YOSBOOL(0), [&](YWSRichEditData* data) -> YOSBOOL {
        // The argument is wider than a colour so that a negative value can mean "back to the
        // theme's colour" while all 32-bit values stay usable.
        if (argb < 0)
        {
            gtk_widget_modify_base(data->view, GTK_STATE_NORMAL, nullptr);
            return 1;
        }
        const auto value = static_cast<uint32_t>(argb);
        // Channels are widened to 16 bits as in SetTextColor, and the alpha byte is not used. The
        // colour belongs to the view and is neither part of the text nor of the undo steps.
        GdkColor color{0, static_cast<guint16>(((value >> 16) & 0xFF) * 257),
                       static_cast<guint16>(((value >> 8) & 0xFF) * 257), static_cast<guint16>((value & 0xFF) * 257)};
        gtk_widget_modify_base(data->view, GTK_STATE_NORMAL, &color);
        return 1;
    });
}
