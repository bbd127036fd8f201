// The kit's helpers over the core's database service.
#pragma once

#include <map>
#include <string>

#include "YDKPtr.h"
#include "YOSDatabase.h"
#include "YOSObject.h"

class YGSBitmapImage;
class YGSImage;

// Asks the root's database factory for a new database of the type ("SQLITE")
// in place of the one the holder had, then opens the file at the path (made
// when absent). When the root has no factory the holder keeps its object and
// that one is opened. True when the holder's database opened.
bool YDKOpenDatabase(YDKPtr<YOSDatabase>& database, const wchar_t* path, const wchar_t* typeName);

// Typed access to one column of one row of a table whose rows are found by
// an integer column "ID". Table and column names must be plain identifiers
// (letters, digits, '_', optionally in square brackets): anything else is
// refused before SQL is built, so no caller text can change a statement.
// Each distinct SQL text is prepared once and kept until the object goes.
// Used by one thread at a time; the object takes no lock.
class YDKDatabaseRecord
{
public:
    YDKDatabaseRecord() = default;
    ~YDKDatabaseRecord();
    YDKDatabaseRecord(const YDKDatabaseRecord&) = delete;
    YDKDatabaseRecord& operator=(const YDKDatabaseRecord&) = delete;

    // The database that YDKOpenDatabase opens; the cached statements belong
    // to it, so replacing it drops them (ForgetQueries).
    YDKPtr<YOSDatabase>& Database() { return m_database; }
    void ForgetQueries();

    // The cached statement for the text, else a newly prepared one that is
    // cached; one reference for the caller. The caller binds, runs, reads
    // and finally resets it.
    bool PrepareQuery(const wchar_t* sql, YOSDatabaseQuery** out);

    bool GetInt(const wchar_t* table, int32_t id, const wchar_t* column, int32_t& value);
    bool GetInt64(const wchar_t* table, int32_t id, const wchar_t* column, int64_t& value);
    bool GetDouble(const wchar_t* table, int32_t id, const wchar_t* column, double& value);
    bool GetString(const wchar_t* table, int32_t id, const wchar_t* column, YOSString** out);
    bool GetData(const wchar_t* table, int32_t id, const wchar_t* column, YOSData** out);
    // Image columns hold the image's PNG bytes; these need the graphics
    // facility (g_oGraphicsFactory).
    bool GetImage(const wchar_t* table, int32_t id, const wchar_t* column, YGSBitmapImage** out);

    bool SetInt(const wchar_t* table, int32_t id, const wchar_t* column, int32_t value);
    bool SetInt64(const wchar_t* table, int32_t id, const wchar_t* column, int64_t value);
    bool SetDouble(const wchar_t* table, int32_t id, const wchar_t* column, double value);
    bool SetString(const wchar_t* table, int32_t id, const wchar_t* column, const wchar_t* value);
    bool SetData(const wchar_t* table, int32_t id, const wchar_t* column, const void* bytes, uint32_t size);
    bool SetImage(const wchar_t* table, int32_t id, const wchar_t* column, YGSImage* image);
    bool SetNull(const wchar_t* table, int32_t id, const wchar_t* column);

    size_t GetCachedQueryCount() const { return m_queries.size(); }
    // Whether a name may be written into SQL text.
    static bool IsPlainName(const wchar_t* name);

private:
    // The SELECT with the row bound and run to its first row, or null; the
    // cache keeps the statement.
    YOSDatabaseQuery* PrepareSelect(const wchar_t* table, int32_t id, const wchar_t* column);
    // The UPDATE with the row id bound as the last parameter, or null.
    YOSDatabaseQuery* PrepareUpdate(const wchar_t* table, int32_t id, const wchar_t* column, bool toNull);
    template <typename Read> bool ReadColumn(const wchar_t* table, int32_t id, const wchar_t* column, Read read);
    template <typename Bind> bool WriteColumn(const wchar_t* table, int32_t id, const wchar_t* column, Bind bind);

    YDKPtr<YOSDatabase> m_database;
    std::map<std::wstring, YDKPtr<YOSDatabaseQuery>> m_queries;
};
