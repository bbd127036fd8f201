// The device manager's test probe (YNDManagerProbe.h) behind the interface:
// a library of its own that tests, fuzzers and benchmarks link, never a
// program. Without it a manager refuses the probe's id.
#pragma once

// From the call on, every device manager of the process hands out its probe.
void YNDEnableManagerProbe();
