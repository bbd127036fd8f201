// The receiving half: a received message becomes detached objects of the
// model and the document event that names them, posted on the target.
#include <cmath>
#include <vector>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKUtils.h"
#include "YMPDocumentSynchronizer.h"
#include "YMPSyncSupport.h"
#include "YOSIO.h"
#include "YOSIds.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMFacets.h"
#include "yom/YOMInteraction.h"

namespace
{
// Holds what a posted event names until its last holder lets it go.
class YMPPostedValues final : public YOSEventTriggerCallback
{
public:
    // Null entries are skipped, so a caller may list a value that could not be found, such as a
    // parent missing from the document.
    explicit YMPPostedValues(std::initializer_list<YOSInterface*> values)
    {
        for (YOSInterface* value : values)
            if (value != nullptr)
                m_values.emplace_back(value);
    }
    // Deleting the holder destroys the vector and with it drops each reference taken in the
    // constructor. The object must therefore be made with new, and nothing may touch it after this
    // call.
    void OnTrigger() override { delete this; }

private:
    std::vector<YDKPtr<YOSInterface>> m_values;
};

// Gates the coordinates taken from a message. The limit is inclusive for both signs; NaN and
// infinities fail.
bool Sound(float value)
{
    return std::isfinite(value) && std::fabs(value) <= YMP_SYNC_GEOMETRY_LIMIT;
}

// Styles 1 to 4 pass through and the rest become 0. The range is tested while the value is still
// signed, so -1 gives 0 instead of turning into a huge unsigned number.
uint32_t KeptLineStyle(int16_t style)
{
    return style >= 1 && style <= 4 ? uint32_t(style) : 0;
}

uint32_t KeptLineEnds(int16_t caps)
{
    return caps >= 1 && caps <= 3 ? uint32_t(caps) : 0;
}

// The result is empty when the object factory is not bound or makes no list, so callers test it
// before adding members.
YDKPtr<YOSList> NewList()
{
    YDKPtr<YOSList> list;
    if (!g_oObjectFactory.IsNull())
        g_oObjectFactory->CreateList(&list);
    return list;
}

// PNG bytes as a picture; none when they do not decode.
YDKPtr<YGSImage> DecodePicture(const uint8_t* bytes, int32_t length)
{
    YDKPtr<YGSImage> image;
    YDKPtr<YOSIO> memory;
    YDKPtr<YGSBitmapImage> bitmap;
    uint32_t written = 0;
    // The order of this chain matters: each step relies on the ones before it, and the first
    // failure ends it with an empty image. The length is known to be positive before it is cast to
    // unsigned, a short write counts as failure, and the stream is rewound because writing leaves
    // the position behind the last byte, where the loader would find nothing to read.
    if (bytes == nullptr || length <= 0 || g_oIOFactory.IsNull() || g_oGraphicsFactory.IsNull() ||
        !g_oIOFactory->CreateMemoryIO(&memory) || memory.IsNull() || !memory->Open(nullptr, 7) ||
        !memory->Write(bytes, 1, uint32_t(length), &written) || written != uint32_t(length) ||
        !memory->SetPosition(0) || !g_oGraphicsFactory->LoadImage(memory, L"image/png", &bitmap) ||
        bitmap.IsNull())
        return image;
    image.Assign(bitmap.Get());
    return image;
}

// The model makes no picture object without an image: one that arrives
// without a picture (a placeholder, or bytes that do not decode) shows a
// single transparent pixel instead.
YDKPtr<YGSImage> PlaceholderPicture()
{
    YDKPtr<YGSImage> image;
    YDKPtr<YGSBitmapImage> bitmap;
    if (!g_oGraphicsFactory.IsNull() && g_oGraphicsFactory->CreateBitmapImageFromData(1, 1, nullptr, &bitmap) &&
        !bitmap.IsNull())
        image.Assign(bitmap.Get());
    return image;
}
} // namespace

