// Content packs into and out of the store: the import job (repository packs
// handed to the content repository, gallery packs extracted and read), the
// pack documents of both generations, the export job, their dialogs, and
// the move of imported content into the gallery folder.
#include <algorithm>
#include <memory>
#include <set>

#include "YDKFormat.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YDKWalk.h"
#include "YICContentModel.h"
#include "YSAGalleryDialogs.h"
#include "YSAGalleryDocuments.h"
#include "YSAGalleryManager.h"
#include "YSAGalleryPackFiles.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSDataTransfer.h"

// Imports content packs into the gallery store and exports gallery items to packs, each as a
// worker job that owns its request. An import opens and sorts its files first, then hands
// repository packs to the content repository and extracts gallery packs one after another into a
// shared import folder. The extracted XML documents are read recursively: catalogs lead to further
// folders or pages, descriptors become items directly. One PackReading travels through that
// recursion with the folders seen, the depth and the refusal that ends the pack. The last part
// moves imported items out of their pack folders into the gallery folder.
struct YSAGalleryManager::PackReading
{
    // The folder the documents lie in, ending with a separator.
    std::wstring root;
    // Each folder read so far, by its components below the root.
    std::set<std::vector<std::wstring>> visited;
    // Counts the _ReadPackFolder calls in progress, not the folders read: it goes up before a
    // folder's documents are read and down after them, so folders side by side do not add up.
    uint32_t depth = 0;
    // Set once a place of the pack is refused: the whole pack fails.
    bool refused = false;
};

namespace
{
// Sections nest at most this deep.
constexpr uint32_t kPackMaxDepth = 32;
// A pack document is read into memory whole: a larger one reads as none.
constexpr uint32_t kPackMaxDocument = 64u << 20;
// Appended straight to the storage folder path, which therefore has to end with a separator. The
// folder is wiped before and after each gallery pack, so nothing lasting may be kept in it.
const wchar_t kPackImportFolder[] = L"import";
// Pages, pictures and backgrounds in a catalog whose CATALOG attribute equals this text are passed
// over by _ReadCatalogEntry. The comparison is exact, case included.
const wchar_t kNotFromRepository[] = L"yorel Content";

// Falls back to a slash while the system service is absent, so paths can still be put together.
wchar_t PackSeparator()
{
    return g_oSystem.IsNull() ? L'/' : g_oSystem->GetPathSeparator();
}

// A caller that must tell a missing attribute from an empty one, as _ReadPackFile must for
// VERSION, passes present; the others look at the text alone.
std::wstring PackAttribute(YOSXMLElement* element, const wchar_t* name, bool* present = nullptr)
{
    std::wstring value;
    const bool found = ydkwalk::AttributeOf(element, name, &value);
    if (present != nullptr)
        *present = found;
    return value;
}

// Gives either an archive open for reading or null, so one IsNull check covers a missing factory,
// a failed creation and a failed open. Closing the archive is left to the caller.
YDKPtr<YOSZipFileIO> OpenPack(const std::wstring& path)
{
    YDKPtr<YOSZipFileIO> zip;
    if (g_oIOFactory.IsNull() || !g_oIOFactory->CreateZipFileIO(&zip) || zip.IsNull() ||
        !zip->Open(path.c_str(), YOS_IO_READ))
        zip.Release();
    return zip;
}

// An archive whose names cannot be listed counts as 0 entries; the number feeds the progress total
// and decides nothing else.
uint32_t PackEntryCount(YOSZipFileIO* zip)
{
    YDKPtr<YOSArray> names;
    return zip->GetEntryNames(&names) && !names.IsNull() ? names->GetCount() : 0;
}

// The document of a pack file; null when it does not open or parse.
YDKPtr<YOSXMLDocument> LoadPackDocument(const std::wstring& path)
{
    YDKPtr<YOSXMLDocument> document;
    struct stat info;
    // The size is checked before the file is opened, because the document is loaded whole. The
    // limit itself still passes: 64 << 20 is 67,108,864 bytes, and one byte more gives null.
    if (!YSAIsRegularFile(path) || ::stat(YDKToUTF8(path.c_str()).c_str(), &info) != 0 ||
        static_cast<uint64_t>(info.st_size) > kPackMaxDocument)
        return document;
    YDKPtr<YOSIO> file = YSAOpenFile(path.c_str(), YOS_IO_READ);
    if (file.IsNull())
        return document;
    const bool loaded = CreateItemXMLDocument(&document) && document->Load(file);
    file->Close();
    // The document object exists even when Load fails, and callers test only for null, so a
    // half-loaded one has to go.
    if (!loaded)
        document.Release();
    return document;
}

// The first page of a lesson file; null when it has none.
YDKPtr<YOMObject> FirstPageOf(const std::wstring& path)
{
    YDKPtr<YOMObject> document;
    YDKPtr<YOMObject> page;
    if (CreateObjectFromFile(path.c_str(), 0, &document) && !document.IsNull() &&
        document->GetType() == YOM_OBJECT_DOCUMENT && document->GetChildCount() != 0 && document->GetChild(0, &page))
        return page;
    // Drops whatever a failed GetChild may have left, so that null stays the one sign of failure.
    page.Release();
    return page;
}

// Takes null, so the result of FirstPageOf can be passed on unchecked. An object that is no page,
// or a page with an empty container, gives null.
YDKPtr<YOMObject> FirstObjectOf(YOMObject* page)
{
    YDKPtr<YOMPage> asPage;
    YDKPtr<YOMObject> container;
    YDKPtr<YOMObject> object;
    if (page != nullptr && page->QueryInterface(IID_YOMPage, asPage.Receive()) &&
        asPage->GetObjectContainer(&container) && !container.IsNull() && container->GetChildCount() != 0 &&
        container->GetChild(0, &object))
        return object;
    object.Release();
    return object;
}
} // namespace

