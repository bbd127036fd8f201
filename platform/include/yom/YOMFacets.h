// Facets of model objects beyond the common record: animation steps and page
// transitions (every object and page answers YOMAnimation), regions and item
// lists of pages, attachments, multimedia objects and ink recognizers.
// Included by yom/YOMObjectModel.h.
#pragma once

#include <cmath>
#include <cstring>

#include "yom/YOMObjectModel.h"

// ---- animation

// Step kinds: page transitions, steps played when the page is shown and on
// a click. A mask of -1 (or 0x7FFFFFFF) names every kind.
constexpr uint32_t YOM_ANIMATION_TRANSITION = 0x1;
constexpr uint32_t YOM_ANIMATION_ON_SHOW = 0x2;
constexpr uint32_t YOM_ANIMATION_ON_CLICK = 0x4;
constexpr uint32_t YOM_ANIMATION_ON_CLICK_2 = 0x8;
constexpr uint32_t YOM_ANIMATION_ALL = 0xFFFFFFFFu;

// Effect types (word 2): motion from the point in words 6 and 7 to the rest
// position, scale from the factors in words 6 and 7 to 1, transparency from
// the low byte of word 6 to the object's own. Other types are kept and hold
// still for their duration.
constexpr uint32_t YOM_EFFECT_MOTION = 0;
constexpr uint32_t YOM_EFFECT_SCALE = 2;
constexpr uint32_t YOM_EFFECT_TRANSPARENCY = 512;
// Motion from where the object stands to a place for its centre (words 6
// and 7), where it stays as playback state, never history and never a saved
// file, until its next step plays or the kind is reset.
constexpr uint32_t YOM_EFFECT_MOVE_TO = 1024;

// One step: seven 32-bit words, copied unchanged. Word 4 is the delay and
// word 5 the duration in seconds; word 6 is a float, an integer or a byte by
// effect type.
struct YOM_TRANSITION
{
    uint32_t setId;
    uint32_t effect;
    uint32_t flags;
    float delay;
    float duration;
    uint32_t parameter;
    float value;
};
static_assert(sizeof(YOM_TRANSITION) == 28, "seven words");

inline float YOMTransitionFloat(uint32_t word)
{
    float value = 0.0f;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}
inline uint32_t YOMTransitionWord(float value)
{
    uint32_t word = 0;
    std::memcpy(&word, &value, sizeof(word));
    return word;
}

// What Update reports.
constexpr uint32_t YOM_ANIMATION_IDLE = 0;    // nothing of the kinds runs
constexpr uint32_t YOM_ANIMATION_PLAYING = 1; // state applied, more to come
constexpr uint32_t YOM_ANIMATION_ENDED = 2;   // the last running kind ended

// The state PushState saves: the rest position.
constexpr uint32_t YOM_ANIMATION_STATE_REST = 1;

// 0/8: an animation started (object, kind).
constexpr uint32_t YOM_EVENT_ANIMATION_STARTED = 0x008;

// The steps of an object or page. Table edits are undoable and cast 0/5;
// playback changes only what is drawn, as quiet events, never history and
// never a saved file. A page plays the steps of the objects of its layers
// too: Start, Update, IsRunning, Stop and Reset on a page reach them.
class YOMAnimation : public YOSInterface
{
public:
    virtual uint32_t GetCount(uint32_t mask) = 0;
    // The index-th step among those of the mask, in table order.
    virtual YOSBOOL GetAt(uint32_t mask, uint32_t index, YOM_TRANSITION* out) = 0;
    YOSBOOL Get(uint32_t mask, uint32_t index, YOM_TRANSITION* out) { return GetAt(mask, index, out); }
    // Before the index-th step of the kind (beyond the end: after the last).
    // False for a kind that is not one bit, or a delay or duration that is
    // negative or not finite.
    virtual YOSBOOL Add(uint32_t kind, uint32_t index, const YOM_TRANSITION* step) = 0;
    // A transparency step from alpha to the object's own.
    virtual YOSBOOL AddStep(uint32_t kind, float delay, float duration, uint32_t alpha, uint32_t flags) = 0;
    // A motion of the kind from the point (the first corner) to the rest
    // position.
    virtual YOSBOOL AddEffect(uint32_t kind, float delay, float duration, float x, float y, uint32_t flags) = 0;
    // A YOM_EFFECT_MOVE_TO step of the kind to the centre (x, y).
    virtual YOSBOOL AddMoveTo(uint32_t kind, float delay, float duration, float x, float y, uint32_t flags)
    {
        if (!std::isfinite(x) || !std::isfinite(y))
            return 0;
        uint32_t word = 0;
        std::memcpy(&word, &x, sizeof(word));
        const YOM_TRANSITION step{0, YOM_EFFECT_MOVE_TO, flags, delay, duration, word, y};
        return Add(kind, 0xFFFFFFFFu, &step);
    }
    virtual YOSBOOL RemoveAll(uint32_t mask) = 0;
    // The option byte of a set id; 0 when unset.
    virtual uint32_t GetOption(uint32_t setId) = 0;
    virtual YOSBOOL SetOption(uint32_t setId, uint32_t option) = 0;
    // The set ids that carry an option, ascending (out holds room for max).
    virtual uint32_t GetOptionIds(uint32_t* out, uint32_t max) = 0;

