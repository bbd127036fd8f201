/*
 * Fits the animation steps of a template page to one object and stores them on it.
 * YSASetAnimationOnObject drives the work: it names the object, clears its former animation,
 * clones it, and then lets FitSteps run a rule for each motion, transparency or scale step. The
 * rules read the template target's ANIMATION_DATA and may also move, resize or fade the object
 * itself, so order matters: the clone keeps the state from before, and ToModelTerms runs once no
 * rule can change the object any more. Only then are the steps added to the object's own table. A
 * setting that is missing or does not parse leaves the step as the template had it.
 */
#include "YSAAnimationTemplate.h"

#include <charconv>
#include <cmath>
#include <cwctype>
#include <vector>

#include "YDKGeometry.h"
#include "YDKGlobals.h"
#include "YDKXMLUtils.h"
#include "YOMPageObjects.h"
#include "YOMPastePlacement.h"
#include "YOSXML.h"
#include "yom/YOMObjectModel.h"

namespace
{
// Below this an angle counts as no turn, and a width or height as zero that must not be divided
// by.
constexpr float kTemplateTolerance = 0.0001f;
// Start places off the page lie this far beyond its edge.
constexpr float kOffPage = 35.0f;
// A placed trigger keeps this far inside the page.
constexpr float kTriggerInset = 3.0f;
// Groups in groups are followed this deep at most.
constexpr int kMaxNesting = 64;
// Saved with the object, kept out of the history (the page view's flags).
constexpr uint32_t kAnimationIndexFlags = 3;

bool StartsWith(const std::wstring& text, const wchar_t* prefix)
{
    // compare clamps the length to the text, so a text shorter than the prefix is simply unequal:
    // "Tar" does not start with "Target".
    return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

void SetText(YOMObject* object, const wchar_t* key, const std::wstring& text)
{
    // Without a factory, or when the string cannot be made, the metadata keeps its former value
    // and the caller is not told.
    YDKPtr<YOSString> value;
    if (!g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(text.c_str(), &value))
        object->SetMetadata(key, value, 0);
}

YDKPtr<YOSData> Integer(int32_t number)
{
    // The data holds the four raw bytes of the number. It stays null without an object factory.
    YDKPtr<YOSData> data;
    if (!g_oObjectFactory.IsNull())
        g_oObjectFactory->CreateData(&number, sizeof(number), 0, &data);
    return data;
}

std::wstring Trimmed(const std::wstring& text)
{
    // A text of nothing but white space ends with first equal to last and gives an empty string.
    size_t first = 0;
    size_t last = text.size();
    while (first < last && std::iswspace(static_cast<wint_t>(text[first])))
        ++first;
    while (last > first && std::iswspace(static_cast<wint_t>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

std::wstring TagOf(YOSXMLElement* element)
{
    // An unreadable tag comes back empty and so matches no tag that is looked for.
    YDKPtr<YOSString> tag;
    return element->GetTagName(&tag) && !tag.IsNull() && tag->GetBuffer() != nullptr ? tag->GetBuffer()
                                                                                     : std::wstring();
}

bool Missing(YOSXMLElement* element, const wchar_t* name, std::wstring* text)
{
    // The text is written only when the result is false. An attribute that is present but empty is
    // not missing here; the number readers then refuse it and log it.
    if (element == nullptr)
        return true;
    YDKPtr<YOSString> value;
    if (!element->GetAttribute(name, &value) || value.IsNull() || value->GetBuffer() == nullptr)
        return true;
    *text = value->GetBuffer();
    return false;
}

void LogUnparsed(YOSXMLElement* element, const wchar_t* name, const std::wstring& source, const std::wstring& text)
{
    YDK_LOG(YOS_LOG_ERROR, nullptr, L"Animation template \"%ls\": %ls %ls=\"%ls\" does not parse, taken as absent",
            source.c_str(), TagOf(element).c_str(), name, text.c_str());
}

// Up to 32 bits of digits of the base, nothing else.
bool ParseUnsigned(const std::wstring& text, int base, uint32_t* out)
{
    std::string ascii;
    for (wchar_t c : text)
    {
        // Refused before the cast, which would cut the character to its low byte: U+0131 would
        // become 0x31, the digit 1.
        if (c > 0x7F)
            return false;
        ascii += static_cast<char>(c);
    }
    if (ascii.empty() || ascii[0] == '+' || ascii[0] == '-')
        return false;
    uint32_t value = 0;
    const std::from_chars_result result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value, base);
    // Both tests are needed: the error code catches values over 32 bits, such as hexadecimal
    // 100000000, and the end pointer catches trailing characters, as in "12px", where from_chars
    // stops after the 2 without an error.
    if (result.ec != std::errc() || result.ptr != ascii.data() + ascii.size())
        return false;
    *out = value;
    return true;
}

// The element of the target's settings with that tag whose SET is the
// step's set and whose INDEX the index.
template <class Visit> void ForSettings(YOMObject* target, const wchar_t* tag, Visit visit)
{
    // Visits the children of ANIMATION_DATA that carry the tag; SET and INDEX are left to the
    // visitor to test. The visitor returns true to go on and false to stop.
    YDKPtr<YOSObject> value;
    YDKPtr<YOSXMLNode> node;
    if (target == nullptr || !target->GetMetadata(L"ANIMATION_DATA", &value) || value.IsNull() ||
        !value->QueryInterface(IID_YOSXMLNode, node.Receive()))
        return;
    YDKForEachChild(node, [&](YOSXMLNode* child) {
        YDKPtr<YOSXMLElement> element;
        // Text, comments and other tags are passed over, with true so that the walk continues.
        if (child->GetNodeType() != YOS_XML_ELEMENT_NODE ||
            !child->QueryInterface(IID_YOSXMLElement, element.Receive()) || TagOf(element) != tag)
            return true;
        return visit(element.Get());
    });
}

bool MatchesStep(YOSXMLElement* element, const YOM_TRANSITION& step, uint32_t index, const std::wstring& source)
{
    // SET is hexadecimal and INDEX decimal: SET="10" stands for set id 16, INDEX="10" for the step
    // at place ten. An element lacking either one matches no step.
    uint32_t set = 0;
    uint32_t at = 0;
    return YSAReadHexAttribute(element, L"SET", source, &set) && set == step.setId &&
           YSAReadDecimalAttribute(element, L"INDEX", source, &at) && at == index;
}

YDKPtr<YOSXMLElement> StepSetting(YOMObject* target, const wchar_t* tag, const YOM_TRANSITION& step, uint32_t index,
                                  const std::wstring& source)
{
    // The first matching element wins; later ones for the same step are not looked at.
    YDKPtr<YOSXMLElement> found;
    ForSettings(target, tag, [&](YOSXMLElement* element) {
        if (!MatchesStep(element, step, index, source))
            return true;
        found = YDKPtr<YOSXMLElement>(element);
        return false;
    });
    return found;
}

struct Corners
{
    // The corners are kept as GetBounds gives them, without sorting. Code that needs an ordered
    // box, or a size without its sign, sees to that itself, as RotatedSize and ToModelTerms do.
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0, angle = 0;
};

Corners CornersOf(YOMObject* object)
{
    // A null object gives the zero rectangle at the origin, so callers for whom that matters test
    // for null first.
    Corners c;
    if (object != nullptr)
        object->GetBounds(&c.x1, &c.y1, &c.x2, &c.y2, &c.angle);
    return c;
}

// Width and height of the object's rectangle turned by its angle about its
// centre.
YOSSIZE RotatedSize(const Corners& c)
{
    const YOSRECT box = YDKNormalizeRect(c.x1, c.y1, c.x2, c.y2);
    // The unturned box is the answer when the angle is negligible or the geometry factory cannot
    // build the shape.
    YOSRECT bounds = box;
    YDKPtr<YOSTransform> turn;
    YDKPtr<YOSRectShape> shape;
    const YOSPOINT centre = YDKGetRectCenter(box.left, box.top, box.right, box.bottom);
    // The bounds of the turned rectangle are upright again: a 100 by 20 box after a quarter turn
    // measures 20 by 100.
    if (std::fabs(c.angle) >= kTemplateTolerance && !g_oGeometryFactory.IsNull() &&
        g_oGeometryFactory->CreateRotationAt(c.angle, centre.x, centre.y, &turn) && !turn.IsNull() &&
        g_oGeometryFactory->CreateRectShape(box.left, box.top, box.right, box.bottom, turn, &shape) &&
        !shape.IsNull())
        bounds = shape->GetBounds();
    return YOSSIZE{bounds.right - bounds.left, bounds.bottom - bounds.top};
}

bool MatchesDeep(uint32_t mask, YOMObject* object, int depth)
{
    if (mask == 0 || object == nullptr)
        return false;
    const uint32_t type = object->GetType();
    // Any shared bit is enough, so one mask can name several object types.
    if (type != YOM_OBJECT_GROUP)
        return (mask & type) != 0;
    // With the group bit set the group matches by itself, even when it is empty.
    if ((mask & YOM_OBJECT_GROUP) != 0)
        return true;
    // A group this deep is not opened and counts as no match, which bounds the recursion.
    if (depth >= kMaxNesting)
        return false;
    for (const YDKPtr<YOMObject>& child : YOMChildrenOf(object))
        if (MatchesDeep(mask, child, depth + 1))
            return true;
    return false;
}

// The first object of the template page whose name begins with "Target".
YDKPtr<YOMObject> AppliedTarget(YOMObject* page)
{
    // Takes the first name that merely begins with "Target", so "Target 2" serves here, whereas
    // YSATemplateTarget accepts only the exact name. Child order decides between several.
    for (const YDKPtr<YOMObject>& object : YOMChildrenOf(YSAObjectLayer(page)))
    {
        YDKPtr<YOSObject> name;
        if (!object->GetMetadata(L"OBJECT_NAME", &name) || name.IsNull())
        {
            YDK_LOG(YOS_LOG_TRACE, nullptr, L"Object in animation template has no name in metadata");
            continue;
        }
        if (StartsWith(YOMMetadataText(object, L"OBJECT_NAME"), L"Target"))
            return object;
    }
    return YDKPtr<YOMObject>();
}

// A step fitted by the rules, with what they gave it, before it goes into
// the object's table.
struct FittedStep
{
    // Kept with the step because the click steps of both kinds are gathered in one vector, while
    // the object's table is filled per kind.
    uint32_t kind;
    YOM_TRANSITION step;
    bool placed;  // words 6 and 7: the centre of the start rectangle
    bool scaled;  // words 6 and 7: the start size
    float factor; // the SCALE factor
};

// The object model starts a motion at a point for the object's first corner
// and a scale at factors of the object's size as it rests: the start
// rectangle's centre and the start size become those, against the
// rectangle the object rests at once every rule has run.
void ToModelTerms(FittedStep& fitted, const Corners& rest)
{
    // Worked example: the object rests 100 wide and 40 high. A start centre of (300, 200) becomes
    // the first corner (250, 180), and a start size of 50 by 20 becomes the factors 0.5 and 0.5.
    const float width = rest.x2 - rest.x1;
    const float height = rest.y2 - rest.y1;
    YOM_TRANSITION& step = fitted.step;
    if (fitted.placed)
    {
        // parameter is an integer word that carries a float for motion and scale steps, hence the
        // conversion both ways; value is a float already.
        step.parameter = YOMTransitionWord(YOMTransitionFloat(step.parameter) - width / 2);
        step.value -= height / 2;
    }
    else if (fitted.scaled)
    {
        const float a = YOMTransitionFloat(step.parameter);
        // A line can rest with no width or no height. The quotient would be meaningless there, so
        // that direction takes the SCALE factor itself.
        step.parameter = YOMTransitionWord(std::fabs(width) >= kTemplateTolerance ? a / width : fitted.factor);
        step.value = std::fabs(height) >= kTemplateTolerance ? step.value / height : fitted.factor;
    }
}

std::vector<FittedStep> FitSteps(YOMAnimation* steps, uint32_t kind, YOMObject* target, YOMObject* object,
                                 YOMObject* page, YOMObject* before, bool click, const std::wstring& source)
{
    // The rules run in table order on the live object, so a later step sees what an earlier one
    // did to it; before stays the same throughout.
    std::vector<FittedStep> fitted;
    const uint32_t count = steps->GetCount(kind);
    for (uint32_t i = 0; i < count; ++i)
    {
        FittedStep f{kind, {}, false, false, 1.0f};
        // A step that cannot be read is left out, but i still counts it, so the INDEX of the
        // settings keeps pointing at the right later steps.
        if (!steps->Get(kind, i, &f.step))
            continue;
        switch (f.step.effect)
        {
        case YOM_EFFECT_MOTION:
            // click is passed on as move: a click step also puts the object at the start place,
            // while a step played on show changes only its own words.
            f.placed = ApplyPositionStep(f.step, i, target, object, page, before, click, source);
            break;
        case YOM_EFFECT_TRANSPARENCY: ApplyTransparencyStep(f.step, i, target, object, before, source); break;
        case YOM_EFFECT_SCALE:
            // factor keeps its 1.0 unless a SCALE setting applied.
            f.scaled = ApplyScaleStep(f.step, i, target, before, source, &f.factor);
            // Runs whether or not a SCALE setting was found, and after ApplyScaleStep, since it
            // reads the words that call may have replaced.
            if (click && kind == YOM_ANIMATION_ON_CLICK_2)
                ApplyScaleAboutCentre(f.step, object, before);
            break;
        // Steps with other effects go over unchanged.
        default: break;
        }
        fitted.push_back(f);
    }
    return fitted;
}

YDKPtr<YOSList> ClickKinds()
{
    // Each call builds a new list, so the object and its trigger do not share one. The result is
    // null when no list can be made.
    YDKPtr<YOSList> kinds = YOMNewList();
    if (!kinds.IsNull())
        for (uint32_t kind : YSA_CLICK_KINDS)
            if (YDKPtr<YOSData> data = Integer(static_cast<int32_t>(kind)))
                kinds->AddTail(data);
    return kinds;
}

uint32_t TriggerPermissions(YOMObject* target, const std::wstring& source)
{
    // The reader writes its result only on success, so a target with no TRIGGER element, or with
    // an unusable PERMISSIONS, keeps this 1.
    uint32_t permissions = 1;
    YSAReadHexAttribute(YSAAnimationSetting(target, L"TRIGGER"), L"PERMISSIONS", source, &permissions);
    return permissions;
}
} // namespace

// ---- template pages

YDKPtr<YOMObject> YSACloneObject(YOMObject* object)
{
    YDKPtr<YOSObject> copy;
    YDKPtr<YOMObject> clone;
    // The copy belongs to no page yet; the caller appends it where it is wanted. Each failure on
    // the way leaves the result null.
    if (object != nullptr && object->Clone(&copy) && !copy.IsNull())
        copy->QueryInterface(IID_YOMObject, clone.Receive());
    return clone;
}

YDKPtr<YOMObject> YSAObjectLayer(YOMObject* page)
{
    YDKPtr<YOMObject> layer;
    if (page != nullptr)
        page->GetActiveChild(&layer);
    return layer;
}

std::wstring YSAAnimationResourceName(YOMObject* object)
{
    YDKPtr<YOSObject> value;
    YDKPtr<YOSXMLNode> node;
    YDKPtr<YOSXMLElement> string;
    if (object == nullptr || !object->GetMetadata(L"ANIMATION_RESOURCE", &value) || value.IsNull() ||
        !value->QueryInterface(IID_YOSXMLNode, node.Receive()) || !YDKFindChildElement(node, L"STRING", &string) ||
        string.IsNull())
        return std::wstring();
    std::wstring name;
    bool found = false;
    // The walk stops at the first CDATA section whose data can be read.
    YDKForEachChild(string, [&](YOSXMLNode* child) {
        YDKPtr<YOSXMLCharacterData> section;
        YDKPtr<YOSString> data;
        if (child->GetNodeType() != YOS_XML_CDATA_SECTION_NODE ||
            !child->QueryInterface(IID_YOSXMLCharacterData, section.Receive()) || !section->GetData(&data) ||
            data.IsNull() || data->GetBuffer() == nullptr)
            return true;
        name = data->GetBuffer();
        // Set even when the section is empty, so an empty CDATA name stays empty and does not fall
        // back to the plain text.
        found = true;
        return false;
    });
    // A name written as plain text is a name too.
    YDKPtr<YOSString> text;
    if (!found && YDKGetElementText(string, &text) && !text.IsNull() && text->GetBuffer() != nullptr)
        name = text->GetBuffer();
    return name;
}

YDKPtr<YOMObject> YSATemplateTarget(YOMObject* page)
{
    for (const YDKPtr<YOMObject>& object : YOMChildrenOf(YSAObjectLayer(page)))
        if (YOMMetadataText(object, L"OBJECT_NAME") == L"Target")
            return object;
    return YDKPtr<YOMObject>();
}

YDKPtr<YOSXMLElement> YSAAnimationSetting(YOMObject* target, const wchar_t* tag)
{
    // Takes the first element with the tag whatever its SET and INDEX, which suits settings of the
    // whole target such as TRIGGER. Settings of a single step go through StepSetting.
    YDKPtr<YOSXMLElement> found;
    ForSettings(target, tag, [&](YOSXMLElement* element) {
        found = YDKPtr<YOSXMLElement>(element);
        return false;
    });
    return found;
}

bool YSAReadHexAttribute(YOSXMLElement* element, const wchar_t* name, const std::wstring& source, uint32_t* out)
{
    std::wstring text;
    if (Missing(element, name, &text))
        return false;
    std::wstring digits = Trimmed(text);
    // from_chars knows no "0x" for base 16, so the prefix goes first. A bare "0x" is too short to
    // be stripped and then fails to parse at the x.
    if (digits.size() > 2 && digits[0] == L'0' && (digits[1] == L'x' || digits[1] == L'X'))
        digits = digits.substr(2);
    if (!ParseUnsigned(digits, 16, out))
    {
        // Logs the text as the template holds it, before trimming and before the prefix was cut.
        LogUnparsed(element, name, source, text);
        return false;
    }
    return true;
}

bool YSAReadDecimalAttribute(YOSXMLElement* element, const wchar_t* name, const std::wstring& source,
                             uint32_t* out)
{
    std::wstring text;
    if (Missing(element, name, &text))
        return false;
    // Leading zeros are fine, "007" being 7, but a hexadecimal prefix is refused.
    if (!ParseUnsigned(Trimmed(text), 10, out))
    {
        LogUnparsed(element, name, source, text);
        return false;
    }
    return true;
}

bool YSAReadFractionAttribute(YOSXMLElement* element, const wchar_t* name, const std::wstring& source,
                              float* out)
{
    std::wstring text;
    if (Missing(element, name, &text))
        return false;
    std::string ascii;
    // Characters that cannot belong to a number become a question mark, which stops the parse
    // short of the end. So "0,5" is refused as a whole and not read as 0, and "nan" and "inf" fail
    // as well.
    for (wchar_t c : Trimmed(text))
        ascii += (c >= L'0' && c <= L'9') || c == L'.' || c == L'-' || c == L'+' || c == L'e' || c == L'E'
                     ? static_cast<char>(c)
                     : '?';
    // from_chars takes no leading plus.
    const size_t skip = !ascii.empty() && ascii[0] == '+' ? 1 : 0;
    double value = 0;
    const std::from_chars_result result =
        std::from_chars(ascii.data() + skip, ascii.data() + ascii.size(), value, std::chars_format::general);
    // The first test refuses an empty text or a lone plus sign. The second isfinite is for values
    // that fit a double but not a float, such as 1e300.
    if (ascii.size() == skip || result.ec != std::errc() || result.ptr != ascii.data() + ascii.size() ||
        !std::isfinite(value) || !std::isfinite(static_cast<float>(value)))
    {
        LogUnparsed(element, name, source, text);
        return false;
    }
    *out = static_cast<float>(value);
    return true;
}

std::wstring YSAReadTextAttribute(YOSXMLElement* element, const wchar_t* name)
{
    std::wstring text;
    // Missing and empty look alike to the caller; both match none of the keywords compared with
    // it.
    return Missing(element, name, &text) ? std::wstring() : text;
}

bool MatchesObjectTypes(uint32_t mask, YOMObject* object)
{
    return MatchesDeep(mask, object, 0);
}

// ---- names

bool IsObjectNameUnique(YOMObject* object, YOMObject* page)
{
    if (object == nullptr)
        return false;
    const std::wstring name = YOMMetadataText(object, L"OBJECT_NAME");
    // No name counts as not unique, which is what makes EnsureUniqueObjectName give a nameless
    // object one.
    if (name.empty())
        return false;
    // By id: an unchanged copy counts as the same object by value.
    const uint32_t id = object->GetId();
    // The object need not be on the page itself: a trigger copy is tested against the layer before
    // it is appended.
    for (const YDKPtr<YOMObject>& other : YOMChildrenOf(YSAObjectLayer(page)))
        if (other->GetId() != id && YOMMetadataText(other, L"OBJECT_NAME") == name)
            return false;
    return true;
}

void EnsureUniqueObjectName(YOMObject* object, YOMObject* page, const wchar_t* base)
{
    if (object == nullptr)
        return;
    const std::wstring stem = base != nullptr ? base : L"Object";
    // Each taken name is another object's: the layer's count bounds the search.
    const uint32_t limit = YSAObjectLayer(page).IsNull() ? 1 : YSAObjectLayer(page)->GetChildCount() + 1;
    // The test comes before each renaming, so a name that is already unique is left alone. For an
    // object with id 12 and base "Trigger" the first candidate is "Trigger_12_1", the next
    // "Trigger_12_2".
    for (uint32_t n = 1; n <= limit && !IsObjectNameUnique(object, page); ++n)
        SetText(object, L"OBJECT_NAME", stem + L"_" + std::to_wstring(object->GetId()) + L"_" + std::to_wstring(n));
}

// ---- fitting one step

bool ApplyPositionStep(YOM_TRANSITION& step, uint32_t index, YOMObject* target, YOMObject* object, YOMObject* page,
                       YOMObject* before, bool move, const std::wstring& source)
{
    YDKPtr<YOSXMLElement> element = StepSetting(target, L"POSITION", step, index, source);
    if (element.IsNull() || object == nullptr || page == nullptr)
        return false;
    const Corners o = CornersOf(object);
    const Corners p = CornersOf(page);
    const float pl = p.x1, pt = p.y1, pr = p.x2, pb = p.y2;
    // The object's reach: its outline counts while it is drawn.
    const float m = (object->GetLineColor() >> 24) != 0 ? 4.0f + object->GetLineWidth() / 2 : 4.0f;
    // The reach grows by 4 units plus half the line width: a visible line of width 6 gives 7 on
    // each side. The growth is equal on both sides, so the centre stays the object's own.
    const float ex1 = o.x1 - m, ey1 = o.y1 - m, ex2 = o.x2 + m, ey2 = o.y2 + m;
    // The turned size is used across the edge that is passed, so that a rotated object also clears
    // the page completely.
    const YOSSIZE turned = RotatedSize(o);
    const float w = turned.width, h = turned.height;
    const std::wstring location = YSAReadTextAttribute(element, L"LOCATION");
    struct Place
    {
        const wchar_t* location;
        float left, top, right, bottom;
        uint32_t cleared;
    };
    // Empty corners when there is no former state; only ORIGIN uses them.
    const Corners k = CornersOf(before);
    // OFFSCREEN_RIGHT clears the bit OFFSCREEN_BOTTOM clears, as templates
    // have it.
    const Place places[] = {
        {L"OFFSCREEN_BOTTOM", ex1, pb + kOffPage, ex2, pb + kOffPage + h, 0x80000},
        {L"OFFSCREEN_LEFT", pl - kOffPage - w, ey1, pl - kOffPage, ey2, 0x10000},
        {L"OFFSCREEN_RIGHT", pr + kOffPage, ey1, pr + kOffPage + w, ey2, 0x80000},
        {L"OFFSCREEN_TOP", ex1, pt - kOffPage - h, ex2, pt - kOffPage, 0x40000},
        {L"OFFSCREEN_BOTTOM_LEFT", pl - kOffPage - w, pb + kOffPage, pl - kOffPage, pb + kOffPage + h, 0},
        {L"OFFSCREEN_BOTTOM_RIGHT", pr + kOffPage, pb + kOffPage, pr + kOffPage + w, pb + kOffPage + h, 0},
        {L"OFFSCREEN_TOP_LEFT", pl - kOffPage - w, pt - kOffPage - h, pl - kOffPage, pt - kOffPage, 0},
        {L"OFFSCREEN_TOP_RIGHT", pr + kOffPage, pt - kOffPage - h, pr + kOffPage + w, pt - kOffPage, 0},
        {L"ORIGIN", k.x1, k.y1, k.x2, k.y2, 0},
    };
    // For a page whose left edge is 0 and an unturned object 100 wide, OFFSCREEN_LEFT runs from
    // -135 to -35, so the start centre has x = -85 while y remains that of the object.
    for (const Place& place : places)
    {
        if (location != place.location)
            continue;
        const YOSPOINT centre = YDKGetRectCenter(place.left, place.top, place.right, place.bottom);
        // This is still a centre. ToModelTerms turns it into a first corner once the resting size
        // is known, and the true returned here is what marks the step for that.
        step.parameter = YOMTransitionWord(centre.x);
        step.value = centre.y;
        // The corner places and ORIGIN clear no flags.
        step.flags &= ~place.cleared;
        if (move)
            object->SetBounds(place.left, place.top, place.right, place.bottom, o.angle);
        return true;
    }
    // A missing or unknown LOCATION leaves both the step and the object as they were.
    return false;
}

void ApplyTransparencyStep(YOM_TRANSITION& step, uint32_t index, YOMObject* target, YOMObject* object,
                           YOMObject* before, const std::wstring& source)
{
    if (object == nullptr)
        return;
    // Visits all TRANSPARENCY elements. SET and INDEX decide only whether ORIGIN replaces the
    // step's opacity; the object takes the step's opacity at each visit, and not at all when the
    // target has no such element.
    ForSettings(target, L"TRANSPARENCY", [&](YOSXMLElement* element) {
        // Only the low byte is the opacity and the rest of the word is kept: 0x12FF with a former
        // opacity of 0x80 becomes 0x1280.
        if (before != nullptr && MatchesStep(element, step, index, source) &&
            YSAReadTextAttribute(element, L"TRANSPARENCY") == L"ORIGIN")
            step.parameter = (step.parameter & ~0xFFu) | (before->GetAlpha() & 0xFFu);
        // The object rests at the opacity the step holds.
        if (object->GetAlpha() != (step.parameter & 0xFFu))
            object->SetAlpha(step.parameter & 0xFFu);
        return true;
    });
}

bool ApplyScaleStep(YOM_TRANSITION& step, uint32_t index, YOMObject* target, YOMObject* before,
                    const std::wstring& source, float* factor)
{
    YDKPtr<YOSXMLElement> element = StepSetting(target, L"SCALE", step, index, source);
    float s = 1.0f;
    if (element.IsNull() || before == nullptr || !YSAReadFractionAttribute(element, L"SCALE", source, &s))
        return false;
    // Measured on the former state, so that earlier rules do not add up: factor 0.5 on an object
    // that was 200 by 80 gives 100 by 40, whatever its size is now.
    const Corners k = CornersOf(before);
    step.parameter = YOMTransitionWord(s * (k.x2 - k.x1));
    step.value = (k.y2 - k.y1) * s;
    // Handed back for ToModelTerms, which needs it when the object rests with no width or height.
    if (factor != nullptr)
        *factor = s;
    return true;
}

void ApplyScaleAboutCentre(const YOM_TRANSITION& step, YOMObject* object, YOMObject* before)
{
    if (object == nullptr)
        return;
    const uint32_t f = step.flags;
    const float a = YOMTransitionFloat(step.parameter);
    const float b = step.value;
    const Corners o = CornersOf(object);
    // Flag 0x2 starts from the former corners; otherwise the object's present ones are used.
    Corners c = (f & 0x2) != 0 && before != nullptr ? CornersOf(before) : o;
    // With neither flag, a and b are taken as a width and a height laid out from the first corner.
    if ((f & 0x2) == 0 && (f & 0x4) == 0)
    {
        c.x2 = c.x1 + a;
        c.y2 = c.y1 + b;
    }
    // With either flag, a and b are factors about the centre: from 0 to 100 with a = 0.5 the left
    // edge moves to 25 and the right to 75.
    if ((f & 0x2) != 0 || (f & 0x4) != 0)
    {
        // The size is taken before x1 and y1 move, because the second corner is computed from the
        // moved first one.
        const float w = c.x2 - c.x1;
        const float h = c.y2 - c.y1;
        c.x1 += (w - w * a) / 2;
        c.y1 += (h - h * b) / 2;
        c.x2 = c.x1 + w * a;
        c.y2 = c.y1 + h * b;
    }
    // The angle is the object's present one, even when the corners come from before.
    object->SetBounds(c.x1, c.y1, c.x2, c.y2, o.angle);
}

void PlaceTrigger(YOMObject* trigger, YOMObject* target, YOMObject* object, YOMObject* page,
                  const std::wstring& source)
{
    YDKPtr<YOSXMLElement> element = YSAAnimationSetting(target, L"TRIGGER");
    uint32_t permissions = 0;
    uint32_t position = 0;
    // The trigger stays where its template had it unless PERMISSIONS is 2 or 3 and POSITION can be
    // read.
    if (trigger == nullptr || object == nullptr || page == nullptr ||
        !YSAReadHexAttribute(element, L"PERMISSIONS", source, &permissions) ||
        (permissions != 2 && permissions != 3) || !YSAReadHexAttribute(element, L"POSITION", source, &position))
        return;
    // The object's place as the fitting rules left it, so this must run after FitSteps.
    const Corners o = CornersOf(object);
    const YOSPOINT centre = YDKGetRectCenter(o.x1, o.y1, o.x2, o.y2);
    const Corners p = CornersOf(page);
    const float qx1 = p.x1 + kTriggerInset, qy1 = p.y1 + kTriggerInset;
    const float qx2 = p.x2 - kTriggerInset, qy2 = p.y2 - kTriggerInset;
    const Corners x = CornersOf(trigger);
    const float w = x.x2 - x.x1;
    const float h = x.y2 - x.y1;
    struct Rule
    {
        uint32_t bits;
        float left, top;
    };
    // The first rule whose bits are all set wins, so the pairs for the corners must stand before
    // the single bits. With POSITION 3, bit 0x1 alone would centre the trigger along the bottom
    // edge instead of putting it in the corner.
    const Rule rules[] = {
        {0x1 | 0x2, qx1, qy2 - h},
        {0x1 | 0x4, qx2 - w, qy2 - h},
        {0x2 | 0x8, qx1, qy1},
        {0x4 | 0x8, qx2 - w, qy1},
        {0x1, centre.x - w / 2, qy2 - h},
        {0x2, qx1, centre.y - h / 2},
        {0x4, qx2 - w, centre.y - h / 2},
        {0x8, centre.x - w / 2, qy1},
        {0x10, centre.x - w / 2, o.y2},
        {0x20, o.x1 - w, centre.y - h / 2},
        {0x40, o.x2, centre.y - h / 2},
        {0x80, centre.x - w / 2, o.y1},
    };
    // On a page from (0, 0) to (800, 600), POSITION 3 puts a 40 by 20 trigger at (3, 577). A
    // POSITION that satisfies no rule moves nothing.
    for (const Rule& rule : rules)
        if ((position & rule.bits) == rule.bits)
        {
            trigger->SetBounds(rule.left, rule.top, rule.left + w, rule.top + h, x.angle);
            return;
        }
}

// ---- applying

bool YSASetAnimationOnObject(YOMObject* object, YOMObject* page, const YSA_ANIMATION_CHOICE& choice)
{
    YDKPtr<YOMAnimation> animation = object != nullptr ? YOMAs<YOMAnimation>(object) : YDKPtr<YOMAnimation>();
    if (animation.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Error: Failed to get YOMAnimation interface from YOMObject");
        return false;
    }
    // Tested before anything is changed, so the object keeps its former animation when no template
    // is chosen.
    if (choice.templatePage == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Error: Selected animation not found");
        return false;
    }
    // The object and its trigger refer to each other by name, so the name must be unique before it
    // is read and written into ANIMATES.
    EnsureUniqueObjectName(object, page, nullptr);
    const std::wstring name = YOMMetadataText(object, L"OBJECT_NAME");
    if (name.empty())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Error - Object to be animated has no name, this should not be possible");
        return false;
    }
    ClearObjectAnimation(object, page, true);
    YDKPtr<YOMObject> target = AppliedTarget(choice.templatePage);
    // A template without a target counts as done: the object ends up named and with no animation.
    if (target.IsNull())
        return true;
    YDKPtr<YOMAnimation> steps = YOMAs<YOMAnimation>(target);
    if (steps.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Failed to read animations out of the currently selected animation template");
        // Fails after the clearing, so the former animation is already gone at this point.
        return false;
    }
    // What the object was before any rule ran.
    YDKPtr<YOMObject> before = YSACloneObject(object);
    std::vector<FittedStep> fitted;
    bool done = true;
    // Steps played on show need neither a trigger nor the click metadata.
    if (choice.animateOn == YSAAnimateOn::Appear)
        fitted = FitSteps(steps, YOM_ANIMATION_ON_SHOW, target, object, page, before, false, choice.source);
    else if (choice.animateOn == YSAAnimateOn::Click)
    {
        // The second kind is fitted to the object as the first kind left it, while before is
        // common to both.
        for (uint32_t kind : YSA_CLICK_KINDS)
        {
            std::vector<FittedStep> ofKind = FitSteps(steps, kind, target, object, page, before, true, choice.source);
            fitted.insert(fitted.end(), ofKind.begin(), ofKind.end());
        }
        SetText(object, L"ONCLICK", L"ANIMATION");
        YDKPtr<YOMObject> trigger;
        // PERMISSIONS 1 (or none) never places a trigger.
        const uint32_t permissions = TriggerPermissions(target, choice.source);
        // A copy goes onto the page, so the template keeps its own trigger and can be applied
        // again.
        if (choice.trigger != nullptr && (permissions == 2 || permissions == 3))
            trigger = YSACloneObject(choice.trigger);
        if (!trigger.IsNull())
        {
            // The trigger keeps its template name while that is free on the page; otherwise the
            // name becomes the stem of a numbered one.
            const std::wstring own = YOMMetadataText(trigger, L"OBJECT_NAME");
            EnsureUniqueObjectName(trigger, page, own.empty() ? L"Trigger" : own.c_str());
            SetText(trigger, L"ONCLICK", L"ANIMATION");
            SetText(trigger, L"ANIMATES", name);
            // A click on the trigger plays the object's click steps.
            trigger->SetMetadata(L"ANIMATION", ClickKinds(), 0);
            // Read back after EnsureUniqueObjectName, which may have renamed the copy.
            SetText(object, L"ANIMATES", YOMMetadataText(trigger, L"OBJECT_NAME"));
            PlaceTrigger(trigger, target, object, page, choice.source);
        }
        object->SetMetadata(L"ANIMATION", ClickKinds(), 0);
        // On the preview page the copy is linked and placed like any other but never appended, so
        // it goes away with this scope.
        if (!trigger.IsNull() && page != choice.previewPage)
        {
            YDKPtr<YOMObject> layer = YSAObjectLayer(page);
            if (layer.IsNull() || !layer->AppendChild(trigger))
                done = false;
        }
        object->SetMetadata(L"ANIMAITION_INDEX", Integer(1), kAnimationIndexFlags);
    }
    else
    {
        // Reached after the former animation was cleared. No step is added, yet the metadata
        // further down is still copied.
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Unrecognized selection in the Animate On drop down window");
        done = false;
    }
    // Taken after the last rule and before the first step is converted, so that all steps are
    // expressed against the same resting rectangle.
    const Corners rest = CornersOf(object);
    for (FittedStep& f : fitted)
    {
        ToModelTerms(f, rest);
        // The current count as index appends, which keeps the template's order within each kind. A
        // step that cannot be added makes the result false but does not hold up the others.
        if (!animation->Add(f.kind, animation->GetCount(f.kind), &f.step))
            done = false;
    }
    // Carried over from the template's target as they are; a key the target lacks leaves the
    // object's own value alone.
    for (const wchar_t* key : {L"LOCKED", L"ANIMATION_GUID", L"ANIMATION_INK_VERSION"})
    {
        YDKPtr<YOSObject> value;
        if (target->GetMetadata(key, &value) && !value.IsNull())
            object->SetMetadata(key, value, 0);
    }
    return done;
}
