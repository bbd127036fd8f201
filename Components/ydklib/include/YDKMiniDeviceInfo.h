// The few things the hub plug-ins need from a device description package
// ("0x%08X.zip" after the product id, holding "device.xml", in the
// installation's devices folder): the product id, the display name and the
// icon. Made and read on one thread; afterwards only read.
#pragma once

#include <cstdint>
#include <string>

#include "YDKCounted.h"
#include "YDKPtr.h"

class YGSBitmapImage;
class YGSGraphicsFactory;
class YOSIOFactory;
class YOSRoot;
class YOSSystem;
class YOSXMLElement;
class YOSXMLFactory;
class YOSZipFileIO;

class YDKMiniDeviceInfo final : public YDKCounted<YOSInterface>
{
public:
    // Reads the package of the product with the root's services (without a
    // graphics factory, images are skipped). False, and nothing handed out,
    // when there is no package, no "device.xml", a root other than "DEVICE",
    // no "PRODUCTID" or "NAME", or a fault among the images (two icons, an
    // icon that does not decode, an image without "NAME" or "FILE").
    static bool Create(YOSRoot* root, uint32_t productId, YDKMiniDeviceInfo** out);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    uint32_t GetProductId() const { return m_productId; }
    const wchar_t* GetName() const { return m_name.c_str(); }
    // The icon, retained; false and null when the package has none.
    bool GetIcon(YGSBitmapImage** out) const;

private:
    explicit YDKMiniDeviceInfo(YOSRoot* root);
    ~YDKMiniDeviceInfo() override;

    bool _Load(uint32_t productId);
    bool _ReadPackage(YOSZipFileIO* package);
    bool _ReadImage(YOSZipFileIO* package, YOSXMLElement* image);

    YDKPtr<YOSSystem> m_system;
    YDKPtr<YOSIOFactory> m_streams;
    YDKPtr<YOSXMLFactory> m_xml;
    YDKPtr<YGSGraphicsFactory> m_graphics;
    uint32_t m_productId;
    std::wstring m_name;
    YDKPtr<YGSBitmapImage> m_icon;
};
