/*
 * Installs the string table of dev_buslink.yrf as the library's global one when none is set yet,
 * then has the base class offer the connections, each made by the lambda with the enabled flag it
 * is given. A missing table is logged and the connections are still offered.
 */
#include "YBSUSBConnectionModule.h"

#include "YBSDevices.h"
#include "YBSUSBConnection.h"
#include "YDKGlobals.h"
#include "YOSResource.h"

YBSUSBConnectionModule::YBSUSBConnectionModule(YOSRoot* root)
    : YBSConnectionModule(root, L"USB Connection", L"This module contains the USB connection handler.")
{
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
    return _OfferConnections([](const std::atomic<bool>* enabled) { return new YBSUSBConnection(enabled); });
}

YOSBOOL YBSUSBConnectionModule::Shutdown()
{
    // Withdraws the global table when it is still the one loaded here; a table installed by other
    // code leaves m_strings null or different and stays.
    if (!m_strings.IsNull() && g_oStringTable.Get() == m_strings.Get())
        g_oStringTable.Release();
    m_strings.Release();
    return YBSConnectionModule::Shutdown();
}
