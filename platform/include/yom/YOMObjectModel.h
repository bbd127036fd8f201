// The document object model: documents, pages, layers and page objects,
// their factory, and the managers of serializers and recognizers. The
// plug-in "Object Model" registers YOMObjectFactory, YOMSerializerManager
// and YOMRecognizerManager (YOMInkRecognizerManager answers the same object)
// with the root.
//
// Objects: every model object is a YOMObject (a YOSObject: Clone is deep
// with fresh ids and no id text, Compare is by value and ignores ids, id
// texts and the selected mark). Containers own their children; an object has
// at most one parent, and GetParent is cleared when it is removed.
//
// Events: every change of an object inside a document is cast, after it is
// complete, on the changing thread, to the listeners of that document
// (AddListener). Objects outside a document cast nothing. The records are
// YOM_DOCUMENT_EVENT_RECORDs of type YOM_EVENT_TYPE_DOCUMENT, or of
// YOM_EVENT_TYPE_QUIET for changes nobody undoes or saves as edits
// (metadata set with YOM_METADATA_QUIET).
//
// Geometry: an object keeps two corners in its own unrotated frame and an
// angle in degrees about the centre of their box. The children of a group
// keep theirs relative to the group's first corner, in the group's unrotated
// frame (GetChildBounds gives them in page coordinates); CreateGroup,
// CreateContainer and GroupObjects take children in page coordinates.
//
// Undo: inside a document every change is recorded unless it is quiet.
// Changes between BeginChangeGroup and the matching EndChangeGroup (groups
// nest) make one step; a change outside any group is a step of its own. Undo
// and Redo replay a step, casting the ordinary events, then 4/1.
//
// Threads: each document has a recursive lock (YOMDocument::Lock) that
// every change inside it takes; listeners run with it held and may read the
// document but must not change another one. Objects outside a document are
// used by one thread at a time. The factory and the managers may be called
// from any thread; nothing here blocks but on a document's lock.
#pragma once

#include "YOSEvents.h"
#include "YOSGeometry.h"
#include "YOSObject.h"

class YGSGraphics;
class YGSImage;
class YOSList;
class YOMStrokeBuilder;
class YOMToolObject;

// ---- object kinds (YOMObject::GetType)

constexpr uint32_t YOM_OBJECT_LINE = 0x1;
constexpr uint32_t YOM_OBJECT_RECTANGLE = 0x2;
constexpr uint32_t YOM_OBJECT_ELLIPSE = 0x4;
constexpr uint32_t YOM_OBJECT_POLYGON = 0x8;
constexpr uint32_t YOM_OBJECT_TEXT = 0x10;
constexpr uint32_t YOM_OBJECT_IMAGE = 0x20;
constexpr uint32_t YOM_OBJECT_STROKE = 0x40;
constexpr uint32_t YOM_OBJECT_POLYLINE = YOM_OBJECT_STROKE;
constexpr uint32_t YOM_OBJECT_MULTIMEDIA = 0x80;
constexpr uint32_t YOM_OBJECT_GROUP = 0x100;
constexpr uint32_t YOM_OBJECT_LAYER = 0x200;
constexpr uint32_t YOM_OBJECT_PAGE = 0x400;
constexpr uint32_t YOM_OBJECT_DOCUMENT = 0x800;
constexpr uint32_t YOM_OBJECT_SELECTION = 0x1000;
constexpr uint32_t YOM_OBJECT_STROKE_COLLECTION = 0x2000;

// Line ends (YOMObject::GetLineEnds): arrow at the start, at the end.
constexpr uint32_t YOM_LINE_END_START = 0x1;
constexpr uint32_t YOM_LINE_END_END = 0x2;

// Line styles: 0 solid, 1 to YOM_LINE_STYLE_LAST dashes.
constexpr uint32_t YOM_LINE_STYLE_LAST = 4;

// The steps a document's undo history keeps; older ones go.
constexpr uint32_t YOM_UNDO_HISTORY_STEPS = 200;

// A fill or background colour of -1: none.
constexpr uint32_t YOM_COLOR_NONE = 0xFFFFFFFFu;

// Page background modes (YOMPage::GetBackgroundMode).
constexpr int32_t YOM_BACKGROUND_NONE = -1;
constexpr int32_t YOM_BACKGROUND_PLACE = 17;
constexpr int32_t YOM_BACKGROUND_CENTRE = 34;
constexpr int32_t YOM_BACKGROUND_STRETCH = 0x10000;
constexpr int32_t YOM_BACKGROUND_TILE = 0x20000;

// The size of a page made without one.
constexpr float YOM_DEFAULT_PAGE_WIDTH = 1024.0f;
constexpr float YOM_DEFAULT_PAGE_HEIGHT = 768.0f;

// Metadata flags (YOMObject::SetMetadata). Any non-zero flag keeps the
// change out of the undo history and leaves the modified state alone; the
// quiet bit casts it with the quiet event type; a model-only entry is never
// saved.
constexpr uint32_t YOM_METADATA_QUIET = 0x4;
constexpr uint32_t YOM_METADATA_MODEL_ONLY = 0x100;

// ---- document events: group << 8 | code of the event id

constexpr uint32_t YOM_EVENT_OBJECT_CHANGED = 0x000;     // object: corners or angle
constexpr uint32_t YOM_EVENT_METADATA_CHANGED = 0x001;   // object, key text
constexpr uint32_t YOM_EVENT_STYLE_CHANGED = 0x002;      // object: line, fill, transparency
constexpr uint32_t YOM_EVENT_OBJECT_REDRAW = 0x003;      // object: mode or auxiliary values
constexpr uint32_t YOM_EVENT_VISIBILITY_CHANGED = 0x004; // object
constexpr uint32_t YOM_EVENT_CONTENT_CHANGED = 0x005;    // object: points, text or image
constexpr uint32_t YOM_EVENT_CHILD_ADDED = 0x100;        // parent, object, index
constexpr uint32_t YOM_EVENT_CHILD_REMOVED = 0x101;      // parent, object, index it had
constexpr uint32_t YOM_EVENT_PAGE_REDRAW = 0x202;        // page, what (1 colour, 2 background image)
constexpr uint32_t YOM_EVENT_ACTIVE_CONTAINER = 0x300;   // page, layer (or null)
constexpr uint32_t YOM_EVENT_CONTAINER_REDRAW = 0x301;   // container: children replaced at once
constexpr uint32_t YOM_EVENT_CURRENT_PAGE = 0x400;       // document, page (or null)
constexpr uint32_t YOM_EVENT_HISTORY_CHANGED = 0x401;    // document

