#include "YDCModule.h"

#include "YDCCameraBackend.h"
#include "YDCDocumentCameraManagerImpl.h"
#include "YDCNodeWatcher.h"
#include "YDCVideoNode.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"

namespace
{
const wchar_t* const kModuleName = L"View Application Service";

// The cameras of a test installation's backend, else udev's.
std::unique_ptr<YDCNodeWatcher> Watchers(void*)
{
    YDKPtr<YDCCameraBackend> backend;
    if (!g_oRoot.IsNull() && g_oRoot->GetInterface(IID_YDCCameraBackend, backend.Receive()) && !backend.IsNull())
        return std::unique_ptr<YDCNodeWatcher>(backend->CreateNodeWatcher());
    return YDCCreateUdevNodeWatcher();
}

YDCVideoNode& Nodes()
{
    YDKPtr<YDCCameraBackend> backend;
    if (!g_oRoot.IsNull() && g_oRoot->GetInterface(IID_YDCCameraBackend, backend.Receive()) && !backend.IsNull() &&
        backend->GetVideoNode() != nullptr)
        return *backend->GetVideoNode();
    return YDCKernelVideoNode();
}
// The pictures are made with the graphics plug-in where it is loaded (the
// viewer); the system program's cameras, which only watch the buttons, need
// none.
constexpr uint32_t kFacilityMask = YDK_FACILITY_GRAPHICS | (YDK_FACILITY_GRAPHICS << YDK_FACILITY_OPTIONAL_SHIFT);
} // namespace

YDCModule::YDCModule(YOSRoot* root)
    : YOSModuleImpl(root, {kModuleName, L"This module provides device watching for the view application.",
                           L"aps_doccam.yrf", YDK_MODULE_FLAG_SETUP, kFacilityMask, {},
                           {IID_YHDHubFactory, IID_YDCCameraBackend},
                           {IID_YDCDocumentCameraManager}})
{
}

YOSBOOL YDCModule::Initialize()
{
    if (YDKIsModuleNamed(g_oRoot, kModuleName, this))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"The module %ls has already been initialized - abort", kModuleName);
        return 0;
    }
    return YOSModuleImpl::Initialize();
}

YOSBOOL YDCModule::CreateServices()
{
    if (g_oEventFactory.IsNull() || g_oRoot.IsNull())
        return 0;
    // The third type of the camera's events is posted by nothing: not
    // registered.
    g_oEventFactory->RegisterEventType(&YDC_EVENT_TYPE_CAMERA);
    g_oEventFactory->RegisterEventType(&YDC_EVENT_TYPE_STATUS_POLL);
    YDCDocumentCameraManagerImpl* manager =
        new YDCDocumentCameraManagerImpl(YDCKernelVideoNode(), (g_oRoot->GetFlags() & 1) != 0, Watchers, nullptr);
    m_pManager = manager;
    if (!RegisterService(IID_YDCDocumentCameraManager, static_cast<YDCDocumentCameraManager*>(manager)))
    {
        m_pManager = nullptr;
        return 0;
    }
    return 1;
}

YOSBOOL YDCModule::OnServiceStart()
{
    if (m_pManager == nullptr)
        return 1;
    // A backend's module may be initialised after this one.
    m_pManager->SetVideoNode(Nodes());
    m_pManager->Start();
    return 1;
}

YOSBOOL YDCModule::OnServiceStop()
{
    if (m_pManager == nullptr)
        return 1;
    m_pManager->Stop();
    // A backend's node goes with its module, which may shut down first.
    if (&Nodes() != &YDCKernelVideoNode())
        m_pManager->DropDevices();
    return 1;
}
