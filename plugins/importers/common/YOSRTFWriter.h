// Builds the RTF of one native rich text from styled runs. The user asks for
// each piece in the order it joins them: document start, font table, colour
// table, paragraphs (start, runs, end), document end; the tables come last
// to be asked for, since the runs fill them.
//
// Run texts are inserted as they are: callers escape them first
// (RtfEscapeWide). Font names are escaped here, so the RTF written is ASCII
// whenever the run texts are.
#pragma once

#include <cstdint>
#include <vector>

#include "YDKString.h"

class YOSRTFWriter
{
public:
    YOSRTFWriter() = default;
    YOSRTFWriter(const YOSRTFWriter&) = delete;
    YOSRTFWriter& operator=(const YOSRTFWriter&) = delete;

    YDKString GetDocumentStart() const;
    YDKString GetDocumentEnd() const;
    // A run of "bullet1" paragraphs shares one bullet definition; any other
    // list style ends the run.
    YDKString GetParagraphStart(const YDKString& alignment, const YDKString& justify, const YDKString& listStyle);
    YDKString GetParagraphEnd() const;

    YDKString GetBoldRun(const YDKString& text) const;
    YDKString GetItalicRun(const YDKString& text) const;
    YDKString GetUnderlineRun(const YDKString& text) const;
    YDKString GetStrikeRun(const YDKString& text) const;
    YDKString GetSubscriptRun(const YDKString& text) const;
    YDKString GetSuperscriptRun(const YDKString& text) const;
    // Size in half points, written as given.
    YDKString GetTextRun(int32_t color, int32_t font, int32_t size, const YDKString& text) const;

    // 0-based position of the name in the font list (exact comparison),
    // appended when new.
    int32_t AddFont(const YDKString& name);
    // 1-based position of the word (all 32 bits compared) in the colour list,
    // appended when new; 0 is the automatic colour.
    int32_t AddColor(uint32_t color);
    // "\redR\greenG\blueB;" of the word's low 24 bits.
    YDKString GetColorEntry(uint32_t color) const;

    YDKString GetFontTable() const;
    YDKString GetColorTable() const;

private:
    std::vector<YDKString> m_fonts;
    std::vector<uint32_t> m_colors;
    int32_t m_bulletCount = 0;
};
