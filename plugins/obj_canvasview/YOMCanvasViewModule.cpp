/*
 * Brings the object view up in a process and takes it down again. CreateServices registers the
 * event types, binds the object model, fills the shared YOMGlobals set with new managers and
 * registers these as services; OnServiceStart then sets the running parts going, OnServiceStop
 * halts them, and Shutdown undoes the rest. Whether the process is the bus host, read from the
 * root's flags, decides what is required and what is made. The counters and flags in the module
 * record what it took, so that Shutdown gives back just that.
 */
#include "YOMCanvasViewModule.h"

#include <cstring>
#include <cwchar>

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YOMCanvasViewFactoryImpl.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMClipboardManagerImpl.h"
#include "YOMCursorManager.h"
#include "YOMDocumentFiles.h"
#include "YOMCodes.h"
#include "YOMDeviceManagerImpl.h"
#include "YOMEditorToolsManagerImpl.h"
#include "YOMToolCommands.h"
#include "YOMMessageManager.h"
#include "YOMSettingsManagerImpl.h"
#include "YOMTextEditorImpl.h"
#include "dialogs/YSAActionsDlg.h"
#include "dialogs/YSAAnimationDlg.h"
#include "dialogs/YSAPagePrompts.h"
#include "pageview/YSASinglePageWindow.h"
#include "recovery/YSARecoveryManager.h"
#include "text/YSATextControlWindowImpl.h"
#include "text/YSATextObjectEditorWindowImpl.h"
#include "windowmanager/YOMWindowManagerImpl.h"
#include "yic/YICLessonWizard.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSWindowSystem.h"

namespace
{
// Graphics, window system, multimedia, help and device system; the last
// three optional.
constexpr uint32_t kFacilityMask = 0x1C001F;

// The order counts: m_nCommandsRegistered is the length of the registered front part of this
// array, and HandleCommand compares against the same spellings.
const wchar_t* const kCommandNames[] = {L"YOM_CHANGE_TOOL", L"YOM_SEND_COMMAND"};

bool IsBusHost(YOSRoot* root)
{
    // A null root counts as no host, so the stricter requirements apply.
    return root != nullptr && (root->GetFlags() & 1) != 0;
}

std::vector<YOSIID> ObjectModelIds()
{
    // Listed once, so the object model is required as a whole or optional as a whole.
    return {IID_YOMObjectFactory, IID_YOMSerializerManager, IID_YOMRecognizerManager};
}

std::vector<YOSIID> RequiredIds(YOSRoot* root)
{
    // With root flags 0 the three object model ids are required and only the wizard is optional;
    // with flags 1 nothing is required and all four are optional.
    return IsBusHost(root) ? std::vector<YOSIID>() : ObjectModelIds();
}

// The activity wizard is optional everywhere: without it the activity
// commands are disabled.
std::vector<YOSIID> OptionalIds(YOSRoot* root)
{
    std::vector<YOSIID> ids = IsBusHost(root) ? ObjectModelIds() : std::vector<YOSIID>();
    ids.push_back(IID_YICLessonWizardFactory);
    return ids;
}

template <class T> YDKPtr<T> FromRoot()
{
    // Stays null without a root; callers test the pointer, as no error is reported here.
    YDKPtr<T> service;
    if (!g_oRoot.IsNull())
        g_oRoot->GetInterface(&service);
    return service;
}
} // namespace

// The helpers take root rather than m_bHost, because the base class is constructed before any
// member has its value.
YOMCanvasViewModule::YOMCanvasViewModule(YOSRoot* root)
    : YOSModuleImpl(root, {L"Object View", L"This module contains support for object views.", L"obj_canvasview.yrf", 0,
                           kFacilityMask, RequiredIds(root), OptionalIds(root),
                           {IID_YOMCanvasViewFactory, IID_YOMSettingsManager, IID_YOMDeviceManager,
                            IID_YOMEditorToolsManager, IID_YOMClipboardManager, IID_YOMWindowManager}}),
      m_bHost(IsBusHost(root))
{
}

YOMCanvasViewModule::~YOMCanvasViewModule() = default;

// Read when CreateServices makes the recovery manager, so a change made later does not reach a
// manager that already exists.
uint32_t YOMCanvasViewModule::s_nRecoveryInterval = YSA_RECOVERY_INTERVAL_MS;

void YOMCanvasViewModule::SetRecoveryIntervalForTests(uint32_t milliseconds)
{
    s_nRecoveryInterval = milliseconds;
}

