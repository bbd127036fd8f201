#include "YOSCoreGlobals.h"

#include "YOSApplicationManagerImpl.h"
#include "YOSCore.h"
#include "YOSDatabase.h"
#include "YOSEncryption.h"
#include "YOSEvents.h"
#include "YOSGeometry.h"
#include "YOSIO.h"
#include "YOSJSON.h"
#include "YOSMessage.h"
#include "YOSMessageBus.h"
#include "YOSObject.h"
#include "YOSResourceFactoryImpl.h"
#include "YOSSocket.h"
#include "YOSSystemImpl.h"
#include "YOSXML.h"

YOSServiceHolder<YOSDebug> g_pYOSDebug;
YOSServiceHolder<YOSThreadExchange> g_pYOSThreadExchange;
YOSServiceHolder<YOSObjectFactory> g_pYOSObjectFactory;
YOSServiceHolder<YOSThreadFactory> g_pYOSThreadFactory;
YOSServiceHolder<YOSEventFactory> g_pYOSEventFactory;
YOSServiceHolder<YOSResourceFactoryImpl> g_pYOSResourceFactory;
YOSServiceHolder<YOSResourcePropertyManager> g_pYOSResourcePropertyManager;
YOSServiceHolder<YOSXMLFactory> g_pYOSXMLFactory;
YOSServiceHolder<YOSJSONFactory> g_pYOSJSONFactory;
YOSServiceHolder<YOSIOFactory> g_pYOSIOFactory;
YOSServiceHolder<YOSServiceFactory> g_pYOSServiceFactory;
YOSServiceHolder<YOSGeometryFactory> g_pYOSGeometryFactory;
YOSServiceHolder<YOSSocketFactory> g_pYOSSocketFactory;
YOSServiceHolder<YOSMessageFactory> g_pYOSMessageFactory;
YOSServiceHolder<YOSDatabaseManager> g_pYOSDatabaseManager;
YOSServiceHolder<YOSDatabaseFactory> g_pYOSDatabaseFactory;
YOSServiceHolder<YOSEncryptionFactory> g_pYOSEncryptionFactory;
YOSServiceHolder<YOSSystemImpl> g_pYOSSystem;
YOSServiceHolder<YOSLoader> g_pYOSLoader;
YOSServiceHolder<YOSRoot> g_pYOSRoot;
YOSServiceHolder<YOSThreadManager> g_pYOSThreadManager;
YOSServiceHolder<YOSServiceManager> g_pYOSServiceManager;
YOSServiceHolder<YOSMessageBus> g_pYOSMessageBus;
YOSServiceHolder<YOSApplicationManagerImpl> g_pYOSApplicationManager;

uint32_t g_nYOSEventTypeThread = 0;
uint32_t g_nYOSEventTypeService = 0;
uint32_t g_nYOSEventTypeSystem = 0;
uint32_t g_nYOSEventTypeMessage = 0;
uint32_t g_nYOSEventTypeApplication = 0;

int32_t YOSAtomicIncrement(int32_t* value)
{
    if (YOSThreadExchange* exchange = g_pYOSThreadExchange.Get())
        return exchange->Increment(value);
    return __atomic_add_fetch(value, 1, __ATOMIC_ACQ_REL);
}

int32_t YOSAtomicDecrement(int32_t* value)
{
    if (YOSThreadExchange* exchange = g_pYOSThreadExchange.Get())
        return exchange->Decrement(value);
    return __atomic_sub_fetch(value, 1, __ATOMIC_ACQ_REL);
}
