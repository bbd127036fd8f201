#include "YCSDeviceRecords.h"

#include <cstring>
#include <cwchar>
#include <vector>

#include "YDKGlobals.h"
#include "YOSRegistry.h"
#include "YOSSystem.h"

const wchar_t* const YCS_RECORD_VIRTUAL = L"Virtual";
const wchar_t* const YCS_RECORD_SIMPLE = L"Simple";

namespace ycsrecords
{
const wchar_t* const kParentValues[] = {L"ProductID", L"DeviceID", L"NetID", L"Relationship", L"Transform"};

std::wstring PartName(uint32_t index)
{
    wchar_t name[32];
    std::swprintf(name, 32, L"%ls-%d", L"Shape", static_cast<int>(index));
    return name;
}

bool GetUInt(YDKRegistryKey& key, const wchar_t* name, uint32_t& value)
{
    return YCSGetBytes(key, name, &value, sizeof(value));
}

bool WriteShape(YDKRegistryKey& folder, YOSShape* shape, uint32_t depth);

bool WriteParts(YDKRegistryKey& folder, YOSComplexShape* complex, uint32_t depth)
{
    YDKPtr<YOSArray> parts;
    if (!complex->GetShapes(&parts) || parts.IsNull())
        return folder.SetUInt(L"Size", 0);
    const uint32_t count = parts->GetCount();
    bool ok = folder.SetUInt(L"Size", count);
    for (uint32_t i = 0; i < count; ++i)
    {
        YOSInterface* element = nullptr;
        YDKPtr<YOSShape> part;
        if (!parts->GetAt(i, &element) || element == nullptr ||
            !element->QueryInterface(IID_YOSShape, part.Receive()))
            continue;
        YDKRegistryKey sub = folder.GetSubKey(PartName(i).c_str(), true);
        ok = !sub.IsNull() && WriteShape(sub, part, depth + 1) && ok;
    }
    return ok;
}

bool WriteShape(YDKRegistryKey& folder, YOSShape* shape, uint32_t depth)
{
    const uint32_t type = shape->GetShapeType();
    bool ok = folder.SetUInt(L"Type", type);
    switch (type)
    {
    case YOS_SHAPE_RECTANGLE:
    case YOS_SHAPE_ELLIPSE:
    {
        YOSRECT rect = {};
        YDKPtr<YOSRectShape> rectangle;
        YDKPtr<YOSEllipticShape> ellipse;
        if (shape->QueryInterface(IID_YOSRectShape, rectangle.Receive()))
            rect = rectangle->GetRect();
        else if (shape->QueryInterface(IID_YOSEllipticShape, ellipse.Receive()))
            rect = ellipse->GetRect();
        ok = YCSSetBytes(folder, L"Rect", &rect, sizeof(rect)) && ok;
        break;
    }
    case YOS_SHAPE_POLYGON:
    {
        YDKPtr<YOSPolygonShape> polygon;
        std::vector<YOSPOINT> points;
        if (shape->QueryInterface(IID_YOSPolygonShape, polygon.Receive()))
        {
            points.resize(polygon->GetPoints(nullptr, 0, 0));
            if (!points.empty())
                points.resize(polygon->GetPoints(points.data(), static_cast<uint32_t>(points.size()), 0));
        }
        ok = folder.SetUInt(L"Size", static_cast<uint32_t>(points.size())) && ok;
        ok = YCSSetBytes(folder, L"Points", points.data(), static_cast<uint32_t>(points.size() * sizeof(YOSPOINT))) &&
             ok;
        break;
    }
    case YOS_SHAPE_COMPLEX:
    {
        YDKPtr<YOSComplexShape> complex;
        if (shape->QueryInterface(IID_YOSComplexShape, complex.Receive()))
            ok = WriteParts(folder, complex, depth) && ok;
        break;
    }
    default:
        break;
    }
    YDKPtr<YOSTransform> transform;
    shape->GetTransform(&transform);
    return YCSSetTransform(folder, L"Transform", transform) && ok;
}

YDKPtr<YOSShape> ReadRectangle(YDKRegistryKey& folder, uint32_t type)
{
    YDKPtr<YOSShape> shape;
    YOSRECT rect = {};
    if (!YCSGetBytes(folder, L"Rect", &rect, sizeof(rect)))
        return shape;
    if (type == YOS_SHAPE_RECTANGLE)
    {
        YDKPtr<YOSRectShape> rectangle;
        g_oGeometryFactory->CreateRectShape(rect.left, rect.top, rect.right, rect.bottom, nullptr, &rectangle);
        shape.Assign(rectangle);
    }
    else
    {
        YDKPtr<YOSEllipticShape> ellipse;
        g_oGeometryFactory->CreateEllipticShape(rect.left, rect.top, rect.right, rect.bottom, nullptr, &ellipse);
        shape.Assign(ellipse);
    }
    return shape;
}

YDKPtr<YOSShape> ReadPolygon(YDKRegistryKey& folder)
{
    YDKPtr<YOSShape> shape;
    uint32_t size = 0;
    YDKPtr<YOSData> data;
    if (!GetUInt(folder, L"Size", size) || !folder.GetData(L"Points", &data))
        return shape;
    if (uint64_t(data->GetSize()) != uint64_t(size) * sizeof(YOSPOINT))
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Polygon record of %u points holds %u bytes: no shape\n", size,
                data->GetSize());
        return shape;
    }
    uint32_t count = size;
    if (count > YCS_RECORD_MAX_POINTS)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Polygon record of %u points: the first %u read\n", size,
                YCS_RECORD_MAX_POINTS);
        count = YCS_RECORD_MAX_POINTS;
    }
    std::vector<YOSPOINT> points(count);
    if (count != 0)
        std::memcpy(points.data(), data->GetData(), count * sizeof(YOSPOINT));
    YDKPtr<YOSPolygonShape> polygon;
    g_oGeometryFactory->CreatePolygonShape(points.data(), count, nullptr, &polygon);
    shape.Assign(polygon);
    return shape;
}

