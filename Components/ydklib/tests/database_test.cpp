// Opening a database through the root's database factory.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "LocaleTestSupport.h"
#include "YDKDatabase.h"

namespace
{
class KitDatabase : public KitCoreFixture
{
protected:
    static std::wstring PathIn(const char* name)
    {
        const std::string path = std::string(std::getenv("HOME")) + "/" + name;
        return std::wstring(path.begin(), path.end());
    }
    static bool Exists(const std::wstring& path)
    {
        struct stat info = {};
        return ::stat(std::string(path.begin(), path.end()).c_str(), &info) == 0;
    }
};
} // namespace

TEST_F(KitDatabase, OpensANewFileAndReplacesTheHeldDatabase)
{
    const std::wstring path = PathIn("kit.db");
    YDKPtr<YOSDatabase> database;
    ASSERT_TRUE(YDKOpenDatabase(database, path.c_str(), L"SQLITE"));
    EXPECT_TRUE(Exists(path));
    EXPECT_TRUE(database->IsOpen());

    // The second call opens a new object; the first one is let go.
    YDKPtr<YOSDatabase> first = database;
    ASSERT_TRUE(YDKOpenDatabase(database, path.c_str(), L"SQLITE"));
    EXPECT_NE(database.Get(), first.Get());
    EXPECT_EQ(first->Retain(), 2);
    first->Release();
}

TEST_F(KitDatabase, FailuresLeaveNoOpenDatabase)
{
    YDKPtr<YOSDatabase> database;
    EXPECT_FALSE(YDKOpenDatabase(database, PathIn("other.db").c_str(), L"NOSUCHTYPE"));
    EXPECT_TRUE(database.IsNull());

    // A folder that does not exist cannot hold the file.
    EXPECT_FALSE(YDKOpenDatabase(database, PathIn("missing/kit.db").c_str(), L"SQLITE"));
    ASSERT_FALSE(database.IsNull());
    EXPECT_FALSE(database->IsOpen());
}

TEST_F(KitDatabase, WithoutARootTheHeldDatabaseIsOpenedAgain)
{
    const std::wstring path = PathIn("kit.db");
    YDKPtr<YOSDatabase> database;
    ASSERT_TRUE(YDKOpenDatabase(database, path.c_str(), L"SQLITE"));
    YDKPtr<YOSDatabase> held = database;
    database->Close();

    YDKPtr<YOSRoot> root = g_oRoot;
    g_oRoot.Release();
    EXPECT_TRUE(YDKOpenDatabase(database, path.c_str(), L"SQLITE"));
    EXPECT_EQ(database.Get(), held.Get());
    // Already open: the core refuses a second open of one object.
    EXPECT_FALSE(YDKOpenDatabase(database, path.c_str(), L"SQLITE"));
    g_oRoot = root;

    YDKPtr<YOSDatabase> none;
    g_oRoot.Release();
    EXPECT_FALSE(YDKOpenDatabase(none, path.c_str(), L"SQLITE"));
    g_oRoot = root;
}
