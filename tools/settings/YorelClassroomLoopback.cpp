/*
 * Writes three values as raw bytes into one folder of the global registry, opening that folder or,
 * if it is not there, creating it. The values go in one after another and the first failure ends
 * the work, so values stored before it remain.
 */
#include "YorelClassroomLoopback.h"

#include "YDKPtr.h"
#include "YOSObject.h"
#include "YOSRegistry.h"
#include "YOSSystem.h"
#include "YOSValueObjects.h"

namespace
{
bool StoreBytes(YOSRegistry* registry, const wchar_t* name, const void* bytes, uint32_t size)
{
    YDKPtr<YOSData> data;
    data.Attach(new YOSDataImpl(bytes, size, 1));
    registry->SetValue(name, data);
    YDKPtr<YOSObject> stored;
    return registry->GetValue(name, &stored) && !stored.IsNull();
}
} // namespace

bool YorelStoreClassroomLoopback(YOSSystem* system)
{
    YDKPtr<YOSRegistry> registry;
    if (system == nullptr || !system->GetRegistry(2, &registry) || registry.IsNull() ||
        !(registry->OpenFolder(YOS_REGISTRY_ROOT_SYSTEM, L"YND") ||
          registry->CreateFolder(YOS_REGISTRY_ROOT_SYSTEM, L"YND")))
        return false;
    const wchar_t address[] = L"127.0.0.1";
    const int32_t anyPort = 0;
    // The size of the array counts the terminating null: 10 characters, so 40 bytes where wchar_t
    // takes four.
    return StoreBytes(registry, L"BindAddress", address, sizeof(address)) &&
           StoreBytes(registry, L"NetworkServicesPort", &anyPort, sizeof(anyPort)) &&
           StoreBytes(registry, L"NetworkWebServicesPort", &anyPort, sizeof(anyPort));
}
