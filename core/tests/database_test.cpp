// The database service over SQLite: manager, connections, queries.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YOSDatabaseManagerImpl.h"
#include "YorelTestSupport.h"
#include "database_crypto_services.h"

namespace
{
// Pins down how the SQLite manager, connections and queries behave, down to return values and what
// happens to output arguments on failure. A test goes from the manager to a database to a query,
// then binds, runs, steps and reads. The fixture's helpers report their own failures, so test
// bodies stay short. Queries follow one order throughout: bind, Run, read or Step, and Reset
// before binding or running again. Tests that need a file use test.db under HOME and expect it to
// start out empty.
std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

class DatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_manager.Attach(new YOSDatabaseManagerImpl());
        m_path = Wide(std::string(std::getenv("HOME")) + "/test.db");
    }

    // Null only if the database object could not be made. If just the opening fails, the failure
    // is recorded and a closed database is returned.
    YDKPtr<YOSDatabase> OpenDatabase(const std::wstring& path)
    {
        YDKPtr<YOSDatabase> database;
        EXPECT_TRUE(m_manager->CreateDatabase(L"SQLITE", &database));
        if (database.IsNull())
            return database;
        EXPECT_TRUE(database->Open(path.c_str(), 0));
        return database;
    }

    // Null when the SQL doesn't prepare; the message then shows the statement.
    YDKPtr<YOSDatabaseQuery> Query(YOSDatabase* database, const wchar_t* sql)
    {
        YDKPtr<YOSDatabaseQuery> query;
        EXPECT_TRUE(database->CreateQuery(sql, &query)) << sql;
        return query;
    }

    // Runs one statement that needs no parameters.
    void Execute(YOSDatabase* database, const wchar_t* sql)
    {
        YDKPtr<YOSDatabaseQuery> query = Query(database, sql);
        // ASSERT leaves only this helper, not the test that called it, so the test goes on after a
        // failed statement.
        ASSERT_FALSE(query.IsNull());
        ASSERT_TRUE(query->Run());
    }

    // The single integer a SELECT yields.
    int64_t Scalar(YOSDatabase* database, const wchar_t* sql)
    {
        YDKPtr<YOSDatabaseQuery> query = Query(database, sql);
        // -1 is returned along with a recorded failure, because a function with a result can't use
        // ASSERT.
        int64_t value = -1;
        if (query.IsNull() || !query->Run() || !query->GetInt64(0, &value))
            ADD_FAILURE() << "no value";
        return value;
    }

    // Keeps a missing string apart from an empty one in comparisons.
    std::wstring Text(YOSString* s) { return s != nullptr ? std::wstring(s->GetBuffer()) : L"<null>"; }

    // Declared before m_manager and so destroyed after it: the manager is released while the
    // global services are still set.
    yoreltest::CoreTextServices m_services;
    YDKPtr<YOSDatabaseManagerImpl> m_manager;
    std::wstring m_path;
};
} // namespace

TEST_F(DatabaseTest, EveryKindKeepsTheInterfaceContract)
{
    yoreltest::ExpectInterfaceContract(static_cast<YOSDatabaseManager*>(m_manager.Get()),
                                       {IID_YOSDatabaseManager, IID_YOSDatabaseFactory});
    YDKPtr<YOSDatabaseFactoryImpl> sqlite;
    sqlite.Attach(new YOSSQLiteDatabaseFactoryImpl());
    yoreltest::ExpectInterfaceContract(sqlite, {IID_YOSDatabaseFactoryImpl});
    YDKPtr<YOSDatabase> database = OpenDatabase(m_path);
    yoreltest::ExpectInterfaceContract(database, {IID_YOSDatabase});
    YDKPtr<YOSDatabaseQuery> query = Query(database, L"SELECT 1");
    yoreltest::ExpectInterfaceContract(query, {IID_YOSDatabaseQuery});
}

