// Any bytes as the Intel HEX text of a firmware file. Nothing may crash or
// read out of bounds; a refused text leaves no blocks, an accepted one
// whole 64-byte blocks within the 16-bit block index.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "YBSFirmware.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<YBS_FIRMWARE_BLOCK> blocks;
    std::string error;
    const bool accepted = YBSParseIntelHex(reinterpret_cast<const char*>(data), size, &blocks, &error);
    const bool consistent = accepted ? !blocks.empty() && blocks.size() <= YBS_FIRMWARE_MAX_BLOCKS && error.empty()
                                     : blocks.empty() && !error.empty();
    // The image is never larger than the text can describe: two digits a byte.
    if (!consistent || blocks.size() * YBS_FIRMWARE_BLOCK_SIZE > size / 2 + YBS_FIRMWARE_BLOCK_SIZE)
    {
        std::fprintf(stderr, "firmware_hex_fuzzer: inconsistent result (%s)\n", error.c_str());
        std::abort();
    }
    return 0;
}