// ---- The import job

uint32_t YSAGalleryManager::_ImportContentFiles(void* argument)
{
    // Takes over the request that came in as an untyped argument, so it is freed whether or not
    // the import succeeds.
    std::unique_ptr<YSA_GALLERY_IMPORT> request(static_cast<YSA_GALLERY_IMPORT*>(argument));
    const bool imported = request != nullptr && _ImportPacks(*request);
    // Freed before the end is posted, so nothing of the request is left when the receiver reacts.
    request.reset();
    // The end is posted after a failure too; the outcome goes into the return value.
    PostJobEnd(true);
    return imported ? 1 : 0;
}

// Returns true only if every gallery pack was read and its import folder removed; the result of a
// repository pack does not count. A failing gallery pack stops the ones after it, while packs
// imported before it stay.
bool YSAGalleryManager::_ImportPacks(const YSA_GALLERY_IMPORT& request)
{
    SetProgressFormat(L"STR_IMPORTING_GALLERY");
    // The number of steps is known only once all packs have been opened, so the progress starts
    // with a total of 0 and gets its real one after the loop.
    _BeginProgress(0);
    // Every pack is looked at once, before any is imported: one that is no
    // zip drops the whole request.
    std::vector<std::wstring> repositoryPacks;
    std::vector<std::wstring> galleryPacks;
    uint32_t total = 0;
    for (const std::wstring& path : request.files)
    {
        YDKPtr<YOSZipFileIO> zip = OpenPack(path);
        if (zip.IsNull())
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"The content pack '%ls' is no zip archive: nothing is imported",
                    path.c_str());
            _PostError(2);
            return false;
        }
        if (YSAIsRepositoryPack(zip))
            repositoryPacks.push_back(path);
        else
        {
            galleryPacks.push_back(path);
            // Each entry counts as two steps, one for the extraction and one for the reading after
            // it. Gallery packs of 10 and 5 entries give 2 * 10 + 2 * 5 = 30; repository packs add
            // nothing.
            total += 2 * PackEntryCount(zip);
        }
        zip->Close();
    }
    m_nProgressTotal = total;

    for (const std::wstring& pack : repositoryPacks)
        _ImportRepositoryPack(pack);

    const std::wstring folder = m_strGalleryStorageFolder + kPackImportFolder;
    YDKPtr<YOSFileSystem> files = YSAGetFileSystem();
    // Checked once for all packs. A false here ends the loop at its first pack, before any folder
    // is created, and is also the result when there is no gallery pack.
    bool ok = !files.IsNull() && !m_strGalleryStorageFolder.empty();
    for (const std::wstring& pack : galleryPacks)
    {
        // Cancelling takes effect here between packs, and in _ReadPackFile between the entries of
        // a document.
        if (IsWorkCancelled())
            return false;
        // Clears what an earlier run may have left, so that documents of another pack are not read
        // along with this one.
        if (!files.IsNull())
            files->RemoveDirectory(folder.c_str(), 1);
        if (!ok)
            break;
        YDKPtr<YOSZipFileIO> zip;
        // The order matters: the folder must exist before it can become the current directory, and
        // the pack is opened last, so a zip that is not null means the folder was ready.
        ok = files->CreateDirectory(folder.c_str()) && files->SetCurrentDirectory(folder.c_str()) &&
             !(zip = OpenPack(pack)).IsNull();
        YSA_EXTRACT_RESULT extracted = YSA_EXTRACT_FAILED;
        std::wstring why;
        if (ok)
        {
            extracted = YSAExtractPack(zip, folder + PackSeparator(), [this] { AddProgress(1); }, &why);
            zip->Close();
            ok = extracted == YSA_EXTRACT_DONE;
        }
        if (!ok)
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"The content pack '%ls' is not imported: %ls", pack.c_str(),
                    why.empty() ? L"it cannot be extracted" : why.c_str());
        // A pack refused or damaged (an entry that fails its checksum) tells
        // the user.
        if (!zip.IsNull() && extracted != YSA_EXTRACT_DONE)
            _PostError(2);
        // The files are read from the import folder, but the pack's own path goes along: without
        // install, the name of the folder for its items is made from it.
        if (ok)
            ok = _ImportPackFolder(folder, GetGalleryFolderPath(), pack.c_str(), request.install);
        // Whatever the pack's end, no part of it stays in the storage folder.
        ok = files->RemoveDirectory(folder.c_str(), 1) != 0 && ok;
        _EnsureItemFolders();
    }
    return ok;
}