// Finds an object that already lives in the document, unlike the detached ones built from
// elements. The kind must match as well as the id: a page's id sent as a layer's gives nothing.
YDKPtr<YOMObject> YMPDocumentSynchronizer::_SharedObject(const std::string& uuid, uint32_t kind)
{
    YDKPtr<YOMObject> found;
    if (m_document.IsNull() || uuid.empty())
        return found;
    const std::wstring text = YDKFromUTF8(uuid.c_str());
    if (kind == YOM_OBJECT_DOCUMENT)
    {
        // The document is not looked up among its own children; its id text is compared directly,
        // and a different id gives an empty result.
        if (YMPSyncIdText(m_document) == uuid)
            found.Assign(m_document.Get());
        return found;
    }
    const uint32_t id = m_document->FindObjectByIdText(text.c_str());
    // FindChild may already have filled the pointer when the kind turns out wrong, so it has to be
    // cleared before returning.
    if (id == 0 || !m_document->FindChild(id, &found) || found.IsNull() || found->GetType() != kind)
        found = nullptr;
    return found;
}

// Turns one element into a model object, calling itself for the members of groups and selections.
// An empty result means the element was refused or makes nothing, and callers must check for it. A
// level equal to the nesting limit is still built, one deeper is not, which bounds the recursion
// on nested input.
YDKPtr<YOMObject> YMPDocumentSynchronizer::CreateObjectFromElement(const YMPObjectTypeElementPtr& typed,
                                                                   int32_t kind, int level)
{
    YDKPtr<YOMObject> made;
    YMPObjectElement* element = dynamic_cast<YMPObjectElement*>(typed.get());
    if (element == nullptr || m_factory.IsNull() || level > YMP_MAX_OBJECT_NESTING)
        return made;
    const float x1 = element->GetX(), y1 = element->GetY();
    // The far corner is computed first and then checked itself, since two acceptable numbers can
    // add up to one beyond the limit. With x 10 and width 190 it lies at 200. A negative width is
    // not refused: x 200 and width -50 give 150.
    const float x2 = x1 + element->GetWidth(), y2 = y1 + element->GetHeight();
    const float theta = element->GetTheta();
    if (!Sound(x1) || !Sound(y1) || !Sound(x2) || !Sound(y2) || !std::isfinite(theta))
        return made;
    const std::wstring text = YDKFromUTF8(element->GetUUID().c_str());
    // This points into the string above, which must stay alive until the factory calls below are
    // done.
    const wchar_t* id = text.empty() ? nullptr : text.c_str();
    // Only an added object is built from the element's own properties. For the other kinds of
    // message a placeholder with the id, box and fixed looks is enough to name the object.
    const bool full = kind == YMP_SYNC_OBJECT_ADDED;
    // Placeholders, and anything made without points, get the two corners.
    const std::vector<YOSPOINT> corners = {YOSPOINT{x1, y1}, YOSPOINT{x2, y2}};
    // One coordinate out of range rejects the whole list, and the caller then makes no object. On
    // failure the output may be partly filled and must not be used.
    auto pointsOf = [&](const YMPPointList& list, std::vector<YOSPOINT>& points) {
        points.clear();
        for (const YMPPoint& p : list)
        {
            if (!Sound(p.X) || !Sound(p.Y))
                return false;
            points.push_back(YOSPOINT{p.X, p.Y});
        }
        if (points.empty())
            points = corners;
        return true;
    };
    std::vector<YOSPOINT> points;
    switch (element->GetObjectType())
    {
    case YMP_OBJECT_LINE:
    {
        const YMPLineObjectElement* line = dynamic_cast<const YMPLineObjectElement*>(element);
        // The type code and the element's class are separate facts, so the cast can fail. A
        // placeholder never reads the typed element and can do without it, which is why the test
        // applies to full objects only.
        if (full && line == nullptr)
            break;
        if (full)
            m_factory->CreateLine(id, x1, y1, x2, y2, line->GetLineWidth(), line->GetLineColor(),
                                  KeptLineStyle(line->GetLineStyle()), KeptLineEnds(line->GetLineCaps()),
                                  line->GetTransparency() & 0xFF, &made);
        else
            m_factory->CreateLine(id, x1, y1, x2, y2, 1.0f, 0xFF000000u, 0, 0, 255, &made);
        break;
    }
    case YMP_OBJECT_RECTANGLE:
    case YMP_OBJECT_ELLIPSE:
    case YMP_OBJECT_POLYGON:
    {
        const YMPShapesObjectElement* shape = dynamic_cast<const YMPShapesObjectElement*>(element);
        if (full && shape == nullptr)
            break;
        const float width = full ? shape->GetLineWidth() : 1.0f;
        const uint32_t color = full ? shape->GetLineColor() : 0xFF000000u;
        const uint32_t style = full ? KeptLineStyle(shape->GetLineStyle()) : 0;
        const uint32_t fill = full ? shape->GetFillColor() : 0;
        // Only the low byte is kept as alpha, so 0x1FF becomes 255.
        const uint32_t alpha = full ? (shape->GetTransparency() & 0xFF) : 255;
        if (element->GetObjectType() == YMP_OBJECT_RECTANGLE)
            m_factory->CreateRectangle(id, x1, y1, x2, y2, theta, width, color, style, fill, alpha, &made);
        else if (element->GetObjectType() == YMP_OBJECT_ELLIPSE)
            m_factory->CreateEllipse(id, x1, y1, x2, y2, theta, width, color, style, fill, alpha, &made);
        else if (pointsOf(full ? shape->GetPoints() : YMPPointList(), points))
            m_factory->CreatePolygon(id, x1, y1, x2, y2, theta, points.data(), uint32_t(points.size()), width,
                                     color, style, fill, alpha, &made);
        break;
    }
    case YMP_OBJECT_TEXT:
        m_factory->CreateText(id, x1, y1, x2, y2, theta, 1.0f, 0xFF000000u, 0, 0, 255, L"", &made);
        break;
    case YMP_OBJECT_IMAGE:
    {
        const YMPImageObjectElement* picture = dynamic_cast<const YMPImageObjectElement*>(element);
        if (full && picture == nullptr)
            break;
        YDKPtr<YGSImage> image;
        int32_t length = 0;
        if (full)
        {
            const uint8_t* bytes = picture->GetImageData(length);
            image = DecodePicture(bytes, length);
        }
        if (image.IsNull())
            image = PlaceholderPicture();
        // CreateImage takes no alpha here, so transparency is set afterwards, and only once an
        // object is known to exist.
        if (m_factory->CreateImage(id, x1, y1, x2, y2, theta, image, &made) && !made.IsNull())
            made->SetTransparency(full ? (picture->GetTransparency() & 0xFF) : 255);
        break;
    }
    case YMP_OBJECT_STROKE:
    {
        const YMPStrokeObjectElement* stroke = dynamic_cast<const YMPStrokeObjectElement*>(element);
        if (full && stroke == nullptr)
            break;
        if (!pointsOf(full ? stroke->GetPoints() : YMPPointList(), points))
            break;
        // Placeholders leave here too, because the steps below read the typed element, which may
        // be null for them.
        if (!m_factory->CreateStroke(id, x1, y1, x2, y2, theta, points.data(), uint32_t(points.size()),
                                     full ? stroke->GetLineWidth() : 1.0f, full ? stroke->GetLineColor() : 0xFF000000u,
                                     0, YOM_COLOR_NONE, full ? (stroke->GetTransparency() & 0xFF) : 255, &made) ||
            made.IsNull() || !full)
            break;
        const std::vector<uint32_t> times = stroke->GetTimes();
        // SetPoints gets a single count for both arrays, so the times are used only when there is
        // one for each point. Three points with five times keep the points and drop the times.
        if (!times.empty() && times.size() == points.size())
            made->SetPoints(points.data(), uint32_t(points.size()), times.data());
        if (stroke->GetStyle() == 1)
            made->SetAuxValues(YOM_STROKE_BRUSH, 0);
        break;
    }
    case YMP_OBJECT_GROUP:
    {
        const YMPGroupObjectElement* group = dynamic_cast<const YMPGroupObjectElement*>(element);
        YDKPtr<YOSList> members = NewList();
        if ((full && group == nullptr) || members.IsNull())
            break;
        // A placeholder group keeps an empty member list. In a full group, members that cannot be
        // built are left out and the group is still made.
        if (full)
            for (const YMPObjectElementPtr& member : group->GetChildren())
                if (YDKPtr<YOMObject> object = CreateObjectFromElement(member, YMP_SYNC_OBJECT_ADDED, level + 1))
                    members->AddTail(object);
        m_factory->CreateGroup(id, x1, y1, x2, y2, theta, members, &made);
        break;
    }
    case YMP_OBJECT_LAYER:
        // The layer is the document's own, found by id, not a new object. The element's box must
        // still have passed the checks above.
        made = _SharedObject(element->GetUUID(), YOM_OBJECT_LAYER);
        break;
    case YMP_OBJECT_SELECTION:
    case YMP_OBJECT_SELECTION_GROUP:
    {
        YDKPtr<YOSList> members = NewList();
        if (members.IsNull())
            break;
        // Members are built with the selection kind, so they are placeholders that say which
        // objects are selected, not how they look.
        if (kind == YMP_SYNC_SELECTION)
        {
            // A selection group nested in a selection arrives as a plain
            // element: it carries no members and makes nothing.
            const YMPGroupObjectElement* group = dynamic_cast<const YMPGroupObjectElement*>(element);
            if (group == nullptr)
                break;
            for (const YMPObjectElementPtr& member : group->GetChildren())
                if (YDKPtr<YOMObject> object = CreateObjectFromElement(member, YMP_SYNC_SELECTION, level + 1))
                    members->AddTail(object);
            m_factory->CreateGroup(id, x1, y1, x2, y2, theta, members, &made);
        }
        else if (element->GetObjectType() == YMP_OBJECT_SELECTION_GROUP)
            m_factory->CreateStrokeCollection(id, members, &made);
        break;
    }
    default:
        // Multimedia, pages, documents and unknown codes make nothing.
        break;
    }
    return made;
}

