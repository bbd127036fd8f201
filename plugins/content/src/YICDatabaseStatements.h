// How every operation of the content database runs a cached statement:
// binding by position from 0, one scope that resets the statement on every
// path, and the shared write, look-up and row-reading patterns.
#pragma once

#include <cstdint>
#include <utility>

#include "YDKGlobals.h"
#include "YICDatabase.h"

namespace yicdb
{
// Bytes bound as a blob.
struct Blob
{
    const void* bytes;
    uint32_t size;
};

// A text that binds as NULL when it is empty.
struct TextOrNull
{
    const YDKString& text;
};

inline bool BindValue(YOSDatabaseQuery* query, int32_t position, int32_t value)
{
    return query->BindInt(position, value) != 0;
}
// An empty handle binds the empty text, never NULL.
inline bool BindValue(YOSDatabaseQuery* query, int32_t position, const YDKString& value)
{
    return query->BindText(position, value.GetBuffer()) != 0;
}
inline bool BindValue(YOSDatabaseQuery* query, int32_t position, const wchar_t* value)
{
    return query->BindText(position, value != nullptr ? value : L"") != 0;
}
inline bool BindValue(YOSDatabaseQuery* query, int32_t position, const Blob& value)
{
    return query->BindBlob(position, value.bytes, value.size) != 0;
}
inline bool BindValue(YOSDatabaseQuery* query, int32_t position, const TextOrNull& value)
{
    return value.text.IsEmpty() ? query->BindNull(position) != 0 : BindValue(query, position, value.text);
}

// Binds the values at positions 0, 1, ...; stops at the first that fails.
template <class... Values> bool BindValues(YOSDatabaseQuery* query, const Values&... values)
{
    if constexpr (sizeof...(Values) == 0)
    {
        return query != nullptr;
    }
    else
    {
        int32_t position = 0;
        return (BindValue(query, position++, values) && ...);
    }
}

// Column readers that leave the field as it was when the column is NULL.
inline bool ReadText(YOSDatabaseQuery* query, int32_t column, YDKString& field)
{
    YDKString text;
    if (!query->GetString(column, text.Reset()))
        return false;
    field = std::move(text);
    return true;
}
inline bool ReadInt(YOSDatabaseQuery* query, int32_t column, int32_t& field)
{
    return query->GetInt(column, &field) != 0;
}
} // namespace yicdb

// A cached statement for the length of one operation; reset when it ends.
class YICDatabase::Scope
{
public:
    Scope(YICDatabase& database, Statement statement) { database._Prepare(statement, m_query); }
    ~Scope()
    {
        if (!m_query.IsNull())
            m_query->Reset();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    bool IsPrepared() const { return !m_query.IsNull(); }
    YOSDatabaseQuery* Get() const { return m_query.Get(); }
    YOSDatabaseQuery* operator->() const { return m_query.Get(); }

    template <class... Values> bool BindAndRun(const Values&... values)
    {
        return IsPrepared() && yicdb::BindValues(m_query.Get(), values...) && m_query->Run();
    }
    // Resets now; false when the last step failed (a lock held past the busy
    // timeout, a broken file), so rows that stopped early are not success.
    bool Finish()
    {
        YDKPtr<YOSDatabaseQuery> query = std::move(m_query);
        return !query.IsNull() && query->Reset();
    }

private:
    YDKPtr<YOSDatabaseQuery> m_query;
};

template <class... Values> bool YICDatabase::_Write(Statement statement, const Values&... values)
{
    if (!_IsWritable())
        return false;
    Scope query(*this, statement);
    return query.BindAndRun(values...);
}

template <class... Values> bool YICDatabase::_LookUp(Statement statement, int32_t& id, const Values&... values)
{
    id = 0;
    Scope query(*this, statement);
    return query.IsPrepared() && yicdb::BindValues(query.Get(), values...) && QueryID(query.Get(), id);
}
