/*
 * Keeps crash copies of modified documents in a per-user folder and offers them again after a run
 * that did not end normally. A worker thread wakes at a fixed interval, compares the entry table
 * with the disk, and asks the GTK thread for a snapshot of a document before writing its copy
 * itself. Each process holds a lock on an id file whose name is also part of its copies' names, so
 * another process can tell copies in use from abandoned ones. Stopping the worker runs a last pass
 * that deletes this process's copies, so it has to come before the id file is given up. The free
 * functions at the end hold the process-wide manager and pass document changes on to it.
 */
#include "recovery/YSARecoveryManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <vector>

#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YDKUtils.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMDocumentFiles.h"
#include "YOMDocumentManager.h"
#include "YOMSettingsManagerImpl.h"
#include "YOSFileSystem.h"
#include "YOSSystem.h"
#include "yom/YOMObjectModel.h"

// One snapshot request of the worker to the GTK thread. The worker and the
// main loop's source share it; the lock is held while the snapshot is taken,
// so a worker that gives up waits for a snapshot in progress and the source
// never touches the manager after that.
struct YSARecoveryHop
{
    std::mutex lock;
    // Signalled when the snapshot is taken and also when the worker is told to stop, so a waiter
    // has to test both.
    std::condition_variable done;
    // 0 waiting, 1 taking, 2 taken, 3 given up.
    int state = 0;
    // A plain pointer is enough: the manager joins its worker before it goes away, and a hop the
    // worker has given up is never dispatched into the manager.
    YSARecoveryManager* manager = nullptr;
    uint32_t id = 0;
    // Still null in state 2 when nothing needs writing, for example when the document was closed
    // or has not changed since its last copy.
    YDKPtr<YOMDocument> snapshot;
    YDKPtr<YOMSerializer> serializer;
    // The document's change count at the moment of the snapshot. It reaches the entry only after
    // the copy is saved, so a failed save is tried again at the next pass.
    uint64_t count = 0;
};

namespace
{
constexpr const char* kRecoveryFolderName = "yorelRecovery";
constexpr const char* kRecoveryDeclined = "declined";
// In seconds: 7 * 24 * 3600 = 604800, compared with the file's modification time.
constexpr time_t kRecoveryDeclinedAge = 7 * 24 * 3600;
constexpr uint32_t kRecoveryBoxFlags = 12;
// Restore knows three kinds of answer: this value imports the copies, 0 means that no box could be
// shown and leaves them alone, and anything else sets them aside.
constexpr uint32_t kRecoveryAnswerYes = 4;

std::mutex s_recoveryGlobalLock;
// Holds one counted reference, taken and dropped in YSASetRecoveryManager; read and changed only
// under s_recoveryGlobalLock.
YSARecoveryManager* s_pRecoveryManager = nullptr;

std::string RecoveryNarrow(const std::wstring& text)
{
    return YDKToUTF8(text.c_str());
}

bool RecoveryEndsWith(const std::string& text, const char* tail)
{
    const size_t n = std::strlen(tail);
    // The size test comes first because text.size() - n is unsigned and would wrap for a text
    // shorter than the tail.
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// Names of regular entries of a folder, in byte order.
std::vector<std::string> RecoveryListFiles(const std::string& folder, const char* extension)
{
    std::vector<std::string> names;
    DIR* listing = ::opendir(folder.c_str());
    // A folder that cannot be read gives an empty list, so callers treat it like a folder with
    // nothing to do.
    if (listing == nullptr)
        return names;
    while (struct dirent* entry = ::readdir(listing))
    {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.' || !RecoveryEndsWith(name, extension))
            continue;
        struct stat info;
        // lstat does not follow links, so a symbolic link is left out even when it leads to a
        // regular file.
        if (::lstat((folder + "/" + name).c_str(), &info) == 0 && S_ISREG(info.st_mode))
            names.push_back(name);
    }
    ::closedir(listing);
    std::sort(names.begin(), names.end());
    return names;
}

// A folder of ours: made 0700 when missing; false (with one level-2 line)
// for a link, a file or another user's folder.
bool RecoveryOwnFolder(const std::string& path)
{
    // EEXIST is no failure here; whatever already has that name is examined below.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The recovery folder %hs cannot be made (%d); recovery is off", path.c_str(),
                errno);
        return false;
    }
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The recovery folder %hs is not a folder of this user; recovery is off",
                path.c_str());
        return false;
    }
    // Takes away group and other access from a folder that already existed: 0755 & 077 is 055, so
    // it becomes 0700, while 0700 & 077 is 0 and is left as it is.
    if ((info.st_mode & 077) != 0)
        ::chmod(path.c_str(), 0700);
    return true;
}

