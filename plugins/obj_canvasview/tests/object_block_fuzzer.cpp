// Any bytes as an object data block: read whole (objects, values, images,
// attachments refused or copied), and what reads back is written again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CanvasFuzzEnvironment.h"
#include "YDKFacilities.h"
#include "YGSModuleImpl.h"
#include "YOMObjectDataBlock.h"
#include "YOMObjectFactoryImpl.h"
#include "YOSObject.h"

namespace
{
// The object model's factory and the graphics services beside the
// environment's core, for the lifetime of the process.
struct BlockFuzzServices
{
    BlockFuzzServices()
    {
        YOMGlobals().objectFactory.Attach(new YOMObjectFactoryImpl());
        m_graphics = new YGSModuleImpl(g_oRoot.Get());
        if (!m_graphics->Initialize())
            std::abort();
        g_oRoot->GetInterface(IID_YGSGraphicsFactory, g_oGraphicsFactory.Receive());
    }
    ~BlockFuzzServices()
    {
        g_oGraphicsFactory.Release();
        m_graphics->Shutdown();
        m_graphics->Release();
        YOMGlobals().objectFactory.Release();
    }
    YGSModuleImpl* m_graphics = nullptr;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static canvasfuzz::Environment environment;
    static BlockFuzzServices services;
    uint32_t kinds = 0, tag = 0;
    YOSList* objects = nullptr;
    if (YOMReadObjectBlock(data, size, &kinds, &tag, &objects) && objects != nullptr)
    {
        std::vector<uint8_t> again;
        YOMWriteObjectBlock(kinds, tag, objects, &again);
        objects->Release();
    }
    return 0;
}
