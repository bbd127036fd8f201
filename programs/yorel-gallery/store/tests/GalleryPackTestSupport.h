// The content-pack and installation tests' shared part: a core of a test
// installation with the content plug-ins and the content repository (its
// global folder open to every user), a store per case with its worker's
// calls served on the hidden message window, the messages the gallery
// showed read from its log, items made of rectangles, and the export and
// import jobs run on the worker as the windows start them.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <sstream>

#include "GalleryContentTestSupport.h"
#include "RecordingLogger.h"
#include "YICContentModel.h"
#include "YOSIO.h"

namespace gallerytest
{
// prepare: a change of the installation before the core starts.
inline yoreltest::WindowSystemServices PackServices(std::function<void(yoreltest::TestInstallation&)> prepare = {})
{
    yoreltest::WindowSystemServices services = ContentServices();
    // The content repository, as the program asks for it.
    services.services.push_back(IID_YICRepositoryManager);
    services.services.push_back(IID_YICKnowledgeBase);
    services.prepare = [prepare](yoreltest::TestInstallation& installation) {
        LeaveShippedContent(installation);
        ::mkdir(installation.GlobalDir().c_str(), 01777);
        ::chmod(installation.GlobalDir().c_str(), 01777);
        if (prepare)
            prepare(installation);
    };
    return services;
}

inline std::string Shell(const std::string& command)
{
    std::string output;
    const int code = YDKRunProcess("/bin/sh", {"sh", "-c", command}, YDK_PROCESS_CAPTURE_OUTPUT, &output);
    EXPECT_EQ(code, 0) << command << "\n" << output;
    return output;
}

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

inline bool Exists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// The entries of a zip as unzip lists them.
inline std::vector<std::string> Entries(const std::string& pack)
{
    std::vector<std::string> lines = Lines(Shell("unzip -Z1 '" + pack + "' 2>/dev/null || true"));
    lines.erase(std::remove(lines.begin(), lines.end(), std::string("Empty zipfile.")), lines.end());
    return lines;
}

// An entry's text as python3's zipfile reads it (the store writes UTF-16).
inline std::string EntryText(const std::string& pack, const std::string& entry)
{
    return Shell("python3 -c \"import sys, zipfile; b = zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]); "
               "print(b.decode('utf-16' if b[:2] in (b'\\xff\\xfe', b'\\xfe\\xff') else 'utf-8'))\" '" +
               pack + "' '" + entry + "'");
}

inline std::string RepositoryDatabase()
{
    return yoreltest::Process().installation->GlobalDir() + "/yorel/content/contentrepository.db";
}

// The repository the gallery hands repository packs to; null when there is
// none.
inline YDKPtr<YICRepository> FirstRepository()
{
    YDKPtr<YICRepositoryManager> manager;
    YDKPtr<YOSList> repositories;
    YOSInterface* first = nullptr;
    YDKPtr<YICRepository> repository;
    if (g_oRoot->GetInterface(IID_YICRepositoryManager, manager.Receive()) && !manager.IsNull() &&
        manager->GetRepositories(&repositories) && !repositories.IsNull() && repositories->GetHead(&first) &&
        first != nullptr)
        first->QueryInterface(IID_YICRepository, repository.Receive());
    return repository;
}

// A pack the build stages for the installation to ship.
inline std::string StagedPack(const char* name)
{
    return yoreltest::StageDir() + "/system/app_gallery/install/" + name;
}

class PackCase : public GalleryCase
{
protected:
    void SetUp() override
    {
        GalleryCase::SetUp();
        m_events = std::make_unique<MessageWindowEvents>();
        Store()->SetViews(m_views.Views(m_events->Manager()));
        m_savedLog = g_oDebug;
        g_oDebug.Attach(&m_log);
        m_home = std::getenv("HOME");
    }
    void TearDown() override
    {
        GalleryCase::TearDown();
        m_events.reset();
        g_oDebug.Detach();
        g_oDebug = m_savedLog;
    }