// What a page-redraw event says changed.
constexpr uint32_t YOM_PAGE_REDRAW_COLOR = 1;
constexpr uint32_t YOM_PAGE_REDRAW_BACKGROUND = 2;

// Edits and changes outside the edit history name the same type as the
// object view's registration of either name.
inline constexpr YOSGUID YOM_EVENT_TYPE_OBJECT = YOM_EVENT_TYPE_DOCUMENT;
inline constexpr YOSGUID YOM_EVENT_TYPE_OBJECT_MODEL = YOM_EVENT_TYPE_DOCUMENT;

// A document event: the sender is the document's caster, the data (value 1)
// the object the event is about, then up to two more values, each with its
// accessor (null when the event has fewer). Numbers travel as pointer-sized
// integers, key texts as wide strings valid during the call.
struct YOM_DOCUMENT_EVENT_RECORD
{
    YOS_EVENT_RECORD header;
    void* value2;
    YOSEventAccessor accessor2;
    void* value3;
    YOSEventAccessor accessor3;
};

// Value n (1 to 3) of a document event; null when it has none.
inline void* YOMEventValue(YOSEvent* event, uint32_t n)
{
    const YOS_EVENT_RECORD* record = event != nullptr ? event->GetData() : nullptr;
    if (record == nullptr)
        return nullptr;
    if (n == 1)
        return YOSEventData(record);
    if (record->size < sizeof(YOM_DOCUMENT_EVENT_RECORD))
        return nullptr;
    const YOM_DOCUMENT_EVENT_RECORD* full = reinterpret_cast<const YOM_DOCUMENT_EVENT_RECORD*>(record);
    if (n == 2)
        return full->accessor2 != nullptr ? full->accessor2(full->value2, 1) : nullptr;
    if (n == 3)
        return full->accessor3 != nullptr ? full->accessor3(full->value3, 1) : nullptr;
    return nullptr;
}

// ---- drawing and hit testing

constexpr uint32_t YOM_EVENT_OBJECT_DRAW = 0x006;     // YOM_DRAW_EVENT_RECORD
constexpr uint32_t YOM_EVENT_OBJECT_HIT_TEST = 0x007; // YOM_HIT_TEST_EVENT_RECORD

// The passes of the draw and hit-test events: once for a page after its
// background, and after each object of a layer (in a draw, each object the
// graphics' visible bounds can show). A page is drawn once more after its
// layers (draw events only), for what lies over its strokes.
constexpr uint32_t YOM_DRAW_PASS_PAGE = 1;
constexpr uint32_t YOM_DRAW_PASS_PAGE_OVER = 2;
constexpr uint32_t YOM_DRAW_PASS_OBJECT = 3;

// Draw flags the views keep for themselves; 0x8000 leaves multimedia
// objects to the view.
constexpr uint32_t YOM_DRAW_MULTIMEDIA_BY_VIEW = 0x8000;

// Hit codes: the kind in the low byte, a handle index in bits 8-15 and the
// index of the child hit in the high 16 bits.
constexpr uint32_t YOM_HIT_NONE = 0;
constexpr uint32_t YOM_HIT_INSIDE = 1;
constexpr uint32_t YOM_HIT_HANDLE = 2;
// Handles 0-7 run clockwise from the first corner; 255 is the rotation handle.
constexpr uint32_t YOM_HANDLE_ROTATION = 255;
constexpr uint32_t YOM_HANDLE_COUNT = 9;
// Child indices that are no index: ask GetObjectAt, or the object hit is the
// container itself.
constexpr uint32_t YOM_HIT_CHILD_BY_POINT = 0xFFFE;
constexpr uint32_t YOM_HIT_CONTAINER = 0xFFFF;
// Hit-test modes: what the pointer touches, or the area a fill colours (the
// inside of a closed shape counts without a fill of its own).
constexpr uint32_t YOM_HIT_MODE_TOUCH = 0;
constexpr uint32_t YOM_HIT_MODE_AREA = 1;
inline uint32_t YOMHitKind(uint32_t code)
{
    return code & 0xFF;
}
inline uint32_t YOMHitHandle(uint32_t code)
{
    return (code >> 8) & 0xFF;
}
inline uint32_t YOMHitChild(uint32_t code)
{
    return code >> 16;
}
inline uint32_t YOMMakeHitCode(uint32_t kind, uint32_t handle, uint32_t child)
{
    return (kind & 0xFF) | ((handle & 0xFF) << 8) | (child << 16);
}

// 0/6: the object (value 1), the graphics (value 2), the draw flags (value
// 3) and the pass.
struct YOM_DRAW_EVENT_RECORD
{
    YOM_DOCUMENT_EVENT_RECORD event;
    uint32_t pass;
};

// 0/7: the object (value 1), the view transform (value 2, may be null), the
// mode (value 3), the page point, the pass and the code the model is about
// to answer, which a listener may replace.
struct YOM_HIT_TEST_EVENT_RECORD
{
    YOM_DOCUMENT_EVENT_RECORD event;
    float x;
    float y;
    uint32_t pass;
    uint32_t* code;
};

// The extended part of a draw or hit-test event; null for other events.
inline const YOM_DRAW_EVENT_RECORD* YOMDrawEventRecord(YOSEvent* event)
{
    const YOS_EVENT_RECORD* record = event != nullptr ? event->GetData() : nullptr;
    if (record == nullptr || record->size < sizeof(YOM_DRAW_EVENT_RECORD) || YOSEventGroup(record->id) != 0 ||
        YOSEventCode(record->id) != YOM_EVENT_OBJECT_DRAW)
        return nullptr;
    return reinterpret_cast<const YOM_DRAW_EVENT_RECORD*>(record);
}
inline const YOM_HIT_TEST_EVENT_RECORD* YOMHitTestEventRecord(YOSEvent* event)
{
    const YOS_EVENT_RECORD* record = event != nullptr ? event->GetData() : nullptr;
    if (record == nullptr || record->size < sizeof(YOM_HIT_TEST_EVENT_RECORD) || YOSEventGroup(record->id) != 0 ||
        YOSEventCode(record->id) != YOM_EVENT_OBJECT_HIT_TEST)
        return nullptr;
    return reinterpret_cast<const YOM_HIT_TEST_EVENT_RECORD*>(record);
}

// ---- objects

// Every model object. Getters answer the common record; an operation that
// does not fit the object's kind answers false (or 0) and changes nothing.
class YOMObject : public YOSObject
{
public:
    virtual uint32_t GetType() = 0;
    // Unique in the process, never 0; clones get new ones.
    virtual uint32_t GetId() = 0;
    uint32_t GetNumber() { return GetId(); }
    // A GUID text made at the first call (or kept from a file) that never
    // changes afterwards.
    virtual YOSBOOL GetIdText(YOSString** out) = 0;
    YOSBOOL GetUUID(YOSString** out) { return GetIdText(out); }
    // Only for a detached object that has no id text yet.
    virtual YOSBOOL SetIdText(const wchar_t* text) = 0;