bool YOMCanvasViewModule::FindCommand(const wchar_t* name, uint32_t* code) const
{
    if (name == nullptr)
        return false;
    // Exact, case-sensitive comparison where the first match wins; code may be null to ask only
    // whether the name exists, and stays untouched when it does not.
    for (const auto& entry : m_commands)
        if (entry.first == name)
        {
            if (code != nullptr)
                *code = entry.second;
            return true;
        }
    return false;
}

bool YOMCanvasViewModule::_Register(const YOSIID& id, YOSInterface* service)
{
    // A service this process did not make is no failure: a bus host without windows has neither
    // view factory nor clipboard manager and still starts.
    if (service == nullptr)
        return true;
    // The module keeps its own reference; the registration holds another.
    service->Retain();
    return RegisterService(id, service) != 0;
}

YOSBOOL YOMCanvasViewModule::CreateServices()
{
    YOMCanvasViewGlobals& globals = YOMGlobals();
    // Comes first, since without an event factory there is nothing to start and nothing has been
    // made yet.
    if (!YOMRegisterEventTypes())
        return 0;
    globals.objectFactory = FromRoot<YOMObjectFactory>();
    globals.serializerManager = FromRoot<YOMSerializerManager>();
    globals.recognizerManager = FromRoot<YOMRecognizerManager>();
    if (!g_oRoot.IsNull())
        g_oRoot->GetInterface(IID_YICLessonWizardFactory, globals.wizardFactory.Receive());
    // Emptied first, so a repeated call does not double the table.
    m_commands.clear();
    for (const YOM_CODE_NAME& command : YOM_COMMAND_NAMES)
        m_commands.emplace_back(command.name, command.code);

    const bool objectModel =
        !globals.objectFactory.IsNull() && !globals.serializerManager.IsNull() && !globals.recognizerManager.IsNull();
    const bool windows = !g_oWindowSystem.IsNull() && !g_oWindowFactory.IsNull();
    // The bus host goes on with whatever it found; any other process needs the whole object model
    // and the window system.
    if (!m_bHost && (!objectModel || !windows))
        return 0;

    globals.settingsManager.Attach(new YOMSettingsManagerImpl());
    globals.deviceManager.Attach(new YOMDeviceManagerImpl());
    globals.editorToolsManager.Attach(new YOMEditorToolsManagerImpl(m_bHost));
    globals.textEditor.Attach(new YOMTextEditorImpl());
    // Asks for the object factory alone, as that is what the flag and the hit kinds are registered
    // with.
    if (!globals.objectFactory.IsNull() && windows)
    {
        globals.drawFlag = globals.objectFactory->RegisterFlag(&YOM_VIEW_DRAW_FLAG_ID);
        globals.hitKind2 = globals.objectFactory->RegisterKind(&YOM_VIEW_HIT_KIND_2_ID);
        globals.hitKind1 = globals.objectFactory->RegisterKind(&YOM_VIEW_HIT_KIND_1_ID);
        globals.windowMessage = g_oWindowSystem->CreateId();
        // Notes that an id was really taken, so that Shutdown does not give back the placeholder
        // 0xFFFF.
        m_bWindowMessage = true;
        globals.objectDataFormat = g_oWindowFactory->RegisterDataFormat(YOM_OBJECT_DATA_FORMAT_ID);
        // Without a format number there is no clipboard manager, and _Register passes over the
        // null pointer.
        if (globals.objectDataFormat != 0)
            globals.clipboardManager.Attach(new YOMClipboardManagerImpl(globals.objectDataFormat));
        globals.viewFactory.Attach(new YOMCanvasViewFactoryImpl());
        globals.cursorManager.Attach(new YOMCursorManager());
        // In-place text editing: the page view's editor and its formatting bar.
        YSASetTextObjectEditorCreator(&YSACreateTextObjectEditor);
        // A process-wide hook like the creators set around it; Shutdown sets each back to null, so
        // none is called after the module is gone.
        YOMSetTextControlFactory(&YSACreateTextControlWindow);
        // The page view's animation command.
        YSASinglePageWindow::SetAnimationDialogCreator(&YSACreateAnimationDialog);
        // The page view's ACTIONS and HYPERLINK commands.
        YSASinglePageWindow::SetActionsDialogCreator(&YSACreateActionsDialog);
    }
    // Every process, the bus host too: it owns the list.
    globals.windowManager.Attach(new YOMWindowManagerImpl());

    // The chain stops at the first refusal. Each cast picks the public interface whose base is
    // registered, and a null pointer stays null through it.
    if (!_Register(IID_YOMCanvasViewFactory, static_cast<YOMCanvasViewFactory*>(globals.viewFactory.Get())) ||
        !_Register(IID_YOMClipboardManager, static_cast<YOMClipboardManager*>(globals.clipboardManager.Get())) ||
        !_Register(IID_YOMSettingsManager, static_cast<YOMSettingsManager*>(globals.settingsManager.Get())) ||
        !_Register(IID_YOMDeviceManager, static_cast<YOMDeviceManager*>(globals.deviceManager.Get())) ||
        !_Register(IID_YOMEditorToolsManager,
                   static_cast<YOMEditorToolsManager*>(globals.editorToolsManager.Get())) ||
        !_Register(IID_YOMWindowManager, static_cast<YOMWindowManager*>(globals.windowManager.Get())))
        return 0;

    // The copies of open lessons, where lessons are edited.
    if (!m_bHost)
    {
        YDKPtr<YSARecoveryManager> recovery;
        recovery.Attach(new YSARecoveryManager(s_nRecoveryInterval));
        YSASetRecoveryManager(recovery);
        // Captures nothing and looks the manager up at each call, so the hook holds no reference
        // of its own to it.
        globals.settingsManager->SetRecoveryHook([] {
            if (YDKPtr<YSARecoveryManager> manager = YSAGetRecoveryManager())
                manager->Enable(0);
        });
    }

    // Exports and protected files ask through the page dialogs.
    YSARegisterPagePrompts();

    // Only the system program's process has a command manager.
    YDKPtr<YCECommandManager> commands = FromRoot<YCECommandManager>();
    // A process without a command manager is complete at this point.
    if (commands.IsNull())
        return 1;
    for (const wchar_t* name : kCommandNames)
    {
        if (!commands->RegisterCommand(name, this))
            return 0;
        // Counted one by one: if the second name is refused the count is 1, and Shutdown gives
        // back only YOM_CHANGE_TOOL.
        ++m_nCommandsRegistered;
    }
    return 1;
}

