// Any bytes as the text of firmware.dat and of a device-memory image: the
// readers never read beyond the text, and what they accept is within the
// flash and the memory, in whole blocks of 4096 bytes at their pages.
#include <cstdlib>
#include <string>
#include <vector>

#include "YBSBarFiles.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    std::string error;
    YBSBarFirmware firmware;
    if (YBSParseBarFirmware(text, size, &firmware, &error))
    {
        Check(firmware.header.empty() || firmware.header.size() >= 2);
        Check(firmware.blocks.size() * YBS_BAR_BLOCK_SIZE <= YBS_BAR_FLASH_SIZE);
        for (size_t i = 0; i < firmware.blocks.size(); ++i)
        {
            Check(firmware.blocks[i].data.size() == YBS_BAR_BLOCK_SIZE);
            Check(firmware.blocks[i].address == firmware.blocks[0].address + i * YBS_BAR_BLOCK_SIZE);
            Check(firmware.blocks[i].Page() <= 0xFFFF);
        }
    }
    else
        Check(!error.empty());
    std::vector<uint8_t> image;
    if (YBSParseBarMemoryImage(text, size, &image, &error))
        Check(image.size() <= YBS_BAR_DEVICE_MEMORY_SIZE && image.size() <= size / 4 + 1);
    else
        Check(!error.empty());
    return 0;
}
