// Opening, importing, saving, asking to save and closing: the files are
// chosen and the outcomes reported on the GTK thread, the reads and writes
// run on the event manager's processing thread. A save writes a snapshot
// taken on the GTK thread; the live document never leaves it.
#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YDKUtils.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMDocumentFiles.h"
#include "YOMDocumentManagerImpl.h"
#include "recovery/YSARecoveryManager.h"
#include "YOMDocumentPrompts.h"
#include "YOMEvents.h"
#include "YOMFileDialogs.h"
#include "YOMMessageManager.h"
#include "YOMPageObjects.h"
#include "YOMSettingsManagerImpl.h"
#include "YOSFileSystem.h"
#include "YOSSystem.h"
#include "yws/YWSDataTransfer.h"
#include "yws/YWSEvents.h"
#include "yms/YMSMultimedia.h"
#include "yom/YOMFacets.h"
#include "yws/YWSWindowSystem.h"

namespace
{
YOMPasswordPrompt* g_pPasswordPrompt = nullptr;
YOMPageSelectionPrompt* g_pPageSelectionPrompt = nullptr;

const wchar_t kInkExtension[] = L"ink";
const wchar_t kRecoveryExtension[] = L"irf";
// Message boxes of load and save failures: OK with the error icon.
constexpr uint32_t kFailureBox = 0x80001;
constexpr uint32_t kYesNo = 12;
constexpr uint32_t kYesNoCancel = 14;
// Read and write kinds of the serializer manager: documents, and documents
// or pages.
constexpr uint32_t kReadKinds = 2048;
constexpr uint32_t kWriteKinds = 3072;
// Serializer capabilities: asks for a page size, needs an export template.
constexpr uint32_t kCapabilityPageSize = 0x04;
constexpr uint32_t kCapabilityTemplate = 0x08;

uint32_t RunStoredFunction(void* function)
{
    (*static_cast<const std::function<void()>*>(function))();
    return 0;
}

// Containers whose children are searched for multimedia objects:
// documents, pages, layers and groups.
constexpr uint32_t kMediaContainers = YOM_OBJECT_DOCUMENT | YOM_OBJECT_PAGE | YOM_OBJECT_LAYER | YOM_OBJECT_GROUP;

YDKPtr<YMSMultimediaClip> ClipOf(YOMObject* object)
{
    YDKPtr<YMSMultimediaClip> clip;
    YDKPtr<YOMMultimediaObject> media = YOMAs<YOMMultimediaObject>(object);
    if (!media.IsNull())
        media->GetClip(&clip);
    return clip;
}

// Calls `each` for every multimedia object in the object (itself
// included), through documents, pages, layers and groups.
template <class Each> void ForEachMultimedia(YOMObject* object, Each& each)
{
    if (object == nullptr)
        return;
    const uint32_t type = object->GetType();
    if (type == YOM_OBJECT_MULTIMEDIA)
    {
        each(object);
        return;
    }
    if ((type & kMediaContainers) == 0)
        return;
    const uint32_t count = object->GetChildCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        YDKPtr<YOMObject> child;
        if (object->GetChild(i, &child) && !child.IsNull())
            ForEachMultimedia(child, each);
    }
}

bool Holds(const std::vector<YDKPtr<YOMObject>>& set, YOMObject* object)
{
    return std::any_of(set.begin(), set.end(), [&](const YDKPtr<YOMObject>& held) { return held.Get() == object; });
}

// Adds the object's multimedia objects whose clips are not ready (each
// once).
void CollectUnconvertedMultimedia(YOMObject* object, std::vector<YDKPtr<YOMObject>>* set)
{
    auto add = [set](YOMObject* media) {
        YDKPtr<YMSMultimediaClip> clip = ClipOf(media);
        if (!clip.IsNull() && !clip->IsReady() && !Holds(*set, media))
            set->push_back(YDKPtr<YOMObject>(media));
    };
    ForEachMultimedia(object, add);
}

// Takes the object's multimedia objects out of the set: removed, they need
// no copy (and the set must not keep them).
void DropMultimedia(YOMObject* object, std::vector<YDKPtr<YOMObject>>* set)
{
    std::vector<YOMObject*> gone;
    auto note = [&gone](YOMObject* media) { gone.push_back(media); };
    ForEachMultimedia(object, note);
    set->erase(std::remove_if(set->begin(), set->end(),
                              [&](const YDKPtr<YOMObject>& held) {
                                  return std::find(gone.begin(), gone.end(), held.Get()) != gone.end();
                              }),
               set->end());
}

// The clips' progress events during a background conversion, as the share
// of the whole run.
class ConversionProgress final : public YOSEventListenerCallback
{
public:
    explicit ConversionProgress(std::function<void(uint32_t)> tell) : m_tell(std::move(tell)) {}
    void Begin(size_t converted, size_t total)
    {
        m_nConverted = converted;
        m_nTotal = total;
    }
    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_RECORD* record = event != nullptr ? event->GetData() : nullptr;
        if (record == nullptr || record->size < sizeof(YMS_PROGRESS_EVENT_RECORD) ||
            YOSEventGroup(record->id) != YMS_EVENT_GROUP_PROGRESS || YOSEventCode(record->id) != YMS_EVENT_PROGRESS ||
            m_nTotal == 0)
            return;
        const uint64_t p = std::min<uint32_t>(reinterpret_cast<const YMS_PROGRESS_EVENT_RECORD*>(record)->percentage, 100);
        m_tell(static_cast<uint32_t>((100 * m_nConverted + p) * 100 / (100 * m_nTotal)));
    }

private:
    std::function<void(uint32_t)> m_tell;
    size_t m_nConverted = 0;
    size_t m_nTotal = 0;
};

YDKPtr<YOSFileSystem> OpenSaveFileSystem()
{
    YDKPtr<YOSFileSystem> fileSystem;
    if (!g_oSystem.IsNull())
        g_oSystem->GetFileSystem(&fileSystem);
    return fileSystem;
}

uint32_t FileAttributes(const std::wstring& path, bool* exists)
{
    uint32_t attributes = 0;
    YDKPtr<YOSFileSystem> fileSystem = OpenSaveFileSystem();
    const bool found = !fileSystem.IsNull() && fileSystem->GetFileAttributes(path.c_str(), &attributes);
    if (exists != nullptr)
        *exists = found;
    return found ? attributes : 0;
}

