/*
 * Turns the XML record of installed files into a map, merges a new installation into it and writes
 * the result back with a list of files to delete. The three steps share no state: the caller
 * carries the map from YCMReadInstalledList through YCMMergeInstalledFiles to
 * YCMWriteInstalledList. Locations are checked on reading and again before they are listed for
 * removal. The "install/" prefix that package entries may have is ignored when comparing and
 * dropped when writing, so old and new locations match.
 */
#include "YCMInstalledFiles.h"

#include <functional>
#include <set>

#include "YDKGlobals.h"
#include "YDKXMLUtils.h"

namespace
{
// Calls `visit` for each child element of that tag, in document order.
void ForEachElement(YOSXMLNode* parent, const wchar_t* tag, const std::function<void(YOSXMLElement*)>& visit)
{
    YDKPtr<YOSList> children;
    if (!YDKGetChildElements(parent, tag, &children) || children.IsNull())
        return;
    YOSInterface* element = nullptr;
    // PopHead hands over a reference that is released after the visit, so a visitor must not keep
    // the bare pointer.
    while (children->PopHead(&element))
    {
        visit(static_cast<YOSXMLElement*>(element));
        element->Release();
    }
}

// Returns false for a missing attribute and leaves `value` untouched. An attribute that is present
// but empty gives true and an empty string.
bool AttributeOf(YOSXMLElement* element, const wchar_t* name, std::wstring* value)
{
    YDKPtr<YOSString> text;
    if (!element->GetAttribute(name, &text) || text.IsNull())
        return false;
    value->assign(text->GetBuffer(), text->GetLength());
    return true;
}

// Gives null for every failure, whether the file is missing or its content does not parse, so the
// reader has one case to handle.
YDKPtr<YOSXMLDocument> LoadDocument(const std::wstring& path)
{
    YDKPtr<YOSIO> file;
    YDKPtr<YOSXMLDocument> document;
    if (g_oIOFactory.IsNull() || g_oXMLFactory.IsNull() || !g_oIOFactory->CreateFileIO(&file) ||
        !file->Open(path.c_str(), YOS_IO_READ))
        return document;
    if (!g_oXMLFactory->CreateDocument(&document) || !document->Load(file))
        document.Release();
    file->Close();
    return document;
}

bool SaveDocument(YOSXMLDocument* document, const std::wstring& path)
{
    YDKPtr<YOSIO> file;
    if (!g_oIOFactory->CreateFileIO(&file) || !file->Open(path.c_str(), YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE))
        return false;
    const bool saved = document->Save(file) && file->Flush();
    // Close comes first in the condition so that it runs even when saving failed; its own failure
    // counts as well.
    return file->Close() && saved;
}

// A new document with its document element, or null.
YDKPtr<YOSXMLElement> NewRecord(YDKPtr<YOSXMLDocument>& document, const wchar_t* tag)
{
    YDKPtr<YOSXMLElement> element;
    // Attach takes over the reference that YDKAppendElement returns without adding another. The
    // document goes back through the parameter because the caller needs it for saving.
    if (!g_oXMLFactory.IsNull() && g_oXMLFactory->CreateDocument(&document))
        element.Attach(YDKAppendElement(document, tag));
    return element;
}
} // namespace

bool YCMIsSafeLocation(const std::wstring& location)
{
    if (location.empty() || location[0] == L'/' || location.find(L'\\') != std::wstring::npos)
        return false;
    size_t start = 0;
    for (;;)
    {
        const size_t end = location.find(L'/', start);
        // Cuts out the text up to the next slash or the end. "a//b" gives "a" and then an empty
        // segment and is refused; "a/b/" is refused as well, for the empty segment after its last
        // slash.
        const std::wstring segment = location.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (segment.empty() || segment == L"." || segment == L"..")
            return false;
        if (end == std::wstring::npos)
            return true;
        start = end + 1;
    }
}

std::wstring YCMStripInstallPrefix(const std::wstring& location)
{
    static const std::wstring prefix = L"install/";
    // Removes one prefix at most: "install/system/x" becomes "system/x", while a bare "install"
    // without a slash stays as it is.
    return location.compare(0, prefix.size(), prefix) == 0 ? location.substr(prefix.size()) : location;
}

