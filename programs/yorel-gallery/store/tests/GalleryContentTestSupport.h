// The gallery's content tests in this process as the program has it: a core
// of a test installation running the window system (with or without a
// display), the object model, the graphics and the multimedia plug-ins;
// the kit bound to the gallery's archive; the test thread is the GTK
// thread. Each case gets a store of its own on an emptied per-user folder,
// and, where the worker posts, a kit event manager on the hidden message
// window. Pictures and sounds are written and previews read by python3.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FileTestHelpers.h"
#include "GalleryRecordingViews.h"
#include "WindowTestSupport.h"
#include "YDKEventManager.h"
#include "YDKPlatform.h"
#include "YSAGalleryDocuments.h"
#include "ygs/YGSGraphics.h"
#include "yms/YMSMultimedia.h"
#include "yom/YOMObjectModel.h"

namespace gallerytest
{
inline std::string Narrow(const std::wstring& text)
{
    return YDKToUTF8(text.c_str());
}

// The installation ships no gallery content: a load installs nothing unless
// a case puts packs into its system folder's "app_gallery".
inline void LeaveShippedContent(yoreltest::TestInstallation& installation)
{
    ASSERT_TRUE(
        yoreltest::LeaveStagedPlugins(installation, [](const std::string& name) { return name == "app_gallery"; }));
}

inline yoreltest::WindowSystemServices ContentServices()
{
    yoreltest::WindowSystemServices services;
    services.services = {IID_YOMSerializerManager, IID_YOMObjectFactory, IID_YGSGraphicsFactory,
                         IID_YMSMultimediaFactory};
    services.runFlags = YOS_CORE_RUN_SERVICES;
    services.prepare = &LeaveShippedContent;
    return services;
}

// The HOME the core took: the per-user folder lies in it for every case.
inline std::string& CoreHome()
{
    static std::string home;
    return home;
}

class GalleryEnvironment : public yoreltest::WindowSystemEnvironment
{
public:
    explicit GalleryEnvironment(bool display, yoreltest::WindowSystemServices services = ContentServices())
        : WindowSystemEnvironment(display, "en_US.UTF-8", std::move(services))
    {
    }

    void SetUp() override
    {
        CoreHome() = std::getenv("HOME");
        // GLib takes TMPDIR once, and the media clips' folder lies in it: the
        // suite's, not the first case's, which goes with the case.
        g_get_tmp_dir();
        WindowSystemEnvironment::SetUp();
        // Without a core (no X server) there is nothing to bind.
        if (::testing::Test::HasFatalFailure())
            return;
        ASSERT_TRUE(YDKBindCoreServices(yoreltest::Process().core->Root(), L"app_gallery.yrf"));
        // The archive's own picture table: the folder picture.
        ASSERT_TRUE(LoadImageTableFacility());
        ASSERT_TRUE(YDKEventManager::InitializeMessages());
    }
    void TearDown() override
    {
        YDKEventManager::UninitializeMessages();
        UnloadImageTableFacility();
        // The archive holds tables the graphics plug-in made: it goes first.
        g_oStringTable.Release();
        g_oResource.Release();
        WindowSystemEnvironment::TearDown();
    }
};

inline std::string GalleryFolder()
{
    return CoreHome() + "/.yorel/gallery";
}

// The files of the gallery storage folder, sorted.
inline std::vector<std::string> StoredFiles()
{
    return yoreltest::FolderNames(GalleryFolder());
}

// python3 with the gallery's media script; its output.
inline std::string Media(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = {GALLERY_PYTHON, GALLERY_MEDIA_SCRIPT};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::string output;
    const int code = YDKRunProcess(GALLERY_PYTHON, command, YDK_PROCESS_CAPTURE_OUTPUT, &output);
    EXPECT_EQ(code, 0) << "gallery_media.py " << (arguments.empty() ? "" : arguments[0]);
    return output;
}

// A kit event manager on the hidden message window, as the main window's
// will be: the calls posted to it run as the main loop turns.
class MessageWindowEvents final : public YOSEventListenerCallback
{
public:
    MessageWindowEvents()
    {
        g_oEventFactory->CreateEventListener(this, 0, &m_listener);
        EXPECT_TRUE(g_oWindowFactory->CreateWindow(L"", 0, 0, 0, 0, 0, 0, nullptr, &m_window));
        if (m_window.IsNull())
            return;
        m_window->AddCallback(m_listener);
        m_manager = new YDKEventManager(m_window, m_listener);
        EXPECT_TRUE(m_manager->IsValid());
    }
    ~MessageWindowEvents() override
    {
        Close();
        if (m_manager != nullptr)
            m_manager->Release();
    }
    MessageWindowEvents(const MessageWindowEvents&) = delete;
    MessageWindowEvents& operator=(const MessageWindowEvents&) = delete;

