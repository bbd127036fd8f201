/*
 * Turns a notebook manifest into an ordered list of page files, and archive entry names into
 * relative UTF-8 paths for unpacking. Attachment names are cut after their folder and then pass
 * through the same path rule as other relative names. A refused name comes back as an empty
 * string, which callers must check before using it. The functions share no state.
 */
#include "YOMNotebookPackage.h"

#include "YDKPlatform.h"
#include "YDKPtr.h"
#include "YDKXMLUtils.h"
#include "YOMNotebookXml.h"
#include "YOMSVGAttributeReader.h"
#include "YOSXML.h"

using yomnb::ForEachElement;

std::vector<std::wstring> YOMNotebookReadManifest(YOSXMLDocument* manifest)
{
    std::vector<std::wstring> pages;
    YDKPtr<YOSXMLElement> root;
    if (manifest == nullptr)
        return pages;
    root.Attach(YDKGetChildElement(manifest, L"manifest"));
    if (root.IsNull())
        return pages;
    // Settled before any resource is read, because it decides which resources count. One non-empty
    // identifierref under "pagegroups" is enough.
    bool groups = false;
    ForEachElement(root, L"organizations", [&](YOSXMLElement* organizations) {
        ForEachElement(organizations, L"organization", [&](YOSXMLElement* organization) {
            if (YOMSVGAttributeReader::Text(organization, L"id") != L"pagegroups")
                return;
            ForEachElement(organization, nullptr, [&](YOSXMLElement* group) {
                groups = groups || !YOMSVGAttributeReader::Text(group, L"identifierref").empty();
            });
        });
    });
    ForEachElement(root, L"resources", [&](YOSXMLElement* resources) {
        ForEachElement(resources, L"resource", [&](YOSXMLElement* resource) {
            const bool isPages = YOMSVGAttributeReader::Text(resource, L"identifier") == L"pages";
            // With groups, "pages" is skipped (true == true). Without them, every other resource
            // is skipped (false == false).
            if (isPages == groups)
                return;
            ForEachElement(resource, nullptr, [&](YOSXMLElement* file) {
                const std::wstring href = YOMSVGAttributeReader::Text(file, L"href");
                if (!href.empty())
                    pages.push_back(href);
            });
        });
    });
    return pages;
}

std::wstring YOMNotebookSlashed(const std::wstring& entry)
{
    std::wstring slashed = entry;
    for (wchar_t& c : slashed)
        if (c == L'\\')
            c = L'/';
    return slashed;
}

std::string YOMNotebookSafePath(const std::wstring& relative)
{
    const std::wstring slashed = YOMNotebookSlashed(relative);
    // Tested after the slashes are unified, so a leading "\" is caught as well.
    if (slashed.empty() || slashed[0] == L'/' || slashed.find(L'\0') != std::wstring::npos)
        return std::string();
    std::wstring path;
    size_t at = 0;
    // Using <= lets the last part through, and at then becomes size + 1, which ends the loop.
    // "a\.\b" becomes "a/b".
    while (at <= slashed.size())
    {
        size_t end = slashed.find(L'/', at);
        if (end == std::wstring::npos)
            end = slashed.size();
        const std::wstring part = slashed.substr(at, end - at);
        // Refused even where it would stay inside, as in "a/../b". Only a whole part counts, so
        // "..a" passes.
        if (part == L"..")
            return std::string();
        if (!part.empty() && part != L".")
            path += (path.empty() ? L"" : L"/") + part;
        at = end + 1;
    }
    return path.empty() ? std::string() : YDKToUTF8(path.c_str());
}

std::string YOMNotebookAttachmentPath(const std::wstring& entry)
{
    static const wchar_t kFolder[] = L"attachments\\";
    const size_t at = entry.find(kFolder);
    if (at == std::wstring::npos)
        return std::string();
    // The array has 13 elements with its terminator, so 12 characters are skipped:
    // "x\attachments\img\a.png" gives "img/a.png".
    return YOMNotebookSafePath(entry.substr(at + (sizeof kFolder / sizeof kFolder[0]) - 1));
}
