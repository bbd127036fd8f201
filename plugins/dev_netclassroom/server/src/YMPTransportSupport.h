// What the transport's sources share.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/system/error_code.hpp>

#include "YMPErrorCategory.h"
#include "YMPLog.h"


// The body of an I/O thread: runs the service until it stops; what a handler
// throws is logged and the service runs on.
inline void YMPRunIOService(boost::asio::io_context& io)
{
    for (;;)
    {
        try
        {
            io.run();
            return;
        }
        catch (const std::exception& exception)
        {
            YMPLog("Run", std::string("Exception: ") + exception.what());
        }
    }
}