bool IsReadOnlyFile(const std::wstring& path)
{
    // An empty path would name the current folder.
    if (path.empty())
        return false;
    bool exists = false;
    const uint32_t attributes = FileAttributes(path, &exists);
    return exists && (attributes & YOS_FILE_ATTRIBUTE_READONLY) != 0;
}

bool IsRecoveryFile(const std::wstring& path)
{
    return YOMFileExtension(path.c_str()) == kRecoveryExtension;
}

std::wstring StringText(YOSString* string)
{
    return string != nullptr ? std::wstring(string->GetBuffer(), string->GetLength()) : std::wstring();
}

// The dialog's folder text with its file-name text, nothing between them.
std::wstring ChosenPath(YWSFileDialog* dialog)
{
    YDKPtr<YOSString> folder, name;
    dialog->GetFolder(&folder);
    dialog->GetFileName(&name);
    return StringText(folder) + StringText(name);
}

std::vector<YDKPtr<YOMSerializer>> Serializers(uint32_t direction, uint32_t kinds)
{
    std::vector<YDKPtr<YOMSerializer>> found;
    YDKPtr<YOMSerializerManager> manager = YOMFindSerializerManager();
    YDKPtr<YOSList> list;
    if (manager.IsNull() || !manager->GetSerializers(direction, 0, kinds, &list, 1) || list.IsNull())
        return found;
    for (const YDKPtr<YOSInterface>& item : YOMItemsOf(list))
    {
        YDKPtr<YOMSerializer> serializer = YOMAs<YOMSerializer>(item);
        if (!serializer.IsNull())
            found.push_back(serializer);
    }
    return found;
}

void AddSerializerFilter(YWSFileDialog* dialog, YOMSerializer* serializer)
{
    const uint32_t index = dialog->AddFilter(0, serializer->GetDescription());
    dialog->AddFilterPattern(index, serializer->GetExtension());
}

bool IsNativeSerializer(YOMSerializer* serializer)
{
    return std::wcscmp(serializer->GetExtension(), kInkExtension) == 0;
}

// For html exports a '#' in the file name would read as a fragment.
std::wstring WithoutFragmentMarks(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L'/');
    std::wstring fixed = path;
    std::replace(fixed.begin() + static_cast<std::ptrdiff_t>(slash == std::wstring::npos ? 0 : slash + 1),
                 fixed.end(), L'#', L'_');
    return fixed;
}

// The application folder's html/default export template; empty without it.
std::wstring ExportTemplatePath()
{
    YDKPtr<YOSFileSystem> fileSystem = OpenSaveFileSystem();
    YDKPtr<YOSString> full;
    if (fileSystem.IsNull() || !fileSystem->ChangeDirectory(YOS_FOLDER_APPLICATION) ||
        !fileSystem->SetCurrentDirectory(L"html") || !fileSystem->GetFullPath(L"default", &full))
        return std::wstring();
    return StringText(full);
}

void RemoveFile(const std::wstring& path)
{
    YDKPtr<YOSFileSystem> fileSystem = OpenSaveFileSystem();
    if (fileSystem.IsNull() || !fileSystem->RemoveFile(path.c_str()))
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The recovery file %ls could not be removed", path.c_str());
}

bool SystemShuttingDown()
{
    return !g_oSystem.IsNull() && g_oSystem->IsShuttingDown();
}
} // namespace

void YOMSetPasswordPrompt(YOMPasswordPrompt* prompt)
{
    g_pPasswordPrompt = prompt;
}

YOMPasswordPrompt* YOMGetPasswordPrompt()
{
    return g_pPasswordPrompt;
}

void YOMSetPageSelectionPrompt(YOMPageSelectionPrompt* prompt)
{
    g_pPageSelectionPrompt = prompt;
}

YOMPageSelectionPrompt* YOMGetPageSelectionPrompt()
{
    return g_pPageSelectionPrompt;
}

// The manager outlives its tasks through its own operation hold, which the
// GTK thread lets go of: the last reference never goes on another thread.
struct YOMDocumentManagerImpl::LoadTask
{
    YOMDocumentManagerImpl* manager = nullptr;
    std::wstring path;
    bool import = false;
    bool untitled = false;
    // The controls heard of the load before the thread started.
    bool begun = false;
    // The file as read while the window was built, if it was.
    std::shared_ptr<YOMLoadAhead> ahead;
};

struct YOMDocumentManagerImpl::SaveTask
{
    YOMDocumentManagerImpl* manager = nullptr;
    YDKPtr<YOMSerializer> serializer;
    YDKPtr<YOSList> objects;
    std::wstring path;
    int32_t width = 0;
    int32_t height = 0;
    std::wstring exportTemplate;
    bool native = false;
    // The document's change count when the snapshot was taken.
    uint64_t changeCount = 0;
};

bool YOMDocumentManagerImpl::_OnGtk(const std::function<void()>& function)
{
    if (m_pEventManager == nullptr)
        return false;
    const int32_t id = m_pEventManager->PostCall(&RunStoredFunction, const_cast<std::function<void()>*>(&function));
    return id >= 0 && m_pEventManager->WaitForCall(id) == 1;
}

// ---- opening

YOSBOOL YOMDocumentManagerImpl::Open(const wchar_t* path, uint32_t flags, const YOM_DEVICE_INFO* preferred)
{
    // Kept documents are offered by the recovery manager.
    YSARecoveryBeforeOpen(this, path);
    if ((flags & 0x2) != 0)
        m_bUntitledNext = true;
    if (path != nullptr && *path != 0)
        OpenOrImport(path, IsRecoveryFile(path) ? YOM_IMPORT_RECOVERY : 0, false);
    YOMSettingsManagerImpl* settings = YOMGlobals().settingsManager.Get();
    if ((settings != nullptr && settings->GetConnectOnNew()) || (flags & 0x1) != 0)
        _SetAutoConnect(preferred);
    RebuildDeviceList();
    // A lesson read ahead that this open did not take is not wanted.
    YOMDropLoadAhead();
    return 1;
}

