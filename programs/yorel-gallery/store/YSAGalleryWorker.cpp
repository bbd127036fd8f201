// The gallery's worker: one work operation at a time on a thread of its own
// while the panes are disabled, its progress and errors shown through calls
// posted to the GTK thread, and the end of a job that enables the windows
// again and starts the content packs that waited.
//
// A posted call is a record the manager owns from its post until it has
// run; records of a manager that goes are freed unrun, so a call whose
// window went away never leaks and never reaches a freed manager.
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKFormat.h"
#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YICPackImportExport.h"
#include "YSAGalleryManager.h"

struct YSAGalleryManager::PostedCall
{
    YSAGalleryManager* manager = nullptr;
    YDK_PROCESS_FUNCTION function = nullptr;
    // The job that posted it: a stopped job's late calls change nothing.
    uint32_t job = 0;
    int32_t value = 0;
    const YIC_IMPORT_PROGRESS* progress = nullptr;
    std::wstring text;
    bool waited = false;
    uint32_t result = 0;
};

namespace
{
const wchar_t kWorkerName[] = L"yorel Gallery Worker Thread";
constexpr int32_t kWorkerPriority = 3;

// The calls posted and not yet run, of every manager of the process, by a
// number of their own: a number is never used twice, an address may be.
std::mutex& PostedLock()
{
    static std::mutex lock;
    return lock;
}
std::unordered_map<uintptr_t, YSAGalleryManager::PostedCall*>& Posted()
{
    static std::unordered_map<uintptr_t, YSAGalleryManager::PostedCall*> calls;
    return calls;
}
uintptr_t s_nLastPosted = 0;

// The progress text's key, set by a work operation, read on the GTK thread.
std::mutex& ProgressFormatLock()
{
    static std::mutex lock;
    return lock;
}
std::wstring& ProgressFormat()
{
    static std::wstring key;
    return key;
}
// The percentage last shown, for the process: a job whose first report
// equals the last job's last shows nothing until it changes.
int32_t s_nLastShownProgress = 0;

// The manager whose work operation this thread runs.
thread_local YSAGalleryManager* t_pWorkerManager = nullptr;

class SyncGuard
{
public:
    explicit SyncGuard(YOSThreadSync* sync) : m_sync(sync)
    {
        if (m_sync != nullptr)
            m_sync->Lock();
    }
    ~SyncGuard()
    {
        if (m_sync != nullptr)
            m_sync->Unlock();
    }
    SyncGuard(const SyncGuard&) = delete;
    SyncGuard& operator=(const SyncGuard&) = delete;

private:
    YOSThreadSync* m_sync;
};

// Runs on the GTK thread: a call still listed runs once; one its manager
// dropped meanwhile is gone and changes nothing.
uint32_t RunPostedCall(void* argument)
{
    YSAGalleryManager::PostedCall* call = nullptr;
    {
        std::lock_guard<std::mutex> guard(PostedLock());
        const auto found = Posted().find(reinterpret_cast<uintptr_t>(argument));
        if (found == Posted().end())
            return 1;
        call = found->second;
        Posted().erase(found);
    }
    const bool waited = call->waited;
    call->result = call->function(call);
    // A waiter frees its own record once it has seen the call run.
    if (!waited)
        delete call;
    return 1;
}

// Waits for the thread's end on this thread; on the GTK thread it keeps
// serving the main loop meanwhile, so that a call the operation waits for
// still runs.
void JoinThread(YOSThread* thread)
{
    if (thread == nullptr)
        return;
    if (!thread->IsCurrentThread())
    {
        GMainContext* context = g_main_context_default();
        while (thread->IsRunning())
        {
            bool ran = false;
            // Another thread may run the main loop: the calls then run there.
            if (g_main_context_acquire(context))
            {
                for (int i = 0; i < 100 && g_main_context_iteration(context, FALSE); ++i)
                    ran = true;
                g_main_context_release(context);
            }
            if (!ran)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    thread->Stop();
}

int32_t ClampPercent(long double percent)
{
    if (!std::isfinite(static_cast<double>(percent)) || percent <= 0)
        return 0;
    return percent >= 100 ? 100 : static_cast<int32_t>(percent);
}

} // namespace

void YSAGalleryManager::SetViews(const YSA_GALLERY_VIEWS& views)
{
    YDKPtr<YDKEventManager> previous;
    {
        SyncGuard guard(m_oLock);
        previous = m_oEvents;
        m_oEvents.Assign(views.events);
    }
    m_views = views;
}

bool YSAGalleryManager::_OnWorkerThread() const
{
    return t_pWorkerManager == this;
}

bool YSAGalleryManager::_IsWorkerRunning() const
{
    return !m_oWorkerThread.IsNull() && m_oWorkerThread->IsRunning();
}

void YSAGalleryManager::_QueueTreeChange(bool add, const std::wstring& path, bool sorted)
{
    std::lock_guard<std::mutex> guard(m_treeLock);
    m_oTreeChanges.push_back(TreeChange{add, path, sorted});
}

void YSAGalleryManager::_ApplyTreeChanges()
{
    std::vector<TreeChange> changes;
    {
        std::lock_guard<std::mutex> guard(m_treeLock);
        changes.swap(m_oTreeChanges);
    }
    if (m_views.tree == nullptr || changes.empty())
        return;
    size_t added = 0;
    for (const TreeChange& change : changes)
    {
        if (change.add)
        {
            m_views.tree->AddFolder(change.path, 0, change.sorted);
            ++added;
        }
        else
            m_views.tree->RemoveFolder(change.path);
    }
    YDK_LOG(YOS_LOG_STATUS, nullptr, L"The folder tree gained %zu folders and lost %zu", added,
            changes.size() - added);
}

void YSAGalleryManager::_EnablePanes(bool enable)
{
    if (m_views.search != nullptr)
        m_views.search->Enable(enable);
    if (m_views.tree != nullptr)
        m_views.tree->Enable(enable);
    if (m_views.content != nullptr)
        m_views.content->Enable(enable);
}

void YSAGalleryManager::_SetWork(YSAGalleryWork work, void* argument)
{
    m_pfnWork = std::move(work);
    m_pWorkArgument = argument;
}

bool YSAGalleryManager::_StartWorker(const std::wstring& status)
{
    if (m_views.main != nullptr)
        m_views.main->StartProgressAnimation(status);
    // A finished operation's thread may still be returning; one that runs
    // is never left behind.
    if (!m_oWorkerThread.IsNull())
    {
        JoinThread(m_oWorkerThread);
        m_oWorkerThread.Release();
    }
    // The thread's own copy: the next job may be set while this one runs.
    m_runWork = m_pfnWork;
    m_pRunArgument = m_pWorkArgument;
    m_bCancelled.store(false, std::memory_order_release);
    m_bWorking = true;
    ++m_nJob;
    if (!g_oThreadFactory.IsNull())
        g_oThreadFactory->CreateThread(this, kWorkerName, kWorkerPriority, 0, &m_oWorkerThread);
    if (m_views.main != nullptr)
        m_views.main->SetWorkState(YSA_WORK_STATE_BUSY);
    if (!m_oWorkerThread.IsNull() && m_oWorkerThread->Start())
        return true;
    // Windows left disabled for good would end the program's use.
    YDK_LOG(YOS_LOG_ERROR, nullptr, L"The gallery's worker thread did not start");
    m_oWorkerThread.Release();
    _EndJob();
    return false;
}

void YSAGalleryManager::_StopWorker()
{
    if (m_oWorkerThread.IsNull())
        return;
    m_bCancelled.store(true, std::memory_order_release);
    JoinThread(m_oWorkerThread);
    m_oWorkerThread.Release();
    m_runWork = nullptr;
    _ApplyTreeChanges();
    if (m_views.main != nullptr)
        m_views.main->StopProgressAnimation();
}

void YSAGalleryManager::Run()
{
    t_pWorkerManager = this;
    if (m_runWork)
        m_runWork(m_pRunArgument);
    t_pWorkerManager = nullptr;
}

bool YSAGalleryManager::LoadGallery()
{
    _StopWorker();
    _EnablePanes(false);
    _SetWork([this](void* argument) { return _LoadGalleryItems(argument); }, nullptr);
    _StartWorker(YSAModuleText(L"STR_LOADING_GALLERY"));
    return true;
}

bool YSAGalleryManager::ImportFiles(const std::vector<std::wstring>& files, bool install)
{
    if (m_bWorking)
    {
        m_oPendingPacks.insert(m_oPendingPacks.end(), files.begin(), files.end());
        return false;
    }
    if (m_views.search != nullptr)
        m_views.search->ClearSearch();
    _EnablePanes(false);
    YSA_GALLERY_IMPORT* request = new YSA_GALLERY_IMPORT{install, files};
    _SetWork([this](void* argument) { return _ImportContentFiles(argument); }, request);
    SetProgressFormat(L"STR_IMPORTING_GALLERY");
    if (!_StartWorker(YDKFormatModuleText(L"STR_IMPORTING_GALLERY", {0})))
    {
        delete request;
        m_pWorkArgument = nullptr;
    }
    return true;
}

void YSAGalleryManager::SetProgressFormat(const wchar_t* key)
{
    std::lock_guard<std::mutex> guard(ProgressFormatLock());
    ProgressFormat() = key != nullptr ? key : L"";
}

void YSAGalleryManager::_BeginProgress(uint32_t total)
{
    m_nProgressTotal = total;
    m_nProgressDone = 0;
    m_nProgressPosted = -1;
}

void YSAGalleryManager::AddProgress(uint32_t steps)
{
    m_nProgressDone += steps;
    // No steps to count is no progress, and done steps never pass the whole.
    const int32_t percent =
        m_nProgressTotal == 0
            ? 0
            : ClampPercent(static_cast<long double>(m_nProgressDone) / m_nProgressTotal * 100.0L);
    if (percent == m_nProgressPosted)
        return;
    m_nProgressPosted = percent;
    PostedCall* call = new PostedCall;
    call->function = &_UpdateProgress;
    call->value = percent;
    _Post(call, false);
}

void YSAGalleryManager::_PostError(uint32_t kind)
{
    PostedCall* call = new PostedCall;
    call->function = &_ReportError;
    call->value = static_cast<int32_t>(kind);
    _Post(call, false);
}

void YSAGalleryManager::_PostMessage(const std::wstring& text)
{
    PostedCall* call = new PostedCall;
    call->function = &_ShowMessage;
    call->text = text;
    _Post(call, false);
}

void YSAGalleryManager::PostJobEnd(bool refresh)
{
    for (YDK_PROCESS_FUNCTION function : {&_EnableWindows, &_Refresh})
    {
        if (function == &_Refresh && !refresh)
            continue;
        PostedCall* call = new PostedCall;
        call->function = function;
        _Post(call, false);
    }
}

void YSAGalleryManager::_UpdateOperationProgressCB(YIC_IMPORT_PROGRESS* progress)
{
    YSAGalleryManager* manager = t_pWorkerManager;
    if (manager == nullptr || progress == nullptr)
        return;
    PostedCall* call = new PostedCall;
    call->function = &_UpdateOperationProgress;
    call->progress = progress;
    // The record lives on the caller's stack: shown before this returns.
    manager->_Post(call, true);
}

bool YSAGalleryManager::_Post(PostedCall* call, bool wait)
{
    YDKPtr<YDKEventManager> events;
    {
        SyncGuard guard(m_oLock);
        events = m_oEvents;
    }
    if (events.IsNull())
    {
        delete call;
        return false;
    }
    call->manager = this;
    call->job = m_nJob;
    call->waited = wait;
    uintptr_t number = 0;
    {
        std::lock_guard<std::mutex> guard(PostedLock());
        number = ++s_nLastPosted;
        Posted().emplace(number, call);
    }
    const int32_t id = events->PostCall(&RunPostedCall, reinterpret_cast<void*>(number));
    bool ran = false;
    if (id >= 0 && !wait)
        return true;
    // A window gone gives the call up: the operation goes on as after a
    // failure.
    const bool waited = id >= 0 && events->WaitForCall(id) != 0;
    {
        std::lock_guard<std::mutex> guard(PostedLock());
        ran = Posted().erase(number) == 0;
    }
    delete call;
    return waited && ran;
}

void YSAGalleryManager::_DropPostedCalls()
{
    std::vector<PostedCall*> dropped;
    {
        std::lock_guard<std::mutex> guard(PostedLock());
        for (auto call = Posted().begin(); call != Posted().end();)
        {
            if (call->second->manager == this)
            {
                dropped.push_back(call->second);
                call = Posted().erase(call);
            }
            else
                ++call;
        }
    }
    for (PostedCall* call : dropped)
        delete call;
}

bool YSAGalleryManager::_IsCurrent(const PostedCall* call) const
{
    return !m_bClosing && call->job == m_nJob;
}

uint32_t YSAGalleryManager::_UpdateProgress(void* record)
{
    const PostedCall* call = static_cast<const PostedCall*>(record);
    YSAGalleryManager* self = call->manager;
    if (!self->_IsCurrent(call) || self->m_views.content == nullptr || call->value == s_nLastShownProgress)
        return 1;
    std::wstring key;
    {
        std::lock_guard<std::mutex> guard(ProgressFormatLock());
        key = ProgressFormat();
    }
    if (key.empty())
        return 1;
    self->m_views.content->SetMessage(YDKFormatModuleText(key.c_str(), {call->value}));
    s_nLastShownProgress = call->value;
    return 1;
}

uint32_t YSAGalleryManager::_UpdateOperationProgress(void* record)
{
    const PostedCall* call = static_cast<const PostedCall*>(record);
    YSAGalleryManager* self = call->manager;
    const YIC_IMPORT_PROGRESS* progress = call->progress;
    if (!self->_IsCurrent(call) || self->m_views.content == nullptr || progress == nullptr)
        return 1;
    const std::wstring name = progress->PackName != nullptr ? progress->PackName : L"";
    const int32_t percent = ClampPercent(progress->Percent);
    std::wstring text;
    switch (progress->Phase)
    {
    case 1: text = YDKFormatModuleText(L"STR_IMPORTING_CONTENT_PACK", {name}); break;
    case 2: text = YDKFormatModuleText(L"STR_IMPORTING_ASSETS", {name, percent}); break;
    case 3: text = YDKFormatModuleText(L"STR_IMPORTING_FACTS", {name, percent}); break;
    case 4:
        text = YDKFormatModuleText(L"STR_IMPORTING_TRANSLATIONS",
                                   {name, progress->FileNumber, progress->FileCount, percent});
        break;
    case 5: text = YDKFormatModuleText(L"STR_REMOVING_CONTENT_PACK", {name, percent}); break;
    default: return 0;
    }
    self->m_views.content->SetMessage(text);
    return 1;
}

void YSAGalleryManager::_ShowMessageBox(const std::wstring& text)
{
    YDK_LOG(YOS_LOG_STATUS, nullptr, L"The gallery shows: %ls", text.c_str());
    YDKPtr<YWSMessageBox> box;
    if (!g_oWindowFactory.IsNull() &&
        g_oWindowFactory->CreateMessageBox(YSAModuleText(L"STR_GALLERY_NAME").c_str(), text.c_str(), YWS_MB_OK,
                                           &box) &&
        !box.IsNull())
        box->DoModal(m_views.main != nullptr ? m_views.main->GetWindow() : nullptr);
}

uint32_t YSAGalleryManager::_ReportError(void* record)
{
    const PostedCall* call = static_cast<const PostedCall*>(record);
    if (!call->manager->_IsCurrent(call))
        return 1;
    std::wstring message;
    if (call->value == 1)
        message = YSAModuleText(L"STR_IMPORT_ERROR_INVALID_VERSION");
    else if (call->value == 2)
        message = YSAModuleText(L"STR_INVALID_FILE_MESSAGE");
    call->manager->_ShowMessageBox(message);
    return 1;
}

uint32_t YSAGalleryManager::_ShowMessage(void* record)
{
    const PostedCall* call = static_cast<const PostedCall*>(record);
    if (call->manager->_IsCurrent(call))
        call->manager->_ShowMessageBox(call->text);
    return 1;
}

uint32_t YSAGalleryManager::_EnableWindows(void* record)
{
    const PostedCall* call = static_cast<const PostedCall*>(record);
    if (call->manager->_IsCurrent(call))
        call->manager->_EndJob();
    return 1;
}

uint32_t YSAGalleryManager::_Refresh(void* record)
{
    const PostedCall* call = static_cast<const PostedCall*>(record);
    YSAGalleryManager* self = call->manager;
    if (self->_IsCurrent(call))
        self->ShowFolder(self->m_strCurrentPath);
    return 1;
}

void YSAGalleryManager::_EndJob()
{
    _ApplyTreeChanges();
    _EnablePanes(true);
    if (m_views.main != nullptr)
    {
        m_views.main->StopProgressAnimation();
        m_views.main->SetWorkState(YSA_WORK_STATE_IDLE);
    }
    m_bWorking = false;
    if (!m_oPendingPacks.empty())
    {
        std::vector<std::wstring> packs;
        packs.swap(m_oPendingPacks);
        ImportFiles(packs, false);
    }
}

void YSAGalleryManager::Search(const wchar_t* query)
{
    if (m_bWorking && !m_bSearchJob)
        return;
    m_bSearching.store(false, std::memory_order_release);
    _StopWorker();
    if (m_bSearchJob)
    {
        // What the stopped search posted (its results) changes nothing now.
        ++m_nJob;
        m_bSearchJob = false;
        m_bWorking = false;
        if (m_views.main != nullptr)
            m_views.main->SetWorkState(YSA_WORK_STATE_IDLE);
    }
    if (m_views.tree != nullptr)
        m_views.tree->Enable(true);
    if (m_views.content != nullptr)
        m_views.content->Enable(true);
    if (query == nullptr || *query == 0)
    {
        ShowFolder(m_strCurrentPath);
        return;
    }
    YDK_LOG(YOS_LOG_STATUS, nullptr, L"The gallery searches %ls for \"%ls\"", m_strCurrentPath.c_str(), query);
    m_bSearching.store(true, std::memory_order_release);
    YSA_GALLERY_SEARCH* request = new YSA_GALLERY_SEARCH{query, m_strCurrentPath};
    _SetWork([this](void* argument) { return _Search(argument); }, request);
    if (m_views.tree != nullptr)
        m_views.tree->Enable(false);
    if (m_views.content != nullptr)
        m_views.content->Enable(false);
    m_bSearchJob = true;
    if (!_StartWorker(std::wstring()))
    {
        m_bSearchJob = false;
        m_bSearching.store(false, std::memory_order_release);
        delete request;
        m_pWorkArgument = nullptr;
    }
}

uint32_t YSAGalleryManager::_Search(void* argument)
{
    std::unique_ptr<YSA_GALLERY_SEARCH> request(static_cast<YSA_GALLERY_SEARCH*>(argument));
    if (!request)
        return 0;
    YSAGalleryItemList candidates, found;
    GetItems(request->folder.c_str(), candidates, true, false, false);
    for (const YDKPtr<YSAGalleryItem>& item : candidates)
    {
        if (!m_bSearching.load(std::memory_order_acquire))
            return 0;
        if (item->Matches(request->query))
            found.push_back(item);
    }
    {
        SyncGuard guard(m_oLock);
        m_oSearchResults.swap(found);
        m_strSearchFolder = request->folder;
    }
    PostedCall* call = new PostedCall;
    call->function = &_SearchCompleted;
    _Post(call, false);
    return 1;
}

uint32_t YSAGalleryManager::_SearchCompleted(void* record)
{
    const PostedCall* call = static_cast<const PostedCall*>(record);
    YSAGalleryManager* self = call->manager;
    if (!self->_IsCurrent(call))
        return 1;
    YSAGalleryItemList results;
    std::wstring folder;
    {
        SyncGuard guard(self->m_oLock);
        results.swap(self->m_oSearchResults);
        folder.swap(self->m_strSearchFolder);
    }
    self->m_bSearchJob = false;
    const bool stale = folder != self->m_strCurrentPath;
    if (self->m_views.content != nullptr && !stale)
    {
        YDK_LOG(YOS_LOG_STATUS, nullptr, L"The gallery's search found %u items",
                static_cast<unsigned>(results.size()));
        self->m_views.content->SetItems(results);
    }
    self->_EndJob();
    // A folder shown meanwhile gets its own items, never the results.
    if (stale)
        self->ShowFolder(self->m_strCurrentPath);
    return 1;
}
