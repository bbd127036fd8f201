// Makes thread creation fail on demand. The executable is linked with
// -Wl,--wrap=pthread_create (yorel_test_thread_creation_switch in CMake), so
// every pthread_create of its statically linked code, the core's included,
// goes through a switch; threads that the C++ runtime or GLib make do not.
#pragma once

namespace yoreltest
{
// While it lives, pthread_create of the wrapped code fails with EAGAIN.
class ThreadCreationFails
{
public:
    ThreadCreationFails();
    ~ThreadCreationFails();
    ThreadCreationFails(const ThreadCreationFails&) = delete;
    ThreadCreationFails& operator=(const ThreadCreationFails&) = delete;
};

// Creations refused since the executable started.
int RefusedThreadCreations();
} // namespace yoreltest
