// The component manager of one process. Every process reads the installed
// descriptors and answers from its list; only the bus host owns the worker
// thread "Component Manager", the update task and the ".ycd" file type.
//
// Locks, always taken in this order: the work lock (a whole check or
// installation job, and the task callback), then the list lock (the
// component list and every walk over it). The schedule lock stands alone.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

#include "YCMComponentImpl.h"
#include "YCMInstalledFiles.h"
#include "yce/YCEManagers.h"
#include "yce/YCETasks.h"
#include "YDKVersion.h"

class YCMMessageManager;
class YNSNetworkIOFactory;
class YOSFileSystem;

// Who this manager is: the bus host does the work, and installing needs an
// administrator.
struct YCMManagerRole
{
    bool host;
    bool administrator;
};

class YCMComponentManagerImpl : public YCMComponentManager,
                                public YCEFileTypeCallback,
                                public YCETaskCallback,
                                public YOSServiceCallback,
                                public YOSThreadCallback,
                                public YDKCopyIOCallback,
                                public YOSEventListenerCallback
{
public:
    // The role from the root's host flag and YOSSystem::IsAdministrator.
    YCMComponentManagerImpl();
    explicit YCMComponentManagerImpl(const YCMManagerRole& role);
    ~YCMComponentManagerImpl() override;

    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    void CheckForUpdates() override;
    YOSBOOL GetComponents(uint32_t statusMask, YOSList** out) override;
    YOSBOOL InstallComponents(YOSList* components) override;
    YOSBOOL InstallComponent(YCMComponent* component) override;
    YOSBOOL CancelOperation() override;
    uint32_t GetUpdateCheckInterval() override;
    YOSBOOL SetUpdateCheckInterval(uint32_t kind) override;
    YOS_SYSTEM_TIME GetLastCheckTime() override;
    YOSBOOL GetEventSource(YOSEventSource** out) override;
    void ShowAboutWindow(void* parent, const wchar_t* componentName) override;
    void ShowSplashWindow(int32_t screen) override;

    YOSBOOL OpenFile(const wchar_t* path) override;
    void OnTaskRun(const YOSGUID& taskId) override;
    YOSBOOL OnServiceStart() override;
    YOSBOOL OnServiceStop() override;
    void Run() override;
    void OnCopyProgress(uint32_t total) override;
    // Download progress of the network client, on its worker thread.
    void OnEvent(YOSEvent* event) override;

    // The client side forwards checks through it (not counted: the module
    // releases it before the manager).
    void SetMessageManager(YCMMessageManager* messages) { m_pMessages = messages; }

    bool GetUpdatesAvailable();
    void SetUpdatesAvailable(bool available);

    // Reads the folder's descriptors into the list; components whose
    // dependencies do not resolve are skipped and logged.
    bool CreateComponents(const std::wstring& folder, uint32_t defaultStatus);
    // The newest listed component of the name in at least the version.
    YCMComponentImpl* FindNewest(YCMComponentImpl* component, const YCMComponentVector& list);
    // Inserts by the list's rule: one installed and one offered per name.
    bool AddComponent(YCMComponentImpl* component, YCMComponentVector& list);
    // 0 installed in that or a newer version, 1 an update, 2 a new install.
    uint32_t GetInstallNeed(YCMComponent* component);
    // Each wanted component's newest offered version, then its dependencies.
    bool CollectInstallSet(const std::vector<YCMComponentImpl*>& wanted, YCMComponentVector& set);

    void PostStatus(uint32_t status);
    // YCM_EVENT_CHECK_FINISHED, YCM_EVENT_INSTALL_FINISHED and YCM_EVENT_STATUS.
    void PostValue(uint32_t groupCode, uint32_t value);
    // YCM_EVENT_PROGRESS: bytes so far of the component being fetched.
    void PostProgress(uint32_t bytes, YCMComponent* component);
    // Posts an event of the manager's type with no data.
    void PostEvent(uint32_t groupCode);
    // Wait events: return once every listener has handled them.
    void PostAndWaitValue(uint32_t groupCode, uint32_t value);
    void PostAndWaitConfirm(YOSList* components, int32_t totalSize);

    // The installed-files steps of an installation: the record from the
    // installed folder, merged with the new files, written with the removed
    // list into the staging tree.
    void ReadInstalledList();
    void MergeInstalledFiles();
    bool WriteInstalledList();

    // How long the update check waits for one site before it asks the next.
    void SetSiteTimeout(uint32_t milliseconds) { m_nSiteTimeout = milliseconds; }

    bool FoldersUsable() const { return m_bFoldersUsable; }
    bool IsHost() const { return m_role.host; }
    bool WasRestarted() const { return m_bWasRestarted; }
    bool IsCancelled() const { return m_bCancel; }
    const std::wstring& InstalledFolder() const { return m_installedFolder; }
    const std::wstring& StagingFolder() const { return m_stagingFolder; }
    uint32_t EventType() const { return m_nEventType; }
    YCMFileMap& NewFiles() { return m_newFiles; }
    const std::vector<std::wstring>& RemovedFiles() const { return m_removedFiles; }

protected:
    // The jobs of the worker thread; both run under the work lock.
    virtual void RunUpdateCheck();
    virtual bool InstallComponentsImpl(const YCMComponentVector& components);

    // Settings of the module's string table (tests answer their own).
    virtual const wchar_t* LookupString(const wchar_t* key);
    // Ends every program and restarts the system (tests only record it).
    virtual void RestartSystem(uint32_t flags);
    // Without one, every job that was not cancelled ends with a restart.
    virtual bool HasWindowSystem();

    bool CheckUpdateSites();
    // The packages folder's components archive, emptied.
    bool OpenComponentsArchive(YDKPtr<YOSIO>& io);
    bool DownloadPackages(const YCMComponentVector& set, bool& installer);
    bool DownloadPackage(const std::wstring& url, YCMComponentImpl* component, int32_t size, bool installer);
    // Fetches the URL into the open stream; true for status 200 in time.
    bool Fetch(const std::wstring& url, YOSIO* output, uint32_t timeout, YCMComponent* current);
    bool UnpackArchive(const std::wstring& zipPath, const std::wstring& destination);
    bool UnpackComponentsArchive(const std::wstring& zipPath);
    std::vector<std::wstring> ListPackages();
    bool InstallPackages(const std::vector<std::wstring>& packages);
    bool InstallPackage(const std::wstring& path);
    bool CopyDescriptors(const YCMComponentVector& set);
    bool CopyLicenseArchive();
    bool CommitStagingTree();

    // Removes every file of the folder; false when it cannot be entered.
    bool EmptyFolder(const std::wstring& folder);
    void RemoveStagingTree();
    // Holds the restarted flag stored at the last release.
    void SetRestarted() { m_bRestarted = true; }

    std::recursive_mutex m_workLock;
    std::recursive_mutex m_listLock;

private:
    struct WorkItem
    {
        uint32_t code;
        YCMComponentVector components;
    };

    void Construct();
    void MakeFolders(YOSFileSystem* files);
    void StartHost(YOSFileSystem* files);
    void QueueWork(WorkItem* item);
    // Fills the record's header (its size, the id, this sender) and posts it.
    template <class Record> void PostRecord(Record& record, uint32_t groupCode, bool wait = false);
    std::wstring Join(const std::wstring& folder, const wchar_t* name) const;

    std::atomic<int32_t> m_nRefCount{1};
    YCMManagerRole m_role;
    YDKPtr<YOSEventSource> m_source;
    uint32_t m_nEventType = 0;
    YDKPtr<YOSThread> m_thread;
    std::recursive_mutex m_scheduleLock;
    // The work queue; a null item ends the worker.
    std::mutex m_queueLock;
    std::condition_variable m_queueChanged;
    std::deque<WorkItem*> m_queue;
    YCMComponentVector m_components;
    // Components skipped when read, kept because listed ones may point at them.
    YCMComponentVector m_retired;
    std::atomic<bool> m_bCancel{false};
    bool m_bRestarted = false;
    bool m_bWasRestarted = false;
    bool m_bFoldersUsable = true;
    std::wstring m_updatesFolder;
    std::wstring m_installedFolder;
    std::wstring m_packagesFolder;
    std::wstring m_installersFolder;
    std::wstring m_localSourceFolder;
    std::wstring m_stagingFolder;
    std::wstring m_commitFolder;
    YDKPtr<YCEFileTypeManager> m_fileTypes;
    YDKPtr<YCETaskFactory> m_taskFactory;
    YDKPtr<YCETask> m_updateTask;
    YDKPtr<YNSNetworkIOFactory> m_networkFactory;
    YCMMessageManager* m_pMessages = nullptr;
    // The component whose package is being fetched, else null; read by
    // the network client's thread.
    std::atomic<YCMComponent*> m_pCurrent{nullptr};
    std::atomic<double> m_lastProgress{-1.0};
    uint32_t m_nNetworkEventType = 0;
    uint32_t m_nSiteTimeout = 60000;
    YDKPtr<YOSEventListener> m_progressListener;
    // Downloaded package path to component name.
    std::map<std::wstring, std::wstring> m_packageMap;
    YCMFileMap m_previousFiles;
    YCMFileMap m_newFiles;
    YCMFileMap m_mergedFiles;
    std::vector<std::wstring> m_removedFiles;
    wchar_t m_cSeparator = L'/';
};