    // Geometry: two corners (a line's end points) and an angle in degrees.
    virtual YOSBOOL GetGeometry(YOSPOINT* first, YOSPOINT* second, float* angle) = 0;
    YOSBOOL GetCorners(YOSPOINT* first, YOSPOINT* second, float* angle) { return GetGeometry(first, second, angle); }
    virtual YOSBOOL SetGeometry(const YOSPOINT& first, const YOSPOINT& second, float angle) = 0;
    // The corners as left, top, right, bottom and the angle (may be null).
    YOSBOOL GetBounds(float* left, float* top, float* right, float* bottom, float* angle)
    {
        YOSPOINT a{}, b{};
        if (!GetGeometry(&a, &b, angle))
            return 0;
        *left = a.x;
        *top = a.y;
        *right = b.x;
        *bottom = b.y;
        return 1;
    }
    YOSBOOL SetBounds(float x1, float y1, float x2, float y2, float angle)
    {
        return SetGeometry(YOSPOINT{x1, y1}, YOSPOINT{x2, y2}, angle);
    }
    // The unrotated rectangle: the corners and the angle.
    YOSBOOL GetRect(YOSPOINT* first, YOSPOINT* second, float* angle) { return GetGeometry(first, second, angle); }
    YOSBOOL SetRect(float x1, float y1, float x2, float y2, float angle) { return SetBounds(x1, y1, x2, y2, angle); }
    // The axis-aligned rectangle around the rotated corners, grown by half
    // the line width: what the ink covers.
    virtual YOSRECT GetBoundingRect() = 0;
    // The bounding rectangle mapped by a view transform (null: as it is).
    virtual YOSRECT GetBoundsAt(YOSTransform* transform) = 0;
    // The corners and angle of a descendant in page coordinates.
    virtual YOSBOOL GetChildBounds(uint32_t id, YOSPOINT* first, YOSPOINT* second, float* angle) = 0;
    // Moves the corners and any points without scaling.
    virtual YOSBOOL Offset(float dx, float dy) = 0;
    YOSBOOL Offset(float dx, float dy, uint32_t, uint32_t) { return Offset(dx, dy); }
    YOSBOOL Move(float dx, float dy) { return Offset(dx, dy); }

    // Style.
    virtual float GetLineWidth() = 0;
    virtual YOSBOOL SetLineWidth(float width) = 0;
    virtual uint32_t GetLineColor() = 0;
    virtual YOSBOOL SetLineColor(uint32_t color) = 0;
    // 0 solid, 1-4 dashes.
    virtual uint32_t GetLineStyle() = 0;
    virtual YOSBOOL SetLineStyle(uint32_t style) = 0;
    virtual uint32_t GetLineEnds() = 0;
    uint32_t GetArrowStyle() { return GetLineEnds(); }
    virtual YOSBOOL SetLineEnds(uint32_t ends) = 0;
    virtual uint32_t GetFillColor() = 0;
    virtual YOSBOOL SetFillColor(uint32_t color) = 0;
    // 0 (invisible) to 255 (opaque).
    virtual uint32_t GetTransparency() = 0;
    uint32_t GetAlpha() { return GetTransparency(); }
    virtual YOSBOOL SetTransparency(uint32_t alpha) = 0;
    YOSBOOL SetAlpha(uint32_t alpha) { return SetTransparency(alpha); }
    virtual YOSBOOL IsVisible() = 0;
    virtual YOSBOOL SetVisible(YOSBOOL visible) = 0;
    virtual uint32_t GetMode() = 0;
    virtual YOSBOOL SetMode(uint32_t mode) = 0;
    virtual uint32_t GetAuxValue1() = 0;
    virtual uint32_t GetAuxValue2() = 0;
    virtual YOSBOOL SetAuxValues(uint32_t value1, uint32_t value2) = 0;
    // A further style byte (0-255) that the views interpret.
    virtual uint32_t GetStyleFlag() = 0;
    virtual YOSBOOL SetStyleFlag(uint32_t flag) = 0;
    // The selected mark of the views; no event, ignored by Compare.
    virtual YOSBOOL IsSelected() = 0;
    virtual void SetSelected(YOSBOOL selected) = 0;
    // The drag mode of the views; no event, not recorded, ignored by Compare.
    virtual YOSBOOL IsDragging() = 0;
    virtual void SetDragging(YOSBOOL dragging) = 0;

    // Points of polygons and strokes, and a stroke's per-point times (null
    // when it has none). The buffers are valid until the points change or the
    // object goes; clones share them until one side changes.
    virtual uint32_t GetPointCount() = 0;
    virtual const YOSPOINT* GetPoints() = 0;
    virtual const uint32_t* GetTimes() = 0;
    // times may be null; otherwise it holds count values.
    virtual YOSBOOL SetPoints(const YOSPOINT* points, uint32_t count, const uint32_t* times) = 0;
    // The rich text of a text object.
    virtual YOSBOOL GetText(YOSString** out) = 0;
    virtual YOSBOOL SetText(const wchar_t* rtf) = 0;
    // The image of an image object.
    virtual YOSBOOL GetImage(YGSImage** out) = 0;
    virtual YOSBOOL SetImage(YGSImage* image) = 0;

    // Metadata in the order the keys were first set. A null value removes the
    // key. The model stores and hands out copies and reads no key itself.
    virtual YOSBOOL SetMetadata(const wchar_t* key, YOSObject* value, uint32_t flags) = 0;
    // False when the key is not set.
    virtual YOSBOOL GetMetadata(const wchar_t* key, YOSObject** out) = 0;
    virtual YOSBOOL GetMetadataFlags(const wchar_t* key, uint32_t* flags) = 0;
    // A new list of the keys as strings.
    virtual YOSBOOL GetMetadataKeys(YOSList** out) = 0;
    YOSBOOL GetMetadataNames(YOSList** out) { return GetMetadataKeys(out); }

