/*
 * Opens a database and reads or writes single columns of the row with a given ID. The typed
 * getters and setters pass a small lambda to ReadColumn or WriteColumn, which build the SQL, fetch
 * the query and reset it afterwards. Queries are cached by their SQL text, so the same table and
 * column share one query for all IDs. Table and column names go into the text itself and must pass
 * IsPlainName first; IDs and values are bound as parameters.
 */
#include "YDKDatabase.h"

#include <cstdint>
#include <cwchar>
#include <string>

#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKString.h"

namespace
{
constexpr const wchar_t* kImageType = L"image/png";
} // namespace

bool YDKOpenDatabase(YDKPtr<YOSDatabase>& database, const wchar_t* path, const wchar_t* typeName)
{
    YDKPtr<YOSDatabaseFactory> factory;
    if (!g_oRoot.IsNull())
        g_oRoot->GetInterface(&factory);
    // With a factory, the caller's database is replaced by a new one. Without it, a database
    // already held is kept and opened.
    if (!factory.IsNull())
    {
        database.Release();
        factory->CreateDatabase(typeName, &database);
    }
    if (database.IsNull())
        return false;
    return database->Open(path, YOS_DATABASE_OPEN_DEFAULT) != 0;
}

YDKDatabaseRecord::~YDKDatabaseRecord()
{
    // The cached queries go before the database they were made from.
    ForgetQueries();
    m_database.Release();
}

void YDKDatabaseRecord::ForgetQueries()
{
    m_queries.clear();
}

// SQL parameters cannot stand for table or column names, so this check decides what may be
// formatted into a statement: ASCII letters, digits and underscores, not starting with a digit,
// with or without one pair of square brackets around the whole name.
bool YDKDatabaseRecord::IsPlainName(const wchar_t* name)
{
    if (name == nullptr || *name == 0)
        return false;
    const size_t length = std::wcslen(name);
    size_t first = 0;
    size_t end = length;
    if (name[0] == L'[')
    {
        // Brackets need at least one character between them, so "[]" fails. "[Name]" has length 6,
        // and the loop checks indexes 1 to 4.
        if (length < 3 || name[length - 1] != L']')
            return false;
        first = 1;
        end = length - 1;
    }
    if (name[first] >= L'0' && name[first] <= L'9')
        return false;
    for (size_t i = first; i < end; ++i)
    {
        const wchar_t c = name[i];
        const bool plain = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_';
        if (!plain)
            return false;
    }
    return true;
}

// Looks the SQL text up in the cache and creates the query only on the first request. A query that
// could not be created is not cached, so the next request tries again.
bool YDKDatabaseRecord::PrepareQuery(const wchar_t* sql, YOSDatabaseQuery** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    if (sql == nullptr || m_database.IsNull())
        return false;
    const std::wstring key(sql);
    auto found = m_queries.find(key);
    if (found != m_queries.end())
    {
        // The caller gets a reference of its own here, besides the one the cache holds, just as
        // Detach gives it one for a new query.
        found->second->Retain();
        *out = found->second.Get();
        return true;
    }
    YDKPtr<YOSDatabaseQuery> query;
    if (!m_database->CreateQuery(sql, &query) || query.IsNull())
        return false;
    m_queries[key] = query;
    *out = query.Detach();
    return true;
}

YOSDatabaseQuery* YDKDatabaseRecord::PrepareSelect(const wchar_t* table, int32_t id, const wchar_t* column)
{
    if (!IsPlainName(table) || !IsPlainName(column))
        return nullptr;
    YDKString sql;
    sql.Format(L"SELECT %ls FROM %ls WHERE ID=?", column, table);
    YDKPtr<YOSDatabaseQuery> query;
    if (!PrepareQuery(sql.GetBuffer(), &query))
        return nullptr;
    // The select is already run when it is returned, so ReadColumn's callback only has to fetch
    // column 0.
    if (query->BindInt(0, id))
        query->Run();
    return query.Get(); // the cache keeps it alive
}

YOSDatabaseQuery* YDKDatabaseRecord::PrepareUpdate(const wchar_t* table, int32_t id, const wchar_t* column, bool toNull)
{
    if (!IsPlainName(table) || !IsPlainName(column))
        return nullptr;
    YDKString sql;
    if (toNull)
        sql.Format(L"UPDATE %ls SET %ls=NULL WHERE ID=?", table, column);
    else
        sql.Format(L"UPDATE %ls SET %ls=? WHERE ID=?", table, column);
    YDKPtr<YOSDatabaseQuery> query;
    if (!PrepareQuery(sql.GetBuffer(), &query))
        return nullptr;
    // Parameters count from 0 in the order of the question marks. "SET x=? WHERE ID=?" has the
    // value at 0 and the ID at 1, while "SET x=NULL WHERE ID=?" has only the ID, at 0.
    if (!query->BindInt(toNull ? 0 : 1, id))
        return nullptr;
    return query.Get();
}

