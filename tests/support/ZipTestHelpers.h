// Archives as tests read them back through the core's zip stream: entry by
// entry, so that two saves compare whatever time each entry carries.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKPtr.h"
#include "YOSIO.h"

namespace yoreltest
{
// (name, bytes) of each entry in the archive's order; empty when it does not open.
using ZipEntryBytes = std::vector<std::pair<std::string, std::string>>;

inline ZipEntryBytes ReadZipEntries(const std::string& path)
{
    ZipEntryBytes entries;
    YDKPtr<YOSZipFileIO> zip;
    g_oIOFactory->CreateZipFileIO(&zip);
    if (!zip->Open(YDKFromUTF8(path.c_str()).c_str(), YOS_IO_READ))
        return entries;
    YDKPtr<YOSArray> names;
    zip->GetEntryNames(&names);
    for (uint32_t i = 0; i < names->GetCount(); ++i)
    {
        YOSInterface* item = nullptr; // borrowed
        YDKPtr<YOSString> name;
        names->GetAt(i, &item);
        item->QueryInterface(IID_YOSString, name.Receive());
        std::string bytes;
        if (zip->OpenEntry(name->GetBuffer()))
        {
            char buffer[65536];
            uint32_t read = 0;
            while (zip->Read(buffer, 1, sizeof(buffer), &read) && read != 0)
                bytes.append(buffer, read);
            zip->CloseEntry();
        }
        entries.emplace_back(YDKToUTF8(name->GetBuffer()), bytes);
    }
    zip->Close();
    return entries;
}
} // namespace yoreltest