    // The tree. Groups and layers hold page objects, pages hold layers,
    // documents hold pages; other kinds hold nothing.
    virtual YOSBOOL GetParent(YOMObject** out) = 0;
    virtual uint32_t GetChildCount() = 0;
    virtual YOSBOOL GetChild(uint32_t index, YOMObject** out) = 0;
    // -1 when not a child.
    virtual int32_t IndexOfChild(YOMObject* child) = 0;
    virtual int32_t IndexOfChildId(uint32_t id) = 0;
    // Searches the whole subtree.
    virtual YOSBOOL FindChild(uint32_t id, YOMObject** out) = 0;
    // An index beyond the end appends. Fails for an object that has a
    // parent, one of the wrong kind, or an ancestor of this one.
    virtual YOSBOOL InsertChild(YOMObject* child, uint32_t index) = 0;
    YOSBOOL AppendChild(YOMObject* child) { return InsertChild(child, 0xFFFFFFFFu); }
    YOSBOOL AddChild(YOMObject* child) { return AppendChild(child); }
    YOSBOOL AddObject(YOMObject* child) { return AppendChild(child); }
    // Appends the list's model objects in order; false (and nothing added)
    // when any of them cannot be added.
    virtual YOSBOOL AddChildren(YOSList* children, uint32_t flags) = 0;
    virtual YOSBOOL RemoveChildAt(uint32_t index) = 0;
    virtual YOSBOOL RemoveChild(YOMObject* child) = 0;
    virtual YOSBOOL RemoveChildById(uint32_t id) = 0;
    virtual YOSBOOL RemoveAllChildren() = 0;
    YOSBOOL DeleteChild(uint32_t index) { return RemoveChildAt(index); }
    // Removes the list's children; false (and nothing removed) when any is
    // not a child of this one. The flag is kept for callers (they pass 1).
    virtual YOSBOOL RemoveChildren(YOSList* children, uint32_t flags) = 0;
    YOSBOOL RemoveObjects(YOSList* children, uint32_t flags) { return RemoveChildren(children, flags); }
    // Stacking order of the list's children (all children of this one),
    // keeping their relative order; one container redraw (3/1) per call.
    virtual YOSBOOL BringToFront(YOSList* children, uint32_t flags) = 0;
    virtual YOSBOOL BringForward(YOSList* children, uint32_t flags) = 0;
    virtual YOSBOOL SendBackward(YOSList* children, uint32_t flags) = 0;
    virtual YOSBOOL SendToBack(YOSList* children, uint32_t flags) = 0;
    // Moves the list's children (all children of this one) into a new group
    // at the place of the topmost of them and hands the group out.
    virtual YOSBOOL GroupObjects(YOSList* children, uint32_t flags, YOMObject** out) = 0;
    // Puts a child group's children in its place, in page coordinates, and
    // appends them to `released` when given.
    virtual YOSBOOL Ungroup(YOMObject* group, uint32_t flags, YOSList* released) = 0;
    // Pages: the layer that takes new objects; documents: the current page.
    virtual YOSBOOL GetActiveChild(YOMObject** out) = 0;
    // -1 when none.
    virtual int32_t GetActiveChildIndex() = 0;
    virtual YOSBOOL SetActiveChildIndex(uint32_t index) = 0;
    YOSBOOL SetActiveIndex(uint32_t index) { return SetActiveChildIndex(index); }
    YOSBOOL SetCurrentChild(uint32_t index) { return SetActiveChildIndex(index); }
    YOSBOOL SetActiveChild(YOMObject* child)
    {
        const int32_t index = IndexOfChild(child);
        return index >= 0 ? SetActiveChildIndex(static_cast<uint32_t>(index)) : 0;
    }

    // Drawing and hit testing read the document under its lock; the
    // document's listeners hear the draw (0/6) and hit-test (0/7) events on
    // the calling thread.
    // Draws the object in page units under the graphics' transform. Pages
    // draw their background, cast pass 1, then each layer's visible objects
    // with pass 3 after each; flags pass unchanged to the events. False for
    // a null graphics or one whose transform cannot be inverted.
    virtual YOSBOOL Draw(YGSGraphics* graphics, uint32_t flags) = 0;
    // The hit code at a page point; the transform maps page units to device
    // pixels (null: one to one) and sets the tolerance of 4 device pixels.
    // Containers answer their topmost visible child hit with its index;
    // objects answer YOM_HIT_CONTAINER; a selected object also answers its
    // handles. The mode (YOM_HIT_MODE_*) is passed on to the listeners.
    virtual uint32_t HitTest(float x, float y, uint32_t mode, YOSTransform* transform) = 0;
    // The topmost visible child hit at the point (of every child, or of the
    // selected ones); false when none.
    virtual YOSBOOL GetObjectAt(float x, float y, uint32_t mode, YOSTransform* transform, YOMObject** out) = 0;
    virtual YOSBOOL GetSelectedObjectAt(float x, float y, uint32_t mode, YOSTransform* transform,
                                        YOMObject** out) = 0;
    // The handles in page units: eight (0-7, clockwise from the first corner)
    // and the rotation handle 20 device pixels beyond the first edge's middle.
    // points holds YOM_HANDLE_COUNT; false for a singular transform.
    virtual YOSBOOL GetHandlePoints(YOSTransform* transform, YOSPOINT* points) = 0;

    // Erases along a path of page points: on a page its active layer, on a
    // group or layer its own strokes (other kinds are the callers' to
    // delete). Stroke parts whose centre line comes within the radius of the
    // path go; the remaining runs become new strokes (same record and
    // metadata, new ids) in the original's stacking place, and a stroke
    // covered whole is removed. One undo step. False for a radius <= 0, no
    // points, a point not finite, or an object that holds no strokes.
    virtual YOSBOOL EraseAlong(const YOSPOINT* points, uint32_t count, float radius)
    {
        (void)points;
        (void)count;
        (void)radius;
        return 0;
    }

    // Selection objects (kind YOM_OBJECT_SELECTION, yom/YOMInteraction.h);
    // other objects answer false or 0.
    virtual YOSBOOL SetSelectionMode(uint32_t) { return 0; }
    virtual uint32_t GetSelectionMode() { return 0; }
    virtual YOSBOOL UpdateSelectionProperties(uint32_t) { return 0; }
    virtual uint32_t GetSelectionProperty(uint32_t) { return 0; }
    virtual uint32_t GetChildFlags(YOMObject*) { return 0; }
    virtual YOSBOOL SetChildFlags(YOMObject*, uint32_t) { return 0; }
    virtual YOSBOOL RefreshSelection() { return 0; }
    // Resizes a member by its handle (0-7) moved by (dx, dy) page units, in
    // its own turned frame with the opposite handle fixed; mode bit 0x1
    // snaps the moved edges to the grid spacing, bit 0x4 keeps the aspect
    // ratio.
    virtual YOSBOOL DragChildHandle(YOMObject*, uint32_t, float, float, uint32_t, float) { return 0; }
    // Turns a member about its box's centre; snap 2 rounds the resulting
    // angle to the step (degrees).
    virtual YOSBOOL RotateChild(YOMObject*, float, uint32_t, float) { return 0; }
    // Stroke collections: binds the collection to the selection that shows it.
    virtual YOSBOOL AttachToSelection(YOMObject*) { return 0; }
};

