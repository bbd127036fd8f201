// The sending half: document events filtered and turned into sync-data
// messages.
#include "YMPDocumentSynchronizer.h"

#include <vector>

#include <boost/make_shared.hpp>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YOSIO.h"
#include "YOSIds.h"
#include "YOSObject.h"
#include "YMPSyncSupport.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMFacets.h"
#include "yom/YOMInteraction.h"

// Sets up the listener that carries document events to OnEvent. Without an event factory both type
// numbers stay 0 and no listener exists, so nothing is heard even when `listen` is set.
YMPDocumentSynchronizer::YMPDocumentSynchronizer(YOMObjectFactory* factory, YOMDocument* document, bool listen)
    : m_factory(factory), m_document(document)
{
    if (!g_oEventFactory.IsNull())
    {
        m_nObjectType = g_oEventFactory->RegisterEventType(&YOM_EVENT_TYPE_OBJECT);
        m_nQuietType = g_oEventFactory->RegisterEventType(&YOM_EVENT_TYPE_QUIET);
        g_oEventFactory->CreateEventListener(this, 0, &m_listener);
    }
    // The flag records whether the document really accepted the listener, so the destructor
    // removes only what was added and can use m_document without a null check.
    if (listen && !m_document.IsNull() && !m_listener.IsNull())
        m_bListening = m_document->AddListener(m_listener) != 0;
}

YMPDocumentSynchronizer::~YMPDocumentSynchronizer()
{
    // The listener was created with this object as its callback, so it has to leave the document
    // before the members OnEvent uses are torn down.
    if (m_bListening)
        m_document->RemoveListener(m_listener);
    m_listener.Release();
    m_callback = nullptr;
    m_groupMembers.clear();
}

void YMPDocumentSynchronizer::SetSyncDataCallback(const YMPSyncDataCallback& callback)
{
    m_callback = callback;
}

// Compares the whole value, not single bits: code n matches only 1 << (n - 1), so code 3 belongs
// to kind 4, while a kind with two bits set, such as 6, matches nothing and yields
// YMP_OBJECT_UNKNOWN.
int32_t YMPDocumentSynchronizer::TypeCodeOf(uint32_t kind)
{
    // One bit per kind, in the order of the protocol's codes.
    for (int32_t code = YMP_OBJECT_LINE; code <= YMP_OBJECT_SELECTION_GROUP; ++code)
        if (kind == (1u << (code - 1)))
            return code;
    return YMP_OBJECT_UNKNOWN;
}

void YMPDocumentSynchronizer::OnEvent(YOSEvent* event)
{
    // An event before the owner set the callback has nowhere to go.
    if (event == nullptr || !m_callback || !_Passes(event))
        return;
    _Send(event);
}

// Decides which geometry changes are worth a message. During a drag a stroke collection passes at
// once, while a selection or a quiet change is dropped. Outside a drag selections, stroke
// collections and quiet changes are all dropped. Whatever is left must still pass the parent and
// membership tests below.
bool YMPDocumentSynchronizer::_PassesShapeChange(YOMObject* object, bool quiet)
{
    const uint32_t kind = object->GetType();
    if (object->IsDragging())
    {
        if (kind == YOM_OBJECT_SELECTION || quiet)
            return false;
        if (kind == YOM_OBJECT_STROKE_COLLECTION)
            return true;
    }
    else if (kind == YOM_OBJECT_SELECTION || kind == YOM_OBJECT_STROKE_COLLECTION || quiet)
        return false;
    // An object without a parent is not part of the lesson tree, and a child of a group is not
    // reported on its own.
    YDKPtr<YOMObject> parent;
    if (!object->GetParent(&parent) || parent.IsNull() || parent->GetType() == YOM_OBJECT_GROUP)
        return false;
    // Strokes recorded from the last sent selection are held back, as their collection reports its
    // own changes while it is dragged. The set holds whole ids, so it must be compared with
    // GetId() and not with the id text used in messages.
    return !(kind == YOM_OBJECT_STROKE && m_groupMembers.count(object->GetId()) != 0);
}

