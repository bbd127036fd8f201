// The process-wide services the database and encryption code reach: text
// conversions of the system service and the object factory. Set for one test
// and cleared after it.
#pragma once

#include "YOSCoreGlobals.h"
#include "YOSObject.h"
#include "YOSSystemImpl.h"
#include "YOSValueObjects.h"

namespace yoreltest
{
class CoreTextServices
{
public:
    CoreTextServices()
    {
        g_pYOSSystem.Set(new YOSSystemImpl());
        g_pYOSObjectFactory.Set(new YOSObjectFactoryImpl());
    }
    ~CoreTextServices()
    {
        g_pYOSObjectFactory.Clear();
        g_pYOSSystem.Clear();
    }
    CoreTextServices(const CoreTextServices&) = delete;
    CoreTextServices& operator=(const CoreTextServices&) = delete;
};
} // namespace yoreltest