// Groups and layers.
class YOMObjectContainer : public YOMObject
{
};

class YOMTextObject : public YOMObject
{
public:
    using YOMObject::SetText;
    // Sets the rich text in a box of that width (0: the current one); the box
    // grows to the laid-out height when the text needs more than the height.
    // One undoable change, cast as 0/0.
    virtual YOSBOOL SetText(const wchar_t* rtf, float width, float height) = 0;
    // The box in page units.
    virtual YOSBOOL GetTextBoxSize(float* width, float* height) = 0;
    // The laid-out size of the text at the box's width.
    virtual YOSBOOL GetTextSize(float* width, float* height) = 0;
};

class YOMImageObject : public YOMObject
{
};

class YOMPage : public YOMObject
{
public:
    // The background image object (an image object, held, never a child)
    // and how it is placed; null clears it.
    virtual YOSBOOL SetBackground(YOMObject* image, int32_t mode) = 0;
    YOSBOOL SetBackgroundImage(YOMObject* image, int32_t mode) { return SetBackground(image, mode); }
    virtual YOSBOOL GetBackgroundImage(YOMObject** out) = 0;
    YOSBOOL GetBackground(YOMObject** out) { return GetBackgroundImage(out); }
    YOSBOOL GetBackgroundObject(YOMObject** out) { return GetBackgroundImage(out); }
    virtual int32_t GetBackgroundMode() = 0;
    int32_t GetBackgroundPlacement() { return GetBackgroundMode(); }
    // The fill colour of the page.
    uint32_t GetBackgroundColor() { return GetFillColor(); }
    YOSBOOL SetBackgroundColor(uint32_t color) { return SetFillColor(color); }
    // The page's position in its document; -1 outside one.
    virtual int32_t GetIndex() = 0;
    // Moves the page to that position in its document.
    virtual YOSBOOL SetIndex(uint32_t index) = 0;
    YOSBOOL GetObjectLayer(YOMObject** out) { return GetActiveChild(out); }
    YOSBOOL GetObjectContainer(YOMObject** out) { return GetActiveChild(out); }
    YOSBOOL GetContent(YOMObject** out) { return GetActiveChild(out); }
    YOSBOOL SetActiveLayer(YOMObject* layer) { return SetActiveChild(layer); }
    // Page data objects are layers: one is added, or made the one that
    // takes new objects.
    YOSBOOL AddPageData(YOMObject* layer) { return AppendChild(layer); }
    YOSBOOL SetPageData(YOMObject* layer) { return SetActiveLayer(layer); }
    int32_t GetObjectLayerIndex() { return GetActiveChildIndex(); }
    YOSBOOL SetObjectLayerIndex(uint32_t index) { return SetActiveChildIndex(index); }
};

class YOMDocument : public YOMObject
{
public:
    uint32_t GetPageCount() { return GetChildCount(); }
    YOSBOOL GetPage(uint32_t index, YOMPage** out);
    YOSBOOL GetCurrentPage(YOMPage** out);
    int32_t GetCurrentPageIndex() { return GetActiveChildIndex(); }
    YOSBOOL SetCurrentPageIndex(uint32_t index) { return SetActiveChildIndex(index); }
    YOSBOOL SetCurrentPage(YOMObject* page) { return SetActiveChild(page); }
    // 0 without a current page.
    uint32_t GetCurrentPageId();
    int32_t IndexOfPage(YOMObject* page) { return IndexOfChild(page); }
    YOSBOOL InsertPage(YOMObject* page, uint32_t index) { return InsertChild(page, index); }
    YOSBOOL InsertPage(uint32_t index, YOMObject* page) { return InsertChild(page, index); }
    // Inserts the list's pages at index, index + 1, ...; false (and nothing
    // inserted) when any cannot be. The flag is kept (callers pass 1).
    virtual YOSBOOL InsertPages(uint32_t index, YOSList* pages, uint32_t flags) = 0;
    // Removes the list's pages; false (and nothing removed) when any is not
    // a page of this document. A removed current page gives way to the next
    // one, else the one before; the document may be left without pages.
    virtual YOSBOOL RemovePages(YOSList* pages, uint32_t flags) = 0;

    // Change groups nest; the outermost close makes one undo step. The
    // flags are kept and not interpreted: a group closed with 1 is kept too.
    virtual void BeginChangeGroup(uint32_t flags) = 0;
    virtual void EndChangeGroup(uint32_t flags) = 0;
    void BeginChangeGroup() { BeginChangeGroup(0); }
    void EndChangeGroup() { EndChangeGroup(0); }
    void BeginUpdate() { BeginChangeGroup(0); }
    void EndUpdate(uint32_t flags) { EndChangeGroup(flags); }
    void BeginChange() { BeginChangeGroup(0); }
    void EndChange(uint32_t flags) { EndChangeGroup(flags); }
    virtual YOSBOOL CanUndo() = 0;
    virtual YOSBOOL CanRedo() = 0;
    // False with nothing to undo (or redo), or while a change group is open.
    virtual YOSBOOL Undo() = 0;
    virtual YOSBOOL Redo() = 0;
    // Grows with every change a save would write, recorded or not, and with
    // every undo and redo.
    virtual uint64_t GetChangeCount() = 0;
    // Changes between these (they nest) apply a remote copy's: they are cast
    // with the quiet type and not recorded.
    virtual void BeginRemoteChange() = 0;
    virtual void EndRemoteChange() = 0;

    // The id of the object of this document with that id text; 0 when none.
    virtual uint32_t FindObjectByIdText(const wchar_t* text) = 0;
    // After a document was built from parts: a current page when none is
    // set, an active layer for every page, the id-text index. Idempotent.
    virtual YOSBOOL FinishBuild() = 0;
    YOSBOOL Finalize() { return FinishBuild(); }
    // Before a built document is handed out: no history, not modified.
    // Idempotent.
    virtual YOSBOOL PrepareForUse() = 0;
    // Modified: the history stands elsewhere than where it stood when it was
    // last marked saved (ResetModified, PrepareForUse).
    virtual YOSBOOL IsModified() = 0;
    virtual void ResetModified() = 0;
    // Forgets the history; the modified state stays.
    virtual void ResetUndo() = 0;

    // Listeners of the document's events.
    virtual YOSBOOL AddListener(YOSEventListener* listener) = 0;
    virtual YOSBOOL RemoveListener(YOSEventListener* listener) = 0;