// Also guards _Send: an event passes only with a non-null value 1, and child events need value 2
// as well, so _Send uses the object without checking it again.
bool YMPDocumentSynchronizer::_Passes(YOSEvent* event)
{
    const YOS_EVENT_ID id = event->GetCode();
    const uint32_t type = YOSEventTypeNumber(id);
    const bool quiet = type == m_nQuietType;
    YOMObject* object = static_cast<YOMObject*>(YOMEventValue(event, 1));
    // The low 16 bits of the code name the event; the registered type number is taken from the
    // same code separately and tells normal events from quiet ones.
    switch (id & 0xFFFFu)
    {
    case YOM_EVENT_ANIMATION_STARTED:
    case YOM_EVENT_SELECTION_SYNC:
        return object != nullptr;
    case YOM_EVENT_METADATA_CHANGED:
        // Only the normal object type counts here, whereas the two cases above accept the event
        // whatever its type number.
        return object != nullptr && type == m_nObjectType;
    case YOM_EVENT_CHILD_ADDED:
    case YOM_EVENT_CHILD_REMOVED:
    {
        // Value 1 is the parent.
        if (object == nullptr || YOMEventValue(event, 2) == nullptr)
            return false;
        const uint32_t kind = object->GetType();
        // Membership changes of selections and stroke collections stay local; the selection event
        // reports their members instead.
        return kind != YOM_OBJECT_SELECTION && kind != YOM_OBJECT_STROKE_COLLECTION && !quiet;
    }
    case YOM_EVENT_OBJECT_CHANGED:
        return object != nullptr && _PassesShapeChange(object, quiet);
    default:
        return false;
    }
}

// Turns an event that passed the filter into at most one message. Each case leaves `message` empty
// when no element can be built, and then the callback is not called.
void YMPDocumentSynchronizer::_Send(YOSEvent* event)
{
    const uint32_t key = event->GetCode() & 0xFFFFu;
    YOMObject* object = static_cast<YOMObject*>(YOMEventValue(event, 1));
    YMPTabletSyncDataMsgPtr message;
    switch (key)
    {
    case YOM_EVENT_OBJECT_CHANGED:
        if (YMPObjectElementPtr element = _BuildElement(object, YMP_SYNC_SHAPE_CHANGE))
            message = boost::make_shared<YMPTabletSyncDataMsg>(YMP_SYNC_SHAPE_CHANGE, element);
        break;
    case YOM_EVENT_METADATA_CHANGED:
    {
        YMPObjectElementPtr element = _BuildElement(object, YMP_SYNC_METADATA_CHANGE);
        const wchar_t* name = static_cast<const wchar_t*>(YOMEventValue(event, 2));
        // Without a key there is nothing the receiver could apply, so the change is dropped.
        if (!element || name == nullptr)
            break;
        uint8_t* bytes = nullptr;
        int32_t length = 0;
        YDKPtr<YOSObject> value;
        YDKPtr<YOSData> data;
        // A missing value, one that is not YOSData and an empty one all end up the same: the
        // message still goes out, with null bytes and length 0. The upper limit keeps the size
        // within the signed 32-bit length.
        if (object->GetMetadata(name, &value) && !value.IsNull() &&
            value->QueryInterface(IID_YOSData, reinterpret_cast<void**>(&data)) && !data.IsNull() &&
            data->GetSize() > 0 && data->GetData() != nullptr && data->GetSize() <= uint32_t(INT32_MAX))
        {
            length = int32_t(data->GetSize());
            // The bytes are copied because `data` and `value` release their references at the end
            // of this case, while the message lives on.
            bytes = new uint8_t[size_t(length)];
            std::copy(data->GetData(), data->GetData() + length, bytes);
        }
        message = boost::make_shared<YMPTabletSyncDataMsg>(YMP_SYNC_METADATA_CHANGE, element, YDKToUTF8(name), bytes,
                                                           length);
        break;
    }
    case YOM_EVENT_ANIMATION_STARTED:
        if (YMPObjectElementPtr element = _BuildElement(object, YMP_SYNC_ANIMATION_STARTED))
            message = boost::make_shared<YMPTabletSyncDataMsg>(
                YMP_SYNC_ANIMATION_STARTED, element, uint32_t(reinterpret_cast<uintptr_t>(YOMEventValue(event, 2))));
        break;
    case YOM_EVENT_CHILD_ADDED:
    case YOM_EVENT_CHILD_REMOVED:
    {
        YOMObject* parent = object;
        YOMObject* child = static_cast<YOMObject*>(YOMEventValue(event, 2));
        const bool added = key == YOM_EVENT_CHILD_ADDED;
        // An added child is described in full so it can be recreated; a removed one needs only its
        // type, id and geometry.
        YMPObjectElementPtr element = _BuildElement(child, added ? YMP_SYNC_OBJECT_ADDED : YMP_SYNC_OBJECT_REMOVED);
        if (!element)
            break;
        const std::string parentId = YMPSyncIdText(parent);
        const uint32_t kind = parent->GetType();
        // Any other parent, a group for instance, is sent as YMP_OBJECT_UNKNOWN together with its
        // id.
        const int32_t parentType = kind == YOM_OBJECT_LAYER    ? YMP_OBJECT_LAYER
                                   : kind == YOM_OBJECT_PAGE     ? YMP_OBJECT_PAGE
                                   : kind == YOM_OBJECT_DOCUMENT ? YMP_OBJECT_DOCUMENT
                                                                 : YMP_OBJECT_UNKNOWN;
        if (added)
        {
            // The position is read now, not taken from the event. If the child is no longer found
            // under the parent, the negative index becomes 0, since the message field is unsigned.
            const int32_t index = parent->IndexOfChild(child);
            message = boost::make_shared<YMPTabletSyncDataMsg>(YMP_SYNC_OBJECT_ADDED, element, parentId, parentType,
                                                               uint32_t(index < 0 ? 0 : index));
        }
        else
            message = boost::make_shared<YMPTabletSyncDataMsg>(YMP_SYNC_OBJECT_REMOVED, element, parentId, parentType);
        break;
    }
    case YOM_EVENT_SELECTION_SYNC:
    {
        // Must come before _BuildElement, which refills the set while it walks the selection. If
        // building fails the set stays empty, so no stroke is held back because of an older
        // selection.
        m_groupMembers.clear();
        if (YMPObjectElementPtr element = _BuildElement(object, YMP_SYNC_SELECTION))
            message = boost::make_shared<YMPTabletSyncDataMsg>(
                YMP_SYNC_SELECTION, element, uint32_t(reinterpret_cast<uintptr_t>(YOMEventValue(event, 2))));
        break;
    }
    default:
        break;
    }
    if (message && m_callback)
        m_callback(message);
}

