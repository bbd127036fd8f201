// An archive's "IMAGETABLE": image names to files of the archive, read once
// from the archive's index when the archive is opened. Images are loaded
// anew on every request.
#pragma once

#include <map>
#include <string>

#include "YGSGraphicsCommon.h"

class YGSImageTableImpl final : public YGSImageTable
{
public:
    YGSImageTableImpl() = default;

    // The archive holds its tables, so the table holds the archive without
    // a reference for its first holder; every further holder of the table
    // holds the archive too.
    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL GetPropertyName(YOSString** out) override;
    YOSBOOL GetImage(const wchar_t* name, YGSBitmapImage** out) override;

    // Reads the RESOURCE / IMAGETABLE / IMAGE elements of the archive's
    // index; false when the index has no image table.
    bool LoadFromResource(YOSResource* resource);
    // The file of a name, or empty.
    std::wstring FindFile(const wchar_t* name) const;
    // The three characters after the first "." of a file path, or empty when
    // the first "." is not followed by exactly three.
    static std::wstring GetExtension(const std::wstring& file);

private:
    ~YGSImageTableImpl() override = default;
    void _ParseImages(YOSXMLElement* table);

    YGSRefCount m_refCount;
    std::map<std::wstring, std::wstring> m_files;
    YOSResource* m_pResource = nullptr;
};
