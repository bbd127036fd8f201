/*
 * Opens resource archives by name, builds their properties through a registry of factories, and
 * expands %NAME% macros from two core string tables. An open resolves the archive path, takes a
 * document loaded ahead or reads it itself, notes the archive for the next start, and then has the
 * properties built. StartPrefetch and FinishPrefetch bracket a program start: between them a
 * thread loads the documents listed by an earlier start. Tables, factories and prefetches have a
 * lock each, and replaced tables and factories are released after their lock is dropped.
 */
#include "YOSResourceFactoryImpl.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "YOSFileSystem.h"
#include "YOSModuleChoice.h"
#include "YOSResourceImpl.h"
#include "YOSStringTableImpl.h"
#include "YOSSystemImpl.h"
#include "YOSUTF8Text.h"
#include "YOSValueObjects.h"

namespace
{
// A value that names itself keeps growing; this many replacements in one
// text are far more than any real text needs.
constexpr int kResourceMaxMacroReplacements = 256;

// The order matters: LoadCoreStringTables takes the first entry as the OEM table and the other as
// the common one.
const wchar_t* const kResourceCoreArchives[] = {L"yos_oem.yrf", L"yos_common.yrf"};

// The archive path for a name: the name itself when a file of that name
// exists, else the name inside the installation's resource folder.
bool ResourceFindArchive(const wchar_t* archive, std::wstring* path)
{
    YOSSystemImpl* system = g_pYOSSystem.Get();
    YDKPtr<YOSFileSystem> files;
    if (system == nullptr || !system->GetFileSystem(&files) || files.IsNull())
        return false;
    uint32_t attributes = 0;
    // A directory of that name does not count, so the search goes on to the resource folder. The
    // path found there is not tested for existence; callers that need that ask ResourceFileExists.
    if (files->GetFileAttributes(archive, &attributes) && (attributes & YOS_FILE_ATTRIBUTE_DIRECTORY) == 0)
    {
        *path = archive;
        return true;
    }
    YDKPtr<YOSString> full;
    if (!files->ChangeDirectory(YOS_FOLDER_RESOURCES) || !files->GetFullPath(archive, &full) || full.IsNull())
        return false;
    path->assign(full->GetBuffer(), full->GetLength());
    return true;
}

bool ResourceFileExists(const std::wstring& path)
{
    YOSSystemImpl* system = g_pYOSSystem.Get();
    YDKPtr<YOSFileSystem> files;
    uint32_t attributes = 0;
    return system != nullptr && system->GetFileSystem(&files) && !files.IsNull() &&
           files->GetFileAttributes(path.c_str(), &attributes) && (attributes & YOS_FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::wstring ResourceLocale()
{
    // Stands in when there is no system object or it gives no locale, so a resource always has a
    // locale to choose its variant by.
    std::wstring locale = L"en_us";
    YDKPtr<YOSString> current;
    if (g_pYOSSystem.Get() != nullptr && g_pYOSSystem->GetLocale(&current) && !current.IsNull())
        locale.assign(current->GetBuffer(), current->GetLength());
    return locale;
}

// The list of archives a start opened: a header line, then one archive
// name and index entry a line, split by a tab. Far more than any start
// opens; a longer file is no list.
constexpr char kPrefetchHeader[] = "yorel resource prefetch 1";
// Reader and recorder share this limit: _NoteOpened stops at 64 entries, while ReadPrefetchList
// drops a whole list that has more.
constexpr size_t kPrefetchMaxEntries = 64;
constexpr size_t kPrefetchMaxBytes = 64 * 1024;

using ArchiveList = std::vector<std::pair<std::wstring, std::wstring>>;

// Names only, as plug-ins give them: a path would be read from wherever it
// pointed at the time of the hint.
bool PrefetchKeeps(const wchar_t* archive, const wchar_t* entry)
{
    // Tabs and line breaks are the separators of the list file, so a name with one could not be
    // read back. A slash is refused in the archive name only; an index entry may contain it.
    return archive != nullptr && entry != nullptr && *archive != 0 && *entry != 0 &&
           std::wcspbrk(archive, L"/\t\n\r") == nullptr && std::wcspbrk(entry, L"\t\n\r") == nullptr;
}

// All or nothing: a wrong header, a line without a tab, a refused name or one entry too many gives
// an empty list, and the start then simply loads nothing ahead.
ArchiveList ReadPrefetchList(const std::string& path)
{
    ArchiveList list;
    std::string text;
    if (!yosmodulechoice::ReadWhole(path, kPrefetchMaxBytes, &text))
        return list;
    size_t at = 0;
    bool header = true;
    while (at < text.size())
    {
        // Only lines ended by a line feed count. A last line cut short is ignored, and the entries
        // before it are kept.
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            break;
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (header)
        {
            if (line != kPrefetchHeader)
                return ArchiveList();
            header = false;
            continue;
        }
        const size_t tab = line.find('\t');
        if (tab == std::string::npos)
            return ArchiveList();
        const std::wstring archive = YOSFromUTF8(line.substr(0, tab).c_str());
        const std::wstring entry = YOSFromUTF8(line.substr(tab + 1).c_str());
        if (!PrefetchKeeps(archive.c_str(), entry.c_str()) || list.size() >= kPrefetchMaxEntries)
            return ArchiveList();
        list.emplace_back(archive, entry);
    }
    return list;
}

void WritePrefetchList(const std::string& path, const ArchiveList& list)
{
    // Every line, the last one too, ends with a line feed, because ReadPrefetchList ignores text
    // after the last one.
    std::string text = std::string(kPrefetchHeader) + "\n";
    for (const auto& item : list)
        text += YOSToUTF8(item.first.c_str()) + "\t" + YOSToUTF8(item.second.c_str()) + "\n";
    yosmodulechoice::WriteWhole(path, text, 0600);
}

// Swaps a core table; the slot owns one reference to what it holds. The new table is retained
// before the old one is released, so setting the same table again cannot free it in between. The
// release comes after the lock, so a table's destruction never runs under it.
void ResourceReplaceTable(std::mutex& lock, YOSStringTable*& slot, YOSStringTable* table)
{
    if (table != nullptr)
        table->Retain();
    YOSStringTable* old = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock);
        old = slot;
        slot = table;
    }
    if (old != nullptr)
        old->Release();
}
} // namespace