    // The document's recursive lock; callers that read a document on another
    // thread (saving, copying) hold it. Lock and Unlock must balance.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // A detached, read-only copy that keeps ids and id texts and shares
    // point data, for saving without holding the lock.
    virtual YOSBOOL Snapshot(YOMDocument** out) = 0;
    // A detached copy that keeps ids and id texts like a snapshot's but may
    // be changed: for a save that writes what memory holds otherwise (file
    // links relative to the file). Its ids stay the original's, so it never
    // joins another document. Works on a snapshot too.
    virtual YOSBOOL CopyForSave(YOMDocument** out) = 0;
};

// ---- serializers and recognizers

// Takes the progress events of loading and saving (group 8, code 0).
class YOMProgressReceiver : public YOSInterface
{
public:
    virtual void OnEvent(YOSEvent* event) = 0;
};

// The record of a progress event: group 8, code 0 of the document event
// type; no sender, no data value. The receiver may set `cancel` in the
// event's own record (YOSEvent::GetData) to end the load or save, which then
// answers YOM_SERIALIZER_CANCELLED.
constexpr uint32_t YOM_PROGRESS_LOAD = 1;
constexpr uint32_t YOM_PROGRESS_SAVE = 2;
struct YOM_PROGRESS_RECORD
{
    YOS_EVENT_RECORD header;
    uint32_t percentage; // (current x 100 - 100) / total
    uint32_t kind;       // YOM_PROGRESS_LOAD or YOM_PROGRESS_SAVE
    uint32_t total;      // pages
    uint32_t current;    // the page about to be read or written, from 1
    uint8_t cancel;
};

// Serializer directions and capability bits.
constexpr uint32_t YOM_SERIALIZER_READ = 1;
constexpr uint32_t YOM_SERIALIZER_WRITE = 2;

// Result codes of Load and Save.
constexpr uint32_t YOM_SERIALIZER_OK = 0;
constexpr uint32_t YOM_SERIALIZER_FAILED = 1;
constexpr uint32_t YOM_SERIALIZER_NOT_SUPPORTED = 2;
constexpr uint32_t YOM_SERIALIZER_NOT_FOUND = 3;
constexpr uint32_t YOM_SERIALIZER_INVALID_FORMAT = 4;
constexpr uint32_t YOM_SERIALIZER_NEWER_VERSION = 5;
constexpr uint32_t YOM_SERIALIZER_CANCELLED = 6;
constexpr uint32_t YOM_SERIALIZER_PASSWORD_NEEDED = 7;
constexpr uint32_t YOM_SERIALIZER_OPEN_ELSEWHERE = 8;

// A file format. Implemented by the plug-ins that read or write one.
class YOMSerializer : public YOSInterface
{
public:
    // Without the dot, such as "ink"; valid while the serializer lives.
    virtual const wchar_t* GetExtension() = 0;
    virtual const wchar_t* GetDescription() = 0;
    // YOM_SERIALIZER_READ | YOM_SERIALIZER_WRITE.
    virtual uint32_t GetCapabilities() = 0;
    // The object kinds it handles in that direction.
    virtual uint32_t GetFlags(uint32_t direction) = 0;
    // Appends what it read to the list; value is reserved (callers pass null).
    virtual uint32_t Load(YOSList* objects, const wchar_t* path, YOSInterface* value, YOMProgressReceiver* progress,
                          uint32_t flags) = 0;
    // Writes the documents or pages of the list.
    virtual uint32_t Save(YOSList* objects, const wchar_t* path, float width, float height, YOSInterface* value,
                          YOMProgressReceiver* progress, uint32_t flags) = 0;
};

class YOMSerializerManager : public YOSInterface
{
public:
    // Keyed by the extension, case-insensitive; replaces an older one.
    virtual YOSBOOL AddSerializer(YOMSerializer* serializer) = 0;
    YOSBOOL RegisterSerializer(YOMSerializer* serializer) { return AddSerializer(serializer); }
    virtual YOSBOOL RemoveSerializer(const wchar_t* extension) = 0;
    YOSBOOL UnregisterSerializer(const wchar_t* extension) { return RemoveSerializer(extension); }
    // "ink", ".ink" and ".INK" name the same one.
    virtual YOSBOOL FindSerializer(const wchar_t* extension, YOMSerializer** out) = 0;
    // The serializer of the extension when it can go that direction for
    // all the kinds asked.
    virtual YOSBOOL FindSerializerFor(const wchar_t* extension, uint32_t direction, uint32_t kinds,
                                      YOMSerializer** out) = 0;
    // A new list of the serializers that go that direction for any of the
    // kinds, in the order they were added; the reserved and flags words are
    // passed as 0 and 1.
    virtual YOSBOOL GetSerializers(uint32_t direction, uint32_t reserved, uint32_t kinds, YOSList** out,
                                   uint32_t flags) = 0;
    YOSBOOL IsImportable(const wchar_t* extension)
    {
        YOMSerializer* found = nullptr;
        if (!FindSerializerFor(extension, YOM_SERIALIZER_READ, 0, &found))
            return 0;
        found->Release();
        return 1;
    }
};

// Recognizer kinds.
constexpr uint32_t YOM_RECOGNIZER_HANDWRITING = 0;
constexpr uint32_t YOM_RECOGNIZER_SHAPE = 1;

