/*
 * Keeps one process's copy of the editor's drawing state (selected tool, pen values per tool, mode
 * and selection style) in step with other processes through a named message object. A setter
 * changes the state under m_stateLock, then posts an item number to that object and an event to
 * local listeners; the object fetches the bytes with GetData and delivers incoming ones to
 * ApplyData. Incoming values run through the same setters inside an Applying scope, so they raise
 * local events but are not published again. Single style changes and commands travel as events,
 * through SerializeEvent and DeserializeEvent. Connect has to follow construction; changes made
 * before it wait in m_unpublished.
 */
#include "YOMEditorToolsImpl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "YDKGlobals.h"
#include "YDKRegistryKey.h"
#include "YDKServices.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMCodes.h"
#include "YOMEvents.h"
#include "yom/YOMInteraction.h"
#include "yom/YOMObjectModel.h"

// The constructor gives a pen info to the tools listed here and to no others. A tool missing from
// the list could still be selected, but SetTool would make no object for it and announce nothing.
const uint32_t YOM_TOOL_ORDER[21] = {
    YOM_TOOL_PEN,          YOM_TOOL_HIGHLIGHTER,     YOM_TOOL_BRUSH,           YOM_TOOL_ERASER,
    YOM_TOOL_LINE,         YOM_TOOL_LINE_ARROW_BEGIN, YOM_TOOL_LINE_ARROW_END, YOM_TOOL_LINE_ARROW_BOTH,
    YOM_TOOL_RECTANGLE,    YOM_TOOL_ELLIPSE,         YOM_TOOL_RIGHT_TRIANGLE,  YOM_TOOL_EQUILATERAL_TRIANGLE,
    YOM_TOOL_FIVE_POINT_STAR, YOM_TOOL_HEXAGON,      YOM_TOOL_PENTAGON,        YOM_TOOL_TEXT,
    YOM_TOOL_FILL,         YOM_TOOL_SHAPE_RECOGNITION, YOM_TOOL_SELECTION,     YOM_TOOL_ZOOM_IN,
    YOM_TOOL_ZOOM_OUT};

// Row order of the table GetPropertyTable builds. Text, selection and the two zoom tools are left
// out, as they have no width, colour or style to share. ApplyData finds rows by tool id, not by
// position.
const uint32_t YOM_TOOL_PROPERTY_ORDER[YOM_TOOL_PROPERTY_RECORDS] = {
    YOM_TOOL_PEN,           YOM_TOOL_HIGHLIGHTER,   YOM_TOOL_BRUSH,           YOM_TOOL_LINE,
    YOM_TOOL_LINE_ARROW_BEGIN, YOM_TOOL_LINE_ARROW_END, YOM_TOOL_LINE_ARROW_BOTH, YOM_TOOL_RECTANGLE,
    YOM_TOOL_ELLIPSE,       YOM_TOOL_RIGHT_TRIANGLE, YOM_TOOL_EQUILATERAL_TRIANGLE, YOM_TOOL_FIVE_POINT_STAR,
    YOM_TOOL_HEXAGON,       YOM_TOOL_PENTAGON,      YOM_TOOL_FILL,            YOM_TOOL_SHAPE_RECOGNITION,
    YOM_TOOL_ERASER};

namespace
{
// The outlines need static storage: a pen info keeps just the pointer and a count, and is copied
// freely. Each outline has its own extent, 10 x 10 for the triangles, 13 x 12.33 for the star and
// 7 x 6 for the hexagon.
const YOSPOINT kRightTriangle[] = {{0, 0}, {0, 10}, {10, 10}};
const YOSPOINT kEquilateralTriangle[] = {{5, 0}, {0, 10}, {10, 10}};
// Tips and inner corners alternate, starting from the top tip, so the ten points draw the star's
// edge without crossing lines.
const YOSPOINT kFivePointStar[] = {{6.5f, 0},     {5, 4.66f},     {0, 4.66f},      {4, 7.66f}, {2.5f, 12.33f},
                                   {6.5f, 9.5f}, {10.4f, 12.33f}, {9, 7.66f},      {13, 4.66f}, {8, 4.66f}};
const YOSPOINT kHexagon[] = {{1.66f, 0}, {0, 3}, {1.66f, 6}, {5.33f, 6}, {7, 3}, {5.33f, 0}};
const YOSPOINT kPentagon[] = {{4.5f, 0}, {0, 3.33f}, {1.66f, 8.66f}, {7.33f, 8.66f}, {9, 3.33f}};

const wchar_t* const kToolsKey = L"Tools";
// _StoreSetting recognises a width by comparing against this very pointer, so callers must pass
// the constant itself and not a string with the same text.
const wchar_t* const kLineWidth = L"Line Width";
const wchar_t* const kLineColor = L"Line Color";
const wchar_t* const kLineStyle = L"Line Style";
const wchar_t* const kFillColor = L"Fill Color";
// Widths closer together than this count as equal, so rounding on the way through storage or
// another process is not taken for a change.
constexpr float kWidthTolerance = 0.0001f;
// Stands for whatever tool is selected at the time of the call; _Resolve turns it into a real id.
constexpr uint32_t kCurrentTool = 0xFFFFFFFFu;

uint32_t Category(uint32_t tool)
{
    // The upper 16 bits of a tool id carry its category, the lower 16 the tool within it.
    return tool & 0xFFFF0000u;
}

bool IsLine(uint32_t tool)
{
    return tool == YOM_TOOL_LINE || tool == YOM_TOOL_LINE_ARROW_BEGIN || tool == YOM_TOOL_LINE_ARROW_END ||
           tool == YOM_TOOL_LINE_ARROW_BOTH;
}

bool IsShape(uint32_t tool)
{
    // A range test: whatever id lies between rectangle and pentagon counts as a shape, so a new
    // tool numbered in between would be treated as one.
    return Category(tool) == YOM_TOOL_CATEGORY_SHAPE && tool >= YOM_TOOL_RECTANGLE && tool <= YOM_TOOL_PENTAGON;
}

bool IsShapeLike(uint32_t tool)
{
    // Shape recognition draws as ink but takes the same properties as the shapes, fill colour
    // included.
    return IsShape(tool) || tool == YOM_TOOL_SHAPE_RECOGNITION;
}

bool IsPointer(uint32_t tool)
{
    return Category(tool) == YOM_TOOL_CATEGORY_POINTER;
}

// The tools that change together, in the order they are stored.
const std::vector<uint32_t>& GroupOf(uint32_t tool)
{
    // An empty group means the tool changes alone; SetToolProperties then writes its entry
    // directly.
    static const std::vector<uint32_t> kNone;
    static const std::vector<uint32_t> kPens = {YOM_TOOL_PEN, YOM_TOOL_BRUSH};
    // Must name the same tools that YOMSettingsTool maps to the rectangle. Otherwise tools that
    // change together now would load different values at the next start.
    static const std::vector<uint32_t> kShapes = {
        YOM_TOOL_LINE,           YOM_TOOL_LINE_ARROW_BEGIN,     YOM_TOOL_LINE_ARROW_END, YOM_TOOL_LINE_ARROW_BOTH,
        YOM_TOOL_RECTANGLE,      YOM_TOOL_ELLIPSE,              YOM_TOOL_RIGHT_TRIANGLE, YOM_TOOL_EQUILATERAL_TRIANGLE,
        YOM_TOOL_FIVE_POINT_STAR, YOM_TOOL_HEXAGON,             YOM_TOOL_PENTAGON,       YOM_TOOL_SHAPE_RECOGNITION};
    if (tool == YOM_TOOL_PEN || tool == YOM_TOOL_BRUSH)
        return kPens;
    if (IsLine(tool) || IsShapeLike(tool))
        return kShapes;
    return kNone;
}

bool SameWidth(float a, float b)
{
    // A width that is no number compares as different from everything, itself included.
    return std::fabs(a - b) <= kWidthTolerance;
}

std::wstring Suffix(uint32_t index)
{
    // Settings index 0 uses the bare names; others get eight digits appended, so index 3 gives
    // "00000003" and its values stand beside those of index 0.
    if (index == 0)
        return std::wstring();
    wchar_t text[16];
    std::swprintf(text, 16, L"%.8u", index);
    return text;
}

// Joins the tool id in hexadecimal and the index suffix. Tool 0x00010002 with index 0 gives
// "0x00010002", and with index 3 "0x0001000200000003".
std::wstring SubKeyName(uint32_t tool, uint32_t index)
{
    wchar_t text[16];
    std::swprintf(text, 16, L"0x%08X", tool);
    return text + Suffix(index);
}

std::wstring MessageObjectName(uint32_t uid)
{
    // The name depends on the uid alone, so instances built with the same uid reach the same
    // message object, and a different uid keeps tool sets apart.
    wchar_t text[48];
    std::swprintf(text, 48, L"YOMEditorToolsMsgBus_%08X", uid);
    return text;
}

// Unheard values kept per item.
constexpr size_t kMaxUnheardToolValues = 64;

// Wraps the bytes in a data object whose reference goes to the caller. On failure out is left as
// it was, which is why callers that answer the message object set it to null first.
YOSBOOL HandOutToolBytes(const std::vector<uint8_t>& bytes, YOSData** out)
{
    YDKPtr<YOSData> data;
    if (g_oObjectFactory.IsNull() ||
        !g_oObjectFactory->CreateData(bytes.data(), static_cast<uint32_t>(bytes.size()), 0, &data) || data.IsNull())
        return 0;
    *out = data.Detach();
    return 1;
}

} // namespace