// Uses the first repository of the manager's list and no other. A missing manager or repository
// just returns false, while a failed import also posts an error.
bool YSAGalleryManager::_ImportRepositoryPack(const std::wstring& pack)
{
    YDK_LOG(YOS_LOG_STATUS, nullptr, L"Attempt to import Gallery 9.x content pack...");
    YDKPtr<YICRepositoryManager> manager;
    YDKPtr<YOSList> repositories;
    YOSInterface* first = nullptr;
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(IID_YICRepositoryManager, manager.Receive()) || manager.IsNull() ||
        !manager->GetRepositories(&repositories) || repositories.IsNull() || !repositories->GetHead(&first) ||
        first == nullptr)
        return false;
    YDKPtr<YICRepository> repository;
    if (!first->QueryInterface(IID_YICRepository, repository.Receive()) || repository.IsNull())
        return false;
    if (repository->ImportContentPack(pack.c_str(), &_UpdateOperationProgressCB))
    {
        YDK_LOG(YOS_LOG_STATUS, nullptr, L"Import of %ls was successful.\n", pack.c_str());
        return true;
    }
    YDK_LOG(YOS_LOG_ERROR, nullptr, L"Import of %ls failed.\n", pack.c_str());
    _PostError(2);
    return false;
}

// ---- Pack documents

bool YSAGalleryManager::_ImportPackFolder(const std::wstring& folder, const std::wstring& galleryPath,
                                          const wchar_t* packPath, bool install)
{
    // Each pack starts with a fresh state, so folders seen in one pack do not count as read twice
    // in the next.
    PackReading reading;
    reading.root = folder;
    if (!reading.root.empty() && reading.root.back() != PackSeparator())
        reading.root += PackSeparator();
    // The empty component list stands for the root folder itself.
    return _ReadPackFolder(reading, {}, galleryPath, packPath, install);
}

