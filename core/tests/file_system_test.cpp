// The file-system service, its standard folders, and the system service's
// folder set-up and clean-up.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "YDKPlatform.h"
#include "YDKPtr.h"
#include "YDKWalk.h"
#include "YOSCore.h"
#include "YOSFileIOImpl.h"
#include "YOSFileSystemImpl.h"
#include "YOSObject.h"
#include "YOSSystemImpl.h"
#include "FileTestHelpers.h"
#include "YorelTestSupport.h"

using yoreltest::ModeOf;
using yoreltest::ReadFile;
using yoreltest::Wide;
using yoreltest::WriteFile;

namespace
{
// Gives each test a small installation under HOME, a started system service and one file-system
// object taken from it. The helpers turn the service's wide strings and lists into UTF-8 text, so
// that tests compare plain strings and sets.
class FileSystem : public ::testing::Test
{
protected:
    // The folders are made before Initialize. The start-up makes the global folder and the user
    // folders itself, but the installation folders have to be there already, as
    // StandardFoldersResolve shows.
    void SetUp() override
    {
        // HOME must be set here, because a std::string cannot be assigned from a null pointer.
        m_home = std::getenv("HOME");
        // The path ends in a separator. Appending "system" therefore gives one slash, while
        // appending "/global" gives two; the expected texts in the tests depend on this.
        m_app = m_home + "/app/";
        ::mkdir(m_app.c_str(), 0755);
        for (const char* sub : {"system", "resources", "help", "shortcuts", "tools", "apps", "devices"})
            ::mkdir((m_app + sub).c_str(), 0755);
        m_system = new YOSSystemImpl();
        m_system->Initialize(Wide(m_app).c_str());
        // A fatal failure here skips the test body but not TearDown, so TearDown has to cope with
        // a half-finished SetUp.
        ASSERT_TRUE(m_system->GetFileSystem(&m_fs));
        // Fixes the mask for the test body, since several tests check exact modes of files they
        // create. It is set after Initialize, so the start-up folders are made under the inherited
        // mask.
        m_oldMask = ::umask(022);
    }
    // Runs after every test, including those that have already called Uninitialize to look at the
    // clean-up. Uninitialize must therefore bear a second call.
    void TearDown() override
    {
        // The file-system object is let go before the service that handed it out is shut down.
        m_fs = nullptr;
        m_system->Uninitialize();
        m_system->Release();
        ::umask(m_oldMask);
    }

    // Yields an empty string when no object comes back, so the caller's comparison fails instead
    // of a null pointer being read.
    std::string Current()
    {
        YDKPtr<YOSString> current;
        EXPECT_TRUE(m_fs->GetCurrentDirectory(&current));
        return current.IsNull() ? std::string() : YDKToUTF8(current->GetBuffer());
    }
    // Uses lstat, so a symbolic link counts as existing even if its target does not, and the
    // answer is about the link itself.
    static bool Exists(const std::string& path)
    {
        struct stat info = {};
        return ::lstat(path.c_str(), &info) == 0;
    }
    // Collects into a set because the order of folder entries is not fixed. A null list and an
    // empty one both give an empty set, so a caller that cares about the difference must check the
    // call's own result.
    static std::set<std::string> Names(YOSList* list)
    {
        std::set<std::string> names;
        YDKPtr<YOSEnumeration> walk;
        if (list == nullptr || !list->CreateEnumeration(&walk))
            return names;
        while (walk->HasMore())
        {
            YOSInterface* item = nullptr;
            walk->GetNext(&item);
            // The cast is unchecked: the list may hold nothing but YOSString objects.
            names.insert(YDKToUTF8(static_cast<YOSString*>(item)->GetBuffer()));
        }
        return names;
    }
    // Expects the search itself to succeed even when nothing matches. An empty set returned from
    // here therefore means "found nothing", not "failed".
    std::set<std::string> Find(const wchar_t* pattern, bool directories)
    {
        YDKPtr<YOSList> list;
        EXPECT_TRUE(directories ? m_fs->FindDirectories(pattern, &list, 1) : m_fs->FindFiles(pattern, &list, 1));
        return Names(list);
    }
    // Rebuilds independently the path the service should choose: TMPDIR, or /tmp if that is unset
    // or empty, then the process id as eight hex digits. Process 4660 gives /tmp/yorel_0x00001234.
    std::string UniqueTemp() const
    {
        char name[64];
        const char* tmp = std::getenv("TMPDIR");
        std::snprintf(name, sizeof(name), "/yorel_0x%08x", static_cast<unsigned>(::getpid()));
        return std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + name;
    }