// Starting values of a tool before stored settings are laid over them. The kind chosen here
// decides which factory call _MakeObject makes: 1 line, 2 rectangle, 4 ellipse, 8 polygon, 16
// text, 64 ink. Tools that set none keep the default kind of the structure.
YOM_PEN_INFO YOMInitialPenInfo(uint32_t tool)
{
    YOM_PEN_INFO info;
    // Sets colour and transparency too, so a case that wants others has to assign them after this
    // call, as the highlighter and the eraser do.
    auto drawing = [&info](uint32_t kind, float width) {
        info.kind = kind;
        info.lineWidth = width;
        info.lineColor = 0xFF000000u;
        info.transparency = 255;
    };
    auto outline = [&info](const YOSPOINT* points, uint32_t count) {
        info.points = points;
        info.pointCount = count;
    };
    switch (tool)
    {
    case YOM_TOOL_PEN:
    case YOM_TOOL_SHAPE_RECOGNITION:
        drawing(64, 4.0f);
        break;
    case YOM_TOOL_HIGHLIGHTER:
        drawing(64, 20.0f);
        info.lineColor = 0xFFFFFF00u;
        // About half of the 255 the other drawing tools start with. YOMAcceptedProperties never
        // lets the highlighter take a transparency, so this value stays.
        info.transparency = 127;
        break;
    case YOM_TOOL_BRUSH:
        drawing(64, 4.0f);
        info.brush = 1;
        break;
    case YOM_TOOL_ERASER:
        drawing(64, 20.0f);
        info.lineColor = 0xFFFFFFFFu;
        break;
    case YOM_TOOL_LINE:
    case YOM_TOOL_LINE_ARROW_BEGIN:
    case YOM_TOOL_LINE_ARROW_END:
    case YOM_TOOL_LINE_ARROW_BOTH:
        drawing(1, 4.0f);
        // The tool id alone fixes the arrow heads: 0 none, 1 at the beginning, 2 at the end, 3 at
        // both. No later property change alters this, since the arrow bit is in no accepted set.
        info.arrowStyle = tool == YOM_TOOL_LINE_ARROW_BEGIN ? 1 : tool == YOM_TOOL_LINE_ARROW_END ? 2
                                                             : tool == YOM_TOOL_LINE_ARROW_BOTH ? 3
                                                                                                 : 0;
        break;
    case YOM_TOOL_RECTANGLE:
        drawing(2, 4.0f);
        break;
    case YOM_TOOL_ELLIPSE:
        drawing(4, 4.0f);
        break;
    case YOM_TOOL_RIGHT_TRIANGLE:
        drawing(8, 4.0f);
        outline(kRightTriangle, 3);
        break;
    case YOM_TOOL_EQUILATERAL_TRIANGLE:
        drawing(8, 4.0f);
        outline(kEquilateralTriangle, 3);
        break;
    case YOM_TOOL_FIVE_POINT_STAR:
        drawing(8, 4.0f);
        outline(kFivePointStar, 10);
        break;
    case YOM_TOOL_HEXAGON:
        drawing(8, 4.0f);
        outline(kHexagon, 6);
        break;
    case YOM_TOOL_PENTAGON:
        drawing(8, 4.0f);
        outline(kPentagon, 5);
        break;
    case YOM_TOOL_FILL:
        // Filling needs a colour and nothing else, so no line values are set.
        info.fillColor = 0xFF000000u;
        break;
    case YOM_TOOL_TEXT:
        info.kind = 16;
        info.fontFace = YDKGetDefaultFontName().GetBuffer();
        info.fontSize = 18.0f;
        info.textColor = 0xFF000000u;
        info.textFlags = 8;
        break;
    default:
        break;
    }
    return info;
}

// Names the tool whose registry key holds the settings of the given one. Pen and brush share the
// pen's key, and lines and shapes share the rectangle's: a width set for the ellipse is stored
// under the rectangle and read back for all of them. Other tools have a key of their own.
uint32_t YOMSettingsTool(uint32_t tool)
{
    if (tool == YOM_TOOL_PEN || tool == YOM_TOOL_BRUSH)
        return YOM_TOOL_PEN;
    if (IsLine(tool) || IsShapeLike(tool))
        return YOM_TOOL_RECTANGLE;
    return tool;
}

// Answers which property bits a tool takes: 0x1 width, 0x2 line colour, 0x4 line style, 0x10 fill
// colour, 0x20 transparency. Zero means the tool takes none, as for text and the pointer tools.
uint32_t YOMAcceptedProperties(uint32_t tool, uint32_t mode)
{
    uint32_t accepted = 0;
    if (tool == YOM_TOOL_HIGHLIGHTER)
        accepted = 0x3;
    else if (tool == YOM_TOOL_PEN || tool == YOM_TOOL_BRUSH)
        accepted = 0x23;
    else if (IsLine(tool))
        accepted = (mode & YOM_MODE_LINE_STYLE) != 0 ? 0x27 : 0x23;
    else if (IsShapeLike(tool))
        accepted = (mode & YOM_MODE_LINE_STYLE) != 0 ? 0x37 : 0x33;
    else if (tool == YOM_TOOL_ERASER)
        accepted = 0x1;
    else if (tool == YOM_TOOL_FILL)
        accepted = 0x10;
    // Applied last, so it holds for whichever tool was matched. An ellipse with line styles on and
    // transparency off ends with 0x37 less 0x20, that is 0x17.
    if ((mode & YOM_MODE_TRANSPARENCY) == 0)
        accepted &= ~YOM_TOOL_PROPERTY_TRANSPARENCY;
    return accepted;
}

