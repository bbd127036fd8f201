// The object model's interaction objects: the stroke builder that turns pen
// samples into strokes, and the interface strokes answer besides YOMObject.
// The factory makes them (YOMObjectFactory::CreateStrokeBuilder).
#pragma once

#include "yom/YOMObjectModel.h"

// Strokes (kind YOM_OBJECT_STROKE) answer this id as well.
class YOMInkStroke : public YOMObject
{
};

// Collects the samples of one pen stroke at a time. Samples carry the tick
// count (milliseconds) they were taken at; a sample closer than
// YOM_STROKE_MIN_STEP to the one kept before it is dropped, the end sample
// always kept. The finished stroke has the builder's width, colour and
// transparency and per-point times in milliseconds from the first sample.
constexpr float YOM_STROKE_MIN_STEP = 0.5f;

class YOMStrokeBuilder : public YOSInterface
{
public:
    virtual float GetWidth() = 0;
    // Positive and finite; takes effect from the next stroke begun.
    virtual YOSBOOL SetWidth(float width) = 0;
    virtual uint32_t GetColor() = 0;
    virtual YOSBOOL SetColor(uint32_t color) = 0;
    virtual uint32_t GetTransparency() = 0;
    // 0 to 255.
    virtual YOSBOOL SetTransparency(uint32_t alpha) = 0;

    // False while a stroke is open (end it first) or for a point not finite.
    virtual YOSBOOL Begin(float x, float y, uint32_t tick) = 0;
    // False without an open stroke.
    virtual YOSBOOL Move(float x, float y, uint32_t tick) = 0;
    // Closes the stroke and hands out the finished, detached stroke; false
    // without an open stroke.
    virtual YOSBOOL End(float x, float y, uint32_t tick, YOMObject** out) = 0;
    // Drops an open stroke.
    virtual void Cancel() = 0;
    virtual YOSBOOL IsOpen() = 0;
    // The stroke in progress, for drawing it live; valid until the next
    // sample.
    virtual uint32_t GetPointCount() = 0;
    virtual const YOSPOINT* GetPoints() = 0;
    virtual const uint32_t* GetTimes() = 0;
};

// ---- selection objects (kind YOM_OBJECT_SELECTION)
//
// A selection holds the selected objects of one document without owning
// them: members are retained, keep their parent and leave the selection
// when they leave the document. It is never written, recorded or copied.
// One made without a document may hold pages too (list views' page
// selections).
// Its geometry is its members' bounding rectangles joined (a single
// member's own turned box, or that of a member whose flags follow its
// rotation). Its operations take the document's lock. Its bookkeeping is
// cast with the quiet type, group 6: 6/0 the member list changed, or a
// stroke collection member lost strokes that left the document (the
// selection); 6/1 a member's flags changed (the selection, the member);
// 6/2 its mode or its frame after RefreshSelection changed (the
// selection); 6/3 its styles were gathered for a gesture state, the
// selection a remote copy mirrors (the selection, the state).
class YOMSelectionObject : public YOMObject
{
};

constexpr uint32_t YOM_EVENT_SELECTION_MEMBERS = 0x600;
constexpr uint32_t YOM_EVENT_SELECTION_FLAGS = 0x601;
constexpr uint32_t YOM_EVENT_SELECTION_LOOK = 0x602;
constexpr uint32_t YOM_EVENT_SELECTION_SYNC = 0x603;

// Selection modes: frame and handles; frame only (zoom tools). Other values
// are kept and draw like frame and handles.
constexpr uint32_t YOM_SELECTION_MODE_HANDLES = 49;
constexpr uint32_t YOM_SELECTION_MODE_FRAME = 0x1000011;

// Per-member flags: the member's frame and handles follow its rotation
// (the selection's frame, handles and hits are that member's turned box).
// While the selection or such a member is dragged (IsDragging), the
// selection answers every hit as a handle of index
// YOM_HANDLE_SNAP_ROTATION, the rotation the view snaps.
constexpr uint32_t YOM_SELECTION_FOLLOW_ROTATION = 0x44;
constexpr uint32_t YOM_HANDLE_SNAP_ROTATION = 0xA0;
// DragChildHandle modes and RotateChild's snap.
constexpr uint32_t YOM_DRAG_SNAP_TO_GRID = 0x1;
constexpr uint32_t YOM_DRAG_KEEP_ASPECT = 0x4;
constexpr uint32_t YOM_ROTATE_SNAP = 2;

// UpdateSelectionProperties gathers the members' styles; GetSelectionProperty
// reads them by index: the mask of properties any member has, the mask of
// those all members having them agree on, then the values (of the first
// member having each): width (the bits of a float), line colour, line style,
// line ends, fill colour, transparency.
// The state passed to UpdateSelectionProperties is kept for the callers'
// cache and cast with 6/3, not read.
constexpr uint32_t YOM_PROPERTY_WIDTH = 0x1;
constexpr uint32_t YOM_PROPERTY_LINE_COLOR = 0x2;
constexpr uint32_t YOM_PROPERTY_LINE_STYLE = 0x4;
constexpr uint32_t YOM_PROPERTY_LINE_ENDS = 0x8;
constexpr uint32_t YOM_PROPERTY_FILL = 0x10;
constexpr uint32_t YOM_PROPERTY_TRANSPARENCY = 0x20;
constexpr uint32_t YOM_SELECTION_PROPERTY_COUNT = 8;
inline float YOMSelectionWidth(YOMObject* selection)
{
    const uint32_t bits = selection->GetSelectionProperty(2);
    float width = 0;
    static_assert(sizeof(width) == sizeof(bits), "float of 32 bits");
    __builtin_memcpy(&width, &bits, sizeof(width));
    return width;
}

