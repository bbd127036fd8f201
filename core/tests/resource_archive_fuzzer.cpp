// Any bytes as the index documents of a resource archive: up to the first
// NUL byte "resource.xml", after it (when there is one) its localized
// variant "resource[en_us].xml". The archive is opened as programs open
// theirs: the variant merged over the index, the string table built, its
// texts expanded as macros once the table is a core table, and the index
// read back through the archive's streams. Nothing may crash, leak or loop.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzCore.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YOSIO.h"
#include "YOSResource.h"
#include "YOSResourceFactoryImpl.h"

namespace
{
bool WriteArchive(const std::string& path, const std::vector<std::pair<std::wstring, std::string>>& entries)
{
    YDKPtr<YOSZipFileIO> zip;
    if (!g_oIOFactory->CreateZipFileIO(&zip) || !zip->Open(YDKFromUTF8(path.c_str()).c_str(), YOS_IO_WRITE | YOS_IO_CREATE))
        return false;
    for (const auto& entry : entries)
    {
        uint32_t written = 0;
        if (!zip->OpenEntry(entry.first.c_str()) ||
            (!entry.second.empty() && !zip->Write(entry.second.data(), 1, uint32_t(entry.second.size()), &written)) ||
            !zip->CloseEntry())
            return false;
    }
    return zip->Close() != 0;
}

// The names the index gives its strings, so that the table is asked for
// each of them and for their texts as macros.
std::vector<std::wstring> NamesIn(const std::string& index)
{
    std::vector<std::wstring> names;
    for (size_t at = index.find("NAME=\""); at != std::string::npos && names.size() < 64;
         at = index.find("NAME=\"", at + 6))
    {
        const size_t end = index.find('"', at + 6);
        if (end == std::string::npos)
            break;
        names.push_back(YDKFromUTF8(index.substr(at + 6, end - at - 6).c_str()));
    }
    return names;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    yorelfuzz::FuzzCore& core = yorelfuzz::FuzzCore::Get("resourcefuzz");
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    std::vector<std::pair<std::wstring, std::string>> entries = {{L"resource.xml", input.substr(0, split)}};
    if (split != std::string::npos)
        entries.emplace_back(L"resource[en_us].xml", input.substr(split + 1));
    const std::string path = core.Folder() + "/fuzz.yrf";
    if (!WriteArchive(path, entries))
        return 0;
    const std::wstring archive = YDKFromUTF8(path.c_str());
    // A factory of its own: its core tables are this input's alone.
    YDKPtr<YOSResourceFactoryImpl> factory;
    factory.Attach(new YOSResourceFactoryImpl());
    YDKPtr<YOSResource> resource;
    if (!factory->OpenResource(archive.c_str(), L"resource.xml", &resource) || resource.IsNull())
        return 0;
    YDKPtr<YOSXMLDocument> document;
    resource->GetDocument(&document);
    YDKPtr<YOSIO> stream;
    if (resource->OpenStream(L"resource.xml", &stream) && !stream.IsNull())
    {
        char buffer[4096];
        uint32_t read = 0;
        while (stream->Read(buffer, 1, sizeof(buffer), &read) && read != 0)
        {
        }
        stream->Close();
    }
    YDKPtr<YOSResourceProperty> property;
    YDKPtr<YOSStringTable> table;
    if (!resource->GetProperty(L"STRINGTABLE", &property) || !property.QueryInterface(table))
        return 0;
    // The table as the common core table: its texts expand one another.
    factory->SetCommonStringTable(table);
    for (const std::wstring& name : NamesIn(input))
    {
        const wchar_t* text = table->GetString(name.c_str());
        YDKPtr<YOSString> expanded;
        factory->LoadString(text != nullptr ? text : (L"%" + name + L"%").c_str(), &expanded);
    }
    YDKPtr<YOSResource> again;
    factory->OpenResource(archive.c_str(), L"resource.xml", &again);
    factory->SetCommonStringTable(nullptr);
    return 0;
}