// Marks this thread as the one applying received values for its scope.
class YOMEditorToolsImpl::Applying
{
public:
    explicit Applying(YOMEditorToolsImpl* tools) : m_pTools(tools)
    {
        // The former id is kept and put back at the end, so a scope opened inside another on the
        // same thread does not end the outer one early.
        m_previous = m_pTools->m_applyingThread.exchange(std::this_thread::get_id());
    }
    ~Applying() { m_pTools->m_applyingThread.store(m_previous); }
    Applying(const Applying&) = delete;
    Applying& operator=(const Applying&) = delete;

private:
    YOMEditorToolsImpl* m_pTools;
    std::thread::id m_previous;
};

// Builds the state without publishing anything: no message object exists until Connect. The
// selection tool starts out selected, with no tool object behind it.
YOMEditorToolsImpl::YOMEditorToolsImpl(bool owner, const YWS_INPUT_INFO& input, uint32_t uid, uint32_t settingsIndex)
    : m_bOwner(owner), m_input(input), m_nUID(uid), m_nSettingsIndex(settingsIndex), m_name(MessageObjectName(uid)),
      m_nTool(YOM_TOOL_SELECTION)
{
    m_style.values.transparency = 255;
    for (uint32_t tool : YOM_TOOL_ORDER)
        m_tools[tool] = YOMInitialPenInfo(tool);
    // Needs m_tools filled first, because it walks the entries and overwrites only what is found
    // stored.
    _LoadSettings();
    // The mode bit each tool needs before SetTool will select it; related tools share a bit. With
    // mode 0x5 the selection (0x1) and the pen (0x4) can be chosen, while the brush (0x8) is
    // refused.
    static const std::pair<uint32_t, uint32_t> kModes[] = {
        {YOM_TOOL_SELECTION, 0x1},
        {YOM_TOOL_ZOOM_IN, 0x2},
        {YOM_TOOL_ZOOM_OUT, 0x2},
        {YOM_TOOL_PEN, 0x4},
        {YOM_TOOL_BRUSH, 0x8},
        {YOM_TOOL_HIGHLIGHTER, 0x10},
        {YOM_TOOL_ERASER, 0x20},
        {YOM_TOOL_TEXT, 0x40},
        {YOM_TOOL_LINE, 0x80},
        {YOM_TOOL_LINE_ARROW_BEGIN, 0x80},
        {YOM_TOOL_LINE_ARROW_END, 0x80},
        {YOM_TOOL_LINE_ARROW_BOTH, 0x80},
        {YOM_TOOL_RECTANGLE, 0x100},
        {YOM_TOOL_ELLIPSE, 0x100},
        {YOM_TOOL_RIGHT_TRIANGLE, 0x100},
        {YOM_TOOL_EQUILATERAL_TRIANGLE, 0x100},
        {YOM_TOOL_FIVE_POINT_STAR, 0x100},
        {YOM_TOOL_HEXAGON, 0x100},
        {YOM_TOOL_PENTAGON, 0x100},
        {YOM_TOOL_SHAPE_RECOGNITION, 0x200},
        {YOM_TOOL_FILL, 0x1000},
    };
    for (const auto& mode : kModes)
        m_toolModes[mode.first] = mode.second;
    // Without an event factory m_source stays empty, and GetEventSource then reports failure.
    if (!g_oEventFactory.IsNull())
        g_oEventFactory->CreateEventSource(static_cast<YOMEditorTools*>(this), nullptr, &m_source);
}

// Joins the message object and sends what was changed before it existed. The object calls back
// into this instance, so this cannot be part of the constructor.
void YOMEditorToolsImpl::Connect()
{
    // The items this object takes part in. The count handed to CreateMessageObject below has to
    // match when one is added.
    static const int32_t kItems[] = {YOM_TOOLS_ITEM_TOOL, YOM_TOOLS_ITEM_PROPERTIES, YOM_TOOLS_ITEM_STYLE,
                                     YOM_TOOLS_ITEM_MODE};
    YDKPtr<YOSMessageObject> object;
    // Runs without the state lock, and m_object is still empty while it does. A change made during
    // the creation therefore goes to m_unpublished instead of being lost.
    if (!g_oMessageFactory.IsNull())
        g_oMessageFactory->CreateMessageObject(m_name.c_str(), m_bOwner ? YOS_MSGOBJ_OWNER : YOS_MSGOBJ_CLIENT, this,
                                               kItems, 4, &object);
    std::vector<int32_t> unpublished;
    {
        // Setting the object and copying the list happen under one lock: a concurrent _Publish
        // either got its item onto the list in time or already finds the object and posts by
        // itself.
        std::lock_guard<std::recursive_mutex> guard(m_stateLock);
        m_object = object;
        unpublished = m_unpublished;
    }
    // With no object the list stays as it is and the tools keep working for this process alone.
    if (object.IsNull())
        return;
    if (!unpublished.empty())
    {
        // Posting between Lock and Unlock gathers the items, and their values are asked for at the
        // unlock. The state lock is not held here, since GetData takes it.
        object->Lock();
        for (int32_t item : unpublished)
            object->Post(item);
        object->Unlock();
    }
    // Handing the values out at the unlock took them off the list; one the
    // object did not ask for must not hold the owner's values off for good.
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    m_unpublished.clear();
}

YOMEditorToolsImpl::~YOMEditorToolsImpl()
{
    // The object's last release waits for a callback in progress.
    m_object.Release();
    // Comes after the message object, because a callback still running may post local events
    // through this source.
    m_source.Release();
}

YOSBOOL YOMEditorToolsImpl::QueryInterface(const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    if (YOSIsEqualId(id, IID_YOMEditorTools) || YOSIsEqualId(id, IID_YOMEditor) ||
        YOSIsEqualId(id, IID_YOSInterface))
    {
        // The pointer handed out carries a reference of its own, which the caller releases. An
        // unknown id gives a null pointer and 0.
        Retain();
        *out = static_cast<YOMEditorTools*>(this);
        return 1;
    }
    *out = nullptr;
    return 0;
}

// ---- stored settings

void YOMEditorToolsImpl::_LoadSettings()
{
    // With no stored settings the initial pen values stay in force.
    YDKRegistryKey tools(YOS_REGISTRY_USER, YOS_REGISTRY_ROOT_APPLICATIONS, kToolsKey, false);
    if (tools.IsNull())
        return;
    // The index goes into both the subkey name and the value names, exactly as _StoreSetting
    // writes them; changing one side alone would lose existing settings.
    const std::wstring suffix = Suffix(m_nSettingsIndex);
    const std::wstring width = kLineWidth + suffix, color = kLineColor + suffix, style = kLineStyle + suffix,
                       fill = kFillColor + suffix;
    for (auto& entry : m_tools)
    {
        const uint32_t tool = entry.first;
        // Text and pointer tools have no line or fill settings to read.
        if (tool == YOM_TOOL_TEXT || IsPointer(tool))
            continue;
        // Several entries may open the same key. The arrow tools, for instance, all read the
        // rectangle's, which brings the whole group back with equal values.
        YDKRegistryKey key = tools.GetSubKey(SubKeyName(YOMSettingsTool(tool), m_nSettingsIndex).c_str(), false);
        if (key.IsNull())
            continue;
        YOM_PEN_INFO& info = entry.second;
        float storedWidth = 0;
        // A stored width that is no number or not above 0 is not taken.
        if (key.GetFloat(width.c_str(), &storedWidth) && YOMCheckLineWidth(&storedWidth))
            info.lineWidth = storedWidth;
        key.GetUInt(color.c_str(), &info.lineColor);
        key.GetUInt(style.c_str(), &info.lineStyle);
        key.GetUInt(fill.c_str(), &info.fillColor);
    }
}