    std::string m_home;
    std::string m_app;
    // Holds the reference from new; TearDown gives it back with Release.
    YOSSystemImpl* m_system = nullptr;
    YDKPtr<YOSFileSystem> m_fs;
    // The initial value matters when SetUp stops early: TearDown then still passes a sensible mask
    // to umask.
    mode_t m_oldMask = 022;
};
} // namespace

TEST_F(FileSystem, KeepsTheInterfaceContract)
{
    yoreltest::ExpectInterfaceContract(m_fs, {IID_YOSFileSystem});
    yoreltest::ExpectInterfaceContract(static_cast<YOSSystem*>(m_system), {IID_YOSSystem, IID_YOSEventCaster});
    // Every call hands out a new object on the application folder.
    YDKPtr<YOSFileSystem> second;
    ASSERT_TRUE(m_system->GetFileSystem(&second));
    EXPECT_NE(second.Get(), m_fs.Get());
    EXPECT_EQ(Current(), m_app);
}

TEST_F(FileSystem, SystemStartCreatesThePrivateAndSharedFolders)
{
    // The comparison is exact, so an extra permission for group or others fails as much as a
    // missing one.
    EXPECT_EQ(ModeOf(m_home + "/.yorel"), 0700u);
    EXPECT_EQ(ModeOf(m_home + "/.yorel/tmp"), 0700u);
    // Every local user may add files; the sticky bit keeps them from
    // removing each other's.
    EXPECT_EQ(ModeOf(m_app + "global"), 01777u);
    // The folder is reported without a trailing separator.
    EXPECT_EQ(std::string(YOSGetUserDataFolder()), m_home + "/.yorel");
}

