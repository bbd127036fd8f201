/*
 * Starts and stops the vote model's process-wide objects, turns days into text and back, and wraps
 * one cached gradebook statement for the row objects. Starting goes in order of need: event type,
 * database object, serializer manager, gradebook file, then the manager. A query carries one
 * success flag from preparation through binds, run and reads, so a chain such as
 * Int(..).Text(..).Run() needs a single test at its end.
 */
#include "YVMModel.h"

#include <cwchar>

#include "YDKGlobals.h"
#include "YVMDatabaseImpl.h"
#include "YVMManagerImpl.h"
#include "YVMSerializerManagerImpl.h"

YVMDatabaseImpl* g_pYVMDatabase = nullptr;
YVMManagerImpl* g_pYVMManager = nullptr;
YVMSerializerManagerImpl* g_pYVMSerializerManager = nullptr;
uint32_t g_nYVMEventType = 0;

bool YVMStartModel(const wchar_t* path)
{
    // A repeated start releases the earlier objects before the globals are overwritten.
    YVMStopModel();
    if (g_oEventFactory.IsNull())
        return false;
    g_nYVMEventType = g_oEventFactory->RegisterEventType(&YVM_EVENT_TYPE);
    g_pYVMDatabase = new YVMDatabaseImpl();
    g_pYVMSerializerManager = new YVMSerializerManagerImpl();
    // The manager is made only once the gradebook is open. When opening fails it is still null,
    // which YVMStopModel allows for.
    if (!(path != nullptr ? g_pYVMDatabase->OpenAt(path) : g_pYVMDatabase->Open()))
    {
        YVMStopModel();
        return false;
    }
    g_pYVMManager = new YVMManagerImpl();
    return true;
}

void YVMStopModel()
{
    if (g_pYVMSerializerManager != nullptr)
    {
        g_pYVMSerializerManager->Release();
        g_pYVMSerializerManager = nullptr;
    }
    if (g_pYVMManager != nullptr)
    {
        // Release drops only the model's own reference, so Stop comes first to let the message
        // object go even while others still hold the manager.
        g_pYVMManager->Stop();
        g_pYVMManager->Release();
        g_pYVMManager = nullptr;
    }
    if (g_pYVMDatabase != nullptr)
    {
        g_pYVMDatabase->Release();
        g_pYVMDatabase = nullptr;
    }
}

void YVMFormatDay(const YOS_SYSTEM_TIME& date, wchar_t (&text)[16])
{
    std::swprintf(text, 16, L"%.4d-%.2d-%.2d", date.year, date.month, date.day);
}

bool YVMParseDay(const wchar_t* text, YOS_SYSTEM_TIME* date)
{
    *date = YOS_SYSTEM_TIME{};
    // Fields the text lacks stay 0: "2024-03-05" fills three and means midnight, while "2024-03"
    // fills two and is refused.
    short fields[6] = {};
    const int read = text != nullptr ? std::swscanf(text, L"%hd-%hd-%hd %hd:%hd:%hd", &fields[0], &fields[1],
                                                    &fields[2], &fields[3], &fields[4], &fields[5])
                                     : 0;
    if (read < 3)
        return false;
    date->year = static_cast<uint16_t>(fields[0]);
    date->month = static_cast<uint16_t>(fields[1]);
    date->day = static_cast<uint16_t>(fields[2]);
    date->hour = static_cast<uint16_t>(fields[3]);
    date->minute = static_cast<uint16_t>(fields[4]);
    date->second = static_cast<uint16_t>(fields[5]);
    return true;
}

YVMQuery::YVMQuery(const wchar_t* sql)
{
    // The other methods test m_bOk before they use m_query, so a query that could not be prepared
    // answers false instead of dereferencing null.
    m_bOk = g_pYVMDatabase != nullptr && g_pYVMDatabase->Record().PrepareQuery(sql, &m_query) && !m_query.IsNull();
}

YVMQuery::~YVMQuery()
{
    if (!m_query.IsNull())
        m_query->Reset();
}

YVMQuery& YVMQuery::Int(int32_t value)
{
    // After a failed bind the && skips the later ones, and the failure shows in Run.
    m_bOk = m_bOk && m_query->BindInt(m_nNext++, value);
    return *this;
}

YVMQuery& YVMQuery::Text(const wchar_t* value)
{
    // A null pointer is still bound as text, not as SQL NULL; Null() does that.
    m_bOk = m_bOk && m_query->BindText(m_nNext++, value != nullptr ? value : L"");
    return *this;
}

YVMQuery& YVMQuery::Null()
{
    m_bOk = m_bOk && m_query->BindNull(m_nNext++);
    return *this;
}

YVMQuery& YVMQuery::Double(double value)
{
    m_bOk = m_bOk && m_query->BindDouble(m_nNext++, value);
    return *this;
}

YVMQuery& YVMQuery::Blob(const void* bytes, uint32_t size)
{
    m_bOk = m_bOk && m_query->BindBlob(m_nNext++, bytes, size);
    return *this;
}

bool YVMQuery::Run()
{
    m_bOk = m_bOk && m_query->Run();
    return m_bOk;
}

bool YVMQuery::Step()
{
    return m_bOk && m_query->Step();
}

bool YVMQuery::GetInt(int32_t column, int32_t* value)
{
    return m_bOk && m_query->GetInt(column, value);
}

bool YVMQuery::GetString(int32_t column, YOSString** out)
{
    return m_bOk && m_query->GetString(column, out);
}

bool YVMQuery::GetDouble(int32_t column, double* value)
{
    return m_bOk && m_query->GetDouble(column, value);
}

bool YVMQuery::GetData(int32_t column, YOSData** out)
{
    return m_bOk && m_query->GetData(column, out);
}

int32_t YVMQuery::RowsChanged()
{
    return m_bOk ? m_query->GetRowsChanged() : 0;
}

bool YVMQuery::GetInsertedId(int32_t* id)
{
    return m_bOk && m_query->GetInt(0, id);
}

bool YVMQuery::ReadInts(std::vector<int32_t>* values)
{
    // Values are appended to what the vector holds. A row whose column 0 cannot be read is left
    // out, and a result without rows is still true.
    if (!Run())
        return false;
    while (Step())
    {
        int32_t value = 0;
        if (GetInt(0, &value))
            values->push_back(value);
    }
    return true;
}
