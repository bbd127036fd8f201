/*
 * Stands in front of pthread_create: the wrapper reads an atomic flag and either counts a refusal
 * and returns EAGAIN or passes the call on. The flag is a plain switch, not a counter, so the
 * first ThreadCreationFails destroyed turns creation on again.
 */
#include "ThreadCreationSwitch.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>

extern "C" int __real_pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                                     void* argument);

namespace
{
std::atomic<bool> s_bFails{false};
std::atomic<int> s_nRefused{0};
} // namespace

extern "C" int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                                     void* argument)
{
    if (s_bFails.load())
    {
        ++s_nRefused;
        return EAGAIN;
    }
    return __real_pthread_create(thread, attr, start, argument);
}

namespace yoreltest
{
ThreadCreationFails::ThreadCreationFails()
{
    s_bFails = true;
}

ThreadCreationFails::~ThreadCreationFails()
{
    s_bFails = false;
}

int RefusedThreadCreations()
{
    return s_nRefused.load();
}
} // namespace yoreltest
