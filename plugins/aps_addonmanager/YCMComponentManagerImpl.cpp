/*
 * Keeps one process's list of add-on components and, in the bus host, accepts the update checks
 * and installations that work from it. Construction prepares the folders, lets the host clear
 * leftovers and register its file type and task, and then reads the installed descriptors into the
 * list. Requests do not do the work themselves: they become items on a queue, which a worker
 * thread started on demand takes in order until it meets a null item. Results go out as events
 * through one event source, either just posted or posted and waited for. The list lock is
 * recursive because methods that hold it call each other.
 */
#include "YCMComponentManagerImpl.h"

#include "YCMMessageManager.h"
#include "ui/YCMAboutWindow.h"
#include "ui/YCMSplashWindow.h"
#include "YDKGlobals.h"
#include "YDKModule.h"
#include "YDKRegistryKey.h"
#include "YNSNetworkIO.h"
#include "YOSFileSystem.h"

namespace
{
// Codes of a work item. Run() compares with kWorkCheck only and treats any other code as an
// installation.
constexpr uint32_t kWorkInstall = 0;
constexpr uint32_t kWorkCheck = 1;

const wchar_t* const kUpdatesKey = L"YCM\\Updates";
const wchar_t* const kManagerKey = L"YCM\\Component Manager";

std::wstring Text(YOSString* string)
{
    return string != nullptr ? std::wstring(string->GetBuffer(), string->GetLength()) : std::wstring();
}

YCMManagerRole CurrentRole()
{
    // Bit 0 of the root's flags marks the host. The administrator flag is set only together with
    // it, so a client run by an administrator still gets {false, false}.
    const bool host = !g_oRoot.IsNull() && (g_oRoot->GetFlags() & 1) != 0;
    return {host, host && !g_oSystem.IsNull() && g_oSystem->IsAdministrator() != 0};
}

YDKPtr<YOSFileSystem> NewFileSystem()
{
    // Stays null when there is no system object, so callers have to test the result before using
    // it.
    YDKPtr<YOSFileSystem> files;
    if (!g_oSystem.IsNull())
        g_oSystem->GetFileSystem(&files);
    return files;
}

// Enters the folder, creating it when missing.
bool EnterOrCreate(YOSFileSystem* files, const std::wstring& path)
{
    // The folder is entered again after it was created, so true also means that it is now the
    // current directory.
    return files->SetCurrentDirectory(path.c_str()) ||
           (files->CreateDirectory(path.c_str()) && files->SetCurrentDirectory(path.c_str()));
}
} // namespace

YCMComponentManagerImpl::YCMComponentManagerImpl() : m_role(CurrentRole())
{
    Construct();
}

YCMComponentManagerImpl::YCMComponentManagerImpl(const YCMManagerRole& role) : m_role(role)
{
    Construct();
}

// Shared by both constructors. The order matters: Join() needs the separator, MakeFolders() fills
// in the folder names, and both StartHost() and the reading of the descriptors depend on those
// names.
void YCMComponentManagerImpl::Construct()
{
    if (!g_oSystem.IsNull())
        m_cSeparator = g_oSystem->GetPathSeparator();
    if (!g_oEventFactory.IsNull())
    {
        // The class has several interface bases; the cast names the one that stands for the
        // manager here.
        g_oEventFactory->CreateEventSource(static_cast<YCMComponentManager*>(this), nullptr, &m_source);
        m_nEventType = g_oEventFactory->RegisterEventType(&YCM_EVENT_TYPE_COMPONENT_MANAGER);
        m_nNetworkEventType = g_oEventFactory->RegisterEventType(&YNS_EVENT_TYPE_NETWORK_CLIENT);
        g_oEventFactory->CreateEventListener(this, 0, &m_progressListener);
    }
    YDKPtr<YOSFileSystem> files = NewFileSystem();
    if (files.IsNull())
        m_bFoldersUsable = false;
    else
        MakeFolders(files);
    if (m_role.host && !files.IsNull())
        StartHost(files);
    // The name is empty when MakeFolders() gave up early; the component list then starts empty.
    if (!m_installedFolder.empty())
        CreateComponents(m_installedFolder, YCM_STATUS_INSTALLED);
}

