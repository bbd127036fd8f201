// The registry: its three files, their tables and encodings, folders and
// values through registry handles, waiting for a busy file, and the locale
// choice the system service stores there.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "LogRingReader.h"
#include "YDKPlatform.h"
#include "FileTestHelpers.h"
#include "TestInstallation.h"
#include "YDKWalk.h"
#include "YOSRegistry.h"
#include "YOSRegistryStorage.h"
#include "YOSSystemImpl.h"
#include "YOSValueObjects.h"

using yoreltest::TestCore;
using yoreltest::TestInstallation;

namespace
{
// Reads a registry file directly, as another tool would.
class RawFile
{
public:
    // This connection is separate from the registry's own, so a query sees what has been committed
    // to the file and nothing that is still pending in a handle.
    explicit RawFile(const std::string& path) { sqlite3_open(path.c_str(), &m_db); }
    ~RawFile() { sqlite3_close(m_db); }

    // The first column of every row, as text.
    std::vector<std::string> Column(const std::string& sql) const
    {
        std::vector<std::string> rows;
        sqlite3_stmt* statement = nullptr;
        // A statement that SQLite refuses comes back as one row holding the error in angle
        // brackets. A comparison then fails with the reason in its output instead of with an empty
        // list.
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            return {"<" + std::string(sqlite3_errmsg(m_db)) + ">"};
        while (sqlite3_step(statement) == SQLITE_ROW)
        {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            // SQL NULL gives a null pointer, which must not reach the string's constructor; the
            // marker also keeps NULL apart from empty text.
            rows.push_back(text != nullptr ? reinterpret_cast<const char*>(text) : "<null>");
        }
        // Finalizing ends the read and drops its lock, so the registry can write while this object
        // stays open. sqlite3_close would also refuse to close a connection that still has a
        // statement.
        sqlite3_finalize(statement);
        return rows;
    }
    // SQLite changes this number when another connection commits to the file, not for the
    // connection's own writes. Two readings can be compared only when they come from the same
    // RawFile.
    int64_t DataVersion() const { return std::stoll(Column("PRAGMA data_version").at(0)); }
    sqlite3* Handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// Each test starts with a running core on an installation of its own. A test may replace the core
// to play a second program start over the same files.
class Registry : public ::testing::Test
{
protected:
    void SetUp() override { m_pCore.reset(new TestCore()); }
    void TearDown() override { m_pCore.reset(); }

    // A failure is reported with EXPECT because gtest's ASSERT macros return without a value and
    // cannot stand in a function that returns one.
    static YDKPtr<YOSRegistry> Handle(uint32_t scope)
    {
        YDKPtr<YOSRegistry> registry;
        EXPECT_TRUE(g_pYOSSystem->GetRegistry(scope, &registry));
        return registry;
    }
    static YDKPtr<YOSData> Bytes(const std::string& bytes)
    {
        YDKPtr<YOSData> data;
        data.Attach(new YOSDataImpl(bytes.data(), static_cast<uint32_t>(bytes.size()), 0));
        return data;
    }
    // The stored bytes, or "<missing>".
    static std::string Read(YOSRegistry* registry, const wchar_t* name)
    {
        YDKPtr<YOSObject> value;
        YDKPtr<YOSData> data;
        // A value that is absent and one that is not byte data both read as "<missing>". A stored
        // value of no bytes reads as "", so the two outcomes stay distinct.
        if (!registry->GetValue(name, &value) || !value.QueryInterface(data))
            return "<missing>";
        return std::string(reinterpret_cast<const char*>(data->GetData()), data->GetSize());
    }
    static std::vector<std::wstring> Names(YOSRegistry* registry, bool folders)
    {
        YDKPtr<YOSList> list;
        // The marker tells a listing that failed from a folder that is empty, which gives an empty
        // vector.
        if (!(folders ? registry->GetFolderNames(&list) : registry->GetValueNames(&list)))
            return {L"<failed>"};
        return ydkwalk::Texts(list);
    }

    std::string UserFile() const { return std::string(std::getenv("HOME")) + "/.yorel/user.reg"; }
    std::string GlobalFile() const { return m_install.GlobalDir() + "/global.reg"; }
    std::string SharedFile() const { return m_install.GlobalDir() + "/shared.reg"; }

