// The local repository: its life cycle, its content folders and their
// checks, imports through it, and the knowledge-base and asset queries over
// packs written into its file.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <sstream>
#include <thread>

#include "ContentImportSupport.h"
#include "ContentRepositorySupport.h"
#include "YICContentFolders.h"
#include "yom/YOMObjectModel.h"

namespace contenttest
{
namespace
{
// Open and Close return 0 for success, also when there is nothing to do.
TEST_F(LocalRepositoryTest, OpenAndCloseKeepOneConnection)
{
    MakeDefault();
    EXPECT_FALSE(Exists(DefaultPath())) << "nothing touches the file before its first use";
    EXPECT_FALSE(m_repository->IsOpen());
    EXPECT_EQ(m_repository->Close(), 0) << "closing a closed repository does nothing";
    EXPECT_EQ(m_repository->Open(), 0);
    EXPECT_TRUE(m_repository->IsOpen());
    struct stat info = {};
    // lstat does not follow links, so the mode checked is that of the file itself. With 0644 other
    // users can read the repository but not write to it.
    ASSERT_EQ(::lstat(DefaultPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    EXPECT_EQ(m_repository->Open(), 0) << "a second open keeps the first";
    EXPECT_TRUE(m_repository->IsOpen());
    // One Close is enough after two calls of Open, so opens are not counted.
    EXPECT_EQ(m_repository->Close(), 0);
    EXPECT_FALSE(m_repository->IsOpen());

    YDKPtr<YOSString> name;
    ASSERT_TRUE(m_repository->GetName(&name));
    EXPECT_EQ(Narrow(name->GetBuffer()), DefaultPath());
    EXPECT_EQ(m_repository->GetType(), 0);

    // Export answers false and logs one record, whatever the arguments.
    EXPECT_FALSE(m_repository->ExportContentPack(1, 2, 3));
    EXPECT_EQ(Logged(L"Method not implemented"), 1u);
}

TEST_F(LocalRepositoryTest, ViewsOfOneObject)
{
    MakeDefault();
    // A plain pointer to the object that m_repository owns; it is the address that the views are
    // compared with below.
    YICRepository* repository = m_repository.Get();
    YDKPtr<YOSInterface> any;
    EXPECT_FALSE(repository->QueryInterface(IID_YOSInterface, any.Receive())) << "only the three views answer";
    EXPECT_TRUE(any.IsNull());
    EXPECT_FALSE(repository->QueryInterface(IID_YICItem, any.Receive()));
    YDKPtr<YICKnowledgeBase> knowledge;
    ASSERT_TRUE(repository->QueryInterface(IID_YICKnowledgeBase, knowledge.Receive()));
    YDKPtr<YICRepository> back;
    ASSERT_TRUE(knowledge->GetRepository(&back));
    // The comparison is made between YICRepository pointers. Views of one object may have
    // different addresses, so a knowledge base or asset base has to be turned back into a
    // repository first.
    EXPECT_EQ(back.Get(), repository);
    YDKPtr<YICAssetBase> assets;
    ASSERT_TRUE(repository->QueryInterface(IID_YICAssetBase, assets.Receive()));
    ASSERT_TRUE(assets->GetRepository(&back));
    EXPECT_EQ(back.Get(), repository);
    YDKPtr<YICRepository> same;
    ASSERT_TRUE(assets.Get()->QueryInterface(IID_YICRepository, same.Receive()));
    EXPECT_EQ(same.Get(), repository);
    YDKPtr<YOMObject> object;
    // A null asset is answered with false.
    EXPECT_FALSE(assets->LoadAssetObject(nullptr, &object));
}

TEST_F(LocalRepositoryTest, FoldersAreFoundAgainAndUsedForEveryPath)
{
    MakeDefault();
    // MakeDefault has made the whole chain by now. With 0755 just the owner can add or replace
    // entries in these folders.
    for (const std::string& folder : {m_global + "/yorel", Content(), AssetFolder()})
    {
        struct stat info = {};
        ASSERT_EQ(::lstat(folder.c_str(), &info), 0) << folder;
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        // The wider mask 07777 also catches set-ID and sticky bits, which 0777 would let pass.
        EXPECT_EQ(info.st_mode & 07777, 0755u) << folder;
    }
    YDKString again;
    // Folders that exist already must be accepted and lead to the same path as the first time.
    ASSERT_TRUE(YICDefaultRepositoryPath(again)) << "a second start finds the folders";
    EXPECT_EQ(Narrow(again), DefaultPath());

    // A repository elsewhere still keeps its asset files in the global folder.
    const std::string elsewhere = Home() + "/elsewhere-" + std::to_string(::getpid()) + ".db";
    YICLocalRepositoryFactoryImpl factory;
    YDKPtr<YICRepository> other;
    ASSERT_TRUE(factory.OpenRepository(Wide(elsewhere).c_str(), &other));
    // The asset folder does not depend on where the database file is: this one is in the home
    // folder, yet the result equals that of the default repository.
    EXPECT_EQ(Narrow(static_cast<YICLocalRepositoryImpl*>(other.Get())->GetAssetFolder()), AssetFolder());
    EXPECT_EQ(factory.GetType(), 65);
    YDKPtr<YOSString> name;
    ASSERT_TRUE(factory.GetName(&name));
    EXPECT_EQ(TextOf(name), L"Local Repository for Yorel Content Model");
    // The repository is let go before its file is unlinked.
    other.Release();
    ::unlink(elsewhere.c_str());
}

TEST_F(LocalRepositoryTest, WithoutTheContentFoldersImportsAreRefused)
{
    // No module has made yorel/content yet.
    const std::string elsewhere = Home() + "/early-" + std::to_string(::getpid()) + ".db";
    // Built directly instead of through MakeDefault, which would make the folders whose absence is
    // tested here.
    m_repository.Attach(new YICLocalRepositoryImpl(Wide(elsewhere).c_str()));
    EXPECT_TRUE(m_repository->GetAssetFolder().IsEmpty());
    EXPECT_FALSE(Exists(m_global + "/yorel")) << "the repository makes no folder of the chain";
    EXPECT_EQ(m_repository->Open(), 0) << "a missing chain is no danger";
    m_repository->Close();
    // The zip does not exist either, so the result alone would not tell the reason. The log check
    // that follows shows that the import stopped at the asset folder.
    EXPECT_FALSE(m_repository->ImportContentPack(Wide(elsewhere + ".zip").c_str(), nullptr));
    EXPECT_EQ(Logged(L"Failed to find the asset folder"), 1u) << "no data file may land below /";
    EXPECT_EQ(Logged(L"Unsafe content folder"), 0u);
    m_repository.Release();
    ::unlink(elsewhere.c_str());
}

// Each way another user could plant something in the shared folder.
TEST_F(LocalRepositoryTest, UnsafeFoldersAreRefused)
{
    struct Case
    {
        const char* what;
        // A plain function pointer, so the lambdas cannot capture anything and get both paths as
        // arguments.
        void (*plant)(const std::string& global, const std::string& decoy);
        bool rootOnly;
        // A folder of the chain, not only the file, fails.
        bool folder;
    };
    // Each case has a single thing wrong. The decoy behind the link has a proper content folder,
    // so the link itself must cause the refusal. The writable folder gets its mode from chmod,
    // because the umask would take bits away from the mode given to mkdir.
    const Case cases[] = {
        {"yorel is a link to another folder",
         [](const std::string& global, const std::string& decoy) {
             ::mkdir((decoy + "/content").c_str(), 0755);
             ::symlink(decoy.c_str(), (global + "/yorel").c_str());
         },
         false, true},
        {"content is writable by others",
         [](const std::string& global, const std::string&) {
             ::mkdir((global + "/yorel").c_str(), 0755);
             ::mkdir((global + "/yorel/content").c_str(), 0755);
             ::chmod((global + "/yorel/content").c_str(), 0777);
         },
         false, true},
        {"the database belongs to another user",
         [](const std::string& global, const std::string&) {
             ::mkdir((global + "/yorel").c_str(), 0755);
             ::mkdir((global + "/yorel/content").c_str(), 0755);
             const std::string file = global + "/yorel/content/contentrepository.db";
             yoreltest::WriteFile(file, "");
             if (::chown(file.c_str(), 4321, 4321) != 0)
                 ADD_FAILURE() << "chown";
         },
         true, false},
    };
    for (const Case& c : cases)
    {
        // Giving a file to another user needs root. Without it this case is passed over and the
        // others still run.
        if (c.rootOnly && ::geteuid() != 0)
            continue;
        // Clears what the previous case planted. If yorel is a link, rm removes the link and
        // leaves its target, which is why the decoy is removed separately.
        RunTool("rm -rf " + Quoted(m_global + "/yorel"));
        const std::string decoy = Home() + "/decoy-" + std::to_string(::getpid());
        RunTool("rm -rf " + Quoted(decoy));
        ::mkdir(decoy.c_str(), 0755);
        c.plant(m_global, decoy);
        m_log.Clear();
        // Built after the planting, so that every check of this object meets the planted state.
        m_repository.Attach(new YICLocalRepositoryImpl(Wide(DefaultPath()).c_str()));
        // With a bad folder there is no asset folder at all. With a bad database file the folders
        // are in order, so the asset folder is still found.
        EXPECT_EQ(m_repository->GetAssetFolder().IsEmpty(), c.folder) << c.what;
        EXPECT_EQ(m_repository->Open(), 1) << c.what;
        YDKPtr<YOSList> subjects;
        EXPECT_FALSE(Knowledge()->GetSubjects(L"en_us", 0, 0, &subjects)) << c.what;
        EXPECT_FALSE(m_repository->ImportContentPack(Wide(decoy + "/none.zip").c_str(), nullptr)) << c.what;
        // One record each from Open, GetSubjects and ImportContentPack. The log was cleared for
        // this case, and the path check below comes after the count.
        EXPECT_EQ(Logged(L"Unsafe content folder"), 3u) << c.what;
        YDKString path;
        // Either half may refuse: the path lookup when a folder is bad, or the file check when the
        // folders are fine but the database has another owner.
        EXPECT_FALSE(YICDefaultRepositoryPath(path) && YICIsSafeDatabaseFile(path)) << c.what;
        EXPECT_FALSE(Exists(decoy + "/content/assets")) << c.what << ": nothing made through a link";
        m_repository.Release();
        RunTool("rm -rf " + Quoted(decoy));
    }
}

TEST_F(RepositoryImportTest, ImportKeepsTheOpenState)
{
    MakeDefault();
    const std::string pack = Pack("minimal");
    // Imported while closed: the import manages its own connection and leaves the repository
    // closed again.
    EXPECT_TRUE(m_repository->ImportContentPack(Wide(pack).c_str(), nullptr));
    EXPECT_FALSE(m_repository->IsOpen());
    YDKPtr<YOSList> subjects;
    // Queries work without a call of Open before them.
    ASSERT_TRUE(Knowledge()->GetSubjects(L"en_us", 0, 0, &subjects));
    EXPECT_EQ(Strings(subjects), std::vector<std::wstring>{L"SCIENCE"});

    ASSERT_EQ(m_repository->Open(), 0);
    EXPECT_TRUE(m_repository->ImportContentPack(Wide(Pack("pack_a_1")).c_str(), nullptr));
    EXPECT_TRUE(m_repository->IsOpen()) << "open again afterwards";
    ASSERT_TRUE(Knowledge()->GetSubjects(L"en_us", 0, 0, &subjects));
    // Sorted because the order of the subjects is not what is tested. "minimal" brought SCIENCE,
    // and MUSIC_AND_ARTS came with pack_a_1.
    EXPECT_EQ(Sorted(Strings(subjects)), (std::vector<std::wstring>{L"MUSIC_AND_ARTS", L"SCIENCE"}))
        << "the new connection sees the second pack";
    ::unlink(pack.c_str());
}

// Every user reads the machine-wide repository; only its owner imports.
TEST_F(RepositoryImportTest, ASecondUserReadsRootsRepositoryAndCannotImport)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "switching user needs root";
    MakeDefault();
    ASSERT_TRUE(m_repository->ImportContentPack(Wide(Pack("minimal")).c_str(), nullptr));
    m_repository.Release();
    // Turns the database into text, so that its content before and after the other user's attempt
    // can be compared.
    auto dump = [this] { return RunTool(PackTool() + " dump " + Quoted(DefaultPath())).output; };
    const std::string before = dump();

    // The temporary folders above the installation are root's own (0700):
    // let the other user pass through them for the test's time.
    std::vector<std::pair<std::string, mode_t>> opened;
    // Walks up from the installation folder and ends before "/": "/a/b" becomes "/a" and then an
    // empty string.
    for (std::string folder = m_installation.Dir(); folder.size() > 1; folder = folder.substr(0, folder.rfind('/')))
    {
        // Changes root's own directories that others cannot pass, and remembers their old modes.
        // 0700 becomes 0711, which lets others go through without listing the content.
        struct stat info = {};
        if (::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == 0 &&
            (info.st_mode & 0001) == 0 && ::chmod(folder.c_str(), (info.st_mode & 07777) | 0011) == 0)
            opened.emplace_back(folder, info.st_mode & 07777);
    }
    // The same number is written out in the setpriv command and in the expected "uid 65534" line;
    // all three must agree.
    const uid_t nobody = 65534;
    const std::string home = Home() + "/other-user";
    ::mkdir(home.c_str(), 0700);
    // The folder has mode 0700, so the other user could not use it as a home without owning it.
    ASSERT_EQ(::chown(home.c_str(), nobody, nobody), 0);
    // The pack is copied to a place the other user can reach, so that the import cannot fail
    // merely because the pack is unreadable.
    const std::string pack = home + "/pack_b.zip";
    ASSERT_EQ(RunTool("cp " + Quoted(Pack("pack_b")) + " " + Quoted(pack)).status, 0);
    ::chmod(pack.c_str(), 0644);

    // HOME and TMPDIR point to a folder the peer can write to, while env passes on the rest of the
    // environment. --clear-groups drops root's supplementary groups, which could otherwise still
    // grant access. Error output is merged in, so failures show up in the messages below.
    const ToolResult run = RunTool("env HOME=" + Quoted(home) + " TMPDIR=" + Quoted(home) +
                                   " setpriv --reuid=65534 --regid=65534 --clear-groups " +
                                   Quoted(CONTENT_REPOSITORY_PEER) + " " + Quoted(pack) + " 2>&1");
    // The old modes are put back before the results are checked.
    for (const auto& folder : opened)
        ::chmod(folder.first.c_str(), folder.second);
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::string> lines;
    std::istringstream text(run.output);
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    // Counts whole lines, so a log record that merely contains such a text does not match.
    auto has = [&lines](const std::string& line) { return std::count(lines.begin(), lines.end(), line); };
    EXPECT_EQ(has("uid 65534"), 1) << run.output;
    EXPECT_EQ(has("subjects SCIENCE"), 2) << "read before and after the refused import\n" << run.output;
    EXPECT_EQ(has("import 0"), 1) << run.output;
    // The refusal has to come from the database, which the other user cannot open for writing, and
    // not from the folder check tested next.
    EXPECT_NE(run.output.find("Failed to open database"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Unsafe content folder"), std::string::npos) << "root's folders are trusted\n"
                                                                          << run.output;
    EXPECT_EQ(dump(), before) << "the other user changed nothing";
    RunTool("rm -rf " + Quoted(home));
}

} // namespace
} // namespace contenttest
