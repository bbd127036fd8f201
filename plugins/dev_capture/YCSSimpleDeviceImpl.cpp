#include "YCSSimpleDeviceImpl.h"

#include <algorithm>
#include <cwchar>

#include "YCSDeviceManagerImpl.h"
#include "YCSDeviceMapping.h"
#include "YCSDeviceRecords.h"
#include "YDKLog.h"
#include "ygs/YGSGraphics.h"

namespace ycssimple
{
const wchar_t* const kStyleFolder = L"Mounting Style";

std::wstring ShapeFolderName(uint32_t index)
{
    wchar_t name[32];
    std::swprintf(name, 32, L"%ls-%d", L"Shape", static_cast<int>(index));
    return name;
}

YDKPtr<YCSMountingStyle> DefaultStyleOf(YCSDeviceClass* deviceClass)
{
    YDKPtr<YCSMountingStyle> style;
    if (deviceClass != nullptr)
        deviceClass->GetDefaultMountingStyle(&style);
    return style;
}

uint32_t ShapeCount(YCSMountingStyle* style)
{
    YDKPtr<YOSArray> shapes;
    if (style == nullptr || !style->GetSurfaceShapes(&shapes) || shapes.IsNull())
        return 0;
    return shapes->GetCount();
}

YDKPtr<YOSShape> ShapeAt(YOSArray* shapes, uint32_t index)
{
    YOSInterface* item = nullptr;
    YDKPtr<YOSShape> shape;
    if (shapes != nullptr && shapes->GetAt(index, &item) && item != nullptr)
        item->QueryInterface(IID_YOSShape, shape.Receive());
    return shape;
}
} // namespace ycssimple

YCSSimpleDeviceImpl::YCSSimpleDeviceImpl(const wchar_t* name, const wchar_t* description, YCSDeviceClass* deviceClass,
                                         YCSMountingStyle* style, uint32_t deviceId, uint32_t netId, uint32_t flags)
    : YCSDeviceBase<YCSSimpleDevice>(name, description, deviceClass, deviceId, netId, flags),
      m_oStyle(YCSCopyOf<YCSMountingStyle>(style))
{
}

YCSSimpleDeviceImpl* YCSSimpleDeviceImpl::Create(const wchar_t* name, const wchar_t* description,
                                                 YCSDeviceClass* deviceClass, uint32_t deviceId, uint32_t netId,
                                                 uint32_t flags)
{
    if (deviceClass == nullptr)
        return nullptr;
    // Without a surface there is nothing to map or clip points to.
    YDKPtr<YCSMountingStyle> style = ycssimple::DefaultStyleOf(deviceClass);
    YDKPtr<YOSShape> shape;
    if (style.IsNull() || ycssimple::ShapeCount(style) == 0 || !style->GetShape(&shape) || shape.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr,
                L"Device class 0x%08X has no default mounting style with a surface shape: device refused\n",
                deviceClass->GetProductID());
        return nullptr;
    }
    YCSSimpleDeviceImpl* device =
        new YCSSimpleDeviceImpl(name, description, deviceClass, style, deviceId, netId, flags);
    if (device->m_oStyle.IsNull())
    {
        device->Release();
        return nullptr;
    }
    wchar_t prefix[16];
    std::swprintf(prefix, 16, L"0x%08X-", deviceClass->GetProductID());
    device->Initialize(device, shape, YCS_RECORD_SIMPLE, prefix);
    device->_ComputeMapping();
    return device;
}

bool YCSSimpleDeviceImpl::HasSelectableShape()
{
    YCSDeviceClass* deviceClass = GetOwnerClass();
    if (deviceClass == nullptr)
        return false;
    if ((deviceClass->GetStyle() & YCS_CLASS_SELECTABLE_SHAPE) != 0)
        return true;
    YDKPtr<YOSArray> styles;
    if (!deviceClass->GetMountingStyles(&styles) || styles.IsNull())
        return false;
    for (uint32_t i = 0; i < styles->GetCount(); ++i)
    {
        YOSInterface* item = nullptr;
        YDKPtr<YCSMountingStyle> style;
        if (styles->GetAt(i, &item) && item != nullptr &&
            item->QueryInterface(IID_YCSMountingStyle, style.Receive()) && ycssimple::ShapeCount(style) != 1)
            return true;
    }
    return false;
}

