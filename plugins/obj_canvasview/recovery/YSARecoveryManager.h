// The recovery manager: safety copies of the open lessons of the document
// managers with flag 0x100, written by a worker thread "Recovery" into
// <per-user temporary folder>/yorelRecovery, and their restore after a crash.
//
// Threads: every operation on the GTK thread, except Enable (any thread) and
// the worker. The worker takes each snapshot on the GTK thread, one document
// per hop, and writes it on its own thread; the live document never leaves
// the GTK thread. An instance holds flock(LOCK_EX) on its id file for its
// life: a refused lock means the instance still runs.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "YDKPtr.h"
#include "YOSInterface.h"

class YOMDocument;
class YOMDocumentManager;
struct YSARecoveryHop;

constexpr uint32_t YSA_RECOVERY_INTERVAL_MS = 600000;

// A question box: (text, caption, flags) to the answer (4 yes, 0 none shown).
typedef std::function<uint32_t(const wchar_t* text, const wchar_t* caption, uint32_t flags)> YSARecoveryPrompt;

class YSARecoveryManager final : public YOSInterface
{
public:
    // Sets up the instance: the folder, its name and the locked id file.
    // Without them recovery is off (nothing stored, written or restored).
    explicit YSARecoveryManager(uint32_t intervalMs = YSA_RECOVERY_INTERVAL_MS);

    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // 0: starts the worker while auto recovery is on, stops it while off;
    // 1: stops it. Each stop runs one last pass that removes every copy.
    void Enable(uint32_t stop);
    void AddDocument(YOMDocumentManager* manager, YOMDocument* document);
    void RemoveDocument(YOMDocument* document);
    // The document manager's modified flag (false: saved or freshly loaded).
    void CloseDocument(YOMDocument* document, bool modified);
    // Offers the copies of ended instances whose names hold the manager's
    // sanitised name; yes imports them (kind 5), no moves them aside.
    void Restore(YOMDocumentManager* manager);

    bool IsEnabled() const { return !m_instance.empty(); }
    bool IsRunning();
    // Passes completed since construction.
    uint64_t GetPassCount() const { return m_nPasses.load(); }
    const std::wstring& GetInstanceName() const { return m_instance; }
    const std::string& GetFolder() const { return m_folder; }
    // The copy's path for that manager's document; empty while off.
    std::string GetRecoveryFilePath(YOMDocumentManager* manager, YOMDocument* document);
    // The question box of the restore (tests record and answer it).
    void SetPrompt(YSARecoveryPrompt prompt);

    // Letters in lower case, digits, "_" for any run of other characters
    // that does not start the name or follow a "_".
    static std::wstring SanitizeName(const wchar_t* name);
    // The text between the last two "_" of a file name; empty when it does
    // not parse to an instance name.
    static std::string InstanceOfFile(const std::string& name);
    // "0x<pid>-<start time>" of a process.
    static std::wstring MakeInstanceName(pid_t pid, uint32_t startTime);
    // The start time field of /proc/<pid>/stat (low 32 bits); 0 when unread.
    static uint32_t ProcessStartTime(pid_t pid);

    // The hop's GTK-thread half: the snapshot when the document changed
    // since its last copy.
    void TakeSnapshot(YSARecoveryHop* hop);

private:
    struct Entry
    {
        YDKPtr<YOMDocument> document;
        std::string name;
        bool modified = false;
        bool open = true;
        // The change count of the last copy written, when there is one.
        bool written = false;
        uint64_t writtenCount = 0;
    };
    struct PassItem
    {
        uint32_t id;
        std::string name;
        bool write;
    };

    ~YSARecoveryManager() override;

    void _OpenInstance();
    void _CloseInstance();
    void _Run();
    void _Pass(bool stopping);
    // The snapshot through the GTK thread; false when stopped meanwhile.
    bool _Hop(YSARecoveryHop* hop, const std::shared_ptr<YSARecoveryHop>& shared);
    void _StopWorker();
    std::string _EntryFileName(const std::string& entry) const;
    std::string _EntryName(YOMDocumentManager* manager, YOMDocument* document) const;
    void _Decline(const std::string& file);
    void _PurgeDeclined();
    void _RemoveDeadIdFiles();

    std::atomic<int32_t> m_nRefCount{1};
    const uint32_t m_nInterval;
    std::string m_folder;
    std::wstring m_instance;
    int m_idFile = -1;
    std::string m_idPath;

    std::recursive_mutex m_entriesLock;
    std::map<uint32_t, Entry> m_entries;

    // Guards starting and stopping the worker; never taken under the entries lock.
    std::mutex m_workerLock;
    std::thread m_worker;
    std::mutex m_waitLock;
    std::condition_variable m_wake;
    std::atomic<bool> m_bStop{false};
    std::mutex m_hopLock;
    std::shared_ptr<YSARecoveryHop> m_currentHop;
    std::atomic<uint64_t> m_nPasses{0};

    std::mutex m_promptLock;
    YSARecoveryPrompt m_prompt;
};

// The restore entry of the document manager's Open.
void RestoreRecoveredDocuments(YSARecoveryManager* recovery, YOMDocumentManager* manager);
// True when the path's extension is "irf", in any case.
bool IsRecoveryFile(const wchar_t* path);

// The process's recovery manager (the module's); null without one.
YDKPtr<YSARecoveryManager> YSAGetRecoveryManager();
// Retains the manager (null: none); the one held before is released.
void YSASetRecoveryManager(YSARecoveryManager* manager);

// Hooks of the document manager; nothing without flag 0x100 or a recovery
// manager. Before it lets go of `previous` and takes `next`:
void YSARecoveryDocumentChanged(YOMDocumentManager* manager, YOMDocument* previous, YOMDocument* next);
// After its modified flag changed:
void YSARecoveryModifiedChanged(YOMDocumentManager* manager, YOMDocument* document, bool modified);
// At the start of Open: restores when no path is given or the path is no
// recovery file.
void YSARecoveryBeforeOpen(YOMDocumentManager* manager, const wchar_t* path);
