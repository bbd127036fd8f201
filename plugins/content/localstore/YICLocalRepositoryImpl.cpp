/*
 * Hands out local repository objects and handles their lifetime, the opening and closing of their
 * database, pack import and export, and the loading of an asset's drawing object. Control starts
 * at the factory, whose new object looks up the content folders at once but leaves the opening to
 * Open or to a query. A client's Open keeps the database open until Close, while a query bracket
 * opens it just for itself if no client has. Both go through OpenDatabase and CloseDatabase, which
 * consult the shared m_bOpen flag, so that flag must change at the right moment around them.
 */
#include "YICLocalRepositoryImpl.h"

#include "YDKGlobals.h"
#include "YICContentFolders.h"
#include "YICPackImportExport.h"
#include "YOSFileSystem.h"
#include "YOSSystem.h"
#include "yom/YOMObjectModel.h"

namespace
{
// Gives 1 only when a string was really made. A non-null out is cleared first, so after a failure
// the caller finds null there and not an old pointer.
YOSBOOL NewString(const wchar_t* text, YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(text, out) && *out != nullptr;
}

// The caller gets its own reference and must release it. Callers name Face explicitly because the
// object's type and the type behind out differ, so deduction from both arguments would conflict.
template <class Face> YOSBOOL HandOutView(Face* view, Face** out)
{
    if (out == nullptr)
        return 0;
    view->Retain();
    *out = view;
    return 1;
}
} // namespace

YOSBOOL YICLocalRepositoryFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YICRepositoryFactory>(this, id, out);
}

YOSBOOL YICLocalRepositoryFactoryImpl::GetName(YOSString** out)
{
    return NewString(YIC_LOCAL_REPOSITORY_NAME, out);
}

YOSBOOL YICLocalRepositoryFactoryImpl::OpenRepository(const wchar_t* databasePath, YICRepository** out)
{
    // The new object's count already starts at 1, and that reference goes to the caller, hence no
    // Retain. Folder trouble found by the constructor does not show here; it makes Open return 1
    // later.
    if (out == nullptr)
        return 0;
    *out = static_cast<YICRepository*>(new YICLocalRepositoryImpl(databasePath));
    return 1;
}

YICLocalRepositoryImpl::YICLocalRepositoryImpl(const wchar_t* databasePath)
    : m_sName(databasePath), m_database(databasePath)
{
    YICContentFolders folders;
    // The lookup can fail in two ways: a folder failed its check, which leaves its path in
    // m_sUnsafe, or the chain is just missing, which leaves both strings empty. In the second case
    // Open may still succeed, but ImportContentPack refuses for want of an asset folder.
    if (YICFindContentFolders(false, folders))
        m_sAssetFolder = folders.assets;
    else
        m_sUnsafe = folders.unsafe;
    if (!g_oRoot.IsNull())
        g_oRoot->GetInterface(IID_YOMSerializerManager, m_oSerializerManager.Receive());
}

YICLocalRepositoryImpl::~YICLocalRepositoryImpl()
{
    m_oSerializerManager.Release();
    m_oItemFactory.Release();
}

int32_t YICLocalRepositoryImpl::Retain()
{
    // Relaxed order is enough, since whoever adds a reference already holds one and the object
    // cannot vanish meanwhile.
    return m_nRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t YICLocalRepositoryImpl::Release()
{
    // Acquire-release order makes the other threads' last writes visible to the thread that
    // deletes. The count is kept in a local because no member may be read after the delete.
    const int32_t count = m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YICLocalRepositoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    // Each cast matters: the three bases sit at different addresses in the object, and a void
    // pointer keeps only the address it was given.
    if (YOSIsEqualId(id, IID_YICRepository))
        *out = static_cast<YICRepository*>(this);
    else if (YOSIsEqualId(id, IID_YICAssetBase))
        *out = static_cast<YICAssetBase*>(this);
    else if (YOSIsEqualId(id, IID_YICKnowledgeBase))
        *out = static_cast<YICKnowledgeBase*>(this);
    else
        return 0;
    Retain();
    return 1;
}

bool YICLocalRepositoryImpl::CheckFolders()
{
    // A bad folder found at construction is remembered for the life of the object, so repairing
    // the folder does not help until a new repository is made.
    if (!m_sUnsafe.IsEmpty())
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Unsafe content folder %ls\n", m_sUnsafe.GetBuffer());
        return false;
    }
    // Checked again at each use: another user may have replaced a folder or
    // the file since.
    // A chain that is missing (no import has made it yet) is no danger.
    YICContentFolders folders;
    if (!YICFindContentFolders(false, folders) && !folders.unsafe.IsEmpty())
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Unsafe content folder %ls\n", folders.unsafe.GetBuffer());
        return false;
    }
    if (!YICIsSafeDatabaseFile(m_sName))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Unsafe content folder %ls\n", m_sName.GetBuffer());
        return false;
    }
    return true;
}

