// Reading template packages and their pages.
#include "YICTemplatePackage.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YICCollectionWalk.h"
#include "YOMInkFiles.h"
#include "YOSFileSystem.h"

// Opens a template package in two independent steps: one call loads its description, texts and
// pictures into a template object, another unpacks its page and has the lesson serializer load it.
// The page's objects are then moved out of the page and into the template, which needs both
// results first. The work goes through the global factories, and the loading calls clear their out
// pointer before anything can fail, so a caller that gets false finds null there. Only the page
// step writes to disk, and only inside a folder that is removed on return.
#define YIC_PACKAGE_LOG(level, ...) YIC_WIZARD_LOG("YICTemplatePackage", level, __VA_ARGS__)

namespace
{
const wchar_t kPageEntryMark[] = L".ink";
const char kPageFile[] = "template.ink";

// Looks the property up by name and asks it for the table's interface. A null resource or an
// absent property gives a null table, which the description loader accepts as a missing one.
template <class T> YDKPtr<T> TableOf(YOSResource* resource, const wchar_t* name)
{
    YDKPtr<YOSResourceProperty> property;
    YDKPtr<T> table;
    if (resource != nullptr && resource->GetProperty(name, &property) && !property.IsNull())
        property->QueryInterface(YOSIdOf<T>(), table.Receive());
    return table;
}

// A new folder of this process's own (mode 0700) in its unique temporary
// folder; empty when none can be made.
std::string NewPrivateFolder()
{
    YDKPtr<YOSFileSystem> files;
    YDKPtr<YOSString> unique;
    // The file-system object keeps a folder of its own: the process's stays.
    if (g_oSystem.IsNull() || !g_oSystem->GetFileSystem(&files) || files.IsNull() ||
        !files->ChangeDirectory(YOS_FOLDER_TEMP_UNIQUE) || !files->GetCurrentDirectory(&unique) || unique.IsNull())
        return std::string();
    std::string pattern = YDKToUTF8(unique->GetBuffer()) + "/template-XXXXXX";
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer that ends in
    // a zero, not the string's own constant text.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    return ::mkdtemp(name.data()) != nullptr ? std::string(name.data()) : std::string();
}

// Removes the folder when it goes out of scope.
class FolderKeeper
{
public:
    explicit FolderKeeper(std::string folder) : m_folder(std::move(folder)) {}
    ~FolderKeeper() { yomink::RemoveTree(m_folder); }
    // A copy would remove the same folder a second time, possibly while the other keeper's owner
    // still uses it.
    FolderKeeper(const FolderKeeper&) = delete;
    FolderKeeper& operator=(const FolderKeeper&) = delete;

private:
    std::string m_folder;
};

// Copies the first page entry that opens to the folder's "template.ink".
bool CopyPageEntry(const wchar_t* package, const std::string& folder)
{
    YDKPtr<YOSZipFileIO> zip;
    YDKPtr<YOSArray> names;
    if (g_oIOFactory.IsNull() || !g_oIOFactory->CreateZipFileIO(&zip) || zip.IsNull() ||
        !zip->Open(package, YOS_IO_READ))
        return false;
    bool copied = false;
    if (zip->GetEntryNames(&names))
        for (const YDKPtr<YOSString>& name : YICElementsAs<YOSString>(names))
        {
            // The mark may stand anywhere in the name, so "pages/a.ink" and "a.ink.bak" both
            // count. An entry that does not open is passed over and the search goes on.
            if (YDKString(name.Get()).Find(kPageEntryMark) < 0 || !zip->OpenEntry(name->GetBuffer()))
                continue;
            // Opening was only the test; Extract gets the archive and the entry's name and starts
            // afresh.
            zip->CloseEntry();
            // A new file, never through a link: a name that climbs or a link
            // entry only ever gives the bytes of "template.ink".
            yomink::Unpacker unpacker(folder);
            uint64_t total = 0;
            copied = unpacker.Extract(zip, name->GetBuffer(), kPageFile, total, YIC_TEMPLATE_MAX_PAGE);
            if (!copied)
                YIC_PACKAGE_LOG(YOS_LOG_ERROR, L"The template page %ls of %ls is damaged or larger than %lu bytes\n",
                                name->GetBuffer(), package, static_cast<unsigned long>(YIC_TEMPLATE_MAX_PAGE));
            // The first entry that opens decides. If its extraction fails, later page entries are
            // not tried and the result is false.
            break;
        }
    zip->Close();
    return copied;
}
} // namespace

