#include "YVMVoteViewModule.h"

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKServices.h"
#include "YVMAnonymousClass.h"
#include "YVMMessageObject.h"
#include "YVMVoteSettingsWindow.h"
#include "YVMVoteViewClassWindow.h"
#include "YVMVoteViewFactoryImpl.h"
#include "YVMVoteViewGlobals.h"

namespace
{
// Graphics and window system; multimedia (the end of a self-paced test's
// sound) and help optional.
constexpr uint32_t kFacilityMask = 0xC000F;

template <class T> void Bind(YDKPtr<T>& global, const YOSIID& id)
{
    global.Release();
    if (!g_oRoot.IsNull())
        g_oRoot->GetInterface(id, global.Receive());
}
} // namespace

YVMVoteViewModule::YVMVoteViewModule(YOSRoot* root)
    : YOSModuleImpl(root, {L"Vote View Model", L"This module contains the Vote View Model.", L"crs_pollview.yrf",
                           YDK_MODULE_FLAG_SETUP, kFacilityMask, {IID_YVDDeviceManager, IID_YVMManager}, {},
                           {IID_YVMVoteViewFactory}})
{
    g_bMessageBusHost = root != nullptr && (root->GetFlags() & 1) != 0;
}

YOSBOOL YVMVoteViewModule::MergeInterfaces(YOSList* ids, int32_t flag)
{
    // A program chooses its modules by what they require: the multimedia
    // module comes with the vote view, or a self-paced test ends silent in
    // every program that nothing else brings it to.
    if (ids == nullptr)
        return 0;
    YOSModuleImpl::MergeInterfaces(ids, flag);
    // Grown either way, so that the choice looks for the new id.
    YDKAddIdToList(ids, IID_YMSMultimediaSystem);
    return 1;
}

YOSBOOL YVMVoteViewModule::CreateServices()
{
    YVMRegisterEventTypes();
    g_oVoteViewFactory.Attach(new YVMVoteViewFactoryImpl());
    g_oVoteViewFactory->Retain();
    if (!RegisterService(IID_YVMVoteViewFactory, g_oVoteViewFactory.Get()))
        return 0;
    Bind(g_oVoteManager, IID_YVMManager);
    Bind(g_oVoteDeviceManager, IID_YVDDeviceManager);
    Bind(g_oVoteDeviceFactory, IID_YVDDeviceFactory);
    return 1;
}

YOSBOOL YVMVoteViewModule::Shutdown()
{
    g_oVoteDeviceFactory.Release();
    g_oVoteDeviceManager.Release();
    g_oVoteManager.Release();
    g_oVoteViewFactory.Release();
    return YOSModuleImpl::Shutdown();
}

YOSBOOL YVMVoteViewModule::OnServiceStart()
{
    m_bMessages = YDKEventManager::InitializeMessages();
    g_oVoteSettings.Attach(new YVMMessageObject(g_bMessageBusHost));
    if (!g_bMessageBusHost || g_oVoteViewFactory.IsNull())
        return 0;
    g_oVoteViewFactory->CreateManager(nullptr, &g_oVoteViewManager);
    // The start sequence may run on the core's worker thread: both windows
    // are made where their handlers run. No lock is held across the wait
    // (the GTK thread may want the settings object's).
    if (!g_oSystem.IsNull() && m_bMessages)
        g_oSystem->RunOnMainThread(&YVMVoteViewModule::_MakeWindows, this);
    const wchar_t* name = YDKGetModuleString(L"STR_ANONYMOUS_CLASS");
    if (!g_oVoteManager.IsNull() && name != nullptr)
        YVMEnsureAnonymousClass(g_oVoteManager, name);
    return 0;
}

YOSBOOL YVMVoteViewModule::_MakeWindows(void* argument)
{
    auto* module = static_cast<YVMVoteViewModule*>(argument);
    module->m_classWindow.Attach(new YVMVoteViewClassWindow(g_oVoteViewManager));
    module->m_pVoteSettingsWindow = new YVMVoteSettingsWindow(g_oVoteSettings.Get(), g_oVoteViewManager);
    return 1;
}

YOSBOOL YVMVoteViewModule::_ReleaseWindows(void* argument)
{
    auto* module = static_cast<YVMVoteViewModule*>(argument);
    // The page first, as it hears the manager the class window also hears.
    delete module->m_pVoteSettingsWindow;
    module->m_pVoteSettingsWindow = nullptr;
    if (!module->m_classWindow.IsNull())
        module->m_classWindow->Close();
    module->m_classWindow.Release();
    return 1;
}

YOSBOOL YVMVoteViewModule::OnServiceStop()
{
    if ((m_pVoteSettingsWindow != nullptr || !m_classWindow.IsNull()) && !g_oSystem.IsNull())
        g_oSystem->RunOnMainThread(&YVMVoteViewModule::_ReleaseWindows, this);
    g_oVoteViewManager.Release();
    g_oVoteSettings.Release();
    if (m_bMessages)
        YDKEventManager::UninitializeMessages();
    m_bMessages = false;
    return 0;
}