bool YSAGalleryManager::_ImportPackFile(const std::wstring& document, const std::wstring& galleryPath,
                                        const wchar_t* packFolder, bool install)
{
    PackReading reading;
    // The document's folder becomes the root and its file name the only component: /a/b/c.xml
    // gives the root /a/b/ and the list {c.xml}. Locations in the document are resolved from
    // there.
    reading.root = GetDirectoryPart(document);
    return _ReadPackFile(reading, {document.substr(reading.root.size())}, galleryPath, packFolder, install);
}

// Reads the *.xml documents of one folder and stops at the first that fails. A folder that is
// absent or has no documents counts as success, so a collection with only one of its two
// subfolders still reads.
bool YSAGalleryManager::_ReadPackFolder(PackReading& reading, const std::vector<std::wstring>& folder,
                                        const std::wstring& galleryPath, const wchar_t* packPath, bool install)
{
    // A folder read again, or too deep, is a loop of the pack's own making.
    if (reading.depth >= kPackMaxDepth || !reading.visited.insert(folder).second)
    {
        // Set in addition to the false result, because callers carry on after a plain failure but
        // must stop after a refusal. With the limit at 32, folders at depths 0 to 31 are read and
        // one at depth 32 is refused.
        reading.refused = true;
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The content pack's folder '%ls' is read %ls: the pack is refused",
                YSAJoinPackPath(L"", folder).c_str(), reading.depth >= kPackMaxDepth ? L"too deep" : L"twice");
        _PostError(2);
        return false;
    }
    const std::wstring path = YSAJoinPackPath(reading.root, folder);
    YDKPtr<YOSFileSystem> files = YSAGetFileSystem();
    YDKPtr<YOSList> found;
    struct stat info;
    // lstat reports a symbolic link as a link, so a link to a folder below the root is passed over
    // as if it were absent. The current directory is set because FindFiles gets a bare pattern
    // without a path.
    if (files.IsNull() || ::lstat(YDKToUTF8(path.c_str()).c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        !files->SetCurrentDirectory(path.c_str()))
        return true;
    std::wstring packFolder;
    if (!install)
    {
        // Without install, the items go into a folder named after the pack, which is made sure of
        // before any item is added. With install, packFolder stays empty and the documents are
        // read with a null pack folder.
        AppendPackFolderName(packPath, packFolder);
        _EnsureFolderPath(packFolder);
    }
    if (!files->FindFiles(L"*.xml", &found, 1))
        return true;
    // Raised only around the loop, so the early returns above need no matching decrement.
    ++reading.depth;
    bool ok = true;
    // The names were gathered before the loop and documents are opened by paths joined to the
    // root, so nested folder reads may change the current directory.
    for (const std::wstring& name : ydkwalk::Texts(found))
    {
        std::vector<std::wstring> document(folder);
        document.push_back(name);
        // The name becomes a single path component, so it must hold no separator. An unfit name
        // ends this folder but does not refuse the pack.
        if (!IsPlainFileName(name) ||
            !_ReadPackFile(reading, document, galleryPath, install ? nullptr : packFolder.c_str(), install))
        {
            ok = false;
            break;
        }
    }
    --reading.depth;
    // A refused pack leaves no empty folder of its own behind.
    if (reading.refused && !packFolder.empty())
    {
        YSAGalleryItemList inside;
        GetItems(packFolder.c_str(), inside, true, false, false);
        // Items taken from the pack before the refusal keep the folder in place.
        if (inside.empty())
            RemoveItem(_FolderItem(packFolder), true, true);
    }
    return ok;
}