// One document to load ahead. The state goes from kWaiting through kLoading to kDone. Path, entry
// and locale do not change once the object is on the list, so the thread reads them without the
// lock; state, taken, stamp and resource are used under m_prefetchLock.
struct YOSResourceFactoryImpl::Prefetch
{
    enum State
    {
        kWaiting,
        kLoading,
        kDone
    };
    std::wstring path;
    std::wstring entry;
    std::wstring locale;
    State state = kWaiting;
    // An open has claimed it; that open frees it.
    bool taken = false;
    // The file as it was before the load.
    yosmodulechoice::FileStamp stamp;
    YDKPtr<YOSResourceImpl> resource;
};

YOSResourceFactoryImpl::YOSResourceFactoryImpl()
{
    m_factories[L"STRINGTABLE"] = this;
}

YOSResourceFactoryImpl::~YOSResourceFactoryImpl()
{
    // The factory's own entry was never retained, so releasing it here would give back a reference
    // nobody took.
    for (auto& entry : m_factories)
    {
        if (!_IsSelf(entry.second))
            entry.second->Release();
    }
    // This joins the thread, which works on this object and its prefetches, so it must come before
    // the deletes. What it leaves in the list are entries marked as taken.
    FinishPrefetch(false);
    for (Prefetch* prefetch : m_prefetches)
        delete prefetch;
    YOSSafeRelease(m_pOEMStringTable);
    YOSSafeRelease(m_pCommonStringTable);
}

YOSBOOL YOSResourceFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSResourceFactory, YOSResourcePropertyManager, YOSResourcePropertyFactory>(this, id,
                                                                                                           out);
}

YOSBOOL YOSResourceFactoryImpl::OpenResource(const wchar_t* archive, const wchar_t* indexEntry, YOSResource** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (archive == nullptr || indexEntry == nullptr)
        return 0;
    // Read once, so that the match against the prefetched documents and a fresh load use the same
    // locale.
    const std::wstring locale = ResourceLocale();

    // Without a resource folder there is no archive to read: a failure, not
    // an empty resource that looks opened.
    std::wstring path;
    if (!ResourceFindArchive(archive, &path))
        return 0;
    YDKPtr<YOSResourceImpl> resource = _TakePrefetched(path, indexEntry, locale);
    if (resource.IsNull())
    {
        resource.Attach(new YOSResourceImpl(locale));
        resource->SetArchive(path, indexEntry);
        if (!resource->LoadDocument())
            return 0;
    }
    // Reached only after a successful load, so failed opens never enter the list. The name is
    // noted as the caller gave it, not as the path found, and the next start resolves it anew.
    _NoteOpened(archive, indexEntry);
    resource->BuildProperties(this);
    *out = resource.Detach();
    return 1;
}

