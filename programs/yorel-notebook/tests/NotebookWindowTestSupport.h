// The notebook's windows in the test process, as the program makes them:
// a core that loads the object model, the object view and a vote view from
// the installation's system folder on the test's X server, the kit bound
// to the notebook's own archive (strings, menus, bars, pictures), and a
// helper that makes and ends a main window.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "WindowTestSupport.h"
#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKServices.h"
#include "YOMObjectView.h"
#include "YSANotebookWindow.h"
#include "yom/YOMObjectModel.h"
#include "yvm/YVMVoteViewFactory.h"

namespace notebooktest
{
// The services the notebook asks the core for; `prepare` changes the
// installation first (another vote view in its system folder).
inline yoreltest::WindowSystemServices NotebookServices(std::function<void(yoreltest::TestInstallation&)> prepare = {})
{
    yoreltest::WindowSystemServices services;
    services.services = {IID_YOMCanvasViewFactory, IID_YOMObjectFactory, IID_YVMVoteViewFactory};
    services.prepare = std::move(prepare);
    services.runFlags = YOS_CORE_RUN_SERVICES;
    return services;
}

// Registered after the window system's environment: the kit takes the
// notebook's archive as the program's start-up does.
class NotebookArchiveEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(YDKBindCoreServices(yoreltest::Process().core->Root(), L"app_notebook.yrf"));
        ASSERT_TRUE(LoadWindowSystemFacility());
        ASSERT_TRUE(LoadImageTableFacility());
        ASSERT_FALSE(g_oWindowTable.IsNull());
        ASSERT_TRUE(YDKEventManager::InitializeMessages());
    }
    void TearDown() override
    {
        YDKEventManager::UninitializeMessages();
        // The archive's tables are the plug-ins' objects: they go before the
        // plug-ins are unloaded.
        UnloadWindowSystemFacility();
        UnloadImageTableFacility();
        g_oStringTable.Release();
        g_oResource.Release();
    }
};

// A main window made as the program's start makes it, ended as its exit ends it.
class NotebookWindowTest : public ::testing::Test
{
protected:
    void TearDown() override { Close(); }

    YSANotebookWindow* Open(bool showProperties = false)
    {
        Close();
        m_pWindow = new YSANotebookWindow(nullptr, 0, nullptr, showProperties);
        return m_pWindow;
    }
    void Close()
    {
        if (m_pWindow != nullptr)
            m_pWindow->Release();
        m_pWindow = nullptr;
    }
    uint16_t Item(const wchar_t* name) { return g_oWindowTable->GetItemId(name); }

    YSANotebookWindow* m_pWindow = nullptr;
};
} // namespace notebooktest