// Writes one four-byte value to the key the tool shares with its group. bytes must point at a
// float when name is kLineWidth and at a 32-bit word otherwise.
void YOMEditorToolsImpl::_StoreSetting(uint32_t tool, const wchar_t* name, const void* bytes)
{
    tool = _Resolve(tool);
    YDKRegistryKey tools(YOS_REGISTRY_USER, YOS_REGISTRY_ROOT_APPLICATIONS, kToolsKey, true);
    if (tools.IsNull())
        return;
    YDKRegistryKey key = tools.GetSubKey(SubKeyName(YOMSettingsTool(tool), m_nSettingsIndex).c_str(), true);
    if (key.IsNull())
        return;
    const std::wstring value = name + Suffix(m_nSettingsIndex);
    uint32_t word = 0;
    // Copied byte by byte because the pointer carries no type; reading a float through an integer
    // pointer would break the aliasing rules.
    std::memcpy(&word, bytes, 4);
    // Compares pointers, not texts. The width is stored as a float so that GetFloat can read it
    // back.
    if (name == kLineWidth)
    {
        float width = 0;
        std::memcpy(&width, bytes, 4);
        key.SetFloat(value.c_str(), width);
    }
    else
        key.SetUInt(value.c_str(), word);
}

// Turns the current-tool id into the selected tool and passes other ids through without checking
// that they are known.
uint32_t YOMEditorToolsImpl::_Resolve(uint32_t tool)
{
    if (tool != kCurrentTool)
        return tool;
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    return m_nTool;
}

// ---- publishing and events

bool YOMEditorToolsImpl::_IsApplying() const
{
    // True just for the thread inside an Applying scope. A user's change made on another thread at
    // the same moment is still published.
    return m_applyingThread.load() == std::this_thread::get_id();
}

// Announces that an item changed. No value is passed: the bytes are read later by GetData, so what
// goes out is the state at that time.
void YOMEditorToolsImpl::_Publish(int32_t item)
{
    if (_IsApplying())
        return;
    YDKPtr<YOSMessageObject> object;
    {
        std::lock_guard<std::recursive_mutex> guard(m_stateLock);
        object = m_object;
        if (object.IsNull())
        {
            // Before Connect each item is noted once, however often it changes, since only its
            // latest value will be sent.
            if (std::find(m_unpublished.begin(), m_unpublished.end(), item) == m_unpublished.end())
                m_unpublished.push_back(item);
            return;
        }
    }
    // The state lock has been given back by now. The unlock leads to GetData and _HandOut, which
    // take the locks they need themselves.
    object->Lock();
    object->Post(item);
    object->Unlock();
}

void YOMEditorToolsImpl::_PostEvent(uint32_t code)
{
    // Not held back while applying: listeners in this process have to learn of values that came
    // from another one as well.
    PostEditorToolsEvent(m_source, code, static_cast<YOMEditorTools*>(this));
}

// ---- tools

void YOMEditorToolsImpl::SetTool(uint32_t tool)
{
    bool known = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_stateLock);
        const auto mode = m_toolModes.find(tool);
        // Refuses a tool whose bit the present mode lacks. Tools received from another process
        // pass through the same test.
        if (mode != m_toolModes.end() && (m_nMode.load() & mode->second) == 0)
            return;
        // Selecting the held tool again does nothing, so a tool that comes back from the owner
        // starts no further round.
        if (tool == m_nTool)
            return;
        m_toolObject.Release();
        // An id without pen info still becomes the selected tool, but it gets no object and the
        // return below skips both publication and event.
        m_nTool = tool;
        const auto entry = m_tools.find(tool);
        known = entry != m_tools.end();
        if (known)
            m_toolObject = _MakeObject(entry->second);
    }
    if (!known)
        return;
    // Both announcements come after the state lock is released, so neither callbacks nor listeners
    // run under it.
    _Publish(YOM_TOOLS_ITEM_TOOL);
    _PostEvent(YOM_EDITOR_TOOLS_EVENT_TOOL);
}

uint32_t YOMEditorToolsImpl::GetTool(YOMToolObject** object)
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    // When there is no tool object, as before the first SetTool, *object is not written; the
    // caller should set it to null beforehand.
    if (object != nullptr && !m_toolObject.IsNull())
    {
        m_toolObject->Retain();
        *object = m_toolObject.Get();
    }
    return m_nTool;
}

// Makes a fresh object from the stored pen values, unlike GetTool, which shares the held one.
// Later property changes reach the held object but not the one given out here.
uint32_t YOMEditorToolsImpl::CreateToolObject(YOMToolObject** out)
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    if (out != nullptr)
    {
        *out = nullptr;
        const auto entry = m_tools.find(m_nTool);
        if (entry != m_tools.end())
            *out = _MakeObject(entry->second).Detach();
    }
    return m_nTool;
}

void YOMEditorToolsImpl::ReleaseToolObjects()
{
    // Declared outside the locked block so that the release happens after the state lock has been
    // dropped.
    YDKPtr<YOMToolObject> object;
    {
        std::lock_guard<std::recursive_mutex> guard(m_stateLock);
        // Final: from here on _MakeObject returns nothing, so a later SetTool changes the tool
        // without creating an object again.
        m_bToolObjectsReleased = true;
        object.Attach(m_toolObject.Detach());
    }
}

// Expects the state lock to be held, as it reads m_bToolObjectsReleased. The result is empty
// without a factory, after ReleaseToolObjects, or for a kind that has no case below, and callers
// must allow for that.
YDKPtr<YOMToolObject> YOMEditorToolsImpl::_MakeObject(const YOM_PEN_INFO& info)
{
    YDKPtr<YOMToolObject> object;
    YOMObjectFactory* factory = YOMGlobals().objectFactory.Get();
    if (factory == nullptr || m_bToolObjectsReleased)
        return object;
    switch (info.kind)
    {
    case 1:
        factory->CreateLineTool(info.lineWidth, info.lineColor, info.lineStyle, info.arrowStyle, info.transparency,
                                &object);
        break;
    case 2:
        factory->CreateRectangleTool(info.lineWidth, info.lineColor, info.lineStyle, info.fillColor,
                                     info.transparency, &object);
        break;
    case 4:
        factory->CreateEllipseTool(info.lineWidth, info.lineColor, info.lineStyle, info.fillColor, info.transparency,
                                   &object);
        break;
    case 8:
        factory->CreatePolygonTool(info.points, info.pointCount, info.lineWidth, info.lineColor, info.lineStyle,
                                   info.fillColor, info.transparency, &object);
        break;
    case 16:
        factory->CreateTextTool(info.text.c_str(), info.fontFace.c_str(), info.fontSize, info.textStyle,
                                info.textColor, info.textFlags, &object);
        break;
    case 64:
        factory->CreateInkTool(info.lineWidth, info.lineColor, info.transparency, info.brush, 0, &object);
        break;
    default:
        break;
    }
    return object;
}