// Picks the reading by the root element's VERSION: a catalog's entries point to other places in
// the pack, a descriptor's entries describe items themselves. False stops the remaining documents
// of the folder; a descriptor entry that gives no item does not.
bool YSAGalleryManager::_ReadPackFile(PackReading& reading, const std::vector<std::wstring>& document,
                                      const std::wstring& galleryPath, const wchar_t* packFolder, bool install)
{
    const std::wstring path = YSAJoinPackPath(reading.root, document);
    YDKPtr<YOSXMLDocument> xml = LoadPackDocument(path);
    if (xml.IsNull())
    {
        AddProgress(1);
        return false;
    }
    YDKPtr<YOSXMLElement> root;
    // A document without a root element is passed over as empty, whereas one that does not load
    // fails. Both count as a step, so the progress moves on.
    if (!xml->GetDocumentElement(&root) || root.IsNull())
    {
        AddProgress(1);
        return true;
    }
    bool hasVersion = false;
    const std::wstring version = PackAttribute(root, L"VERSION", &hasVersion);
    // Null stands for a missing VERSION, which is thereby kept apart from an empty one.
    const YSA_PACK_DOCUMENT_KIND kind = YSAPackDocumentKind(hasVersion ? version.c_str() : nullptr);
    if (kind == YSA_PACK_DOCUMENT_NO_VERSION)
    {
        _PostError(2);
        return false;
    }
    for (const YDKPtr<YOSXMLNode>& child : ydkwalk::Children(root))
    {
        if (child->GetNodeType() != YOS_XML_ELEMENT_NODE)
            continue;
        if (IsWorkCancelled())
            return false;
        const YDKPtr<YOSXMLElement> entry = ydkwalk::AsElement(child);
        // Tested inside the loop: the first element posts the error and ends the document, while a
        // document without child elements passes without one.
        if (kind == YSA_PACK_DOCUMENT_TOO_NEW)
        {
            _PostError(1);
            return false;
        }
        if (kind == YSA_PACK_DOCUMENT_CATALOG)
        {
            // False comes back only for a refused pack; entries that cannot be used are passed
            // over with true.
            if (!_ReadCatalogEntry(reading, entry, document, galleryPath, install))
                return false;
        }
        else if (_ReadDescriptorEntry(entry, path, packFolder))
            AddProgress(2);
    }
    // The document itself is one step, on top of two for each descriptor entry accepted as a
    // non-folder item. A descriptor document with 3 such entries adds 3 * 2 + 1 = 7.
    AddProgress(1);
    return true;
}

// Acts on one entry by its tag: sections and collections lead to folders, the other kinds to a
// lesson file whose first page supplies the item. The folders lead back here through
// _ReadPackFolder and _ReadPackFile, and the depth and visited set of the shared reading bound
// that recursion.
bool YSAGalleryManager::_ReadCatalogEntry(PackReading& reading, YOSXMLElement* entry,
                                          const std::vector<std::wstring>& document, const std::wstring& galleryPath,
                                          bool install)
{
    const std::wstring name = PackAttribute(entry, L"NAME");
    const std::wstring location = PackAttribute(entry, L"LOCATION");
    if (name.empty() || location.empty())
        return true;
    const std::wstring tag = ydkwalk::TagOf(entry);
    // A location names a place inside the pack, or the pack is refused.
    std::vector<std::wstring> target;
    // The location is resolved from the document's folder, so the last component, its file name,
    // is left off: {a, catalog.xml} starts from {a}. The document list must therefore hold at
    // least one component.
    if (!YSAResolvePackPath(std::vector<std::wstring>(document.begin(), document.end() - 1), location, target,
                            nullptr))
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The catalog entry '%ls' names '%ls' outside its pack: the pack is refused",
                name.c_str(), location.c_str());
        reading.refused = true;
        _PostError(2);
        return false;
    }
    // Serves as the pack path of the folders below, so without install their pack folders are
    // named from this catalog document and not from the archive.
    const std::wstring documentPath = YSAJoinPackPath(reading.root, document);
    // Gallery paths are joined with a backslash whatever the file system's separator is. Each
    // nested section adds its name, so Maps and then Europe give galleryPath\Maps\Europe.
    const std::wstring section = galleryPath + L"\\" + name;
    // A section that fails to read leaves this document reading on; one
    // refused ends the pack.
    if (tag == L"SECTION")
        _ReadPackFolder(reading, target, section, documentPath.c_str(), install);
    else if (tag == L"COLLECTION")
    {
        // A failure in backgrounds does not keep pictures from being read; only a refusal leaves
        // the loop.
        for (const wchar_t* part : {L"backgrounds", L"pictures"})
        {
            std::vector<std::wstring> sub(target);
            sub.push_back(part);
            if (!_ReadPackFolder(reading, sub, section, documentPath.c_str(), install) && reading.refused)
                break;
        }
    }
    else if ((tag == L"PICTURE" || tag == L"BACKGROUND" || tag == L"PAGE") &&
             PackAttribute(entry, L"CATALOG") != kNotFromRepository && !target.empty())
    {
        YDKPtr<YOMObject> source = FirstPageOf(YSAJoinPackPath(reading.root, target));
        // A picture is the first object on the page, while a background or page item is made from
        // the page itself. A null page passes through and is caught by the check below.
        if (tag == L"PICTURE")
            source = FirstObjectOf(source);
        YDKPtr<YSAGalleryItem> item;
        if (!source.IsNull() &&
            CreateItemFromObject(source, tag == L"PAGE" ? YSA_IMPORT_MARKUP : 0, galleryPath,
                                 m_strGalleryStorageFolder.c_str(), &item))
        {
            unsigned int attributes = 0;
            const std::wstring word = PackAttribute(entry, L"ATTRIBUTES");
            // The word is hexadecimal with its prefix: 0x10 gives 16. A missing or malformed word
            // counts as 0, so the item is still imported.
            if (word.empty() || std::swscanf(word.c_str(), L"0x%x", &attributes) != 1)
                attributes = 0;
            item->SetAttributes(attributes);
            item->SetName(YSAMakeItemName(name));
            // An item that AddItem does not take is not saved either.
            if (AddItem(item, true))
                item->Save();
        }
    }
    // Counts as a step whether or not the entry gave an item; the result speaks of the refusal
    // alone.
    AddProgress(1);
    return !reading.refused;
}