TEST_F(FileSystem, StandardFoldersResolve)
{
    struct Case
    {
        uint32_t id;
        std::string path;
    };
    // Paths are compared as text, not resolved. The global folder is expected with two slashes
    // after "app", while the installation folders have one.
    const Case cases[] = {
        {YOS_FOLDER_APPLICATION, m_app},
        {YOS_FOLDER_USER, m_home + "/.yorel"},
        {YOS_FOLDER_GLOBAL, m_app + "/global"},
        {YOS_FOLDER_TEMP, m_home + "/.yorel/tmp"},
        {YOS_FOLDER_TEMP_UNIQUE, UniqueTemp()},
        {YOS_FOLDER_SYSTEM, m_app + "system"},
        {YOS_FOLDER_RESOURCES, m_app + "resources"},
        {YOS_FOLDER_HELP, m_app + "help"},
        {YOS_FOLDER_SHORTCUTS, m_app + "shortcuts"},
        {YOS_FOLDER_TOOLS, m_app + "tools"},
        {YOS_FOLDER_APPS, m_app + "apps"},
        {YOS_FOLDER_DEVICES, m_app + "devices"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        // Stops at the first folder that cannot be entered, as Current would then report some
        // other one. The process's temporary folder is created by this call and removed again by
        // the Uninitialize in TearDown.
        ASSERT_TRUE(m_fs->ChangeDirectory(c.id));
        EXPECT_EQ(Current(), c.path);
    }
    // Moves away from the application folder first. Otherwise the check after the unknown id could
    // not tell a fall-back from a folder that simply did not change.
    ASSERT_TRUE(m_fs->ChangeDirectory(YOS_FOLDER_APPS));
    EXPECT_FALSE(m_fs->ChangeDirectory(7));
    EXPECT_EQ(Current(), m_app) << "an unknown id leaves the application folder current";
    ::rmdir((m_app + "devices").c_str());
    // Unlike the process's temporary folder, a missing installation folder is not created on
    // demand.
    EXPECT_FALSE(m_fs->ChangeDirectory(YOS_FOLDER_DEVICES)) << "installation folders must exist";
}

TEST_F(FileSystem, ProcessTempFolderIsMadeOnFirstUseAndGoneAfterShutdown)
{
    const std::string unique = UniqueTemp();
    // Starting the service must not create the folder; only the first request for it does.
    EXPECT_FALSE(Exists(unique));
    ASSERT_TRUE(m_fs->ChangeDirectory(YOS_FOLDER_TEMP_UNIQUE));
    EXPECT_EQ(ModeOf(unique), 0700u);
    // With a file inside, a plain rmdir would fail, so the later check shows that the contents are
    // removed too.
    WriteFile(unique + "/work.txt", "x");
    ASSERT_TRUE(m_fs->ChangeDirectory(YOS_FOLDER_TEMP_UNIQUE)) << "the second use finds it";
    // Called while m_fs is still held: the clean-up belongs to the service's shutdown, not to the
    // release of the file-system object.
    m_system->Uninitialize();
    EXPECT_FALSE(Exists(unique));
}

TEST_F(FileSystem, ProcessTempFolderRefusesPlantedLinksAndForeignFolders)
{
    // The name follows from the process id alone, so something else may already stand at that path
    // when the service first wants it.
    const std::string unique = UniqueTemp();
    const std::string victim = m_home + "/victim";
    ::mkdir(victim.c_str(), 0700);
    WriteFile(victim + "/precious", "keep");
    // Puts a link where the folder would go. Its target is a 0700 folder of the same user, so only
    // the link itself can be the reason for the refusal.
    ASSERT_EQ(::symlink(victim.c_str(), unique.c_str()), 0);
    EXPECT_FALSE(m_fs->ChangeDirectory(YOS_FOLDER_TEMP_UNIQUE));
    m_system->Uninitialize();
    // Shutdown must not follow the link either; a recursive removal through it would have deleted
    // this file.
    EXPECT_EQ(ReadFile(victim + "/precious"), "keep");
    ::unlink(unique.c_str());

    // A folder others may enter is not private either.
    ASSERT_EQ(::mkdir(unique.c_str(), 0700), 0);
    ::chmod(unique.c_str(), 0755);
    // The owner is right and it is a real folder, so here the mode 0755 alone decides.
    EXPECT_FALSE(m_fs->ChangeDirectory(YOS_FOLDER_TEMP_UNIQUE));
    ::rmdir(unique.c_str());
}

// One function plays both roles. Without the variable it is the parent, which starts this program
// again once per case; with the variable it is the child, which prints the two folders and
// returns.
TEST(FileSystemHome, UnsetOrEmpty)
{
    // HOME is read once per process, and the test main sets one, so each case
    // runs in a fresh copy of this test program that changes HOME first.
    if (const char* child = std::getenv("YOREL_FS_HOME_CASE"))
    {
        if (std::string(child) == "unset")
            ::unsetenv("HOME");
        else
            ::setenv("HOME", "", 1);
        // HOME has to be changed before this first look-up, because the value read then serves the
        // whole process.
        const std::wstring user = YOSFileSystemImpl::_GetUserFolder();
        const std::wstring temp = YOSFileSystemImpl::_GetTempPath();
        // The brackets and the bar make an empty result visible and set the answer apart from the
        // test runner's own output: "<|/tmp>" means no user folder.
        std::printf("<%s|%s>", YDKToUTF8(user.c_str()).c_str(), YDKToUTF8(temp.c_str()).c_str());
        // Without this return the child would go on to start children of its own.
        return;
    }
    struct Case
    {
        const char* home;
        std::string output;
    };
    const Case cases[] = {
        {"unset", "</tmp/.yorel|/tmp/.yorel/tmp>"},
        // Set but empty: there is no user folder, and the temporary folder
        // is the system's.
        {"empty", "<|/tmp>"},
    };
    char self[4096] = {};
    // readlink does not terminate its result. The zero-filled buffer and the size reduced by one
    // leave a zero at the end.
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.home);
        ::setenv("YOREL_FS_HOME_CASE", c.home, 1);
        ::unsetenv("TMPDIR");
        std::string output;
        // The filter limits the child to this test, and the child inherits the case through the
        // environment.
        const int status = YDKRunProcess(self, {self, "--gtest_filter=FileSystemHome.UnsetOrEmpty"},
                                         YDK_PROCESS_CAPTURE_OUTPUT, &output);
        ::unsetenv("YOREL_FS_HOME_CASE");
        EXPECT_EQ(status, 0);
        // Looks for the answer anywhere in the output, since the runner prints its progress lines
        // around it.
        EXPECT_NE(output.find(c.output), std::string::npos) << output;
    }
}

TEST_F(FileSystem, CurrentFolderMoves)
{
    const std::string base = m_home + "/a/b/c";
    ASSERT_TRUE(m_fs->CreateDirectory(Wide(base).c_str()));
    ASSERT_TRUE(m_fs->SetCurrentDirectory(Wide(base).c_str()));
    EXPECT_EQ(Current(), base);
    EXPECT_FALSE(m_fs->SetCurrentDirectory(L"missing"));
    // A failed SetCurrentDirectory keeps the old folder, whereas ChangeDirectory with an unknown
    // id falls back to the application folder.
    EXPECT_EQ(Current(), base) << "unchanged";
    ASSERT_TRUE(m_fs->ChangeToParentDirectory());
    EXPECT_EQ(Current(), m_home + "/a/b");
    // The stored path keeps its trailing slash. Going to the parent cuts at the last separator, so
    // "/a/b/" becomes "/a/b" and a second call would be needed to reach "/a".
    ASSERT_TRUE(m_fs->SetCurrentDirectory(Wide(m_home + "/a/b/").c_str()));
    ASSERT_TRUE(m_fs->ChangeToParentDirectory());
    EXPECT_EQ(Current(), m_home + "/a/b") << "a trailing separator only goes";
    ASSERT_TRUE(m_fs->SetCurrentDirectory(L"c"));
    EXPECT_EQ(Current(), base) << "relative to the current folder";
    // The process's own working directory never moves.
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
    ASSERT_TRUE(m_fs->ChangeDirectory(YOS_FOLDER_TEMP));
    char after[4096];
    ASSERT_NE(::getcwd(after, sizeof(after)), nullptr);
    // The current folder is state of the file-system object. Relative names are joined to it, so
    // other code in the process that relies on the working directory is not disturbed.
    EXPECT_STREQ(cwd, after);
}

