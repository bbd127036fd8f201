// Device packages written for the tests with minizip itself, so that the
// reader is not checked against its own zip code.
#pragma once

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
} // namespace capturetest
