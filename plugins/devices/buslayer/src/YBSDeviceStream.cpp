#include "YBSDeviceStream.h"

#include "YDKGlobals.h"

YOSBOOL YBSDeviceStream::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YBSDeviceIO, YOSIO>(this, id, out);
}

thread_local uint32_t YBSDeviceStream::s_callError = 0;

YOSBOOL YBSDeviceStream::_Fail(uint32_t error)
{
    m_lastError = error;
    s_callError = error;
    return 0;
}

void YBSDeviceStream::_Succeed()
{
    m_lastError = 0;
    s_callError = 0;
}

YOSBOOL YBSDeviceStream::GetName(YOSString** out)
{
    *out = nullptr;
    std::lock_guard<std::recursive_mutex> hold(m_main);
    return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(m_name.c_str(), out);
}

uint32_t YBSDeviceStream::GetMode() { return m_mode.load(); }

YOSBOOL YBSDeviceStream::IsOpen()
{
    std::lock_guard<std::recursive_mutex> hold(m_main);
    return m_open;
}

YOSBOOL YBSDeviceStream::SetTimeout(int32_t milliseconds)
{
    std::lock_guard<std::recursive_mutex> hold(m_main);
    m_timeout = milliseconds;
    return 1;
}

YOSBOOL YBSDeviceStream::GetTimeout(int32_t* milliseconds)
{
    *milliseconds = m_timeout.load();
    return 1;
}
