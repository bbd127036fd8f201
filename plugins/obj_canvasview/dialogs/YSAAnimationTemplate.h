// Animation templates and what applying one does to an object of a page.
// A template is a page of a lesson: its target object ("Target") carries
// the steps and, in its ANIMATION_DATA metadata, the settings that fit each
// step to the animated object; objects named "Trigger..." may be placed
// beside the object to start it by a click. Applying a template copies the
// target's steps of the chosen kinds onto the object, fitted to the object
// and its page, names the object, and writes the metadata through which
// the page view plays it. GTK thread (the objects of one page).
#pragma once

#include <cstdint>
#include <string>

#include "YDKPtr.h"
#include "yom/YOMFacets.h"

class YOMObject;
class YOSXMLElement;

// What the animate-on choice plays: the click steps (kinds 4 and 8) or the
// steps played when the page is shown (kind 2).
enum class YSAAnimateOn
{
    None,
    Click,
    Appear,
};

// The step kinds the page view cycles through on clicks of an object
// animated here ("ANIMATION").
constexpr uint32_t YSA_CLICK_KINDS[] = {YOM_ANIMATION_ON_CLICK, YOM_ANIMATION_ON_CLICK_2};

// The dialog's choice that a template is applied with.
struct YSA_ANIMATION_CHOICE
{
    // The chosen template page; null when the chosen entry is no template.
    YOMObject* templatePage = nullptr;
    YSAAnimateOn animateOn = YSAAnimateOn::None;
    // The chosen trigger candidate (a copy of it goes onto the page); null
    // for none.
    YOMObject* trigger = nullptr;
    // The dialog's preview page: applying there adds no trigger.
    YOMObject* previewPage = nullptr;
    // The template's file, named in log lines about its settings.
    std::wstring source;
};

// ---- template pages

// A copy of the object (fresh ids); null when it cannot be made.
YDKPtr<YOMObject> YSACloneObject(YOMObject* object);
// The page's object layer (its active layer); null when none.
YDKPtr<YOMObject> YSAObjectLayer(YOMObject* page);

// The object's display name: the first CDATA section (else the text) of
// the element STRING anywhere below its ANIMATION_RESOURCE metadata; empty
// when there is none.
std::wstring YSAAnimationResourceName(YOMObject* object);
// The object of the page's object layer named exactly "Target"; null when
// none.
YDKPtr<YOMObject> YSATemplateTarget(YOMObject* page);
// The first child element with that tag of the object's ANIMATION_DATA;
// null when none.
YDKPtr<YOSXMLElement> YSAAnimationSetting(YOMObject* target, const wchar_t* tag);

// Attributes of the settings. False when the attribute is missing, and
// when it does not parse: then it counts as missing, with a level-2 line
// naming the source and the element. Hexadecimal (optionally "0x"), at most
// 32 bits.
bool YSAReadHexAttribute(YOSXMLElement* element, const wchar_t* name, const std::wstring& source, uint32_t* out);
// Decimal digits, at most 32 bits.
bool YSAReadDecimalAttribute(YOSXMLElement* element, const wchar_t* name, const std::wstring& source,
                             uint32_t* out);
// A finite decimal fraction ("0.500000"), read alike in every locale.
bool YSAReadFractionAttribute(YOSXMLElement* element, const wchar_t* name, const std::wstring& source,
                              float* out);
// The attribute's text; empty when missing.
std::wstring YSAReadTextAttribute(YOSXMLElement* element, const wchar_t* name);

// Whether a template whose ANIMATION_FLAGS mask is `mask` does not suit the
// object: never for 0; for a group when a child does, or for the bit 0x100;
// for other objects when the mask holds their type.
bool MatchesObjectTypes(uint32_t mask, YOMObject* object);

// ---- names

// False when the object has no OBJECT_NAME or another object of the page's
// object layer (told apart by id) has the same one.
bool IsObjectNameUnique(YOMObject* object, YOMObject* page);
// Names the object "<base>_<id>_<n>" (base "Object" when null), n counting
// from 1, as long as its name is not unique on the page.
void EnsureUniqueObjectName(YOMObject* object, YOMObject* page, const wchar_t* base);

// ---- fitting one step; index is the step's place among the target's
// steps of its kind, before the object's state as it was at the start.
// Each reads the first element of the target's settings whose SET is the
// step's set id and whose INDEX is the index.

// POSITION: the start place by LOCATION (off an edge or a corner of the
// page, or "ORIGIN"); the step's words 6 and 7 become the centre of the new
// rectangle and, with `move`, the object is set to it. True when the step
// got a start place.
bool ApplyPositionStep(YOM_TRANSITION& step, uint32_t index, YOMObject* target, YOMObject* object, YOMObject* page,
                       YOMObject* before, bool move, const std::wstring& source);
// TRANSPARENCY: "ORIGIN" gives the step the opacity the object had; the
// object takes the step's opacity.
void ApplyTransparencyStep(YOM_TRANSITION& step, uint32_t index, YOMObject* target, YOMObject* object,
                           YOMObject* before, const std::wstring& source);
// SCALE: the step's words 6 and 7 become the size the factor gives the
// object as it was. True (and the factor) when a SCALE element applied.
bool ApplyScaleStep(YOM_TRANSITION& step, uint32_t index, YOMObject* target, YOMObject* before,
                    const std::wstring& source, float* factor);
// After a click scale step of kind 8: the object's rectangle by the step's
// flags 0x2 (from the former corners) and 0x4 (scaled about the centre).
void ApplyScaleAboutCentre(const YOM_TRANSITION& step, YOMObject* object, YOMObject* before);
// Moves the trigger by the target's TRIGGER POSITION bits (only with
// PERMISSIONS 2 or 3) inside the page, 3 units from its edges.
void PlaceTrigger(YOMObject* trigger, YOMObject* target, YOMObject* object, YOMObject* page,
                  const std::wstring& source);

// ---- applying

// Applies the choice to the object of the page (the dialog's
// SetAnimationOnObject): the former animation and trigger go, the target's
// steps of the chosen kinds are fitted and added, and the metadata the page
// view plays is written. False, with the log line of the failed
// precondition, when nothing or only part was done.
bool YSASetAnimationOnObject(YOMObject* object, YOMObject* page, const YSA_ANIMATION_CHOICE& choice);
