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

namespace
{
class KitDatabaseRecord : public KitDatabase
{
protected:
    void SetUp() override
    {
        KitDatabase::SetUp();
        ASSERT_TRUE(YDKOpenDatabase(m_record.Database(), PathIn("record.db").c_str(), L"SQLITE"));
        ASSERT_TRUE(Execute(L"CREATE TABLE [ROWS] ( ID INTEGER PRIMARY KEY, N INTEGER, B INTEGER, D REAL, T VARCHAR,"
                            L" X BLOB )"));
        ASSERT_TRUE(Execute(L"INSERT INTO [ROWS] VALUES (1, 7, 5000000000, 1.5, 'one', x'0102'),"
                            L" (2, 8, NULL, NULL, NULL, NULL)"));
    }
    void TearDown() override
    {
        m_record.ForgetQueries();
        m_record.Database().Release();
        KitDatabase::TearDown();
    }
    bool Execute(const wchar_t* sql)
    {
        YDKPtr<YOSDatabaseQuery> query;
        return m_record.Database()->CreateQuery(sql, &query) && query->Run();
    }
    YDKDatabaseRecord m_record;
};
} // namespace

TEST_F(KitDatabaseRecord, TypedColumnsReadAndWriteByRow)
{
    int32_t n = -1;
    int64_t big = -1;
    double d = -1;
    YDKPtr<YOSString> text;
    YDKPtr<YOSData> data;
    EXPECT_TRUE(m_record.GetInt(L"[ROWS]", 1, L"N", n));
    EXPECT_EQ(n, 7);
    // The second row rebinds the cached statement: one SELECT for the column.
    EXPECT_TRUE(m_record.GetInt(L"[ROWS]", 2, L"N", n));
    EXPECT_EQ(n, 8);
    EXPECT_EQ(m_record.GetCachedQueryCount(), 1u);
    EXPECT_TRUE(m_record.GetInt64(L"[ROWS]", 1, L"B", big));
    EXPECT_EQ(big, 5000000000LL);
    EXPECT_TRUE(m_record.GetDouble(L"[ROWS]", 1, L"D", d));
    EXPECT_EQ(d, 1.5);
    ASSERT_TRUE(m_record.GetString(L"[ROWS]", 1, L"T", &text));
    EXPECT_STREQ(text->GetBuffer(), L"one");
    ASSERT_TRUE(m_record.GetData(L"[ROWS]", 1, L"X", &data));
    EXPECT_EQ(data->GetSize(), 2u);

    const unsigned char bytes[] = {9, 8, 7};
    EXPECT_TRUE(m_record.SetInt(L"[ROWS]", 2, L"N", -3));
    EXPECT_TRUE(m_record.SetInt64(L"[ROWS]", 2, L"B", -6000000000LL));
    EXPECT_TRUE(m_record.SetDouble(L"[ROWS]", 2, L"D", 0.25));
    EXPECT_TRUE(m_record.SetString(L"[ROWS]", 2, L"T", L"zwei"));
    EXPECT_TRUE(m_record.SetData(L"[ROWS]", 2, L"X", bytes, 3));
    EXPECT_TRUE(m_record.GetInt(L"[ROWS]", 2, L"N", n));
    EXPECT_EQ(n, -3);
    EXPECT_TRUE(m_record.GetInt64(L"[ROWS]", 2, L"B", big));
    EXPECT_EQ(big, -6000000000LL);
    EXPECT_TRUE(m_record.GetDouble(L"[ROWS]", 2, L"D", d));
    EXPECT_EQ(d, 0.25);
    ASSERT_TRUE(m_record.GetString(L"[ROWS]", 2, L"T", &text));
    EXPECT_STREQ(text->GetBuffer(), L"zwei");
    ASSERT_TRUE(m_record.GetData(L"[ROWS]", 2, L"X", &data));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->GetData()), data->GetSize()), "\x09\x08\x07");
}

TEST_F(KitDatabaseRecord, FailuresAnswerFalseAndLeaveTheValue)
{
    struct Case
    {
        const char* what;
        const wchar_t* table;
        int32_t id;
        const wchar_t* column;
    };
    const Case cases[] = {
        {"NULL column", L"[ROWS]", 2, L"B"},
        {"missing row", L"[ROWS]", 99, L"N"},
        {"missing column", L"[ROWS]", 1, L"Nope"},
        {"missing table", L"[NONE]", 1, L"N"},
        {"SQL in the column name", L"[ROWS]", 1, L"N FROM [ROWS]; --"},
        {"SQL in the table name", L"[ROWS] WHERE 1=1 OR", 1, L"N"},
        {"bracket inside a name", L"[RO]WS]", 1, L"N"},
        {"empty name", L"[ROWS]", 1, L""},
        {"name starting with a digit", L"[ROWS]", 1, L"1N"},
    };
    for (const Case& c : cases)
    {
        const size_t cached = m_record.GetCachedQueryCount();
        int32_t n = 42;
        EXPECT_FALSE(m_record.GetInt(c.table, c.id, c.column, n)) << c.what;
        EXPECT_EQ(n, 42) << c.what;
        YDKPtr<YOSString> text;
        EXPECT_FALSE(m_record.GetString(c.table, c.id, c.column, &text)) << c.what;
        EXPECT_TRUE(text.IsNull()) << c.what;
        if (c.id == 1)
        {
            // A statement that does not prepare is not cached.
            EXPECT_FALSE(m_record.SetString(c.table, c.id, c.column, L"x")) << c.what;
            EXPECT_FALSE(m_record.SetNull(c.table, c.id, c.column)) << c.what;
            EXPECT_EQ(m_record.GetCachedQueryCount(), cached) << c.what;
        }
    }
    // SetNull, then the read fails; a write of a missing row still runs.
    int32_t n = 0;
    EXPECT_TRUE(m_record.SetNull(L"[ROWS]", 1, L"N"));
    EXPECT_FALSE(m_record.GetInt(L"[ROWS]", 1, L"N", n));
    EXPECT_TRUE(m_record.SetInt(L"[ROWS]", 99, L"N", 1));

    // Without a database nothing is prepared.
    YDKDatabaseRecord empty;
    EXPECT_FALSE(empty.GetInt(L"[ROWS]", 1, L"N", n));
    EXPECT_FALSE(empty.SetInt(L"[ROWS]", 1, L"N", 1));
}
