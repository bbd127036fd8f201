// Any bytes as what another process sends the message device: the first
// byte chooses the path (0 a device table applied by a client, 1 an event
// message applied by a client, 2 an event message applied by the owner),
// the rest is the message. The client holds proxies of products 2 and 3
// (DeviceIDs 7 and 8) from the start, so that events reach them, the first
// with a storage proxy for the storage events. Nothing may
// crash, leak or read past the message. Replayed over the seed corpus (the
// golden messages) by every test run; `make fuzz` runs it with libFuzzer.
#include <algorithm>
#include <memory>

#include "CaptureFuzzEnvironment.h"
#include "PackageFixtures.h"
#include "YCSMessageDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool packages = capturetest::WriteDevicePackages(capturefuzz::Get().DevicesDir());
    // Gone before the environment: their proxies leave with them.
    static const std::unique_ptr<YCSMessageDevice> client(YCSMessageDevice::CreateUnshared(false));
    static const std::unique_ptr<YCSMessageDevice> owner(YCSMessageDevice::CreateUnshared(true));
    // Two proxies for the events to reach, made once.
    static const bool proxies = [] {
        const std::vector<uint8_t> table =
            YCSEncodeTable({{{2, 7, 0}, 0x17, {1, 65536, 1200}}, {{3, 8, 0}, 0x13, {0, 0, 0}}});
        client->ApplyData(0, table.data(), static_cast<uint32_t>(table.size()));
        return true;
    }();
    if (!packages || !proxies || size < 1)
        return 0;
    const uint8_t* message = data + 1;
    const uint32_t length = static_cast<uint32_t>(size - 1);
    // Exactly the message's bytes, so that a read past them is caught.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[length > 0 ? length : 1]);
    std::copy(message, message + length, exact.get());
    YOSEvent* event = nullptr;
    switch (data[0] % 3)
    {
    case 0:
        client->ApplyData(0, exact.get(), length);
        break;
    case 1:
        client->DeserializeEvent(exact.get(), length, &event);
        break;
    default:
        owner->DeserializeEvent(exact.get(), length, &event);
        break;
    }
    return 0;
}
