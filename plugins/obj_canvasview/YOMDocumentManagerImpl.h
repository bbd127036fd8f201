// The document manager of one host window: owns the document, its page
// template and grid options, relays the document's, the host window's, the
// editor tools' and the object view's events to the registered views and
// controls, tracks the modified state and runs the document commands.
//
// Threads: the GTK thread for everything but Retain and Release. Events of
// the message manager and of the editor tools reach it through the kit's
// event manager on the GTK thread; document events as they are cast.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "YDKEventManager.h"
#include "YDKPtr.h"
#include "YOMDocumentManager.h"
#include "YOSSystem.h"
#include "yom/YOMObjectModel.h"

class YCSLocalStorage;
class YCSPen;
class YOMClipboardManager;
class YOSTimerEventSource;
class YGSPrinterGraphics;
class YSAScreenCaptureWindow;

// The command codes of the full-state broadcast, in their order.
extern const uint32_t YOM_ALL_COMMAND_STATES[66];

class YOMDocumentManagerImpl final : public YOMDocumentManager,
                                     public YOSEventListenerCallback,
                                     public YOMEditorToolsManagerCallback
{
public:
    YOMDocumentManagerImpl(YWSWindow* host, const wchar_t* name, uint32_t flags);

    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL GetName(YOSString** out) override;
    uint32_t GetFlags() override { return m_nFlags; }
    YOSBOOL Open(const wchar_t* path, uint32_t flags, const YOM_DEVICE_INFO* preferred) override;
    YOSBOOL Import(const wchar_t* path, uint32_t kind) override;
    YOSBOOL LoadDocument(const wchar_t* path) override;
    YOSBOOL Save(const wchar_t* path) override;
    YOSBOOL GetFilePath(YOSString** out) override;
    YOSBOOL GetFolder(YOSString** out) override;
    YOSBOOL GetFileName(YOSString** out) override;
    YOSBOOL GetDocument(YOMDocument** out) override;
    YOSBOOL IsModified() override { return m_bModified ? 1 : 0; }
    YOSBOOL GetPageTemplate(YOMPage** out) override;
    YOSBOOL GetSnapToGrid() override { return m_bSnapToGrid ? 1 : 0; }
    YOSBOOL GetSnapToAngle() override { return m_bSnapToAngle ? 1 : 0; }
    YOSBOOL GetDisplayGrid() override { return m_bDisplayGrid ? 1 : 0; }
    uint32_t GetGridSpacing() override { return m_nGridSpacing; }
    YOSBOOL GetHost(YWSWindow** out) override;
    void AddView(YOMView* view) override;
    void RemoveView(YOMView* view) override;
    void SetActiveView(YOMView* view) override;
    YOSBOOL GetActiveView(YOMView** out) override;
    void AddControl(YOMControl* control) override;
    void RemoveControl(YOMControl* control) override;
    void AddUserValue(uint32_t value) override { m_userValues.push_back(value); }
    uint32_t GetUserValueCount() override { return static_cast<uint32_t>(m_userValues.size()); }
    uint32_t GetUserValue(uint32_t index) override
    {
        return index < m_userValues.size() ? m_userValues[index] : 0;
    }
    void UpdateCommandStates(const uint32_t* codes, uint32_t count) override;
    void ExecuteCommand(uint32_t code, const wchar_t* data) override;
    void GetCommandState(YOM_COMMAND_STATE* state) override;
    void SetEditMode(int32_t mode) override;
    int32_t GetEditMode() override { return m_nEditMode; }
    uint32_t RunExclusive(YOMExclusiveOperation* operation, void* a, void* b) override;
    YOSBOOL GetExclusiveOperation(YOMExclusiveOperation** out) override;
    void SetDevice(YCSDevice* device) override;
    YOSBOOL GetDevice(YCSDevice** out) override;
    YOSBOOL GetDeviceStrokeBuilder(YOMStrokeBuilder** out) override;
    uint32_t GetManagerId() override { return m_nManagerId; }
    YOSBOOL GetInteractiveDevice(YCSDevice** out) override;
    YOSBOOL GetLiveInk(YOSInterface** out) override;
    YOSBOOL GetDragSource(YWSWindow** out) override;
    uint32_t DoDragDrop(YWSWindow* source, YWSDataObject* data, uint32_t allowed) override;

    // YOSEventListenerCallback.
    void OnEvent(YOSEvent* event) override;
    // YOMEditorToolsManagerCallback.
    void EditorToolsAdded(YOMEditorTools* tools) override;
    void EditorToolsRemoved(YOMEditorTools* tools) override;

    // Replaces the document (none: detaches it), hands it to the views and
    // controls and takes its page template.
    void SetDocument(YOMDocument* document);
    // The same with the file it came from: the file path when it is native.
    void SetDocument(YOMDocument* document, const wchar_t* path);
    void SetModified(bool modified);
    // The 66 states to every control.
    void RefreshCommandStates();
    // A message box over the host, caption the manager's name; the answer
    // (4 yes, 8 no, other cancel).
    uint32_t ShowMessage(const wchar_t* text, uint32_t flags);

    // The open/import flow: kind 0 a given path, 1 the open dialog, 2-4
    // imports, 5 a kept recovery file; forced offers import even for kind 1.
    void OpenOrImport(const wchar_t* path, uint32_t kind, bool forced);
    // 1 stop, 2 a save ran (or another operation is running), 3 go on.
    uint32_t AskSaveDocument(bool synchronous);
    // Asynchronous: true when a save started. Synchronous: true only when
    // the document was written (answer 0).
    bool SaveFlow(bool saveAs, bool synchronous);
    void Print();
    void PrintCurrentPage();
    // The page operations of a capture device's buttons; with the cue,
    // the sound "AUDIO_NEW_PAGE" or "AUDIO_PRINT_PAGE" first.
    void NewPage(bool cue);
    void CopyPage(bool cue);
    void PrintCurrentPage(bool cue);
    // A sound of the module's audio table, played and not waited for, when
    // audio feedback is on; skipped with a log line without an audio player.
    void PlayCue(const wchar_t* key);
    // The size of new pages, and of the current page while it is blank; a
    // lesson that only took the size stays unmodified, without history.
    // Sizes that are not positive numbers are ignored.
    void SetPageSize(float width, float height);
    // A load or save of this manager runs (or its end is still to come).
    bool IsBusy() const { return m_nBusy != 0; }
    bool IsClosePending() const { return m_bClosePending; }

private:
    ~YOMDocumentManagerImpl() override;

    void _RelayDocumentEvent(YOSEvent* event, uint32_t group, uint32_t code, bool quiet);
    void _OnWindowEvent(YOSEvent* event, uint32_t group, uint32_t code);
    void _OnObjectViewEvent(YOSEvent* event, uint32_t group, uint32_t code);
    void _OnEditorToolsEvent(YOSEvent* event, uint32_t group, uint32_t code);
    void _OnKey(uint8_t key);
    void _InsertCaptured(YOSInterface* object, uint32_t code);
    void _PushPageStates();
    void _SendPageNumber();
    void _SendStates(const std::vector<YOMControl*>& controls, const uint32_t* codes, uint32_t count);
    bool _Policy(uint32_t kind, uint32_t id);
    bool _IsCurrentManager();
    bool _HostFullScreen();
    void _AddToolsSource(YOMEditorTools* tools);
    void _RemoveToolsSource(YOMEditorTools* tools);
    uint32_t _PasteState();
    bool _OwnHandler(uint32_t code, const wchar_t* data);

    struct LoadTask;
    struct SaveTask;
    // Runs the function on the GTK thread and waits for it; false when it
    // could not run.
    bool _OnGtk(const std::function<void()>& function);
    bool _ChooseOpenFile(uint32_t kind, std::wstring* path);
    bool _ChooseSaveFile(std::wstring* path);
    bool _StartLoad(const std::wstring& path, bool import);
    void _NotifyLoadBegin();
    static uint32_t _LoadThread(void* task);
    bool _ReactToLoadFailure(uint32_t code, const std::wstring& path, std::wstring* password);
    void _FinishLoad(YOMObject* loaded, const std::wstring& path, bool import, bool untitled);
    static uint32_t _SaveThread(void* task);
    uint32_t _WriteSave(SaveTask& task);
    void _SaveDone(const SaveTask& task, uint32_t result);
    void _EndOfOperation();
    // The parts of an opened file that its reader left out
    // (YOM_METADATA_LEFT_OUT), taken off the document before it is shown,
    // and named in one message once the open has ended and the main loop
    // is idle: the pages show first.
    void _NoteLeftOut(YOMDocument* document, const std::wstring& path);
    void _PostLeftOut();
    static int _SayLeftOut(void* manager);
    bool _IsProcessingDone(YOSEvent* event);
    // Multimedia objects whose clips have no working copy yet: gathered at
    // a load and as objects are added, copied (converted) in the background.
    void _QueueConversion(YOMObject* added);
    void _DropFromConversion(YOMObject* removed);
    bool _IsConversionMessage(YOSEvent* event);
    void _StartConversion();
    void _OnHostDestroyed();
    static uint32_t _ConvertThread(void* manager);
    void _OnCloseRequest(uint8_t* answer);
    bool _MayClose();
    void _CarryOutPendingClose();
    void _InsertFileDialog();
    void _InsertFromFile(uint32_t n, const wchar_t* path);
    void _OpenRecentFile(uint32_t n);
    std::wstring _JobName();
    void _PrintPages(YGSPrinterGraphics* graphics, const std::vector<uint32_t>& numbers);

    std::atomic<int32_t> m_nRefCount{1};
    std::wstring m_name;
    uint32_t m_nFlags;
    YDKPtr<YWSWindow> m_host;
    std::wstring m_filePath;
    YDKPtr<YOMDocument> m_document;
    YDKPtr<YOMPage> m_pageTemplate;
    bool m_bModified = false;
    bool m_bSnapToGrid = true;
    bool m_bSnapToAngle = true;
    bool m_bDisplayGrid = false;
    uint32_t m_nGridSpacing = 5;
    YDKPtr<YOSEventListener> m_listener;
    YDKEventManager* m_pEventManager = nullptr;
    std::vector<YOMView*> m_views;
    YDKPtr<YOMView> m_activeView;
    std::vector<YOMControl*> m_controls;
    bool m_bHostFullScreen = false;
    std::vector<uint32_t> m_userValues;
    int32_t m_nEditMode = -1;
    YDKPtr<YOMExclusiveOperation> m_exclusive;
    uint16_t m_nWindowMessage = 0xFFFF;
    uint32_t m_nManagerId;
    uint32_t m_nQuietType = 0;
    YDKPtr<YWSWindow> m_dragSource;
    bool m_bDragging = false;
    std::map<YOMEditorTools*, YDKPtr<YOSEventSource>> m_toolsSources;
    YDKPtr<YOSEventSource> m_messageSource;
    bool m_bToolsCallback = false;
    // Set while the destructor runs: events then go nowhere.
    bool m_bDestroying = false;

    // The page dialog commands (dialogs/YSAPageDialogCommands.h).
    friend class YSAPageDialogCommands;
    // Loads and saves: the busy count, a close refused while one ran, the
    // file to open once the save the user asked for has written, the
    // untitled mark of the next load, the last save's answer.
    int32_t m_nBusy = 0;
    bool m_bOwnProcessing = false;
    bool m_bClosePending = false;
    std::wstring m_pendingOpen;
    bool m_bUntitledNext = false;
    uint32_t m_nLastSave = 0;
    bool m_bLastWasSave = false;
    // Held from the start of a background load or save to its end.
    YDKPtr<YOMDocumentManagerImpl> m_operationHold;
    // The conversion set; the processing thread takes it whole.
    std::mutex m_convertLock;
    std::vector<YDKPtr<YOMObject>> m_convertSet;
    bool m_bConvertPosted = false;
    // A background copy is the running operation (GTK thread).
    bool m_bConverting = false;
    // The message naming the parts the last open left out, until it is
    // said, and the idle source that says it (GTK thread).
    std::wstring m_leftOut;
    unsigned int m_nLeftOutSource = 0;
    // The current page handed to the collaboration windows (PAGE_COTEACH,
    // collaboration/YOMDocumentCollaborate.cpp).
public:
    // True when both files were written; then the system program is asked
    // to show them.
    bool OnCollaborate();
    // The local time that names the files (tests; none: the system's).
    void SetCollaborationClock(std::function<YOS_SYSTEM_TIME()> clock) { m_collaborationClock = std::move(clock); }

private:
    std::function<YOS_SYSTEM_TIME()> m_collaborationClock;

    // The screen capture window and the page transition dialog
    // (YOMDocumentCaptureCommands.cpp).
public:
    // The capture window of a manager made with YOM_DM_SCREEN_CAPTURE, made
    // here on first use as by the capture command; null without one (not
    // retained).
    YSAScreenCaptureWindow* GetScreenCaptureWindow();

private:
    void _CreateCaptureWindow();
    void _ReleaseCaptureWindow();
    // SCREEN_CAPTURE and PAGE_TRANSITION_DIALOG; false for other codes.
    bool _CaptureCommand(uint32_t code);
    // The three activity commands (false for other codes).
    bool _ActivityCommand(uint32_t code);
    // `add`: a new activity's pages, else the edited page's.
    void _PlaceActivityPages(const std::vector<YDKPtr<YOMObject>>& pages, bool add);
    YSAScreenCaptureWindow* m_pCaptureWindow = nullptr;

    // Capture devices (YOMDocumentDevices.cpp), with YOM_DM_DEVICES only.
public:
    // Lists the usable devices for the connect commands, drops a connected
    // device that is no longer ours and, with auto-connect, connects the
    // first free one to an untouched document.
    bool RebuildDeviceList();
    // The devices the connect commands address, in order (not retained).
    std::vector<YCSDevice*> GetDeviceList() const;

private:
    void _StartDevices();
    void _StopDevices();
    void _SetAutoConnect(const YOM_DEVICE_INFO* preferred);
    bool _DeviceCommand(uint32_t code);
    void _DeviceCommandState(YOM_COMMAND_STATE* state);
    void _DownloadInk();
    void _PushDeviceStates();
    void _RefreshViews();
    void _DevicePageSize();
    // Whether a view holds a press: a stroke being drawn is work on the
    // page that the model does not hold yet.
    bool _InputHeld();
    // An untouched document (IsUntouchedDocument) that no view draws on:
    // only such a document follows a device's page size or takes one.
    bool _IsUntouched();
    void _OnDeviceEvent(YOSEvent* event, uint32_t group, uint32_t code);
    void _OnDeviceStateChanged();
    void _OnPenSample(const YOS_EVENT_RECORD* record, uint32_t code);
    void _OnDeviceButton(uint32_t button);
    void _OnStoredInk(YOSEvent* event, uint32_t group, uint32_t code);
    void _OnInteractiveEvent(uint32_t code);
    void _OnStrokeTimer();
    void _BeginStroke(YCSPen* pen, const YOSPOINT& point);
    void _EndStroke(const YOSPOINT& point);
    void _BeginErase(YCSPen* pen, const YOSPOINT& point);
    void _EndErase(const YOSPOINT& point);
    void _ApplyErasure();
    // Ends an open stroke or erasure at the last point.
    void _FinishPen();
    void _OpenWritingGroup(bool newPageUnlessBlank);
    void _CloseWritingGroup();
    void _AttachStoredInk();
    void _ReleaseStoredInk();
    bool _DisconnectDevice();

    YDKPtr<YOSEventSource> m_deviceManagerSource;
    YDKPtr<YOSEventSource> m_interactiveSource;
    YDKPtr<YCSDevice> m_device;
    YDKPtr<YOSEventSource> m_deviceSource;
    YDKPtr<YCSLocalStorage> m_storedInk;
    YDKPtr<YOSEventSource> m_storedInkSource;
    YDKPtr<YOMStrokeBuilder> m_strokeBuilder;
    YDKPtr<YOSTimerEventSource> m_strokeTimer;
    bool m_bDeviceActive = false;
    bool m_bWritingGroupOpen = false;
    float m_fStrokeWidth = 0;
    std::vector<YOSPOINT> m_strokePoints;
    // 0 idle, 1 a pen stroke open in the builder, 2 erasing.
    uint8_t m_nPenState = 0;
    YOSPOINT m_lastPoint{0, 0};
    std::vector<YDKPtr<YCSDevice>> m_deviceList;
    bool m_bAutoConnect = false;
    YOM_DEVICE_INFO m_preferred{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    uint32_t m_nStorageType = 0;
};