// Builds an item from one descriptor element, checks it against its content file and moves it into
// the storage folder. True means a non-folder item was accepted, which the caller counts as two
// steps; it does not tell whether AddItem took it.
bool YSAGalleryManager::_ReadDescriptorEntry(YOSXMLElement* entry, const std::wstring& document,
                                             const wchar_t* packFolder)
{
    // The folder part keeps its separator, so cutting by its length leaves the bare file name:
    // /p/a.xml splits into /p/ and a.xml.
    const std::wstring folder = GetDirectoryPart(document);
    const std::wstring file = document.substr(folder.size());
    YDKPtr<YSAGalleryItem> item;
    if (!CreateItemFromDescriptor(entry, file.c_str(), folder.c_str(), packFolder, &item))
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The pack document '%ls' describes no item: it is passed over",
                document.c_str());
        return false;
    }
    // Equal signatures mean equal content: a pack's word for it is taken
    // only when its content says the same.
    if (!item->IsFolder())
    {
        // Copied before ComputeSignature puts the content's signature in its place; the comparison
        // below needs both.
        const YSA_ITEM_SIGNATURE claimed = item->GetSignature();
        if (!YSAIsRegularFile(item->GetContentPath()) || !item->ComputeSignature())
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"The pack item '%ls' has no content file: it is passed over",
                    item->GetName().c_str());
            return false;
        }
        if (!(claimed == item->GetSignature()))
            YDK_LOG(YOS_LOG_TRACE, nullptr, L"The pack item '%ls' takes the signature of its content",
                    item->GetName().c_str());
        // Refreshed after the signature is computed and before AddItem, so the store gets the item
        // with a current key.
        item->UpdateSortKey();
    }
    if (AddItem(item, true))
    {
        // Extracted files lie in the import folder, which _ImportPacks removes after the pack, so
        // they must move out before that. The save comes last, so it is made from the item in its
        // new place.
        item->MoveToStorageFolder(m_strGalleryStorageFolder);
        item->Save();
    }
    return !item->IsFolder();
}

// ---- The export job