YOSBOOL YOMCanvasViewModule::MergeInterfaces(YOSList* ids, int32_t flag)
{
    // Kept as the answer for every path that adds nothing itself.
    YOSBOOL added = YOSModuleImpl::MergeInterfaces(ids, flag);
    if (ids == nullptr || g_oObjectFactory.IsNull())
        return added;
    YDKPtr<YOSEnumeration> items;
    if (ids->CreateEnumeration(&items) && !items.IsNull())
        while (items->HasMore())
        {
            YOSInterface* item = nullptr;
            items->GetNext(&item);
            YDKPtr<YOSData> data;
            YOSIID id;
            // The size test keeps the copy below inside the item's bytes; items that are no id are
            // passed over.
            if (item == nullptr || !item->QueryInterface(IID_YOSData, data.Receive()) || data.IsNull() ||
                data->GetSize() != sizeof(id))
                continue;
            std::memcpy(&id, data->GetData(), sizeof(id));
            // Already listed, so a second entry is avoided.
            if (YOSIsEqualId(id, IID_YICLessonWizardFactory))
                return added;
        }
    YDKPtr<YOSData> wizard;
    if (!g_oObjectFactory->CreateData(&IID_YICLessonWizardFactory, sizeof(YOSIID), 0, &wizard) || wizard.IsNull())
        return added;
    ids->AddTail(wizard);
    // The list has grown here, even if the base class added nothing.
    return 1;
}

