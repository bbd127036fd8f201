// Databases as a core service. The manager maps type names to per-type
// factories; the one type the core registers is "SQLITE". A database hands
// out prepared queries with typed binding, row stepping and typed column
// access by index or by column name.
//
// Threads: a database and its queries belong to one thread at a time; the
// manager may be asked from any thread. Text crosses these interfaces as wide
// (UTF-32) text. Parameter and column indices count from 0. New files store
// their text as UTF-16.
//
// Durability and sharing: every connection writes with a full sync and
// SQLite's rollback journal, so a committed transaction survives a crash or a
// power loss, and a file in a folder shared by several users stays usable by
// all of them. Several connections to one file (also from other processes)
// meet through SQLite's file locks: a connection that finds the file locked
// waits up to YOS_DATABASE_BUSY_TIMEOUT_MS, then the statement fails.
//
// Transactions: a transaction whose first statement writes (an INSERT,
// UPDATE or DELETE right after "BEGIN") waits its turn like a single
// statement. A transaction that reads before it writes can still fail at once
// with "database is locked" when another connection is writing, because
// waiting could never end; begin such a transaction with "BEGIN IMMEDIATE".
#pragma once

#include "YOSInterface.h"

class YOSString;
class YOSData;
class YOSDatabase;
class YOSDatabaseQuery;

// How long a statement waits for another connection's lock before it fails.
constexpr int32_t YOS_DATABASE_BUSY_TIMEOUT_MS = 10000;

// Column type codes of YOSDatabaseQuery::GetColumnType.
constexpr int32_t YOS_DATABASE_TYPE_NULL = 1;
constexpr int32_t YOS_DATABASE_TYPE_INTEGER = 2;
constexpr int32_t YOS_DATABASE_TYPE_FLOAT = 3;
constexpr int32_t YOS_DATABASE_TYPE_TEXT = 4;
constexpr int32_t YOS_DATABASE_TYPE_BLOB = 5;
// No statement or no current row, or a storage class outside the five.
constexpr int32_t YOS_DATABASE_TYPE_NONE = -1;

// Makes databases of a registered type ("SQLITE").
class YOSDatabaseFactory : public YOSInterface
{
public:
    // A new, unopened database; out null when the type is not registered.
    virtual YOSBOOL CreateDatabase(const wchar_t* typeName, YOSDatabase** out) = 0;
};

// The factory of one database type, as registered with the manager.
class YOSDatabaseFactoryImpl : public YOSInterface
{
public:
    virtual YOSBOOL CreateDatabase(YOSDatabase** out) = 0;
};

class YOSDatabaseManager : public YOSInterface
{
public:
    // Stores or replaces the factory of a type; the manager retains it.
    virtual YOSBOOL RegisterDatabaseFactory(const wchar_t* typeName, YOSDatabaseFactoryImpl* factory) = 0;
    virtual YOSBOOL UnregisterDatabaseFactory(const wchar_t* typeName) = 0;
};

// Flags of YOSDatabase::Open: 0 opens or creates the file for reading and
// writing. Other values are reserved and refused.
constexpr uint32_t YOS_DATABASE_OPEN_DEFAULT = 0;

class YOSDatabase : public YOSInterface
{
public:
    // Opens or creates the file. On failure the database stays closed.
    virtual YOSBOOL Open(const wchar_t* path, uint32_t flags) = 0;
    // Closes the connection. Queries still alive fail from then on; the
    // connection's resources go with the last of them.
    virtual YOSBOOL Close() = 0;
    virtual YOSBOOL IsOpen() = 0;
    // Prepares one statement; false with out null when it does not prepare.
    virtual YOSBOOL CreateQuery(const wchar_t* sql, YOSDatabaseQuery** out) = 0;
};

// One prepared statement. Calling order: the binds, Run; then read the first
// row at once, or loop on Step and read after each success (the first Step
// after Run stays on the first row); Reset (and new binds) before running
// again. Release a query that read rows, or Reset it, before other
// connections need to write: an unfinished SELECT keeps the file locked for
// reading.
class YOSDatabaseQuery : public YOSInterface
{
public:
    virtual YOSBOOL BindInt(int32_t index, int32_t value) = 0;
    virtual YOSBOOL BindInt64(int32_t index, int64_t value) = 0;
    virtual YOSBOOL BindDouble(int32_t index, double value) = 0;
    // Bound as UTF-8; a null text binds the empty text, not NULL.
    virtual YOSBOOL BindText(int32_t index, const wchar_t* text) = 0;
    // The bytes are copied; the caller's buffer may go at once.
    virtual YOSBOOL BindBlob(int32_t index, const void* bytes, uint32_t size) = 0;
    virtual YOSBOOL BindNull(int32_t index) = 0;
    // Back to before the first row; bindings stay. Answers false when the
    // last run failed (the statement is reset all the same).
    virtual YOSBOOL Reset() = 0;
    // Executes up to the first row. False, with a logged error, when the
    // statement fails (a constraint violation or a lock held past the busy
    // timeout included).
    virtual YOSBOOL Run() = 0;
    // True while a row is available; after the last row it stays false until
    // the query is reset or run again, so a finished statement never runs twice.
    virtual YOSBOOL Step() = 0;
    virtual int32_t GetColumnCount() = 0;
    virtual YOSBOOL GetColumnName(int32_t index, YOSString** out) = 0;
    virtual int32_t GetColumnType(int32_t index) = 0;
    // Name getters look the column up by exact name, then read as the index
    // forms do. Every getter fails for a NULL column; the number getters then
    // leave their out value untouched.
    //
    // For a statement whose text begins with "INSERT", GetInt and GetInt64
    // answer the row id of the row that the last successful Run inserted,
    // whatever the index, and fail when that Run inserted nothing.
    virtual YOSBOOL GetIntByName(const wchar_t* name, int32_t* out) = 0;
    virtual YOSBOOL GetInt(int32_t index, int32_t* out) = 0;
    virtual YOSBOOL GetInt64ByName(const wchar_t* name, int64_t* out) = 0;
    virtual YOSBOOL GetInt64(int32_t index, int64_t* out) = 0;
    virtual YOSBOOL GetDoubleByName(const wchar_t* name, double* out) = 0;
    virtual YOSBOOL GetDouble(int32_t index, double* out) = 0;
    virtual YOSBOOL GetStringByName(const wchar_t* name, YOSString** out) = 0;
    virtual YOSBOOL GetString(int32_t index, YOSString** out) = 0;
    // A copy of the bytes; an empty value fails.
    virtual YOSBOOL GetDataByName(const wchar_t* name, YOSData** out) = 0;
    virtual YOSBOOL GetData(int32_t index, YOSData** out) = 0;
    // Rows inserted, updated or deleted by the last Run (0 for a statement
    // that does not write).
    virtual int32_t GetRowsChanged() = 0;
};