// The per-user temporary folder's "yorelRecovery"; empty when it cannot be
// had.
std::string RecoveryFolderPath()
{
    YDKPtr<YOSFileSystem> fileSystem;
    if (g_oSystem.IsNull() || !g_oSystem->GetFileSystem(&fileSystem) || fileSystem.IsNull())
        return std::string();
    if (!fileSystem->ChangeDirectory(YOS_FOLDER_TEMP))
    {
        // A fresh user may not have the folders yet: ~/.yorel/tmp, as the
        // file system names it.
        const char* home = std::getenv("HOME");
        // A relative HOME is refused, as the folders would then be made below the current
        // directory.
        if (home == nullptr || *home != '/')
            return std::string();
        ::mkdir((std::string(home) + "/.yorel").c_str(), 0700);
        ::mkdir((std::string(home) + "/.yorel/tmp").c_str(), 0700);
        if (!fileSystem->ChangeDirectory(YOS_FOLDER_TEMP))
            return std::string();
    }
    YDKPtr<YOSString> full;
    if (!fileSystem->GetFullPath(YDKFromUTF8(kRecoveryFolderName).c_str(), &full) || full.IsNull())
        return std::string();
    return YDKToUTF8(full->GetBuffer());
}

// The id file's instance is alive: its lock is refused. A missing file is
// dead; one that cannot be opened counts as alive, so nothing is touched.
bool RecoveryInstanceAlive(const std::string& idPath)
{
    const int fd = ::open(idPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno != ENOENT;
    // An flock belongs to the open file, not to the process, so a fresh open of this process's own
    // id file is refused too and our own copies count as alive. When the lock is granted, the
    // close below drops it again at once.
    const bool alive = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return alive;
}

// The main loop hands a hop from the worker to the GTK thread under its own
// lock, which ThreadSanitizer cannot see; this one it can.
std::mutex s_recoveryHopHandOff;

// Puts a second shared_ptr on the heap for the GLib source. Worker and source then each own the
// hop, and it lives until the later of the two lets go; RecoveryHopFree deletes this one.
std::shared_ptr<YSARecoveryHop>* RecoveryHandHop(const std::shared_ptr<YSARecoveryHop>& hop)
{
    std::lock_guard<std::mutex> guard(s_recoveryHopHandOff);
    return new std::shared_ptr<YSARecoveryHop>(hop);
}

// Runs on the GTK thread from the main loop. It removes its source on every path, so one hop is
// dispatched at most once.
gboolean RecoveryHopDispatch(gpointer data)
{
    std::shared_ptr<YSARecoveryHop> shared;
    {
        std::lock_guard<std::mutex> handOff(s_recoveryHopHandOff);
        shared = *static_cast<std::shared_ptr<YSARecoveryHop>*>(data);
    }
    YSARecoveryHop* hop = shared.get();
    std::lock_guard<std::mutex> guard(hop->lock);
    // The worker has given up (state 3). Its manager may be gone by now, so hop->manager must not
    // be touched.
    if (hop->state != 0)
        return G_SOURCE_REMOVE;
    hop->state = 1;
    // The hop's lock stays held throughout. A worker that is asked to stop cannot leave its wait
    // before this returns, which keeps the manager alive during the call.
    hop->manager->TakeSnapshot(hop);
    hop->state = 2;
    hop->done.notify_all();
    return G_SOURCE_REMOVE;
}

void RecoveryHopFree(gpointer data)
{
    std::lock_guard<std::mutex> guard(s_recoveryHopHandOff);
    delete static_cast<std::shared_ptr<YSARecoveryHop>*>(data);
}
} // namespace

YSARecoveryManager::YSARecoveryManager(uint32_t intervalMs) : m_nInterval(intervalMs)
{
    // On failure m_instance and m_folder stay empty. Enable then starts no worker, AddDocument
    // stores nothing and Restore returns at once.
    _OpenInstance();
}

YSARecoveryManager::~YSARecoveryManager()
{
    // The order matters: the worker's last pass deletes our copies while the id file is still
    // locked. With the id file gone first, another process would take those copies for abandoned
    // ones and offer them.
    Enable(1);
    _CloseInstance();
}