TEST_F(FileSystem, GetFullPathAndExtension)
{
    YDKPtr<YOSString> out;
    ASSERT_TRUE(m_fs->GetFullPath(L"x.txt", &out));
    // m_app already ends in a slash, so the result reads "app//x.txt". The system treats the
    // doubled slash as one.
    EXPECT_EQ(YDKToUTF8(out->GetBuffer()), m_app + "/x.txt") << "the separator is always added";
    ASSERT_TRUE(m_fs->GetFullPath(L"/abs/y", &out));
    EXPECT_EQ(YDKToUTF8(out->GetBuffer()), "/abs/y") << "an absolute path stays as it is";

    struct Case
    {
        const wchar_t* path;
        const wchar_t* extension; // null: none
    };
    // The extension is whatever follows the last dot of the whole text, in lower case. Separators
    // are not considered, so "/a.dir/file" gives "dir/file". A final dot gives an empty extension,
    // which is not the same as none.
    const Case cases[] = {
        {L"/a/B.TXT", L"txt"},
        {L"/a.dir/file", L"dir/file"},
        {L"/a/b", nullptr},
        {L"archive.tar.GZ", L"gz"},
        {L"trailing.", L""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(YDKToUTF8(c.path));
        YDKPtr<YOSString> extension;
        // Without a dot the call returns 0 and leaves the pointer null; with one it returns 1,
        // even for an empty extension.
        EXPECT_EQ(m_fs->GetExtension(c.path, &extension), c.extension != nullptr ? 1 : 0);
        if (c.extension == nullptr)
        {
            EXPECT_TRUE(extension.IsNull());
        }
        else
        {
            ASSERT_FALSE(extension.IsNull());
            EXPECT_EQ(std::wstring(extension->GetBuffer()), c.extension);
        }
    }
    YDKPtr<YOSString> split;
    // SplitPath hands back only the lower-case extension, not the other parts of the path.
    EXPECT_TRUE(m_fs->SplitPath(L"x.YRF", &split));
    EXPECT_EQ(std::wstring(split->GetBuffer()), L"yrf");
}

TEST_F(FileSystem, CreateDirectoryMakesEveryLevel)
{
    ::umask(077); // the folders' mode does not depend on it
    ASSERT_TRUE(m_fs->SetCurrentDirectory(Wide(m_home).c_str()));
    ASSERT_TRUE(m_fs->CreateDirectory(L"one/two/three"));
    // mkdir alone under the mask 077 would leave 0700, so 0755 shows that the mode is set
    // regardless of the mask, on the first level as well as the last.
    EXPECT_EQ(ModeOf(m_home + "/one"), 0755u);
    EXPECT_EQ(ModeOf(m_home + "/one/two/three"), 0755u);
    EXPECT_EQ(Current(), m_home) << "the current folder is the same afterwards";
    EXPECT_TRUE(m_fs->CreateDirectory(L"one/two/three/")) << "existing levels are no error";
    // The root has no level to create, and that counts as failure, unlike levels that exist
    // already.
    EXPECT_FALSE(m_fs->CreateDirectory(L"/"));
    // A level that is a file stops the walk; nothing is made elsewhere.
    WriteFile(m_home + "/blocker", "x");
    EXPECT_FALSE(m_fs->CreateDirectory(L"blocker/inner/deeper"));
    EXPECT_FALSE(Exists(m_home + "/inner"));
    EXPECT_FALSE(Exists(m_home + "/deeper"));
    // Non-ASCII names under the C locale.
    ASSERT_TRUE(m_fs->CreateDirectory(L"caf\xE9/\x20AC"));
    // U+00E9 becomes the bytes C3 A9 and U+20AC becomes E2 82 AC: names are written as UTF-8
    // whatever the locale. In the literals the slash also ends the hex escape before it.
    EXPECT_TRUE(Exists(m_home + "/caf\xC3\xA9/\xE2\x82\xAC"));
    // Paths longer than the limit are refused rather than cut.
    const std::wstring tooLong = L"/" + std::wstring(4100, L'x');
    // One slash and 4100 letters make 4101 characters, more than Linux's path limit of 4096.
    EXPECT_FALSE(m_fs->CreateDirectory(tooLong.c_str()));
    EXPECT_FALSE(m_fs->SetCurrentDirectory(tooLong.c_str()));
}

TEST_F(FileSystem, RemoveDirectory)
{
    ASSERT_TRUE(m_fs->SetCurrentDirectory(Wide(m_home).c_str()));
    // A missing folder is a failure here, while RemoveFile reports success for a missing file.
    EXPECT_FALSE(m_fs->RemoveDirectory(L"missing", 0));
    ASSERT_TRUE(m_fs->CreateDirectory(L"tree/inner"));
    WriteFile(m_home + "/tree/inner/file", "x");
    // The second argument chooses the kind of removal: 0 removes only an empty folder, 1 removes
    // the contents as well.
    EXPECT_FALSE(m_fs->RemoveDirectory(L"tree", 0)) << "not empty";
    EXPECT_TRUE(Exists(m_home + "/tree/inner/file"));
    EXPECT_TRUE(m_fs->RemoveDirectory(L"tree", 1));
    EXPECT_FALSE(Exists(m_home + "/tree"));
    ASSERT_TRUE(m_fs->CreateDirectory(L"empty"));
    EXPECT_TRUE(m_fs->RemoveDirectory(L"empty", 0));
    EXPECT_FALSE(Exists(m_home + "/empty"));

    // Never the root, the current folder through an empty path, or the home folder.
    WriteFile(m_home + "/keep", "x");
    ::symlink(m_home.c_str(), (m_app + "home-link").c_str());
    // Several spellings of the same forbidden folders. For a home of /tmp/h the sixth is
    // /tmp/h/../h and the last is a link to it, so comparing path texts would not be enough. The
    // empty path stands for the current folder, which is the home folder here.
    for (const std::wstring& path : {std::wstring(L"/"), std::wstring(L"//"), std::wstring(L""), Wide(m_home),
                                     Wide(m_home + "/"), Wide(m_home + "/../" + m_home.substr(m_home.rfind('/') + 1)),
                                     Wide(m_app + "home-link")})
    {
        SCOPED_TRACE(YDKToUTF8(path.c_str()));
        EXPECT_FALSE(m_fs->RemoveDirectory(path.c_str(), 1));
        // The removal was asked for with contents, so a refusal that came too late would show in
        // this file.
        EXPECT_TRUE(Exists(m_home + "/keep"));
    }
    EXPECT_FALSE(m_fs->RemoveDirectory(nullptr, 1));
}

TEST_F(FileSystem, FilesAreRemovedMovedCopiedAndTheirAttributesSet)
{
    ASSERT_TRUE(m_fs->SetCurrentDirectory(Wide(m_home).c_str()));
    EXPECT_TRUE(m_fs->RemoveFile(L"missing")) << "a missing file counts as removed";
    WriteFile(m_home + "/ro", "x");
    ::chmod((m_home + "/ro").c_str(), 0444);
    // Starts from a value no expected result has, so a call that succeeds without writing is
    // noticed.
    uint32_t attributes = 99;
    ASSERT_TRUE(m_fs->GetFileAttributes(L"ro", &attributes));
    EXPECT_EQ(attributes, YOS_FILE_ATTRIBUTE_READONLY);
    // Deleting needs write permission on the folder, not on the file, so the read-only mode is no
    // obstacle.
    EXPECT_TRUE(m_fs->RemoveFile(L"ro"));
    EXPECT_FALSE(Exists(m_home + "/ro"));

    ASSERT_TRUE(m_fs->CreateDirectory(L"dir"));
    ::chmod((m_home + "/dir").c_str(), 0555);
    ASSERT_TRUE(m_fs->GetFileAttributes(L"dir", &attributes));
    // The two bits combine: a folder without write permission reports both.
    EXPECT_EQ(attributes, YOS_FILE_ATTRIBUTE_DIRECTORY | YOS_FILE_ATTRIBUTE_READONLY);
    ::chmod((m_home + "/dir").c_str(), 0755);
    EXPECT_FALSE(m_fs->GetFileAttributes(L"missing", &attributes));

    WriteFile(m_home + "/f", "content");
    ASSERT_TRUE(m_fs->GetFileAttributes(L"f", &attributes));
    EXPECT_EQ(attributes, 0u);
    ASSERT_TRUE(m_fs->SetFileAttributes(L"f", 1));
    EXPECT_EQ(ModeOf(m_home + "/f"), 0444u);
    // The value 2 has the lowest bit clear, so the call removes the read-only state instead of
    // leaving it as it was.
    ASSERT_TRUE(m_fs->SetFileAttributes(L"f", 2)) << "only the value-1 bit counts";
    EXPECT_EQ(ModeOf(m_home + "/f"), 0644u);

    EXPECT_FALSE(m_fs->MoveFile(L"missing", L"g"));
    // From here on the content lives under "g"; the copy below depends on this step.
    ASSERT_TRUE(m_fs->RenameFile(L"f", L"g"));
    EXPECT_EQ(ReadFile(m_home + "/g"), "content");
    ASSERT_TRUE(m_fs->CopyFile(L"g", L"dir/copy"));
    EXPECT_EQ(ReadFile(m_home + "/dir/copy"), "content");
    EXPECT_FALSE(m_fs->CopyFile(L"missing", L"dir/other"));
}

TEST_F(FileSystem, FilesUnderTheTempFolderHeldOpenStay)
{
    ASSERT_TRUE(m_fs->ChangeDirectory(YOS_FOLDER_TEMP));
    const std::string path = m_home + "/.yorel/tmp/held";
    WriteFile(path, "x");
    FILE* held = std::fopen(path.c_str(), "r");
    ASSERT_NE(held, nullptr);
    // The system itself would allow an open file to be unlinked, so the refusal is the service's
    // own rule. The file is held by this very process.
    EXPECT_FALSE(m_fs->RemoveFile(L"held"));
    EXPECT_TRUE(Exists(path));
    std::fclose(held);
    EXPECT_TRUE(m_fs->RemoveFile(L"held"));
    EXPECT_FALSE(Exists(path));
}

TEST_F(FileSystem, MovingAFolderAcrossFileSystemsGivesUp)
{
    // /dev/shm is a file system of its own here, and rename cannot cross.
    struct stat home = {};
    struct stat shm = {};
    // Different device numbers prove that a rename between the two must fail. If they are equal,
    // the test would check nothing.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(m_home.c_str(), &home) != 0 || shm.st_dev == home.st_dev)
        GTEST_SKIP() << "no second file system";
    ASSERT_TRUE(m_fs->CreateDirectory(Wide(m_home + "/moving").c_str()));
    // The process id keeps runs at the same time from using the same target.
    const std::string target = "/dev/shm/yorel-move-" + std::to_string(::getpid());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(m_fs->MoveDirectory(Wide(m_home + "/moving").c_str(), Wide(target).c_str()));
    // 49 times 20 ms is 980 ms: the call has to keep going at least that long before it reports
    // failure. The steady clock is not affected by changes of the system time.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(49 * 20));
    EXPECT_TRUE(Exists(m_home + "/moving"));
    EXPECT_FALSE(Exists(target));
    // The same folder moves at once within one file system, so the failure above came from the
    // target.
    ASSERT_TRUE(m_fs->MoveDirectory(Wide(m_home + "/moving").c_str(), Wide(m_home + "/moved").c_str()));
    EXPECT_TRUE(Exists(m_home + "/moved"));
}

TEST_F(FileSystem, FindAndCopyTrees)
{
    ASSERT_TRUE(m_fs->SetCurrentDirectory(Wide(m_home).c_str()));
    ASSERT_TRUE(m_fs->CreateDirectory(L"src/sub"));
    WriteFile(m_home + "/src/.hidden", "h");
    WriteFile(m_home + "/src/Plain.txt", "p");
    WriteFile(m_home + "/src/sub/deep.txt", "d");
    ::chmod((m_home + "/src/Plain.txt").c_str(), 0600);
    ::symlink("Plain.txt", (m_home + "/src/link").c_str());

    ASSERT_TRUE(m_fs->SetCurrentDirectory(L"src"));
    // A null pattern lists everything, hidden names included. The link counts as a file, and the
    // subfolder is left out.
    EXPECT_EQ(Find(nullptr, false), (std::set<std::string>{".hidden", "Plain.txt", "link"}));
    EXPECT_EQ(Find(L"*.txt", false), (std::set<std::string>{"Plain.txt"}));
    EXPECT_EQ(Find(L"plain.txt", false), std::set<std::string>{}) << "letter case counts";
    EXPECT_EQ(Find(nullptr, true), (std::set<std::string>{"sub"}));
    // The pattern may begin with a folder, but the results are bare names without it.
    EXPECT_EQ(Find(L"sub/*", false), (std::set<std::string>{"deep.txt"}));
    EXPECT_EQ(Find(L"nowhere/*", false), std::set<std::string>{}) << "a missing folder lists nothing";

    ASSERT_TRUE(m_fs->SetCurrentDirectory(Wide(m_home).c_str()));
    // Neither "dst" nor "nested" exists yet; the copy creates both levels.
    ASSERT_TRUE(m_fs->CopyDirectory(L"src", L"dst/nested"));
    EXPECT_EQ(Current(), m_home);
    EXPECT_EQ(ReadFile(m_home + "/dst/nested/.hidden"), "h");
    EXPECT_EQ(ReadFile(m_home + "/dst/nested/sub/deep.txt"), "d");
    EXPECT_EQ(ModeOf(m_home + "/dst/nested/Plain.txt"), 0600u) << "modes are kept";
    EXPECT_FALSE(m_fs->CopyDirectory(L"missing", L"dst2"));
}

// Names are bytes: one that is not UTF-8 is listed in a form that reaches the
// same file again, and a copy goes on past a file it cannot copy.
TEST_F(FileSystem, NamesThatAreNotUTF8AreCopiedMovedAndRemoved)
{
    // The byte E9 opens a three-byte sequence in UTF-8 but a dot follows it, so the name is not
    // valid UTF-8.
    const std::string cafe = "caf\xE9.txt";
    const std::string folder = "d\xE9j\xE0";
    ASSERT_EQ(::mkdir((m_home + "/src").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((m_home + "/src/" + folder).c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((m_home + "/src/z").c_str(), 0755), 0);
    WriteFile(m_home + "/src/" + cafe, "latin-1 name");
    WriteFile(m_home + "/src/plain.txt", "plain");
    WriteFile(m_home + "/src/" + folder + "/inner.txt", "inner");
    WriteFile(m_home + "/src/z/last.txt", "last");
    // cp cannot copy a link to nothing: one failure among the files.
    ASSERT_EQ(::symlink("nowhere", (m_home + "/src/broken").c_str()), 0);

    ASSERT_TRUE(m_fs->SetCurrentDirectory(Wide(m_home + "/src").c_str()));
    std::set<std::string> files;
    std::wstring listedCafe;
    YDKPtr<YOSList> list;
    ASSERT_TRUE(m_fs->FindFiles(nullptr, &list, 1));
    // Works on the wide names directly. The Names helper goes through YDKToUTF8, which would turn
    // the odd byte into a replacement character and lose it.
    for (const std::wstring& name : ydkwalk::Texts(list))
    {
        files.insert(YOSPathToOS(name));
        if (YOSPathToOS(name) == cafe)
            listedCafe = name;
    }
    EXPECT_EQ(files, (std::set<std::string>{cafe, "plain.txt", "broken"}));
    EXPECT_EQ(YDKToUTF8(listedCafe.c_str()), "caf\uFFFD.txt") << "shown elsewhere as a replacement character";
    // Only the number is compared, because the converted text of the Latin-1 folder no longer
    // equals its bytes.
    EXPECT_EQ(Find(nullptr, true).size(), 2u);

    ASSERT_TRUE(m_fs->SetCurrentDirectory(Wide(m_home).c_str()));
    // The result is false because of the one broken link, yet the checks below find every other
    // file in the copy, down to the last folder.
    EXPECT_FALSE(m_fs->CopyDirectory(L"src", L"dst"));
    EXPECT_EQ(ReadFile(m_home + "/dst/" + cafe), "latin-1 name");
    EXPECT_EQ(ReadFile(m_home + "/dst/plain.txt"), "plain");
    EXPECT_EQ(ReadFile(m_home + "/dst/" + folder + "/inner.txt"), "inner");
    EXPECT_EQ(ReadFile(m_home + "/dst/z/last.txt"), "last");
    EXPECT_EQ(Current(), m_home);

    ASSERT_TRUE(m_fs->SetCurrentDirectory(Wide(m_home + "/src").c_str()));
    uint32_t attributes = 99;
    EXPECT_TRUE(m_fs->GetFileAttributes(listedCafe.c_str(), &attributes));
    EXPECT_EQ(attributes, 0u);
    {
        // A listed name opens the same file as a stream.
        YDKPtr<YOSFileIOImpl> stream;
        stream.Attach(new YOSFileIOImpl());
        ASSERT_TRUE(stream->Open((Wide(m_home + "/src/") + listedCafe).c_str(), YOS_IO_READ));
        char text[32] = {};
        uint32_t read = 0;
        // The file holds 12 bytes and 31 are asked for. The test leaves open what a short read
        // returns, provided that some bytes arrive.
        EXPECT_TRUE(stream->Read(text, 1, sizeof(text) - 1, &read) || read > 0);
        EXPECT_EQ(std::string(text, read), "latin-1 name");
    }
    ASSERT_TRUE(m_fs->MoveFile(listedCafe.c_str(), (listedCafe + L".moved").c_str()));
    EXPECT_EQ(ReadFile(m_home + "/src/" + cafe + ".moved"), "latin-1 name");
    // Copies back to the original name, so the odd byte is used once as the source and once as the
    // target.
    ASSERT_TRUE(m_fs->CopyFile((listedCafe + L".moved").c_str(), listedCafe.c_str()));
    EXPECT_TRUE(m_fs->RemoveFile((listedCafe + L".moved").c_str()));
    EXPECT_FALSE(Exists(m_home + "/src/" + cafe + ".moved"));
    EXPECT_EQ(ReadFile(m_home + "/src/" + cafe), "latin-1 name");
    EXPECT_TRUE(m_fs->RemoveDirectory(YOSPathFromOS((m_home + "/dst/" + folder).c_str()).c_str(), 1));
    EXPECT_FALSE(Exists(m_home + "/dst/" + folder));
}

TEST(FileSystemNames, AnyBytesComeBackAsTheyWere)
{
    // Well-formed UTF-8, a Latin-1 byte, an encoded surrogate, an overlong
    // slash, a cut-off sequence and bytes that never start one.
    for (const std::string bytes : {"na\xC3\xAFve/\xE2\x82\xAC", "caf\xE9.txt", "\xED\xB3\xA9", "\xC0\xAF",
                                    "\xE2\x82", "\x80\xFF\xFE x"})
    {
        // The round trip must be exact for each input. ED B3 A9, for instance, would decode to the
        // surrogate U+DCE9, and still has to come back as the same three bytes.
        EXPECT_EQ(YOSPathToOS(YOSPathFromOS(bytes.c_str())), bytes);
    }
    EXPECT_EQ(YOSPathFromOS("na\xC3\xAFve"), L"na\xEFve");
    // wchar_t has 32 bits on Linux, so these are two lone surrogates and not a pair; each becomes
    // EF BF BD.
    EXPECT_EQ(YOSPathToOS(L"\xD800\xDC41"), "\xEF\xBF\xBD\xEF\xBF\xBD") << "other surrogates stay replaced";
}

TEST_F(FileSystem, EntriesWithoutATypeAreLookedAt)
{
    ASSERT_EQ(::mkdir((m_home + "/folder").c_str(), 0755), 0);
    WriteFile(m_home + "/file", "x");
    ASSERT_EQ(::symlink("folder", (m_home + "/link").c_str()), 0);
    struct Case
    {
        const char* name;
        unsigned char type;
        bool folder;
    };
    // Some file systems report no entry type, and then the entry itself is examined. A link to a
    // folder is not a folder, which keeps tree walks from leaving the tree. "anything" does not
    // exist, so the known types must be trusted without a look at the disk.
    const Case cases[] = {
        {"folder", DT_UNKNOWN, true}, {"file", DT_UNKNOWN, false}, {"link", DT_UNKNOWN, false},
        {"missing", DT_UNKNOWN, false}, {"anything", DT_DIR, true}, {"anything", DT_REG, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(YOSDirectoryEntryIsFolder(m_home, c.name, c.type), c.folder);
    }
}

TEST(FileSystemInCore, FoldersAtCoreStartAndTheProcessFolderGoneAfterShutdown)
{
    const std::string home = std::getenv("HOME");
    YOSCore* core = CreateCore(2);
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(ModeOf(home + "/.yorel"), 0700u);
    EXPECT_EQ(ModeOf(home + "/.yorel/tmp"), 0700u);
    char folder[4096];
    // Here the application folder is the one the platform layer reports, not the fixture's.
    YDKGetApplicationDirectory(folder, sizeof(folder));
    EXPECT_EQ(ModeOf(std::string(folder) + "/global"), 01777u);

    YOSRoot* root = core->GetRoot();
    void* found = nullptr;
    ASSERT_TRUE(root->GetInterface(IID_YOSSystem, &found));
    YOSSystem* system = static_cast<YOSSystem*>(found);
    YDKPtr<YOSFileSystem> fileSystem;
    ASSERT_TRUE(system->GetFileSystem(&fileSystem));
    ASSERT_TRUE(fileSystem->ChangeDirectory(YOS_FOLDER_TEMP_UNIQUE));
    YDKPtr<YOSString> unique;
    ASSERT_TRUE(fileSystem->GetCurrentDirectory(&unique));
    // The path is kept as a plain string, because it is needed after the service has gone.
    const std::string path = YDKToUTF8(unique->GetBuffer());
    WriteFile(path + "/scratch", "x");
    EXPECT_EQ(ModeOf(path), 0700u);
    // Everything obtained from the core is let go before the core itself, whose Release must then
    // report the last reference.
    fileSystem = nullptr;
    system->Release();
    root->Release();
    EXPECT_EQ(core->Release(), 0);
    // A mode of 0 stands for a path that no longer exists.
    EXPECT_EQ(ModeOf(path), 0u) << "removed with its contents at shutdown";
}