YOSBOOL YICLoadTemplatePackage(const wchar_t* path, YICTemplateInfo** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (path == nullptr || g_oIOFactory.IsNull())
        return 0;
    YDKPtr<YOSResource> resource;
    // A failed open leaves a null resource, and that null is what selects the plain archive branch
    // below.
    if (!g_oResourceFactory.IsNull() && !g_oResourceFactory->OpenResource(path, YIC_TEMPLATE_RESOURCE_INDEX, &resource))
        resource.Release();
    const YDKPtr<YOSStringTable> strings = TableOf<YOSStringTable>(resource, L"STRINGTABLE");
    const YDKPtr<YGSImageTable> images = TableOf<YGSImageTable>(resource, L"IMAGETABLE");
    YDKPtr<YICTemplateInfo> info;
    info.Attach(new YICTemplateInfo());
    YOSBOOL loaded = 0;
    if (!resource.IsNull())
    {
        // The archive the tables hold open gives the description too; it is
        // free again for the pictures once the stream is gone.
        std::string bytes;
        bool read = false;
        {
            YDKPtr<YOSIO> description;
            if (resource->OpenStream(YIC_TEMPLATE_DESCRIPTION_ENTRY, &description) && !description.IsNull())
            {
                read = YICTemplateInfo::ReadDescription(description, bytes);
                description->Close();
            }
        }
        loaded = read && info->LoadDescription(bytes, strings, images);
    }
    else
    {
        // Without a resource index the package is read as a plain archive with no tables. This
        // branch is not a second try: when the resource opens but its description does not load,
        // the package is refused.
        YDKPtr<YOSZipFileIO> zip;
        if (g_oIOFactory->CreateZipFileIO(&zip) && !zip.IsNull() && zip->Open(path, YOS_IO_READ))
        {
            loaded = info->Load(zip, nullptr, nullptr);
            zip->Close();
        }
    }
    if (!loaded)
    {
        YIC_PACKAGE_LOG(YOS_LOG_ERROR, L"The template %ls does not load\n", path);
        return 0;
    }
    // The path is set only on a loaded template; on the failure path above the object goes away
    // with its pointer.
    info->packagePath = path;
    *out = info.Detach();
    return 1;
}

YOSBOOL YICExtractTemplatePage(const wchar_t* package, YOMDocument** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (package == nullptr)
        return 0;
    const std::string folder = NewPrivateFolder();
    if (folder.empty())
    {
        YIC_PACKAGE_LOG(YOS_LOG_ERROR, L"No folder for the template page of %ls\n", package);
        return 0;
    }
    // Built after the check for an empty name, so RemoveTree never gets an empty path, and before
    // the copy, so every return below cleans up. Locals declared later are destroyed first: the
    // serializer and the list are released before the folder goes.
    FolderKeeper keeper(folder);
    if (!CopyPageEntry(package, folder))
        return 0;
    const std::wstring path = YDKFromUTF8((folder + "/" + kPageFile).c_str());
    YDKPtr<YOMSerializerManager> serializers;
    YDKPtr<YOMSerializer> ink;
    YDKPtr<YOSList> loaded = YICNewList();
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(&serializers) || serializers.IsNull() ||
        !serializers->FindSerializer(L"ink", &ink) || ink.IsNull() || loaded.IsNull())
    {
        YIC_PACKAGE_LOG(YOS_LOG_ERROR, L"No lesson serializer for the template page of %ls\n", package);
        return 0;
    }
    const uint32_t code = ink->Load(loaded, path.c_str(), nullptr, nullptr, 1);
    YDKPtr<YOMDocument> document;
    if (code == YOM_SERIALIZER_OK)
        for (const YDKPtr<YOMDocument>& found : YICElementsAs<YOMDocument>(loaded))
        {
            document = found;
            break;
        }
    // Reached in two cases: the serializer reported an error, or it reported success but its list
    // holds no document. The logged code tells them apart.
    if (document.IsNull())
    {
        YIC_PACKAGE_LOG(YOS_LOG_ERROR, L"The template page of %ls does not load (%u)\n", package, unsigned(code));
        return 0;
    }
    *out = document.Detach();
    return 1;
}

YOSBOOL YICGetFirstPage(YOMDocument* document, YOMPage** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YDKPtr<YOMObject> first;
    if (document == nullptr || document->GetChildCount() == 0 || !document->GetChild(0, &first) || first.IsNull())
        return 0;
    // Only child 0 is tried. If it is not a page the call fails, even when a later child is one.
    return first->QueryInterface(IID_YOMPage, reinterpret_cast<void**>(out));
}

YOSBOOL YICMatchTemplatePage(YICTemplateInfo* info, YOMPage* page)
{
    YDKPtr<YOMObject> container;
    if (info == nullptr || page == nullptr || !page->GetObjectContainer(&container) || container.IsNull())
        return 0;
    // The unusable mark would otherwise stick from a page matched earlier with the same template.
    info->ResetPageState();
    // These references keep the objects alive once the container lets go of them, and collecting
    // first keeps the numbering apart from the removal.
    std::vector<YDKPtr<YOMObject>> objects;
    const uint32_t count = container->GetChildCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        YDKPtr<YOMObject> object;
        if (container->GetChild(i, &object) && !object.IsNull())
            objects.push_back(object);
    }
    // Stops before 0xFFFF, the index that means no object, so the last number handed out is 65534
    // and the cast to 16 bits cannot wrap.
    for (size_t i = 0; i < objects.size() && i < YIC_TEMPLATE_NO_OBJECT; ++i)
    {
        const YOSRECT bounds = objects[i]->GetBoundingRect();
        info->SetObject(uint16_t(i), bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
                        objects[i]);
    }
    // The remaining children move up after each removal, so index 0 is always the next one. This
    // also runs when the page proved unusable.
    for (size_t i = 0; i < objects.size(); ++i)
        container->RemoveChildAt(0);
    return info->IsPageUsable() ? 1 : 0;
}
