// Any text through the RTF reader of text objects, one character a byte.
// The reader must end with one of its codes, and every run it hands out must
// hold only characters a text may hold and a font name within its record.
#include <cstdio>
#include <cstdlib>

#include "YDKGlobals.h"
#include "YOSRTFParser.h"
#include "YOSValueObjects.h"

// Aborts so that the fuzzing engine sees the failure as a crash and keeps the input. Unlike assert
// it also works with NDEBUG defined, and the do-while makes it one statement, usable after an if.
#define RTF_FUZZ_CHECK(condition)                                                                  \
    do                                                                                             \
    {                                                                                              \
        if (!(condition))                                                                          \
        {                                                                                          \
            std::fprintf(stderr, "iwb_rtf_reader_fuzzer: check failed: %s\n", #condition);         \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Made for the first input and kept for all later ones; the parser is new for each input, so
    // no parsing state carries over.
    if (g_oObjectFactory.IsNull())
        g_oObjectFactory.Attach(new YOSObjectFactoryImpl());
    YOSBectaRTFParser parser;
    // Each byte becomes a character from 0 to 255; greater values can come only from escapes or
    // code pages.
    for (size_t i = 0; i < size; ++i)
        parser.Append(data[i]);
    int32_t result = parser.Parse();
    RTF_FUZZ_CHECK(result == 0 || result == 1 || result == 3 || result == 5 || result == 7 || result == 8 ||
                   result == 9);
    // Text still being gathered when parsing ended becomes a run here, so it is checked too.
    parser.CloseRun();
    for (const YOS_RTF_RUN& run : parser.GetRuns())
    {
        RTF_FUZZ_CHECK(run.paragraphEnd ? run.text.IsEmpty() : !run.text.IsEmpty());
        RTF_FUZZ_CHECK(run.red >= 0 && run.red <= 255 && run.green >= 0 && run.green <= 255 && run.blue >= 0 &&
                       run.blue <= 255);
        const wchar_t* text = run.text.GetBuffer();
        // An empty text may have no buffer at all, hence the test of text.
        for (uint32_t i = 0, n = run.text.GetLength(); text && i < n; ++i)
        {
            wchar_t c = text[i];
            // Surrogate halves must have been joined or replaced by now.
            RTF_FUZZ_CHECK(c != 0 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF));
        }
        RTF_FUZZ_CHECK(run.fontFamily.GetLength() <= YOS_RTF_FONT_NAME_MAX);
    }
    for (const YOS_RTF_FONT& font : parser.GetFonts())
    {
        size_t length = 0;
        // The bound lets the loop look at index YOS_RTF_FONT_NAME_MAX, the terminator's last
        // possible place. A name without a terminator leaves length one greater, which the check
        // below refuses.
        while (length <= YOS_RTF_FONT_NAME_MAX && font.name[length] != 0)
            ++length;
        RTF_FUZZ_CHECK(length <= YOS_RTF_FONT_NAME_MAX && length > 0);
    }
    return 0;
}
