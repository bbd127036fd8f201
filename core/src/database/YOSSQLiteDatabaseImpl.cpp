#include "YOSSQLiteDatabaseImpl.h"

#include <sqlite3.h>

#include "YOSObject.h"
#include "YOSUTF8Text.h"

namespace
{
// Durable writes with the default rollback journal: WAL's side files would
// take the owner of the first user in the machine-wide folder and lock out
// the others. The encoding applies to new files only and must be quoted: an
// unquoted UTF-16 does not parse.
const char* const kSQLiteConnectionPragmas[] = {
    "PRAGMA synchronous=FULL",
    "PRAGMA encoding='UTF-16'",
    "PRAGMA temp_store=MEMORY",
    "PRAGMA foreign_keys=ON",
};
} // namespace

YOSSQLiteDatabaseImpl::~YOSSQLiteDatabaseImpl()
{
    if (m_pHandle != nullptr)
        Close();
}

YOSBOOL YOSSQLiteDatabaseImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSDatabase>(this, id, out);
}

YOSBOOL YOSSQLiteDatabaseImpl::Open(const wchar_t* path, uint32_t flags)
{
    if (flags != YOS_DATABASE_OPEN_DEFAULT)
    {
        YOS_LOG(YOS_LOG_ERROR, this, L"YOSSQLiteDatabaseImpl::Open Error: unknown flags 0x%x\n", flags);
        return 0;
    }
    if (m_pHandle != nullptr)
    {
        YOS_LOG(YOS_LOG_ERROR, this, L"YOSSQLiteDatabaseImpl::Open Error: already open\n");
        return 0;
    }
    const std::string file = YOSToUTF8(path);
    sqlite3* handle = nullptr;
    const int result =
        sqlite3_open_v2(file.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (result != SQLITE_OK)
    {
        YOS_LOG(YOS_LOG_ERROR, this, L"YOSSQLiteDatabaseImpl::Open Error: %hs\n",
                handle != nullptr ? sqlite3_errmsg(handle) : sqlite3_errstr(result));
        // SQLite may hand back a handle even on failure; it must not count as open.
        sqlite3_close_v2(handle);
        return 0;
    }
    // The settings never wait for another connection's lock: "synchronous"
    // reads the schema and would wait a whole busy time-out before the first
    // statement waits another. Refused on a busy file, it stays at SQLite's
    // default, FULL as well.
    sqlite3_busy_timeout(handle, 0);
    for (const char* pragma : kSQLiteConnectionPragmas)
        sqlite3_exec(handle, pragma, nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(handle, YOS_DATABASE_BUSY_TIMEOUT_MS);
    m_pHandle = handle;
    return 1;
}

YOSBOOL YOSSQLiteDatabaseImpl::Close()
{
    if (m_pHandle == nullptr)
        return 0;
    sqlite3* handle = m_pHandle;
    m_pHandle = nullptr;
    // The v2 form defers the release while queries still hold statements, so
    // neither the connection nor their statements are lost.
    if (sqlite3_close_v2(handle) != SQLITE_OK)
    {
        YOS_LOG(YOS_LOG_ERROR, this, L"YOSSQLiteDatabaseImpl::Close Error: %hs\n", sqlite3_errmsg(handle));
        return 0;
    }
    return 1;
}

YOSBOOL YOSSQLiteDatabaseImpl::CreateQuery(const wchar_t* sql, YOSDatabaseQuery** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YOSSQLiteDatabaseQueryImpl* query = new YOSSQLiteDatabaseQueryImpl(this, sql);
    if (!query->Prepare())
    {
        query->Release();
        return 0;
    }
    *out = query;
    return 1;
}

YOSSQLiteDatabaseQueryImpl::YOSSQLiteDatabaseQueryImpl(YOSSQLiteDatabaseImpl* database, const wchar_t* sql)
    : m_pDatabase(database), m_sql(sql != nullptr ? sql : L"")
{
    m_pDatabase->Retain();
    // Exactly these letters at the very start, as the callers write their INSERTs.
    m_bInsert = m_sql.compare(0, 6, L"INSERT") == 0;
}

YOSSQLiteDatabaseQueryImpl::~YOSSQLiteDatabaseQueryImpl()
{
    _Finalize();
    m_pDatabase->Release();
}

YOSBOOL YOSSQLiteDatabaseQueryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSDatabaseQuery>(this, id, out);
}

bool YOSSQLiteDatabaseQueryImpl::Prepare()
{
    _Finalize();
    sqlite3* handle = m_pDatabase->GetHandle();
    if (handle == nullptr)
    {
        YOS_LOG(YOS_LOG_ERROR, this, L"YOSSQLiteDatabaseQueryImpl - Error preparing statement handle: %ls\n",
                m_sql.c_str());
        YOS_LOG(YOS_LOG_ERROR, this, L"YOSSQLiteDatabaseQueryImpl::Prepare Error: %hs\n",
                "the database is not open");
        return false;
    }
    const std::string text = YOSToUTF8(m_sql.c_str());
    if (sqlite3_prepare_v2(handle, text.c_str(), -1, &m_pStatement, nullptr) != SQLITE_OK ||
        m_pStatement == nullptr)
    {
        YOS_LOG(YOS_LOG_ERROR, this, L"YOSSQLiteDatabaseQueryImpl - Error preparing statement handle: %ls\n",
                m_sql.c_str());
        YOS_LOG(YOS_LOG_ERROR, this, L"YOSSQLiteDatabaseQueryImpl::Prepare Error: %hs\n", sqlite3_errmsg(handle));
        _Finalize();
        return false;
    }
    return true;
}

void YOSSQLiteDatabaseQueryImpl::_Finalize()
{
    if (m_pStatement == nullptr)
        return;
    sqlite3_stmt* statement = m_pStatement;
    m_pStatement = nullptr;
    sqlite3* handle = sqlite3_db_handle(statement);
    // Finalize answers the statement's last error, which Run already reported;
    // only misuse is worth a line.
    if (sqlite3_finalize(statement) == SQLITE_MISUSE)
    {
        YOS_LOG(YOS_LOG_ERROR, this, L"YOSSQLiteDatabaseQueryImpl - Error finalizing statement handle: %ls\n",
                m_sql.c_str());
        YOS_LOG(YOS_LOG_ERROR, this, L"YOSSQLiteDatabaseQueryImpl::Finalize Error: %hs\n", sqlite3_errmsg(handle));
    }
}

sqlite3_stmt* YOSSQLiteDatabaseQueryImpl::_Statement() const
{
    // After Close (or a reopen) the statement belongs to a retired connection.
    if (m_pStatement == nullptr || sqlite3_db_handle(m_pStatement) != m_pDatabase->GetHandle())
        return nullptr;
    return m_pStatement;
}

YOSBOOL YOSSQLiteDatabaseQueryImpl::BindInt(int32_t index, int32_t value)
{
    sqlite3_stmt* statement = _Statement();
    return statement != nullptr && sqlite3_bind_int(statement, index + 1, value) == SQLITE_OK;
}

YOSBOOL YOSSQLiteDatabaseQueryImpl::BindInt64(int32_t index, int64_t value)
{
    sqlite3_stmt* statement = _Statement();
    return statement != nullptr && sqlite3_bind_int64(statement, index + 1, value) == SQLITE_OK;
}

YOSBOOL YOSSQLiteDatabaseQueryImpl::BindDouble(int32_t index, double value)
{
    sqlite3_stmt* statement = _Statement();
    return statement != nullptr && sqlite3_bind_double(statement, index + 1, value) == SQLITE_OK;
}

YOSBOOL YOSSQLiteDatabaseQueryImpl::BindText(int32_t index, const wchar_t* text)
{
    sqlite3_stmt* statement = _Statement();
    if (statement == nullptr)
        return 0;
    const std::string utf8 = YOSToUTF8(text);
    return sqlite3_bind_text(statement, index + 1, utf8.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK;
}

YOSBOOL YOSSQLiteDatabaseQueryImpl::BindBlob(int32_t index, const void* bytes, uint32_t size)
{
    sqlite3_stmt* statement = _Statement();
    if (statement == nullptr)
        return 0;
    // A copy: callers pass buffers that go out of scope before the query runs.
    return sqlite3_bind_blob64(statement, index + 1, bytes, size, SQLITE_TRANSIENT) == SQLITE_OK;
}

YOSBOOL YOSSQLiteDatabaseQueryImpl::BindNull(int32_t index)
{
    sqlite3_stmt* statement = _Statement();
    return statement != nullptr && sqlite3_bind_null(statement, index + 1) == SQLITE_OK;
}

YOSBOOL YOSSQLiteDatabaseQueryImpl::Reset()
{
    sqlite3_stmt* statement = _Statement();
    if (statement == nullptr)
        return 0;
    m_bRowPending = false;
    m_bFinished = false;
    return sqlite3_reset(statement) == SQLITE_OK;
}

bool YOSSQLiteDatabaseQueryImpl::_Step(const wchar_t* errorFormat)
{
    // A busy file is waited for inside SQLite, up to the connection's busy timeout.
    const int result = sqlite3_step(m_pStatement);
    if (result == SQLITE_ROW)
        return true;
    m_bFinished = true;
    if (result == SQLITE_DONE)
        return true;
    YOS_LOG(YOS_LOG_ERROR, this, errorFormat, sqlite3_errmsg(sqlite3_db_handle(m_pStatement)));
    return false;
}

YOSBOOL YOSSQLiteDatabaseQueryImpl::Run()
{
    sqlite3_stmt* statement = _Statement();
    if (statement == nullptr)
    {
        YOS_LOG(YOS_LOG_ERROR, this, L"YOSSQLiteDatabaseQueryImpl::Run Error: %hs\n", "no statement");
        return 0;
    }
    m_columns.clear();
    m_bRowPending = false;
    m_bFinished = false;
    m_nInsertedRowId = 0;
    m_nRowsChanged = 0;
    sqlite3* handle = sqlite3_db_handle(statement);
    const int64_t changesBefore = sqlite3_total_changes64(handle);
    if (!_Step(L"YOSSQLiteDatabaseQueryImpl::Run Error: %hs\n"))
        return 0;
    m_bRowPending = !m_bFinished;
    // The connection's own counts are stale after a statement that changed no
    // rows (a SELECT, a schema change, an INSERT that inserted nothing).
    if (sqlite3_total_changes64(handle) != changesBefore)
    {
        m_nRowsChanged = sqlite3_changes(handle);
        if (m_bInsert)
            m_nInsertedRowId = sqlite3_last_insert_rowid(handle);
    }
    _BuildColumnMap();
    return 1;
}

void YOSSQLiteDatabaseQueryImpl::_BuildColumnMap()
{
    const int32_t count = sqlite3_column_count(m_pStatement);
    // A repeated name maps to its last column.
    for (int32_t i = 0; i < count; ++i)
        m_columns[YOSFromUTF8(sqlite3_column_name(m_pStatement, i))] = i;
}

YOSBOOL YOSSQLiteDatabaseQueryImpl::Step()
{
    if (_Statement() == nullptr)
        return 0;
    if (m_bRowPending)
    {
        m_bRowPending = false;
        return 1;
    }
    if (m_bFinished)
        return 0;
    return _Step(L"YOSSQLiteDatabaseQueryImpl::Step Error: %hs\n") && !m_bFinished;
}

int32_t YOSSQLiteDatabaseQueryImpl::GetColumnCount()
{
    sqlite3_stmt* statement = _Statement();
    return statement != nullptr ? sqlite3_column_count(statement) : 0;
}

YOSBOOL YOSSQLiteDatabaseQueryImpl::GetColumnName(int32_t index, YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    sqlite3_stmt* statement = _Statement();
    if (statement == nullptr)
        return 0;
    return YOSStringFromUTF8(sqlite3_column_name(statement, index), out);
}

int32_t YOSSQLiteDatabaseQueryImpl::GetColumnType(int32_t index)
{
    sqlite3_stmt* statement = _Statement();
    if (statement == nullptr)
        return YOS_DATABASE_TYPE_NONE;
    switch (sqlite3_column_type(statement, index))
    {
    case SQLITE_INTEGER:
        return YOS_DATABASE_TYPE_INTEGER;
    case SQLITE_FLOAT:
        return YOS_DATABASE_TYPE_FLOAT;
    case SQLITE_TEXT:
        return YOS_DATABASE_TYPE_TEXT;
    case SQLITE_BLOB:
        return YOS_DATABASE_TYPE_BLOB;
    case SQLITE_NULL:
        return YOS_DATABASE_TYPE_NULL;
    default:
        return YOS_DATABASE_TYPE_NONE;
    }
}

bool YOSSQLiteDatabaseQueryImpl::_FindColumn(const wchar_t* name, int32_t* index) const
{
    if (name == nullptr)
        return false;
    const auto found = m_columns.find(name);
    if (found == m_columns.end())
        return false;
    *index = found->second;
    return true;
}

bool YOSSQLiteDatabaseQueryImpl::_IsNull(int32_t index)
{
    return sqlite3_column_type(m_pStatement, index) == SQLITE_NULL;
}

bool YOSSQLiteDatabaseQueryImpl::_InsertedRowId(int64_t* out) const
{
    if (m_nInsertedRowId == 0)
        return false;
    *out = m_nInsertedRowId;
    return true;
}

YOSBOOL YOSSQLiteDatabaseQueryImpl::GetInt(int32_t index, int32_t* out)
{
    if (out == nullptr || _Statement() == nullptr)
        return 0;
    if (m_bInsert)
    {
        int64_t rowId = 0;
        if (!_InsertedRowId(&rowId))
            return 0;
        *out = static_cast<int32_t>(rowId);
        return 1;
    }
    if (_IsNull(index))
        return 0;
    *out = sqlite3_column_int(m_pStatement, index);
    return 1;
}

YOSBOOL YOSSQLiteDatabaseQueryImpl::GetInt64(int32_t index, int64_t* out)
{
    if (out == nullptr || _Statement() == nullptr)
        return 0;
    if (m_bInsert)
        return _InsertedRowId(out);
    if (_IsNull(index))
        return 0;
    *out = sqlite3_column_int64(m_pStatement, index);
    return 1;
}

YOSBOOL YOSSQLiteDatabaseQueryImpl::GetDouble(int32_t index, double* out)
{
    if (out == nullptr || _Statement() == nullptr || _IsNull(index))
        return 0;
    *out = sqlite3_column_double(m_pStatement, index);
    return 1;
}

YOSBOOL YOSSQLiteDatabaseQueryImpl::GetString(int32_t index, YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (_Statement() == nullptr || _IsNull(index))
        return 0;
    const unsigned char* text = sqlite3_column_text(m_pStatement, index);
    return YOSStringFromUTF8(reinterpret_cast<const char*>(text), out);
}

YOSBOOL YOSSQLiteDatabaseQueryImpl::GetData(int32_t index, YOSData** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YOSObjectFactory* factory = g_pYOSObjectFactory.Get();
    if (factory == nullptr || _Statement() == nullptr || _IsNull(index))
        return 0;
    // The blob first, then its size, as SQLite asks.
    const void* bytes = sqlite3_column_blob(m_pStatement, index);
    const int size = sqlite3_column_bytes(m_pStatement, index);
    if (bytes == nullptr || size <= 0)
        return 0;
    if (!factory->CreateData(bytes, static_cast<uint32_t>(size), 0, out))
        *out = nullptr;
    return *out != nullptr;
}

YOSBOOL YOSSQLiteDatabaseQueryImpl::GetIntByName(const wchar_t* name, int32_t* out)
{
    int32_t index = 0;
    return _FindColumn(name, &index) && GetInt(index, out);
}

YOSBOOL YOSSQLiteDatabaseQueryImpl::GetInt64ByName(const wchar_t* name, int64_t* out)
{
    int32_t index = 0;
    return _FindColumn(name, &index) && GetInt64(index, out);
}

YOSBOOL YOSSQLiteDatabaseQueryImpl::GetDoubleByName(const wchar_t* name, double* out)
{
    int32_t index = 0;
    return _FindColumn(name, &index) && GetDouble(index, out);
}

YOSBOOL YOSSQLiteDatabaseQueryImpl::GetStringByName(const wchar_t* name, YOSString** out)
{
    if (out != nullptr)
        *out = nullptr;
    int32_t index = 0;
    return _FindColumn(name, &index) && GetString(index, out);
}

YOSBOOL YOSSQLiteDatabaseQueryImpl::GetDataByName(const wchar_t* name, YOSData** out)
{
    if (out != nullptr)
        *out = nullptr;
    int32_t index = 0;
    return _FindColumn(name, &index) && GetData(index, out);
}
