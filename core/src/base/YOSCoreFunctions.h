// Small functions of the core library that many core services share.
#pragma once

#include <cstdint>

// The calling thread's kernel thread id, cached per thread.
int32_t YOSGetThreadId();
// The process id, cached per process.
int32_t YOSGetProcessId();
