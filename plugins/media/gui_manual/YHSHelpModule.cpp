/*
 * Registers the help manager as the module's service and, where the root reports the bus-host
 * flag, has it unpack the help archive.
 */
#include "YHSHelpModule.h"

#include "YHSHelpManagerImpl.h"
#include "YOSCore.h"

namespace
{
// YOSRoot::GetFlags: this core hosts the message bus.
constexpr int32_t kBusHost = 0x1;
} // namespace

YHSHelpModule::YHSHelpModule(YOSRoot* root)
    : YOSModuleImpl(root, {L"Help", L"This module displays help topics.", L"gui_manual.yrf", YDK_MODULE_FLAG_SETUP, 0, {},
                           {IID_YCESetupManager}, {IID_YHSHelpManager}})
{
}

YOSBOOL YHSHelpModule::CreateServices()
{
    YOSRoot* root = g_oRoot.Get();
    YHSHelpManagerImpl* manager = new YHSHelpManagerImpl(root);
    manager->Retain();
    if (!RegisterService(IID_YHSHelpManager, manager))
    {
        manager->Release();
        return 0;
    }
    // Unpacking returns no result, so an archive that fails does not keep the module from
    // starting.
    if (root != nullptr && (root->GetFlags() & kBusHost) != 0)
        manager->InstallHelp();
    manager->Release();
    return 1;
}
