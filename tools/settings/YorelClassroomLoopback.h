// The classroom server of an installation kept on loopback: the settings the
// tests' installations and the smoke runs give it, so that a run on a build
// machine opens no port on its other addresses and parallel runs do not
// contend for the fixed ports.
#pragma once

class YOSSystem;

// Stores, in the installation's global registry (folder "YND" of the system
// root), "BindAddress" 127.0.0.1 and both service ports 0 (the system picks
// free ones). True when all three read back. Call on a core of that
// installation; no service needs to run.
bool YorelStoreClassroomLoopback(YOSSystem* system);