bool YICLocalRepositoryImpl::GetItemFactory(YDKPtr<YICItemFactory>& factory)
{
    // The factory is fetched at first need and then kept. A failed attempt leaves the member null,
    // so the next call tries again.
    if (m_oItemFactory.IsNull() && (g_oRoot.IsNull() || !g_oRoot->GetInterface(&m_oItemFactory)))
    {
        m_oItemFactory.Release();
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to get item factory\n");
        return false;
    }
    factory = m_oItemFactory;
    return !factory.IsNull();
}

bool YICLocalRepositoryImpl::CreateList(YDKPtr<YOSList>& list)
{
    list.Release();
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(&list) || list.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to create list\n");
        return false;
    }
    return true;
}

bool YICLocalRepositoryImpl::OpenDatabase()
{
    // Does not set m_bOpen itself; only Open does. That is how CloseDatabase can tell a client's
    // lasting open from one made for a single query.
    if (m_bOpen)
        return true;
    if (!CheckFolders())
        return false;
    // A missing file is made here with its own mode; another user, who
    // cannot write the folder, gets no file and fails below.
    YICCreateDatabaseFile(m_sName);
    if (!m_database.Open())
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to open database\n");
        return false;
    }
    return true;
}

void YICLocalRepositoryImpl::CloseDatabase()
{
    // Does nothing while a client holds the repository open. After Open, for example, a query's
    // closing call leaves the database open; without Open, the same call closes it.
    if (!m_bOpen)
        m_database.Close();
}

bool YICLocalRepositoryImpl::OpenForQuery()
{
    if (!OpenDatabase())
        return false;
    // A failed BEGIN does not stop the query; it runs without the shared transaction, and
    // m_bReading records that no COMMIT is due. Brackets must not be nested: SQLite refuses a
    // second BEGIN, which would clear the flag and leave the outer bracket without its COMMIT.
    m_bReading = m_database.Execute(L"BEGIN");
    return true;
}

void YICLocalRepositoryImpl::CloseAfterQuery()
{
    // The transaction has to end before the database may be closed, so COMMIT comes first.
    if (m_bReading)
        m_database.Execute(L"COMMIT");
    m_bReading = false;
    CloseDatabase();
}

// Returns 0 for success and 1 for failure, the reverse of the YOSBOOL methods. Calls are not
// counted: after two Opens, a single Close closes the database.
int32_t YICLocalRepositoryImpl::Open()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_bOpen)
        return 0;
    if (!OpenDatabase())
        return 1;
    m_bOpen = true;
    return 0;
}

int32_t YICLocalRepositoryImpl::Close()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_bOpen)
    {
        // The flag must fall first, because CloseDatabase skips its work while m_bOpen is set.
        m_bOpen = false;
        CloseDatabase();
    }
    return 0;
}

YOSBOOL YICLocalRepositoryImpl::IsOpen()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_bOpen ? 1 : 0;
}

YOSBOOL YICLocalRepositoryImpl::GetName(YOSString** out)
{
    return NewString(m_sName.GetBuffer(), out);
}

YOSBOOL YICLocalRepositoryImpl::GetAssetBase(YICAssetBase** out)
{
    return HandOutView<YICAssetBase>(this, out);
}

YOSBOOL YICLocalRepositoryImpl::GetKnowledgeBase(YICKnowledgeBase** out)
{
    return HandOutView<YICKnowledgeBase>(this, out);
}

YOSBOOL YICLocalRepositoryImpl::GetRepository(YICRepository** out)
{
    return HandOutView<YICRepository>(this, out);
}

