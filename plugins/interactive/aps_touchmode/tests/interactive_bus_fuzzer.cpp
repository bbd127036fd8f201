// Bytes from another program as the interactive manager takes them: the
// first byte's low two bits choose the host's or the client's value (the
// rest of the byte the kind) or event word; the rest is the payload.
// Nothing may crash or leak; the host takes only a mode of 0x93 or 0x94 and
// nothing else a client sends; values of the wrong size change nothing.
#include <cstdlib>

#include "FuzzCore.h"
#include "YISEventTypes.h"
#include "YISManagerClient.h"
#include "YISManagerHost.h"

namespace
{
struct Managers
{
    Managers()
    {
        yorelfuzz::FuzzCore::Get("interactive-bus");
        YISRegisterEventTypes();
        host = new YISManagerHost();
        client = new YISManagerClient();
    }
    YISManagerHost* host = nullptr;
    YISManagerClient* client = nullptr;
};

Managers* g_pManagers = nullptr;

void TakeDown()
{
    g_pManagers->client->Release();
    g_pManagers->host->Release();
    delete g_pManagers;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (g_pManagers == nullptr)
    {
        g_pManagers = new Managers();
        std::atexit(&TakeDown);
    }
    if (size == 0)
        return 0;
    YISManagerHost* host = g_pManagers->host;
    YISManagerClient* client = g_pManagers->client;
    const uint8_t* payload = data + 1;
    const uint32_t length = static_cast<uint32_t>(size - 1);
    const int32_t kind = data[0] >> 2;
    switch (data[0] & 3)
    {
    case 0:
    {
        const uint32_t style = host->GetStyle();
        const int32_t display = host->GetDisplay();
        host->ApplyData(kind, payload, length);
        const uint8_t mode = host->GetMode();
        if (host->GetStyle() != style || host->GetDisplay() != display ||
            (mode != YIS_MODE_PRIMARY_BUTTON && mode != YIS_MODE_SECONDARY_BUTTON))
            std::abort();
        break;
    }
    case 1:
    {
        const uint32_t style = client->GetStyle();
        client->ApplyData(kind, payload, length);
        if (kind != YIS_VALUE_STYLE && kind != YIS_VALUE_DEVICE && client->GetStyle() != style)
            std::abort();
        break;
    }
    case 2:
    {
        YOSEvent* event = nullptr;
        if (host->DeserializeEvent(payload, length, &event) || event != nullptr)
            std::abort();
        // A request switches on only with a device, and none is here.
        host->RunQueued();
        if (host->IsEnabled())
            std::abort();
        break;
    }
    default:
    {
        YOSEvent* event = nullptr;
        if (client->DeserializeEvent(payload, length, &event) || event != nullptr)
            std::abort();
        break;
    }
    }
    return 0;
}