uint32_t YSAGalleryManager::_ExportContentFiles(void* argument)
{
    // Takes over the request, so it is freed on each way out of the job.
    std::unique_ptr<YSA_GALLERY_EXPORT> request(static_cast<YSA_GALLERY_EXPORT*>(argument));
    SetProgressFormat(L"STR_EXPORTING_GALLERY");
    if (request == nullptr)
    {
        PostJobEnd(true);
        return 0;
    }
    const YSAGalleryItemList items(request->items);
    YDKPtr<YOSZipFileIO> zip;
    bool ok = !g_oIOFactory.IsNull() && g_oIOFactory->CreateZipFileIO(&zip) && !zip.IsNull() &&
              zip->Open(request->pack.c_str(), YOS_IO_WRITE | YOS_IO_CREATE);
    if (!ok)
        _PostMessage(YDKFormatModuleText(L"STR_EXPORT_FAIL_READ_ONLY", {request->pack}));
    else
    {
        _BeginProgress(static_cast<uint32_t>(items.size()));
        // Fixed items are not written but still count as a step, and the index passed on is the
        // position in the list. If the second of three items is fixed, indexes 0 and 2 are
        // written. The first failure or a cancellation ends the loop.
        for (size_t i = 0; i < items.size() && ok; ++i)
        {
            if (IsWorkCancelled())
                ok = false;
            else if (!items[i]->IsFixed())
                ok = items[i]->WriteToPack(zip, request->base.c_str(), static_cast<int32_t>(i));
            if (!ok)
                YDK_LOG(YOS_LOG_ERROR, nullptr, L"The gallery item '%ls' could not be written into '%ls'",
                        items[i]->GetName().c_str(), request->pack.c_str());
            else
                AddProgress(1);
        }
        // The pack is whole (its directory written) before the windows come back.
        ok = zip->Close() && ok;
    }
    request.reset();
    PostJobEnd(true);
    return ok ? 1 : 0;
}

// ---- Dialogs

bool YSAGalleryManager::ImportContentPack()
{
    YWSWindow* parent = m_views.main != nullptr ? m_views.main->GetWindow() : nullptr;
    std::wstring path;
    if (ChooseFileAtLastPath(
            parent,
            [](YWSFileDialog* dialog) {
                AddFileFilter(dialog, YSAModuleText(L"STR_YCF_FILES").c_str(), {L"ycf"}, -1);
            },
            &path))
        ImportFiles({path}, false);
    // True says nothing about the import: a cancelled dialog ends here as well.
    return true;
}

bool YSAGalleryManager::ExportPack(const YSAGalleryItemList& items, const std::wstring& basePath)
{
    const YSAGalleryItem* current = _FolderItem(m_strCurrentPath);
    const std::wstring defaultName = YSAGalleryItem::MakeFileBaseName(current != nullptr ? current->GetName() : L"");
    YDKPtr<YWSFileDialog> dialog;
    YWSWindow* parent = m_views.main != nullptr ? m_views.main->GetWindow() : nullptr;
    if (!CreateSaveDialogAtLastPath(defaultName.c_str(), &dialog) || dialog.IsNull())
        return true;
    AddFileFilter(dialog, YSAModuleText(L"STR_GALLERY_FILE").c_str(), {L"ycf"}, -1);
    dialog->SetDefaultFilter(0);
    // m_bWorking is looked at after the dialog has closed, because a job may have started while it
    // was open.
    if (RunFileDialogAndRememberPath(dialog, parent) != YWS_ID_OK || m_bWorking)
        return true;
    YDKPtr<YOSString> folder;
    YDKPtr<YOSString> name;
    if (!dialog->GetFolder(&folder) || folder.IsNull() || !dialog->GetFileName(&name) || name.IsNull())
        return true;
    _EnablePanes(false);
    // Folder and name are joined as they are, so the folder text has to end with a separator.
    YSA_GALLERY_EXPORT* request =
        new YSA_GALLERY_EXPORT{std::wstring(folder->GetBuffer()) + name->GetBuffer(), basePath, items};
    _SetWork([this](void* argument) { return _ExportContentFiles(argument); }, request);
    // The request belongs to the job only once the worker has started. If it does not start, the
    // request is freed here and the stored pointer cleared, so that it does not dangle.
    if (!_StartWorker(YDKFormatModuleText(L"STR_EXPORTING_GALLERY", {0})))
    {
        delete request;
        m_pWorkArgument = nullptr;
    }
    return true;
}

// ---- Imported content into the gallery folder

bool YSAGalleryManager::CanMoveImportsToGallery() const
{
    if (!IsInFolder(GetImportsFolderPath(), m_strCurrentPath))
        return false;
    YSAGalleryItemList items;
    GetItems(m_strCurrentPath.c_str(), items, true, false, false);
    return !items.empty();
}

