// Device packages written for the tests with minizip itself, so that the
// reader is not checked against its own zip code.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <minizip/zip.h>

namespace capturetest
{
typedef std::vector<std::pair<std::string, std::string>> PackageEntries;

// A zip file at `path` holding the entries in order (deflated); false when
// it cannot be written.
inline bool WritePackage(const std::string& path, const PackageEntries& entries)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr)
        return false;
    bool ok = true;
    for (const auto& entry : entries)
    {
        zip_fileinfo info = {};
        ok = ok &&
             zipOpenNewFileInZip64(zip, entry.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                   Z_DEFAULT_COMPRESSION, 0) == ZIP_OK &&
             zipWriteInFileInZip(zip, entry.second.data(), static_cast<unsigned>(entry.second.size())) == ZIP_OK &&
             zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// "0x%08X.zip" of a ProductID.
inline std::string PackageName(uint32_t productId)
{
    char name[32];
    std::snprintf(name, sizeof(name), "0x%08X.zip", productId);
    return name;
}
// The packages the device tests use, written into `devicesFolder`:
// 2 "Capture bar", selectable style and shape, outline (0, 0, 1000, 500),
//   style "Wall" centred (0x22) on (0, 0, 1200, 900) or (0, 0, 1600, 1200),
//   a pen, an eraser of 0.25 and a stylus;
// 3 "Plain board", style bits 0, one style at the origin (0x11) of one
//   surface (0, 0, 1000, 500), one pen;
// 5 "No surface", a package without mounting styles.
inline bool WriteDevicePackages(const std::string& devicesFolder)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const std::string identity = " TRANSFORM=\"1,0,0,0,1,0,0,0,1\"";
    const std::string outline = "<FORM><SHAPE TYPE=\"RECT\"><RECT TOPLEFT=\"0,0\" BOTTOMRIGHT=\"1000,500\"/></SHAPE>"
                                "</FORM>";
    const std::string bar =
        head + "<DEVICE PRODUCTID=\"0x2\" STYLE=\"0x10002\" NAME=\"Capture bar\"><DESCRIPTION>A bar</DESCRIPTION>" +
        outline + "<MOUNTINGSTYLES><MOUNTINGSTYLE NAME=\"Wall\" ALIGNMENT=\"0x22\"" + identity +
        "><SURFACESHAPES><RECT TOPLEFT=\"0,0\" BOTTOMRIGHT=\"1200,900\" DEFAULT=\"true\"/>"
        "<RECT TOPLEFT=\"0,0\" BOTTOMRIGHT=\"1600,1200\"/></SURFACESHAPES></MOUNTINGSTYLE></MOUNTINGSTYLES>"
        "<PENS><PEN PENID=\"1\" STYLE=\"0x8\"/><ERASER PENID=\"2\" STYLE=\"0x8\" WIDTH=\"0.25\"/>"
        "<STYLUS PENID=\"3\" STYLE=\"0x8\" WIDTH=\"0.02\" COLOR=\"0xFFFF0000\"/></PENS></DEVICE>";
    const std::string board =
        head + "<DEVICE PRODUCTID=\"0x3\" STYLE=\"0\" NAME=\"Plain board\"><DESCRIPTION>A board</DESCRIPTION>" +
        outline + "<MOUNTINGSTYLES><MOUNTINGSTYLE NAME=\"Flat\" ALIGNMENT=\"0x11\"" + identity +
        "><SURFACESHAPES><RECT TOPLEFT=\"0,0\" BOTTOMRIGHT=\"1000,500\"/></SURFACESHAPES></MOUNTINGSTYLE>"
        "</MOUNTINGSTYLES><PENS><PEN PENID=\"1\" STYLE=\"0x8\"/></PENS></DEVICE>";
    const std::string bare = head +
                             "<DEVICE PRODUCTID=\"0x5\" STYLE=\"0\" NAME=\"No surface\"><DESCRIPTION>None"
                             "</DESCRIPTION>" +
                             outline + "<PENS><PEN PENID=\"1\" STYLE=\"0x8\"/></PENS></DEVICE>";
    return WritePackage(devicesFolder + "/" + PackageName(2), {{"device.xml", bar}}) &&
           WritePackage(devicesFolder + "/" + PackageName(3), {{"device.xml", board}}) &&
           WritePackage(devicesFolder + "/" + PackageName(5), {{"device.xml", bare}});
}
} // namespace capturetest