void YOSResourceFactoryImpl::StartPrefetch(const std::string& hintPath)
{
    // A joinable thread means an earlier start has not been finished; assigning a new thread over
    // it would end the program.
    if (hintPath.empty() || m_prefetchThread.joinable())
        return;
    const std::wstring locale = ResourceLocale();
    const ArchiveList hinted = ReadPrefetchList(hintPath);
    // The paths are found here, as an open would find them: the thread only
    // reads files.
    std::vector<Prefetch*> prefetches;
    for (const auto& item : hinted)
    {
        std::wstring path;
        // An archive that is gone is not loaded ahead, but it stays in m_hinted, so the comparison
        // in FinishPrefetch still sees the list as it was read.
        if (!ResourceFindArchive(item.first.c_str(), &path) || !ResourceFileExists(path))
            continue;
        Prefetch* prefetch = new Prefetch();
        prefetch->path = path;
        prefetch->entry = item.second;
        prefetch->locale = locale;
        prefetches.push_back(prefetch);
    }
    {
        std::lock_guard<std::mutex> guard(m_prefetchLock);
        m_hintPath = hintPath;
        m_hinted = hinted;
        m_opened.clear();
        // Recording starts even when the list was empty or unreadable; that is how the first list
        // comes to be written.
        m_bRecording = true;
        m_prefetches.insert(m_prefetches.end(), prefetches.begin(), prefetches.end());
    }
    // Started only after m_prefetches is filled, because _RunPrefetch ends as soon as it finds
    // nothing waiting.
    if (!prefetches.empty())
        m_prefetchThread = std::thread([this] { _RunPrefetch(); });
}

void YOSResourceFactoryImpl::FinishPrefetch(bool save)
{
    {
        std::lock_guard<std::mutex> guard(m_prefetchLock);
        // Turned off before the join, so that opens made while this call waits for the thread are
        // not recorded. The thread still loads every entry left waiting before it ends.
        m_bRecording = false;
    }
    if (m_prefetchThread.joinable())
        m_prefetchThread.join();
    ArchiveList opened;
    std::string hintPath;
    {
        std::lock_guard<std::mutex> guard(m_prefetchLock);
        // A claimed one is its open's to free.
        std::vector<Prefetch*> kept;
        for (Prefetch* prefetch : m_prefetches)
        {
            if (prefetch->taken)
                kept.push_back(prefetch);
            else
                delete prefetch;
        }
        m_prefetches.swap(kept);
        opened.swap(m_opened);
        // Leaves m_hintPath empty, so a second call, such as the destructor's, writes nothing.
        hintPath.swap(m_hintPath);
    }
    if (!save || hintPath.empty())
        return;
    // Rewritten only when this start opened other archives than the list.
    ArchiveList before = m_hinted, now = opened;
    // Sorted copies are compared, so a change of order alone causes no write: a list of A, B and a
    // start that opened B, A count as equal. The file itself gets the order of opening.
    std::sort(before.begin(), before.end());
    std::sort(now.begin(), now.end());
    if (before != now)
        WritePrefetchList(hintPath, opened);
}

void YOSResourceFactoryImpl::_RunPrefetch()
{
    for (;;)
    {
        Prefetch* next = nullptr;
        {
            std::lock_guard<std::mutex> guard(m_prefetchLock);
            for (Prefetch* prefetch : m_prefetches)
                if (prefetch->state == Prefetch::kWaiting)
                {
                    next = prefetch;
                    break;
                }
            if (next == nullptr)
                return;
            // Set in the same locked section that found the entry. From here on _TakePrefetched
            // waits for the entry instead of deleting it, so the pointer stays valid during the
            // load without the lock.
            next->state = Prefetch::kLoading;
        }
        yosmodulechoice::FileStamp stamp;
        YDKPtr<YOSResourceImpl> resource;
        // Stamped before the load: a file replaced during the read then differs from its stamp,
        // and the open discards the document.
        if (yosmodulechoice::Stamp(YOSToUTF8(next->path.c_str()), &stamp))
        {
            resource.Attach(new YOSResourceImpl(next->locale));
            resource->SetArchive(next->path, next->entry);
            if (!resource->LoadDocument())
                resource.Release();
        }
        {
            std::lock_guard<std::mutex> guard(m_prefetchLock);
            next->stamp = stamp;
            next->resource = resource;
            // Set after a failed load too, with a null resource; otherwise an open waiting for
            // this entry would never wake. Once the lock is dropped that open may delete the
            // entry, so it is not touched again.
            next->state = Prefetch::kDone;
        }
        m_prefetchDone.notify_all();
    }
}

