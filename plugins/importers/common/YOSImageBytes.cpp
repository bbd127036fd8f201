#include "YOSImageBytes.h"

#include <cstdint>

#include "YDKGlobals.h"
#include "YOSIO.h"

bool YOSDecodeImage(YGSGraphicsFactory* graphics, const std::string& bytes, const wchar_t* mimeType,
                    YDKPtr<YGSBitmapImage>& out)
{
    out.Release();
    YDKPtr<YOSIO> memory;
    uint32_t written = 0;
    if (graphics == nullptr || mimeType == nullptr || *mimeType == 0 || bytes.empty() || bytes.size() > UINT32_MAX ||
        g_oIOFactory.IsNull() || !g_oIOFactory->CreateMemoryIO(&memory) || memory.IsNull() ||
        !memory->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE) ||
        !memory->Write(bytes.data(), 1, uint32_t(bytes.size()), &written) || written != bytes.size() ||
        !memory->SetPosition(0) || !graphics->LoadImage(memory, mimeType, &out) || out.IsNull())
    {
        out.Release();
        return false;
    }
    return true;
}