YOSBOOL YOMDocumentManagerImpl::Import(const wchar_t* path, uint32_t kind)
{
    OpenOrImport(path, kind, true);
    return 1;
}

bool YOMDocumentManagerImpl::_ChooseOpenFile(uint32_t kind, std::wstring* path)
{
    YDKPtr<YWSFileDialog> dialog;
    if (!CreateFileDialogAtLastPath(m_host, &dialog) || dialog.IsNull())
        return false;
    const std::vector<YDKPtr<YOMSerializer>> readers = Serializers(YOM_SERIALIZER_READ, kReadKinds);
    if (kind == 2)
    {
        const uint32_t all = dialog->AddFilter(0, YOMModuleText(L"STR_ALL_FILES"));
        for (const YDKPtr<YOMSerializer>& reader : readers)
            dialog->AddFilterPattern(all, reader->GetExtension());
    }
    int32_t native = -1;
    for (const YDKPtr<YOMSerializer>& reader : readers)
        if (IsNativeSerializer(reader))
        {
            native = static_cast<int32_t>(dialog->AddFilter(0, reader->GetDescription()));
            dialog->AddFilterPattern(static_cast<uint32_t>(native), kInkExtension);
        }
    for (const YDKPtr<YOMSerializer>& reader : readers)
        if (!IsNativeSerializer(reader))
            AddSerializerFilter(dialog, reader);
    if (kind == 1 && native >= 0)
        dialog->SetDefaultFilter(static_cast<uint32_t>(native));
    if (RunFileDialogAndRememberPath(dialog, m_host) != YWS_RESULT_OK)
        return false;
    *path = ChosenPath(dialog);
    return !path->empty();
}

void YOMDocumentManagerImpl::OpenOrImport(const wchar_t* given, uint32_t kind, bool forced)
{
    if (m_host.IsNull() || !m_host->IsEnabled())
        return;
    YDKPtr<YOMDocumentManagerImpl> self(this);
    std::wstring path = given != nullptr ? given : L"";
    if (path.empty() && !_ChooseOpenFile(kind, &path))
        return;
    uint32_t allowed = 0;
    if ((m_nFlags & YOM_DM_OPEN) != 0)
        allowed |= 1;
    if ((m_nFlags & YOM_DM_IMPORT) != 0 && _Policy(3, 12) && (kind != 1 || forced))
        allowed |= 2;
    uint32_t mode = 0;
    if (kind <= 1 || kind == YOM_IMPORT_RECOVERY)
        mode = 1;
    else if (kind <= 4)
        mode = 2;
    mode &= allowed;
    const std::vector<YOMControl*> controls = m_controls;
    for (YOMControl* control : controls)
        if (control->OnOpenRequest(path.c_str(), kind, static_cast<YOSBOOL>(allowed), &mode))
            break;
    if (mode != 1 && mode != 2)
        return;
    if (mode == 1 && m_bModified)
    {
        const uint32_t answer = AskSaveDocument(false);
        if (answer == 2)
        {
            // Opened once that save has written; dropped when it did not.
            if (m_pendingOpen.empty())
                m_pendingOpen = path;
            return;
        }
        if (answer == 1)
            return;
    }
    _StartLoad(path, mode == 2);
}

bool YOMDocumentManagerImpl::_StartLoad(const std::wstring& path, bool import)
{
    if (m_pEventManager == nullptr)
        return false;
    auto* task = new LoadTask();
    task->manager = this;
    task->path = path;
    task->import = import;
    task->untitled = m_bUntitledNext || IsRecoveryFile(path);
    task->ahead = YOMTakeLoadAhead(path);
    // On the GTK thread the controls hear of the load here, after the thread
    // started and before anything it asks of the GTK thread: it then loads
    // at once instead of waiting its turn behind, say, a new window's first
    // paint.
    const bool begunHere = g_main_context_is_owner(g_main_context_default()) != FALSE;
    task->begun = begunHere;
    ++m_nBusy;
    m_bOwnProcessing = true;
    m_bLastWasSave = false;
    m_operationHold = YDKPtr<YOMDocumentManagerImpl>(this);
    if (!m_pEventManager->StartProcessingThread(&YOMDocumentManagerImpl::_LoadThread, task, true))
    {
        delete task;
        m_operationHold.Release();
        m_bOwnProcessing = false;
        --m_nBusy;
        _CarryOutPendingClose();
        return false;
    }
    if (begunHere)
        _NotifyLoadBegin();
    return true;
}

void YOMDocumentManagerImpl::_NotifyLoadBegin()
{
    const std::vector<YOMControl*> controls = m_controls;
    for (YOMControl* control : controls)
        control->OnLoadBegin();
}

uint32_t YOMDocumentManagerImpl::_LoadThread(void* data)
{
    std::unique_ptr<LoadTask> task(static_cast<LoadTask*>(data));
    YOMDocumentManagerImpl* manager = task->manager;
    if (!task->begun)
        manager->_OnGtk([manager] { manager->_NotifyLoadBegin(); });
    std::wstring password;
    YDKPtr<YOMObject> loaded;
    uint32_t code = 0;
    for (;;)
    {
        loaded.Release();
        const std::shared_ptr<YOMLoadAhead> ahead = std::move(task->ahead);
        if (ahead == nullptr || !password.empty() || !YOMFinishLoadAhead(*ahead, &code, &loaded))
            code = LoadDocumentFile(task->path.c_str(), password.empty() ? nullptr : password.c_str(), nullptr,
                                    &loaded);
        if (code == 0 && loaded.IsNull())
            code = YOM_SERIALIZER_FAILED;
        if (code == 0)
            break;
        bool retry = false;
        manager->_OnGtk([&] { retry = manager->_ReactToLoadFailure(code, task->path, &password); });
        if (!retry)
            break;
    }
    manager->_OnGtk([&] {
        if (code == 0)
            manager->_FinishLoad(loaded, task->path, task->import, task->untitled);
        if (task->untitled)
            manager->m_bUntitledNext = false;
        const std::vector<YOMControl*> controls = manager->m_controls;
        for (YOMControl* control : controls)
            control->OnLoadEnd();
    });
    // The list is stored with a disk sync: the window shows the lesson and
    // its name first. The operation ends only after this.
    manager->_OnGtk([&] {
        const bool native = YOMFileExtension(task->path.c_str()) == kInkExtension;
        if ((manager->m_nFlags & YOM_DM_RECENT_FILES) != 0 && native && !task->import)
            if (YDKPtr<YOMMessageManager> messages = YOMGetMessageManager())
            {
                if (code != 0)
                    messages->RemoveRecentFile(task->path.c_str());
                else if (!task->untitled)
                    messages->AddRecentFile(task->path.c_str());
            }
    });
    // The document was made on this thread; it is the GTK thread's now.
    loaded.Release();
    return 0;
}

