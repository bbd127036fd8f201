// The store's tests in this process: a core of a test installation with
// the kit bound to the gallery's archive (its string table gives the top
// folders' names), the store made as the program's start makes it, and
// items made from content bytes written into the storage folder.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FileTestHelpers.h"
#include "RunningCore.h"
#include "TestInstallation.h"
#include "YDKFacilities.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YSAGalleryManager.h"
#include "GalleryRecordingViews.h"
#include "YorelTestSupport.h"

namespace gallerytest
{
inline std::string Narrow(const std::wstring& text)
{
    return YDKToUTF8(text.c_str());
}

// The core takes HOME once a process: the cases of this process share the
// suite's, pinned before the first case; a peer process has the case's own.
inline std::string& PinnedHome()
{
    static std::string home;
    return home;
}
class PinHome : public ::testing::Environment
{
public:
    void SetUp() override
    {
        PinnedHome() = std::getenv("HOME");
        yoreltest::TestInstallation installation;
        yoreltest::TestCore core;
    }
};
inline ::testing::Environment* const g_pinHome = ::testing::AddGlobalTestEnvironment(new PinHome());

// The per-user folder of the stores of this process and of the peers it
// starts with HOME at the pinned folder.
inline std::string UserFolder()
{
    return PinnedHome() + "/.yorel";
}
// The folders a store keeps in the per-user folder, gone before each case.
inline void CleanUserFolder()
{
    const std::string user = PinnedHome() + "/.yorel";
    std::system(("rm -rf '" + user + "/gallery' '" + user + "/markups' '" + user + "/collaborativesessions' '" + user +
                 "/app_gallery' '" + user + "/victim'")
                    .c_str());
}
inline std::string StorageFolder()
{
    return UserFolder() + "/gallery";
}
inline std::string IndexPath()
{
    return UserFolder() + "/app_gallery/gallery.dat";
}
// A UTF-16 file with its mark, as the core's XML documents are written.
inline std::wstring ReadUTF16(const std::string& path)
{
    const std::string bytes = yoreltest::ReadFile(path);
    std::wstring text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    {
        uint32_t unit = static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size())
        {
            const uint32_t low = static_cast<uint8_t>(bytes[i + 2]) | static_cast<uint8_t>(bytes[i + 3]) << 8;
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        text += static_cast<wchar_t>(unit);
    }
    return text;
}
inline std::string Join(const YSAStringSet& set)
{
    std::string text;
    for (const std::wstring& entry : set)
        text += (text.empty() ? "" : "|") + Narrow(entry);
    return text;
}

// The store of a test case: the kit bound to a core of its own under LANG,
// the manager made with its top folders, as the program's start makes them.
class GalleryStore
{
public:
    explicit GalleryStore(const char* lang = "en_US.UTF-8", bool graphics = false)
    {
        m_core = std::make_unique<yoreltest::TestCore>(lang);
        // The archive's image table is made by the graphics plug-in: the
        // plug-in comes first.
        if (graphics)
        {
            const YOSIID wanted = IID_YGSGraphicsFactory;
            yoreltest::runningcore::Code() = -1;
            m_bRunning = m_core->Core()->RunWithArguments(YOS_CORE_RUN_THREAD, &yoreltest::runningcore::NoteCode,
                                                          nullptr, &wanted, 1) &&
                         yoreltest::WaitFor([] { return yoreltest::runningcore::Code() == YOS_CORE_STARTED; },
                                            yoreltest::kCoreRunDeadline);
        }
        m_bBound = YDKBindCoreServices(m_core->Root(), L"app_gallery.yrf");
        m_bImages = m_bRunning && LoadImageTableFacility();
        Make();
    }
    ~GalleryStore()
    {
        Stop();
        if (m_bImages)
            UnloadImageTableFacility();
        // The archive holds tables the graphics plug-in made: it goes first.
        g_oStringTable.Release();
        g_oResource.Release();
        if (m_bRunning && m_core->Core()->Quit())
            yoreltest::WaitFor([] { return yoreltest::runningcore::Code() == YOS_CORE_STOPPED; },
                               yoreltest::kCoreRunDeadline);
        YDKReleaseCoreServices();
        m_core.reset();
    }
    GalleryStore(const GalleryStore&) = delete;
    GalleryStore& operator=(const GalleryStore&) = delete;