// Changes the properties named in mask, as far as the tool takes them, for the tool and its whole
// group. Arguments whose bit is not in mask are ignored, which lets the single setters pass
// fillers. An unknown tool, or one that takes nothing, ends the call without publication or event.
void YOMEditorToolsImpl::SetToolProperties(uint32_t tool, uint32_t mask, float width, uint32_t lineColor,
                                           uint32_t lineStyle, uint32_t arrowStyle, uint32_t fillColor,
                                           uint8_t transparency)
{
    bool current = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_stateLock);
        if (tool == kCurrentTool)
            tool = m_nTool;
        const auto entry = m_tools.find(tool);
        if (entry == m_tools.end())
            return;
        const uint32_t accepted = YOMAcceptedProperties(tool, m_nMode.load());
        if (accepted == 0)
            return;
        // A pen while transparency is off accepts 0x3, so a mask of 0x3F is cut down to width and
        // line colour.
        const uint32_t apply = mask & accepted;
        // A width that is no number or not above 0 is refused; a huge one
        // is clamped.
        float checkedWidth = width;
        const bool widthOk = YOMCheckLineWidth(&checkedWidth);
        // Worked out on a copy first, because the result may have to go to several entries.
        YOM_PEN_INFO updated = entry->second;
        // A width within the tolerance leaves the held one in place, so repeated round trips do
        // not make it drift.
        if ((apply & YOM_TOOL_PROPERTY_WIDTH) != 0 && widthOk && !SameWidth(updated.lineWidth, checkedWidth))
            updated.lineWidth = checkedWidth;
        if ((apply & YOM_TOOL_PROPERTY_LINE_COLOR) != 0)
            updated.lineColor = lineColor;
        if ((apply & YOM_TOOL_PROPERTY_LINE_STYLE) != 0)
            updated.lineStyle = lineStyle;
        if ((apply & YOM_TOOL_PROPERTY_FILL_COLOR) != 0)
            updated.fillColor = fillColor;
        if ((apply & YOM_TOOL_PROPERTY_TRANSPARENCY) != 0)
            updated.transparency = transparency;
        (void)arrowStyle; // never accepted
        const std::vector<uint32_t>& group = GroupOf(tool);
        if (group.empty())
            entry->second = updated;
        // Copies whatever the named tool accepts, not just what this call changed, so the group is
        // brought fully into line. A line tool does not accept a fill colour, so changing its
        // width leaves the fill of the shapes alone.
        for (uint32_t member : group)
        {
            // Each group member is also in YOM_TOOL_ORDER, so this finds an existing entry. The
            // kind, outline and arrow style of the member are kept.
            YOM_PEN_INFO& info = m_tools[member];
            if ((accepted & YOM_TOOL_PROPERTY_WIDTH) != 0)
                info.lineWidth = updated.lineWidth;
            if ((accepted & YOM_TOOL_PROPERTY_LINE_COLOR) != 0)
                info.lineColor = updated.lineColor;
            if ((accepted & YOM_TOOL_PROPERTY_LINE_STYLE) != 0)
                info.lineStyle = updated.lineStyle;
            if ((accepted & YOM_TOOL_PROPERTY_FILL_COLOR) != 0)
                info.fillColor = updated.fillColor;
            if ((accepted & YOM_TOOL_PROPERTY_TRANSPARENCY) != 0)
                info.transparency = updated.transparency;
        }
        current = tool == m_nTool;
        if (current && !m_toolObject.IsNull())
        {
            if ((apply & YOM_TOOL_PROPERTY_WIDTH) != 0 && widthOk)
                m_toolObject->SetLineWidth(checkedWidth);
            if ((apply & YOM_TOOL_PROPERTY_LINE_COLOR) != 0)
                m_toolObject->SetLineColor(lineColor);
            if ((apply & YOM_TOOL_PROPERTY_FILL_COLOR) != 0)
                m_toolObject->SetFillColor(fillColor);
            if ((apply & YOM_TOOL_PROPERTY_TRANSPARENCY) != 0)
                m_toolObject->SetTransparency(transparency);
            if ((apply & YOM_TOOL_PROPERTY_LINE_STYLE) != 0)
                m_toolObject->SetLineStyle(lineStyle);
        }
    }
    // Sent even when the values came out the same; receivers compare the table with their own and
    // skip equal rows.
    _Publish(YOM_TOOLS_ITEM_PROPERTIES);
    if (current)
        _PostEvent(YOM_EDITOR_TOOLS_EVENT_PROPERTIES);
}

void YOMEditorToolsImpl::SetLineWidth(uint32_t tool, float width)
{
    // Resolved once at the start, so that the change and the stored setting concern the same tool
    // even if another thread selects a different one in between. The other stored setters do
    // likewise.
    tool = _Resolve(tool);
    // Only the width bit is set, so the remaining arguments are fillers that never reach a pen
    // info.
    SetToolProperties(tool, YOM_TOOL_PROPERTY_WIDTH, width, 0xFF000000u, 0, 0, 0xFF000000u, 0);
    // What is stored is read back at the next start: only a usable width.
    float stored = width;
    if (YOMCheckLineWidth(&stored))
        _StoreSetting(tool, kLineWidth, &stored);
}

void YOMEditorToolsImpl::SetLineColor(uint32_t tool, uint32_t color)
{
    tool = _Resolve(tool);
    SetToolProperties(tool, YOM_TOOL_PROPERTY_LINE_COLOR, 0.0f, color, 0, 0, 0xFF000000u, 0);
    _StoreSetting(tool, kLineColor, &color);
}

void YOMEditorToolsImpl::SetLineStyle(uint32_t tool, uint32_t style)
{
    tool = _Resolve(tool);
    SetToolProperties(tool, YOM_TOOL_PROPERTY_LINE_STYLE, 0.0f, 0xFF000000u, style, 0, 0xFF000000u, 0);
    _StoreSetting(tool, kLineStyle, &style);
}

void YOMEditorToolsImpl::SetArrowStyle(uint32_t tool, uint32_t style)
{
    tool = _Resolve(tool);
    if (IsLine(tool))
        SetToolProperties(tool, YOM_TOOL_PROPERTY_ARROW_STYLE, 0.0f, 0xFF000000u, 0, style, 0xFF000000u, 0);
}

void YOMEditorToolsImpl::SetFillColor(uint32_t tool, uint32_t color)
{
    tool = _Resolve(tool);
    SetToolProperties(tool, YOM_TOOL_PROPERTY_FILL_COLOR, 0.0f, 0xFF000000u, 0, 0, color, 0);
    _StoreSetting(tool, kFillColor, &color);
}

// Not stored in the registry, unlike width, colours and line style: at the next start the
// transparency begins at its initial value again. The current-tool id is resolved in
// SetToolProperties, since no second step needs it.
void YOMEditorToolsImpl::SetTransparency(uint32_t tool, uint8_t transparency)
{
    SetToolProperties(tool, YOM_TOOL_PROPERTY_TRANSPARENCY, 0.0f, 0xFF000000u, 0, 0, 0xFF000000u, transparency);
}

namespace
{
// Common part of the property getters: copies one field of a pen info under the lock. Returns 0
// and leaves out untouched when the tool does not offer the property, is unknown, or out is null.
template <class T> YOSBOOL Read(std::recursive_mutex& lock, std::map<uint32_t, YOM_PEN_INFO>& tools, uint32_t tool,
                                bool served, T YOM_PEN_INFO::*field, T* out)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    const auto entry = tools.find(tool);
    if (!served || out == nullptr || entry == tools.end())
        return 0;
    *out = entry->second.*field;
    return 1;
}
} // namespace

YOSBOOL YOMEditorToolsImpl::GetLineWidth(uint32_t tool, float* out)
{
    tool = _Resolve(tool);
    // The eraser and the highlighter do have a width, so only text, fill and the pointer tools are
    // turned away.
    const bool served = tool != YOM_TOOL_TEXT && tool != YOM_TOOL_FILL && !IsPointer(tool);
    return Read(m_stateLock, m_tools, tool, served, &YOM_PEN_INFO::lineWidth, out);
}

YOSBOOL YOMEditorToolsImpl::GetLineColor(uint32_t tool, uint32_t* out)
{
    tool = _Resolve(tool);
    // The eraser has a colour in its pen info but does not report it here.
    const bool served =
        tool != YOM_TOOL_TEXT && tool != YOM_TOOL_ERASER && tool != YOM_TOOL_FILL && !IsPointer(tool);
    return Read(m_stateLock, m_tools, tool, served, &YOM_PEN_INFO::lineColor, out);
}

YOSBOOL YOMEditorToolsImpl::GetLineStyle(uint32_t tool, uint32_t* out)
{
    tool = _Resolve(tool);
    // Answers whatever the mode is: a line style can be read even while YOM_MODE_LINE_STYLE is off
    // and changes to it are refused.
    return Read(m_stateLock, m_tools, tool, IsLine(tool) || IsShapeLike(tool), &YOM_PEN_INFO::lineStyle, out);
}