    // Playback at times in seconds. Start is false when the kind has no
    // steps (on the object or, for a page, its objects).
    virtual YOSBOOL Start(uint32_t kind, float time) = 0;
    // Applies the state at that time to the kinds of the mask that run and
    // gives the changed page rectangle (may be null).
    virtual uint32_t Update(uint32_t mask, float time, YOSRECT* changed) = 0;
    virtual YOSBOOL IsRunning(uint32_t mask) = 0;
    // Ends the kinds where they stand.
    virtual YOSBOOL Stop(uint32_t mask) = 0;
    // Ends the kinds and puts the objects back at rest.
    virtual YOSBOOL Reset(uint32_t mask, uint32_t flags) = 0;
    // A page transition's progress 0-1 (1 when none runs).
    virtual float GetProgress(uint32_t kind) = 0;
    // While pushed, the object shows its rest state; Pop restores playback.
    virtual YOSBOOL PushState(uint32_t state) = 0;
    virtual YOSBOOL PopState() = 0;
};

// ---- regions

// Layout flags of an area.
constexpr uint32_t YOM_AREA_LAYOUT_TILE_VERTICAL = 0x1;
constexpr uint32_t YOM_AREA_LAYOUT_TILE_HORIZONTAL = 0x2;

// Region events: page, area.
constexpr uint32_t YOM_EVENT_AREA_ADDED = 0xB00;
constexpr uint32_t YOM_EVENT_AREA_REMOVED = 0xB01;

// One area of a page's region: a shape, two texts, layout flags, items and
// feedback codes. Areas are values: Clone copies, Compare compares content.
class YOMRegionArea : public YOSObject
{
public:
    virtual YOSBOOL GetShape(YOSShape** out) = 0;
    virtual YOSBOOL GetAttributeName(YOSString** out) = 0;
    virtual YOSBOOL GetAttributeValue(YOSString** out) = 0;
    YOSBOOL GetFirstText(YOSString** out) { return GetAttributeName(out); }
    YOSBOOL GetSecondText(YOSString** out) { return GetAttributeValue(out); }
    virtual uint32_t GetFlags() = 0;
    uint32_t GetLayout() { return GetFlags(); }
    // Adds or replaces the item of that id.
    virtual YOSBOOL AddItem(uint32_t id, uint32_t value1, uint32_t value2) = 0;
    // The ids in the order they were added (out holds room for max); the count.
    virtual uint32_t GetItemIds(uint32_t* out, uint32_t max) = 0;
    virtual YOSBOOL GetItem(uint32_t id, uint32_t* value1, uint32_t* value2) = 0;
    // The two action codes of a trigger (0, 0 when unset).
    virtual YOSBOOL GetFeedback(uint32_t trigger, uint32_t* action1, uint32_t* action2) = 0;
    virtual YOSBOOL SetFeedback(uint32_t trigger, uint32_t action1, uint32_t action2) = 0;
    // The triggers that have feedback, ascending (out holds room for max);
    // the count.
    virtual uint32_t GetFeedbackTriggers(uint32_t* out, uint32_t max) = 0;
};

// A page's region. Adding an area casts 11/0 and is undoable (its undo casts
// 11/1).
class YOMRegion : public YOSInterface
{
public:
    // A new list of the areas (the page's own, not copies).
    virtual YOSBOOL GetAreas(YOSList** out) = 0;
    virtual uint32_t GetAreaCount() = 0;
    virtual YOSBOOL AddArea(YOMRegionArea* area) = 0;
    virtual YOSBOOL RemoveArea(YOMRegionArea* area) = 0;
    virtual YOSBOOL IsActive() = 0;
};