TEST_F(DatabaseTest, OnlyRegisteredTypesMakeDatabases)
{
    // Type names compare exactly, so other case, a trailing blank, an empty name and null all
    // fail.
    for (const wchar_t* name : {L"sqlite", L"", L"MYSQL", L"SQLITE ", static_cast<const wchar_t*>(nullptr)})
    {
        // A non-null dummy shows that the failing call itself writes null; a variable that began
        // as null would prove nothing.
        YOSDatabase* database = reinterpret_cast<YOSDatabase*>(1);
        EXPECT_FALSE(m_manager->CreateDatabase(name, &database)) << (name ? name : L"(null)");
        EXPECT_EQ(database, nullptr);
    }
    YDKPtr<YOSDatabase> database;
    EXPECT_TRUE(m_manager->CreateDatabase(L"SQLITE", &database));
    EXPECT_FALSE(database->IsOpen());

    // Another name for the same factory, then both names gone.
    YDKPtr<YOSDatabaseFactoryImpl> sqlite;
    sqlite.Attach(new YOSSQLiteDatabaseFactoryImpl());
    EXPECT_TRUE(m_manager->RegisterDatabaseFactory(L"LOCAL", sqlite));
    EXPECT_TRUE(m_manager->CreateDatabase(L"LOCAL", &database));
    EXPECT_TRUE(m_manager->UnregisterDatabaseFactory(L"LOCAL"));
    // The test never registered SQLITE, so the manager brings that name with it, yet it can be
    // removed like any other.
    EXPECT_TRUE(m_manager->UnregisterDatabaseFactory(L"SQLITE"));
    // The pointer still held the database made through LOCAL; a failed creation must leave it null
    // and not keep the old object.
    EXPECT_FALSE(m_manager->CreateDatabase(L"SQLITE", &database));
    EXPECT_TRUE(database.IsNull());
}

TEST_F(DatabaseTest, OpenSetsDurableSharedFileSettings)
{
    YDKPtr<YOSDatabase> database = OpenDatabase(m_path);
    ASSERT_TRUE(database->IsOpen());
    // SQLite keeps this setting, foreign_keys, temp_store and busy_timeout per connection and not
    // in the file, so every Open has to apply them again.
    EXPECT_EQ(Scalar(database, L"PRAGMA synchronous"), 2) << "FULL";
    EXPECT_EQ(Scalar(database, L"PRAGMA foreign_keys"), 1);
    EXPECT_EQ(Scalar(database, L"PRAGMA temp_store"), 2) << "MEMORY";
    EXPECT_EQ(Scalar(database, L"PRAGMA busy_timeout"), YOS_DATABASE_BUSY_TIMEOUT_MS);

    YDKPtr<YOSDatabaseQuery> query = Query(database, L"PRAGMA journal_mode");
    YDKPtr<YOSString> text;
    ASSERT_TRUE(query->Run());
    ASSERT_TRUE(query->GetString(0, &text));
    EXPECT_EQ(Text(text), L"delete") << "the rollback journal, never WAL";
    // SQLite fixes the encoding when the database is first written, so this also depends on the
    // file being new.
    query = Query(database, L"PRAGMA encoding");
    ASSERT_TRUE(query->Run());
    ASSERT_TRUE(query->GetString(0, &text));
    EXPECT_EQ(Text(text), L"UTF-16le");
}

TEST_F(DatabaseTest, OpeningAFileAnotherConnectionHoldsDoesNotWait)
{
    YDKPtr<YOSDatabase> holder = OpenDatabase(m_path);
    Execute(holder, L"CREATE TABLE t (n INTEGER)");
    // In rollback journal mode an exclusive lock shuts out readers too, so anything in Open that
    // touched the file's content would have to wait.
    Execute(holder, L"BEGIN EXCLUSIVE");
    // An open that waited for the lock would take at least the whole busy timeout, since the
    // holder commits only afterwards. Half of it leaves a slow machine room without hiding such a
    // wait.
    const auto start = std::chrono::steady_clock::now();
    YDKPtr<YOSDatabase> other = OpenDatabase(m_path);
    // Only its statements wait for the lock, each up to the busy time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(YOS_DATABASE_BUSY_TIMEOUT_MS / 2));
    Execute(holder, L"COMMIT");
    // The settings must have been applied even though the file was locked during Open.
    EXPECT_EQ(Scalar(other, L"PRAGMA synchronous"), 2) << "FULL";
    EXPECT_EQ(Scalar(other, L"PRAGMA foreign_keys"), 1);
    EXPECT_EQ(Scalar(other, L"PRAGMA busy_timeout"), YOS_DATABASE_BUSY_TIMEOUT_MS);
}