bool YCSSimpleDeviceImpl::_HasSelectableStyle()
{
    YCSDeviceClass* deviceClass = GetOwnerClass();
    if (deviceClass == nullptr)
        return false;
    if ((deviceClass->GetStyle() & YCS_CLASS_SELECTABLE_STYLE) != 0)
        return true;
    YDKPtr<YOSArray> styles;
    return deviceClass->GetMountingStyles(&styles) && !styles.IsNull() && styles->GetCount() != 1;
}

void YCSSimpleDeviceImpl::_ComputeMapping()
{
    YDKPtr<YOSShape> outline;
    YCSDeviceClass* deviceClass = GetOwnerClass();
    if (deviceClass != nullptr)
        deviceClass->GetShape(&outline);
    YCSDeviceLockScope lock(GetLock());
    if (g_oGeometryFactory.IsNull() || m_oStyle.IsNull())
        return;
    SetMapping(YCSComputeMapping(m_oStyle, LockedShape(), outline).Get());
}

YDKPtr<YOSTransform> YCSSimpleDeviceImpl::GetMapping()
{
    YCSDeviceLockScope lock(GetLock());
    return YCSCopyOf<YOSTransform>(LockedMapping());
}

YOSBOOL YCSSimpleDeviceImpl::SetShape(YOSShape* shape)
{
    const YOSBOOL result = YCSDeviceCoreImpl::SetShape(shape);
    _ComputeMapping();
    return result;
}

YOSBOOL YCSSimpleDeviceImpl::SetMountingStyle(YCSMountingStyle* style)
{
    if (style == nullptr)
        return 0;
    YCSPendingEvents pending;
    {
        YCSDeviceLockScope lock(GetLock());
        if (!m_oStyle.IsNull() && m_oStyle->Compare(style) == 0)
            return 1;
        YDKPtr<YCSMountingStyle> copy = YCSCopyOf<YCSMountingStyle>(style);
        if (copy.IsNull())
            return 0;
        m_oStyle = copy;
        pending.Add(this, YCS_DEVICE_CHANGED_MOUNTING_STYLE);
    }
    _ComputeMapping();
    return 1;
}

YOSBOOL YCSSimpleDeviceImpl::GetMountingStyle(YCSMountingStyle** out)
{
    if (out == nullptr)
        return 0;
    YCSDeviceLockScope lock(GetLock());
    *out = YCSCopyOf<YCSMountingStyle>(m_oStyle).Detach();
    return *out != nullptr;
}

void YCSSimpleDeviceImpl::Draw(YGSGraphics* graphics, uint32_t)
{
    YCSDeviceClass* deviceClass = GetOwnerClass();
    if (graphics == nullptr || deviceClass == nullptr)
        return;
    YDKPtr<YOSShape> outline;
    YOSObject* picture = nullptr;
    if (!deviceClass->GetShape(&outline) || outline.IsNull() || !deviceClass->GetDisplayImage(&picture) ||
        picture == nullptr)
        return;
    YDKPtr<YGSImage> image;
    if (!picture->QueryInterface(IID_YGSImage, image.Receive()))
        return;
    YCSDrawDisplayImage(graphics, image, outline->GetBounds(), GetMapping());
}

// ---- records

