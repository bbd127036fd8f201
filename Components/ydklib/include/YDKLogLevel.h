// The log level someone running a program asks for. The logger records
// every level regardless; this only leaves out tracing output that costs
// (pictures, dumps) unless it was asked for.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "YOSDebug.h"

// Status and errors always; detailed tracing when YOREL_LOG_LEVEL in the
// environment is 1 or more. Read at each call.
inline bool YDKIsLogLevelAsked(int32_t level)
{
    if (level != YOS_LOG_TRACE)
        return true;
    const char* asked = std::getenv("YOREL_LOG_LEVEL");
    return asked != nullptr && std::atoi(asked) >= YOS_LOG_TRACE;
}