class YOMRecognizerManager : public YOSInterface
{
public:
    // A new list of the recognizers of the kind.
    virtual YOSBOOL GetRecognizers(uint32_t kind, YOSList** out) = 0;
    YOSBOOL GetRecognizers(uint32_t kind, uint32_t, YOSList** out) { return GetRecognizers(kind, out); }
    // Registration casts 9/0 and 9/1 to the manager's listeners; an id
    // already taken (or -1) is refused.
    virtual YOSBOOL AddRecognizer(YOMInkRecognizer*) { return 0; }
    virtual YOSBOOL RemoveRecognizer(YOMInkRecognizer*) { return 0; }
    virtual YOSBOOL GetRecognizer(int32_t, YOMInkRecognizer** out)
    {
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
    // Whether the recognizer of that id takes the object (a stroke, or a
    // selection or group holding strokes).
    virtual YOSBOOL CanRecognize(int32_t, YOMObject*) { return 0; }
    // Recognizes the object's strokes with the recognizer of that id and
    // puts what it gives in their place in the container, as one change of
    // the document; false without such a recognizer or strokes.
    virtual YOSBOOL Recognize(int32_t, YOMObject*, YOMObject*, YOMDocument*, uint32_t, uint32_t) { return 0; }
    virtual YOSBOOL AddListener(YOSEventListener*) { return 0; }
    virtual YOSBOOL RemoveListener(YOSEventListener*) { return 0; }
};

// The same object under its second name.
class YOMInkRecognizerManager : public YOMRecognizerManager
{
};

// ---- the factory

// Every creator takes an id text first (null: made when first asked) and
// hands out the new object, or leaves the out-parameter empty.
class YOMObjectFactory : public YOSInterface
{
public:
    // A document of the pages of the list (or none).
    virtual YOSBOOL CreateDocument(const wchar_t* idText, YOSList* pages, YOMDocument** out) = 0;
    // A page of that size and background colour holding the layers of the
    // list; without layers it gets one empty layer. The first layer is the
    // active one.
    virtual YOSBOOL CreatePage(const wchar_t* idText, float width, float height, uint32_t color, YOSList* layers,
                               YOMPage** out) = 0;
    virtual YOSBOOL CreateLayer(const wchar_t* idText, YOSList* children, YOMObject** out) = 0;
    YOSBOOL CreatePageData(const wchar_t* idText, YOSList* children, YOMObject** out)
    {
        return CreateLayer(idText, children, out);
    }
    virtual YOSBOOL CreateGroup(const wchar_t* idText, float x1, float y1, float x2, float y2, float angle,
                                YOSList* children, YOMObject** out) = 0;
    YOSBOOL CreateBoundedContainer(const wchar_t* idText, float x1, float y1, float x2, float y2, float angle,
                                   YOSList* children, YOMObject** out)
    {
        return CreateGroup(idText, x1, y1, x2, y2, angle, children, out);
    }
    // A group around the children's bounding rectangles.
    virtual YOSBOOL CreateContainer(const wchar_t* idText, YOSList* children, YOMObject** out) = 0;

    virtual YOSBOOL CreateLine(const wchar_t* idText, float x1, float y1, float x2, float y2, float width,
                               uint32_t lineColor, uint32_t lineStyle, uint32_t lineEnds, uint32_t transparency,
                               YOMObject** out) = 0;
    virtual YOSBOOL CreateRectangle(const wchar_t* idText, float x1, float y1, float x2, float y2, float angle,
                                    float width, uint32_t lineColor, uint32_t lineStyle, uint32_t fillColor,
                                    uint32_t transparency, YOMObject** out) = 0;
    virtual YOSBOOL CreateEllipse(const wchar_t* idText, float x1, float y1, float x2, float y2, float angle,
                                  float width, uint32_t lineColor, uint32_t lineStyle, uint32_t fillColor,
                                  uint32_t transparency, YOMObject** out) = 0;
    YOSBOOL CreateCircle(const wchar_t* idText, float x1, float y1, float x2, float y2, float width,
                         uint32_t lineColor, uint32_t lineStyle, uint32_t fillColor, uint32_t transparency,
                         YOMObject** out)
    {
        return CreateEllipse(idText, x1, y1, x2, y2, 0.0f, width, lineColor, lineStyle, fillColor, transparency,
                             out);
    }
    // Copies the points.
    virtual YOSBOOL CreatePolygon(const wchar_t* idText, float x1, float y1, float x2, float y2, float angle,
                                  const YOSPOINT* points, uint32_t count, float width, uint32_t lineColor,
                                  uint32_t lineStyle, uint32_t fillColor, uint32_t transparency,
                                  YOMObject** out) = 0;
    virtual YOSBOOL CreateStroke(const wchar_t* idText, float x1, float y1, float x2, float y2, float angle,
                                 const YOSPOINT* points, uint32_t count, float width, uint32_t lineColor,
                                 uint32_t lineStyle, uint32_t fillColor, uint32_t transparency,
                                 YOMObject** out) = 0;
    // The last two words are reserved (callers pass 0, 0).
    YOSBOOL CreatePolyline(const wchar_t* idText, float x1, float y1, float x2, float y2, float angle,
                           const YOSPOINT* points, uint32_t count, float width, uint32_t color, uint32_t alpha,
                           uint32_t, uint32_t, YOMObject** out)
    {
        return CreateStroke(idText, x1, y1, x2, y2, angle, points, count, width, color, 0, YOM_COLOR_NONE, alpha,
                            out);
    }
    virtual YOSBOOL CreateRotatedText(const wchar_t* idText, float x1, float y1, float x2, float y2, float angle,
                                      float width, uint32_t lineColor, uint32_t lineStyle, uint32_t fillColor,
                                      uint32_t transparency, const wchar_t* rtf, YOMObject** out) = 0;
    YOSBOOL CreateText(const wchar_t* idText, float x1, float y1, float x2, float y2, float angle, float width,
                       uint32_t lineColor, uint32_t lineStyle, uint32_t fillColor, uint32_t transparency,
                       const wchar_t* rtf, YOMObject** out)
    {
        return CreateRotatedText(idText, x1, y1, x2, y2, angle, width, lineColor, lineStyle, fillColor,
                                 transparency, rtf, out);
    }
    YOSBOOL CreateText(const wchar_t* idText, float x1, float y1, float x2, float y2, float width,
                       uint32_t lineColor, uint32_t lineStyle, uint32_t fillColor, uint32_t transparency,
                       const wchar_t* rtf, YOMObject** out)
    {
        return CreateRotatedText(idText, x1, y1, x2, y2, 0.0f, width, lineColor, lineStyle, fillColor,
                                 transparency, rtf, out);
    }
    // Holds the image (not a copy).
    virtual YOSBOOL CreateRotatedImageObject(const wchar_t* idText, float x1, float y1, float x2, float y2,
                                             float angle, YGSImage* image, uint32_t transparency,
                                             YOMObject** out) = 0;
    YOSBOOL CreateImage(const wchar_t* idText, float x1, float y1, float x2, float y2, float angle, YGSImage* image,
                        YOMObject** out)
    {
        return CreateRotatedImageObject(idText, x1, y1, x2, y2, angle, image, 255, out);
    }
    // At the point, at the image's own size.
    virtual YOSBOOL CreateImageObject(const wchar_t* idText, float x, float y, YGSImage* image,
                                      YOMObject** out) = 0;
    YOSBOOL CreateImageAt(const wchar_t* idText, float x, float y, YGSImage* image, YOMObject** out)
    {
        return CreateImageObject(idText, x, y, image, out);
    }
    YOSBOOL CreateSizedImageObject(const wchar_t* idText, float x, float y, float width, float height,
                                   YGSImage* image, YOMObject** out)
    {
        return CreateRotatedImageObject(idText, x, y, x + width, y + height, 0.0f, image, 255, out);
    }