int32_t YSARecoveryManager::Retain()
{
    return m_nRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t YSARecoveryManager::Release()
{
    // The release half publishes this thread's writes, and the acquire half lets the thread that
    // reaches zero see the writes of all others before it deletes the object.
    const int32_t count = m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YSARecoveryManager::QueryInterface(const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (!YOSIsEqualId(id, IID_YOSInterface))
        return 0;
    Retain();
    *out = static_cast<YOSInterface*>(this);
    return 1;
}

// ---- names

std::wstring YSARecoveryManager::SanitizeName(const wchar_t* name)
{
    // Letters become lower case and digits stay; other characters become an underscore, except at
    // the start or right after an underscore in the input. "My Board-2" gives "my_board_2".
    // Restore applies the same function to find the files again, so a change here cuts off copies
    // already on disk.
    std::wstring result;
    if (name == nullptr)
        return result;
    for (size_t i = 0; name[i] != 0; ++i)
    {
        const wchar_t c = name[i];
        if ((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'))
            result += static_cast<wchar_t>(c | 0x20);
        else if (c >= L'0' && c <= L'9')
            result += c;
        else if (i > 0 && name[i - 1] != L'_')
            result += L'_';
    }
    return result;
}

// Cuts out what stands between the last two underscores.
// "ink_my_board_0x000004d2-0000abcd_0x00000007.irf" gives "0x000004d2-0000abcd". Searching from
// the right lets the manager's name hold underscores of its own. An empty result means that the
// name does not have this form.
std::string YSARecoveryManager::InstanceOfFile(const std::string& name)
{
    const size_t last = name.rfind('_');
    // An underscore at position 0 has nothing before it, and last - 1 below would wrap.
    if (last == std::string::npos || last == 0)
        return std::string();
    const size_t before = name.rfind('_', last - 1);
    if (before == std::string::npos)
        return std::string();
    const std::string instance = name.substr(before + 1, last - before - 1);
    // It names the id file: nothing but the characters of "0x%08x-%08x".
    if (instance.empty() || instance.size() > 32 ||
        instance.find_first_not_of("0123456789abcdefABCDEFx-") != std::string::npos)
        return std::string();
    return instance;
}

// Process 1234 with start time 43981 gives "0x000004d2-0000abcd", 19 characters. The start time
// tells apart two processes that got the same process number one after the other. The form must
// stay within the characters that InstanceOfFile accepts.
std::wstring YSARecoveryManager::MakeInstanceName(pid_t pid, uint32_t startTime)
{
    wchar_t text[32];
    std::swprintf(text, 32, L"0x%08x-%08x", static_cast<unsigned>(pid), startTime);
    return text;
}

uint32_t YSARecoveryManager::ProcessStartTime(pid_t pid)
{
    // Linux keeps the start time, in clock ticks since boot, as field 22 of this file. Each
    // failure below returns 0, which still makes a usable instance name.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return 0;
    // The command name may hold spaces and parentheses: count from the last ")".
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    // Fields 3 (state) to 22 (start time).
    for (int i = 3; i <= 22; ++i)
        if (!(fields >> field))
            return 0;
    // Only the low 32 bits are kept; the value serves as part of a name, not as a time.
    return static_cast<uint32_t>(std::strtoull(field.c_str(), nullptr, 10));
}

// Builds manager_instance_document, for example "board_0x000004d2-0000abcd_0x00000007". An empty
// result tells callers that no copy can be kept, either because recovery is off or because an
// argument is null.
std::string YSARecoveryManager::_EntryName(YOMDocumentManager* manager, YOMDocument* document) const
{
    if (m_instance.empty() || manager == nullptr || document == nullptr)
        return std::string();
    YDKPtr<YOSString> name;
    std::wstring managerName;
    if (manager->GetName(&name) && !name.IsNull())
        managerName.assign(name->GetBuffer(), name->GetLength());
    wchar_t id[16];
    std::swprintf(id, 16, L"0x%08x", document->GetId());
    return RecoveryNarrow(SanitizeName(managerName.c_str()) + L"_" + m_instance + L"_" + id);
}

std::string YSARecoveryManager::_EntryFileName(const std::string& entry) const
{
    return "ink_" + entry + ".irf";
}

std::string YSARecoveryManager::GetRecoveryFilePath(YOMDocumentManager* manager, YOMDocument* document)
{
    const std::string entry = _EntryName(manager, document);
    return entry.empty() ? std::string() : m_folder + "/" + _EntryFileName(entry);
}

// ---- instance

void YSARecoveryManager::_OpenInstance()
{
    const std::string folder = RecoveryFolderPath();
    if (folder.empty())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"No temporary folder for recovery copies; recovery is off");
        return;
    }
    if (!RecoveryOwnFolder(folder))
        return;
    const pid_t pid = ::getpid();
    const std::wstring instance = MakeInstanceName(pid, ProcessStartTime(pid));
    // The same "id_" + instance + ".rid" is put together in Restore to test whether a copy's
    // writer lives, so the forms must change together.
    const std::string idPath = folder + "/id_" + RecoveryNarrow(instance) + ".rid";
    // A restore of another instance may remove a file it could lock between
    // our open and our lock: the lock must be on the file the name leads to.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        // Close-on-exec matters for the lock: a program started from here would otherwise inherit
        // the open file and keep this instance looking alive after our own end.
        const int fd = ::open(idPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            break;
        struct stat held, named;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        {
            ::close(fd);
            break;
        }
        // Compares the locked file with the one the name leads to now. If they differ, or the name
        // is gone, the lock is on a removed file that no other process can find, so the next
        // attempt makes a new one.
        if (::fstat(fd, &held) == 0 && ::stat(idPath.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev)
        {
            // The descriptor stays open for the manager's lifetime, because closing it would
            // release the lock and declare this instance dead.
            m_idFile = fd;
            m_idPath = idPath;
            m_folder = folder;
            m_instance = instance;
            // Copies whose writer was killed half way.
            YDKRemoveStaleTemporaries(YDKFromUTF8(folder.c_str()).c_str());
            return;
        }
        ::close(fd);
    }
    YDK_LOG(YOS_LOG_ERROR, nullptr, L"The recovery id file %hs cannot be held (%d); recovery is off", idPath.c_str(),
            errno);
}

void YSARecoveryManager::_CloseInstance()
{
    if (m_idFile < 0)
        return;
    // Removed while still locked, so no restore ever sees it unlocked.
    ::unlink(m_idPath.c_str());
    ::close(m_idFile);
    // Makes a second call do nothing.
    m_idFile = -1;
}

// ---- entries

void YSARecoveryManager::AddDocument(YOMDocumentManager* manager, YOMDocument* document)
{
    const std::string name = _EntryName(manager, document);
    if (name.empty())
        return;
    Entry entry;
    entry.document = YDKPtr<YOMDocument>(document);
    entry.name = name;
    std::lock_guard<std::recursive_mutex> guard(m_entriesLock);
    // Keyed by document id, so a document with the same id takes over the entry.
    Entry& stored = m_entries[document->GetId()];
    // Added again: a copy already written goes at the next pass.
    stored = entry;
}

// Marks the entry closed and leaves it for the worker, which still has to delete the file on disk.
// Only without a worker is the entry erased here.
void YSARecoveryManager::RemoveDocument(YOMDocument* document)
{
    if (document == nullptr)
        return;
    const uint32_t id = document->GetId();
    // Let go of here, on the GTK thread: the worker never holds a document.
    YDKPtr<YOMDocument> released;
    {
        std::lock_guard<std::recursive_mutex> guard(m_entriesLock);
        auto found = m_entries.find(id);
        // The id alone is not enough: the entry may by now belong to another document with the
        // same id, and that one has to stay open.
        if (found == m_entries.end() || found->second.document.Get() != document)
            return;
        found->second.open = false;
        released = found->second.document;
        found->second.document.Release();
    }
    // m_entriesLock is given up before this lock is taken. Enable holds m_workerLock while it
    // joins the worker, and the worker needs m_entriesLock to finish, so waiting here with the
    // entries locked could block all three for good.
    std::lock_guard<std::mutex> worker(m_workerLock);
    if (m_worker.joinable())
        return;
    std::lock_guard<std::recursive_mutex> guard(m_entriesLock);
    auto found = m_entries.find(id);
    if (found != m_entries.end() && !found->second.open)
        m_entries.erase(found);
}

// Only records whether the document has unsaved changes; the entry stays open. With false the next
// pass deletes the copy, with true it writes one.
void YSARecoveryManager::CloseDocument(YOMDocument* document, bool modified)
{
    if (document == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> guard(m_entriesLock);
    auto found = m_entries.find(document->GetId());
    if (found != m_entries.end() && found->second.document.Get() == document)
        found->second.modified = modified;
}

// ---- worker

bool YSARecoveryManager::IsRunning()
{
    std::lock_guard<std::mutex> worker(m_workerLock);
    return m_worker.joinable();
}

// Zero asks for a running worker, anything else for a stopped one. The setting can overrule a
// start, and without a settings manager recovery counts as switched on. Starting a running worker
// changes nothing.
void YSARecoveryManager::Enable(uint32_t stop)
{
    std::lock_guard<std::mutex> worker(m_workerLock);
    YOMSettingsManagerImpl* settings = YOMGlobals().settingsManager.Get();
    const bool on = settings == nullptr || settings->GetAutoRecovery() != 0;
    if (stop == 0 && on && !m_instance.empty())
    {
        if (!m_worker.joinable())
        {
            m_bStop = false;
            m_worker = std::thread([this] { _Run(); });
        }
        return;
    }
    _StopWorker();
}

// Called with m_workerLock held, which the worker's own code never takes; otherwise the join below
// could not end.
void YSARecoveryManager::_StopWorker()
{
    if (!m_worker.joinable())
        return;
    {
        std::lock_guard<std::mutex> guard(m_waitLock);
        // Set under m_waitLock so the change cannot fall between the worker's test of the flag and
        // its going to sleep, where the wake-up would be lost.
        m_bStop = true;
    }
    m_wake.notify_all();
    {
        // A worker waiting for the GTK thread gives up its snapshot: the GTK
        // thread may be the one waiting here.
        std::lock_guard<std::mutex> guard(m_hopLock);
        if (m_currentHop)
        {
            // Taking the hop's lock before the signal serves the same purpose: the worker is
            // either already asleep and gets it, or has yet to test m_bStop and sees it set.
            std::lock_guard<std::mutex> hop(m_currentHop->lock);
            m_currentHop->done.notify_all();
        }
    }
    // Also waits for the last pass, so this process's copies have been dealt with when this
    // returns.
    m_worker.join();
    // Reset only after the join; an earlier reset could be missed by the worker.
    m_bStop = false;
}

void YSARecoveryManager::_Run()
{
    pthread_setname_np(pthread_self(), "Recovery");
    for (;;)
    {
        bool stopping = false;
        {
            std::unique_lock<std::mutex> guard(m_waitLock);
            // wait_for returns the value of the predicate: false after a full interval, true for a
            // stop. A stop raised during a pass is seen here without waiting, so the loop still
            // makes one last pass with stopping set.
            stopping =
                m_wake.wait_for(guard, std::chrono::milliseconds(m_nInterval), [this] { return m_bStop.load(); });
        }
        _Pass(stopping);
        ++m_nPasses;
        if (stopping)
            return;
    }
}

// Runs on the GTK thread with the hop's lock held by RecoveryHopDispatch. Returning early is no
// error: the hop still reaches state 2, and a null snapshot tells the worker to skip this
// document.
void YSARecoveryManager::TakeSnapshot(YSARecoveryHop* hop)
{
    YDKPtr<YOMDocument> document;
    bool written = false;
    uint64_t writtenCount = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(m_entriesLock);
        auto found = m_entries.find(hop->id);
        if (found == m_entries.end() || !found->second.open || !found->second.modified ||
            found->second.document.IsNull())
            return;
        // Takes its own reference, so the document can be used after m_entriesLock is released.
        document = found->second.document;
        written = found->second.written;
        writtenCount = found->second.writtenCount;
    }
    YDKPtr<YOMSerializerManager> serializers = YOMFindSerializerManager();
    if (serializers.IsNull() || !serializers->FindSerializer(L"ink", &hop->serializer) || hop->serializer.IsNull())
        return;
    // Count and snapshot are read under one document lock so that they describe the same state. If
    // a change came between them, the count could claim an edit that the copy lacks, and that edit
    // would not be written until the next one.
    document->Lock();
    hop->count = document->GetChangeCount();
    // With a copy at count 17 and the document still at 17 there is nothing to do; at 18, or with
    // no copy on disk, a snapshot is taken.
    if (!written || writtenCount != hop->count)
        document->Snapshot(&hop->snapshot);
    document->Unlock();
}

// Hands the request to the GTK thread and blocks until it is served or the worker is stopped.
// False means given up, and then the hop's results must not be used.
bool YSARecoveryManager::_Hop(YSARecoveryHop* hop, const std::shared_ptr<YSARecoveryHop>& shared)
{
    {
        // Published before the source is attached, so _StopWorker can find and wake this wait. If
        // the stop came earlier, the predicate below sees m_bStop at once.
        std::lock_guard<std::mutex> guard(m_hopLock);
        m_currentHop = shared;
    }
    GSource* source = g_idle_source_new();
    // Idle sources start at a low priority; this raises the request to that of ordinary events, so
    // a busy main loop does not keep the worker waiting.
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, &RecoveryHopDispatch, RecoveryHandHop(shared), &RecoveryHopFree);
    g_source_attach(source, nullptr);
    bool taken = false;
    {
        std::unique_lock<std::mutex> guard(hop->lock);
        // A snapshot in progress holds this lock, so a stopped worker wakes into state 0 or 2,
        // never into 1.
        hop->done.wait(guard, [&] { return hop->state == 2 || m_bStop.load(); });
        taken = hop->state == 2;
        if (!taken)
            hop->state = 3;
    }
    // Takes a request that was given up out of the main loop. State 3 covers the one whose
    // dispatch had already begun. After a normal dispatch the source is already removed and this
    // does nothing.
    g_source_destroy(source);
    g_source_unref(source);
    {
        std::lock_guard<std::mutex> guard(m_hopLock);
        m_currentHop.reset();
    }
    return taken;
}

void YSARecoveryManager::_Pass(bool stopping)
{
    if (m_folder.empty())
        return;
    // The pass works from a copy of the table. Holding m_entriesLock during _Hop would deadlock,
    // since TakeSnapshot needs that lock on the GTK thread while the worker waits for it.
    std::vector<PassItem> items;
    {
        std::lock_guard<std::recursive_mutex> guard(m_entriesLock);
        for (auto it = m_entries.begin(); it != m_entries.end();)
        {
            Entry& entry = it->second;
            // Only an open, modified document outside the last pass gets a copy written. For a
            // closed or unmodified one, and for all of them when stopping, the file is deleted
            // instead.
            items.push_back({it->first, entry.name, !stopping && entry.open && entry.modified});
            if (!entry.open)
                it = m_entries.erase(it);
            else
                ++it;
        }
    }
    for (const PassItem& item : items)
    {
        const std::string path = m_folder + "/" + _EntryFileName(item.name);
        if (!item.write)
        {
            // ENOENT is the normal case here: an unmodified document comes by on every pass and
            // mostly has no file.
            if (::unlink(path.c_str()) != 0 && errno != ENOENT)
                YDK_LOG(YOS_LOG_ERROR, nullptr, L"The recovery copy %hs cannot be removed (%d)", path.c_str(), errno);
            std::lock_guard<std::recursive_mutex> guard(m_entriesLock);
            auto found = m_entries.find(item.id);
            // Without this reset an unchanged count would suppress the next copy, although the
            // file has just been deleted.
            if (found != m_entries.end())
                found->second.written = false;
            continue;
        }
        auto shared = std::make_shared<YSARecoveryHop>();
        shared->manager = this;
        shared->id = item.id;
        // This fails only on a stop, so the remaining items are left to the last pass, which
        // deletes instead of writing.
        if (!_Hop(shared.get(), shared))
            return;
        if (shared->snapshot.IsNull())
            continue;
        YDKPtr<YOSList> list;
        if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(&list) || list.IsNull())
            continue;
        list->AddTail(static_cast<YOMObject*>(shared->snapshot.Get()));
        // The atomic save keeps the previous copy whole on any failure. The
        // snapshot is detached and its links stay absolute (the copy is
        // read back from this folder): no changeable copy to rewrite them.
        const uint32_t code =
            shared->serializer->Save(list, YDKFromUTF8(path.c_str()).c_str(), 0, 0, nullptr, nullptr, 1);
        if (code != YOM_SERIALIZER_OK)
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"The recovery copy %hs could not be written (%u); the previous one stays",
                    path.c_str(), code);
            continue;
        }
        bool orphan = false;
        {
            std::lock_guard<std::recursive_mutex> guard(m_entriesLock);
            auto found = m_entries.find(item.id);
            // The save ran without the lock, so the entry may have gone or been replaced under
            // another name. No later pass would then look at this path, and the file has to be
            // removed here.
            if (found == m_entries.end() || found->second.name != item.name)
                orphan = true;
            else
            {
                found->second.written = true;
                found->second.writtenCount = shared->count;
            }
        }
        // Let go of meanwhile: the copy must not outlive its entry.
        if (orphan)
            ::unlink(path.c_str());
    }
}