YCMFileMap YCMReadInstalledList(const std::wstring& path)
{
    YCMFileMap files;
    YDKPtr<YOSXMLDocument> document = LoadDocument(path);
    if (document.IsNull())
        return files;
    YDKPtr<YOSXMLElement> record;
    record.Attach(YDKGetChildElement(document, L"INSTALLED_SOFTWARE"));
    if (record.IsNull())
        return files;
    uint32_t dropped = 0;
    std::wstring firstDropped;
    ForEachElement(record, L"COMPONENT", [&](YOSXMLElement* component) {
        std::wstring name;
        if (!AttributeOf(component, L"NAME", &name))
            return;
        std::vector<std::wstring> locations;
        ForEachElement(component, L"FILE", [&](YOSXMLElement* file) {
            std::wstring location;
            if (!AttributeOf(file, L"LOCATION", &location))
                return;
            // Counts each unsafe location but keeps the text of the first only, for the single log
            // line.
            if (YCMIsSafeLocation(location))
                locations.push_back(location);
            else if (dropped++ == 0)
                firstDropped = location;
        });
        if (!locations.empty())
            files[name] = locations;
    });
    // The record is only as trustworthy as the folder it lies in, and its
    // locations drive deletions.
    if (dropped > 0)
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Dropped %u unsafe locations (first: %ls) from %ls", dropped,
                firstDropped.c_str(), path.c_str());
    return files;
}

YCMFileMap YCMMergeInstalledFiles(const YCMFileMap& previous, const YCMFileMap& installed,
                                  std::vector<std::wstring>* removed)
{
    // Starting from the old record keeps the lists of components that this installation does not
    // touch.
    YCMFileMap merged = previous;
    for (const auto& entry : installed)
        merged[entry.first] = entry.second;
    // Built over all components, so a file that one component gives up stays if another still
    // lists it. With A: x, z and B: y before, and A: install/x now, the set is x, y and only z is
    // removed.
    std::set<std::wstring> wanted;
    for (const auto& entry : merged)
        for (const std::wstring& location : entry.second)
            wanted.insert(YCMStripInstallPrefix(location));
    std::set<std::wstring> listed;
    for (const auto& entry : previous)
        for (const std::wstring& location : entry.second)
            if (wanted.count(location) == 0 && YCMIsSafeLocation(location) && listed.insert(location).second &&
                removed != nullptr)
                removed->push_back(location);
    return merged;
}

bool YCMWriteInstalledList(const std::wstring& folder, const YCMFileMap& merged,
                           const std::vector<std::wstring>& removed)
{
    const std::wstring separator(1, g_oSystem.IsNull() ? L'/' : g_oSystem->GetPathSeparator());
    YDKPtr<YOSXMLDocument> record;
    YDKPtr<YOSXMLElement> software = NewRecord(record, L"INSTALLED_SOFTWARE");
    if (software.IsNull())
        return false;
    software->SetAttribute(L"VERSION", L"1.0");
    for (const auto& entry : merged)
    {
        YDKPtr<YOSXMLElement> component;
        component.Attach(YDKAppendElement(software, L"COMPONENT"));
        if (component.IsNull())
            continue;
        component->SetAttribute(L"NAME", entry.first.c_str());
        for (const std::wstring& location : entry.second)
        {
            YDKPtr<YOSXMLElement> file;
            file.Attach(YDKAppendElement(component, L"FILE"));
            if (!file.IsNull())
                file->SetAttribute(L"LOCATION", YCMStripInstallPrefix(location).c_str());
        }
    }
    YDKPtr<YOSXMLDocument> list;
    // This document is written even when nothing is removed, so an empty list takes the place of
    // an earlier one.
    YDKPtr<YOSXMLElement> gone = NewRecord(list, L"REMOVED");
    if (gone.IsNull())
        return false;
    for (const std::wstring& location : removed)
    {
        YDKPtr<YOSXMLElement> file;
        file.Attach(YDKAppendElement(gone, L"FILE"));
        if (!file.IsNull())
            file->SetAttribute(L"LOCATION", location.c_str());
    }
    const bool wroteRecord = SaveDocument(record, folder + separator + YCM_INSTALLED_RECORD);
    // Saved before either result is looked at, so the removed list is attempted even when the
    // record could not be written.
    const bool wroteList = SaveDocument(list, folder + separator + YCM_REMOVED_RECORD);
    return wroteRecord && wroteList;
}
