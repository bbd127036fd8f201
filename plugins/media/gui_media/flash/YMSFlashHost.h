// The Flash plug-in host as it stands on this system: there is no Flash
// plug-in for it, so the availability probe answers false without loading
// any library (whatever lies in the plug-in's "flash" folder), and there is
// no host state to set up or tear down.
#pragma once

// Taken once by the module's start.
bool YMSIsFlashPluginAvailable();
// The module's stop: releases the host's shared state (none here).
void YMSShutdownFlashHost();