bool YMPDocumentSynchronizer::_MetadataAllowed(const YMPTabletSyncDataMsg& message, const std::wstring& key)
{
    // This call is made for the length alone; the bytes are fetched again when the value is
    // applied.
    int32_t length = 0;
    message.GetMetadataObject(length);
    // The negative test must precede the cast to size_t, which would turn -1 into an enormous
    // size. Key and value may be exactly as long as their limits.
    if (key.empty() || key.size() > YMP_SYNC_MAX_METADATA_KEY || length < 0 ||
        size_t(length) > YMP_SYNC_MAX_METADATA_VALUE)
        return false;
    // A link, a question or an animation list of the teacher's object is
    // not a device's to replace.
    const YMPObjectElement* element = dynamic_cast<const YMPObjectElement*>(message.GetElement().get());
    // With no local object or no value under the key there is nothing to protect, so the change is
    // allowed.
    if (element == nullptr || m_document.IsNull() || element->GetUUID().empty())
        return true;
    const std::wstring text = YDKFromUTF8(element->GetUUID().c_str());
    const uint32_t id = m_document->FindObjectByIdText(text.c_str());
    YDKPtr<YOMObject> local;
    YDKPtr<YOSObject> value;
    if (id == 0 || !m_document->FindChild(id, &local) || local.IsNull() || !local->GetMetadata(key.c_str(), &value) ||
        value.IsNull())
        return true;
    YDKPtr<YOSData> data;
    // An existing value may be replaced only if it is plain data. A value of another type is
    // refused.
    return value->QueryInterface(IID_YOSData, reinterpret_cast<void**>(&data)) && !data.IsNull();
}

