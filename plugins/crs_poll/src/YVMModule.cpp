/*
 * Ties the life of the vote model to the module's: creating the services opens the gradebook and
 * registers both managers, service start and stop attach and detach the message object, and
 * shutdown takes it all down. The objects live in the model's globals, which are null after a
 * failed start, so the stop paths test them first.
 */
#include "YVMModule.h"

#include "YVMExportSupport.h"
#include "YVMManagerImpl.h"
#include "YVMModel.h"
#include "YVMSerializerManagerImpl.h"

YVMModule::YVMModule(YOSRoot* root)
    : YOSModuleImpl(root, {L"Vote Model", L"This module contains the Vote Model.", L"crs_poll.yrf",
                           YDK_MODULE_FLAG_SETUP, YDK_FACILITY_GRAPHICS, {}, {}, {IID_YVMManager}})
{
}

YOSBOOL YVMModule::CreateServices()
{
    // A gradebook that cannot be placed, opened or upgraded fails the module.
    if (!YVMStartModel())
        return 0;
    // This reference goes with the registration; the global keeps its own until YVMStopModel.
    g_pYVMManager->Retain();
    if (!RegisterService(IID_YVMManager, static_cast<YVMManager*>(g_pYVMManager)))
        return 0;
    g_pYVMSerializerManager->Retain();
    if (!RegisterService(IID_YVMSerializerManager, static_cast<YVMSerializerManager*>(g_pYVMSerializerManager)))
        return 0;
    YVMAddSerializers(g_pYVMSerializerManager);
    YVMLoadAnswerWords();
    return 1;
}

YOSBOOL YVMModule::Shutdown()
{
    // The message object goes before the manager, the manager before the file.
    if (g_pYVMManager != nullptr)
        g_pYVMManager->Stop();
    if (g_pYVMSerializerManager != nullptr)
        YVMRemoveSerializers(g_pYVMSerializerManager);
    // The serializers are removed while their manager still lives; the model's own references go
    // last.
    const YOSBOOL result = YOSModuleImpl::Shutdown();
    YVMStopModel();
    YVMFreeAnswerWords();
    return result;
}

YOSBOOL YVMModule::OnServiceStart()
{
    if (g_pYVMManager != nullptr)
        g_pYVMManager->Start();
    return YOSModuleImpl::OnServiceStart();
}

YOSBOOL YVMModule::OnServiceStop()
{
    if (g_pYVMManager != nullptr)
        g_pYVMManager->Stop();
    return YOSModuleImpl::OnServiceStop();
}