// Also makes sure that m_views.content is set, which InstallSelection relies on when it reads the
// selection.
bool YSAGalleryManager::CanMoveSelectionToGallery()
{
    if (!CanMoveImportsToGallery() || m_views.content == nullptr)
        return false;
    YSAGalleryItemList selection;
    m_views.content->GetSelection(selection);
    return !selection.empty();
}

bool YSAGalleryManager::_InstallImportedItem(YSAGalleryItem* item, YSAStringSet& packFolders)
{
    if (item == nullptr)
        return false;
    // Holds a reference, since RemoveItem could otherwise let go of the last one before AddItem
    // takes the item back.
    YDKPtr<YSAGalleryItem> keep(item);
    // The closing backslash keeps folders whose names merely begin like the imports folder from
    // matching.
    const std::wstring prefix = GetImportsFolderPath() + L"\\";
    const std::wstring base = GetGalleryFolderPath();
    bool save = false;
    bool any = false;
    // The walk changes the item's folders: it reads a copy.
    const YSAStringSet folders(item->GetFolders());
    for (const std::wstring& path : folders)
    {
        if (path.compare(0, prefix.size(), prefix) != 0)
            continue;
        any = true;
        // The search starts behind the prefix: in I\P\Maps it finds the backslash before Maps.
        // None found means the path is the pack folder itself or, for an item, that it lies
        // directly in it.
        const size_t slash = path.find(L'\\', prefix.size());
        const std::wstring destination = slash == std::wstring::npos ? base : base + path.substr(slash);
        const std::wstring packFolder = slash == std::wstring::npos ? path : path.substr(0, slash);
        packFolders.insert(packFolder);
        // The folder item of the pack folder is not moved, as its destination would be the gallery
        // folder itself. It stays for DeleteEmptyFolders.
        if (item->IsFolder() && slash == std::wstring::npos)
        {
            save = true;
            continue;
        }
        // Remove, rewrite, add: the item's folders do not change while the store holds it under
        // the old path.
        RemoveItem(item, false, true);
        item->ReplaceFolderPrefix(path, destination.c_str());
        save = AddItem(item, true);
    }
    if (any && save)
        item->Save();
    return any;
}

void YSAGalleryManager::InstallImports()
{
    if (!CanMoveImportsToGallery())
        return;
    YSAGalleryItemList items;
    GetItems(m_strCurrentPath.c_str(), items, true, true, false);
    YSAStringSet packFolders;
    for (const YDKPtr<YSAGalleryItem>& item : items)
        _InstallImportedItem(item, packFolders);
    // Comes after all moves, because many items may share one pack folder and it is empty only
    // when the last has left.
    DeleteEmptyFolders(packFolders);
}

// Moves the selected items and, for a selected folder with a single path, the items below it as
// well.
void YSAGalleryManager::InstallSelection()
{
    if (!CanMoveSelectionToGallery())
        return;
    YSAGalleryItemList selection;
    m_views.content->GetSelection(selection);
    // Each item moves once, in the order it was first met.
    YSAGalleryItemList members;
    // A folder and an item inside it may both be selected; comparing pointers keeps that item from
    // entering the list twice.
    std::set<const YSAGalleryItem*> seen;
    auto add = [&](YSAGalleryItem* item) {
        if (seen.insert(item).second)
            members.emplace_back(item);
    };
    for (const YDKPtr<YSAGalleryItem>& item : selection)
    {
        add(item);
        // Only a folder with exactly one path says clearly where to look, and the test also makes
        // begin() below valid.
        if (!item->IsFolder() || item->GetFolders().size() != 1)
            continue;
        // A folder's items move; the folder items below it keep their paths.
        YSAGalleryItemList below;
        GetItems(item->GetFolders().begin()->c_str(), below, false, true, false);
        for (const YDKPtr<YSAGalleryItem>& inside : below)
            add(inside);
    }
    YSAStringSet packFolders;
    for (const YDKPtr<YSAGalleryItem>& item : members)
        _InstallImportedItem(item, packFolders);
    DeleteEmptyFolders(packFolders);
    ShowFolder(m_strCurrentPath);
}