void YSARecoveryManager::SetPrompt(YSARecoveryPrompt prompt)
{
    // The callback has a lock of its own, so it can be replaced while the worker runs.
    std::lock_guard<std::mutex> guard(m_promptLock);
    m_prompt = std::move(prompt);
}

// ---- restore

void YSARecoveryManager::_Decline(const std::string& file)
{
    const std::string declined = m_folder + "/" + kRecoveryDeclined;
    if (!RecoveryOwnFolder(declined))
        return;
    const std::string from = m_folder + "/" + file;
    const std::string to = declined + "/" + file;
    // The declined folder lies inside the recovery folder, so this moves the file without copying
    // it. Files there are not listed by Restore and are not offered again.
    if (::rename(from.c_str(), to.c_str()) != 0)
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The recovery copy %hs cannot be set aside (%d)", from.c_str(), errno);
    else
        // Its age in this folder counts from now.
        ::utimensat(AT_FDCWD, to.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
}

void YSARecoveryManager::_PurgeDeclined()
{
    const std::string declined = m_folder + "/" + kRecoveryDeclined;
    struct stat folder;
    // Looks without creating: when nothing was ever declined there is no folder, and none is made.
    if (::lstat(declined.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) || folder.st_uid != ::geteuid())
        return;
    const time_t now = ::time(nullptr);
    for (const std::string& name : RecoveryListFiles(declined, ".irf"))
    {
        const std::string path = declined + "/" + name;
        struct stat info;
        // Strictly older than 604800 seconds; a copy exactly that old stays until a later run.
        if (::lstat(path.c_str(), &info) == 0 && now - info.st_mtime > kRecoveryDeclinedAge)
            ::unlink(path.c_str());
    }
}

// Clears id files left by processes that ended without removing them. Copies that remain, such as
// one that failed to import, are still offered later, because a missing id file counts as dead.
// Our own file is locked through another descriptor, so the attempt on it is refused.
void YSARecoveryManager::_RemoveDeadIdFiles()
{
    for (const std::string& name : RecoveryListFiles(m_folder, ".rid"))
    {
        const std::string path = m_folder + "/" + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // Only under our lock: a starting instance checks that it holds the
        // file its name leads to.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
        ::close(fd);
    }
}

// Finds the copies that belong to this manager and whose writers are dead, asks once for all of
// them, then imports them or sets them aside. Copies of living processes are not touched.
void YSARecoveryManager::Restore(YOMDocumentManager* manager)
{
    if (m_folder.empty() || manager == nullptr || !RecoveryOwnFolder(m_folder))
        return;
    YDKPtr<YOMDocumentManager> keep(manager);
    _PurgeDeclined();
    std::vector<std::string> files = RecoveryListFiles(m_folder, ".irf");
    YDKPtr<YOSString> title;
    std::wstring managerName;
    if (manager->GetName(&title) && !title.IsNull())
        managerName.assign(title->GetBuffer(), title->GetLength());
    const std::string prefix = RecoveryNarrow(SanitizeName(managerName.c_str()));
    std::vector<std::string> mine;
    for (const std::string& name : files)
        if (name.find(prefix) != std::string::npos)
            mine.push_back(name);
    // Backups of older builds ("_ink_..."): the main file may be half written.
    for (const std::string& name : std::vector<std::string>(mine))
        if (name[0] == '_')
        {
            // With "_ink_a_X_1.irf" and "ink_a_X_1.irf" both present and instance X dead, the main
            // file is deleted and the backup is the one offered. The loop runs over a copy of the
            // list because mine shrinks inside it.
            const std::string main = name.substr(1);
            const std::string instance = InstanceOfFile(main);
            if (instance.empty() || std::find(mine.begin(), mine.end(), main) == mine.end())
                continue;
            if (!RecoveryInstanceAlive(m_folder + "/id_" + instance + ".rid"))
            {
                ::unlink((m_folder + "/" + main).c_str());
                mine.erase(std::find(mine.begin(), mine.end(), main));
            }
        }
    std::vector<std::string> recoverable;
    for (const std::string& name : mine)
    {
        const std::string instance = InstanceOfFile(name);
        // Without a readable instance there is no way to tell whether the writer lives, so the
        // file is left alone.
        if (instance.empty())
            continue;
        if (!RecoveryInstanceAlive(m_folder + "/id_" + instance + ".rid"))
            recoverable.push_back(name);
    }
    if (!recoverable.empty())
    {
        YSARecoveryPrompt prompt;
        {
            std::lock_guard<std::mutex> guard(m_promptLock);
            // Copied so that the callback runs without the lock; it may then call SetPrompt itself
            // without blocking.
            prompt = m_prompt;
        }
        const wchar_t* text = YDKGetModuleString(L"STR_RECOVERY");
        if (text == nullptr)
            text = L"Lessons that were open when the program last ended unexpectedly can be restored. Restore them "
                   L"now?";
        const uint32_t answer = prompt ? prompt(text, managerName.c_str(), kRecoveryBoxFlags)
                                       : YDKMessageBox(nullptr, text, managerName.c_str(), kRecoveryBoxFlags);
        for (const std::string& name : recoverable)
        {
            const std::string path = m_folder + "/" + name;
            if (answer == kRecoveryAnswerYes)
            {
                if (!manager->Import(YDKFromUTF8(path.c_str()).c_str(), YOM_IMPORT_RECOVERY))
                {
                    YDK_LOG(YOS_LOG_ERROR, nullptr, L"The recovery copy %hs could not be restored; it stays",
                            path.c_str());
                    continue;
                }
                // Loaded: the copy has done its work.
                ::unlink(path.c_str());
            }
            // No box could be shown: nothing was declined.
            else if (answer != 0)
                _Decline(name);
        }
    }
    // Comes last, when the tests against the id files are done.
    _RemoveDeadIdFiles();
}

void RestoreRecoveredDocuments(YSARecoveryManager* recovery, YOMDocumentManager* manager)
{
    if (recovery != nullptr)
        recovery->Restore(manager);
}

bool IsRecoveryFile(const wchar_t* path)
{
    if (path == nullptr)
        return false;
    std::wstring name(path);
    const size_t slash = name.rfind(L'/');
    if (slash != std::wstring::npos)
        name.erase(0, slash + 1);
    // The distance from the dot to the end must be 4, dot included: in "Ink.IRF" the dot is at 3
    // and 7 - 3 = 4. The letters are then compared without regard to case.
    const size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos || name.size() - dot != 4)
        return false;
    std::wstring extension = name.substr(dot + 1);
    for (wchar_t& c : extension)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c | 0x20);
    return extension == L"irf";
}