YDKPtr<YOSResourceImpl> YOSResourceFactoryImpl::_TakePrefetched(const std::wstring& path, const wchar_t* entry,
                                                                 const std::wstring& locale)
{
    std::unique_lock<std::mutex> lock(m_prefetchLock);
    const auto found = std::find_if(m_prefetches.begin(), m_prefetches.end(), [&](const Prefetch* prefetch) {
        // Claimed entries are passed over, so two opens of the same archive never get the same
        // document; the second reads its own.
        return !prefetch->taken && prefetch->path == path && prefetch->entry == entry && prefetch->locale == locale;
    });
    if (found == m_prefetches.end())
        return YDKPtr<YOSResourceImpl>();
    Prefetch* prefetch = *found;
    if (prefetch->state == Prefetch::kWaiting)
    {
        // Not begun: reading it here is no slower than waiting for it.
        m_prefetches.erase(found);
        delete prefetch;
        return YDKPtr<YOSResourceImpl>();
    }
    // The wait below gives up the lock. The mark keeps FinishPrefetch from deleting the entry
    // meanwhile and other opens from claiming it.
    prefetch->taken = true;
    m_prefetchDone.wait(lock, [prefetch] { return prefetch->state == Prefetch::kDone; });
    // Looked up again by pointer, because the list may have changed during the wait and the
    // earlier iterator may no longer be valid.
    m_prefetches.erase(std::find(m_prefetches.begin(), m_prefetches.end(), prefetch));
    YDKPtr<YOSResourceImpl> resource = prefetch->resource;
    const yosmodulechoice::FileStamp stamp = prefetch->stamp;
    delete prefetch;
    lock.unlock();
    // A file replaced since is read again as it is now.
    yosmodulechoice::FileStamp now;
    if (resource.IsNull() || !yosmodulechoice::Stamp(YOSToUTF8(path.c_str()), &now) || !yosmodulechoice::SameFile(stamp, now))
        return YDKPtr<YOSResourceImpl>();
    return resource;
}

void YOSResourceFactoryImpl::_NoteOpened(const wchar_t* archive, const wchar_t* entry)
{
    if (!PrefetchKeeps(archive, entry))
        return;
    std::lock_guard<std::mutex> guard(m_prefetchLock);
    if (!m_bRecording || m_opened.size() >= kPrefetchMaxEntries)
        return;
    const std::pair<std::wstring, std::wstring> item(archive, entry);
    // Repeated opens are noted once, which keeps the list in the order of first opens.
    if (std::find(m_opened.begin(), m_opened.end(), item) == m_opened.end())
        m_opened.push_back(item);
}

YOSBOOL YOSResourceFactoryImpl::RegisterPropertyFactory(const wchar_t* name, YOSResourcePropertyFactory* factory)
{
    if (name == nullptr || factory == nullptr)
        return 1;
    if (!_IsSelf(factory))
        factory->Retain();
    YOSResourcePropertyFactory* old = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_factoryLock);
        // A new name gets a null slot here, hence the null test on the old factory below. A name
        // already present has its factory replaced, the built-in STRINGTABLE entry included.
        YOSResourcePropertyFactory*& slot = m_factories[name];
        old = slot;
        slot = factory;
    }
    if (old != nullptr && !_IsSelf(old))
        old->Release();
    return 1;
}

YOSBOOL YOSResourceFactoryImpl::UnregisterPropertyFactory(const wchar_t* name)
{
    if (name == nullptr)
        return 1;
    YOSResourcePropertyFactory* old = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_factoryLock);
        const auto found = m_factories.find(name);
        if (found == m_factories.end())
            return 1;
        old = found->second;
        m_factories.erase(found);
    }
    if (!_IsSelf(old))
        old->Release();
    return 1;
}