bool YOMDocumentManagerImpl::_ReactToLoadFailure(uint32_t code, const std::wstring& path, std::wstring* password)
{
    const wchar_t* key = nullptr;
    switch (code)
    {
    case YOM_SERIALIZER_NOT_FOUND: key = L"STR_LOAD_FAIL_FILE_NOT_FOUND"; break;
    case YOM_SERIALIZER_INVALID_FORMAT: key = L"STR_LOAD_FAIL_INVALID_FILE_FORMAT"; break;
    case YOM_SERIALIZER_NEWER_VERSION: key = L"STR_LOAD_FAIL_NEWER_VERSION"; break;
    case YOM_SERIALIZER_PASSWORD_NEEDED:
    {
        // Cancel (or no one to ask) ends the load without a word.
        std::wstring entered;
        if (g_pPasswordPrompt == nullptr || !g_pPasswordPrompt->AskPassword(m_host, path.c_str(), &entered))
            return false;
        *password = entered;
        return true;
    }
    case YOM_SERIALIZER_OPEN_ELSEWHERE:
        ShowMessage(YOMFormatModuleText(L"STR_LOAD_FAIL_APPLICATION_OPEN", L"Word").c_str(), kFailureBox);
        return false;
    default: key = L"STR_LOAD_FAIL_GENERIC"; break;
    }
    ShowMessage(YOMFormatModuleText(key, path).c_str(), kFailureBox);
    return false;
}

void YOMDocumentManagerImpl::_FinishLoad(YOMObject* loaded, const std::wstring& path, bool import, bool untitled)
{
    YDKPtr<YOMDocument> document = YOMAs<YOMDocument>(loaded);
    if (document.IsNull())
        return;
    _NoteLeftOut(document, path);
    // Clips without their working copies get them now; the document then
    // differs from its file.
    std::vector<YDKPtr<YOMObject>> unconverted;
    CollectUnconvertedMultimedia(document, &unconverted);
    for (const YDKPtr<YOMObject>& object : unconverted)
        if (YDKPtr<YMSMultimediaClip> clip = ClipOf(object))
            clip->Convert(nullptr);
    if (!unconverted.empty())
    {
        std::lock_guard<std::mutex> guard(m_convertLock);
        m_convertSet.clear();
    }
    bool modified = false;
    if (!import)
    {
        SetDocument(document, path.c_str());
        const std::wstring extension = YOMFileExtension(path.c_str());
        modified = path.empty() || (!extension.empty() && extension != kInkExtension);
        if (untitled)
        {
            m_filePath.clear();
            const std::vector<YOMControl*> controls = m_controls;
            for (YOMControl* control : controls)
                control->UpdateTitle(m_bModified ? 1 : 0);
        }
        // Only now is the unsaved work safe elsewhere: a recovery file
        // that did not load stays for the user.
        if (IsRecoveryFile(path))
        {
            RemoveFile(path);
            modified = true;
        }
    }
    else if ((m_nFlags & YOM_DM_IMPORT) != 0 && _Policy(3, 12) && !m_activeView.IsNull())
    {
        YDKPtr<YOMView> view = m_activeView;
        view->Insert(document.Get(), 0);
        modified = true;
    }
    else
        modified = m_bModified;
    SetModified(modified || !unconverted.empty());
    const std::vector<YOMView*> views = m_views;
    for (YOMView* view : views)
        view->OnDocumentLoaded();
    _SendPageNumber();
}

void YOMDocumentManagerImpl::SetDocument(YOMDocument* document, const wchar_t* path)
{
    SetDocument(document);
    const std::wstring given = path != nullptr ? path : L"";
    m_filePath = YOMFileExtension(given.c_str()) == kInkExtension ? given : std::wstring();
    const std::vector<YOMControl*> controls = m_controls;
    for (YOMControl* control : controls)
        control->UpdateTitle(m_bModified ? 1 : 0);
}

YOSBOOL YOMDocumentManagerImpl::LoadDocument(const wchar_t* path)
{
    if (path == nullptr)
        return 0;
    const std::wstring extension = YOMFileExtension(path);
    YDKPtr<YOMSerializerManager> manager = YOMFindSerializerManager();
    YDKPtr<YOMSerializer> serializer;
    YDKPtr<YOSList> list = YOMNewList();
    if (extension.empty() || manager.IsNull() || list.IsNull() ||
        !manager->FindSerializer(extension.c_str(), &serializer) || serializer.IsNull())
        return 0;
    const uint32_t code = serializer->Load(list, path, nullptr, nullptr, 1);
    YDKPtr<YOMDocument> document;
    if (code == 0)
        for (const YDKPtr<YOSInterface>& item : YOMItemsOf(list))
            if ((document = YOMAs<YOMDocument>(item)))
                break;
    if ((m_nFlags & YOM_DM_RECENT_FILES) != 0 && extension == kInkExtension)
        if (YDKPtr<YOMMessageManager> messages = YOMGetMessageManager())
        {
            if (document.IsNull())
                messages->RemoveRecentFile(path);
            else
                messages->AddRecentFile(path);
        }
    if (document.IsNull())
        return 0;
    _NoteLeftOut(document, path);
    SetDocument(document, path);
    SetModified(false);
    return 1;
}

