// The process-wide registry of event hosts: the host list, the default host
// and the event host service that runs the hosts' threads exactly while the
// core's services run (events posted earlier wait in the queues).
#pragma once

#include <cstdint>

class YOSEventHost;
class YOSEventHostImpl;

// Called by the core's construction and shutdown.
void YOSEventHostRegistryInitialize();
void YOSEventHostRegistryShutdown();

// The default host, retained, or null before core start and after shutdown.
YOSEventHost* YOSGetDefaultEventHost();

// Called by hosts. A new host joins the list (which takes a reference) and
// starts its thread while the services run; nothing without a registry.
void YOSEventHostRegistryAdd(YOSEventHostImpl* host);
// Drops one reference of a host under the host-list lock; when only the
// list's reference is left, the host leaves the list and that one goes too.
// Answers the count left (0: the caller deletes the host).
int32_t YOSEventHostRegistryRelease(YOSEventHostImpl* host, int32_t* refCount);