YDKPtr<YOSShape> ReadComplex(YDKRegistryKey& folder, uint32_t depth)
{
    YDKPtr<YOSShape> shape;
    uint32_t size = 0;
    if (!GetUInt(folder, L"Size", size) || g_oObjectFactory.IsNull())
        return shape;
    uint32_t count = size;
    if (count > YCS_RECORD_MAX_PARTS)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Complex shape record of %u parts: the first %u read\n", size,
                YCS_RECORD_MAX_PARTS);
        count = YCS_RECORD_MAX_PARTS;
    }
    if (count != 0 && depth >= YCS_RECORD_MAX_DEPTH)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Shape record nested deeper than %u levels: its parts skipped\n",
                YCS_RECORD_MAX_DEPTH);
        count = 0;
    }
    YDKPtr<YOSArray> parts;
    g_oObjectFactory->CreateArray(&parts);
    for (uint32_t i = 0; i < count && !parts.IsNull(); ++i)
    {
        YDKRegistryKey sub = folder.GetSubKey(PartName(i).c_str(), false);
        if (sub.IsNull())
            continue;
        YDKPtr<YOSShape> part = YCSReadShapeRecord(sub, depth + 1);
        if (!part.IsNull())
            parts->Add(part);
    }
    YDKPtr<YOSComplexShape> complex;
    g_oGeometryFactory->CreateComplexShape(parts, nullptr, &complex);
    shape.Assign(complex);
    return shape;
}
} // namespace ycsrecords

std::wstring YCSDeviceRecordKey(uint32_t deviceId, uint32_t netId)
{
    wchar_t key[32];
    std::swprintf(key, 32, L"0x%08X-0x%08X", deviceId, netId);
    return key;
}

YDKRegistryKey YCSOpenGlobalFolder(const std::vector<std::wstring>& levels, bool create)
{
    YDKRegistryKey key;
    for (const std::wstring& level : levels)
    {
        if (key.IsNull())
            key = YDKRegistryKey(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM, level.c_str(), create);
        else if (!key.OpenSubKey(level.c_str(), create))
            return YDKRegistryKey();
        if (key.IsNull())
            return key;
    }
    return key;
}

YDKRegistryKey YCSOpenDeviceRoot(bool create)
{
    return YCSOpenGlobalFolder({L"YCS", L"Device"}, create);
}

YDKRegistryKey YCSOpenDeviceRecord(const wchar_t* folder, const std::wstring& key, bool create)
{
    return YCSOpenGlobalFolder({L"YCS", L"Device", folder, key}, create);
}

void YCSDeleteDeviceRecord(const wchar_t* folder, const std::wstring& key)
{
    YDKRegistryKey records = YCSOpenDeviceRoot(false).GetSubKey(folder, false);
    if (!records.IsNull())
        records.Get()->DeleteFolder(key.c_str(), 1);
}

bool YCSSetBytes(YDKRegistryKey& key, const wchar_t* name, const void* bytes, uint32_t size)
{
    YDKPtr<YOSData> data;
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateData(bytes, size, 1, &data) || data.IsNull())
        return false;
    return key.SetData(name, data);
}

bool YCSGetBytes(YDKRegistryKey& key, const wchar_t* name, void* bytes, uint32_t size)
{
    YDKPtr<YOSData> data;
    if (!key.GetData(name, &data))
        return false;
    if (data->GetSize() != size)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Device record value \"%ls\" of %u bytes, not %u: ignored\n", name,
                data->GetSize(), size);
        return false;
    }
    if (size != 0)
        std::memcpy(bytes, data->GetData(), size);
    return true;
}