namespace
{
constexpr uint32_t kLeftOutBox = YWS_MB_OK | YWS_MB_ICON_WARNING;
// Parts named one by one in the message; the rest are counted.
constexpr size_t kLeftOutNamed = 10;

// The message for the reader's list (YOM_METADATA_LEFT_OUT) of the file at
// `path`; empty when the list names nothing.
std::wstring LeftOutMessage(const std::wstring& list, const std::wstring& path)
{
    std::wstring text = YOMFormatModuleText(L"STR_LOAD_LEFT_OUT", GetFileNameOfPath(path.c_str()).GetBuffer());
    size_t named = 0, parts = 0;
    for (size_t at = 0; at < list.size();)
    {
        const size_t end = std::min(list.find(L'\n', at), list.size());
        const std::wstring line = list.substr(at, end - at);
        at = end + 1;
        const size_t tab = line.find(L'\t');
        if (tab == std::wstring::npos || tab + 1 == line.size())
            continue;
        if (++parts > kLeftOutNamed)
            continue;
        const std::wstring reason = line.substr(0, tab);
        const wchar_t* key = reason == YOM_LEFT_OUT_TOO_LARGE ? L"STR_LEFT_OUT_TOO_LARGE"
                             : reason == YOM_LEFT_OUT_DAMAGED ? L"STR_LEFT_OUT_DAMAGED"
                                                              : L"STR_LEFT_OUT_MISSING";
        text += L"\n" + YOMFormatModuleText(key, line.substr(tab + 1));
        ++named;
    }
    if (parts > named)
        text += L"\n" + YOMFormatModuleText(L"STR_LEFT_OUT_MORE", std::to_wstring(parts - named));
    return parts > 0 ? text : std::wstring();
}
} // namespace

void YOMDocumentManagerImpl::_NoteLeftOut(YOMDocument* document, const std::wstring& path)
{
    YDKPtr<YOSObject> value;
    if (document == nullptr || !document->GetMetadata(YOM_METADATA_LEFT_OUT, &value) || value.IsNull())
        return;
    // Said once: neither a save nor a copy of the document carries it on.
    document->SetMetadata(YOM_METADATA_LEFT_OUT, nullptr, 0);
    YDKPtr<YOSString> list;
    if (!value->QueryInterface(IID_YOSString, list.Receive()) || list.IsNull() || list->GetBuffer() == nullptr)
        return;
    m_leftOut = LeftOutMessage(list->GetBuffer(), path);
    // A background open says it once the operation is over.
    if (!m_bOwnProcessing)
        _PostLeftOut();
}

void YOMDocumentManagerImpl::_PostLeftOut()
{
    if (m_leftOut.empty() || m_nLeftOutSource != 0 || m_bDestroying)
        return;
    m_nLeftOutSource = g_idle_add(reinterpret_cast<GSourceFunc>(&YOMDocumentManagerImpl::_SayLeftOut), this);
}

int YOMDocumentManagerImpl::_SayLeftOut(void* data)
{
    YOMDocumentManagerImpl* manager = static_cast<YOMDocumentManagerImpl*>(data);
    manager->m_nLeftOutSource = 0;
    std::wstring text;
    text.swap(manager->m_leftOut);
    if (!text.empty() && !manager->m_bDestroying)
        manager->ShowMessage(text.c_str(), kLeftOutBox);
    return G_SOURCE_REMOVE;
}

// ---- saving

YOSBOOL YOMDocumentManagerImpl::Save(const wchar_t* given)
{
    const std::wstring path = given != nullptr && *given != 0 ? given : m_filePath;
    const std::wstring extension = YOMFileExtension(path.c_str());
    YDKPtr<YOMSerializerManager> manager = YOMFindSerializerManager();
    YDKPtr<YOMSerializer> serializer;
    if (extension.empty() || m_document.IsNull() || manager.IsNull() ||
        !manager->FindSerializer(extension.c_str(), &serializer) || serializer.IsNull())
        return 0;
    YDKPtr<YOMDocument> snapshot;
    m_document->Lock();
    const bool taken = m_document->Snapshot(&snapshot) && !snapshot.IsNull();
    const uint64_t changeCount = m_document->GetChangeCount();
    m_document->Unlock();
    YDKPtr<YOSList> list = YOMNewList();
    if (!taken || list.IsNull())
        return 0;
    list->AddTail(static_cast<YOMObject*>(snapshot.Get()));
    if (SaveDocumentToPath(serializer, list, path.c_str(), 0, 0, nullptr, nullptr) != 0)
        return 0;
    if (path != m_filePath)
    {
        // The title shows the new name.
        m_filePath = path;
        SetModified(true);
    }
    if (m_document->GetChangeCount() == changeCount)
    {
        m_document->ResetModified();
        SetModified(false);
    }
    return 1;
}

bool YOMDocumentManagerImpl::_ChooseSaveFile(std::wstring* path)
{
    YDKPtr<YWSFileDialog> dialog;
    if (!CreateSaveDialogAtLastPath(m_host, &dialog) || dialog.IsNull())
        return false;
    for (const YDKPtr<YOMSerializer>& writer : Serializers(YOM_SERIALIZER_WRITE, kWriteKinds))
    {
        const uint32_t index = dialog->AddFilter(0, writer->GetDescription());
        dialog->AddFilterPattern(index, writer->GetExtension());
        if (IsNativeSerializer(writer))
            dialog->SetDefaultFilter(index);
    }
    dialog->SetFileName(m_filePath.empty() ? YOMModuleText(L"STR_UNTITLED") : m_filePath.c_str());
    m_host->Activate();
    if (RunFileDialogAndRememberPath(dialog, m_host) != YWS_RESULT_OK)
        return false;
    *path = ChosenPath(dialog);
    return !path->empty();
}