TEST_F(DatabaseTest, FailedOpenLeavesTheDatabaseClosed)
{
    YDKPtr<YOSDatabase> database;
    ASSERT_TRUE(m_manager->CreateDatabase(L"SQLITE", &database));
    EXPECT_FALSE(database->Close()) << "never opened";
    EXPECT_FALSE(database->IsOpen());

    // SQLite creates a missing file but not missing folders, so this path can't be opened.
    const std::wstring missingFolder = m_path + L".d/none/x.db";
    EXPECT_FALSE(database->Open(missingFolder.c_str(), 0));
    EXPECT_FALSE(database->IsOpen());
    YDKPtr<YOSDatabaseQuery> query;
    // A closed database prepares nothing, not even SQL that needs no table.
    EXPECT_FALSE(database->CreateQuery(L"SELECT 1", &query));
    EXPECT_TRUE(query.IsNull());

    EXPECT_FALSE(database->Open(m_path.c_str(), 1)) << "reserved flags";
    EXPECT_FALSE(database->IsOpen());
    // The same object opens normally after failed attempts, so a failure leaves no state behind.
    ASSERT_TRUE(database->Open(m_path.c_str(), 0));
    // The second Open is refused, but the first connection stays usable.
    EXPECT_FALSE(database->Open(m_path.c_str(), 0)) << "already open";
    EXPECT_TRUE(database->IsOpen());
    EXPECT_TRUE(database->Close());
    EXPECT_FALSE(database->IsOpen());
}

TEST_F(DatabaseTest, BadStatementsDoNotPrepare)
{
    YDKPtr<YOSDatabase> database = OpenDatabase(m_path);
    // A syntax error, an unknown table, an empty text and null. SQLite itself accepts empty SQL
    // and yields no statement; here that counts as a failure.
    for (const wchar_t* sql : {L"SELEC 1", L"SELECT * FROM missing", L"", static_cast<const wchar_t*>(nullptr)})
    {
        YOSDatabaseQuery* query = reinterpret_cast<YOSDatabaseQuery*>(1);
        EXPECT_FALSE(database->CreateQuery(sql, &query)) << (sql ? sql : L"(null)");
        EXPECT_EQ(query, nullptr);
    }
}

TEST_F(DatabaseTest, InsertAnswersTheNewRowIdOnlyAfterASuccessfulRun)
{
    YDKPtr<YOSDatabase> database = OpenDatabase(m_path);
    Execute(database, L"CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT UNIQUE)");
    // The explicit id does two things: the next generated id is 41 + 1 = 42, and the connection
    // now has a last row id that a query which hasn't run must not report as its own.
    Execute(database, L"INSERT INTO t (id, name) VALUES (41, 'first')");

    YDKPtr<YOSDatabaseQuery> insert = Query(database, L"INSERT INTO t (name) VALUES (?)");
    int32_t id = -1;
    EXPECT_FALSE(insert->GetInt(0, &id)) << "not run yet, though the connection has a last row id";
    ASSERT_TRUE(insert->BindText(0, L"second"));
    ASSERT_TRUE(insert->Run());
    EXPECT_EQ(insert->GetRowsChanged(), 1);
    // After an INSERT there are no columns, so the index is ignored: 0, 5 and even -1 give the row
    // id.
    for (int32_t index : {0, 5, -1})
    {
        id = -1;
        EXPECT_TRUE(insert->GetInt(index, &id));
        EXPECT_EQ(id, 42);
    }
    int64_t id64 = -1;
    EXPECT_TRUE(insert->GetInt64(3, &id64));
    EXPECT_EQ(id64, 42);
    EXPECT_FALSE(insert->GetIntByName(L"name", &id)) << "an INSERT has no result columns";
    // SQLite's own step call would restart a finished statement and insert again; this Step has to
    // stop at the end instead.
    EXPECT_FALSE(insert->Step()) << "done";
    EXPECT_EQ(Scalar(database, L"SELECT COUNT(*) FROM t"), 2) << "Step never runs the INSERT again";

    // A failing run (the name is taken) answers no row id.
    ASSERT_TRUE(insert->Reset());
    ASSERT_TRUE(insert->BindText(0, L"second"));
    EXPECT_FALSE(insert->Run());
    EXPECT_FALSE(insert->GetInt(0, &id));
    // The count of 1 from the earlier successful run must not linger.
    EXPECT_EQ(insert->GetRowsChanged(), 0);

    // Nor does one that inserted nothing.
    YDKPtr<YOSDatabaseQuery> ignore = Query(database, L"INSERT OR IGNORE INTO t (name) VALUES ('first')");
    ASSERT_TRUE(ignore->Run());
    EXPECT_FALSE(ignore->GetInt(0, &id));
    EXPECT_EQ(ignore->GetRowsChanged(), 0);

    // The rule holds for statements that begin with exactly "INSERT".
    YDKPtr<YOSDatabaseQuery> lower = Query(database, L"insert into t (name) values ('third')");
    // The row does go in, but without the exact capitals the query is read like a SELECT, and
    // there is no row to read from.
    ASSERT_TRUE(lower->Run());
    EXPECT_FALSE(lower->GetInt(0, &id)) << "no INSERT flag: column 0 of no row";
}