// Values 2 and 3 have their own flags because zero is a real value: an index of 0 must still be
// marked as present. The record stores bare pointers, so each object or string it names has to be
// listed in held as well.
void YMPDocumentSynchronizer::_Post(YOSEventSource* target, uint32_t what, YOMObject* value1, void* value2,
                                    bool has2, uintptr_t value3, bool has3, std::initializer_list<YOSInterface*> held)
{
    if (target == nullptr)
        return;
    YOM_DOCUMENT_EVENT_RECORD record{};
    record.header.size = sizeof(record);
    // The event number is split into its upper part and low byte: 0x1234 becomes 0x12 and 0x34.
    record.header.id = YOSMakeEventId(m_nObjectType, what >> 8, what & 0xFF);
    record.header.sender = target;
    record.header.senderAccessor = &YOSEventValueAccessor;
    record.header.data = value1;
    record.header.dataAccessor = &YOSEventValueAccessor;
    if (has2)
    {
        record.value2 = value2;
        record.accessor2 = &YOSEventValueAccessor;
    }
    if (has3)
    {
        record.value3 = reinterpret_cast<void*>(value3);
        record.accessor3 = &YOSEventValueAccessor;
    }
    // The event owns the values' holder; the kit runs it at once when no
    // event can be made.
    YDKPostEventRecord(target, &record.header, new YMPPostedValues(held));
}

