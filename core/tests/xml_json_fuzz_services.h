// The services the document code reaches, set once for a fuzzing process.
#pragma once

#include "YOSCoreGlobals.h"
#include "YOSIOFactoryImpl.h"
#include "YOSJSONFactoryImpl.h"
#include "YOSSystemImpl.h"
#include "YOSValueObjects.h"
#include "YOSXMLFactoryImpl.h"

inline void YorelFuzzSetUpDocumentServices()
{
    static const bool done = [] {
        g_pYOSSystem.Set(new YOSSystemImpl());
        g_pYOSObjectFactory.Set(new YOSObjectFactoryImpl());
        g_pYOSIOFactory.Set(new YOSIOFactoryImpl());
        g_pYOSXMLFactory.Set(new YOSXMLFactoryImpl());
        g_pYOSJSONFactory.Set(new YOSJSONFactoryImpl());
        return true;
    }();
    (void)done;
}

// A memory stream holding the bytes, at position 0; null when it cannot be made.
inline YOSIO* YorelFuzzMemoryStream(const void* bytes, size_t size)
{
    YOSIO* stream = nullptr;
    if (!g_pYOSIOFactory->CreateMemoryIO(&stream) || stream == nullptr)
        return nullptr;
    uint32_t written = 0;
    if (!stream->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE) ||
        (size != 0 && !stream->Write(bytes, 1, static_cast<uint32_t>(size), &written)) || !stream->SetPosition(0))
    {
        stream->Release();
        return nullptr;
    }
    return stream;
}

// The whole content of a memory stream.
inline std::string YorelFuzzStreamBytes(YOSIO* stream)
{
    uint32_t size = 0;
    std::string bytes;
    if (!stream->GetSize(&size) || !stream->SetPosition(0))
        return bytes;
    bytes.resize(size);
    uint32_t read = 0;
    if (size != 0 && !stream->Read(&bytes[0], 1, size, &read))
        bytes.clear();
    return bytes;
}

// A broken promise of the code under test: report it and stop, so that the
// fuzzer keeps the input.
#define YOREL_FUZZ_CHECK(condition)                                                                \
    do                                                                                             \
    {                                                                                              \
        if (!(condition))                                                                          \
        {                                                                                          \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);    \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
