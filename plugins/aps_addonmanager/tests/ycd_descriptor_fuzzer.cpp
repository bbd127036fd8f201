// Any bytes as a ".ycd" descriptor. Nothing may crash, leak or read out of
// bounds; a component comes out only for a SOFTPKG document, with a valid
// name and within the nesting and count limits.
#include <cstdint>
#include <cstring>

#include "FuzzCore.h"
#include "YCMComponentImpl.h"

namespace
{
// Counts the nesting of the component's requirements.
uint32_t Depth(YCMComponentImpl* component)
{
    uint32_t deepest = 0;
    for (const YDKPtr<YCMImplementationImpl>& implementation : component->Implementations())
    {
        if (implementation->CodeBases().size() > YCM_MAX_CODE_BASES)
            std::abort();
        for (const YDKPtr<YCMDependencyImpl>& dependency : implementation->Dependencies())
            for (const YDKPtr<YCMComponentImpl>& required : dependency->Required())
            {
                const uint32_t depth = Depth(required);
                deepest = depth > deepest ? depth : deepest;
            }
    }
    return deepest + 1;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static cmfuzz::FuzzCore core;
    const std::string path = core.Write(data, size, "input.ycd");
    YDKPtr<YCMComponentImpl> component;
    component.Attach(ParseYCDFile(YDKFromUTF8(path.c_str()).c_str(), nullptr, YCM_STATUS_NEW));
    if (component.IsNull())
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (size > YCM_MAX_DESCRIPTOR_BYTES || text.find("SOFTPKG") == std::string::npos ||
        !YCMIsValidComponentName(component->Name()) || component->Implementations().size() > YCM_MAX_IMPLEMENTATIONS ||
        Depth(component) > YCM_MAX_NESTING)
        std::abort();
    YDKPtr<YOSList> list;
    component->GetImplementations(&list);
    YCMComponentVector alone = {component};
    component->ResolveDependencies(alone);
    return 0;
}