    // Declared before the core and therefore destroyed after it, so the files outlive every core
    // that a test starts.
    TestInstallation m_install;
    std::unique_ptr<TestCore> m_pCore;
};

TEST_F(Registry, AFreshInstallationHasTheThreeFilesWithTheirBaseTables)
{
    for (const std::string& path : {UserFile(), GlobalFile(), SharedFile()})
    {
        RawFile file(path);
        EXPECT_EQ(file.Column("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"),
                  (std::vector<std::string>{"/", "/Applications", "/System"}))
            << path;
        // Ordering by rowid shows the order of insertion, which is why System stands before
        // Applications here, while the table names above are sorted as text.
        EXPECT_EQ(file.Column("SELECT KEY FROM \"/\" WHERE TYPE='FOLDER' ORDER BY rowid"),
                  (std::vector<std::string>{"System", "Applications"}));
        for (const char* table : {"/", "/System", "/Applications"})
            EXPECT_EQ(file.Column(std::string("SELECT COUNT(*) FROM \"") + table + "\" WHERE TYPE='DEFAULT'"),
                      std::vector<std::string>{"1"});
    }
    // A second start changes nothing.
    m_pCore.reset();
    m_pCore.reset(new TestCore());
    // Three rows are the DEFAULT row and the links to System and Applications. A start that added
    // its base rows again would raise the count.
    EXPECT_EQ(RawFile(UserFile()).Column("SELECT COUNT(*) FROM \"/\""), std::vector<std::string>{"3"});
}

TEST_F(Registry, TheUsersFileAndItsJournalAreForItsOwnerOnly)
{
    // An earlier start left the file readable by all, in a folder made 0755.
    m_pCore.reset();
    ::chmod((std::string(std::getenv("HOME")) + "/.yorel").c_str(), 0755);
    ::chmod(UserFile().c_str(), 0644);
    // The new core has to tighten the mode of a file that already exists, not just choose one for
    // a file it creates.
    m_pCore.reset(new TestCore());
    struct stat info = {};
    ASSERT_EQ(::stat(UserFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A journal made while a value is written takes the file's mode.
    YDKPtr<YOSRegistry> user = Handle(YOS_REGISTRY_USER);
    ASSERT_TRUE(user->CreateFolder(YOS_REGISTRY_ROOT_SYSTEM, L"Private"));
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(UserFile().c_str(), &reader), SQLITE_OK);
    // SQLite creates the journal when a transaction first changes a page, so taking the write lock
    // alone is not enough. The transaction stays open across the stat below because the rollback
    // removes the journal again.
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN IMMEDIATE; CREATE TABLE probe (x)", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(::stat((UserFile() + "-journal").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    sqlite3_exec(reader, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
}

TEST_F(Registry, ValuesAreStoredAsBase64OfTheirBytes)
{
    YDKPtr<YOSRegistry> user = Handle(YOS_REGISTRY_USER);
    ASSERT_TRUE(user->CreateFolder(YOS_REGISTRY_ROOT_SYSTEM, L"Test"));
    // The four sizes cover each kind of last group: three bytes fill one ("YWJj"), one byte needs
    // two pads ("AA=="), two bytes need one ("YWI="), and no bytes give empty text.
    user->SetValue(L"abc", Bytes("abc"));
    user->SetValue(L"zero", Bytes(std::string(1, '\0')));
    user->SetValue(L"two", Bytes("ab"));
    user->SetValue(L"empty", Bytes(""));
    RawFile file(UserFile());
    EXPECT_EQ(file.Column("SELECT DATA FROM \"/System/Test\" WHERE TYPE='VALUE' ORDER BY rowid"),
              (std::vector<std::string>{"YWJj", "AA==", "YWI=", ""}));
    EXPECT_EQ(Read(user, L"abc"), "abc");
    EXPECT_EQ(Read(user, L"zero"), std::string(1, '\0'));
    EXPECT_EQ(Read(user, L"empty"), "");

    // Over the old limit of one formatted statement.
    std::string big(100000, '\0');
    // The factor 7 alone would repeat every 256 bytes; i / 251 shifts the sequence so that a lost
    // or doubled block shows. 100000 bytes are 33333 groups of three and one byte over, so the
    // text has 133336 characters and ends in two pads.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 + i / 251);
    user->SetValue(L"big", Bytes(big));
    EXPECT_EQ(Read(user, L"big"), big);
}

TEST(RegistryBase64, DecodesWholeGroupsAndCountsPads)
{
    struct Case
    {
        const wchar_t* text;
        std::string bytes;
    };
    // Characters left over after the last group of four are dropped: "YWJjYQ" gives "abc" and "YW"
    // gives nothing. "/+/+" stands for the values 63, 62, 63, 62, whose 24 bits are the bytes FF
    // EF FE.
    const Case cases[] = {
        {L"YWJj", "abc"},         {L"YWI=", "ab"}, {L"YQ==", "a"}, {L"AA==", std::string(1, '\0')},
        {L"YW", ""},              {L"", ""},       {L"YWJjYQ", "abc"},
        {L"/+/+", "\xff\xef\xfe"},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> bytes = YOSRegistryStorage::DecodeBase64(c.text);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes) << c.text;
        // Encoding pads to whole groups, so text of another length cannot come back from it and is
        // checked in one direction only.
        if (std::wcslen(c.text) % 4 == 0)
        {
            EXPECT_EQ(YOSRegistryStorage::EncodeBase64(bytes.data(), bytes.size()), c.text);
        }
    }
    // Outside the alphabet nothing is refused.
    EXPECT_EQ(YOSRegistryStorage::DecodeBase64(L"Y*Jj").size(), 3u);
}

TEST_F(Registry, TheSharedFileScramblesNamesPathsAndValues)
{
    YDKPtr<YOSRegistry> shared = Handle(YOS_REGISTRY_SHARED);
    ASSERT_TRUE(shared->CreateFolder(YOS_REGISTRY_ROOT_SYSTEM, L"Devices"));
    ASSERT_TRUE(shared->CreateSubFolder(L"Pen"));
    shared->SetValue(L"abc", Bytes("abc"));
    shared->SetValue(L"x'y", Bytes("second"));
    EXPECT_EQ(Read(shared, L"abc"), "abc");
    EXPECT_EQ(Names(shared, false), (std::vector<std::wstring>{L"abc", L"x'y"}));

    RawFile file(SharedFile());
    // Scrambling the same name twice must give the same text, otherwise neither this test nor a
    // later handle could find a table by its name.
    auto scrambled = [](const wchar_t* name) {
        return YDKToUTF8(YOSRegistryStorage::EncodeSharedText(name).c_str());
    };
    // Each caller's name is one scrambled component below the plain root.
    const std::string devices = "/System/" + scrambled(L"Devices");
    const std::string pen = devices + "/" + scrambled(L"Pen");
    // The order is certain whatever the scrambled text is: the path of Devices is a prefix of the
    // path of Pen and so sorts first.
    EXPECT_EQ(file.Column("SELECT name FROM sqlite_master WHERE type='table' AND name LIKE '/System/%' ORDER BY name"),
              (std::vector<std::string>{devices, pen}));
    EXPECT_EQ(file.Column("SELECT KEY FROM \"" + devices + "\" WHERE TYPE='FOLDER'"),
              std::vector<std::string>{scrambled(L"Pen")});
    const std::vector<std::string> keys =
        file.Column("SELECT KEY FROM \"" + pen + "\" WHERE TYPE='VALUE' ORDER BY rowid");
    ASSERT_EQ(keys.size(), 2u);
    // Three characters and the terminator: 16 bytes, 24 Base64 characters.
    EXPECT_EQ(keys[0].size(), 24u);
    // 16 bytes are five groups of three and one byte over, and that single byte leaves two pads at
    // the end.
    EXPECT_EQ(keys[0].substr(22), "==");
    const std::vector<std::string> data =
        file.Column("SELECT DATA FROM \"" + pen + "\" WHERE TYPE='VALUE' ORDER BY rowid");
    // "YWJj" would be the plain Base64 of "abc". The scrambled value differs from it but keeps the
    // length of three bytes, hence four characters.
    EXPECT_NE(data.at(0), "YWJj");
    EXPECT_EQ(data.at(0).size(), 4u);

    // The same folder opens again; deleting the tree empties it.
    YDKPtr<YOSRegistry> again = Handle(YOS_REGISTRY_SHARED);
    ASSERT_TRUE(again->OpenFolder(YOS_REGISTRY_ROOT_SYSTEM, L"Devices"));
    EXPECT_EQ(Names(again, true), std::vector<std::wstring>{L"Pen"});
    // Creating a folder that exists opens it, so Tip becomes a child of Pen and gives the deletion
    // below a tree to remove.
    ASSERT_TRUE(again->CreateSubFolder(L"Pen"));
    ASSERT_TRUE(again->CreateSubFolder(L"Tip"));
    again->SetValue(L"size", Bytes("3"));
    // DeleteFolder names a child of the open folder, so the handle has to go back from Tip to
    // Devices first.
    ASSERT_TRUE(again->OpenFolder(YOS_REGISTRY_ROOT_SYSTEM, L"Devices"));
    EXPECT_TRUE(again->DeleteFolder(L"Pen", 1));
    EXPECT_EQ(Names(again, true), std::vector<std::wstring>{});
    EXPECT_EQ(file.Column("SELECT name FROM sqlite_master WHERE type='table' AND name LIKE '/System/%'"),
              std::vector<std::string>{devices});
}

TEST_F(Registry, FoldersAreCreatedLinkedAndOpened)
{
    YDKPtr<YOSRegistry> user = Handle(YOS_REGISTRY_USER);
    EXPECT_FALSE(user->OpenFolder(YOS_REGISTRY_ROOT_SYSTEM, L"YOS"));
    ASSERT_TRUE(user->CreateFolder(YOS_REGISTRY_ROOT_SYSTEM, L"YOS"));
    EXPECT_FALSE(user->OpenFolder(YOS_REGISTRY_ROOT_SYSTEM, nullptr));
    ASSERT_TRUE(user->CreateFolder(YOS_REGISTRY_ROOT_SYSTEM, L"YOS"));
    RawFile file(UserFile());
    // The folder was created twice, yet its parent holds one link to it.
    EXPECT_EQ(file.Column("SELECT KEY FROM \"/System\" WHERE TYPE='FOLDER'"), std::vector<std::string>{"YOS"});

    // A path of two levels: the missing middle is made but not linked to /System.
    ASSERT_TRUE(user->CreateFolder(YOS_REGISTRY_ROOT_SYSTEM, L"YVM\\Results"));
    EXPECT_EQ(file.Column("SELECT KEY FROM \"/System/YVM\" WHERE TYPE='FOLDER'"), std::vector<std::string>{"Results"});
    // "/System/" is no folder of its own.
    EXPECT_FALSE(user->OpenFolder(YOS_REGISTRY_ROOT_SYSTEM, L""));
    ASSERT_TRUE(user->OpenFolder(YOS_REGISTRY_ROOT_SYSTEM, L"YVM"));
    ASSERT_TRUE(user->OpenSubFolder(L"Results"));
    ASSERT_TRUE(user->OpenFolder(0, L"/System"));
    // Root 0 takes a full path. YVM could be opened by its path above, but it is not listed here
    // because a listing reads the links in the parent, and YVM has none.
    EXPECT_EQ(Names(user, true), std::vector<std::wstring>{L"YOS"});

    // Root 2 and sub-folders, with quotes in names.
    ASSERT_TRUE(user->CreateFolder(YOS_REGISTRY_ROOT_APPLICATIONS, L"Diviveve"));
    // A folder's path is the name of an SQL table and a value's name is SQL text. Names with both
    // kinds of quotes therefore check that each is escaped for the place where it is used.
    ASSERT_TRUE(user->CreateSubFolder(L"It's \"quoted\""));
    user->SetValue(L"Key with ' and \" and ;", Bytes("quoted"));
    ASSERT_TRUE(user->OpenFolder(YOS_REGISTRY_ROOT_APPLICATIONS, L"Diviveve/It's \"quoted\""));
    EXPECT_EQ(Read(user, L"Key with ' and \" and ;"), "quoted");
    EXPECT_EQ(Names(user, false), std::vector<std::wstring>{L"Key with ' and \" and ;"});

    // Without an open folder the handle has nothing to start from: the sub-folder calls fail and a
    // read finds no value.
    EXPECT_TRUE(user->CloseFolder());
    EXPECT_FALSE(user->OpenSubFolder(L"Anything"));
    EXPECT_FALSE(user->CreateSubFolder(L"Anything"));
    EXPECT_EQ(Read(user, L"Key"), "<missing>");
}

TEST_F(Registry, ValuesAreWrittenOnlyWhenTheyChange)
{
    YDKPtr<YOSRegistry> user = Handle(YOS_REGISTRY_USER);
    ASSERT_TRUE(user->CreateFolder(YOS_REGISTRY_ROOT_SYSTEM, L"Test"));
    user->SetValue(L"v", Bytes("one"));
    RawFile watcher(UserFile());
    // Read through the watcher, not the registry's own connection, because the number does not
    // move for a connection's own commits. Storing the same bytes again must leave it unchanged,
    // which means that nothing was committed.
    const int64_t before = watcher.DataVersion();
    user->SetValue(L"v", Bytes("one"));
    EXPECT_EQ(watcher.DataVersion(), before);
    user->SetValue(L"v", Bytes("two"));
    EXPECT_NE(watcher.DataVersion(), before);
    EXPECT_EQ(watcher.Column("SELECT COUNT(*) FROM \"/System/Test\" WHERE TYPE='VALUE'"),
              std::vector<std::string>{"1"});
    EXPECT_EQ(Read(user, L"v"), "two");

    // Missing values, removal, and anything but byte data.
    YOSObject* out = reinterpret_cast<YOSObject*>(1);
    // The pointer starts out as a value that is not null, so the next check proves that a failed
    // read clears it.
    EXPECT_FALSE(user->GetValue(L"never", &out));
    EXPECT_EQ(out, nullptr);
    user->RemoveValue(L"never");
    YDKPtr<YOSString> text;
    text.Attach(new YOSStringImpl(L"not bytes"));
    user->SetValue(L"text", text);
    EXPECT_EQ(Read(user, L"text"), "<missing>");
    // The string object was not stored at all: the count covers "v" alone, not an empty entry
    // called "text".
    EXPECT_EQ(user->GetCount(), 1u);
    user->RemoveValue(L"v");
    EXPECT_TRUE(user->IsEmpty());
}

TEST_F(Registry, DeletingAFolderTakesItsTreeOnlyWhenAsked)
{
    YDKPtr<YOSRegistry> user = Handle(YOS_REGISTRY_USER);
    // The handle ends up in the innermost folder of the path, so "deep" is written to Grandchild,
    // two levels below App.
    ASSERT_TRUE(user->CreateFolder(YOS_REGISTRY_ROOT_APPLICATIONS, L"App\\Child\\Grandchild"));
    user->SetValue(L"deep", Bytes("1"));
    ASSERT_TRUE(user->CreateFolder(YOS_REGISTRY_ROOT_APPLICATIONS, L"App"));
    ASSERT_TRUE(user->CreateSubFolder(L"Child"));
    user->SetValue(L"v", Bytes("1"));
    ASSERT_TRUE(user->CreateFolder(YOS_REGISTRY_ROOT_APPLICATIONS, L"App"));

    // Child holds a value, so deletion without its tree is refused and has to leave everything in
    // place, as the next two checks show.
    EXPECT_FALSE(user->DeleteFolder(L"Child", 0));
    ASSERT_TRUE(user->OpenSubFolder(L"Child"));
    EXPECT_EQ(Read(user, L"v"), "1");
    ASSERT_TRUE(user->CreateFolder(YOS_REGISTRY_ROOT_APPLICATIONS, L"App"));
    EXPECT_TRUE(user->DeleteFolder(L"Child", 1));
    EXPECT_EQ(Names(user, true), std::vector<std::wstring>{});
    EXPECT_FALSE(user->OpenSubFolder(L"Child"));
    // Deleting a folder that does not exist counts as success, even without asking for its tree.
    EXPECT_TRUE(user->DeleteFolder(L"Never", 0));
    // Looking at the tables themselves shows that Grandchild went too. Removing just the link in
    // App would leave its table behind, out of sight of GetFolderNames.
    EXPECT_EQ(RawFile(UserFile()).Column("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE '/Applications/App/%'"),
              std::vector<std::string>{"0"});
    // The handle stays where it was.
    user->SetValue(L"still", Bytes("here"));
    EXPECT_EQ(RawFile(UserFile()).Column("SELECT KEY FROM \"/Applications/App\" WHERE TYPE='VALUE'"),
              std::vector<std::string>{"still"});
}

TEST_F(Registry, MakingAFolderAndDeletingATreeAreEachOneTransaction)
{
    // Each transaction is a disk sync: device records make and clear
    // folders on their event thread.
    YDKPtr<YOSRegistry> user = Handle(YOS_REGISTRY_USER);
    ASSERT_TRUE(user->CreateFolder(YOS_REGISTRY_ROOT_APPLICATIONS, L"Tree"));
    uint32_t before = yoreltest::SQLiteChangeCounter(UserFile());
    ASSERT_TRUE(user->CreateSubFolder(L"Made"));
    // SQLite raises the counter in the file's header once for each transaction that changes the
    // file. Making the table and linking it in the parent are separate statements, so a rise of
    // one means that they were committed together.
    EXPECT_EQ(yoreltest::SQLiteChangeCounter(UserFile()), before + 1);
    for (const wchar_t* name : {L"a", L"b", L"c", L"d"})
        user->SetValue(name, Bytes("1"));
    ASSERT_TRUE(user->CreateSubFolder(L"Inner"));
    user->SetValue(L"e", Bytes("2"));

    ASSERT_TRUE(user->CreateFolder(YOS_REGISTRY_ROOT_APPLICATIONS, L"Tree"));
    before = yoreltest::SQLiteChangeCounter(UserFile());
    ASSERT_TRUE(user->CreateSubFolder(L"Made"));
    EXPECT_EQ(yoreltest::SQLiteChangeCounter(UserFile()), before) << "an existing folder is only opened";
    ASSERT_TRUE(user->CreateFolder(YOS_REGISTRY_ROOT_APPLICATIONS, L"Tree"));
    EXPECT_TRUE(user->DeleteFolder(L"Made", 1));
    // Made holds four values and Inner, which has a value of its own; all of it goes in one
    // commit. The CreateFolder call just before adds nothing to the count, as it merely opens
    // Tree.
    EXPECT_EQ(yoreltest::SQLiteChangeCounter(UserFile()), before + 1);
    EXPECT_EQ(Names(user, true), std::vector<std::wstring>{});
    EXPECT_EQ(RawFile(UserFile()).Column("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE '/Applications/Tree/%'"),
              std::vector<std::string>{"0"});

    // Emptying a folder of its values is one statement too.
    ASSERT_TRUE(user->CreateSubFolder(L"Values"));
    for (const wchar_t* name : {L"a", L"b", L"c"})
        user->SetValue(name, Bytes("1"));
    // Read after the loop, since storing the three values commits changes of its own.
    before = yoreltest::SQLiteChangeCounter(UserFile());
    user->RemoveAll();
    EXPECT_EQ(yoreltest::SQLiteChangeCounter(UserFile()), before + 1);
    EXPECT_TRUE(user->IsEmpty());
}

TEST_F(Registry, ScopesSwitchFilesAndHandlesShareWhatTheyWrite)
{
    YDKPtr<YOSRegistry> first = Handle(YOS_REGISTRY_USER);
    YDKPtr<YOSRegistry> second = Handle(YOS_REGISTRY_USER);
    ASSERT_TRUE(first->CreateFolder(YOS_REGISTRY_ROOT_APPLICATIONS, L"Diviveve"));
    ASSERT_TRUE(second->OpenFolder(YOS_REGISTRY_ROOT_APPLICATIONS, L"Diviveve"));
    first->SetValue(L"shared", Bytes("at once"));
    EXPECT_EQ(Read(second, L"shared"), "at once");

    YDKPtr<YOSRegistry> global = Handle(YOS_REGISTRY_GLOBAL);
    ASSERT_TRUE(global->CreateFolder(YOS_REGISTRY_ROOT_APPLICATIONS, L"Diviveve"));
    global->SetValue(L"shared", Bytes("global value"));
    EXPECT_EQ(first->GetScope(), 1);
    // No folder is opened after the switch. The handle keeps its path and looks it up in the other
    // file, which is why the same folder was made there with a different value.
    EXPECT_TRUE(first->SetScope(YOS_REGISTRY_GLOBAL));
    EXPECT_EQ(Read(first, L"shared"), "global value");
    // Any other scope is the file selected last.
    EXPECT_TRUE(first->SetScope(7));
    EXPECT_EQ(Read(first, L"shared"), "global value");

    YDKPtr<YOSObject> copy;
    ASSERT_TRUE(second->Clone(&copy));
    YDKPtr<YOSRegistry> clone;
    ASSERT_TRUE(copy.QueryInterface(clone));
    EXPECT_EQ(Read(clone, L"shared"), "at once");
    EXPECT_EQ(clone->Compare(second), 0);
    // A clone has a position of its own: closing its folder makes it compare as less, while the
    // handle it came from stays in Diviveve and lists its value below.
    clone->CloseFolder();
    EXPECT_LT(clone->Compare(second), 0);
    EXPECT_TRUE(YOSIsEqualId(*clone->GetTypeId(), IID_YOSRegistry));
    yoreltest::ExpectInterfaceContract(second, {IID_YOSRegistry, IID_YOSMetadata, IID_YOSObject});

    YDKPtr<YOSEnumeration> names;
    ASSERT_TRUE(second->CreateEnumeration(&names));
    ASSERT_TRUE(names->HasMore());
    YOSInterface* name = nullptr;
    names->GetNext(&name);
    EXPECT_STREQ(static_cast<YOSString*>(name)->GetBuffer(), L"shared");
    EXPECT_FALSE(names->HasMore());
    second->RemoveAll();
    EXPECT_EQ(second->GetCount(), 0u);

    // The initial scope stays without a file.
    YDKPtr<YOSRegistry> none;
    // A handle is still given for this scope, but with no file behind it opening and creating both
    // fail. That differs from scope 7 above, where a file had been selected before.
    ASSERT_TRUE(g_pYOSSystem->GetRegistry(static_cast<uint32_t>(-1), &none));
    EXPECT_FALSE(none->OpenFolder(YOS_REGISTRY_ROOT_SYSTEM, nullptr));
    EXPECT_FALSE(none->CreateFolder(YOS_REGISTRY_ROOT_SYSTEM, L"X"));
}

// Handles come and go by the dozen at a start; their connections are used
// again, but never one whose file was replaced, and only a few stay open.
TEST_F(Registry, ConnectionsOfGoneHandlesServeNewOnesButNeverOutliveTheirFile)
{
    // Counts the descriptors of this process that point at the user's file. The link is read with
    // an error code because a descriptor may be gone before its turn, the one used for the listing
    // among them, and that must not throw.
    const auto openFiles = [this] {
        int count = 0;
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        {
            std::error_code error;
            if (std::filesystem::read_symlink(entry.path(), error) == std::filesystem::path(UserFile()))
                ++count;
        }
        return count;
    };
    {
        YDKPtr<YOSRegistry> user = Handle(YOS_REGISTRY_USER);
        ASSERT_TRUE(user->CreateFolder(YOS_REGISTRY_ROOT_APPLICATIONS, L"Kept"));
        user->SetValue(L"value", Bytes("old"));
    }
    const std::string backup = UserFile() + ".old";
    // The copy is taken while the value is still "old". The first round of the loop then writes
    // "new", so the value read later tells which of the two files a handle is using.
    yoreltest::WriteFile(backup, yoreltest::ReadFile(UserFile()));
    for (int i = 0; i < 50; ++i)
    {
        YDKPtr<YOSRegistry> user = Handle(YOS_REGISTRY_USER);
        ASSERT_TRUE(user->OpenFolder(YOS_REGISTRY_ROOT_APPLICATIONS, L"Kept"));
        if (i == 0)
            user->SetValue(L"value", Bytes("new"));
        EXPECT_EQ(Read(user, L"value"), "new");
    }
    // Fifty handles came and went one after another; a connection left open by each would give a
    // count near fifty.
    EXPECT_LE(openFiles(), 4);

    // Another file in its place (as a restore from a backup gives): what it holds counts.
    ASSERT_EQ(std::rename(backup.c_str(), UserFile().c_str()), 0);
    YDKPtr<YOSRegistry> user = Handle(YOS_REGISTRY_USER);
    ASSERT_TRUE(user->OpenFolder(YOS_REGISTRY_ROOT_APPLICATIONS, L"Kept"));
    // The rename put another file under the same path, but a connection opened earlier still
    // refers to the replaced one and would read "new". Reading "old" proves that the new handle
    // did not take over such a connection.
    EXPECT_EQ(Read(user, L"value"), "old");
    user->SetValue(L"value", Bytes("newer"));
    EXPECT_EQ(RawFile(UserFile()).Column("SELECT COUNT(*) FROM \"/Applications/Kept\" WHERE TYPE='VALUE'"),
              std::vector<std::string>{"1"});
    // Letting the handle go first gives the next one a chance to use its connection again, this
    // time with the file still in place.
    user.Release();
    YDKPtr<YOSRegistry> again = Handle(YOS_REGISTRY_USER);
    ASSERT_TRUE(again->OpenFolder(YOS_REGISTRY_ROOT_APPLICATIONS, L"Kept"));
    EXPECT_EQ(Read(again, L"value"), "newer");

    // A file that went: the next handle makes it anew rather than writing into the gone one.
    ASSERT_EQ(std::remove(UserFile().c_str()), 0);
    // The connection given back here belongs to a file that no longer has a name. If the next
    // handle used it, the folder Kept would still be found.
    again.Release();
    YDKPtr<YOSRegistry> fresh = Handle(YOS_REGISTRY_USER);
    EXPECT_FALSE(fresh->OpenFolder(YOS_REGISTRY_ROOT_APPLICATIONS, L"Kept"));
}

TEST_F(Registry, ABusyFileIsWaitedForThenTheStoreFailsAndIsLogged)
{
    YDKPtr<YOSRegistry> user = Handle(YOS_REGISTRY_USER);
    ASSERT_TRUE(user->CreateFolder(YOS_REGISTRY_ROOT_SYSTEM, L"Busy"));
    RawFile other(UserFile());

    // A lock that goes soon: the store waits for it.
    ASSERT_EQ(sqlite3_exec(other.Handle(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // SetValue blocks this thread while it waits, so the lock has to be released from another one.
    // The connection is not used here again until that thread has been joined.
    std::thread release([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(other.Handle(), "COMMIT", nullptr, nullptr, nullptr);
    });
    user->SetValue(L"waited", Bytes("yes"));
    release.join();
    EXPECT_EQ(Read(user, L"waited"), "yes");

    // A lock that stays: the store gives up and says so.
    ASSERT_EQ(sqlite3_exec(other.Handle(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    user->SetValue(L"abandoned", Bytes("no"));
    // The lock is still held when SetValue returns, so the store must have given up by itself. It
    // is released before the read because an exclusive lock keeps readers out as well.
    sqlite3_exec(other.Handle(), "COMMIT", nullptr, nullptr, nullptr);
    EXPECT_EQ(Read(user, L"abandoned"), "<missing>");
    const std::vector<std::string> texts = yoreltest::TextsFrom(yoreltest::ReadLogRing(), "SetValue");
    ASSERT_FALSE(texts.empty());
    // The last text is the newest one; it names both the value and the folder, so the lost store
    // can be traced.
    EXPECT_EQ(texts.back(), "Registry value 'abandoned' could not be stored in '/System/Busy'");
}

TEST_F(Registry, StoredLocaleCountsAtTheNextStartWhenTheArchiveHasIt)
{
    // A core archive with a French variant in place of the staged one.
    ::unlink((m_install.ResourcesDir() + "/yos_oem.yrf").c_str());
    yoreltest::WriteZip(m_install.ResourcesDir() + "/yos_oem.yrf",
                        {{L"resource.xml", "<RESOURCE/>"}, {L"resource[fr_fr].xml", "<RESOURCE/>"}});
    auto locale = [] {
        YDKPtr<YOSString> text;
        g_pYOSSystem->GetLocale(&text);
        return std::wstring(text->GetBuffer());
    };
    auto restart = [this](const char* lang) {
        // The old core has to go before the new one is built. With the second line alone the new
        // core would be constructed while the old one is still alive, because the argument of
        // reset is evaluated first.
        m_pCore.reset();
        m_pCore.reset(new TestCore(lang));
    };
    restart("de_DE.UTF-8");
    // The environment's name is put in lower case and loses its character set. It counts although
    // the archive has no German variant.
    EXPECT_EQ(locale(), L"de_de");
    EXPECT_TRUE(g_pYOSSystem->IsLocaleAutomatic());

    // Refused are a name without an underscore, one without a language and one without a country.
    // The check after them shows that a refused name does not even create the folder for the
    // setting.
    EXPECT_FALSE(g_pYOSSystem->SetLocale(L"english"));
    EXPECT_FALSE(g_pYOSSystem->SetLocale(L"_us"));
    EXPECT_FALSE(g_pYOSSystem->SetLocale(L"en_"));
    EXPECT_FALSE(Handle(YOS_REGISTRY_USER)->OpenFolder(YOS_REGISTRY_ROOT_SYSTEM, L"YOS"));

    EXPECT_TRUE(g_pYOSSystem->SetLocale(L"fr_fr"));
    // SetLocale only stores the choice; the running core keeps the locale it started with.
    EXPECT_EQ(locale(), L"de_de");
    YDKPtr<YOSRegistry> user = Handle(YOS_REGISTRY_USER);
    ASSERT_TRUE(user->OpenFolder(YOS_REGISTRY_ROOT_SYSTEM, L"YOS\\Locale"));
    // The text is stored as the raw bytes of its wide characters with the terminator: five
    // characters and one zero, so six times the size of wchar_t.
    EXPECT_EQ(Read(user, L"LocaleID"), std::string(reinterpret_cast<const char*>(L"fr_fr"), 6 * sizeof(wchar_t)));
    // The handle came from the core that is about to be replaced, so it is given up before the
    // restart.
    user.Release();
    restart("de_DE.UTF-8");
    EXPECT_EQ(locale(), L"fr_fr");
    EXPECT_FALSE(g_pYOSSystem->IsLocaleAutomatic());

    // A stored locale the archive lacks: the environment decides, yet the
    // choice is no longer automatic.
    EXPECT_TRUE(g_pYOSSystem->SetLocale(L"pt_br"));
    restart("nb_NO.UTF-8");
    // The language nb is mapped to no, so this is the environment's locale and not the stored
    // pt_br.
    EXPECT_EQ(locale(), L"no_no");
    EXPECT_FALSE(g_pYOSSystem->IsLocaleAutomatic());

    // No text: the next start is automatic again.
    EXPECT_TRUE(g_pYOSSystem->SetLocale(nullptr));
    restart(nullptr);
    EXPECT_EQ(locale(), L"en_us");
    EXPECT_TRUE(g_pYOSSystem->IsLocaleAutomatic());
}
} // namespace

namespace
{
// global.reg and shared.reg lie in a folder every local user may write.
// Whatever another user leaves there gives a log line and the defaults:
// nothing of it runs, nothing crashes, nothing reaches the user's own file.
class RegistryHostileFile : public ::testing::Test
{
protected:
    std::string GlobalFile() const { return m_install.GlobalDir() + "/global.reg"; }
    std::string UserFile() const { return std::string(std::getenv("HOME")) + "/.yorel/user.reg"; }

    // There is no core in this fixture: a test has to put its file in place first, because the
    // file is inspected when a core starts.
    TestInstallation m_install;
};

// A file as the registry makes it, then the statements of a case.
void WriteGlobalFile(const std::string& path, const std::string& statements)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The root links to System, but its table is missing here. Each case in the table of cases
    // supplies "/System" itself, as a proper table, a view or a table with other columns.
    const std::string base = "CREATE TABLE \"/\" (KEY, TYPE, DATA, UNIQUE (KEY, TYPE));"
                             "INSERT INTO \"/\" VALUES ('', 'DEFAULT', ''), ('System', 'FOLDER', ''),"
                             " ('Applications', 'FOLDER', '');"
                             "CREATE TABLE \"/Applications\" (KEY, TYPE, DATA, UNIQUE (KEY, TYPE));"
                             "INSERT INTO \"/Applications\" VALUES ('', 'DEFAULT', '');";
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, ("BEGIN;" + base + statements + "COMMIT;").c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error != nullptr ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// Overwrites every page after the first two with a pattern.
void DamagePages(const std::string& path)
{
    std::string bytes = yoreltest::ReadFile(path);
    // The assertion makes sure that pages remain to be damaged. The first page holds the file's
    // header and schema and stays whole, so SQLite still recognises the file and meets the damage
    // only when it reads further.
    ASSERT_GT(bytes.size(), 3u * 4096);
    for (size_t at = 2 * 4096; at < bytes.size(); ++at)
        bytes[at] = static_cast<char>(0x55 ^ (at & 0xFF));
    yoreltest::WriteFile(path, bytes);
}

TEST_F(RegistryHostileFile, EachCaseGivesALineAndTheDefaults)
{
    const std::string system = "CREATE TABLE \"/System\" (KEY, TYPE, DATA, UNIQUE (KEY, TYPE));"
                               "INSERT INTO \"/System\" VALUES ('', 'DEFAULT', ''), ('kept', 'VALUE', 'eWVz');";
    std::string manyRows;
    // The rows spread the folder over many pages, so the damage reaches its contents and not just
    // a page or two.
    for (int i = 0; i < 2000; ++i)
        manyRows += "INSERT INTO \"/System\" VALUES ('row" + std::to_string(i) + "', 'VALUE', 'eWVz');";
    struct Case
    {
        const char* name;
        std::string statements;
        bool damage;
        const char* kept; // what "kept" in /System reads as
        const char* line; // a part of the line logged
    };
    // "eWVz" is the Base64 of "yes", so "kept" reads as "yes" where the folder's own table is
    // usable. The trigger would empty the folder on the first insert, so there "yes" also proves
    // that it did not run. The view offers the same row, but it must not be read as a folder.
    const Case cases[] = {
        {"trigger", system + "CREATE TRIGGER wipe AFTER INSERT ON \"/System\" BEGIN DELETE FROM \"/System\"; END;",
         false, "yes", "holds the trigger 'wipe'"},
        {"view", "CREATE VIEW \"/System\" AS SELECT 'kept' AS KEY, 'VALUE' AS TYPE, 'eWVz' AS DATA;", false,
         "<missing>", "holds the view '/System'"},
        {"blob", system + "INSERT INTO \"/System\" VALUES ('huge', 'VALUE', zeroblob(100 * 1024 * 1024));", false,
         "yes", "refused a statement"},
        {"damaged", system + manyRows, true, "<missing>", "is damaged"},
        {"schema", "CREATE TABLE \"/System\" (A, B); INSERT INTO \"/System\" VALUES ('kept', 'eWVz');", false,
         "<missing>", "is no registry folder"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ::mkdir(m_install.GlobalDir().c_str(), 01777);
        ::unlink(GlobalFile().c_str());
        ::unlink(UserFile().c_str());
        WriteGlobalFile(GlobalFile(), c.statements);
        if (c.damage)
            DamagePages(GlobalFile());
        {
            TestCore core;
            YDKPtr<YOSRegistry> global;
            ASSERT_TRUE(g_pYOSSystem->GetRegistry(YOS_REGISTRY_GLOBAL, &global));
            // The result is not checked, since in some cases there is no usable folder to open.
            // The calls that follow have to cope with either outcome.
            global->OpenFolder(0, L"/System");
            YDKPtr<YOSData> written;
            written.Attach(new YOSDataImpl("x", 1, 0));
            // This is the insert that would set off the trigger in the first case, so it has to
            // come before "kept" is read.
            global->SetValue(L"written", written);
            YDKPtr<YOSObject> value;
            YDKPtr<YOSData> data;
            const std::string kept = global->GetValue(L"kept", &value) && value.QueryInterface(data)
                                         ? std::string(reinterpret_cast<const char*>(data->GetData()), data->GetSize())
                                         : "<missing>";
            EXPECT_EQ(kept, c.kept);
            YDKPtr<YOSObject> huge;
            // Only the blob case holds this row, where its 100 MiB must be refused; in the others
            // it is simply absent.
            EXPECT_FALSE(global->GetValue(L"huge", &huge));
            bool logged = false;
            std::string lines;
            const yoreltest::RingSnapshot ring = yoreltest::ReadLogRing();
            // The line may come from the inspection of the file or from a statement that failed
            // later, so both sources are searched. All texts are collected to be shown if none
            // matches.
            for (const char* function : {"_InspectFile", "_Execute"})
                for (const std::string& text : yoreltest::TextsFrom(ring, function))
                {
                    logged = logged || text.find(c.line) != std::string::npos;
                    lines += text + "\n";
                }
            EXPECT_TRUE(logged) << c.line << "\n" << lines;
        }
        // The user's own file is as a fresh start makes it.
        RawFile user(UserFile());
        // The query does not filter by type, so a trigger or view that had reached this file would
        // appear. The three extra names are the indexes SQLite makes for the UNIQUE constraints.
        EXPECT_EQ(user.Column("SELECT name FROM sqlite_master ORDER BY name"),
                  (std::vector<std::string>{"/", "/Applications", "/System", "sqlite_autoindex_/Applications_1",
                                            "sqlite_autoindex_/System_1", "sqlite_autoindex_/_1"}));
        EXPECT_EQ(user.Column("SELECT COUNT(*) FROM \"/System\""), std::vector<std::string>{"1"});
    }
}

// A shared file another process keeps locked through the start could not be
// checked: the abandoned statements say so, and it is not called damaged.
TEST_F(RegistryHostileFile, AFileLockedThroughTheStartIsBusyNotDamaged)
{
    ::mkdir(m_install.GlobalDir().c_str(), 01777);
    ::unlink(GlobalFile().c_str());
    WriteGlobalFile(GlobalFile(), "");
    RawFile other(GlobalFile());
    // The lock is taken before the core starts, so the inspection of the file already runs into
    // it.
    ASSERT_EQ(sqlite3_exec(other.Handle(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Longer than the check's wait, shorter than the start's statements'.
    std::thread release([&other] {
        std::this_thread::sleep_for(std::chrono::seconds(12));
        sqlite3_exec(other.Handle(), "COMMIT", nullptr, nullptr, nullptr);
    });
    {
        TestCore core;
        const yoreltest::RingSnapshot ring = yoreltest::ReadLogRing();
        for (const std::string& text : yoreltest::TextsFrom(ring, "_InspectFile"))
            EXPECT_EQ(text.find("is damaged"), std::string::npos) << text;
        bool busy = false;
        for (const std::string& text : yoreltest::TextsFrom(ring, "_Execute"))
            busy = busy || text.find("Registry file busy") != std::string::npos;
        EXPECT_TRUE(busy);
    }
    // The thread uses the connection of "other", so it has to end before that object is destroyed;
    // destroying a thread that was not joined would also end the program.
    release.join();
}
} // namespace
