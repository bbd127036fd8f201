// Any bytes from a peer that proved itself, read by a running bus host:
// frames of any length, registrations of any content. Nothing may crash,
// leak or read out of bounds, and the host must go on answering others.
// Built as a fuzzer entry, replayed over its seed corpus (and mutations of
// it) by every test run; `make fuzz` can link it with libFuzzer.
#include <ftw.h>
#include <unistd.h>

#include <cstdlib>

#include "BusTestSupport.h"
#include "YOSCore.h"

namespace
{
// The host every input is sent to, made by the first input in a HOME of
// its own, so that its port file meets no other host's.
char g_home[] = "/tmp/yorel-busfuzz-XXXXXX";
YOSCore* g_pFuzzHost = nullptr;
YOSMessageBusEndpoint g_endpoint;

int RemoveFuzzEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

void StopFuzzHost()
{
    g_pFuzzHost->StopServices();
    g_pFuzzHost->Release();
    g_pFuzzHost = nullptr;
    ::nftw(g_home, RemoveFuzzEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void StartFuzzHost()
{
    if (::mkdtemp(g_home) == nullptr)
        std::abort();
    ::setenv("HOME", g_home, 1);
    g_pFuzzHost = CreateCore(1);
    g_pFuzzHost->StartServices();
    g_endpoint = bustest::ReadPortFile();
    std::atexit(&StopFuzzHost);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (g_pFuzzHost == nullptr)
        StartFuzzHost();
    {
        bustest::RawPeer peer(g_endpoint.port);
        peer.Authenticate(g_endpoint);
        peer.Write(std::vector<uint8_t>(data, data + size));
        peer.FinishWriting();
        // The host closes once it has read the end, or earlier on a bad frame.
        peer.ClosedWithin(std::chrono::seconds(10));
    }
    bustest::RawPeer check(g_endpoint.port);
    check.Authenticate(g_endpoint);
    if (check.RegisterSelf() < 0)
        std::abort();
    return 0;
}