TEST_F(DatabaseTest, SelectWithoutRowsSucceedsButDoesNotStep)
{
    YDKPtr<YOSDatabase> database = OpenDatabase(m_path);
    Execute(database, L"CREATE TABLE t (a INTEGER, b TEXT)");
    YDKPtr<YOSDatabaseQuery> query = Query(database, L"SELECT a, b AS label FROM t WHERE a > 0");
    // Finding no rows is a success; only Step and the getters show that there is nothing to read.
    ASSERT_TRUE(query->Run());
    EXPECT_FALSE(query->Step());
    EXPECT_FALSE(query->Step());
    // Column count and names come from the prepared statement, so they are known without a row.
    EXPECT_EQ(query->GetColumnCount(), 2);
    YDKPtr<YOSString> name;
    ASSERT_TRUE(query->GetColumnName(1, &name));
    EXPECT_EQ(Text(name), L"label");
    EXPECT_FALSE(query->GetStringByName(L"label", &name)) << "known name, but no row";
    // The pointer held "label" from the call above; the failed getter must clear it.
    EXPECT_TRUE(name.IsNull());
    EXPECT_EQ(query->GetColumnType(0), YOS_DATABASE_TYPE_NULL);
    // The two columns have indexes 0 and 1.
    EXPECT_FALSE(query->GetColumnName(2, &name));
    EXPECT_EQ(query->GetRowsChanged(), 0);
}

TEST_F(DatabaseTest, FirstStepStaysOnTheFirstRow)
{
    YDKPtr<YOSDatabase> database = OpenDatabase(m_path);
    Execute(database, L"CREATE TABLE t (n INTEGER)");
    Execute(database, L"INSERT INTO t VALUES (1), (2), (3)");
    // ORDER BY matters because SQL promises no row order without it.
    YDKPtr<YOSDatabaseQuery> query = Query(database, L"SELECT n FROM t ORDER BY n");

    // Read right after Run: the first row.
    ASSERT_TRUE(query->Run());
    int32_t n = 0;
    ASSERT_TRUE(query->GetIntByName(L"n", &n));
    EXPECT_EQ(n, 1);

    // Run, then read after each successful Step: every row once.
    for (int pass = 0; pass < 2; ++pass)
    {
        // Run already fetches the first row, so the first Step must stay on it or the usual while
        // loop would lose a row. Here the Steps give 1, 2, 3 and then false. In the first pass
        // Reset interrupts a query standing on row 1, in the second it rewinds one that reached
        // the end.
        ASSERT_TRUE(query->Reset());
        ASSERT_TRUE(query->Run());
        std::vector<int32_t> seen;
        while (query->Step())
        {
            ASSERT_TRUE(query->GetInt(0, &n));
            seen.push_back(n);
        }
        EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3}));
        EXPECT_FALSE(query->Step()) << "stays at the end until reset";
    }
}