    // The store as the program's start makes it, before its load.
    void Make()
    {
        g_pGalleryManager = new YSAGalleryManager();
        g_pGalleryManager->AddTopFolders();
    }
    // Fills the store from disk as the start's load does.
    void Load() { g_pGalleryManager->_LoadGalleryItems(nullptr); }
    // Ends the store as the program's exit does: the index file is written.
    void Stop()
    {
        if (g_pGalleryManager != nullptr)
            g_pGalleryManager->Release();
        g_pGalleryManager = nullptr;
    }
    // The next start: a new store filled from disk.
    void Start()
    {
        Make();
        Load();
    }
    void Restart()
    {
        Stop();
        Start();
    }
    bool Bound() const { return m_bBound && g_oStringTable.Get() != nullptr; }
    bool ImagesLoaded() const { return m_bImages; }
    YSAGalleryManager* Manager() const { return g_pGalleryManager; }

private:
    std::unique_ptr<yoreltest::TestCore> m_core;
    bool m_bBound = false;
    bool m_bRunning = false;
    bool m_bImages = false;
};

// A case of its own test installation, the store's folders of the
// per-user folder emptied first; a store made on demand, as the program's
// start makes it, is ended with the case.
class StoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CleanUserFolder();
        m_installation = std::make_unique<yoreltest::TestInstallation>();
    }
    void TearDown() override
    {
        m_store.reset();
        m_installation.reset();
    }
    // A new core under LANG (the previous store ended first).
    YSAGalleryManager* MakeStore(const char* lang = "en_US.UTF-8", bool graphics = false)
    {
        m_store.reset();
        m_store = std::make_unique<GalleryStore>(lang, graphics);
        EXPECT_TRUE(m_store->Bound());
        return m_store->Manager();
    }
    static YSAGalleryManager* Store() { return g_pGalleryManager; }

    std::unique_ptr<yoreltest::TestInstallation> m_installation;
    std::unique_ptr<GalleryStore> m_store;
};

// The folder item of a path, or null.
inline YDKPtr<YSAGalleryItem> FolderItem(const wchar_t* path)
{
    YSAGalleryItemList items;
    g_pGalleryManager->GetItems(path, items, true, true, false);
    for (const YDKPtr<YSAGalleryItem>& item : items)
    {
        if (item->IsFolder() && *item->GetFolders().begin() == path)
            return item;
    }
    return YDKPtr<YSAGalleryItem>();
}

// A content item of the gallery storage folder made from bytes, as an import
// makes one: named, its content written, signed, filed and given keywords.
inline YDKPtr<YSAGalleryItem> MakeItem(int32_t type, const std::wstring& name, const YSAStringSet& folders,
                                       const YSAStringSet& keywords = {}, const std::string& content = "")
{
    YDKPtr<YSAGalleryItem> item;
    item.Attach(new YSAGalleryItem(type, nullptr, nullptr, false, false));
    item->SetName(name);
    yoreltest::WriteFile(Narrow(item->GetContentPath()), content.empty() ? "content of " + Narrow(name) : content);
    yoreltest::WriteFile(Narrow(item->GetStorageFolder() + item->GetPreviewFile()), "preview of " + Narrow(name));
    item->ComputeSignature();
    item->UpdateSortKey();
    item->SetFolders(folders);
    item->SetKeywords(keywords);
    return item;
}

// The store's items in order as "name@folders" texts.
inline std::vector<std::string> Names(const YSAGalleryItemList& items)
{
    std::vector<std::string> names;
    for (const YDKPtr<YSAGalleryItem>& item : items)
        names.push_back(Narrow(item->GetName()));
    return names;
}

} // namespace gallerytest
