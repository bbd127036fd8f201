// The recovery manager with a 300 ms interval: copies follow changes, saves
// and closes; the restore offers only the copies of ended instances, imports
// them in name order or sets them aside; a killed program's copies survive
// and load. Every wait is on a condition, with the GTK thread (this test's
// main thread) serving the worker's snapshot requests meanwhile.
#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "DocumentManagerStub.h"
#include "DocumentTestSupport.h"
#include "FileTestHelpers.h"
#include "ProcessPeer.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YDKXMLUtils.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMDocumentFiles.h"
#include "YOMDocumentManager.h"
#include "YOMDocumentManagerImpl.h"
#include "recovery/YSARecoveryManager.h"

namespace
{
using yoreltest::ReadFile;
using yoreltest::WriteFile;

// The default interval is 600000 ms, ten minutes. At 300 ms several passes fit well inside the 60
// s that WaitFor allows.
constexpr uint32_t kInterval = 300;

// Serves the main loop until the condition holds; false after 60 s.
bool WaitFor(const std::function<bool()>& condition)
{
    // The steady clock does not follow changes of the system time, so the limit holds even when
    // the date is set meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // The iteration must not block: a condition such as a new file or a higher pass count
        // comes true on the worker, with no event to wake the main loop. It must still be served,
        // because the worker's snapshot hop runs on this thread and a plain sleep would stall the
        // pass being waited for. With nothing pending, 2 ms of sleep keeps the loop from spinning.
        if (!g_main_context_iteration(nullptr, FALSE))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// lstat looks at the entry itself, so a symbolic link counts as existing even when its target does
// not.
bool Exists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// Returns 0 for a missing file. A save that replaces the file gives the path another inode, so two
// equal readings with passes in between mean that no copy was written.
ino_t Inode(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Lists the entries that end in the tail and are longer than it, so a file named just ".irf" is
// left out, while an empty tail lists everything, "." and ".." included. A folder that cannot be
// opened gives an empty list, the same as one without a match.
std::vector<std::string> Names(const std::string& folder, const std::string& tail)
{
    std::vector<std::string> names;
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr)
        return names;
    while (struct dirent* entry = ::readdir(listing))
    {
        const std::string name = entry->d_name;
        if (name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
            names.push_back(name);
    }
    ::closedir(listing);
    // readdir promises no order; sorted names can be compared with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Text that does not compress: hexadecimal digits of a fixed sequence.
std::wstring NoiseText(size_t length)
{
    std::wstring text(length, L'0');
    // The fixed start value makes each call return the same text for the same length, in this
    // process and in the child copies of the program.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (wchar_t& c : text)
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // Shifting by 59 leaves the top five bits of the state and the mask keeps four of them;
        // the high bits of such a generator repeat far later than the low ones. Each character
        // carries about 4 random bits, so 400000 of them still need some 200000 bytes after
        // compression.
        c = L"0123456789abcdef"[(state >> 59) & 15];
    }
    return text;
}

// A document manager with a name and flags that records its imports and
// loads each through the ink serializer; a file that does not load fails.
class RecordingManager final : public canvastest::StubDocumentManager
{
public:
    explicit RecordingManager(const wchar_t* name, uint32_t flags = YOM_DM_RECOVERY) : m_name(name), m_flags(flags) {}
    // The count is kept but nothing is deleted at 0: the tests hold these managers on the stack,
    // where a delete would be wrong.
    int32_t Retain() override { return ++m_count; }
    int32_t Release() override { return --m_count; }
    YOSBOOL QueryInterface(const YOSIID&, void** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL GetName(YOSString** out) override { return g_oObjectFactory->CreateString(m_name.c_str(), out); }
    uint32_t GetFlags() override { return m_flags; }
    YOSBOOL Import(const wchar_t* path, uint32_t kind) override
    {
        const std::string file = YDKToUTF8(path);
        // Keeps the part after the last slash. Without a slash rfind gives npos, npos + 1 wraps to
        // 0 and the whole text is kept.
        imports.push_back(file.substr(file.rfind('/') + 1));
        kinds.push_back(kind);
        YDKPtr<YOMObject> loaded;
        // The two results run opposite ways: LoadDocumentFile reports success with 0, Import with
        // 1. Name and kind are recorded before this point, so a file that fails to load shows up
        // in imports but not in documents, and the indices of the two lists can differ.
        if (LoadDocumentFile(path, nullptr, nullptr, &loaded) != 0 || loaded.IsNull())
            return 0;
        documents.push_back(loaded);
        return 1;
    }

    std::vector<std::string> imports;
    std::vector<uint32_t> kinds;
    std::vector<YDKPtr<YOMObject>> documents;

private:
    std::wstring m_name;
    uint32_t m_flags;
    int32_t m_count = 1;
};

// Owns one recovery manager per test in m_recovery and builds the small lessons the tests save and
// compare. A lesson is recognised by the NAME of its first page, which Lesson sets, Rename changes
// and PageName reads back.
class RecoveryTest : public doctest::DocumentTest
{
protected:
    ~RecoveryTest() override
    {
        // This gives up the reference the constructor began with. A test that has released its
        // manager earlier sets the pointer to null, or the manager would be released twice.
        if (m_recovery != nullptr)
            m_recovery->Release();
        // The process-wide slot retains what it is given, so after YSASetRecoveryManager the last
        // reference goes here. Without it the next test would find this test's manager still in
        // place.
        YSASetRecoveryManager(nullptr);
    }

    YSARecoveryManager* Start(uint32_t interval = kInterval)
    {
        m_recovery = new YSARecoveryManager(interval);
        EXPECT_TRUE(m_recovery->IsEnabled());
        return m_recovery;
    }
    YDKPtr<YOMDocument> Lesson(const wchar_t* name)
    {
        YDKPtr<YOMPage> page = Page({Rect().Get()}, name);
        return Document({page.Get()});
    }
    // The metadata change raises the document's change count, which is what makes a later pass
    // write a new copy. It does not touch the modified flag; the tests report that through
    // CloseDocument.
    static void Rename(YOMDocument* document, const wchar_t* name)
    {
        YDKPtr<YOMObject> page;
        document->GetChild(0, &page);
        page->SetMetadata(L"NAME", String(name), 0);
    }
    static std::wstring PageName(YOMObject* document)
    {
        YDKPtr<YOMObject> page;
        YDKPtr<YOSObject> value;
        YDKPtr<YOSString> text;
        // A missing page, a missing NAME or a value that is no string ends in "(none)", so the
        // comparison in the test fails with a readable text instead of using a null pointer.
        if (!document->GetChild(0, &page) || !page->GetMetadata(L"NAME", &value) ||
            !value->QueryInterface(IID_YOSString, text.Receive()))
            return L"(none)";
        return text->GetBuffer();
    }
    static std::wstring IdText(YOMObject* object)
    {
        YDKPtr<YOSString> text;
        return object->GetIdText(&text) && !text.IsNull() ? text->GetBuffer() : L"";
    }
    YDKPtr<YOMObject> Load(const std::string& path)
    {
        YDKPtr<YOMObject> loaded;
        // A failed load is recorded but does not end the test; callers check the result for null
        // before they use it.
        EXPECT_EQ(LoadDocumentFile(YDKFromUTF8(path.c_str()).c_str(), nullptr, nullptr, &loaded), 0u) << path;
        return loaded;
    }
    bool WaitPasses(uint64_t count)
    {
        // Counts from the passes completed now. A pass already under way counts too: at 5
        // completed, WaitPasses(2) waits for 7, where pass 6 may have begun before the call but
        // pass 7 began after it. Tests that need one whole pass after a change therefore ask for
        // two.
        const uint64_t target = m_recovery->GetPassCount() + count;
        return WaitFor([&] { return m_recovery->GetPassCount() >= target; });
    }
    // A copy of a dead instance, written as the worker writes it.
    std::string Fabricate(const std::string& name, const wchar_t* pageName)
    {
        // The document is temporary; what matters is the file name, from which a restore takes
        // manager and instance. Any instance can thus be imitated without a process behind it.
        YDKPtr<YOMDocument> document = Lesson(pageName);
        YDKPtr<YOMSerializer> ink;
        YOMGlobals().serializerManager->FindSerializer(L"ink", &ink);
        const std::string path = m_recovery->GetFolder() + "/" + name;
        EXPECT_EQ(SaveDocumentToPath(ink, List({static_cast<YOMObject*>(document.Get())}),
                                     YDKFromUTF8(path.c_str()).c_str(), 0, 0, nullptr, nullptr),
                  0u);
        return path;
    }

    YSARecoveryManager* m_recovery = nullptr;
};

// Follows one document through its whole life: modified, copied, saved, changed again, removed and
// added anew, with a second, unmodified document beside it as the control.
TEST_F(RecoveryTest, CopiesFollowChangesSavesAndAutoRecovery)
{
    Start();
    RecordingManager manager(L"Notebook");
    YDKPtr<YOMDocument> changed = Lesson(L"first");
    YDKPtr<YOMDocument> untouched = Lesson(L"other");
    YDKPtr<YOMObject> firstPage;
    changed->GetChild(0, &firstPage);
    // Made on first request: it must stand before the copy is taken.
    const std::wstring pageIdText = IdText(firstPage);
    ASSERT_FALSE(pageIdText.empty());
    m_recovery->AddDocument(&manager, changed);
    m_recovery->AddDocument(&manager, untouched);
    m_recovery->Enable(0);
    ASSERT_TRUE(m_recovery->IsRunning());

    const std::string path = m_recovery->GetRecoveryFilePath(&manager, changed);
    char expected[128];
    // The name is built from the manager's sanitised name, the process and the document id, each
    // number as eight hexadecimal digits. Process 0x1234 with start time 0xabcdef and document 5
    // would give ink_notebook_0x00001234-00abcdef_0x00000005.irf.
    std::snprintf(expected, sizeof expected, "ink_notebook_0x%08x-%08x_0x%08x.irf", unsigned(::getpid()),
                  YSARecoveryManager::ProcessStartTime(::getpid()), changed->GetId());
    EXPECT_EQ(path, m_recovery->GetFolder() + "/" + expected);
    EXPECT_EQ(m_recovery->GetFolder(), std::string(std::getenv("HOME")) + "/.yorel/tmp/yorelRecovery");
    struct stat folder;
    ASSERT_EQ(::stat(m_recovery->GetFolder().c_str(), &folder), 0);
    // The mask keeps the permission bits: the folder is open to its owner and closed to group and
    // others.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    const uint64_t before = changed->GetChangeCount();
    Rename(changed, L"second");
    EXPECT_NE(changed->GetChangeCount(), before);
    // Despite its name the call does not end the entry: it passes on the modified flag. The same
    // entry is saved, changed and copied again below until RemoveDocument takes it out.
    m_recovery->CloseDocument(changed, true);
    ASSERT_TRUE(WaitFor([&] { return Exists(path); }));
    {
        YDKPtr<YOMObject> loaded = Load(path);
        ASSERT_FALSE(loaded.IsNull());
        EXPECT_EQ(PageName(loaded), L"second");
        YDKPtr<YOMObject> page;
        loaded->GetChild(0, &page);
        // The page keeps its id through save and load, so the copy holds the same page and not a
        // new one with equal content.
        EXPECT_EQ(IdText(page), pageIdText);
    }
    // Unchanged since the copy: no new write (the atomic save would make a
    // new file).
    const ino_t written = Inode(path);
    ASSERT_TRUE(WaitPasses(2));
    EXPECT_EQ(Inode(path), written);
    // This document was added but never reported as modified, so the same passes write nothing for
    // it.
    EXPECT_FALSE(Exists(m_recovery->GetRecoveryFilePath(&manager, untouched)));

    // Saved: removed at the next pass; changed again: written again.
    m_recovery->CloseDocument(changed, false);
    ASSERT_TRUE(WaitFor([&] { return !Exists(path); }));
    Rename(changed, L"third");
    m_recovery->CloseDocument(changed, true);
    ASSERT_TRUE(WaitFor([&] { return Exists(path); }));
    EXPECT_EQ(PageName(Load(path)), L"third");

    // Closed: its copy goes with the entry.
    m_recovery->RemoveDocument(changed);
    ASSERT_TRUE(WaitFor([&] { return !Exists(path); }));

    // Auto recovery off (the stop): every copy goes at once.
    m_recovery->AddDocument(&manager, changed);
    m_recovery->CloseDocument(changed, true);
    ASSERT_TRUE(WaitFor([&] { return Exists(path); }));
    // The checks that follow do not wait, so the call must return after the worker's last pass has
    // removed the copies, not merely after asking it to stop.
    m_recovery->Enable(1);
    EXPECT_FALSE(m_recovery->IsRunning());
    EXPECT_TRUE(Names(m_recovery->GetFolder(), ".irf").empty());

    // A clean end leaves neither copies nor the id file.
    const std::string folderPath = m_recovery->GetFolder();
    // The id file outlasts the worker: it belongs to the instance and goes with the release below,
    // not with Enable(1).
    EXPECT_EQ(Names(folderPath, ".rid").size(), 1u);
    m_recovery->Release();
    m_recovery = nullptr;
    EXPECT_TRUE(Names(folderPath, ".rid").empty());
    EXPECT_TRUE(Names(folderPath, ".irf").empty());
}

TEST_F(RecoveryTest, EntriesAddedTwiceAndNamesAsTables)
{
    Start();
    RecordingManager manager(L"Notebook");
    YDKPtr<YOMDocument> document = Lesson(L"a");
    m_recovery->AddDocument(&manager, document);
    m_recovery->CloseDocument(document, true);
    // Added again: one entry, unmodified, so no copy.
    m_recovery->AddDocument(&manager, document);
    m_recovery->Enable(0);
    // Two passes, so that at least one of them ran from start to end with the entry in place; an
    // empty folder after a shorter wait would prove nothing.
    ASSERT_TRUE(WaitPasses(2));
    EXPECT_TRUE(Names(m_recovery->GetFolder(), ".irf").empty());

    const struct
    {
        const wchar_t* name;
        const wchar_t* sanitised;
    } names[] = {{L"Lesson Plan 2", L"lesson_plan_2"}, {L"A--B", L"a__b"}, {L"A_-B", L"a_b"}, {L"-AB", L"ab"},
                 {L"", L""}};
    for (const auto& row : names)
        EXPECT_EQ(YSARecoveryManager::SanitizeName(row.name), row.sanitised) << YDKToUTF8(row.name);

    const struct
    {
        const char* file;
        // The name is read from its end, so underscores inside the manager's name do no harm: in
        // the second row the last two enclose 0x00001234. The third row yields "../../etc", which
        // is no instance name and gives an empty text, so no path is formed from it. The last two
        // rows have fewer than two underscores.
        const char* instance;
    } files[] = {{"ink_notebook_0x00001234-00abcdef_0x00000005.irf", "0x00001234-00abcdef"},
                 {"ink_lesson_plan_2_0x00001234_0x00000005.irf", "0x00001234"},
                 {"ink_x_../../etc_0x5.irf", ""},
                 {"_nothing.irf", ""},
                 {"ink.irf", ""}};
    for (const auto& row : files)
        EXPECT_EQ(YSARecoveryManager::InstanceOfFile(row.file), row.instance) << row.file;

    const struct
    {
        const wchar_t* path;
        // What counts is the extension of the last path component: "/tmp/irf" has no dot, and in
        // "/x.irf/a" the dot belongs to the folder. A null path is allowed and is no recovery
        // file.
        bool recovery;
    } paths[] = {{L"/tmp/a.irf", true}, {L"/tmp/A.IRF", true}, {L"/tmp/a.ink", false},
                 {L"/tmp/irf", false},  {L"/x.irf/a", false},  {nullptr, false}};
    for (const auto& row : paths)
        EXPECT_EQ(IsRecoveryFile(row.path), row.recovery) << (row.path ? YDKToUTF8(row.path) : "(null)");
}

TEST_F(RecoveryTest, RestoreOffersEndedInstancesOnlyAndImportsInNameOrder)
{
    // No lsof to lean on.
    ::setenv("PATH", "", 1);
    Start();
    const std::string folder = m_recovery->GetFolder();
    // No id file is made for this instance, so nothing holds a lock in its name and its copies
    // count as left behind.
    const std::string dead = "0x00000001-00000002";
    // The running test's pid with another start time: a crashed instance.
    char reused[40];
    // The pid belongs to a running process, this one, but the start time is one higher. A pid
    // alone must not mark an instance as running, since the system gives numbers out again.
    std::snprintf(reused, sizeof reused, "0x%08x-%08x", unsigned(::getpid()),
                  YSARecoveryManager::ProcessStartTime(::getpid()) + 1);
    Fabricate("ink_notebook_" + dead + "_0x00000002.irf", L"two");
    Fabricate("ink_notebook_" + dead + "_0x00000001.irf", L"one");
    Fabricate("ink_notebook_" + std::string(reused) + "_0x00000003.irf", L"three");
    // An id file that nobody has locked, as a crash leaves it; the restore is expected to delete
    // it.
    WriteFile(folder + "/id_" + std::string(reused) + ".rid", "");
    // A backup left by an older build's unfinished write: its main file
    // may be half written and goes; the backup is offered.
    Fabricate("_ink_notebook_" + dead + "_0x00000007.irf", L"backup");
    WriteFile(folder + "/ink_notebook_" + dead + "_0x00000007.irf", "PK half");
    // Not a zip: fails its import, the others still import.
    WriteFile(folder + "/ink_notebook_" + dead + "_0x00000004.irf", "not a lesson");
    // A running instance (its id file locked) and another manager's copy.
    const std::string live = "0x7fffffff-00000001";
    Fabricate("ink_notebook_" + live + "_0x00000009.irf", L"live");
    // The pid in this name is above the highest number Linux gives out, so the lock alone can mark
    // the instance as running. A flock belongs to the open file description, so a second open of
    // the file is refused the lock even within this process. The descriptor must stay open until
    // the last restore below.
    const int held = ::open((folder + "/id_" + live + ".rid").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    Fabricate("ink_sorter_" + dead + "_0x00000001.irf", L"sorter");
    // The running process's own copy.
    RecordingManager own(L"Notebook");
    YDKPtr<YOMDocument> document = Lesson(L"mine");
    m_recovery->AddDocument(&own, document);
    m_recovery->CloseDocument(document, true);
    m_recovery->Enable(0);
    const std::string mine = m_recovery->GetRecoveryFilePath(&own, document);
    // The own copy has to exist before the restore, or its absence from the offer would prove
    // nothing.
    ASSERT_TRUE(WaitFor([&] { return Exists(mine); }));

    std::vector<std::wstring> asked;
    // Recording the caption of each question shows that one box covers all the copies, not one box
    // per file, and that it carries the manager's name.
    m_recovery->SetPrompt([&](const wchar_t* text, const wchar_t* caption, uint32_t flags) {
        asked.push_back(caption);
        EXPECT_EQ(flags, 12u);
        const wchar_t* resource = YDKGetModuleString(L"STR_RECOVERY");
        EXPECT_TRUE(resource != nullptr && std::wstring(text) == resource) << "the archive's text";
        return 4u;
    });
    RecordingManager manager(L"Notebook");
    RestoreRecoveredDocuments(m_recovery, &manager);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], L"Notebook");
    // Compared as it stands, so the order is checked as well. "_" sorts before "i" in ASCII, which
    // puts the backup first. Of document 7 only the backup appears: the half-written main file has
    // gone and is not offered.
    const std::vector<std::string> offered = {"_ink_notebook_" + dead + "_0x00000007.irf",
                                              "ink_notebook_" + dead + "_0x00000001.irf",
                                              "ink_notebook_" + dead + "_0x00000002.irf",
                                              "ink_notebook_" + dead + "_0x00000004.irf",
                                              "ink_notebook_" + std::string(reused) + "_0x00000003.irf"};
    EXPECT_EQ(manager.imports, offered);
    EXPECT_EQ(manager.kinds, std::vector<uint32_t>(5, YOM_IMPORT_RECOVERY));
    // Five files were tried and number 4 failed, so the documents are backup, one, two and three,
    // and index 3 is "three" although its file was the fifth import.
    ASSERT_EQ(manager.documents.size(), 4u);
    EXPECT_EQ(PageName(manager.documents[0]), L"backup");
    EXPECT_EQ(PageName(manager.documents[1]), L"one");
    EXPECT_EQ(PageName(manager.documents[3]), L"three");
    // Loaded ones are gone; the broken one, the live instance's, the other
    // manager's and our own stay; dead id files go, live ones stay.
    std::vector<std::string> left = {"ink_notebook_" + dead + "_0x00000004.irf",
                                     "ink_notebook_" + live + "_0x00000009.irf", mine.substr(mine.rfind('/') + 1),
                                     "ink_sorter_" + dead + "_0x00000001.irf"};
    // Where the own copy sorts depends on this process's pid, so the expected list is put in order
    // at run time.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(Names(folder, ".irf"), left);
    EXPECT_FALSE(Exists(folder + "/id_" + std::string(reused) + ".rid"));
    EXPECT_TRUE(Exists(folder + "/id_" + live + ".rid"));
    // The two left are the locked one and this instance's own.
    EXPECT_EQ(Names(folder, ".rid").size(), 2u);

    // A contained prefix ("sort" in "sorter") sees the other's files; No
    // sets them aside, and the next restore offers nothing.
    RecordingManager sorter(L"Sort");
    m_recovery->SetPrompt([&](const wchar_t*, const wchar_t* caption, uint32_t) {
        asked.push_back(caption);
        return 8u;
    });
    RestoreRecoveredDocuments(m_recovery, &sorter);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(sorter.imports.empty());
    // Declining moves the file into the subfolder and keeps its name. Restores list the folder
    // above it, so the copy is not offered again but can still be fetched by hand.
    EXPECT_EQ(Names(folder + "/declined", ".irf"),
              (std::vector<std::string>{"ink_sorter_" + dead + "_0x00000001.irf"}));
    RestoreRecoveredDocuments(m_recovery, &sorter);
    EXPECT_EQ(asked.size(), 2u);

    // Declined copies go after 7 days in that folder, not before.
    const std::string declined = folder + "/declined/ink_sorter_" + dead + "_0x00000001.irf";
    // Sets the access and modification times to the given number of days ago and one minute more.
    // age(6) stays a day below the limit; age(7) gives 604860 s against the 604800 s of seven
    // days, just past it.
    const auto age = [&](time_t days) {
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = ::time(nullptr) - days * 24 * 3600 - 60;
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ::utimensat(AT_FDCWD, declined.c_str(), times, 0);
    };
    age(6);
    // Nothing is left to ask about here, yet the clean-up of declined copies must still run: it is
    // part of a restore even without an offer.
    RestoreRecoveredDocuments(m_recovery, &sorter);
    EXPECT_TRUE(Exists(declined));
    age(7);
    RestoreRecoveredDocuments(m_recovery, &sorter);
    EXPECT_FALSE(Exists(declined));
    ::close(held);
}

// The text of STR_RECOVERY in one index of the staged archive; empty when
// missing.
std::wstring ArchiveText(const wchar_t* entry)
{
    YDKPtr<YOSZipFileIO> zip;
    zip.Attach(new YOSZipFileIOImpl());
    YDKPtr<YOSXMLDocument> document;
    YDKPtr<YOSXMLElement> root, table;
    YDKPtr<YOSList> strings;
    // The steps depend on each other from left to right: the document is read from the entry that
    // is open in the zip. The first failure ends the chain with an empty text, which the caller's
    // checks report.
    if (!zip->Open(YDKFromUTF8((yoreltest::StageDir() + "/resources/obj_canvasview.yrf").c_str()).c_str(),
                   YOS_IO_READ) ||
        !zip->OpenEntry(entry) || !g_oXMLFactory->CreateDocument(&document) || !document->Load(zip) ||
        !document->GetDocumentElement(&root))
        return std::wstring();
    table.Attach(YDKGetChildElement(root, L"STRINGTABLE"));
    if (!YDKGetChildElements(table, L"STRING", &strings) || strings.IsNull())
        return std::wstring();
    std::wstring found;
    YOSInterface* item = nullptr;
    // PopHead takes the items out, so the list is empty afterwards. The search does not stop at a
    // match: with the name given twice, the later text would be returned.
    while (strings->PopHead(&item))
    {
        YDKPtr<YOSXMLElement> element;
        element.Attach(static_cast<YOSXMLElement*>(item));
        YDKPtr<YOSString> name, text;
        if (element->GetAttribute(L"NAME", &name) && !name.IsNull() &&
            std::wstring(name->GetBuffer()) == L"STR_RECOVERY" && YDKGetElementText(element, &text) &&
            !text.IsNull())
            found = text->GetBuffer();
    }
    return found;
}

TEST_F(RecoveryTest, TheQuestionIsInEveryIndexOfTheArchive)
{
    const std::wstring english = ArchiveText(L"resource.xml");
    EXPECT_FALSE(english.empty());
    EXPECT_EQ(ArchiveText(L"resource[en_us].xml"), english);
    const std::wstring german = ArchiveText(L"resource[de_de].xml");
    EXPECT_FALSE(german.empty());
    // Comparing the two catches a German index that merely repeats the English text.
    EXPECT_NE(german, english);
}

TEST_F(RecoveryTest, OpenHookRestoresOnlyWithoutARecoveryPath)
{
    Start();
    YSASetRecoveryManager(m_recovery);
    // There must be a copy to offer, or the zero questions counted below would pass for the wrong
    // reason.
    Fabricate("ink_notebook_0x00000001-00000002_0x00000001.irf", L"one");
    int asked = 0;
    m_recovery->SetPrompt([&](const wchar_t*, const wchar_t*, uint32_t) {
        ++asked;
        return 2u;
    });
    RecordingManager other(L"Notebook", 0);
    // With the recovery flag a null path would start a restore; here the flags are 0, so nothing
    // is asked.
    YSARecoveryBeforeOpen(&other, nullptr);
    RecordingManager manager(L"Notebook");
    // The flag is set this time, and the path holds the hook back: its extension counts in upper
    // case too.
    YSARecoveryBeforeOpen(&manager, L"/somewhere/copy.IRF");
    EXPECT_EQ(asked, 0);
    YSARecoveryBeforeOpen(&manager, L"/somewhere/lesson.ink");
    EXPECT_EQ(asked, 1);
}

// Drives the hooks directly with two managers of the same name, one with the recovery flag and one
// without, so that the flag alone accounts for the difference.
TEST_F(RecoveryTest, DocumentManagerHooksTakePartOnlyWithTheRecoveryFlag)
{
    Start();
    YSASetRecoveryManager(m_recovery);
    m_recovery->Enable(0);
    RecordingManager taking(L"Notebook");
    RecordingManager other(L"Notebook", YOM_DM_OPEN);
    YDKPtr<YOMDocument> first = Lesson(L"first");
    YDKPtr<YOMDocument> second = Lesson(L"second");
    YDKPtr<YOMDocument> foreign = Lesson(L"foreign");
    YSARecoveryDocumentChanged(&taking, nullptr, first);
    YSARecoveryModifiedChanged(&taking, first, true);
    YSARecoveryDocumentChanged(&other, nullptr, foreign);
    // Modified like the first document, but its manager lacks the flag. The file counts further
    // down show that no copy of it appears.
    YSARecoveryModifiedChanged(&other, foreign, true);
    const std::string firstPath = m_recovery->GetRecoveryFilePath(&taking, first);
    ASSERT_TRUE(WaitFor([&] { return Exists(firstPath); }));
    // Replaced: the old copy goes, the new document starts unmodified.
    YSARecoveryDocumentChanged(&taking, first, second);
    ASSERT_TRUE(WaitFor([&] { return !Exists(firstPath); }));
    ASSERT_TRUE(WaitPasses(1));
    EXPECT_TRUE(Names(m_recovery->GetFolder(), ".irf").empty());
    YSARecoveryModifiedChanged(&taking, second, true);
    ASSERT_TRUE(WaitFor([&] { return Exists(m_recovery->GetRecoveryFilePath(&taking, second)); }));
    // One file, the copy of the second document: the first was replaced and the foreign one never
    // became an entry.
    EXPECT_EQ(Names(m_recovery->GetFolder(), ".irf").size(), 1u);
    // Without a worker a removed entry goes at once, with no file touched.
    m_recovery->Enable(1);
    YSARecoveryDocumentChanged(&taking, second, nullptr);
    m_recovery->Enable(0);
    ASSERT_TRUE(WaitPasses(1));
    EXPECT_TRUE(Names(m_recovery->GetFolder(), ".irf").empty());
}

// The same path as in the test before, but through the real document manager: SetModified,
// SetDocument and the final Release have to call the hooks themselves.
TEST_F(RecoveryTest, TheDocumentManagerCallsTheHooks)
{
    Start();
    YSASetRecoveryManager(m_recovery);
    m_recovery->Enable(0);
    YOMDocumentManagerImpl* manager = new YOMDocumentManagerImpl(nullptr, L"Notebook", YOM_DM_RECOVERY);
    YDKPtr<YOMDocument> first;
    ASSERT_TRUE(manager->GetDocument(&first));
    const std::string firstPath = m_recovery->GetRecoveryFilePath(manager, first);
    // Its modified flag reaches the entry: a copy; saved: gone.
    manager->SetModified(true);
    ASSERT_TRUE(WaitFor([&] { return Exists(firstPath); }));
    manager->SetModified(false);
    ASSERT_TRUE(WaitFor([&] { return !Exists(firstPath); }));
    // Another document in its place, changed, then the manager goes: so does
    // the copy.
    manager->SetModified(true);
    ASSERT_TRUE(WaitFor([&] { return Exists(firstPath); }));
    YDKPtr<YOMDocument> second = Lesson(L"second");
    manager->SetDocument(second);
    ASSERT_TRUE(WaitFor([&] { return !Exists(firstPath); }));
    // Putting the flag to false first makes the next call a real change, whatever state the
    // replacement left it in, so the second document's entry is told that it is modified.
    manager->SetModified(false);
    manager->SetModified(true);
    // The path is worked out from the manager, so it must be taken before the Release below;
    // afterwards the pointer must not be used.
    const std::string secondPath = m_recovery->GetRecoveryFilePath(manager, second);
    ASSERT_TRUE(WaitFor([&] { return Exists(secondPath); }));
    manager->Release();
    ASSERT_TRUE(WaitFor([&] { return !Exists(secondPath); }));
}

TEST_F(RecoveryTest, AFolderThatIsNotOursSwitchesRecoveryOff)
{
    // The folder's place, learnt from a first instance.
    Start();
    const std::string folder = m_recovery->GetFolder();
    m_recovery->Release();
    m_recovery = nullptr;
    // rmdir works on an empty folder alone, so this also shows that the release left no id file
    // behind.
    ASSERT_EQ(::rmdir(folder.c_str()), 0);
    const std::string elsewhere = std::string(std::getenv("HOME")) + "/elsewhere";
    // The target is a proper folder with owner-only rights, so the link itself, not its
    // permissions, must be what switches recovery off.
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    const std::vector<std::function<void()>> cases = {
        [&] { ASSERT_EQ(::symlink(elsewhere.c_str(), folder.c_str()), 0); },
        [&] { WriteFile(folder, "a file"); },
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        cases[i]();
        // Kept in a local and released in the loop, as m_recovery is already null. The calls up to
        // Release must be harmless on an instance that is off.
        YSARecoveryManager* recovery = new YSARecoveryManager(kInterval);
        EXPECT_FALSE(recovery->IsEnabled()) << i;
        RecordingManager manager(L"Notebook");
        YDKPtr<YOMDocument> document = Lesson(L"a");
        recovery->AddDocument(&manager, document);
        recovery->CloseDocument(document, true);
        recovery->Enable(0);
        EXPECT_FALSE(recovery->IsRunning()) << i;
        recovery->Restore(&manager);
        recovery->Release();
        // In the first case the link leads here, so a file written through it would appear in this
        // folder.
        EXPECT_TRUE(Names(elsewhere, "").size() == 2u) << i << ": only . and ..";
        ::unlink(folder.c_str());
    }
}

TEST_F(RecoveryTest, EditsFromAMainLoopTimerDuringFiftyPasses)
{
    // Under ThreadSanitizer this shows whether the worker ever reaches the
    // live document; here every copy must load and the last change arrive.
    Start(20);
    RecordingManager manager(L"Notebook");
    YDKPtr<YOMDocument> document = Lesson(L"start");
    m_recovery->AddDocument(&manager, document);
    m_recovery->CloseDocument(document, true);
    m_recovery->Enable(0);
    // The counter needs no lock: the timer runs in the main loop that WaitFor serves, on the same
    // thread as the test itself.
    struct Editor
    {
        YOMDocument* document;
        int edits = 0;
    } editor{document.Get()};
    // An edit about every 2 ms against passes 20 ms apart puts changes before, between and after
    // the snapshots. The lambda captures nothing, so that it converts to a plain C callback; its
    // state travels through the data pointer.
    const guint timer = g_timeout_add(
        2,
        [](gpointer data) -> gboolean {
            Editor* e = static_cast<Editor*>(data);
            YDKPtr<YOMObject> page, layer, rect;
            e->document->GetChild(0, &page);
            page->SetMetadata(L"NAME", String((L"edit " + std::to_wstring(++e->edits)).c_str()), 0);
            page->GetChild(0, &layer);
            if (layer->GetChild(0, &rect))
                rect->Offset(1, 1);
            return G_SOURCE_CONTINUE;
        },
        &editor);
    ASSERT_TRUE(WaitPasses(50));
    // Must come before the count is read, so that `last` names the final edit. The timer also
    // holds a pointer to a local and must not outlive it.
    g_source_remove(timer);
    const std::string path = m_recovery->GetRecoveryFilePath(&manager, document);
    const std::wstring last = L"edit " + std::to_wstring(editor.edits);
    // The copy may lag behind by a pass, so it is loaded again and again until it shows the last
    // edit. The fixture's Load would record a failure for each unsuccessful try, hence the direct
    // call.
    ASSERT_TRUE(WaitFor([&] {
        YDKPtr<YOMObject> loaded;
        return LoadDocumentFile(YDKFromUTF8(path.c_str()).c_str(), nullptr, nullptr, &loaded) == 0 &&
               PageName(loaded) == last;
    }));
    EXPECT_GT(editor.edits, 10);
}

TEST_F(RecoveryTest, AFailedWriteKeepsThePreviousCopy)
{
    Start();
    RecordingManager manager(L"Notebook");
    YDKPtr<YOMDocument> document = Lesson(L"small");
    m_recovery->AddDocument(&manager, document);
    m_recovery->CloseDocument(document, true);
    m_recovery->Enable(0);
    const std::string path = m_recovery->GetRecoveryFilePath(&manager, document);
    ASSERT_TRUE(WaitFor([&] { return Exists(path); }));
    const std::string previous = ReadFile(path);

    // Larger than the limit allows: the save fails with EFBIG.
    YDKPtr<YOMObject> page;
    document->GetChild(0, &page);
    // From here until the limit is set the main loop is not served, so the worker cannot take a
    // snapshot of the larger lesson and write it too early. The text needs some 200000 bytes, far
    // above the 4096 that the limit adds.
    page->SetMetadata(L"NOTES", String(NoiseText(400000).c_str()), 0);
    struct rlimit saved;
    ::getrlimit(RLIMIT_FSIZE, &saved);
    struct sigaction ignore = {}, old = {};
    // By default SIGXFSZ ends the process; ignored, it lets the write return the error. It is set
    // before the limit and put back after the limit is lifted, so no write meets the limit with
    // the default action.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &old);
    struct rlimit limit = saved;
    // Only the soft limit is lowered. The hard one stays, which allows the process to raise it
    // again without privileges.
    limit.rlim_cur = previous.size() + 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const uint64_t passes = m_recovery->GetPassCount();
    ASSERT_TRUE(WaitPasses(2));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &old, nullptr);
    EXPECT_GT(m_recovery->GetPassCount(), passes);
    EXPECT_TRUE(ReadFile(path) == previous);
    const std::string folder = m_recovery->GetFolder();
    for (const std::string& name : Names(folder, ".tmp"))
        ADD_FAILURE() << "left behind: " << name;
    // The next pass tries again and succeeds.
    ASSERT_TRUE(WaitFor([&] { return ReadFile(path) != previous; }));
}

// ---- crashes

// A child copy of this program: makes a copy of a changed lesson, says so,
// then waits to be killed. HOME comes from the parent.
TEST(RecoveryPeer, DISABLED_CopyAndWait)
{
    const char* home = std::getenv("RECOVERY_PEER_HOME");
    ASSERT_NE(home, nullptr);
    ::setenv("HOME", home, 1);
    // Borrows the document builders without being a fixture: the using declarations make them
    // public, and TestBody is defined because it is pure virtual in the test base class.
    struct Environment : doctest::DocumentTest
    {
        void TestBody() override {}
        using doctest::DocumentTest::Document;
        using doctest::DocumentTest::Page;
        using doctest::DocumentTest::Rect;
    } environment;
    YSARecoveryManager* recovery = new YSARecoveryManager(kInterval);
    RecordingManager manager(L"Notebook");
    YDKPtr<YOMPage> page = environment.Page({environment.Rect().Get()}, L"crashed");
    YDKPtr<YOMDocument> document = environment.Document({page.Get()});
    const bool big = std::getenv("RECOVERY_PEER_BIG") != nullptr;
    if (big)
        page->SetMetadata(L"NOTES", doctest::DocumentTest::String(NoiseText(2000000).c_str()), 0);
    recovery->AddDocument(&manager, document);
    recovery->CloseDocument(document, true);
    recovery->Enable(0);
    const std::string path = recovery->GetRecoveryFilePath(&manager, document);
    ASSERT_TRUE(WaitFor([&] { return Exists(path); }));
    // The parent waits for this line and cuts the path out after "copied ". It may appear only
    // once the file exists, since the parent can kill the process at any time after it.
    std::printf("copied %s\n", path.c_str());
    // Output to a pipe is buffered in full, so without the flush the parent would not see the
    // line.
    std::fflush(stdout);
    // Changes keep coming, each written at the next pass.
    for (int version = 0;; ++version)
    {
        const std::wstring name = L"v" + std::to_wstring(version);
        page->SetMetadata(L"NAME", doctest::DocumentTest::String(name.c_str()), 0);
        const uint64_t passes = recovery->GetPassCount();
        // Waits for two more passes, from 4 to 6 for instance: the first may have taken its
        // snapshot before the change, the second began after it. "version 0" thus means that
        // version 0 has been written.
        WaitFor([&] { return recovery->GetPassCount() > passes + 1; });
        std::printf("version %d\n", version);
        std::fflush(stdout);
    }
}

class RecoveryCrashTest : public RecoveryTest
{
protected:
    // Starts this same executable again with a filter for the one waiting test. The environment
    // carries the settings, above all the home folder, so that both processes use the same
    // recovery folder.
    std::unique_ptr<yoreltest::ProcessPeer> Peer(bool big = false)
    {
        ::setenv("RECOVERY_PEER_HOME", std::getenv("HOME"), 1);
        // The variable stays set in this process and is inherited by each later child, so the
        // small case has to remove it.
        if (big)
            ::setenv("RECOVERY_PEER_BIG", "1", 1);
        else
            ::unsetenv("RECOVERY_PEER_BIG");
        std::string self(4096, '\0');
        // readlink adds no closing zero and returns the length, so the buffer is cut to that.
        self.resize(::readlink("/proc/self/exe", &self[0], self.size()));
        return std::unique_ptr<yoreltest::ProcessPeer>(new yoreltest::ProcessPeer(
            self.c_str(), {"--gtest_also_run_disabled_tests", "--gtest_filter=RecoveryPeer.DISABLED_CopyAndWait"}));
    }
    static void Kill(yoreltest::ProcessPeer& peer)
    {
        // SIGKILL cannot be caught, so the child removes neither its copies nor its id file.
        // Waiting for the exit matters: the kernel drops the lock when the process ends, and until
        // then the instance still counts as running.
        peer.Signal(SIGKILL);
        peer.WaitExit();
    }
};

TEST_F(RecoveryCrashTest, AKilledProgramsCopyIsOfferedOnce)
{
    std::string copied;
    {
        std::unique_ptr<yoreltest::ProcessPeer> peer = Peer();
        copied = peer->WaitLine("copied ");
        ASSERT_FALSE(copied.empty());
        // 7 is the length of "copied ".
        copied = copied.substr(7);
        // Running: its copy is not offered.
        Start();
        int asked = 0;
        m_recovery->SetPrompt([&](const wchar_t*, const wchar_t*, uint32_t) {
            ++asked;
            return 4u;
        });
        RecordingManager probe(L"Notebook");
        RestoreRecoveredDocuments(m_recovery, &probe);
        // The child still holds the lock on its id file, so its copy is passed over without a
        // question.
        EXPECT_EQ(asked, 0);
        EXPECT_TRUE(Exists(copied));
        Kill(*peer);
    }
    ASSERT_TRUE(Exists(copied));
    std::vector<std::wstring> asked;
    m_recovery->SetPrompt([&](const wchar_t* text, const wchar_t*, uint32_t) {
        asked.push_back(text);
        return 8u;
    });
    RecordingManager manager(L"Notebook");
    RestoreRecoveredDocuments(m_recovery, &manager);
    ASSERT_EQ(asked.size(), 1u);
    // Gone from its first place because the answer moved it aside; the count in the declined
    // folder below shows that it was not deleted.
    EXPECT_FALSE(Exists(copied));
    EXPECT_TRUE(manager.imports.empty());
    // Declined: a third start offers nothing, and the copy still exists.
    RestoreRecoveredDocuments(m_recovery, &manager);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(Names(m_recovery->GetFolder() + "/declined", ".irf").size(), 1u);
    // The one left is this instance's own; the killed child's id file went with the restore.
    EXPECT_TRUE(Names(m_recovery->GetFolder(), ".rid").size() == 1u);
}

TEST_F(RecoveryCrashTest, YesImportsTheKilledProgramsCopy)
{
    std::unique_ptr<yoreltest::ProcessPeer> peer = Peer();
    // By this line version 1 has been through a pass, so the kill meets a copy that was rewritten
    // at least once.
    const std::string line = peer->WaitLine("version 1");
    ASSERT_FALSE(line.empty());
    Kill(*peer);
    Start();
    m_recovery->SetPrompt([](const wchar_t*, const wchar_t*, uint32_t) { return 4u; });
    RecordingManager manager(L"Notebook");
    RestoreRecoveredDocuments(m_recovery, &manager);
    ASSERT_EQ(manager.documents.size(), 1u);
    const std::wstring name = PageName(manager.documents[0]);
    // The child goes on to version 2 straight after the line, so the kill may find that one
    // already written.
    EXPECT_TRUE(name == L"v0" || name == L"v1" || name == L"v2") << YDKToUTF8(name.c_str());
    EXPECT_TRUE(Names(m_recovery->GetFolder(), ".irf").empty());
}

TEST_F(RecoveryCrashTest, KilledDuringWritesLeavesAWholeCopy)
{
    // A kill at a random point of the passes over a 2 MB lesson, again and
    // again for at most 60 s: every copy left loads and holds one version.
    Start();
    // The fixed seed repeats the same delays in each run; where in a write the kill lands still
    // varies with the machine.
    std::mt19937 random(20261218);
    // Up to 1500 ms spans five intervals of 300 ms, so kills fall into waiting, snapshot and
    // writing alike.
    std::uniform_int_distribution<int> delay(0, 1500);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int rounds = 0;
    // The time is checked before each round, so a round that has begun runs to its end even past
    // the deadline.
    for (; rounds < 200 && std::chrono::steady_clock::now() < deadline; ++rounds)
    {
        std::unique_ptr<yoreltest::ProcessPeer> peer = Peer(true);
        std::string copied = peer->WaitLine("copied ");
        ASSERT_FALSE(copied.empty());
        copied = copied.substr(7);
        // Every other round the kill comes after later writes (the copy
        // already holds version 1), not only around the first one.
        if (rounds % 2 == 1)
        {
            ASSERT_FALSE(peer->WaitLine("version 1").empty());
        }
        const int wait = delay(random);
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        Kill(*peer);
        YDKPtr<YOMObject> loaded = Load(copied);
        ASSERT_FALSE(loaded.IsNull()) << "round " << rounds << ", killed after " << wait << " ms";
        const std::wstring name = PageName(loaded);
        // "crashed" is the name in the first copy and "v" begins each later one; anything else
        // would mean a mixed or damaged file.
        EXPECT_TRUE(name == L"crashed" || name.compare(0, 1, L"v") == 0) << YDKToUTF8(name.c_str());
        if (rounds % 2 == 1)
        {
            EXPECT_NE(name, L"crashed") << "the copy went back to an older version";
        }
        ::unlink(copied.c_str());
    }
    // Guards against a run so slow that it ends after a few kills and passes without having tested
    // much.
    EXPECT_GT(rounds, 3);
}
} // namespace