TEST_F(DatabaseTest, ColumnsReadByTypeAndNullFailsEveryGetter)
{
    YDKPtr<YOSDatabase> database = OpenDatabase(m_path);
    // One row holds every storage class, plus an empty blob and an empty text, so each getter can
    // be tried on each kind of value.
    YDKPtr<YOSDatabaseQuery> query =
        Query(database, L"SELECT NULL AS n, 7000000000 AS i, 2.5 AS f, 'text' AS t, x'0102FF' AS b, x'' AS e, '' AS s");
    ASSERT_TRUE(query->Run());

    const int32_t types[] = {YOS_DATABASE_TYPE_NULL, YOS_DATABASE_TYPE_INTEGER, YOS_DATABASE_TYPE_FLOAT,
                             YOS_DATABASE_TYPE_TEXT, YOS_DATABASE_TYPE_BLOB,    YOS_DATABASE_TYPE_BLOB,
                             YOS_DATABASE_TYPE_TEXT};
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(query->GetColumnType(i), types[i]) << "column " << i;

    // NULL: number getters leave their value alone, the others answer null.
    int32_t i32 = 99;
    int64_t i64 = 99;
    double f = 9.5;
    EXPECT_FALSE(query->GetInt(0, &i32));
    EXPECT_FALSE(query->GetInt64ByName(L"n", &i64));
    EXPECT_FALSE(query->GetDouble(0, &f));
    EXPECT_EQ(i32, 99);
    EXPECT_EQ(i64, 99);
    EXPECT_EQ(f, 9.5);
    // Object getters behave the other way round: they must overwrite the dummy with null.
    YOSString* s = reinterpret_cast<YOSString*>(1);
    YOSData* d = reinterpret_cast<YOSData*>(1);
    EXPECT_FALSE(query->GetString(0, &s));
    EXPECT_EQ(s, nullptr);
    EXPECT_FALSE(query->GetDataByName(L"n", &d));
    EXPECT_EQ(d, nullptr);

    EXPECT_TRUE(query->GetInt64ByName(L"i", &i64));
    // Larger than 2147483647, the greatest 32-bit value, so a narrowing on the way would show.
    EXPECT_EQ(i64, 7000000000);
    EXPECT_TRUE(query->GetDoubleByName(L"f", &f));
    // 2.5 is exact in binary, so comparing for equality is sound.
    EXPECT_EQ(f, 2.5);
    YDKPtr<YOSString> text;
    EXPECT_TRUE(query->GetStringByName(L"t", &text));
    EXPECT_EQ(Text(text), L"text");
    YDKPtr<YOSData> data;
    ASSERT_TRUE(query->GetDataByName(L"b", &data));
    ASSERT_EQ(data->GetSize(), 3u);
    EXPECT_EQ(std::memcmp(data->GetData(), "\x01\x02\xFF", 3), 0);

    // Empty values: no data object, but an empty string is a string.
    EXPECT_FALSE(query->GetDataByName(L"e", &data));
    EXPECT_TRUE(data.IsNull());
    EXPECT_FALSE(query->GetDataByName(L"s", &data));
    EXPECT_TRUE(query->GetStringByName(L"s", &text));
    EXPECT_EQ(Text(text), L"");
    // SQL itself ignores case in column names, but the lookup here doesn't.
    EXPECT_FALSE(query->GetStringByName(L"T", &text)) << "names compare exactly";
}

