#include "YBSUSBConnectionModule.h"

#include "YBSDevices.h"
#include "YBSUSBConnection.h"
#include "YDKGlobals.h"
#include "YOSResource.h"

YBSUSBConnectionModule::YBSUSBConnectionModule(YOSRoot* root)
    : YOSModuleImpl(root, {L"USB Connection", L"This module contains the USB connection handler.",
                           nullptr, 0, 0, {IID_YBSDeviceSource}, {}, {}})
{
}

YOSBOOL YBSUSBConnectionModule::HasInterface(const YOSIID& id)
{
    return YOSIsEqualId(id, IID_YBSConnection) || YOSModuleImpl::HasInterface(id);
}

YOSBOOL YBSUSBConnectionModule::CreateServices()
{
    // The kit's table may come from elsewhere in this library already.
    if (g_oStringTable.IsNull() && g_oResource.IsNull() && !g_oResourceFactory.IsNull())
    {
        YDKPtr<YOSResource> archive;
        YDKPtr<YOSResourceProperty> table;
        if (g_oResourceFactory->OpenResource(L"dev_buslink.yrf", L"resource.xml", &archive) && !archive.IsNull() &&
            archive->GetProperty(L"STRINGTABLE", &table) && !table.IsNull())
        {
            table.QueryInterface(m_strings);
            g_oStringTable = m_strings;
        }
        else
            YDK_LOG(YOS_LOG_ERROR, this, L"The string table of dev_buslink.yrf is missing");
    }
    return m_connections.Start(4, [this] { return new YBSUSBConnection(&m_enabled); });
}

YOSBOOL YBSUSBConnectionModule::Shutdown()
{
    m_connections.Stop();
    if (!m_strings.IsNull() && g_oStringTable.Get() == m_strings.Get())
        g_oStringTable.Release();
    m_strings.Release();
    return YOSModuleImpl::Shutdown();
}
