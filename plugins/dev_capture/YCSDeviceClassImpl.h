// Mounting styles and device classes: what a product's package says about
// the product, made by the device factory.
#pragma once

#include <string>
#include <vector>

#include "YCSCaptureGlobals.h"

class YCSMountingStyleImpl final : public YCSMountingStyle
{
public:
    // Copies of everything given; the current shape is the surface shape at
    // `defaultShape` (-1 stands for 0); sizes whose width and height are both
    // near 0 are derived from the surface shapes.
    YCSMountingStyleImpl(const wchar_t* name, uint32_t alignment, YOSTransform* transform, YOSArray* surfaceShapes,
                         int32_t defaultShape, YOSSIZE minimum, YOSSIZE maximum);

    int32_t Retain() override { return ++m_nRefCount; }
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL Clone(YOSObject** out) override;
    int32_t Compare(YOSObject* other) override;
    const YOSIID* GetTypeId() override { return &IID_YCSMountingStyle; }

    YOSBOOL GetName(YOSString** out) override { return YCSNewString(m_name.GetBuffer(), out); }
    void SetName(const wchar_t* name) override { m_name = YDKString(name); }
    uint32_t GetAlignment() override { return m_nAlignment; }
    void SetAlignment(uint32_t) override {}
    YOSBOOL GetTransform(YOSTransform** out) override;
    void SetTransform(YOSTransform* transform) override;
    YOSSIZE GetMaximumSize() override { return m_maximum; }
    YOSSIZE GetMinimumSize() override { return m_minimum; }
    YOSBOOL GetSurfaceShapes(YOSArray** out) override;
    void SetSurfaceShapes(YOSArray* shapes) override;
    YOSBOOL GetShape(YOSShape** out) override;
    void SetShape(YOSShape* shape) override;

private:
    ~YCSMountingStyleImpl() override = default;
    void _CopyShapes(YOSArray* shapes);
    void _DeriveSizes();

    int32_t m_nRefCount = 1;
    YDKPtr<YOSTransform> m_oTransform;
    std::vector<YDKPtr<YOSShape>> m_surfaceShapes;
    YDKString m_name;
    uint32_t m_nAlignment;
    YDKPtr<YOSShape> m_oShape;
    YOSSIZE m_maximum;
    YOSSIZE m_minimum;
};

class YCSSimpleDeviceClassImpl final : public YCSSimpleDeviceClass
{
public:
    // Copies of what is given; the default style is a copy of the style at
    // `defaultStyle`, none when no style is there.
    YCSSimpleDeviceClassImpl(uint32_t productId, const wchar_t* name, const wchar_t* description, YOSObject* icon,
                             YOSObject* displayImage, uint32_t style, YOSShape* shape, YOSShape* bounds,
                             YOSArray* mountingStyles, YOSArray* pens, uint32_t defaultStyle);

    // A release that leaves only the manager's list reference takes the
    // class out of the list, which destroys it.
    int32_t Retain() override { return YCSIncrement(&m_nRefCount); }
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL GetName(YOSString** out) override { return YCSNewString(m_name.c_str(), out); }
    YOSBOOL GetDescription(YOSString** out) override { return YCSNewString(m_description.c_str(), out); }
    YOSBOOL GetIcon(YOSObject** out) override { return _Lend(m_oIcon, out); }
    YOSBOOL GetDisplayImage(YOSObject** out) override { return _Lend(m_oDisplayImage, out); }
    uint32_t GetProductID() override { return m_nProductID; }
    uint32_t GetStyle() override { return m_nStyle; }
    YOSBOOL GetPens(YOSArray** out) override;
    YOSBOOL GetShape(YOSShape** out) override;
    YOSBOOL GetBounds(YOSShape** out) override;
    YOSBOOL GetMountingStyles(YOSArray** out) override;
    YOSBOOL GetDefaultMountingStyle(YCSMountingStyle** out) override;

    int32_t GetReferenceCount() const { return __atomic_load_n(&m_nRefCount, __ATOMIC_ACQUIRE); }

private:
    ~YCSSimpleDeviceClassImpl() override = default;
    static YOSBOOL _Lend(const YDKPtr<YOSObject>& picture, YOSObject** out);

    int32_t m_nRefCount = 1;
    const uint32_t m_nProductID;
    const uint32_t m_nStyle;
    // Read by any thread, never changed.
    const std::wstring m_name;
    const std::wstring m_description;
    std::vector<YDKPtr<YOSInterface>> m_pens;
    YDKPtr<YOSShape> m_oShape;
    YDKPtr<YOSShape> m_oBounds;
    std::vector<YDKPtr<YCSMountingStyle>> m_styles;
    YDKPtr<YCSMountingStyle> m_oDefaultStyle;
    YDKPtr<YOSObject> m_oIcon;
    YDKPtr<YOSObject> m_oDisplayImage;
};