// ---- stroke collections (kind YOM_OBJECT_STROKE_COLLECTION)
//
// Strokes of one layer (or of none yet) acting as one object, without
// owning them: its children are the strokes, its geometry the union of
// their boxes (angle 0); moving, resizing, turning (SetGeometry's angle
// turns every stroke about the new box's centre) and the style setters
// change every stroke in one undo step; it draws and hit-tests as its
// strokes. GroupObjects(null, flags, out) puts the strokes into a real
// group in their layer.
// AttachToSelection binds it to the selection that shows it, of the
// strokes' document: it then refuses strokes of another document, and the
// selections holding it drop its strokes that leave the document (and the
// collection once it is empty). The views' combined selections may hold it
// too.

// ---- tool objects
//
// Made for the editor tools with their style; a press and its moves
// (OnDown, OnMove, in page units) shape a live object that Draw shows and
// GetBounds(view transform) bounds in device pixels for repainting; OnUp
// hands out the finished object, detached (the caller adds it inside its
// change group), or none for a click: a line or shape under
// YOM_TOOL_CLICK_DISTANCE page units long. An ink tool keeps a dot, and its
// stroke holds exactly the points GetPoints reported, times taken from the
// input value (a tick count in milliseconds; 0: none). Events before OnDown
// answer false.
constexpr float YOM_TOOL_CLICK_DISTANCE = 2.0f;
// Draw flags of the tools' events: snap to the grid spacing (a polygon's
// outline points too); squares, circles and lines in steps of 45 degrees.
constexpr uint32_t YOM_TOOL_SNAP_TO_GRID = 0x1;
constexpr uint32_t YOM_TOOL_CONSTRAIN = 0x4;
// Text styles of CreateTextTool.
constexpr uint32_t YOM_TEXT_BOLD = 0x1;
constexpr uint32_t YOM_TEXT_ITALIC = 0x2;
constexpr uint32_t YOM_TEXT_UNDERLINE = 0x4;

class YOMToolObject : public YOSInterface
{
public:
    // The kind of object it makes: 1 line, 2 rectangle, 4 ellipse, 8
    // polygon, 0x10 text, 0x40 ink.
    virtual uint32_t GetObjectType() = 0;
    virtual YOSBOOL OnDown(float x, float y, uint32_t value, uint32_t drawFlags, float grid) = 0;
    virtual YOSBOOL OnMove(float x, float y, uint32_t value, uint32_t drawFlags, float grid) = 0;
    virtual YOSBOOL OnUp(float x, float y, uint32_t value, uint32_t drawFlags, float grid, YOMObject** out) = 0;
    // The device pixels the live shape may touch (empty without one).
    virtual YOSRECT GetBounds(YOSTransform* transform) = 0;
    virtual YOSBOOL Draw(YGSGraphics* graphics, uint32_t flags) = 0;
    virtual uint32_t GetPointCount() = 0;
    virtual const YOSPOINT* GetPoints() = 0;

    virtual float GetLineWidth() = 0;
    virtual YOSBOOL SetLineWidth(float width) = 0;
    virtual uint32_t GetLineColor() = 0;
    virtual YOSBOOL SetLineColor(uint32_t color) = 0;
    virtual uint32_t GetLineStyle() = 0;
    virtual YOSBOOL SetLineStyle(uint32_t style) = 0;
    // Fill colour of shapes, arrow ends of lines.
    virtual uint32_t GetFillColor() = 0;
    virtual YOSBOOL SetFillColor(uint32_t color) = 0;
    virtual uint32_t GetTransparency() = 0;
    virtual YOSBOOL SetTransparency(uint32_t alpha) = 0;
};

// The same object under its second name.
class YOMObjectTool : public YOMToolObject
{
};

// Brushes. An ink tool made as a brush (CreateInkTool's brush word 1)
// makes brush strokes: their auxiliary value 1 is YOM_STROKE_BRUSH. A brush
// stroke with times is drawn the thinner the faster it was drawn, as a pen
// pressed less: each segment at its width scaled by YOMBrushScale; without
// times, at its width. The ink never reaches beyond the stroke's width.
constexpr uint32_t YOM_STROKE_BRUSH = 1;
constexpr float YOM_BRUSH_THINNEST = 0.4f;
// The width scale of a segment that long (page units) drawn in that many
// milliseconds: 1 / (1 + speed in units per millisecond), at least
// YOM_BRUSH_THINNEST; 1 without time between its ends (input that carried
// no ticks).
inline float YOMBrushScale(double length, double milliseconds)
{
    if (!(milliseconds > 0))
        return 1.0f;
    const double speed = length / (milliseconds > 1 ? milliseconds : 1);
    const double scale = 1 / (1 + speed);
    return float(scale > YOM_BRUSH_THINNEST ? scale : YOM_BRUSH_THINNEST);
}