bool YOMDocumentManagerImpl::SaveFlow(bool saveAs, bool synchronous)
{
    if (m_host.IsNull() || !m_host->IsEnabled())
        return true;
    YDKPtr<YOMDocumentManagerImpl> self(this);
    {
        // Leaving and taking back the view commits an edit in progress.
        YDKPtr<YOMView> view = m_activeView;
        SetActiveView(nullptr);
        SetActiveView(view);
    }
    ++m_nBusy;
    bool started = false;
    std::wstring target = m_filePath;
    if ((saveAs || target.empty()) && !_ChooseSaveFile(&target))
        target.clear();
    auto task = std::make_unique<SaveTask>();
    YDKPtr<YOMSerializerManager> manager = YOMFindSerializerManager();
    // What the user asked for and did not get is said (a cancelled choice
    // of pages is not); a write that ran reports its own outcome.
    bool cancelled = false, attempted = false;
    std::wstring failure = L"STR_SAVE_FAIL_GENERIC";
    if (!target.empty() && !m_document.IsNull() && !manager.IsNull())
    {
        const std::wstring extension = YOMFileExtension(target.c_str());
        if (extension == L"html")
            target = WithoutFragmentMarks(target);
        manager->FindSerializer(extension.c_str(), &task->serializer);
        YOMSerializer* serializer = task->serializer.Get();
        bool ready = serializer != nullptr && (serializer->GetCapabilities() & YOM_SERIALIZER_WRITE) != 0;
        if (!ready)
            failure = L"STR_SAVE_FAIL_TYPE";
        // A writer of pages gets the pages the user picks: one that cannot
        // write whole documents always, one that renders pages at a size
        // the user gives too (its dialog offers both).
        const uint32_t writes = ready ? serializer->GetFlags(YOM_SERIALIZER_WRITE) : 0;
        const bool askSize = ready && (serializer->GetCapabilities() & kCapabilityPageSize) != 0;
        const bool choosePages = (writes & YOM_OBJECT_PAGE) != 0 && ((writes & YOM_OBJECT_DOCUMENT) == 0 || askSize);
        YOMPageChoice choice;
        if (ready && (choosePages || askSize))
        {
            if (g_pPageSelectionPrompt != nullptr)
            {
                ready = g_pPageSelectionPrompt->ChoosePages(m_host, m_document, choosePages, askSize, &choice);
                cancelled = !ready;
            }
            else
            {
                // No one to ask: every page at the template's size.
                for (uint32_t i = 0; i < m_document->GetPageCount(); ++i)
                    choice.pages.push_back(i);
                float l = 0, t = 0, r = 1366, b = 768;
                if (!m_pageTemplate.IsNull())
                    m_pageTemplate->GetBounds(&l, &t, &r, &b, nullptr);
                choice.width = static_cast<int32_t>(r - l);
                choice.height = static_cast<int32_t>(b - t);
            }
        }
        if (ready && (serializer->GetCapabilities() & kCapabilityTemplate) != 0 && extension == L"html")
        {
            task->exportTemplate = ExportTemplatePath();
            ready = !task->exportTemplate.empty();
        }
        if (ready && ((choosePages && choice.pages.empty()) || (askSize && (choice.width < 0 || choice.height < 0))))
            ready = false;
        YDKPtr<YOMDocument> snapshot;
        if (ready)
        {
            m_document->Lock();
            ready = m_document->Snapshot(&snapshot) && !snapshot.IsNull();
            task->changeCount = m_document->GetChangeCount();
            m_document->Unlock();
        }
        task->objects = YOMNewList();
        if (ready && !task->objects.IsNull())
        {
            if (choosePages)
            {
                for (uint32_t index : choice.pages)
                {
                    YDKPtr<YOMObject> page;
                    if (index < snapshot->GetPageCount() && snapshot->GetChild(index, &page) && !page.IsNull())
                        task->objects->AddTail(page.Get());
                }
                ready = !task->objects->IsEmpty();
            }
            else
                task->objects->AddTail(static_cast<YOMObject*>(snapshot.Get()));
        }
        if (ready && !task->objects.IsNull())
        {
            task->manager = this;
            task->path = target;
            task->native = extension == kInkExtension;
            task->width = askSize ? choice.width : 0;
            task->height = askSize ? choice.height : 0;
            m_bLastWasSave = true;
            if (synchronous)
            {
                // The save of a close runs here, so that the close waits
                // for its answer.
                attempted = true;
                started = _WriteSave(*task) == 0;
            }
            else
            {
                m_bOwnProcessing = true;
                m_operationHold = self;
                started = m_pEventManager != nullptr &&
                          m_pEventManager->StartProcessingThread(&YOMDocumentManagerImpl::_SaveThread, task.get(),
                                                                 true);
                attempted = started;
                if (started)
                    task.release();
                else
                {
                    m_operationHold.Release();
                    m_bOwnProcessing = false;
                }
            }
        }
    }
    if (!target.empty() && !attempted && !cancelled)
        ShowMessage(YOMFormatModuleText(failure.c_str(), target).c_str(), kFailureBox);
    if (!started || synchronous)
    {
        --m_nBusy;
        _CarryOutPendingClose();
    }
    return started;
}

uint32_t YOMDocumentManagerImpl::_SaveThread(void* data)
{
    std::unique_ptr<SaveTask> task(static_cast<SaveTask*>(data));
    task->manager->_WriteSave(*task);
    return 0;
}

uint32_t YOMDocumentManagerImpl::_WriteSave(SaveTask& task)
{
    _OnGtk([&] {
        const std::vector<YOMControl*> controls = m_controls;
        for (YOMControl* control : controls)
            control->OnSaveBegin();
    });
    bool exists = false;
    const uint32_t attributes = FileAttributes(task.path, &exists);
    uint32_t result = YOM_SERIALIZER_FAILED;
    // A read-only file is not replaced (a rename would): the save fails and
    // the file stays as it was.
    if (!exists || (attributes & (YOS_FILE_ATTRIBUTE_READONLY | YOS_FILE_ATTRIBUTE_DIRECTORY)) == 0)
    {
        if (m_pEventManager != nullptr)
            m_pEventManager->PostAndWait(false);
        YDKPtr<YOSString> exportTemplate;
        if (!task.exportTemplate.empty() && !g_oObjectFactory.IsNull())
            g_oObjectFactory->CreateString(task.exportTemplate.c_str(), &exportTemplate);
        result = SaveDocumentToPath(task.serializer, task.objects, task.path.c_str(), static_cast<float>(task.width),
                                    static_cast<float>(task.height), exportTemplate.Get(), nullptr);
        if (m_pEventManager != nullptr)
            m_pEventManager->PostAndWait(true);
    }
    _OnGtk([&] {
        _SaveDone(task, result);
        const std::vector<YOMControl*> controls = m_controls;
        for (YOMControl* control : controls)
            control->OnSaveEnd();
    });
    // The snapshot is done with on this thread.
    task.objects.Release();
    return result;
}

