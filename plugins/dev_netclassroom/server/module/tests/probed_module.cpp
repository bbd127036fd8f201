// The plug-in for tests and benchmarks: the same module, its manager
// handing out the probe.
#include "YNDManagerProbeImpl.h"
#include "YOSNetworkDeviceModuleImpl.h"

namespace
{
[[maybe_unused]] const bool g_probed = (YNDEnableManagerProbe(), true);
} // namespace

YDK_IMPLEMENT_MODULE(YOSNetworkDeviceModuleImpl)
