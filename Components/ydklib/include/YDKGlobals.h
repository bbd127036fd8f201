// The kit's globals: each program and plug-in library has its own set,
// filled from the root when the library binds the core services and emptied
// again when it releases them. Written only while binding and releasing;
// read from any thread in between.
#pragma once

#include "YDKPtr.h"
#include "YOSApplication.h"
#include "YOSCore.h"
#include "YOSDatabase.h"
#include "YOSDebug.h"
#include "YOSGeometry.h"
#include "YOSIO.h"
#include "YOSJSON.h"
#include "YOSMessage.h"
#include "YOSMessageBus.h"
#include "YOSObject.h"
#include "YOSResource.h"
#include "YOSSocket.h"
#include "YOSSystem.h"
#include "YOSThread.h"
#include "YOSXML.h"

// The core services, in binding order.
extern YDKPtr<YOSRoot> g_oRoot;
extern YDKPtr<YOSObjectFactory> g_oObjectFactory;
extern YDKPtr<YOSEventFactory> g_oEventFactory;
extern YDKPtr<YOSThreadFactory> g_oThreadFactory;
extern YDKPtr<YOSServiceFactory> g_oServiceFactory;
extern YDKPtr<YOSIOFactory> g_oIOFactory;
extern YDKPtr<YOSResourceFactory> g_oResourceFactory;
extern YDKPtr<YOSGeometryFactory> g_oGeometryFactory;
extern YDKPtr<YOSXMLFactory> g_oXMLFactory;
extern YDKPtr<YOSJSONFactory> g_oJSONFactory;
extern YDKPtr<YOSSocketFactory> g_oSocketFactory;
extern YDKPtr<YOSMessageFactory> g_oMessageFactory;
extern YDKPtr<YOSSystem> g_oSystem;
extern YDKPtr<YOSThreadManager> g_oThreadManager;
extern YDKPtr<YOSServiceManager> g_oServiceManager;
extern YDKPtr<YOSMessageBus> g_oMessageBus;
extern YDKPtr<YOSApplicationManager> g_oApplicationManager;
extern YDKPtr<YOSDebug> g_oDebug;
extern YDKPtr<YOSThreadExchange> g_oThreadExchange;
// The library's resource archive and its string table, when one is open.
extern YDKPtr<YOSResource> g_oResource;
extern YDKPtr<YOSStringTable> g_oStringTable;
// Bound by the modules that need them; released with the rest.
extern YDKPtr<YOSDatabaseManager> g_oDatabaseManager;
extern YDKPtr<YOSDatabaseFactory> g_oDatabaseFactory;

// Releases the global, then binds the root's service of its type; false
// when there is no root or the root lacks the service.
template <class T> bool YDKBindService(YDKPtr<T>& global)
{
    global.Release();
    if (g_oRoot.IsNull())
        return false;
    g_oRoot->GetInterface(&global);
    return !global.IsNull();
}

// Logs through the library's bound logger; does nothing while unbound.
#define YDK_LOG(level, object, ...)                                                               \
    do                                                                                            \
    {                                                                                             \
        if (YOSDebug* ydkLogger_ = g_oDebug.Get())                                                \
            ydkLogger_->LogFormat(YOSSourceBaseName(__FILE__), __LINE__, __FUNCTION__, (level),   \
                                  YOS_LOG_FLAG_SHARED, 0, (object), __VA_ARGS__);                 \
    } while (0)