YOSBOOL YOMEditorToolsImpl::GetArrowStyle(uint32_t tool, uint32_t* out)
{
    tool = _Resolve(tool);
    return Read(m_stateLock, m_tools, tool, IsLine(tool), &YOM_PEN_INFO::arrowStyle, out);
}

YOSBOOL YOMEditorToolsImpl::GetFillColor(uint32_t tool, uint32_t* out)
{
    tool = _Resolve(tool);
    return Read(m_stateLock, m_tools, tool, tool == YOM_TOOL_FILL || IsShapeLike(tool), &YOM_PEN_INFO::fillColor,
                out);
}

YOSBOOL YOMEditorToolsImpl::GetTransparency(uint32_t tool, uint8_t* out)
{
    tool = _Resolve(tool);
    // The highlighter is left out, matching the fact that its transparency cannot be changed
    // either.
    const bool served = tool == YOM_TOOL_PEN || tool == YOM_TOOL_BRUSH || IsLine(tool) || IsShapeLike(tool);
    return Read(m_stateLock, m_tools, tool, served, &YOM_PEN_INFO::transparency, out);
}

// Gives a copy, so the caller can use it without the lock. The current-tool id is not resolved
// here; like an unknown tool it yields a default structure.
YOM_PEN_INFO YOMEditorToolsImpl::GetPenInfo(uint32_t tool)
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    const auto entry = m_tools.find(tool);
    return entry != m_tools.end() ? entry->second : YOM_PEN_INFO();
}

std::vector<YOM_TOOL_RECORD> YOMEditorToolsImpl::GetPropertyTable()
{
    // Held over the whole loop so that the rows belong to one moment. The getters lock again,
    // which works because the mutex is recursive.
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    std::vector<YOM_TOOL_RECORD> records;
    for (uint32_t tool : YOM_TOOL_PROPERTY_ORDER)
    {
        YOM_TOOL_RECORD record;
        record.tool = tool;
        // The results of the getters are not checked: a property the tool does not offer leaves
        // the record's default. The eraser's row, for instance, carries a width and nothing else
        // of its own.
        GetLineWidth(tool, &record.values.width);
        GetLineColor(tool, &record.values.lineColor);
        GetLineStyle(tool, &record.values.lineStyle);
        GetArrowStyle(tool, &record.values.arrowStyle);
        GetFillColor(tool, &record.values.fillColor);
        GetTransparency(tool, &record.values.transparency);
        records.push_back(record);
    }
    return records;
}

// ---- mode

void YOMEditorToolsImpl::ChangeMode(uint32_t set, uint32_t clear)
{
    // A bit named in both set and clear ends up cleared: from 0x4, setting 0x8 and clearing 0x8
    // gives 0x4 again.
    SetMode((m_nMode.load() | set) & ~clear);
}

// Publishes and posts even if the mode is unchanged; ApplyData makes the comparison for received
// ones. The selected tool stays selected even when the new mode no longer allows it, since the
// mode is tested only when a tool is chosen.
void YOMEditorToolsImpl::SetMode(uint32_t mode)
{
    m_nMode.store(mode);
    _Publish(YOM_TOOLS_ITEM_MODE);
    _PostEvent(YOM_EDITOR_TOOLS_EVENT_MODE);
}

// ---- selection style

uint32_t YOMEditorToolsImpl::GetStyleMask()
{
    // The mask is written by SetStyle alone; the setters for single style values leave it as it
    // is.
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    return m_style.mask;
}

uint32_t YOMEditorToolsImpl::GetStyleFlags()
{
    // Each single style setter adds its property bit here, while SetStyle replaces the whole word.
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    return m_style.flags;
}

float YOMEditorToolsImpl::GetStyleLineWidth()
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    return m_style.values.width;
}

uint32_t YOMEditorToolsImpl::GetStyleLineColor()
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    return m_style.values.lineColor;
}

uint32_t YOMEditorToolsImpl::GetStyleLineStyle()
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    return m_style.values.lineStyle;
}

uint32_t YOMEditorToolsImpl::GetStyleArrowStyle()
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    return m_style.values.arrowStyle;
}

uint32_t YOMEditorToolsImpl::GetStyleFillColor()
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    return m_style.values.fillColor;
}

uint8_t YOMEditorToolsImpl::GetStyleTransparency()
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    return m_style.values.transparency;
}

// Shared by the single style setters: stores the value, marks its bit in the flags and sends the
// change after the lock is gone.
template <class T> void YOMEditorToolsImpl::_SetStyleValue(uint32_t bit, T YOM_STYLE_VALUES::*field, T value)
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_stateLock);
        const T held = m_style.values.*field;
        bool same = false;
        // Only the width gets a tolerance; colours, styles and transparency must match exactly.
        if constexpr (std::is_same<T, float>::value)
            same = SameWidth(held, value);
        else
            same = held == value;
        // Both conditions are needed. The style starts with transparency 255, so setting 255 while
        // its flag is clear still records the bit and tells the others; the same call again does
        // nothing.
        if ((m_style.flags & bit) != 0 && same)
            return;
        m_style.values.*field = value;
        m_style.flags |= bit;
    }
    _PostStyleChange(bit);
}

// Sends a single style change as an event instead of publishing the whole style item. The record
// carries all values, and bit tells the receiver which of them to take.
void YOMEditorToolsImpl::_PostStyleChange(uint32_t bit)
{
    YDKPtr<YOSMessageObject> object;
    YOM_STYLE_CHANGE_EVENT_RECORD record = {};
    {
        std::lock_guard<std::recursive_mutex> guard(m_stateLock);
        object = m_object;
        record.bits = bit;
        record.width = m_style.values.width;
        record.lineColor = m_style.values.lineColor;
        record.lineStyle = m_style.values.lineStyle;
        record.arrowStyle = m_style.values.arrowStyle;
        record.fillColor = m_style.values.fillColor;
        record.transparency = m_style.values.transparency;
    }
    YDKPtr<YOSEventSource> shared;
    YDKPtr<YOSEvent> event;
    // A change that arrived from another process is not sent back out, and without a message
    // object there is no one to send it to.
    if (!_IsApplying() && !object.IsNull() && object->GetEventSource(&shared) &&
        MakeStyleChangeEvent(shared, record, &event))
        shared->Post(event);
    // Local listeners hear of the change in either case, with the property bit alone.
    PostToolPropertyEvent(m_source, static_cast<YOMEditorTools*>(this), bit);
}

void YOMEditorToolsImpl::SetStyleLineWidth(float width)
{
    // The check may also clamp the argument, so the width passed on below is the corrected one.
    if (!YOMCheckLineWidth(&width))
        return;
    _SetStyleValue(YOM_TOOL_PROPERTY_WIDTH, &YOM_STYLE_VALUES::width, width);
}

void YOMEditorToolsImpl::SetStyleLineColor(uint32_t color)
{
    _SetStyleValue(YOM_TOOL_PROPERTY_LINE_COLOR, &YOM_STYLE_VALUES::lineColor, color);
}

void YOMEditorToolsImpl::SetStyleLineStyle(uint32_t style)
{
    _SetStyleValue(YOM_TOOL_PROPERTY_LINE_STYLE, &YOM_STYLE_VALUES::lineStyle, style);
}

void YOMEditorToolsImpl::SetStyleArrowStyle(uint32_t style)
{
    _SetStyleValue(YOM_TOOL_PROPERTY_ARROW_STYLE, &YOM_STYLE_VALUES::arrowStyle, style);
}

