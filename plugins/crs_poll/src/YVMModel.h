// The vote model's process-wide values and the statement helper every row
// object uses.
#pragma once

#include <cstdint>
#include <vector>

#include "YDKPtr.h"
#include "YOSDatabase.h"
#include "YOSSystem.h"

class YVMDatabaseImpl;
class YVMManagerImpl;
class YVMSerializerManagerImpl;

// Set by YVMStartModel, cleared by YVMStopModel.
extern YVMDatabaseImpl* g_pYVMDatabase;
extern YVMManagerImpl* g_pYVMManager;
extern YVMSerializerManagerImpl* g_pYVMSerializerManager;
// The process's number for YVM_EVENT_TYPE.
extern uint32_t g_nYVMEventType;

// Registers the event type, opens the gradebook (at `path`, or in the user's
// folder for null) and makes the manager; on failure undoes it all.
bool YVMStartModel(const wchar_t* path = nullptr);
// Releases the serializer manager, the manager, then the database.
void YVMStopModel();

// A day as the gradebook stores it: "YYYY-MM-DD".
void YVMFormatDay(const YOS_SYSTEM_TIME& date, wchar_t (&text)[16]);
// "YYYY-MM-DD[ hh:mm:ss]" into a zeroed record; false when no day was read.
bool YVMParseDay(const wchar_t* text, YOS_SYSTEM_TIME* date);

// One run of a cached statement of the gradebook: binds in order from index
// 0, runs, steps, and resets the statement when it goes. The caller holds
// the database lock.
class YVMQuery
{
public:
    explicit YVMQuery(const wchar_t* sql);
    ~YVMQuery();
    YVMQuery(const YVMQuery&) = delete;
    YVMQuery& operator=(const YVMQuery&) = delete;

    YVMQuery& Int(int32_t value);
    YVMQuery& Text(const wchar_t* value);
    YVMQuery& Null();
    YVMQuery& Double(double value);
    YVMQuery& Blob(const void* bytes, uint32_t size);
    // An integer, or NULL for -1.
    YVMQuery& IntOrNull(int32_t value) { return value == -1 ? Null() : Int(value); }
    // False when preparing or a bind failed, or the statement failed.
    bool Run();
    // True while rows come (the first one included).
    bool Step();
    bool GetInt(int32_t column, int32_t* value);
    bool GetString(int32_t column, YOSString** out);
    // False for NULL.
    bool GetDouble(int32_t column, double* value);
    bool GetData(int32_t column, YOSData** out);
    // Rows the last run wrote.
    int32_t RowsChanged();
    // The new row's id after an INSERT.
    bool GetInsertedId(int32_t* id);
    // Runs it and answers column 0 of every row.
    bool ReadInts(std::vector<int32_t>* values);

private:
    YDKPtr<YOSDatabaseQuery> m_query;
    int32_t m_nNext = 0;
    bool m_bOk = false;
};
