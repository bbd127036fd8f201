#include "YDKDatabase.h"

#include "YDKGlobals.h"

bool YDKOpenDatabase(YDKPtr<YOSDatabase>& database, const wchar_t* path, const wchar_t* typeName)
{
    YDKPtr<YOSDatabaseFactory> factory;
    if (!g_oRoot.IsNull())
        g_oRoot->GetInterface(&factory);
    if (!factory.IsNull())
    {
        database.Release();
        factory->CreateDatabase(typeName, &database);
    }
    if (database.IsNull())
        return false;
    return database->Open(path, YOS_DATABASE_OPEN_DEFAULT) != 0;
}
