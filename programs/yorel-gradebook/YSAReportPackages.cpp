#include "YSAReportPackages.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKInterfaces.h"
#include "YDKLog.h"
#include "YDKUtils.h"
#include "YDKXMLUtils.h"
#include "YOSFileSystem.h"
#include "YOSIO.h"
#include "YOSResource.h"
#include "YOSXML.h"

namespace
{
// The data of the element's first CDATA section, else of its text.
std::wstring ElementText(YOSXMLElement* parent, const wchar_t* tag)
{
    YDKPtr<YOSXMLElement> element;
    element.Attach(YDKGetChildElement(parent, tag));
    YDKPtr<YOSList> nodes;
    if (element.IsNull() || !element->GetChildNodes(&nodes, 0) || nodes.IsNull())
        return L"";
    for (const YDKPtr<YOSXMLNode>& node : YDKInterfacesOf<YOSXMLNode>(nodes, IID_YOSXMLNode))
    {
        if (node->GetNodeType() != YOS_XML_CDATA_SECTION_NODE)
            continue;
        YDKPtr<YOSXMLCharacterData> data;
        YDKPtr<YOSString> value;
        if (node->QueryInterface(IID_YOSXMLCharacterData, reinterpret_cast<void**>(&data)) && !data.IsNull() &&
            data->GetData(&value) && !value.IsNull())
            return std::wstring(value->GetBuffer(), value->GetLength());
    }
    YDKPtr<YOSString> text;
    return YDKGetElementText(element, &text) && !text.IsNull() ? std::wstring(text->GetBuffer(), text->GetLength())
                                                                 : L"";
}

std::wstring AttributeOf(YOSXMLElement* element, const wchar_t* name)
{
    YDKPtr<YOSString> text;
    return element->GetAttribute(name, &text) && !text.IsNull() ? std::wstring(text->GetBuffer(), text->GetLength())
                                                                 : L"";
}

std::wstring Localized(YOSStringTable* strings, const std::wstring& key)
{
    if (strings == nullptr)
        return key;
    const wchar_t* text = key.empty() ? nullptr : strings->GetString(key.c_str());
    return text != nullptr ? text : L"";
}

bool IsFolder(const std::string& path)
{
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Subfolder names, sorted so the order does not hang on the file system.
std::vector<std::string> Subfolders(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* entry = ::readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && IsFolder(folder + "/" + name))
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// The size the zip gives its entry, false without one.
bool EntrySize(const std::wstring& archive, const wchar_t* entry, uint32_t* size)
{
    YDKPtr<YOSZipFileIO> zip;
    if (g_oIOFactory.IsNull() || !g_oIOFactory->CreateZipFileIO(&zip) || zip.IsNull() ||
        !zip->Open(archive.c_str(), YOS_IO_READ))
        return false;
    const bool found = zip->OpenEntry(entry) && zip->GetSize(size);
    if (found)
        zip->CloseEntry();
    zip->Close();
    return found;
}

void Refuse(const std::wstring& folder, const wchar_t* why)
{
    YDK_LOG(YOS_LOG_ERROR, nullptr, L"The report package '%ls' is not listed: %ls", folder.c_str(), why);
}
} // namespace

std::vector<YSA_REPORT_INFO> YSAReadReportDescriptor(YOSXMLElement* root, YOSStringTable* strings, uint32_t mask,
                                                     const std::wstring& folder)
{
    std::vector<YSA_REPORT_INFO> reports;
    if (root == nullptr)
        return reports;
    YDKPtr<YOSList> list;
    YDKGetChildElements(root, L"REPORT", &list);
    for (const YDKPtr<YOSXMLElement>& report : YDKInterfacesOf<YOSXMLElement>(list, IID_YOSXMLElement))
    {
        const std::wstring type = AttributeOf(report, L"TYPE");
        uint32_t subject = 0;
        if (type == L"CLASS" && (mask & 0x10) != 0)
            subject = 0x10;
        else if (type == L"STUDENT" && (mask & 0x20) != 0)
            subject = 0x20;
        else if (type == L"SESSION" && (mask & 0x40) != 0)
            subject = 0x40;
        const std::wstring data = AttributeOf(report, L"DATA");
        const uint32_t listed = data == L"CLASS" ? 0x100 : data == L"STUDENT" ? 0x200 : data == L"SESSION" ? 0x400 : 0;
        if (subject == 0 || listed == 0 || (mask & listed) == 0)
            continue;
        YSA_REPORT_INFO info;
        info.name = Localized(strings, ElementText(report, L"NAME"));
        info.description = Localized(strings, ElementText(report, L"DESCRIPTION"));
        info.path = folder;
        info.objectType = subject | listed;
        if (!info.name.empty() && !info.description.empty())
            reports.push_back(std::move(info));
    }
    return reports;
}

bool YSALoadReportPackage(const std::wstring& folder, uint32_t mask, std::vector<YSA_REPORT_INFO>* reports)
{
    const std::string bytes = YDKToUTF8(folder.c_str());
    const std::wstring package = folder + L"/report.yrr";
    struct stat info{};
    if (::stat(YDKToUTF8(package.c_str()).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    {
        Refuse(folder, L"no report.yrr");
        return false;
    }
    uint32_t size = 0;
    if (!EntrySize(package, L"report.xml", &size) || size > YSA_REPORT_MAX_DESCRIPTOR)
    {
        Refuse(folder, L"no report.xml of at most 1 MiB");
        return false;
    }
    for (const char* name : {"template.html", "data.html"})
    {
        struct stat file{};
        if (::stat((bytes + "/" + name).c_str(), &file) == 0 && uint64_t(file.st_size) > YSA_REPORT_MAX_TEMPLATE)
        {
            Refuse(folder, L"a template above 16 MiB");
            return false;
        }
    }
    YDKPtr<YOSResource> resource;
    YDKPtr<YOSXMLDocument> document;
    YDKPtr<YOSXMLElement> root;
    if (g_oResourceFactory.IsNull() || !g_oResourceFactory->OpenResource(package.c_str(), L"report.xml", &resource) ||
        resource.IsNull() || !resource->GetDocument(&document) || document.IsNull() ||
        !document->GetDocumentElement(&root) || root.IsNull())
    {
        Refuse(folder, L"its descriptor cannot be read");
        return false;
    }
    YDKPtr<YOSResourceProperty> property;
    YDKPtr<YOSStringTable> strings;
    if (resource->GetProperty(L"STRINGTABLE", &property) && !property.IsNull())
        property->QueryInterface(IID_YOSStringTable, reinterpret_cast<void**>(&strings));
    const std::vector<YSA_REPORT_INFO> found = YSAReadReportDescriptor(root, strings, mask, folder);
    reports->insert(reports->end(), found.begin(), found.end());
    return true;
}

std::vector<YSA_REPORT_INFO> YSAFindReports(const std::vector<std::wstring>& folders, uint32_t mask)
{
    std::vector<YSA_REPORT_INFO> reports;
    std::set<std::string> seen;
    for (const std::wstring& folder : folders)
    {
        const std::string base = YDKToUTF8(folder.c_str());
        for (const std::string& name : Subfolders(base))
            if (seen.insert(name).second)
                YSALoadReportPackage(YDKFromUTF8((base + "/" + name).c_str()), mask, &reports);
    }
    return reports;
}

std::vector<YSA_REPORT_INFO> YSAFindInstalledReports(uint32_t mask)
{
    std::vector<std::wstring> folders;
    YDKPtr<YOSFileSystem> files;
    if (g_oSystem.IsNull() || !g_oSystem->GetFileSystem(&files) || files.IsNull())
        return {};
    for (const uint32_t id : {YOS_FOLDER_USER, YOS_FOLDER_APPLICATION})
    {
        YDKPtr<YOSString> current;
        if (files->ChangeDirectory(id) && files->GetCurrentDirectory(&current) && !current.IsNull())
            folders.push_back(std::wstring(current->GetBuffer(), current->GetLength()) + L"/reports");
    }
    return YSAFindReports(folders, mask);
}
