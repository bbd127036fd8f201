#pragma once

#include <map>
#include <mutex>
#include <string>

#include "YDKPtr.h"
#include "YOSCoreGlobals.h"
#include "YOSDatabase.h"

// The core's database service: type names to per-type factories, with
// "SQLITE" registered at construction. Any thread.
class YOSDatabaseManagerImpl final : public YOSDatabaseManager, public YOSDatabaseFactory
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSDatabaseManagerImpl();
    ~YOSDatabaseManagerImpl() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL CreateDatabase(const wchar_t* typeName, YOSDatabase** out) override;
    YOSBOOL RegisterDatabaseFactory(const wchar_t* typeName, YOSDatabaseFactoryImpl* factory) override;
    YOSBOOL UnregisterDatabaseFactory(const wchar_t* typeName) override;

private:
    std::mutex m_lock;
    std::map<std::wstring, YDKPtr<YOSDatabaseFactoryImpl>> m_factories;
};

// Makes SQLite databases.
class YOSSQLiteDatabaseFactoryImpl final : public YOSDatabaseFactoryImpl
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL CreateDatabase(YOSDatabase** out) override;
};