TEST_F(DatabaseTest, ParametersCountFromZeroAndBindingsAreCopied)
{
    YDKPtr<YOSDatabase> database = OpenDatabase(m_path);
    Execute(database, L"CREATE TABLE t (a INTEGER, b INTEGER, c REAL, d TEXT, e BLOB, f TEXT)");
    YDKPtr<YOSDatabaseQuery> insert = Query(database, L"INSERT INTO t VALUES (?, ?, ?, ?, ?, ?)");
    {
        std::vector<uint8_t> blob = {1, 2, 3, 4};
        // The last character lies beyond U+FFFF and takes two UTF-16 units, so the conversion has
        // to handle surrogate pairs in both directions.
        std::wstring text = L"Zo\u00EB \u65E5\u672C \U0001F600";
        ASSERT_TRUE(insert->BindInt(0, -5));
        ASSERT_TRUE(insert->BindInt64(1, INT64_MIN));
        ASSERT_TRUE(insert->BindDouble(2, 0.125));
        ASSERT_TRUE(insert->BindText(3, text.c_str()));
        ASSERT_TRUE(insert->BindBlob(4, blob.data(), static_cast<uint32_t>(blob.size())));
        ASSERT_TRUE(insert->BindText(5, nullptr));
        // The caller's buffers change and go before the query runs.
        blob.assign(4, 0xEE);
        text.assign(L"changed");
    }
    // Six parameters have the indexes 0 to 5. SQLite counts its own from 1, so an index is shifted
    // by one on the way, and -1 would become the invalid 0.
    EXPECT_FALSE(insert->BindInt(6, 1)) << "one past the last parameter";
    EXPECT_FALSE(insert->BindNull(-1));
    ASSERT_TRUE(insert->Run());

    // typeof(f) is needed because it tells an empty text from NULL in the stored row.
    YDKPtr<YOSDatabaseQuery> query = Query(database, L"SELECT a, b, c, d, e, f, typeof(f) FROM t");
    ASSERT_TRUE(query->Run());
    int32_t a = 0;
    int64_t b = 0;
    double c = 0;
    YDKPtr<YOSString> text;
    YDKPtr<YOSData> blob;
    EXPECT_TRUE(query->GetInt(0, &a));
    EXPECT_EQ(a, -5);
    EXPECT_TRUE(query->GetInt64(1, &b));
    EXPECT_EQ(b, INT64_MIN);
    EXPECT_TRUE(query->GetDouble(2, &c));
    EXPECT_EQ(c, 0.125);
    EXPECT_TRUE(query->GetString(3, &text));
    EXPECT_EQ(Text(text), L"Zo\u00EB \u65E5\u672C \U0001F600");
    ASSERT_TRUE(query->GetData(4, &blob));
    ASSERT_EQ(blob->GetSize(), 4u);
    EXPECT_EQ(std::memcmp(blob->GetData(), "\x01\x02\x03\x04", 4), 0);
    EXPECT_TRUE(query->GetString(6, &text));
    EXPECT_EQ(Text(text), L"text") << "a null text binds the empty text, not NULL";

    // Index 0 is the first "?" also in expressions; NULL binds too.
    YDKPtr<YOSDatabaseQuery> difference = Query(database, L"SELECT ? - ?, ? IS NULL");
    ASSERT_TRUE(difference->BindInt(0, 7));
    ASSERT_TRUE(difference->BindInt(1, 5));
    ASSERT_TRUE(difference->BindNull(2));
    ASSERT_TRUE(difference->Run());
    ASSERT_TRUE(difference->GetInt(0, &a));
    EXPECT_EQ(a, 2);
    ASSERT_TRUE(difference->GetInt(1, &a));
    EXPECT_EQ(a, 1);
}

TEST_F(DatabaseTest, RowsChangedCountsTheLastRun)
{
    YDKPtr<YOSDatabase> database = OpenDatabase(m_path);
    Execute(database, L"CREATE TABLE t (n INTEGER)");
    YDKPtr<YOSDatabaseQuery> fill = Query(database, L"INSERT INTO t VALUES (1), (2), (3)");
    ASSERT_TRUE(fill->Run());
    EXPECT_EQ(fill->GetRowsChanged(), 3);

    // The cases share one table and must run in this order. The table starts with 1, 2 and 3; the
    // first UPDATE turns 1 and 2 into 11 and 12. The next three change nothing and must answer 0,
    // although SQLite's own counter keeps the 2 from that UPDATE. All three rows are still there
    // for the DELETE.
    struct Case
    {
        const wchar_t* sql;
        int32_t changed;
    } cases[] = {
        {L"UPDATE t SET n = n + 10 WHERE n < 3", 2},
        {L"SELECT n FROM t", 0},
        {L"CREATE TABLE u (x)", 0},
        {L"UPDATE t SET n = 0 WHERE n > 100", 0},
        {L"DELETE FROM t", 3},
    };
    for (const Case& c : cases)
    {
        YDKPtr<YOSDatabaseQuery> query = Query(database, c.sql);
        ASSERT_TRUE(query->Run()) << c.sql;
        EXPECT_EQ(query->GetRowsChanged(), c.changed) << c.sql;
    }
}