// ---- the process's manager and the document manager's hooks

YDKPtr<YSARecoveryManager> YSAGetRecoveryManager()
{
    std::lock_guard<std::mutex> guard(s_recoveryGlobalLock);
    // The pointer is made under the lock, so the manager cannot be swapped out and released
    // between reading the global and wrapping it.
    return YDKPtr<YSARecoveryManager>(s_pRecoveryManager);
}

void YSASetRecoveryManager(YSARecoveryManager* manager)
{
    YSARecoveryManager* previous = nullptr;
    {
        std::lock_guard<std::mutex> guard(s_recoveryGlobalLock);
        // Retained before the old one is released, so setting the same manager again cannot drop
        // it to zero in between.
        if (manager != nullptr)
            manager->Retain();
        previous = s_pRecoveryManager;
        s_pRecoveryManager = manager;
    }
    if (previous != nullptr)
        previous->Release();
}

namespace
{
// Null for a manager without the recovery flag, which turns all the hooks below into no-ops for
// it.
YDKPtr<YSARecoveryManager> RecoveryFor(YOMDocumentManager* manager)
{
    if (manager == nullptr || (manager->GetFlags() & YOM_DM_RECOVERY) == 0)
        return YDKPtr<YSARecoveryManager>();
    return YSAGetRecoveryManager();
}
} // namespace

void YSARecoveryDocumentChanged(YOMDocumentManager* manager, YOMDocument* previous, YOMDocument* next)
{
    YDKPtr<YSARecoveryManager> recovery = RecoveryFor(manager);
    // Setting the same document again must not go through remove and add, which would replace its
    // entry and lose what is known about its copy.
    if (recovery.IsNull() || previous == next)
        return;
    if (previous != nullptr)
        recovery->RemoveDocument(previous);
    if (next != nullptr)
        recovery->AddDocument(manager, next);
}

void YSARecoveryModifiedChanged(YOMDocumentManager* manager, YOMDocument* document, bool modified)
{
    YDKPtr<YSARecoveryManager> recovery = RecoveryFor(manager);
    if (!recovery.IsNull())
        recovery->CloseDocument(document, modified);
}

void YSARecoveryBeforeOpen(YOMDocumentManager* manager, const wchar_t* path)
{
    // Opening a recovery copy must not start a restore of its own. A null or empty path does start
    // one.
    if (path != nullptr && *path != 0 && IsRecoveryFile(path))
        return;
    YDKPtr<YSARecoveryManager> recovery = RecoveryFor(manager);
    if (!recovery.IsNull())
        RestoreRecoveredDocuments(recovery, manager);
}