void YOMEditorToolsImpl::SetStyleFillColor(uint32_t color)
{
    _SetStyleValue(YOM_TOOL_PROPERTY_FILL_COLOR, &YOM_STYLE_VALUES::fillColor, color);
}

void YOMEditorToolsImpl::SetStyleTransparency(uint8_t transparency)
{
    _SetStyleValue(YOM_TOOL_PROPERTY_TRANSPARENCY, &YOM_STYLE_VALUES::transparency, transparency);
}

// Replaces the whole selection style, mask and flags included, and always announces it. The test
// for an unchanged style lies with ApplyData.
void YOMEditorToolsImpl::SetStyle(uint32_t mask, uint32_t flags, float width, uint32_t lineColor, uint32_t lineStyle,
                                  uint32_t arrowStyle, uint32_t fillColor, uint8_t transparency)
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_stateLock);
        m_style.mask = mask;
        m_style.flags = flags;
        m_style.values.width = width;
        m_style.values.lineColor = lineColor;
        m_style.values.lineStyle = lineStyle;
        m_style.values.arrowStyle = arrowStyle;
        m_style.values.fillColor = fillColor;
        m_style.values.transparency = transparency;
    }
    _Publish(YOM_TOOLS_ITEM_STYLE);
    _PostEvent(YOM_EDITOR_TOOLS_EVENT_STYLE);
}

YOSBOOL YOMEditorToolsImpl::GetEventSource(YOSEventSource** out)
{
    if (out == nullptr || m_source.IsNull())
        return 0;
    // The caller receives its own reference and has to release it.
    m_source->Retain();
    *out = m_source.Get();
    return 1;
}

// ---- commands

void YOMEditorToolsImpl::SendCommand(int32_t command, const wchar_t* text)
{
    YDKPtr<YOSMessageObject> object;
    {
        std::lock_guard<std::recursive_mutex> guard(m_stateLock);
        object = m_object;
    }
    // The command goes to the shared source only. Listeners on m_source are told in
    // DeserializeEvent, when a command arrives there. Without a message object the command is
    // dropped.
    YDKPtr<YOSEventSource> shared;
    YDKPtr<YOSEvent> event;
    if (!object.IsNull() && object->GetEventSource(&shared) && MakeToolsCommandEvent(shared, command, text, &event))
        shared->Post(event);
}

// ---- the message object

void YOMEditorToolsImpl::ApplyData(int32_t kind, const uint8_t* bytes, uint32_t length)
{
    // A client's own change not yet sent, made while its first
    // synchronisation ran, is newer than what that synchronisation brings.
    if (!m_bOwner && (_IsUnpublished(kind) || !_TakeEcho(kind, bytes, length)))
        return;
    // Every process gets its own publications back from the owner: a value
    // equal to the one held changes nothing and posts nothing.
    switch (kind)
    {
    case YOM_TOOLS_ITEM_TOOL:
    {
        uint32_t tool = 0;
        if (!YOMDecodeU32(bytes, length, &tool))
            break;
        // Keeps the received tool from being published again, while SetTool still raises the local
        // event.
        Applying applying(this);
        SetTool(tool);
        return;
    }
    case YOM_TOOLS_ITEM_PROPERTIES:
    {
        std::vector<YOM_TOOL_RECORD> records;
        if (!YOMDecodeToolTable(bytes, length, &records))
            break;
        // Taken once before the loop, because applying one row also changes the rest of its group.
        // If pen and brush both go from 4 to 6, the pen's row already sets both; the brush's row
        // still differs from this copy and is applied with the same result.
        const std::vector<YOM_TOOL_RECORD> held = GetPropertyTable();
        Applying applying(this);
        for (const YOM_TOOL_RECORD& record : records)
        {
            // Only what this tool set would take can differ.
            const uint32_t accepted = YOMAcceptedProperties(record.tool, m_nMode.load());
            bool differs = false;
            // A row for a tool this table does not hold finds no match, so differs stays false and
            // the row is skipped.
            for (const YOM_TOOL_RECORD& mine : held)
                if (mine.tool == record.tool)
                {
                    const YOM_STYLE_VALUES& a = mine.values;
                    const YOM_STYLE_VALUES& b = record.values;
                    // A received width that is zero, negative or no number never counts as a
                    // difference. The arrow style is not compared, as it is never taken.
                    differs = ((accepted & 0x1) != 0 && b.width > 0.0f && !SameWidth(a.width, b.width)) ||
                              ((accepted & 0x2) != 0 && a.lineColor != b.lineColor) ||
                              ((accepted & 0x4) != 0 && a.lineStyle != b.lineStyle) ||
                              ((accepted & 0x10) != 0 && a.fillColor != b.fillColor) ||
                              ((accepted & 0x20) != 0 && a.transparency != b.transparency);
                }
            if (!differs)
                continue;
            // Offers all properties, or all but the width when that is unusable: 0x3F less 0x1 is
            // 0x3E. SetToolProperties then narrows this to what the tool accepts.
            const uint32_t mask = record.values.width > 0.0f ? 0x3Fu : 0x3Eu;
            SetToolProperties(record.tool, mask, record.values.width, record.values.lineColor,
                              record.values.lineStyle, record.values.arrowStyle, record.values.fillColor,
                              record.values.transparency);
        }
        return;
    }
    case YOM_TOOLS_ITEM_STYLE:
    {
        YOM_EDITOR_STYLE_DATA style;
        if (!YOMDecodeEditorStyle(bytes, length, &style))
            break;
        {
            // The lock covers the comparison only, and is given back before SetStyle publishes and
            // posts.
            std::lock_guard<std::recursive_mutex> guard(m_stateLock);
            if (style.mask == m_style.mask && style.flags == m_style.flags && style.values == m_style.values)
                return;
        }
        Applying applying(this);
        SetStyle(style.mask, style.flags, style.values.width, style.values.lineColor, style.values.lineStyle,
                 style.values.arrowStyle, style.values.fillColor, style.values.transparency);
        return;
    }
    case YOM_TOOLS_ITEM_MODE:
    {
        uint32_t mode = 0;
        if (!YOMDecodeU32(bytes, length, &mode))
            break;
        // Needed because SetMode announces every call; without it a value returning from the owner
        // would raise a needless local event.
        if (mode == m_nMode.load())
            return;
        Applying applying(this);
        SetMode(mode);
        return;
    }
    default:
        break;
    }
    // Reached only by an unknown kind or by bytes that could not be decoded; the cases that used
    // their data have returned. The held state is unchanged.
    YDK_LOG(YOS_LOG_ERROR, static_cast<YOMEditorTools*>(this), L"tool data of kind %d and %u bytes dropped", kind,
            length);
}

// Encodes the present value of an item when the message object asks for it. Several changes made
// before that moment therefore go out as one value, the latest.
YOSBOOL YOMEditorToolsImpl::GetData(int32_t kind, YOSData** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    switch (kind)
    {
    case YOM_TOOLS_ITEM_TOOL:
        return _HandOut(kind, YOMEncodeU32(GetTool(nullptr)), out);
    case YOM_TOOLS_ITEM_PROPERTIES:
        return _HandOut(kind, YOMEncodeToolTable(GetPropertyTable()), out);
    case YOM_TOOLS_ITEM_STYLE:
    {
        YOM_EDITOR_STYLE_DATA style;
        {
            std::lock_guard<std::recursive_mutex> guard(m_stateLock);
            // Copied under the lock so that encoding runs without it and still sees values that
            // belong together.
            style = m_style;
        }
        return _HandOut(kind, YOMEncodeEditorStyle(style), out);
    }
    case YOM_TOOLS_ITEM_MODE:
        return _HandOut(kind, YOMEncodeU32(m_nMode.load()), out);
    default:
        return 0;
    }
}