    // Registries of the views: the same id answers the same value for the
    // life of the process. Draw flags are single bits from 0x00100000 (at
    // most 8), hit kinds bytes from 3 (at most 32); 0 once they run out or
    // without an id.
    virtual uint32_t RegisterDrawFlag(const YOSGUID* id) = 0;
    uint32_t RegisterFlag(const YOSGUID* id) { return RegisterDrawFlag(id); }
    virtual uint32_t RegisterHitKind(const YOSGUID* id) = 0;
    uint32_t RegisterKind(const YOSGUID* id) { return RegisterHitKind(id); }

    // Interaction objects (yom/YOMInteraction.h). A stroke builder drawing in
    // that colour and transparency at width 1; the id text and the last two
    // words are reserved (callers pass 0).
    virtual YOSBOOL CreateStrokeBuilder(const wchar_t* idText, uint32_t color, uint32_t alpha, uint32_t, uint32_t,
                                        YOMStrokeBuilder** out)
    {
        (void)idText;
        (void)color;
        (void)alpha;
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
    // A selection of the document's objects, drawn with handles of that
    // size (device pixels) in the colours given.
    virtual YOSBOOL CreateSelection(const wchar_t*, float, uint32_t, uint32_t, uint32_t, uint32_t, YOMDocument*,
                                    YOMObject** out)
    {
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
    // A stroke collection of the list's strokes (all of one layer, or of
    // none yet).
    virtual YOSBOOL CreateStrokeCollection(const wchar_t*, YOSList*, YOMObject** out)
    {
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
    // Tool objects of the editor tools (yom/YOMInteraction.h): lines with
    // arrow ends, shapes with a fill colour; a polygon tool fits its
    // outline's points into the dragged box; a text tool makes rich text of
    // the plain text in that face, size (points) and style; an ink tool
    // with brush 1 makes brush strokes, its last word is reserved.
    virtual YOSBOOL CreateLineTool(float, uint32_t, uint32_t, uint32_t, uint32_t, YOMToolObject** out)
    {
        return NoTool(out);
    }
    virtual YOSBOOL CreateRectangleTool(float, uint32_t, uint32_t, uint32_t, uint32_t, YOMToolObject** out)
    {
        return NoTool(out);
    }
    virtual YOSBOOL CreateEllipseTool(float, uint32_t, uint32_t, uint32_t, uint32_t, YOMToolObject** out)
    {
        return NoTool(out);
    }
    virtual YOSBOOL CreatePolygonTool(const YOSPOINT*, uint32_t, float, uint32_t, uint32_t, uint32_t, uint32_t,
                                      YOMToolObject** out)
    {
        return NoTool(out);
    }
    virtual YOSBOOL CreateTextTool(const wchar_t*, const wchar_t*, float, uint32_t, uint32_t, uint32_t,
                                   YOMToolObject** out)
    {
        return NoTool(out);
    }
    virtual YOSBOOL CreateInkTool(float, uint32_t, uint32_t, uint32_t, uint32_t, YOMToolObject** out)
    {
        return NoTool(out);
    }

    // An area of a page's region (yom/YOMFacets.h); the shape and texts are
    // copied.
    virtual YOSBOOL CreateRegionArea(YOSShape*, YOSString*, YOSString*, uint32_t, YOMRegionArea** out)
    {
        return Nothing(out);
    }
    // An attachment of a file or folder path (folder 1), made for a
    // temporary copy (1) or not.
    virtual YOSBOOL CreateAttachment(const wchar_t*, uint32_t, uint32_t, YOMAttachment** out)
    {
        return Nothing(out);
    }
    // A multimedia object showing the clip's preview image; the clip says
    // where its media lie (YMSMultimediaClip::GetFileName).
    virtual YOSBOOL CreateRotatedMultimediaObject(float, float, float, float, float, YMSMultimediaClip*, YGSImage*,
                                                  uint32_t, YOMObject** out)
    {
        return Nothing(out);
    }
    YOSBOOL CreateMultimedia(float x1, float y1, float x2, float y2, float angle, YMSMultimediaClip* clip,
                             YGSImage* preview, uint32_t transparency, YOMObject** out)
    {
        return CreateRotatedMultimediaObject(x1, y1, x2, y2, angle, clip, preview, transparency, out);
    }
    // At the point, at the preview's size (100 x 100 without one).
    virtual YOSBOOL CreateMultimediaObject(float, float, YMSMultimediaClip*, YGSImage*, uint32_t, YOMObject** out)
    {
        return Nothing(out);
    }
    YOSBOOL CreateMultimediaAt(float x, float y, YMSMultimediaClip* clip, YGSImage* preview, uint32_t transparency,
                               YOMObject** out)
    {
        return CreateMultimediaObject(x, y, clip, preview, transparency, out);
    }
    // A multimedia object on a media file, without a clip: GetClip makes one
    // on demand, so the object opens without a multimedia system and keeps
    // its media. The type is an extension ("mp4"); the preview is held. A
    // null path gives an object without media, shown by its preview.
    virtual YOSBOOL CreateMediaObject(float, float, float, float, float, const wchar_t*, const wchar_t*, YGSImage*,
                                      uint32_t, YOMObject** out)
    {
        return Nothing(out);
    }

    // A new folder "<pid>-<random>" below YOM_ATTACHMENT_FOLDER (mode 0700)
    // for a reader to unpack a document's files into, and its keeper. Media
    // and attachment objects made from a path below it hold it, and so does
    // any object that gets the keeper as model-only metadata (its copies and
    // clones too); the folder is removed with its last holder.
    virtual YOSBOOL CreateUnpackFolder(YOSString** path, YOSObject** keeper)
    {
        if (path != nullptr)
            *path = nullptr;
        return Nothing(keeper);
    }

private:
    static YOSBOOL NoTool(YOMToolObject** out)
    {
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
    template <class T> static YOSBOOL Nothing(T** out)
    {
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
};

// ---- inline document helpers

inline YOSBOOL YOMDocument::GetPage(uint32_t index, YOMPage** out)
{
    YOMObject* child = nullptr;
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (!GetChild(index, &child))
        return 0;
    const YOSBOOL found = child->QueryInterface(IID_YOMPage, reinterpret_cast<void**>(out));
    child->Release();
    return found;
}

inline YOSBOOL YOMDocument::GetCurrentPage(YOMPage** out)
{
    const int32_t index = GetActiveChildIndex();
    if (index < 0)
    {
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
    return GetPage(static_cast<uint32_t>(index), out);
}

inline uint32_t YOMDocument::GetCurrentPageId()
{
    YOMPage* page = nullptr;
    if (!GetCurrentPage(&page))
        return 0;
    const uint32_t id = page->GetId();
    page->Release();
    return id;
}

// Animations, regions, attachments, multimedia objects and recognizers.
#include "yom/YOMFacets.h"