    void OnEvent(YOSEvent* event) override
    {
        if (m_manager != nullptr)
            m_manager->DispatchEvent(event);
    }
    YDKEventManager* Manager() const { return m_manager; }
    // The window goes: its posted calls are dropped from here on.
    void Close()
    {
        if (!m_window.IsNull() && !m_window->IsDestroyed())
        {
            m_window->RemoveCallback(m_listener, 1);
            m_window->Destroy();
        }
    }

private:
    YDKPtr<YOSEventListener> m_listener;
    YDKPtr<YWSWindow> m_window;
    YDKEventManager* m_manager = nullptr;
};

// A case with a store of its own, made as the program's start makes it, on
// an emptied per-user folder; the windows' views taken back at its end.
class GalleryCase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::system(("rm -rf '" + CoreHome() + "/.yorel/gallery' '" + CoreHome() + "/.yorel/app_gallery'").c_str());
        g_pGalleryManager = new YSAGalleryManager();
        g_pGalleryManager->AddTopFolders();
        m_objects = YSAGetObjectFactory();
        ASSERT_FALSE(m_objects.IsNull());
    }
    void TearDown() override
    {
        if (g_pGalleryManager != nullptr)
        {
            g_pGalleryManager->SetViews(YSA_GALLERY_VIEWS());
            g_pGalleryManager->Release();
        }
        g_pGalleryManager = nullptr;
    }
    static YSAGalleryManager* Store() { return g_pGalleryManager; }
    // A file of the case's own folder.
    static std::string TempFile(const std::string& name) { return std::string(std::getenv("HOME")) + "/" + name; }

    YDKPtr<YOMObject> Rectangle(float x1, float y1, float x2, float y2, uint32_t fill = 0xFF2060C0u)
    {
        YDKPtr<YOMObject> object;
        EXPECT_TRUE(m_objects->CreateRectangle(nullptr, x1, y1, x2, y2, 0, 2, 0xFF000000u, 0, fill, 255, &object));
        return object;
    }
    // A page of that size holding the objects on its layer.
    YDKPtr<YOMPage> Page(float width, float height, std::initializer_list<YOMObject*> objects)
    {
        YDKPtr<YOMPage> page;
        EXPECT_TRUE(m_objects->CreatePage(nullptr, width, height, 0xFFFFFFFFu, nullptr, &page));
        YDKPtr<YOMObject> layer;
        EXPECT_TRUE(page->GetObjectContainer(&layer));
        for (YOMObject* object : objects)
            EXPECT_TRUE(layer->AppendChild(object));
        return page;
    }
    YDKPtr<YOMDocument> Document(std::initializer_list<YOMObject*> pages)
    {
        YDKPtr<YOMDocument> document;
        EXPECT_TRUE(m_objects->CreateDocument(nullptr, nullptr, &document));
        for (YOMObject* page : pages)
            EXPECT_TRUE(document->AppendChild(page));
        return document;
    }
    // The one item the store holds but its top folders.
    static YDKPtr<YSAGalleryItem> OnlyItem()
    {
        YSAGalleryItemList all;
        Store()->GetAllItems(all);
        YDKPtr<YSAGalleryItem> found;
        for (const YDKPtr<YSAGalleryItem>& item : all)
        {
            if (!item->IsFolder())
            {
                EXPECT_TRUE(found.IsNull()) << "a second item " << Narrow(item->GetName());
                found = item;
            }
        }
        return found;
    }

    YDKPtr<YOMObjectFactory> m_objects;
};
} // namespace gallerytest
