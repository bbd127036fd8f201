#include "YOSDatabaseManagerImpl.h"

#include "YOSSQLiteDatabaseImpl.h"

namespace
{
const wchar_t* const kSQLiteTypeName = L"SQLITE";
}

YOSDatabaseManagerImpl::YOSDatabaseManagerImpl()
{
    YDKPtr<YOSDatabaseFactoryImpl> sqlite;
    sqlite.Attach(new YOSSQLiteDatabaseFactoryImpl());
    RegisterDatabaseFactory(kSQLiteTypeName, sqlite.Get());
}

YOSDatabaseManagerImpl::~YOSDatabaseManagerImpl()
{
    UnregisterDatabaseFactory(kSQLiteTypeName);
}

YOSBOOL YOSDatabaseManagerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSDatabaseManager, YOSDatabaseFactory>(this, id, out);
}

YOSBOOL YOSDatabaseManagerImpl::CreateDatabase(const wchar_t* typeName, YOSDatabase** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (typeName == nullptr)
        return 0;
    YDKPtr<YOSDatabaseFactoryImpl> factory;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const auto found = m_factories.find(typeName);
        if (found == m_factories.end())
            return 0;
        factory = found->second;
    }
    // Outside the lock: a factory may take its time or call back in.
    if (!factory->CreateDatabase(out))
        *out = nullptr;
    return *out != nullptr;
}

YOSBOOL YOSDatabaseManagerImpl::RegisterDatabaseFactory(const wchar_t* typeName, YOSDatabaseFactoryImpl* factory)
{
    if (typeName == nullptr || factory == nullptr)
        return 0;
    YDKPtr<YOSDatabaseFactoryImpl> replaced;
    std::lock_guard<std::mutex> hold(m_lock);
    YDKPtr<YOSDatabaseFactoryImpl>& slot = m_factories[typeName];
    replaced = slot;
    slot.Assign(factory);
    return 1;
}

YOSBOOL YOSDatabaseManagerImpl::UnregisterDatabaseFactory(const wchar_t* typeName)
{
    if (typeName == nullptr)
        return 0;
    YDKPtr<YOSDatabaseFactoryImpl> removed;
    std::lock_guard<std::mutex> hold(m_lock);
    const auto found = m_factories.find(typeName);
    if (found != m_factories.end())
    {
        removed = found->second;
        m_factories.erase(found);
    }
    return 1;
}

YOSBOOL YOSSQLiteDatabaseFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSDatabaseFactoryImpl>(this, id, out);
}

YOSBOOL YOSSQLiteDatabaseFactoryImpl::CreateDatabase(YOSDatabase** out)
{
    if (out == nullptr)
        return 0;
    *out = new YOSSQLiteDatabaseImpl();
    return 1;
}
