// The device package reader: "0x%08X.zip" of a ProductID in the devices
// folder, holding "device.xml". A package is read whole or refused whole; a
// refused package gives no reader and leaves nothing behind.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "YCSCaptureGlobals.h"

class YOSXMLElement;
class YOSZipFileIO;

// Loads a picture from a package entry (a stream positioned at its start),
// given the text after the entry name's last dot as its type.
typedef std::function<bool(YOSIO* entry, const wchar_t* type, YOSObject** out)> YCSImageLoader;

// The graphics service's picture loading, by the type registered for the
// entry's extension, or an empty loader when the process has no graphics
// service: packages are then read without pictures.
YCSImageLoader YCSGetImageLoader();

class YCSDeviceParser
{
public:
    // The package of the ProductID, read for a device of that NetID (its pens
    // are direct when it is 0); null when the package is refused.
    static std::unique_ptr<YCSDeviceParser> Load(uint32_t productId, uint32_t netId,
                                                 const YCSImageLoader& images = YCSGetImageLoader());
    // The same from an open package.
    static std::unique_ptr<YCSDeviceParser> Read(YOSZipFileIO* package, uint32_t productId, uint32_t netId,
                                                 const YCSImageLoader& images);

    uint32_t GetProductID() const { return m_nProductID; }
    const std::wstring& GetName() const { return m_name; }
    const std::wstring& GetDescription() const { return m_description; }
    uint32_t GetStyle() const { return m_nStyle; }
    YOSShape* GetShape() const { return m_oShape; }
    YOSShape* GetBounds() const { return m_oBounds; }
    // Arrays of the styles and pens made (not retained).
    YOSArray* GetMountingStyles() const { return m_oStyles; }
    YOSArray* GetPens() const { return m_oPens; }
    YOSObject* GetIcon() const { return m_oIcon; }
    YOSObject* GetDisplayImage() const { return m_oDisplayImage; }
    uint32_t GetDefaultStyle() const { return m_nDefaultStyle; }

private:
    YCSDeviceParser(uint32_t productId, uint32_t netId, const YCSImageLoader& images);

    bool _Read(YOSZipFileIO* package);
    bool _ReadDescription(YOSXMLElement* element);
    bool _ReadForm(YOSXMLElement* form);
    bool _ReadShape(YOSXMLElement* shape);
    bool _ReadBounds(YOSXMLElement* bounds);
    bool _ReadImages(YOSXMLElement* images);
    bool _ReadImage(YOSXMLElement* image);
    bool _ReadMountingStyles(YOSXMLElement* styles);
    bool _ReadMountingStyle(YOSXMLElement* style, uint32_t position);
    bool _ReadPens(YOSXMLElement* pens);
    bool _ReadPen(YOSXMLElement* pen);
    // The picture of a package entry: false when it cannot be loaded; true
    // with none when the package has no such entry and `missingIsNone`.
    bool _LoadPicture(const std::wstring& entry, bool missingIsNone, YDKPtr<YOSObject>& out);

    const uint32_t m_nNetID;
    const uint32_t m_nProductID;
    std::wstring m_name;
    std::wstring m_description;
    uint32_t m_nStyle = 0;
    YDKPtr<YOSShape> m_oShape;
    YDKPtr<YOSShape> m_oBounds;
    YDKPtr<YOSArray> m_oStyles;
    YDKPtr<YOSArray> m_oPens;
    YDKPtr<YOSObject> m_oIcon;
    YDKPtr<YOSObject> m_oDisplayImage;
    uint32_t m_nDefaultStyle = 0;
    uint32_t m_nDefaultShape = 0;
    YCSImageLoader m_images;
    YOSZipFileIO* m_pPackage = nullptr;
};