    // A picture item of its own colour in the folder, saved.
    YDKPtr<YSAGalleryItem> Picture(const std::wstring& name, const std::wstring& folder, uint32_t colour,
                                   const YSAStringSet& keywords = {})
    {
        return Add(Rectangle(10, 10, 90, 60, colour), name, folder, keywords);
    }
    YDKPtr<YSAGalleryItem> Background(const std::wstring& name, const std::wstring& folder, uint32_t colour)
    {
        YDKPtr<YOMPage> page = Page(400, 300, {Rectangle(20, 20, 300, 200, colour)});
        return Add(page, name, folder, {});
    }
    YDKPtr<YSAGalleryItem> Add(YOMObject* object, const std::wstring& name, const std::wstring& folder,
                               const YSAStringSet& keywords)
    {
        YDKPtr<YSAGalleryItem> item;
        EXPECT_TRUE(CreateItemFromObject(object, 0, folder, nullptr, &item));
        if (item.IsNull())
            return item;
        Store()->_EnsureFolderPath(folder);
        item->SetName(name);
        item->SetKeywords(keywords);
        Store()->AddItem(item, true);
        EXPECT_TRUE(item->Save());
        return item;
    }
    static YDKPtr<YSAGalleryItem> FolderItem(const std::wstring& path)
    {
        YSAGalleryItemList all;
        Store()->GetAllItems(all);
        for (const YDKPtr<YSAGalleryItem>& item : all)
        {
            if (item->IsFolder() && *item->GetFolders().begin() == path)
                return item;
        }
        return YDKPtr<YSAGalleryItem>();
    }
    // "type name|folders|keywords" of every content item, sorted.
    static std::vector<std::string> Listing()
    {
        YSAGalleryItemList all;
        Store()->GetAllItems(all);
        std::vector<std::string> lines;
        for (const YDKPtr<YSAGalleryItem>& item : all)
        {
            if (item->IsFolder())
                continue;
            std::string folders;
            for (const std::wstring& folder : item->GetFolders())
                folders += (folders.empty() ? "" : ",") + Narrow(folder);
            std::string keywords;
            for (const std::wstring& keyword : item->GetKeywords())
                keywords += (keywords.empty() ? "" : ",") + Narrow(keyword);
            lines.push_back(std::to_string(item->GetType()) + " " + Narrow(item->GetName()) + "|" + folders + "|" +
                            keywords);
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    static std::vector<std::string> FolderPaths()
    {
        YSAGalleryItemList all;
        Store()->GetAllItems(all);
        std::vector<std::string> paths;
        for (const YDKPtr<YSAGalleryItem>& item : all)
        {
            if (item->IsFolder() && !item->IsFixed())
                paths.push_back(Narrow(*item->GetFolders().begin()));
        }
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    // Runs the job on the worker until its end has been shown; its result.
    uint32_t RunJob(std::function<uint32_t(void*)> job, void* argument)
    {
        std::atomic<uint32_t> result{99};
        Store()->_SetWork([&result, job](void* a) { return result = job(a); }, argument);
        EXPECT_TRUE(Store()->_StartWorker(L"Working"));
        EXPECT_TRUE(yoreltest::PumpUntil([] { return !Store()->IsWorking(); }, std::chrono::seconds(120)));
        return result;
    }
    bool Export(const YSAGalleryItemList& items, const std::wstring& base, const std::string& pack)
    {
        return RunJob([](void* a) { return Store()->_ExportContentFiles(a); },
                      new YSA_GALLERY_EXPORT{YDKFromUTF8(pack.c_str()), base, items}) == 1;
    }
    bool Import(const std::vector<std::string>& packs, bool install = false)
    {
        YSA_GALLERY_IMPORT* request = new YSA_GALLERY_IMPORT{install, {}};
        for (const std::string& pack : packs)
            request->files.push_back(YDKFromUTF8(pack.c_str()));
        return RunJob([](void* a) { return Store()->_ImportContentFiles(a); }, request) == 1;
    }
    // The messages the gallery showed the user.
    size_t Shown(const std::wstring& text) { return m_log.Count(L"The gallery shows: " + text); }
    // A lesson of one page holding a rectangle of the colour.
    void Lesson(const std::string& path, uint32_t colour)
    {
        YDKPtr<YOMDocument> document = Document({Page(300, 200, {Rectangle(10, 10, 120, 80, colour)})});
        ASSERT_EQ(SaveObjectAsInk(YDKFromUTF8(path.c_str()).c_str(), 0, document), 0u) << path;
    }

    RecordingViews m_views;
    std::unique_ptr<MessageWindowEvents> m_events;
    yoreltest::RecordingLogger m_log;
    YDKPtr<YOSDebug> m_savedLog;
    std::string m_home;
};

const std::wstring kInvalidFile = L"The gallery cannot read this file.";
const std::wstring kInvalidVersion = L"This content pack comes from a newer gallery and cannot be imported.";
} // namespace gallerytest