// The updates, installed and packages names are assigned together, after all of these folders
// could be entered. A non-empty one therefore implies the others, and an early return leaves them
// all empty. A failure in the temporary folder only leaves the installers name empty and does not
// make the folders unusable.
void YCMComponentManagerImpl::MakeFolders(YOSFileSystem* files)
{
    YDKPtr<YOSString> path;
    if (files->ChangeDirectory(YOS_FOLDER_TEMP) && files->GetFullPath(L"yorel-suite-installers", &path))
    {
        m_installersFolder = Text(path);
        EnterOrCreate(files, m_installersFolder);
    }
    if (!files->ChangeDirectory(YOS_FOLDER_SYSTEM) || !files->GetCurrentDirectory(&path))
    {
        m_bFoldersUsable = false;
        return;
    }
    const std::wstring system = Text(path);
    const std::wstring data = Join(system, L"aps_addonmanager");
    // The data folder of an older release moves once.
    const std::wstring old = Join(system, L"ycm_addonmanager");
    // Has to run before the data folder is created below: once that folder exists, the second test
    // fails and the old content would stay where it is.
    if (files->SetCurrentDirectory(old.c_str()) && !files->SetCurrentDirectory(data.c_str()))
        files->MoveDirectory(old.c_str(), data.c_str());
    const std::wstring updates = Join(data, L"updates");
    const std::wstring installed = Join(data, L"installed");
    const std::wstring packages = Join(data, L"packages");
    // Parents come first, since the other three lie inside the data folder. The first failure ends
    // the chain.
    if (!EnterOrCreate(files, data) || !EnterOrCreate(files, updates) || !EnterOrCreate(files, installed) ||
        !EnterOrCreate(files, packages))
    {
        m_bFoldersUsable = false;
        return;
    }
    m_updatesFolder = updates;
    m_installedFolder = installed;
    m_packagesFolder = packages;
    // These two are only names; nothing is created here. If the application folder cannot be
    // reached they stay empty, which RemoveStagingTree() and WriteInstalledList() check for.
    if (files->ChangeDirectory(YOS_FOLDER_APPLICATION) && files->GetCurrentDirectory(&path))
    {
        m_stagingFolder = Join(Text(path), L"install");
        m_commitFolder = Join(Text(path), L"update");
    }
}

void YCMComponentManagerImpl::StartHost(YOSFileSystem* files)
{
    if (!g_oRoot.IsNull())
    {
        g_oRoot->GetInterface(&m_fileTypes);
        g_oRoot->GetInterface(&m_networkFactory);
        g_oRoot->GetInterface(&m_taskFactory);
    }
    if (!m_fileTypes.IsNull())
        m_fileTypes->RegisterFileType(L"ycd", this, 3);
    // Leftovers of an earlier run go before any new job can be queued by the task created below.
    RemoveStagingTree();
    // The installed folder must stay out of this list, because its descriptors are what the
    // component list is read from. An empty name is a folder that MakeFolders() could not provide.
    for (const std::wstring* folder : {&m_installersFolder, &m_packagesFolder, &m_updatesFolder})
        if (!folder->empty())
            EmptyFolder(*folder);
    if (!m_taskFactory.IsNull())
        m_taskFactory->CreateTask(YCM_TASK_UPDATE_CHECK, L"Update Check", L"This task checks for an update periodically.",
                                  this, &m_updateTask);
    YDKRegistryKey key(YOS_REGISTRY_GLOBAL, 1, kManagerKey, false);
    bool restarted = false;
    // The flag is read once and reset at once, so it describes this start only. WasRestarted()
    // answers from the member afterwards, and the destructor stores the value for the next start.
    if (!key.IsNull() && key.GetBool(L"Restarted", &restarted))
    {
        m_bWasRestarted = restarted;
        key.SetBool(L"Restarted", false);
    }
    if (m_role.administrator && !m_installedFolder.empty() && files->SetCurrentDirectory(m_installedFolder.c_str()))
    {
        YDKPtr<YOSList> names;
        if (files->FindFiles(L"*.ycd", &names, 0) && !names.IsNull())
        {
            YOSInterface* name = nullptr;
            // The loop owns each popped name and releases it after its path has been built.
            while (names->PopHead(&name))
            {
                files->SetFileAttributes(Join(m_installedFolder, static_cast<YOSString*>(name)->GetBuffer()).c_str(),
                                         0);
                name->Release();
            }
        }
    }
}

