// Any bytes as RTF: the reader must not crash, hang or read out of bounds,
// its markup is UTF-8, and the document made of it writes ASCII RTF that
// reads again.
#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "RtfDocument.h"
#include "RtfReader.h"

// Aborts by itself, so unlike assert it still checks under NDEBUG. The do/while makes it one
// statement, which the unbraced loop below relies on.
#define RTF_FUZZ_CHECK(condition)                                                                  \
    do                                                                                             \
    {                                                                                              \
        if (!(condition))                                                                          \
        {                                                                                          \
            std::fprintf(stderr, "rtf_reader_fuzzer: check failed: %s\n", #condition);             \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built from pointer and size, so zero bytes inside the input reach the reader too.
    const std::string rtf(reinterpret_cast<const char*>(data), size);
    const RtfReader reader(rtf);
    RTF_FUZZ_CHECK(g_utf8_validate(reader.markup.data(), static_cast<gssize>(reader.markup.size()), nullptr));
    RtfDocument document;
    document.FromMarkup(reader.markup);
    std::string written;
    document.GetRtf(&written);
    // The cast is needed where char is signed: the byte 0xE4 would be -28 there and pass as
    // smaller than 0x80.
    for (char c : written)
        RTF_FUZZ_CHECK(static_cast<unsigned char>(c) < 0x80);
    // The second reading only has to give valid UTF-8 again; its markup is not compared with the
    // first, so a loss on the way through RtfDocument goes unnoticed here.
    const RtfReader again(written);
    RTF_FUZZ_CHECK(g_utf8_validate(again.markup.data(), static_cast<gssize>(again.markup.size()), nullptr));
    return 0;
}