// Further items a page carries, as values (copies are kept).
class YOMItemList : public YOSInterface
{
public:
    virtual YOSBOOL Add(YOSObject* item) = 0;
    virtual YOSBOOL Clear() = 0;
    virtual YOSBOOL HasItems() = 0;
    virtual uint32_t GetCount() = 0;
    virtual YOSBOOL GetAt(uint32_t index, YOSObject** out) = 0;
};

// ---- attachments

// A file or folder attached to a document (its "ATTACHMENT" metadata list).
// Loaded lessons unpack their attachments below the folder named by
// YOMAttachmentRoot, so callers can tell our paths from others.
class YOMAttachment : public YOSObject
{
public:
    virtual YOSBOOL GetPath(YOSString** out) = 0;
    // The last part of the path.
    virtual YOSBOOL GetName(YOSString** out) = 0;
    virtual YOSBOOL IsFolder() = 0;
    // Made for a temporary copy of the file.
    virtual YOSBOOL IsTemporary() = 0;
};

// The folder under the user's runtime folder ($XDG_RUNTIME_DIR when it is
// the user's, else yorel-runtime-<uid> in the temporary folder, refused when
// another user made it; both mode 0700) where lessons
// unpack their attachments and media: one folder "<pid>-<random>" per loaded
// document inside, removed once the document, its clones and every
// attachment and multimedia object pointing into it are gone. A path holding
// "/yorel-attachments/" below that runtime folder is one of ours.
constexpr const wchar_t* YOM_ATTACHMENT_FOLDER = L"yorel-attachments";
// The metadata key under which readers give documents and pages the keeper
// of their unpack folder (YOMObjectFactory::CreateUnpackFolder), set with
// YOM_METADATA_MODEL_ONLY so that no file carries it.
constexpr const wchar_t* YOM_METADATA_UNPACK_FOLDER = L"UNPACKFOLDER";

// ---- parts an import left out

// The metadata key under which a reader gives the document it made the
// parts of the file it left out: a YOSString, one part a line, each line a
// reason, a tab and the part's name in the file. Set with
// YOM_METADATA_MODEL_ONLY; the document manager that opens the document
// names the parts in one message once the document shows, and removes it.
constexpr const wchar_t* YOM_METADATA_LEFT_OUT = L"LEFTOUT";
// The reasons: larger than the reader takes, or than the file may unpack or
// the disk holds; not what it claims to be (a size that lies, a bad
// checksum, a picture that does not decode, no XML); named but not in the
// file.
constexpr const wchar_t* YOM_LEFT_OUT_TOO_LARGE = L"large";
constexpr const wchar_t* YOM_LEFT_OUT_DAMAGED = L"damaged";
constexpr const wchar_t* YOM_LEFT_OUT_MISSING = L"missing";

// ---- multimedia objects (kind YOM_OBJECT_MULTIMEDIA)

class YOMMultimediaObject : public YOMObject
{
public:
    // A clip of the media through the multimedia factory; false without one.
    virtual YOSBOOL GetClip(YMSMultimediaClip** out) = 0;
    virtual YOSBOOL GetPreviewImage(YGSImage** out) = 0;
    virtual YOSBOOL SetPreviewImage(YGSImage* image) = 0;
    // Where the media bytes lie: a file, or a container file and an entry
    // (null when none); and the media type (an extension such as "mp4").
    virtual YOSBOOL GetMediaSource(YOSString** path, YOSString** entry) = 0;
    virtual YOSBOOL GetMediaType(YOSString** out) = 0;
};

// ---- recognizers

// 9/0 and 9/1 on the recognizer manager's own caster: the recognizer.
constexpr uint32_t YOM_EVENT_RECOGNIZER_ADDED = 0x900;
constexpr uint32_t YOM_EVENT_RECOGNIZER_REMOVED = 0x901;

// Implemented by the recognition plug-ins.
class YOMInkRecognizer : public YOSInterface
{
public:
    // Unique among the registered ones, not -1.
    virtual int32_t GetId() = 0;
    // YOM_RECOGNIZER_HANDWRITING or YOM_RECOGNIZER_SHAPE.
    virtual uint32_t GetKind() = 0;
    virtual YOSBOOL CanRecognize(YOMObject* object) = 0;
    // Turns a list of strokes into a new list of objects.
    virtual YOSBOOL Recognize(YOSList* strokes, YOSList** out, uint32_t flags, uint32_t options) = 0;
};
