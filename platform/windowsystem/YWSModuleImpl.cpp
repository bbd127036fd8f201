/*
 * Sets up and tears down the window system as a service: starts the thread rule, registers one
 * system object under three interface ids and hooks window tables into the resource properties.
 * _ReleaseSystem undoes this and runs from the destructor, from Shutdown and before a new setup,
 * so repeated calls must be harmless.
 */
#include "YWSModuleImpl.h"

#include "YWSLayout.h"
#include "YWSThreadRule.h"
#include "YWSWindowSystemImpl.h"

YWSModuleImpl::YWSModuleImpl(YOSRoot* root)
    : YOSModuleImpl(root, {L"Window System",
                           L"This module contains the window system.",
                           nullptr,
                           0,
                           YDK_FACILITY_GRAPHICS,
                           {IID_YOSResourcePropertyManager},
                           {},
                           {IID_YWSWindowFactory, IID_YWSWindowSystem, IID_YWSWindowManager}})
{
}

YWSModuleImpl::~YWSModuleImpl()
{
    _ReleaseSystem();
}

YOSBOOL YWSModuleImpl::CreateServices()
{
    _ReleaseSystem();
    ywsthread::Start();
    m_pSystem = new YWSWindowSystemImpl();
    // RegisterService takes over one reference of each.
    m_pSystem->Retain();
    // The cast picks the base-class pointer that belongs to the id. After a failure the members
    // stay set, and the next _ReleaseSystem clears them.
    if (!RegisterService(IID_YWSWindowFactory, static_cast<YWSWindowFactory*>(m_pSystem)))
        return 0;
    m_pSystem->Retain();
    if (!RegisterService(IID_YWSWindowSystem, static_cast<YWSWindowSystem*>(m_pSystem)))
        return 0;
    m_pSystem->Retain();
    if (!RegisterService(IID_YWSWindowManager, static_cast<YWSWindowManager*>(m_pSystem)))
        return 0;
    // Archives opened from now on (plug-ins initialised later, programs at
    // their start) get a window table.
    YDKPtr<YOSResourcePropertyManager> properties;
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(&properties) || properties.IsNull())
        return 0;
    m_pTables = new YWSWindowTableFactory(m_pSystem);
    properties->RegisterPropertyFactory(L"WINDOWTABLE", m_pTables);
    return 1;
}

void YWSModuleImpl::_ReleaseSystem()
{
    // The factory was built on m_pSystem, so it goes first. Without a property manager the
    // unregistering is skipped, but our reference is still dropped.
    if (m_pTables != nullptr)
    {
        YDKPtr<YOSResourcePropertyManager> properties;
        if (!g_oRoot.IsNull() && g_oRoot->GetInterface(&properties) && !properties.IsNull())
            properties->UnregisterPropertyFactory(L"WINDOWTABLE");
        m_pTables->Release();
        m_pTables = nullptr;
    }
    // A null system means nothing is left to undo, so Stop runs once per Start.
    if (m_pSystem == nullptr)
        return;
    m_pSystem->Shutdown();
    m_pSystem->Release();
    m_pSystem = nullptr;
    ywsthread::Stop();
}

YOSBOOL YWSModuleImpl::Shutdown()
{
    _ReleaseSystem();
    return YOSModuleImpl::Shutdown();
}
