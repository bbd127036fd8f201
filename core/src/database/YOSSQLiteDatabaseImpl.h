#pragma once

#include <map>
#include <string>

#include "YOSCoreGlobals.h"
#include "YOSDatabase.h"

struct sqlite3;
struct sqlite3_stmt;

// One SQLite connection. One thread at a time.
class YOSSQLiteDatabaseImpl final : public YOSDatabase
{
    YOS_IMPLEMENT_PLAIN_COUNT();

public:
    YOSSQLiteDatabaseImpl() = default;
    ~YOSSQLiteDatabaseImpl() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL Open(const wchar_t* path, uint32_t flags) override;
    YOSBOOL Close() override;
    YOSBOOL IsOpen() override { return m_pHandle != nullptr; }
    YOSBOOL CreateQuery(const wchar_t* sql, YOSDatabaseQuery** out) override;

    // The open connection, or null.
    sqlite3* GetHandle() const { return m_pHandle; }

private:
    sqlite3* m_pHandle = nullptr;
};

// One prepared statement of a connection; holds its database for its whole life.
class YOSSQLiteDatabaseQueryImpl final : public YOSDatabaseQuery
{
    YOS_IMPLEMENT_PLAIN_COUNT();

public:
    YOSSQLiteDatabaseQueryImpl(YOSSQLiteDatabaseImpl* database, const wchar_t* sql);
    ~YOSSQLiteDatabaseQueryImpl() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // Compiles the SQL text; false, logged, when it does not prepare.
    bool Prepare();

    YOSBOOL BindInt(int32_t index, int32_t value) override;
    YOSBOOL BindInt64(int32_t index, int64_t value) override;
    YOSBOOL BindDouble(int32_t index, double value) override;
    YOSBOOL BindText(int32_t index, const wchar_t* text) override;
    YOSBOOL BindBlob(int32_t index, const void* bytes, uint32_t size) override;
    YOSBOOL BindNull(int32_t index) override;
    YOSBOOL Reset() override;
    YOSBOOL Run() override;
    YOSBOOL Step() override;
    int32_t GetColumnCount() override;
    YOSBOOL GetColumnName(int32_t index, YOSString** out) override;
    int32_t GetColumnType(int32_t index) override;
    YOSBOOL GetIntByName(const wchar_t* name, int32_t* out) override;
    YOSBOOL GetInt(int32_t index, int32_t* out) override;
    YOSBOOL GetInt64ByName(const wchar_t* name, int64_t* out) override;
    YOSBOOL GetInt64(int32_t index, int64_t* out) override;
    YOSBOOL GetDoubleByName(const wchar_t* name, double* out) override;
    YOSBOOL GetDouble(int32_t index, double* out) override;
    YOSBOOL GetStringByName(const wchar_t* name, YOSString** out) override;
    YOSBOOL GetString(int32_t index, YOSString** out) override;
    YOSBOOL GetDataByName(const wchar_t* name, YOSData** out) override;
    YOSBOOL GetData(int32_t index, YOSData** out) override;
    int32_t GetRowsChanged() override { return m_nRowsChanged; }

private:
    // The statement while its connection is open, else null.
    sqlite3_stmt* _Statement() const;
    void _Finalize();
    // Steps once; false, logged with the format, for anything but a row or done.
    bool _Step(const wchar_t* errorFormat);
    void _BuildColumnMap();
    bool _FindColumn(const wchar_t* name, int32_t* index) const;
    bool _IsNull(int32_t index);
    // Row id of the row that the last successful run inserted, or 0.
    bool _InsertedRowId(int64_t* out) const;

    YOSSQLiteDatabaseImpl* m_pDatabase;
    std::wstring m_sql;
    sqlite3_stmt* m_pStatement = nullptr;
    // Run fetched the first row; the first Step hands it out without stepping.
    bool m_bRowPending = false;
    // The statement reported done or failed: Step stays false until Reset or Run.
    bool m_bFinished = false;
    bool m_bInsert = false;
    int64_t m_nInsertedRowId = 0;
    int32_t m_nRowsChanged = 0;
    std::map<std::wstring, int32_t> m_columns;
};