bool YMPDocumentSynchronizer::_FillGeometry(YOMObject* object, float& x, float& y, float& width, float& height,
                                            float& theta)
{
    YOSPOINT a{}, b{};
    theta = 0;
    YDKPtr<YOMObject> parent;
    bool found = false;
    // For a child of a group the parent is asked first, by the child's id. If it has no answer, or
    // the object has no group above it, the object's own geometry is used.
    if (object->GetParent(&parent) && !parent.IsNull() && parent->GetType() == YOM_OBJECT_GROUP)
        found = parent->GetChildBounds(object->GetId(), &a, &b, &theta) != 0;
    if (!found && !object->GetGeometry(&a, &b, &theta))
        return false;
    x = a.x;
    y = a.y;
    // The two points are opposite corners, so (10, 20) and (110, 70) give a width of 100 and a
    // height of 50.
    width = b.x - a.x;
    height = b.y - a.y;
    return true;
}

namespace
{
// Styles 1 to 4 go out unchanged; 0, 5 and everything above become 0.
int16_t SentLineStyle(uint32_t style)
{
    return style >= 1 && style <= 4 ? int16_t(style) : 0;
}

YMPPointList PointsOf(YOMObject* object)
{
    YMPPointList points;
    const YOSPOINT* source = object->GetPoints();
    // A null point array counts as zero points, whatever count the object reports.
    const uint32_t count = source != nullptr ? object->GetPointCount() : 0;
    points.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        points.push_back(YMPPoint{source[i].x, source[i].y});
    return points;
}

// The picture as PNG bytes, new[]-allocated; null when there is none or it
// cannot be encoded.
uint8_t* EncodePicture(YOMObject* object, int32_t& length)
{
    length = 0;
    YDKPtr<YGSImage> image;
    YDKPtr<YOSIO> memory;
    uint32_t size = 0;
    // The order matters: the stream is opened, filled by Save and rewound before it is measured
    // and read, as reading would otherwise start behind the written data.
    if (!object->GetImage(&image) || image.IsNull() || g_oIOFactory.IsNull() ||
        !g_oIOFactory->CreateMemoryIO(&memory) || memory.IsNull() || !memory->Open(nullptr, 7) ||
        !image->Save(memory, L"image/png") || !memory->SetPosition(0) || !memory->GetSize(&size) || size == 0 ||
        size > uint32_t(INT32_MAX))
        return nullptr;
    uint8_t* bytes = new uint8_t[size];
    uint32_t read = 0;
    // A short read would leave part of the buffer unset, so it is discarded and `length` remains
    // 0.
    if (!memory->Read(bytes, 1, size, &read) || read != size)
    {
        delete[] bytes;
        return nullptr;
    }
    length = int32_t(size);
    return bytes;
}
} // namespace