std::vector<std::pair<std::wstring, YDKPtr<YOSResourceProperty>>>
YOSResourceFactoryImpl::BuildProperties(YOSResource* resource)
{
    // The factories are called outside the lock, so that one may register
    // another table kind while it builds.
    std::vector<std::pair<std::wstring, YDKPtr<YOSResourcePropertyFactory>>> factories;
    {
        std::lock_guard<std::mutex> guard(m_factoryLock);
        // Each copy holds its own reference, so a factory unregistered while the properties are
        // built lives until the loop below is done with it.
        for (const auto& entry : m_factories)
            factories.emplace_back(entry.first, YDKPtr<YOSResourcePropertyFactory>(entry.second));
    }
    std::vector<std::pair<std::wstring, YDKPtr<YOSResourceProperty>>> properties;
    for (const auto& entry : factories)
    {
        YDKPtr<YOSResourceProperty> property;
        // A factory that fails or yields nothing just leaves its name out; the other kinds are
        // still built.
        if (entry.second->CreateProperty(resource, &property) && !property.IsNull())
            properties.emplace_back(entry.first, property);
    }
    return properties;
}

YOSBOOL YOSResourceFactoryImpl::CreateProperty(YOSResource* resource, YOSResourceProperty** out)
{
    if (out == nullptr)
        return 0;
    *out = YOSStringTableImpl::Build(resource, this);
    return *out != nullptr ? 1 : 0;
}

YOSBOOL YOSResourceFactoryImpl::SetOEMStringTable(YOSStringTable* table)
{
    ResourceReplaceTable(m_tableLock, m_pOEMStringTable, table);
    return 1;
}

YOSBOOL YOSResourceFactoryImpl::SetCommonStringTable(YOSStringTable* table)
{
    ResourceReplaceTable(m_tableLock, m_pCommonStringTable, table);
    return 1;
}

void YOSResourceFactoryImpl::LoadCoreStringTables()
{
    for (const wchar_t* archive : kResourceCoreArchives)
    {
        // A missing core archive is skipped without a word.
        std::wstring path;
        // Starts null for each archive, so a failure at any step below clears the table set
        // earlier instead of keeping it.
        YDKPtr<YOSStringTable> table;
        if (ResourceFindArchive(archive, &path) && ResourceFileExists(path))
        {
            YDKPtr<YOSResource> resource;
            YDKPtr<YOSResourceProperty> property;
            if (OpenResource(archive, L"resource.xml", &resource) && !resource.IsNull() &&
                resource->GetProperty(L"STRINGTABLE", &property) && !property.IsNull())
                property.QueryInterface(table);
        }
        if (archive == kResourceCoreArchives[0])
            SetOEMStringTable(table);
        else
            SetCommonStringTable(table);
    }
}

bool YOSResourceFactoryImpl::_FindMacro(const std::wstring& name, std::wstring* value)
{
    // A copy, taken under the lock: a table replaced meanwhile takes its
    // texts with it.
    std::lock_guard<std::mutex> guard(m_tableLock);
    for (YOSStringTable* table : {m_pOEMStringTable, m_pCommonStringTable})
    {
        if (table == nullptr)
            continue;
        // Only a null text passes the search on to the next table. An empty one counts as found,
        // and the macro then expands to nothing.
        if (const wchar_t* text = table->GetString(name.c_str()))
        {
            value->assign(text);
            return true;
        }
    }
    return false;
}

YOSBOOL YOSResourceFactoryImpl::LoadString(const wchar_t* text, YOSString** out)
{
    if (out == nullptr)
        return 0;
    std::wstring s = text != nullptr ? text : L"";
    size_t open = s.find(L'%');
    size_t close = open != std::wstring::npos ? s.find(L'%', open + 1) : std::wstring::npos;
    int replacements = 0;
    // Open and close are the positions of two neighbouring percent signs. In "50% of %NAME%" they
    // are first 2 and 7; the name " of " is unknown, so the sign at 7 becomes the opening one, and
    // the pair 7 and 12 gives NAME.
    while (open != std::wstring::npos && close != std::wstring::npos)
    {
        const std::wstring name = s.substr(open + 1, close - open - 1);
        std::wstring value;
        if (_FindMacro(name, &value))
        {
            // The 257th known macro ends the loop. The text expanded so far is still returned as a
            // success, with the remaining macros left in it.
            if (++replacements > kResourceMaxMacroReplacements)
            {
                YOS_LOG(YOS_LOG_ERROR, static_cast<YOSResourceFactory*>(this),
                        L"Macro expansion stopped after %d replacements: %ls", kResourceMaxMacroReplacements,
                        text);
                break;
            }
            s.replace(open, close - open + 1, value);
            // The inserted value is scanned again, from its second character on.
            open = s.find(L'%', open + 1);
        }
        else
        {
            // The closing sign may open the next name.
            open = close;
        }
        close = open != std::wstring::npos ? s.find(L'%', open + 1) : std::wstring::npos;
    }
    *out = new YOSStringImpl(s.c_str(), s.size());
    return 1;
}