void YCSSimpleDeviceImpl::SaveRecord(YDKRegistryKey& record)
{
    const bool recorded = !m_oRecordedStyle.IsNull() && !m_oStyle.IsNull() &&
                          m_oRecordedStyle->Compare(m_oStyle) == 0 &&
                          !record.GetSubKey(ycssimple::kStyleFolder, false).IsNull();
    if (_HasSelectableStyle() && !m_oStyle.IsNull() && !recorded)
    {
        // Shapes and the default of an older style must not survive it.
        m_oRecordedStyle = nullptr;
        if (!record.IsNull())
            record.Get()->DeleteFolder(ycssimple::kStyleFolder, 1);
        YDKRegistryKey folder = record.GetSubKey(ycssimple::kStyleFolder, true);
        if (!folder.IsNull())
        {
            YDKString name;
            m_oStyle->GetName(name.Reset());
            folder.SetString(L"Name", name.GetBuffer());
            folder.SetUInt(L"Alignment", m_oStyle->GetAlignment());
            YDKPtr<YOSTransform> transform;
            m_oStyle->GetTransform(&transform);
            YCSSetTransform(folder, L"Transform", transform);
            YDKPtr<YOSArray> shapes;
            m_oStyle->GetSurfaceShapes(&shapes);
            const uint32_t count = shapes.IsNull() ? 0 : shapes->GetCount();
            folder.SetUInt(L"Size", count);
            YDKPtr<YOSShape> current;
            m_oStyle->GetShape(&current);
            for (uint32_t i = 0; i < count; ++i)
            {
                YDKPtr<YOSShape> shape = ycssimple::ShapeAt(shapes, i);
                if (shape.IsNull())
                    continue;
                YCSWriteShapeFolder(folder, ycssimple::ShapeFolderName(i).c_str(), shape);
                if (!current.IsNull() && shape->Compare(current) == 0)
                    folder.SetUInt(L"Default", i);
            }
            const YOSSIZE minimum = m_oStyle->GetMinimumSize();
            const YOSSIZE maximum = m_oStyle->GetMaximumSize();
            YCSSetBytes(folder, L"Minimum Size", &minimum, sizeof(minimum));
            YCSSetBytes(folder, L"Maximum Size", &maximum, sizeof(maximum));
            m_oRecordedStyle = m_oStyle;
        }
    }
    YCSDeviceCoreImpl::SaveRecord(record);
}

void YCSSimpleDeviceImpl::LoadRecord(YDKRegistryKey& record)
{
    YDKRegistryKey folder;
    if (_HasSelectableStyle())
        folder = record.GetSubKey(ycssimple::kStyleFolder, false);
    YDKString name;
    uint32_t alignment = 0;
    uint32_t size = 0;
    YDKPtr<YOSTransform> transform;
    if (!folder.IsNull() && YCSGetText(folder, L"Name", name) &&
        YCSGetBytes(folder, L"Alignment", &alignment, sizeof(alignment)) &&
        YCSGetTransform(folder, L"Transform", transform) && YCSGetBytes(folder, L"Size", &size, sizeof(size)) &&
        g_pYCSDeviceFactory != nullptr && !g_oObjectFactory.IsNull())
    {
        YDKPtr<YOSArray> shapes;
        g_oObjectFactory->CreateArray(&shapes);
        // Size 0: every folder from 0 on until the first missing one. The
        // records are shared by every user of the machine, so neither form
        // reads more than a shape record may hold.
        const uint32_t last = size == 0 ? YCS_RECORD_MAX_PARTS : std::min<uint32_t>(size, YCS_RECORD_MAX_PARTS);
        for (uint32_t i = 0; i < last && !shapes.IsNull(); ++i)
        {
            YDKPtr<YOSShape> shape = YCSReadShapeFolder(folder, ycssimple::ShapeFolderName(i).c_str());
            if (shape.IsNull() && size == 0)
                break;
            if (!shape.IsNull())
                shapes->Add(shape);
        }
        const uint32_t read = shapes.IsNull() ? 0 : shapes->GetCount();
        uint32_t index = 0;
        if (!YCSGetBytes(folder, L"Default", &index, sizeof(index)) || index >= read)
            index = 0;
        YOSSIZE minimum = {0, 0};
        YOSSIZE maximum = {0, 0};
        if (!YCSGetBytes(folder, L"Minimum Size", &minimum, sizeof(minimum)))
            minimum = {0, 0};
        if (!YCSGetBytes(folder, L"Maximum Size", &maximum, sizeof(maximum)))
            maximum = {0, 0};
        YDKPtr<YCSMountingStyle> style;
        if (g_pYCSDeviceFactory->CreateMountingStyle(name.GetBuffer(), alignment, transform, shapes,
                                                     static_cast<int32_t>(index), minimum.width, minimum.height,
                                                     maximum.width, maximum.height, &style) &&
            !style.IsNull())
            m_oStyle = style;
    }
    YCSDeviceCoreImpl::LoadRecord(record);
}