// Describes an object as a protocol element, calling itself for children. Added objects get style
// and content, selections get their members, and every other combination gets the plain element at
// the end. Null means the object is too deeply nested, has no protocol code or has no geometry.
YMPObjectElementPtr YMPDocumentSynchronizer::_BuildElement(YOMObject* object, int32_t kind, int level)
{
    // The first object is level 1, so YMP_MAX_OBJECT_NESTING is the deepest level still described.
    // A child beyond it is left out while its group is still sent.
    if (object == nullptr || level > YMP_MAX_OBJECT_NESTING)
        return YMPObjectElementPtr();
    const int32_t code = TypeCodeOf(object->GetType());
    float x = 0, y = 0, w = 0, h = 0, theta = 0;
    if (code == YMP_OBJECT_UNKNOWN || !_FillGeometry(object, x, y, w, h, theta))
        return YMPObjectElementPtr();
    const std::string uuid = YMPSyncIdText(object);
    const uint32_t alpha = object->GetTransparency() & 0xFF;
    if (kind == YMP_SYNC_OBJECT_ADDED)
    {
        switch (code)
        {
        case YMP_OBJECT_GROUP:
        {
            boost::shared_ptr<YMPGroupObjectElement> group =
                boost::make_shared<YMPGroupObjectElement>(uuid, x, y, w, h, theta);
            const uint32_t count = object->GetChildCount();
            for (uint32_t i = 0; i < count; ++i)
            {
                YDKPtr<YOMObject> child;
                if (!object->GetChild(i, &child) || child.IsNull())
                    continue;
                // Children are built with the same kind, so those of an added group carry their
                // full style too.
                if (YMPObjectElementPtr element = _BuildElement(child, kind, level + 1))
                    group->AddChild(element);
            }
            return group;
        }
        case YMP_OBJECT_STROKE:
        {
            // Only brush strokes carry times, one per point; for other strokes the list stays
            // empty.
            const bool brush = object->GetAuxValue1() == YOM_STROKE_BRUSH;
            std::vector<uint32_t> times;
            const uint32_t* source = brush ? object->GetTimes() : nullptr;
            if (source != nullptr)
                times.assign(source, source + object->GetPointCount());
            return boost::make_shared<YMPStrokeObjectElement>(uuid, x, y, w, h, theta, PointsOf(object),
                                                              object->GetLineWidth(), object->GetLineColor(), alpha,
                                                              int16_t(brush ? 1 : 0), times);
        }
        case YMP_OBJECT_LINE:
        {
            const uint32_t ends = object->GetLineEnds();
            // Start is bit 1 and end is bit 2, so a line with both ends set sends 3.
            const int16_t caps = int16_t(((ends & YOM_LINE_END_START) ? 1 : 0) | ((ends & YOM_LINE_END_END) ? 2 : 0));
            return boost::make_shared<YMPLineObjectElement>(uuid, x, y, w, h, theta, object->GetLineWidth(),
                                                            object->GetLineColor(),
                                                            SentLineStyle(object->GetLineStyle()),
                                                            object->GetFillColor(), alpha, caps);
        }
        case YMP_OBJECT_RECTANGLE:
        case YMP_OBJECT_ELLIPSE:
        case YMP_OBJECT_POLYGON:
            return boost::make_shared<YMPShapesObjectElement>(
                code, uuid, x, y, w, h, theta, object->GetLineWidth(), object->GetLineColor(),
                SentLineStyle(object->GetLineStyle()), object->GetFillColor(), alpha,
                code == YMP_OBJECT_POLYGON ? PointsOf(object) : YMPPointList());
        case YMP_OBJECT_IMAGE:
        {
            int32_t length = 0;
            // A picture that cannot be encoded still yields an element, with null bytes and length
            // 0, so the receiver learns of the object and its place.
            uint8_t* bytes = EncodePicture(object, length);
            return boost::make_shared<YMPImageObjectElement>(uuid, x, y, w, h, theta, bytes, length, alpha);
        }
        // Kinds without a style of their own here leave the switch and get the plain element
        // below.
        default:
            break;
        }
    }
    else if (kind == YMP_SYNC_SELECTION && (code == YMP_OBJECT_SELECTION || code == YMP_OBJECT_SELECTION_GROUP))
    {
        // The base pointer lets both selection kinds share the loop below. A stroke collection
        // inside a selection comes back through this branch, while ordinary members become plain
        // elements.
        boost::shared_ptr<YMPGroupObjectElement> group;
        if (code == YMP_OBJECT_SELECTION)
            group = boost::make_shared<YMPSelectionObjectElement>(uuid, x, y, w, h, theta);
        else
            group = boost::make_shared<YMPSelectionGroupObjectElement>(uuid, x, y, w, h, theta);
        const uint32_t count = object->GetChildCount();
        for (uint32_t i = 0; i < count; ++i)
        {
            YDKPtr<YOMObject> child;
            if (!object->GetChild(i, &child) || child.IsNull())
                continue;
            YMPObjectElementPtr element = _BuildElement(child, kind, level + 1);
            if (!element)
                continue;
            group->AddChild(element);
            // Only members that were really described are recorded, and only those directly inside
            // a stroke collection; _PassesShapeChange reads this set later.
            if (code == YMP_OBJECT_SELECTION_GROUP)
                m_groupMembers.insert(child->GetId());
        }
        return group;
    }
    return boost::make_shared<YMPObjectElement>(code, uuid, x, y, w, h, theta);
}