void YOMDocumentManagerImpl::_SaveDone(const SaveTask& task, uint32_t result)
{
    m_nLastSave = result;
    if (result == YOM_SERIALIZER_CANCELLED)
        return;
    if (result != 0)
    {
        const wchar_t* key = IsReadOnlyFile(task.path) ? L"STR_SAVE_FAIL_READ_ONLY" : L"STR_SAVE_FAIL_GENERIC";
        ShowMessage(YOMFormatModuleText(key, task.path).c_str(), kFailureBox);
        return;
    }
    if (!task.native)
        return;
    const bool renamed = task.path != m_filePath;
    m_filePath = task.path;
    // Edits made while the file was written keep the document modified.
    if (!m_document.IsNull() && m_document->GetChangeCount() == task.changeCount)
    {
        m_document->ResetModified();
        SetModified(false);
    }
    if (renamed)
    {
        const std::vector<YOMControl*> controls = m_controls;
        for (YOMControl* control : controls)
            control->UpdateTitle(m_bModified ? 1 : 0);
    }
    if ((m_nFlags & YOM_DM_RECENT_FILES) != 0)
        if (YDKPtr<YOMMessageManager> messages = YOMGetMessageManager())
            messages->AddRecentFile(task.path.c_str());
}

bool YOMDocumentManagerImpl::_IsProcessingDone(YOSEvent* event)
{
    const YWS_EVENT_RECORD* record = YWSEventRecord(event);
    if (record == nullptr || m_host.IsNull() || g_wProcessingDoneMessage == 0)
        return false;
    const YOS_EVENT_ID id = event->GetCode();
    if (YOSEventTypeNumber(id) != g_nWindowEventType || YOSEventGroup(id) != YWS_GROUP_PAINT || YOSEventCode(id) != YWS_EVENT_COMMAND)
        return false;
    YWSWindow* sender = static_cast<YWSWindow*>(YOSEventSender(reinterpret_cast<const YOS_EVENT_RECORD*>(record)));
    return sender != nullptr && sender->GetId() == m_host->GetId() &&
           static_cast<uint16_t>(record->command.command & 0xFFFFu) == g_wProcessingDoneMessage;
}

void YOMDocumentManagerImpl::_QueueConversion(YOMObject* added)
{
    // Without a window to carry the message nothing is converted later.
    if (m_host.IsNull() || m_nWindowMessage == 0xFFFF || g_oWindowSystem.IsNull())
        return;
    bool post = false;
    {
        std::lock_guard<std::mutex> guard(m_convertLock);
        const bool wasEmpty = m_convertSet.empty();
        CollectUnconvertedMultimedia(added, &m_convertSet);
        post = wasEmpty && !m_convertSet.empty() && !m_bConvertPosted;
        m_bConvertPosted = m_bConvertPosted || post;
    }
    if (post && !g_oWindowSystem->PostWindowMessage(m_host, m_nWindowMessage, 1))
    {
        std::lock_guard<std::mutex> guard(m_convertLock);
        m_bConvertPosted = false;
    }
}

void YOMDocumentManagerImpl::_DropFromConversion(YOMObject* removed)
{
    std::lock_guard<std::mutex> guard(m_convertLock);
    DropMultimedia(removed, &m_convertSet);
}

bool YOMDocumentManagerImpl::_IsConversionMessage(YOSEvent* event)
{
    const YWS_EVENT_RECORD* record = YWSEventRecord(event);
    if (record == nullptr || m_host.IsNull() || m_nWindowMessage == 0xFFFF)
        return false;
    const YOS_EVENT_ID id = event->GetCode();
    if (YOSEventTypeNumber(id) != g_nWindowEventType || YOSEventGroup(id) != YWS_GROUP_PAINT ||
        YOSEventCode(id) != YWS_EVENT_COMMAND)
        return false;
    YWSWindow* sender = static_cast<YWSWindow*>(YOSEventSender(reinterpret_cast<const YOS_EVENT_RECORD*>(record)));
    return sender != nullptr && sender->GetId() == m_host->GetId() &&
           static_cast<uint16_t>(record->command.command & 0xFFFFu) == m_nWindowMessage;
}

void YOMDocumentManagerImpl::_StartConversion()
{
    {
        std::lock_guard<std::mutex> guard(m_convertLock);
        m_bConvertPosted = false;
        if (m_convertSet.empty())
            return;
    }
    // Another operation runs: its end asks again.
    if (m_pEventManager == nullptr || m_nBusy != 0)
        return;
    ++m_nBusy;
    m_bOwnProcessing = true;
    m_bLastWasSave = false;
    m_operationHold = YDKPtr<YOMDocumentManagerImpl>(this);
    // Copies leave the notebook usable; other loads and saves wait.
    m_bConverting = true;
    if (!m_pEventManager->StartProcessingThread(&YOMDocumentManagerImpl::_ConvertThread, this, false))
    {
        m_bConverting = false;
        m_operationHold.Release();
        m_bOwnProcessing = false;
        --m_nBusy;
        _CarryOutPendingClose();
    }
}

void YOMDocumentManagerImpl::_OnHostDestroyed()
{
    // Nothing is copied without the window that carries the request.
    {
        std::lock_guard<std::mutex> guard(m_convertLock);
        m_convertSet.clear();
    }
    // The end of a running copy would come through the host: it can no
    // longer come, and the run would keep the manager (and its document)
    // for good. The copy stops after its current clip and ends here.
    if (!m_bOwnProcessing || !m_bConverting || m_pEventManager == nullptr)
        return;
    YDKPtr<YOMDocumentManagerImpl> self(this);
    m_pEventManager->StopProcessingThread();
    _EndOfOperation();
}

