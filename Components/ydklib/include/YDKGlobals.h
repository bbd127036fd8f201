// The kit's globals: each program and plug-in library has its own set,
// filled from the root when the library binds the core services.
#pragma once

#include "YDKPtr.h"
#include "YOSDebug.h"

extern YDKPtr<YOSDebug> g_oDebug;

// Logs through the library's bound logger; does nothing while unbound.
#define YDK_LOG(level, object, ...)                                                               \
    do                                                                                            \
    {                                                                                             \
        if (YOSDebug* ydkLogger_ = g_oDebug.Get())                                                \
            ydkLogger_->LogFormat(YOSSourceBaseName(__FILE__), __LINE__, __FUNCTION__, (level),   \
                                  YOS_LOG_FLAG_SHARED, 0, (object), __VA_ARGS__);                 \
    } while (0)