YOSBOOL YICLocalRepositoryImpl::ImportContentPack(const wchar_t* packPath, YICImportProgressCallback callback)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!CheckFolders())
        return 0;
    // Without the asset folder the pack's files would land below "/".
    if (m_sAssetFolder.IsEmpty())
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to find the asset folder\n");
        return 0;
    }
    // SQLite would open another user's file read-only and fail only at the
    // first write.
    if (!YICCanWriteDatabase(m_sName) || !YICCreateDatabaseFile(m_sName))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to open database\n");
        return 0;
    }
    // The import helper gets the database with the client's open state ended, and that state is
    // put back afterwards. Close and Open take m_lock again, which works only because the mutex is
    // recursive; holding it throughout keeps other threads from seeing the gap.
    const bool wasOpen = m_bOpen;
    if (wasOpen)
        Close();
    bool imported;
    {
        // The inner block ends the helper's life before the database is opened again.
        YICPackImportExport import(m_sAssetFolder.GetBuffer());
        imported = import.Import(m_database, packPath, callback);
    }
    if (wasOpen)
        Open();
    return imported ? 1 : 0;
}

YOSBOOL YICLocalRepositoryImpl::ExportContentPack(int32_t, int32_t, int32_t)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // Same closing and reopening as for an import. The three arguments are ignored, and the
    // exporter gets null for its last three parameters.
    const bool wasOpen = m_bOpen;
    if (wasOpen)
        Close();
    bool exported;
    {
        YICPackImportExport exporter(m_sAssetFolder.GetBuffer());
        exported = exporter.Export(m_database, nullptr, nullptr, nullptr);
    }
    if (wasOpen)
        Open();
    return exported ? 1 : 0;
}

// The result 1 does not promise an object. Bad arguments, no serializer manager or no data file
// path give 0; once the path is known the answer is 1, with *out left null if no object could be
// reached.
YOSBOOL YICLocalRepositoryImpl::LoadAssetObject(YICAssetData* asset, YOMObject** out)
{
    if (asset == nullptr || out == nullptr)
        return 0;
    *out = nullptr;
    // The load runs without the repository's lock: other queries go on.
    YDKPtr<YOMSerializerManager> serializers;
    if (m_oSerializerManager.IsNull() ||
        !m_oSerializerManager->QueryInterface(IID_YOMSerializerManager, serializers.Receive()) ||
        serializers.IsNull())
        return 0;
    YDKPtr<YOSString> path;
    if (!asset->GetDataFile(&path) || path.IsNull() || path->GetLength() == 0)
        return 0;
    YDKPtr<YOMSerializer> serializer;
    // The serializer is chosen by the fixed key .ink, whatever the data file is called.
    if (!serializers->FindSerializer(L".ink", &serializer) || serializer.IsNull())
        return 1;
    YDKPtr<YOSList> documents;
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(&documents) || documents.IsNull())
        return 1;
    // A file that does not load leaves the list empty; the caller tests *out.
    serializer->Load(documents.Get(), path->GetBuffer(), nullptr, nullptr, 1);
    YOSInterface* head = nullptr; // borrowed
    YDKPtr<YOMObject> document;
    YDKPtr<YOMObject> page;
    YDKPtr<YOMObject> layer;
    YDKPtr<YOMObject> object;
    // Walks from the first document to its active page, to that page's active layer, and takes the
    // layer's child 0; further children are ignored. Each step is tested before the next uses it,
    // so an empty list or layer simply ends the walk. Detach passes the reference on to the
    // caller.
    if (documents->GetHead(&head) && head != nullptr && head->QueryInterface(IID_YOMObject, document.Receive()) &&
        !document.IsNull() && document->GetActiveChild(&page) && !page.IsNull() && page->GetActiveChild(&layer) &&
        !layer.IsNull() && layer->GetChild(0, &object) && !object.IsNull())
        *out = object.Detach();
    return 1;
}

bool YICDefaultRepositoryPath(YDKString& path)
{
    YICContentFolders folders;
    // Passing true lets the folders be created, unlike the lookups inside the repository, which
    // pass false. On failure path keeps its old value, and a line is logged only when a particular
    // folder was found unsafe.
    if (!YICFindContentFolders(true, folders))
    {
        if (!folders.unsafe.IsEmpty())
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"Unsafe content folder %ls\n", folders.unsafe.GetBuffer());
        return false;
    }
    // With a content folder of /data/content, the result is /data/content/contentrepository.db.
    // Only the path is built here; the file itself is made when a repository is opened or imports
    // a pack.
    path = folders.content + L"/contentrepository.db";
    return true;
}