bool YCSSetTransform(YDKRegistryKey& key, const wchar_t* name, YOSTransform* transform)
{
    YOSMATRIX matrix = {1, 0, 0, 0, 1, 0};
    if (transform != nullptr)
        transform->GetMatrix(matrix);
    static_assert(sizeof(YOSMATRIX) == 48, "six doubles");
    return YCSSetBytes(key, name, &matrix, sizeof(matrix));
}

bool YCSGetTransform(YDKRegistryKey& key, const wchar_t* name, YDKPtr<YOSTransform>& out)
{
    out.Release();
    YOSMATRIX matrix;
    if (!YCSGetBytes(key, name, &matrix, sizeof(matrix)) || g_oGeometryFactory.IsNull())
        return false;
    return g_oGeometryFactory->CreateFromMatrix(matrix, &out) && !out.IsNull();
}

bool YCSWriteShapeFolder(YDKRegistryKey& record, const wchar_t* name, YOSShape* shape)
{
    if (record.IsNull() || shape == nullptr)
        return false;
    // Devices save on every change event: a shape already stored as it is
    // is left alone, since a rewrite costs a disk sync per value.
    YDKPtr<YOSShape> stored = YCSReadShapeFolder(record, name);
    if (!stored.IsNull() && stored->Compare(shape) == 0)
        return true;
    // Parts and values of an older shape must not survive beside the new one.
    record.Get()->DeleteFolder(name, 1);
    YDKRegistryKey folder = record.GetSubKey(name, true);
    return !folder.IsNull() && ycsrecords::WriteShape(folder, shape, 1);
}

YDKPtr<YOSShape> YCSReadShapeRecord(YDKRegistryKey& folder, uint32_t depth)
{
    YDKPtr<YOSShape> shape;
    uint32_t type = 0;
    if (folder.IsNull() || g_oGeometryFactory.IsNull() || !ycsrecords::GetUInt(folder, L"Type", type))
        return shape;
    switch (type)
    {
    case YOS_SHAPE_RECTANGLE:
    case YOS_SHAPE_ELLIPSE:
        shape = ycsrecords::ReadRectangle(folder, type);
        break;
    case YOS_SHAPE_POLYGON:
        shape = ycsrecords::ReadPolygon(folder);
        break;
    case YOS_SHAPE_COMPLEX:
        shape = ycsrecords::ReadComplex(folder, depth);
        break;
    default:
        break;
    }
    YDKPtr<YOSTransform> transform;
    if (!shape.IsNull() && YCSGetTransform(folder, L"Transform", transform))
        shape->SetTransform(transform);
    return shape;
}

YDKPtr<YOSShape> YCSReadShapeFolder(YDKRegistryKey& record, const wchar_t* name)
{
    YDKRegistryKey folder = record.GetSubKey(name, false);
    return YCSReadShapeRecord(folder, 1);
}

bool YCSGetText(YDKRegistryKey& key, const wchar_t* name, YDKString& text)
{
    if (key.GetString(name, text.Reset()))
        return true;
    YDKPtr<YOSData> data;
    if (!key.GetData(name, &data))
        return false;
    // An empty text is a text; anything else that does not read is not.
    wchar_t last = 1;
    const uint32_t size = data->GetSize();
    if (size >= sizeof(wchar_t) && size % sizeof(wchar_t) == 0)
        std::memcpy(&last, data->GetData() + size - sizeof(wchar_t), sizeof(wchar_t));
    if (last != 0)
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Device record value \"%ls\" is not a text ending in a zero: ignored\n",
                name);
    return false;
}

bool YCSReadParentLink(YDKRegistryKey& parent, YCS_PARENT_LINK& link)
{
    return ycsrecords::GetUInt(parent, L"ProductID", link.productId) &&
           ycsrecords::GetUInt(parent, L"DeviceID", link.deviceId) &&
           ycsrecords::GetUInt(parent, L"NetID", link.netId) &&
           ycsrecords::GetUInt(parent, L"Relationship", link.relationship) &&
           YCSGetBytes(parent, L"Transform", &link.placement, sizeof(link.placement));
}

bool YCSWriteParentLink(YDKRegistryKey& parent, const YCS_PARENT_LINK& link)
{
    bool ok = parent.SetUInt(L"ProductID", link.productId);
    ok = parent.SetUInt(L"DeviceID", link.deviceId) && ok;
    ok = parent.SetUInt(L"NetID", link.netId) && ok;
    ok = parent.SetUInt(L"Relationship", link.relationship) && ok;
    return YCSSetBytes(parent, L"Transform", &link.placement, sizeof(link.placement)) && ok;
}

bool YCSParentLinkIsGone(YDKRegistryKey& parent)
{
    for (const wchar_t* name : ycsrecords::kParentValues)
    {
        YDKPtr<YOSData> value;
        if (parent.GetData(name, &value))
            return false;
    }
    return true;
}

void YCSRemoveParentLink(YDKRegistryKey& parent)
{
    if (parent.IsNull())
        return;
    for (const wchar_t* name : ycsrecords::kParentValues)
        parent.Get()->RemoveValue(name);
}