TEST_F(DatabaseTest, RepeatedColumnNamesMapToTheLastColumn)
{
    YDKPtr<YOSDatabase> database = OpenDatabase(m_path);
    YDKPtr<YOSDatabaseQuery> query = Query(database, L"SELECT 1 AS x, 2 AS x");
    ASSERT_TRUE(query->Run());
    int32_t x = 0;
    // By name the later column wins; the 1 can be read only through index 0.
    ASSERT_TRUE(query->GetIntByName(L"x", &x));
    EXPECT_EQ(x, 2);
}

TEST_F(DatabaseTest, ConstraintViolationsFailAndForeignKeysAreEnforced)
{
    YDKPtr<YOSDatabase> database = OpenDatabase(m_path);
    Execute(database, L"CREATE TABLE parent (id INTEGER PRIMARY KEY)");
    Execute(database, L"CREATE TABLE child (p INTEGER REFERENCES parent(id) ON DELETE CASCADE)");
    YDKPtr<YOSDatabaseQuery> orphan = Query(database, L"INSERT INTO child VALUES (5)");
    // No parent row 5 exists yet, so this fails only if foreign keys are switched on for the
    // connection.
    EXPECT_FALSE(orphan->Run());
    EXPECT_FALSE(orphan->Step());
    Execute(database, L"INSERT INTO parent VALUES (5)");
    // False here passes on the error of the last run, as SQLite's reset does. The query is reset
    // all the same, since the next Run succeeds once the parent exists.
    EXPECT_FALSE(orphan->Reset()) << "reports the failed run";
    EXPECT_TRUE(orphan->Run());
    Execute(database, L"DELETE FROM parent");
    // The child row inserted by the second run went with its parent.
    EXPECT_EQ(Scalar(database, L"SELECT COUNT(*) FROM child"), 0) << "the cascade ran";
}

TEST_F(DatabaseTest, QueriesOutliveTheirConnectionSafely)
{
    YDKPtr<YOSDatabase> database = OpenDatabase(m_path);
    Execute(database, L"CREATE TABLE t (n INTEGER)");
    Execute(database, L"INSERT INTO t VALUES (1)");
    YDKPtr<YOSDatabaseQuery> query = Query(database, L"SELECT n FROM t");
    ASSERT_TRUE(query->Run());

    // Close succeeds although a query still stands on a row. From here on the query must answer
    // false or 0 to every call and not reach into the closed connection.
    EXPECT_TRUE(database->Close());
    EXPECT_FALSE(database->IsOpen());
    int32_t n = 0;
    EXPECT_FALSE(query->Reset());
    EXPECT_FALSE(query->Run());
    EXPECT_FALSE(query->Step());
    EXPECT_FALSE(query->GetInt(0, &n));
    EXPECT_FALSE(query->BindInt(0, 1));
    EXPECT_EQ(query->GetColumnCount(), 0);

    // Reopened, the old query still belongs to the retired connection.
    ASSERT_TRUE(database->Open(m_path.c_str(), 0));
    // The file is the same, but a query never moves over to the new connection.
    EXPECT_FALSE(query->Run());
    // Letting go of the old query after the reopening must not disturb the new connection, which
    // the next read checks.
    query = nullptr;
    EXPECT_EQ(Scalar(database, L"SELECT n FROM t"), 1);
}

TEST_F(DatabaseTest, ReleasingTheDatabaseClosesTheFileForOthers)
{
    {
        YDKPtr<YOSDatabase> database = OpenDatabase(m_path);
        Execute(database, L"CREATE TABLE t (n INTEGER)");
        // The transaction is left open on purpose, so the insert is uncommitted and holds the
        // write lock when the database goes out of scope.
        Execute(database, L"BEGIN");
        Execute(database, L"INSERT INTO t VALUES (1)");
        // Released inside the transaction: rolled back, lock dropped.
    }
    YDKPtr<YOSDatabase> other = OpenDatabase(m_path);
    EXPECT_EQ(Scalar(other, L"SELECT COUNT(*) FROM t"), 0);
    // A lock left behind would make this INSERT wait out the busy timeout and fail; the count
    // above shows that the row was rolled back.
    Execute(other, L"INSERT INTO t VALUES (2)");
}
