// The process-wide registry of event hosts: its default host and the event
// host service that runs the hosts' threads while the core's services run.
#pragma once

// Called by the core's construction and shutdown.
void YOSEventHostRegistryInitialize();
void YOSEventHostRegistryShutdown();
