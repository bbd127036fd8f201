// Whole payloads from a scripted server, as the wire brings them, into a
// device's management service with its vote and tablet services: every
// message type of the three protocols (those the device refuses included),
// with a header and a body as given, built well-formed from fuzz fields, or
// built and then damaged. Between messages the program walks and answers
// the current assessment and asks for its lesson file. The run and its
// checks are in DeviceWireFuzz.h; the replay tests use them too.
#include <cstdio>
#include <cstdlib>

#include "DeviceWireFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    clientfuzz::QuietUnlessAsked();
    const devicewire::Outcome outcome = devicewire::Run(data, size, false);
    if (!outcome.fault.empty())
    {
        std::fprintf(stderr, "device wire fuzz check failed: %s\n", outcome.fault.c_str());
        abort();
    }
    return 0;
}