template <typename Read>
bool YDKDatabaseRecord::ReadColumn(const wchar_t* table, int32_t id, const wchar_t* column, Read read)
{
    YOSDatabaseQuery* query = PrepareSelect(table, id, column);
    if (query == nullptr)
        return false;
    const bool ok = read(query) != 0;
    // The query stays in the cache for the next caller, so it is reset whether or not the read
    // succeeded.
    query->Reset();
    return ok;
}

template <typename Bind>
bool YDKDatabaseRecord::WriteColumn(const wchar_t* table, int32_t id, const wchar_t* column, Bind bind)
{
    YOSDatabaseQuery* query = PrepareUpdate(table, id, column, false);
    if (query == nullptr)
        return false;
    // PrepareUpdate has bound the ID, and the value must be bound before the run. If that fails,
    // the statement is not run.
    const bool ok = bind(query) != 0 && query->Run() != 0;
    query->Reset();
    return ok;
}

bool YDKDatabaseRecord::GetInt(const wchar_t* table, int32_t id, const wchar_t* column, int32_t& value)
{
    return ReadColumn(table, id, column, [&](YOSDatabaseQuery* q) { return q->GetInt(0, &value); });
}

bool YDKDatabaseRecord::GetInt64(const wchar_t* table, int32_t id, const wchar_t* column, int64_t& value)
{
    return ReadColumn(table, id, column, [&](YOSDatabaseQuery* q) { return q->GetInt64(0, &value); });
}

bool YDKDatabaseRecord::GetDouble(const wchar_t* table, int32_t id, const wchar_t* column, double& value)
{
    return ReadColumn(table, id, column, [&](YOSDatabaseQuery* q) { return q->GetDouble(0, &value); });
}

bool YDKDatabaseRecord::GetString(const wchar_t* table, int32_t id, const wchar_t* column, YOSString** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    return ReadColumn(table, id, column, [&](YOSDatabaseQuery* q) { return q->GetString(0, out); });
}

bool YDKDatabaseRecord::GetData(const wchar_t* table, int32_t id, const wchar_t* column, YOSData** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    return ReadColumn(table, id, column, [&](YOSDatabaseQuery* q) { return q->GetData(0, out); });
}

bool YDKDatabaseRecord::GetImage(const wchar_t* table, int32_t id, const wchar_t* column, YGSBitmapImage** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    return ReadColumn(table, id, column, [&](YOSDatabaseQuery* q) {
        YDKPtr<YOSData> png;
        // The bytes are decoded inside the callback, before ReadColumn resets the query. A column
        // without data makes the result false.
        return q->GetData(0, &png) && !png.IsNull() &&
               YDKDecodeImage(png->GetData(), png->GetSize(), kImageType, out);
    });
}

bool YDKDatabaseRecord::SetInt(const wchar_t* table, int32_t id, const wchar_t* column, int32_t value)
{
    return WriteColumn(table, id, column, [&](YOSDatabaseQuery* q) { return q->BindInt(0, value); });
}

bool YDKDatabaseRecord::SetInt64(const wchar_t* table, int32_t id, const wchar_t* column, int64_t value)
{
    return WriteColumn(table, id, column, [&](YOSDatabaseQuery* q) { return q->BindInt64(0, value); });
}

bool YDKDatabaseRecord::SetDouble(const wchar_t* table, int32_t id, const wchar_t* column, double value)
{
    return WriteColumn(table, id, column, [&](YOSDatabaseQuery* q) { return q->BindDouble(0, value); });
}

bool YDKDatabaseRecord::SetString(const wchar_t* table, int32_t id, const wchar_t* column, const wchar_t* value)
{
    return WriteColumn(table, id, column, [&](YOSDatabaseQuery* q) { return q->BindText(0, value); });
}

bool YDKDatabaseRecord::SetData(const wchar_t* table, int32_t id, const wchar_t* column, const void* bytes,
                                uint32_t size)
{
    return WriteColumn(table, id, column, [&](YOSDatabaseQuery* q) { return q->BindBlob(0, bytes, size); });
}

bool YDKDatabaseRecord::SetImage(const wchar_t* table, int32_t id, const wchar_t* column, YGSImage* image)
{
    std::string png;
    // The blob size is passed as 32 bits, so a larger encoding is refused rather than cut by the
    // cast below.
    if (image == nullptr || !YDKEncodeImage(image, kImageType, &png) || png.empty() || png.size() > UINT32_MAX)
        return false;
    return SetData(table, id, column, png.data(), static_cast<uint32_t>(png.size()));
}

bool YDKDatabaseRecord::SetNull(const wchar_t* table, int32_t id, const wchar_t* column)
{
    // WriteColumn would bind a value at index 0, which is where the ID sits in this statement, so
    // the query is prepared and run directly.
    YOSDatabaseQuery* query = PrepareUpdate(table, id, column, true);
    if (query == nullptr)
        return false;
    const bool ok = query->Run() != 0;
    query->Reset();
    return ok;
}