YOSBOOL YOMCanvasViewModule::Shutdown()
{
    // Works after a CreateServices that stopped halfway and without a service stop before it:
    // pointers are tested, and what OnServiceStop does already can be repeated.
    YOMCanvasViewGlobals& globals = YOMGlobals();
    // A lesson read ahead for a window that never opened it.
    YOMDropLoadAhead();
    if (m_nCommandsRegistered > 0)
    {
        // Only the names it holds: a name it was refused belongs to another.
        YDKPtr<YCECommandManager> commands = FromRoot<YCECommandManager>();
        for (int i = 0; i < m_nCommandsRegistered && !commands.IsNull(); ++i)
            commands->UnregisterCommand(kCommandNames[i]);
        // Zero again, so a second Shutdown unregisters nothing.
        m_nCommandsRegistered = 0;
    }
    if (m_bWindowMessage && !g_oWindowSystem.IsNull())
        g_oWindowSystem->ReleaseId(static_cast<uint16_t>(globals.windowMessage));
    m_bWindowMessage = false;
    globals.windowMessage = 0xFFFF;
    globals.drawFlag = globals.hitKind1 = globals.hitKind2 = 0xFFFFFFFFu;
    YOMSetMessageManager(nullptr);
    // Cleared while the pointer is still held, since the service registration may keep the
    // settings manager alive beyond the release below.
    if (!globals.settingsManager.IsNull())
        globals.settingsManager->SetRecoveryHook(nullptr);
    YSASetRecoveryManager(nullptr);
    YSAUnregisterPagePrompts();
    YSASetTextObjectEditorCreator(nullptr);
    YOMSetTextControlFactory(nullptr);
    YSASinglePageWindow::SetAnimationDialogCreator(nullptr);
    YSASinglePageWindow::SetActionsDialogCreator(nullptr);
    // These calls drop the module's own references; the ones added in _Register belong to the
    // registrations, which end in the base class's Shutdown.
    globals.viewFactory.Release();
    globals.clipboardManager.Release();
    globals.objectDataFormat = 0;
    globals.cursorManager.Release();
    globals.textEditor.Release();
    // Stopped explicitly, because the release need not be the last one.
    if (!globals.windowManager.IsNull())
        globals.windowManager->Stop();
    globals.windowManager.Release();
    globals.settingsManager.Release();
    globals.deviceManager.Release();
    if (!globals.editorToolsManager.IsNull())
        globals.editorToolsManager->Shutdown();
    globals.editorToolsManager.Release();
    globals.objectFactory.Release();
    globals.serializerManager.Release();
    globals.recognizerManager.Release();
    globals.wizardFactory.Release();
    // Unregisters what was registered, then the facilities and the archive.
    return YOSModuleImpl::Shutdown();
}

YOSBOOL YOMCanvasViewModule::OnServiceStart()
{
    YOMCanvasViewGlobals& globals = YOMGlobals();
    // The view factory stands for a process with windows; OnServiceStop makes the same test, which
    // keeps the two message calls paired.
    if (!globals.viewFactory.IsNull())
        YDKEventManager::InitializeMessages();
    // The new manager's first reference passes to the global pointer, which releases a manager
    // left from an earlier start.
    if (!globals.settingsManager.IsNull())
        YOMSetMessageManager(new YOMMessageManager(!m_bHost));
    if (!globals.editorToolsManager.IsNull())
        globals.editorToolsManager->Initialize();
    if (!globals.windowManager.IsNull())
        globals.windowManager->Start(!m_bHost);
    // Null in the bus host, where CreateServices makes no recovery manager.
    if (YDKPtr<YSARecoveryManager> recovery = YSAGetRecoveryManager())
        recovery->Enable(0);
    return 0;
}

YOSBOOL YOMCanvasViewModule::OnServiceStop()
{
    YOMCanvasViewGlobals& globals = YOMGlobals();
    if (YDKPtr<YSARecoveryManager> recovery = YSAGetRecoveryManager())
        recovery->Enable(1);
    // From here on other threads get null when they ask for the manager; the swap happens under
    // the lock, the release after it.
    YOMSetMessageManager(nullptr);
    if (!globals.windowManager.IsNull())
        globals.windowManager->Stop();
    if (!globals.textEditor.IsNull())
        globals.textEditor->EndEdit();
    if (!globals.viewFactory.IsNull())
        YDKEventManager::UninitializeMessages();
    return 0;
}

YOSBOOL YOMCanvasViewModule::HandleCommand(const wchar_t* name, YOSXMLElement* command)
{
    if (name == nullptr)
        return 0;
    // Borrowed and possibly null; it is passed on as it is.
    YOMEditorToolsManager* manager = YOMGlobals().editorToolsManager.Get();
    if (std::wcscmp(name, L"YOM_CHANGE_TOOL") == 0)
    {
        YOMChangeToolCommand(manager, command);
        // The answer 1 says that the name was recognised, not that the tool changed.
        return 1;
    }
    if (std::wcscmp(name, L"YOM_SEND_COMMAND") == 0)
    {
        YOMSendToolCommand(manager, command, m_commands);
        return 1;
    }
    return 0;
}