// Returns true in every case, also when a message is ignored or its object cannot be built, so the
// result does not tell whether an event was posted.
bool YMPDocumentSynchronizer::ApplySyncData(const YMPTabletSyncDataMsgPtr& message, YOSEventSource* target)
{
    if (!message || !message->GetElement() || target == nullptr)
        return true;
    const int32_t type = message->GetEventType();
    switch (type)
    {
    case YMP_SYNC_SHAPE_CHANGE:
        // The posted object is a placeholder carrying the new box; a polygon or stroke in it has
        // just the two corners as points.
        if (YDKPtr<YOMObject> object = CreateObjectFromElement(message->GetElement(), type))
            _Post(target, YOM_EVENT_OBJECT_CHANGED, object, nullptr, false, 0, false, {object.Get()});
        break;
    case YMP_SYNC_METADATA_CHANGE:
    {
        const std::wstring key = YDKFromUTF8(message->GetMetadataName().c_str());
        // Checked before anything is built, so a refused key posts no event.
        if (!_MetadataAllowed(*message, key))
            break;
        YDKPtr<YOMObject> object = CreateObjectFromElement(message->GetElement(), type);
        // The event carries the key as a bare pointer to text. The local key ends with this block,
        // so the text is copied into a counted string that the event's holder keeps alive.
        YDKPtr<YOSString> name;
        if (object.IsNull() || g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateString(key.c_str(), &name) ||
            name.IsNull())
            break;
        int32_t length = 0;
        const uint8_t* bytes = message->GetMetadataObject(length);
        // An empty value still posts the event, with the key named but nothing set under it on the
        // object.
        if (bytes != nullptr && length > 0)
        {
            YDKPtr<YOSData> data;
            if (g_oObjectFactory->CreateData(bytes, uint32_t(length), 1, &data) && !data.IsNull())
                object->SetMetadata(key.c_str(), data, 0);
        }
        _Post(target, YOM_EVENT_METADATA_CHANGED, object, const_cast<wchar_t*>(name->GetBuffer()), true, 0, false,
              {object.Get(), name.Get()});
        break;
    }
    case YMP_SYNC_OBJECT_ADDED:
    case YMP_SYNC_OBJECT_REMOVED:
    {
        YDKPtr<YOMObject> object = CreateObjectFromElement(message->GetElement(), type);
        if (object.IsNull())
            break;
        const int32_t parentType = message->GetParentObjectType();
        // The parent stays empty for another parent type or an id the document does not know. The
        // event is posted all the same, with a null first value.
        YDKPtr<YOMObject> parent;
        if (parentType == YMP_OBJECT_LAYER)
            parent = _SharedObject(message->GetParentUUID(), YOM_OBJECT_LAYER);
        else if (parentType == YMP_OBJECT_PAGE)
            parent = _SharedObject(message->GetParentUUID(), YOM_OBJECT_PAGE);
        else if (parentType == YMP_OBJECT_DOCUMENT)
            parent = _SharedObject(message->GetParentUUID(), YOM_OBJECT_DOCUMENT);
        // Value 1 is the parent, value 2 the child and value 3 the index. Whoever reads the event
        // relies on this order.
        _Post(target, type == YMP_SYNC_OBJECT_ADDED ? YOM_EVENT_CHILD_ADDED : YOM_EVENT_CHILD_REMOVED, parent, object,
              true, message->GetIndex(), true, {parent.Get(), object.Get()});
        break;
    }
    case YMP_SYNC_ANIMATION_STARTED:
        // The index travels in the pointer-sized second value as a plain number, so 3 is stored as
        // the pointer value 3. It must not be dereferenced and is not listed among the held
        // values.
        if (YDKPtr<YOMObject> object = CreateObjectFromElement(message->GetElement(), type))
            _Post(target, YOM_EVENT_ANIMATION_STARTED, object, reinterpret_cast<void*>(uintptr_t(message->GetIndex())),
                  true, 0, false, {object.Get()});
        break;
    case YMP_SYNC_SELECTION:
        // Value 1 is the group of placeholders for the selected objects, and value 2 again a
        // number.
        if (YDKPtr<YOMObject> object = CreateObjectFromElement(message->GetElement(), type))
            _Post(target, YOM_EVENT_SELECTION_SYNC, object, reinterpret_cast<void*>(uintptr_t(message->GetIndex())),
                  true, 0, false, {object.Get()});
        break;
    default:
        break;
    }
    return true;
}
