// Any bytes as paragraph markup: every paragraph gives its text, prefix and
// element, and the document writes ASCII RTF that the reader reads.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "RtfDocument.h"
#include "RtfReader.h"

// Feeds arbitrary bytes through markup, document and RTF and back into the reader. A broken
// expectation aborts the process, which libFuzzer reports as a crash together with its input; odd
// markup on its own is no failure.
#define PAR_FUZZ_CHECK(condition)                                                                  \
    do                                                                                             \
    {                                                                                              \
        if (!(condition))                                                                          \
        {                                                                                          \
            std::fprintf(stderr, "par_markup_fuzzer: check failed: %s\n", #condition);             \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Taken by length, so zero bytes stay in the markup.
    const std::string markup(reinterpret_cast<const char*>(data), size);
    RtfDocument document;
    document.FromMarkup(markup);
    // Holds for empty input too.
    PAR_FUZZ_CHECK(document.GetParagraphCount() >= 1);
    for (unsigned i = 0; i < document.GetParagraphCount(); ++i)
    {
        RtfParagraph& paragraph = document.Paragraph(i);
        const std::string& text = paragraph.GetText();
        // The empty test comes first because back() on an empty string is undefined.
        PAR_FUZZ_CHECK(!text.empty() && text.back() == '\n');
        paragraph.GetListPrefix();
        const std::string element = paragraph.ToParElement();
        PAR_FUZZ_CHECK(element.compare(0, 4, "<par") == 0);
    }
    std::string rtf;
    document.GetRtf(&rtf);
    // The cast matters where char is signed: byte 0xE9 would be -23 there and pass as less than
    // 0x80.
    for (char c : rtf)
        PAR_FUZZ_CHECK(static_cast<unsigned char>(c) < 0x80);
    const RtfReader reader(rtf);
    return 0;
}