YOSBOOL YOMEditorToolsImpl::_HandOut(int32_t kind, const std::vector<uint8_t>& bytes, YOSData** out)
{
    // A client's data is asked for only to be sent to the owner.
    if (!m_bOwner)
    {
        std::lock_guard<std::mutex> guard(m_sentLock);
        std::deque<std::vector<uint8_t>>& sent = m_sent[kind];
        // Noted before the bytes leave, so an echo cannot arrive ahead of its entry. The queue
        // keeps the order of sending, which _TakeEcho relies on.
        sent.push_back(bytes);
        // Echoes that never come (an owner gone meanwhile) hold no more.
        if (sent.size() > kMaxUnheardToolValues)
            sent.pop_front();
    }
    if (!m_bOwner)
    {
        // On its way now: its echo decides from here.
        std::lock_guard<std::recursive_mutex> guard(m_stateLock);
        m_unpublished.erase(std::remove(m_unpublished.begin(), m_unpublished.end(), kind), m_unpublished.end());
    }
    return HandOutToolBytes(bytes, out);
}

bool YOMEditorToolsImpl::_IsUnpublished(int32_t kind)
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    return std::find(m_unpublished.begin(), m_unpublished.end(), kind) != m_unpublished.end();
}

// Tells whether a received value should be applied while this client's own values may still be on
// their way. With A, B and C sent, hearing B drops A and B and answers false; hearing C then
// empties the queue and answers true.
bool YOMEditorToolsImpl::_TakeEcho(int32_t kind, const uint8_t* bytes, uint32_t length)
{
    std::lock_guard<std::mutex> guard(m_sentLock);
    const auto found = m_sent.find(kind);
    // With nothing outstanding, whatever the owner sends is the newest value there is.
    if (found == m_sent.end() || found->second.empty())
        return true;
    std::deque<std::vector<uint8_t>>& sent = found->second;
    const std::vector<uint8_t> heard(bytes, bytes + length);
    // Takes the first match, so if the same value was sent twice the earlier one is used up and
    // the later one still counts as outstanding.
    const auto echo = std::find(sent.begin(), sent.end(), heard);
    // Someone else's value, while one of ours is still to come back. Applying it would make the
    // state jump there and then back again.
    if (echo == sent.end())
        return false;
    // The echo of an older value of ours: the newer one is on its way.
    const bool newest = echo + 1 == sent.end();
    // Older entries go with the one heard, since the echoes come in the order of sending and
    // theirs will not follow any more.
    sent.erase(sent.begin(), echo + 1);
    return newest;
}

void YOMEditorToolsImpl::OnResynced()
{
    // What the owner had not sent back may never have reached it, and its
    // synchronisation was older than that: this process's values go again.
    std::vector<int32_t> kinds;
    {
        // Collects and empties the queues in one step, so that old entries are not mistaken for
        // pending echoes of what is sent next. The owner keeps no such queue, so it sends nothing
        // again here.
        std::lock_guard<std::mutex> guard(m_sentLock);
        for (auto& entry : m_sent)
            if (!entry.second.empty())
            {
                kinds.push_back(entry.first);
                entry.second.clear();
            }
    }
    // Must run after m_sentLock is released: publishing leads to _HandOut, which takes that mutex,
    // and it is not recursive.
    for (int32_t kind : kinds)
        _Publish(kind);
}

// Turns an event of the shared source into bytes for other processes. Only style changes and
// commands can be carried; for others the answer is 0 and a null result.
YOSBOOL YOMEditorToolsImpl::SerializeEvent(YOSEvent* event, YOSData** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    const YOS_EVENT_RECORD* record = event != nullptr ? event->GetData() : nullptr;
    if (record == nullptr)
        return 0;
    // Both id and size are tested before the cast, because the record behind the general header is
    // longer and its extra fields are read next.
    if (record->id == YOM_TOOLS_EVENT_STYLE_CHANGE && record->size >= sizeof(YOM_STYLE_CHANGE_EVENT_RECORD))
    {
        const auto* change = reinterpret_cast<const YOM_STYLE_CHANGE_EVENT_RECORD*>(record);
        YOM_STYLE_VALUES values;
        values.width = change->width;
        values.lineColor = change->lineColor;
        values.lineStyle = change->lineStyle;
        values.arrowStyle = change->arrowStyle;
        values.fillColor = change->fillColor;
        values.transparency = change->transparency;
        return HandOutToolBytes(YOMEncodeStyleChange(change->bits, values), out);
    }
    if (record->id == YOM_TOOLS_EVENT_COMMAND && record->size >= sizeof(YOM_COMMAND_EVENT_RECORD))
    {
        const auto* command = reinterpret_cast<const YOM_COMMAND_EVENT_RECORD*>(record);
        YOM_TOOLS_COMMAND form;
        // The command number travels in the pointer-sized data field of the event record; it is a
        // number and is not followed as an address.
        form.command = static_cast<int32_t>(reinterpret_cast<uintptr_t>(record->data));
        // Recorded separately so that the receiver can tell a command without text from one with
        // an empty text.
        form.hasText = command->text != nullptr;
        if (form.hasText)
            form.text = command->text->GetBuffer();
        return HandOutToolBytes(YOMEncodeCommand(form), out);
    }
    return 0;
}

// The way back from SerializeEvent: applies or announces the received content here and also
// returns an event built from it. Bytes of unknown kind or that fail to decode give 0 and a null
// result.
YOSBOOL YOMEditorToolsImpl::DeserializeEvent(const uint8_t* bytes, uint32_t length, YOSEvent** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    uint32_t kind = 0;
    if (!YOMEventFormKind(bytes, length, &kind))
        return 0;
    if (kind == YOM_TOOLS_EVENT_STYLE_CHANGE)
    {
        YOM_EDITOR_STYLE_DATA change;
        if (!YOMDecodeStyleChange(bytes, length, &change))
            return 0;
        {
            // The scope covers just the setters and keeps them from sending the change out again.
            // A mask of 0x21 sets width and transparency; other values in the record are left
            // alone.
            Applying applying(this);
            const YOM_STYLE_VALUES& v = change.values;
            if ((change.mask & 0x1) != 0)
                SetStyleLineWidth(v.width);
            if ((change.mask & 0x2) != 0)
                SetStyleLineColor(v.lineColor);
            if ((change.mask & 0x4) != 0)
                SetStyleLineStyle(v.lineStyle);
            if ((change.mask & 0x8) != 0)
                SetStyleArrowStyle(v.arrowStyle);
            if ((change.mask & 0x10) != 0)
                SetStyleFillColor(v.fillColor);
            if ((change.mask & 0x20) != 0)
                SetStyleTransparency(v.transparency);
        }
        // Rebuilt from what was received and not from the held style, so the returned event shows
        // the sender's bits and values even where nothing changed here.
        YOM_STYLE_CHANGE_EVENT_RECORD record = {};
        record.bits = change.mask;
        record.width = change.values.width;
        record.lineColor = change.values.lineColor;
        record.lineStyle = change.values.lineStyle;
        record.arrowStyle = change.values.arrowStyle;
        record.fillColor = change.values.fillColor;
        record.transparency = change.values.transparency;
        return MakeStyleChangeEvent(nullptr, record, out);
    }
    if (kind == YOM_TOOLS_EVENT_COMMAND)
    {
        YOM_TOOLS_COMMAND command;
        if (!YOMDecodeCommand(bytes, length, &command))
            return 0;
        // This is where local listeners hear of a command.
        PostCommandEvent(m_source, static_cast<uint32_t>(command.command), command.text.c_str());
        // The returned event gets a null text when the command had none, keeping the difference
        // that hasText carried.
        return MakeToolsCommandEvent(nullptr, command.command, command.hasText ? command.text.c_str() : nullptr,
                                     out);
    }
    return 0;
}
