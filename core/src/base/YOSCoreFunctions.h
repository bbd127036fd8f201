// Small functions of the core library that many core services share.
#pragma once

#include <time.h>

#include <cstdint>

// The calling thread's kernel thread id, cached per thread.
int32_t YOSGetThreadId();
// The process id, cached per process.
int32_t YOSGetProcessId();
// An absolute deadline `milliseconds` from now on the given clock.
timespec YOSDeadlineAfter(clockid_t clock, uint32_t milliseconds);