YCMComponentManagerImpl::~YCMComponentManagerImpl()
{
    // Only the host installs, so only its flag is worth keeping: a client
    // ending after it must not wipe it.
    if (m_role.host)
    {
        YDKRegistryKey key(YOS_REGISTRY_GLOBAL, 1, kManagerKey, true);
        if (!key.IsNull())
            key.SetBool(L"Restarted", m_bRestarted);
    }
    if (!m_fileTypes.IsNull())
        m_fileTypes->UnregisterFileType(L"ycd");
    // Disabled before the worker is ended, because a run of the task would queue another check.
    if (!m_updateTask.IsNull())
        m_updateTask->Disable();
    if (!m_thread.IsNull())
    {
        // The worker finishes the items queued ahead of the null one and then leaves Run().
        QueueWork(nullptr);
        m_thread->Stop();
        m_thread.Release();
    }
    // Whatever was queued behind the null item is never taken by the worker and is freed here.
    // Deleting a null entry does nothing.
    for (WorkItem* item : m_queue)
        delete item;
}

int32_t YCMComponentManagerImpl::Retain()
{
    // Relaxed order is enough, since the caller already holds a reference. The count starts at 1,
    // which belongs to the creator.
    return m_nRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t YCMComponentManagerImpl::Release()
{
    // fetch_sub() returns the old count: the last holder sees 1, gets 0 and deletes the object.
    // The acquire-release order makes the writes of the other holders visible to the destructor.
    // After the delete only the local count may be used.
    const int32_t count = m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YCMComponentManagerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YCMComponentManager>(this, id, out);
}

std::wstring YCMComponentManagerImpl::Join(const std::wstring& folder, const wchar_t* name) const
{
    // With the separator '/', both "a/" and "a" joined with "b" give "a/b". An empty folder name
    // still gets the separator and gives "/b".
    if (!folder.empty() && folder.back() == m_cSeparator)
        return folder + name;
    return folder + m_cSeparator + name;
}

// ---- the component list

bool YCMComponentManagerImpl::CreateComponents(const std::wstring& folder, uint32_t defaultStatus)
{
    std::lock_guard<std::recursive_mutex> guard(m_listLock);
    YDKPtr<YOSFileSystem> files = NewFileSystem();
    YDKPtr<YOSList> names;
    if (files.IsNull() || !files->SetCurrentDirectory(folder.c_str()) || !files->FindFiles(L"*.ycd", &names, 0) ||
        names.IsNull() || names->IsEmpty())
        return true;
    // Descriptors of one folder may depend on each other in any order. All of them are therefore
    // parsed first, and dependencies are resolved against this copy, which holds the listed
    // components plus all the new ones.
    YCMComponentVector working = m_components;
    YCMComponentVector added;
    YOSInterface* name = nullptr;
    while (names->PopHead(&name))
    {
        const std::wstring path = Join(folder, static_cast<YOSString*>(name)->GetBuffer());
        name->Release();
        YDKPtr<YCMComponentImpl> component;
        component.Attach(ParseYCDFile(path.c_str(), &m_components, defaultStatus));
        if (component.IsNull())
        {
            YDK_LOG(YOS_LOG_ERROR, this, L"Error loading YCD file from: %ls", path.c_str());
            continue;
        }
        // With version 2.1 listed, a file with 2.0 or 2.1 is skipped and one with 2.2 goes on. The
        // comparison uses the list and not the working copy, so two new files of one name can both
        // reach the second pass.
        if (FindNewest(component, m_components) != nullptr)
            continue;
        working.push_back(component);
        added.push_back(component);
    }
    // One descriptor that cannot be resolved must not hide the others.
    for (const YDKPtr<YCMComponentImpl>& component : added)
    {
        if (component->ResolveDependencies(working))
            AddComponent(component, m_components);
        else
        {
            YDK_LOG(YOS_LOG_ERROR, this, L"Unresolved dependencies of %ls", component->FileName().c_str());
            // The working copy still contains this component, so one that was resolved earlier in
            // the loop may already point at it. It has to stay alive although it is not listed.
            m_retired.push_back(component);
        }
    }
    return true;
}

// With 1.5, 2.0 and 2.3 in the list, asking for 2.0 gives 2.3; with only 1.5 it gives null.
// Between equal versions the later entry wins. The pointer comes without a reference, so hold the
// list lock or store it in a YDKPtr before the list can change.
YCMComponentImpl* YCMComponentManagerImpl::FindNewest(YCMComponentImpl* component, const YCMComponentVector& list)
{
    std::lock_guard<std::recursive_mutex> guard(m_listLock);
    YCMComponentImpl* newest = nullptr;
    for (const YDKPtr<YCMComponentImpl>& candidate : list)
    {
        if (candidate->Name() != component->Name() ||
            YCMCompareVersions(candidate->Version(), component->Version()) < 0)
            continue;
        if (newest == nullptr || YCMCompareVersions(candidate->Version(), newest->Version()) >= 0)
            newest = candidate.Get();
    }
    return newest;
}

bool YCMComponentManagerImpl::AddComponent(YCMComponentImpl* component, YCMComponentVector& list)
{
    std::lock_guard<std::recursive_mutex> guard(m_listLock);
    // The list's size stands for "nothing to replace".
    size_t replace = list.size();
    for (size_t i = 0; i < list.size(); ++i)
    {
        YCMComponentImpl* other = list[i].Get();
        if (other->Name() != component->Name())
            continue;
        // One entry of the same or a newer version is enough to refuse, wherever it stands. The
        // list is changed only after the loop, so a refusal leaves it as it was.
        if (YCMCompareVersions(other->Version(), component->Version()) >= 0)
            return false;
        // Only an older entry that is not installed gives up its place. With 1.0 installed and 1.1
        // offered, adding 1.2 replaces 1.1 and keeps 1.0 beside it.
        if (other->GetStatus() != YCM_STATUS_INSTALLED && replace == list.size())
            replace = i;
    }
    if (replace < list.size())
        list[replace] = YDKPtr<YCMComponentImpl>(component);
    else
        list.push_back(YDKPtr<YCMComponentImpl>(component));
    return true;
}

uint32_t YCMComponentManagerImpl::GetInstallNeed(YCMComponent* component)
{
    std::lock_guard<std::recursive_mutex> guard(m_listLock);
    YDKPtr<YOSString> name;
    if (component == nullptr || !component->GetName(&name) || name.IsNull())
        return 2;
    const YCMVersion version = component->GetVersion();
    // Stays 2 until an installed entry decides otherwise; the loop ends at the first one that
    // does.
    uint32_t need = 2;
    for (const YDKPtr<YCMComponentImpl>& installed : m_components)
    {
        if (need != 2)
            break;
        if (installed->GetStatus() != YCM_STATUS_INSTALLED || installed->Name() != Text(name))
            continue;
        // With 2.3 installed, 2.1 needs nothing (0) and 2.5 is an update (1). For 3.0 the major
        // version differs, so it keeps counting as a new install (2).
        if (YCMCompareVersions(installed->Version(), version) >= 0)
            need = 0;
        else if (installed->Version().major == version.major)
            need = 1;
    }
    return need;
}

bool YCMComponentManagerImpl::CollectInstallSet(const std::vector<YCMComponentImpl*>& wanted,
                                                YCMComponentVector& set)
{
    std::lock_guard<std::recursive_mutex> guard(m_listLock);
    for (YCMComponentImpl* component : wanted)
    {
        YCMComponentImpl* newest = FindNewest(component, m_components);
        // Besides skipping what is unknown or already installed, this ends the recursion. When two
        // components need each other, the second visit to the first one finds it in the set and
        // goes no further.
        if (newest == nullptr || newest->GetStatus() == YCM_STATUS_INSTALLED || FindNewest(component, set) != nullptr)
            continue;
        // Must happen before the dependencies are followed, or a circular dependency would recurse
        // without end.
        AddComponent(newest, set);
        if (newest->Chosen() == nullptr)
            continue;
        for (const YDKPtr<YCMDependencyImpl>& dependency : newest->Chosen()->Dependencies())
            CollectInstallSet(dependency->Resolved(), set);
    }
    return true;
}

YOSBOOL YCMComponentManagerImpl::GetComponents(uint32_t statusMask, YOSList** out)
{
    // Held until the result list has been made, because the collected pointers carry no references
    // of their own.
    std::lock_guard<std::recursive_mutex> guard(m_listLock);
    std::vector<YCMComponentImpl*> matching;
    // Status values work as bits: one shared bit is enough for a match, and a mask of 0 matches
    // nothing.
    for (const YDKPtr<YCMComponentImpl>& component : m_components)
        if ((component->GetStatus() & statusMask) != 0)
            matching.push_back(component.Get());
    return YCMMakeList(matching, out);
}

// ---- events

template <class Record> void YCMComponentManagerImpl::PostRecord(Record& record, uint32_t groupCode, bool wait)
{
    // Relies on each record type beginning with the fields of YCM_EVENT_RECORD. A new record type
    // has to keep that layout.
    YCM_EVENT_RECORD& header = reinterpret_cast<YCM_EVENT_RECORD&>(record);
    header.size = sizeof(Record);
    // The low eight bits are the code and the rest is the group: 0x0203 becomes group 2, code 3.
    header.id = YOSMakeEventId(m_nEventType, groupCode >> 8, groupCode & 0xFF);
    header.sender = m_source.Get();
    header.senderAccessor = &YOSEventValueAccessor;
    // The source exists only if there was an event factory at construction, so this test also
    // covers the factory calls below.
    if (m_source.IsNull())
        return;
    // This branch blocks the calling thread. A caller that holds the list lock would deadlock with
    // a listener on another thread that asks the manager for its components.
    if (wait)
    {
        YDKPtr<YOSWaitEvent> event;
        // Waits only for an event that was both created and posted; nothing would end the wait for
        // one that never went out.
        if (g_oEventFactory->CreateWaitEvent(reinterpret_cast<YOS_EVENT_RECORD*>(&record), &event) &&
            m_source->Post(event))
            event->Wait();
        return;
    }
    YDKPtr<YOSEvent> event;
    if (g_oEventFactory->CreateEvent(reinterpret_cast<YOS_EVENT_RECORD*>(&record), &event))
        m_source->Post(event);
}

void YCMComponentManagerImpl::PostAndWaitValue(uint32_t groupCode, uint32_t value)
{
    YCM_EVENT_VALUE_RECORD record = {};
    record.value = value;
    PostRecord(record, groupCode, true);
}

void YCMComponentManagerImpl::PostAndWaitConfirm(YOSList* components, int32_t totalSize)
{
    YCM_EVENT_CONFIRM_RECORD record = {};
    // Stored as a plain pointer without a reference. The caller's list must live until the call
    // returns, which is after the listeners have handled the event.
    record.components = components;
    record.componentsAccessor = &YOSEventValueAccessor;
    record.totalSize = totalSize;
    PostRecord(record, YCM_EVENT_INSTALL_CONFIRM, true);
}

void YCMComponentManagerImpl::PostEvent(uint32_t groupCode)
{
    YCM_EVENT_RECORD record = {};
    PostRecord(record, groupCode);
}

void YCMComponentManagerImpl::PostValue(uint32_t groupCode, uint32_t value)
{
    YCM_EVENT_VALUE_RECORD record = {};
    record.value = value;
    PostRecord(record, groupCode);
}

void YCMComponentManagerImpl::PostStatus(uint32_t status)
{
    PostValue(YCM_EVENT_STATUS, status);
}

void YCMComponentManagerImpl::PostProgress(uint32_t bytes, YCMComponent* component)
{
    YCM_EVENT_PROGRESS_RECORD record = {};
    record.bytes = bytes;
    record.component = component;
    record.componentAccessor = &YOSEventValueAccessor;
    PostRecord(record, YCM_EVENT_PROGRESS);
}

// On success the caller owns a reference to the source and has to release it. Without a source the
// result is 0 and the output is null.
YOSBOOL YCMComponentManagerImpl::GetEventSource(YOSEventSource** out)
{
    if (out == nullptr)
        return 0;
    *out = m_source.Get();
    if (*out == nullptr)
        return 0;
    m_source->Retain();
    return 1;
}

// ---- requests

void YCMComponentManagerImpl::CheckForUpdates()
{
    // A client has no worker, so it passes the request on through the message manager; without one
    // the call does nothing.
    if (m_role.host)
        QueueWork(new WorkItem{kWorkCheck, {}});
    else if (m_pMessages != nullptr)
        m_pMessages->RequestUpdateCheck();
}

YOSBOOL YCMComponentManagerImpl::InstallComponents(YOSList* components)
{
    if (!m_role.host)
        return 0;
    if (!m_role.administrator)
    {
        PostStatus(YCM_STATUS_NOT_ADMINISTRATOR);
        return 0;
    }
    // The item keeps its own pointers to the components, so the caller may drop its list while the
    // job still waits. A null list gives an item without components, which is queued all the same.
    WorkItem* item = new WorkItem{kWorkInstall, {}};
    YDKPtr<YOSEnumeration> walk;
    if (components != nullptr && components->CreateEnumeration(&walk) && !walk.IsNull())
        while (walk->HasMore())
        {
            // Handed out without a reference.
            YOSInterface* element = nullptr;
            YDKPtr<YCMComponent> component;
            // Only this plug-in's own components can be installed.
            if (walk->GetNext(&element) && element != nullptr &&
                element->QueryInterface(IID_YCMComponent, component.Receive()) && !component.IsNull())
                item->components.push_back(YDKPtr<YCMComponentImpl>(static_cast<YCMComponentImpl*>(component.Get())));
        }
    QueueWork(item);
    // Says nothing about the outcome, as the installation runs later on the worker.
    return 1;
}

YOSBOOL YCMComponentManagerImpl::InstallComponent(YCMComponent* component)
{
    YDKPtr<YOSList> list;
    if (!YDKCreateList(&list))
        return 0;
    if (component != nullptr)
        list->AddTail(component);
    return InstallComponents(list);
}

YOSBOOL YCMComponentManagerImpl::CancelOperation()
{
    if (!m_role.host)
        return 0;
    // Sets a flag and interrupts nothing itself; a running job has to ask IsCancelled().
    m_bCancel = true;
    return 1;
}

void YCMComponentManagerImpl::ShowAboutWindow(void* parent, const wchar_t* componentName)
{
    // Windows come with the window system.
    if (g_oWindowTable.IsNull() || g_oWindowSystem.IsNull())
        return;
    YCMAboutWindow about(this, componentName);
    about.Run(static_cast<YWSWindow*>(parent));
}

void YCMComponentManagerImpl::ShowSplashWindow(int32_t screen)
{
    // The splash deletes itself once its window is gone.
    if (g_oWindowFactory.IsNull())
        return;
    YCMSplashWindow::Show(screen == -1 ? YWS_AREA_CURRENT_MONITOR : static_cast<uint32_t>(screen));
}

YOSBOOL YCMComponentManagerImpl::OpenFile(const wchar_t* path)
{
    if (path == nullptr)
        return 0;
    const std::wstring file(path);
    const size_t last = file.rfind(m_cSeparator);
    // "/a/b.ycd" gives "/a"; a path without a separator gives an empty folder name.
    m_localSourceFolder = last == std::wstring::npos ? std::wstring() : file.substr(0, last);
    // Reads every descriptor beside the opened file, so that dependencies lying in the same folder
    // can be resolved.
    if (!CreateComponents(m_localSourceFolder, YCM_STATUS_NEW))
    {
        PostStatus(YCM_STATUS_SOURCE_UNREADABLE);
        return 0;
    }
    YDKPtr<YCMComponentImpl> newest;
    {
        std::lock_guard<std::recursive_mutex> guard(m_listLock);
        YDKPtr<YCMComponentImpl> opened;
        // Parsed once more only to learn the name and version to look up. The listed component is
        // the one that gets installed.
        opened.Attach(ParseYCDFile(path, &m_components, YCM_STATUS_NEW));
        if (opened.IsNull())
            return 0;
        // A newer version wins over the opened file: opening 1.0 with 1.2 beside it installs 1.2.
        // The result is null when the component did not get into the list, for instance because of
        // unresolved dependencies. The pointer is stored under the lock, as the list may change
        // afterwards.
        newest.Assign(FindNewest(opened, m_components));
        if (newest.IsNull())
            return 0;
    }
    if (GetInstallNeed(newest) == 0)
    {
        PostStatus(YCM_STATUS_ALREADY_INSTALLED);
        return 0;
    }
    return InstallComponent(newest);
}

// ---- schedule

uint32_t YCMComponentManagerImpl::GetUpdateCheckInterval()
{
    std::lock_guard<std::recursive_mutex> guard(m_scheduleLock);
    uint32_t kind = 0;
    uint32_t unit = 0;
    if (!m_role.host || m_updateTask.IsNull() || !m_updateTask->GetRecurrence(&kind, &unit))
        return 0;
    // Kinds outside 2 to 6 are reported as 0, the same answer a client gets.
    return kind >= 2 && kind <= 6 ? kind : 0;
}

YOSBOOL YCMComponentManagerImpl::SetUpdateCheckInterval(uint32_t kind)
{
    if (!m_role.host || m_updateTask.IsNull())
        return 0;
    std::lock_guard<std::recursive_mutex> guard(m_scheduleLock);
    // GetUpdateCheckInterval() takes the schedule lock again, which works because the lock is
    // recursive. The interval already in use, or a kind above 6, changes nothing.
    if (kind == GetUpdateCheckInterval() || kind > 6)
        return 1;
    // Kinds 0 and 1 are both stored as 0, so 1 reads back as 0.
    const uint32_t used = kind < 2 ? 0 : kind;
    m_updateTask->Disable();
    m_updateTask->SetSchedule(g_oSystem->GetLocalTime(), used, 1, 0);
    return 1;
}

YOS_SYSTEM_TIME YCMComponentManagerImpl::GetLastCheckTime()
{
    if (m_role.host && !m_updateTask.IsNull())
        return m_updateTask->GetLastRunTime();
    // A client has no task to ask and gets the current time instead, or a zeroed one without a
    // system object.
    return !g_oSystem.IsNull() ? g_oSystem->GetLocalTime() : YOS_SYSTEM_TIME{};
}

void YCMComponentManagerImpl::OnTaskRun(const YOSGUID& taskId)
{
    // A running job holds this lock, so the task's callback waits for it to end before another
    // check is queued.
    std::lock_guard<std::recursive_mutex> guard(m_workLock);
    if (YOSIsEqualId(taskId, YCM_TASK_UPDATE_CHECK))
        CheckForUpdates();
}

YOSBOOL YCMComponentManagerImpl::OnServiceStart()
{
    if (!m_role.host || m_updateTask.IsNull())
        return 1;
    std::lock_guard<std::recursive_mutex> guard(m_scheduleLock);
    uint32_t kind = 0;
    uint32_t unit = 0;
    m_updateTask->GetRecurrence(&kind, &unit);
    // Only the periodic check chosen in the update page survives a start.
    m_updateTask->SetSchedule(g_oSystem->GetLocalTime(), 0, 1, kind == 4 ? 1 : 0);
    return 1;
}

YOSBOOL YCMComponentManagerImpl::OnServiceStop()
{
    if (!m_role.host)
        return 1;
    if (!m_updateTask.IsNull())
        m_updateTask->Disable();
    // Same steps as in the destructor. Releasing the thread keeps the destructor from stopping it
    // twice and lets QueueWork() start a new one for a later request.
    if (!m_thread.IsNull())
    {
        QueueWork(nullptr);
        m_thread->Stop();
        m_thread.Release();
    }
    return 1;
}

// ---- work queue and thread

void YCMComponentManagerImpl::QueueWork(WorkItem* item)
{
    {
        // Takes ownership of the item: it ends up in the queue or is deleted on failure.
        std::lock_guard<std::mutex> guard(m_queueLock);
        // The first real item starts the worker. A null item never does, as it only serves to end
        // one.
        if (m_thread.IsNull() && item != nullptr)
        {
            if (g_oThreadFactory.IsNull() ||
                !g_oThreadFactory->CreateThread(this, L"Component Manager", 3, 0, &m_thread) || !m_thread->Start())
            {
                // The thread may exist without having started. Clearing the pointer makes the next
                // request try again instead of queueing for a worker that does not run.
                m_thread.Release();
                delete item;
                return;
            }
        }
        m_queue.push_back(item);
    }
    // Notified after the lock is released, so the woken worker does not run straight into it.
    m_queueChanged.notify_one();
}

void YCMComponentManagerImpl::Run()
{
    for (;;)
    {
        WorkItem* item = nullptr;
        {
            std::unique_lock<std::mutex> guard(m_queueLock);
            // The condition is also tested before waiting, so an item queued earlier is not missed
            // and a spurious wakeup does no harm.
            m_queueChanged.wait(guard, [this] { return !m_queue.empty(); });
            item = m_queue.front();
            m_queue.pop_front();
        }
        if (item == nullptr)
            return;
        // The queue lock is free again at this point, so requests can be queued while a long job
        // runs.
        if (item->code == kWorkCheck)
            RunUpdateCheck();
        else
            InstallComponentsImpl(item->components);
        delete item;
    }
}

void YCMComponentManagerImpl::OnCopyProgress(uint32_t total)
{
    PostProgress(total, m_pCurrent.load());
}

// ---- folders

bool YCMComponentManagerImpl::EmptyFolder(const std::wstring& folder)
{
    YDKPtr<YOSFileSystem> files = NewFileSystem();
    YDKPtr<YOSList> names;
    if (files.IsNull() || !files->SetCurrentDirectory(folder.c_str()))
        return false;
    // No listing counts as an empty folder and is a success.
    if (!files->FindFiles(nullptr, &names, 0) || names.IsNull())
        return true;
    YOSInterface* name = nullptr;
    while (names->PopHead(&name))
    {
        // The result is not looked at: a file that cannot be removed stays, and the others still
        // go.
        files->RemoveFile(Join(folder, static_cast<YOSString*>(name)->GetBuffer()).c_str());
        name->Release();
    }
    return true;
}

void YCMComponentManagerImpl::RemoveStagingTree()
{
    YDKPtr<YOSFileSystem> files = NewFileSystem();
    // Entering the folder serves as the test that it exists.
    if (!files.IsNull() && !m_stagingFolder.empty() && files->SetCurrentDirectory(m_stagingFolder.c_str()))
        files->RemoveDirectory(m_stagingFolder.c_str(), 1);
}

// ---- registry

bool YCMComponentManagerImpl::GetUpdatesAvailable()
{
    YDKRegistryKey key(YOS_REGISTRY_GLOBAL, 1, kUpdatesKey, true);
    uint32_t value = 0;
    if (key.IsNull())
        return false;
    if (!key.GetUInt(L"UpdatesAvailable", &value))
    {
        // A missing value is written as 0, so the first query already changes the registry.
        key.SetUInt(L"UpdatesAvailable", 0);
        return false;
    }
    // Only the low eight bits count: 1 gives true, 0x100 gives false.
    return (value & 0xFF) != 0;
}

void YCMComponentManagerImpl::SetUpdatesAvailable(bool available)
{
    YDKRegistryKey key(YOS_REGISTRY_GLOBAL, 1, kUpdatesKey, true);
    if (!key.IsNull())
        key.SetUInt(L"UpdatesAvailable", available ? 1 : 0);
}

// ---- installed-files record

void YCMComponentManagerImpl::ReadInstalledList()
{
    // First of three steps that pass data through members: the merge reads what is loaded here,
    // and WriteInstalledList() stores what the merge produced.
    m_previousFiles = YCMReadInstalledList(Join(m_installedFolder, YCM_INSTALLED_RECORD));
}

void YCMComponentManagerImpl::MergeInstalledFiles()
{
    // Cleared so that no removed files of an earlier installation in this process carry over.
    m_removedFiles.clear();
    m_mergedFiles = YCMMergeInstalledFiles(m_previousFiles, m_newFiles, &m_removedFiles);
}

bool YCMComponentManagerImpl::WriteInstalledList()
{
    YDKPtr<YOSFileSystem> files = NewFileSystem();
    if (files.IsNull() || m_stagingFolder.empty())
        return false;
    // Repeats the place of the installed folder below the system folder: with "/x/install" as
    // staging folder this is "/x/install/system/aps_addonmanager/installed".
    const std::wstring folder = Join(Join(Join(m_stagingFolder, L"system"), L"aps_addonmanager"), L"installed");
    if (!EnterOrCreate(files, folder))
        return false;
    return YCMWriteInstalledList(folder, m_mergedFiles, m_removedFiles);
}