uint32_t YOMDocumentManagerImpl::_ConvertThread(void* data)
{
    YOMDocumentManagerImpl* manager = static_cast<YOMDocumentManagerImpl*>(data);
    std::vector<YDKPtr<YOMObject>> objects;
    {
        std::lock_guard<std::mutex> guard(manager->m_convertLock);
        objects = manager->m_convertSet;
    }
    auto toControls = [manager](auto call) {
        manager->_OnGtk([&] {
            const std::vector<YOMControl*> controls = manager->m_controls;
            for (YOMControl* control : controls)
                call(control);
        });
    };
    // The readout starts at nothing done; the clips tell the rest.
    toControls([](YOMControl* control) {
        control->OnConvertBegin();
        control->OnConvertProgress(0);
    });
    ConversionProgress progress([&](uint32_t percent) {
        toControls([percent](YOMControl* control) { control->OnConvertProgress(percent); });
    });
    YDKPtr<YOSEventListener> listener;
    if (!g_oEventFactory.IsNull())
        g_oEventFactory->CreateEventListener(&progress, 0, &listener);
    int32_t converted = 0;
    for (const YDKPtr<YOMObject>& object : objects)
    {
        // Stopped (the host went): the rest waits.
        if (!manager->m_pEventManager->IsProcessing())
            break;
        progress.Begin(static_cast<size_t>(converted), objects.size());
        if (YDKPtr<YMSMultimediaClip> clip = ClipOf(object))
            clip->Convert(listener);
        ++converted;
        manager->_OnGtk([manager, converted] {
            const std::vector<YOMView*> views = manager->m_views;
            for (YOMView* view : views)
                view->OnConvertStep(converted);
        });
    }
    listener.Release();
    {
        // Objects added while this ran wait for the next run.
        std::lock_guard<std::mutex> guard(manager->m_convertLock);
        auto& set = manager->m_convertSet;
        set.erase(std::remove_if(set.begin(), set.end(),
                                 [&](const YDKPtr<YOMObject>& held) { return Holds(objects, held.Get()); }),
                  set.end());
    }
    toControls([](YOMControl* control) { control->OnConvertEnd(); });
    manager->_OnGtk([&] { objects.clear(); });
    return 0;
}

void YOMDocumentManagerImpl::_EndOfOperation()
{
    if (!m_bOwnProcessing)
        return;
    m_bOwnProcessing = false;
    m_bConverting = false;
    YDKPtr<YOMDocumentManagerImpl> self(this);
    m_operationHold.Release();
    std::wstring pending;
    pending.swap(m_pendingOpen);
    const bool saved = m_bLastWasSave && m_nLastSave == 0;
    if (m_nBusy > 0)
        --m_nBusy;
    // The user asked to save first: without a written file the pending
    // open would replace the unsaved document.
    if (!m_bClosePending && saved && m_nBusy == 0 && !pending.empty() && _StartLoad(pending, false))
        return;
    _CarryOutPendingClose();
    _PostLeftOut();
    // Clips added while the operation ran.
    bool waiting = false;
    {
        std::lock_guard<std::mutex> guard(m_convertLock);
        waiting = !m_convertSet.empty() && !m_bConvertPosted;
        m_bConvertPosted = m_bConvertPosted || waiting;
    }
    if (waiting && !m_bClosePending && !m_host.IsNull() && m_nWindowMessage != 0xFFFF && !g_oWindowSystem.IsNull())
        g_oWindowSystem->PostWindowMessage(m_host, m_nWindowMessage, 1);
}

// ---- asking and closing

uint32_t YOMDocumentManagerImpl::AskSaveDocument(bool synchronous)
{
    const bool shuttingDown = SystemShuttingDown();
    if (m_nBusy != 0 && !shuttingDown)
        return 2;
    YDKPtr<YOMDocumentManagerImpl> self(this);
    ++m_nBusy;
    uint32_t answer = 3;
    if (m_host.IsNull() || !m_host->IsEnabled())
        answer = 1;
    else if ((m_nFlags & YOM_DM_NEVER_ASK_SAVE) == 0 && m_bModified)
    {
        for (;;)
        {
            if (!m_host->IsActive())
                m_host->Activate();
            const uint32_t pressed =
                ShowMessage(YOMModuleText(L"STR_ASK_SAVE_DOCUMENT"), shuttingDown ? kYesNo : kYesNoCancel);
            if (pressed == YOM_ANSWER_YES)
            {
                // The busy mark of this question must not read as another
                // operation to the save.
                --m_nBusy;
                const bool started = SaveFlow(IsReadOnlyFile(m_filePath), synchronous);
                ++m_nBusy;
                if (started)
                {
                    answer = 2;
                    break;
                }
                continue;
            }
            answer = pressed == YOM_ANSWER_NO ? 3 : 1;
            break;
        }
    }
    --m_nBusy;
    _CarryOutPendingClose();
    return answer;
}

bool YOMDocumentManagerImpl::_MayClose()
{
    YDKPtr<YOMDocumentManagerImpl> self(this);
    if (!m_activeView.IsNull())
    {
        YDKPtr<YOMView> view = m_activeView;
        view->Activate(0);
    }
    const std::vector<YOMControl*> controls = m_controls;
    for (YOMControl* control : controls)
        control->OnClosing();
    if (AskSaveDocument(true) == 1)
    {
        m_bClosePending = false;
        return false;
    }
    // Copied objects outlive the window.
    YDKPtr<YWSDataObject> clipboard;
    YDKPtr<YWSClipboard> owner;
    if (!g_oWindowSystem.IsNull() && g_oWindowSystem->GetClipboard(&clipboard) && !clipboard.IsNull() &&
        clipboard->QueryInterface(IID_YWSClipboard, owner.Receive()) && !owner.IsNull())
        owner->ReleaseOwner(m_host);
    return true;
}

void YOMDocumentManagerImpl::_OnCloseRequest(uint8_t* answer)
{
    uint8_t keep = 0;
    if ((m_pEventManager != nullptr && m_pEventManager->IsProcessing()) || m_nBusy != 0)
    {
        m_bClosePending = true;
        keep = 1;
    }
    else if (!_MayClose())
        keep = 1;
    // Only ever a refusal: another listener of the host may keep it too.
    if (answer != nullptr && keep != 0)
        *answer = keep;
}

void YOMDocumentManagerImpl::_CarryOutPendingClose()
{
    if (!m_bClosePending || m_nBusy != 0 || m_host.IsNull() || m_bDestroying)
        return;
    if (m_pEventManager != nullptr && m_pEventManager->IsProcessing())
        return;
    YDKPtr<YOMDocumentManagerImpl> self(this);
    m_bClosePending = false;
    // Asked again as the user's close was: the host's other listeners (a
    // running poll's question) may keep the window too, and this manager's
    // own answer asks about the changes as before.
    YDKPtr<YWSWindow> host = m_host;
    host->RequestClose();
}
