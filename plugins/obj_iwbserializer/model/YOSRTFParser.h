// The table-driven RTF reader of text objects: RTF (one wide string) in, an
// ordered list of styled runs and paragraph ends out, with the document's
// colour and font tables. Control words it does not know are ignored.
//
// Beyond the words of its table it reads "\uN" (with "\ucN" replacement
// counts kept per group), "\'hh" through the code page in force (the font's
// \fcharset, else \ansicpg, else 1252) and skips the bytes of "\binN".
// Every input ends in linear time with one of the result codes below and
// the runs read so far.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "YDKString.h"

struct YOS_RTF_CHAR_PROPS
{
    uint8_t strike;
    uint8_t bold;
    uint8_t underline;
    uint8_t italic;
    int32_t color;
    int32_t font;
    int32_t size;   // half points
    int32_t script; // bit 0 subscript, bit 1 superscript
};

struct YOS_RTF_PARA_PROPS
{
    int32_t leftIndent;
    int32_t rightIndent;
    int32_t firstIndent;
    uint8_t alignment; // 0 left, 1 right, 2 center, 3 justify
};

struct YOS_RTF_SECTION_PROPS
{
    int32_t columns;
    uint8_t breakKind;
    int32_t pageNumberX;
    int32_t pageNumberY;
    uint8_t pageNumberFormat;
};

struct YOS_RTF_DOC_PROPS
{
    int32_t paperWidth;
    int32_t paperHeight;
    int32_t marginLeft;
    int32_t marginTop;
    int32_t marginRight;
    int32_t marginBottom;
    int32_t firstPage;
    uint8_t facingPages;
    uint8_t landscape;
};

struct YOS_RTF_COLOR
{
    int32_t red;
    int32_t green;
    int32_t blue;
    int32_t alpha;
};

constexpr size_t YOS_RTF_FONT_NAME_MAX = 511;

struct YOS_RTF_FONT
{
    int32_t number;
    int32_t charset;
    wchar_t name[YOS_RTF_FONT_NAME_MAX + 1];
};

struct YOS_RTF_RUN
{
    int32_t listItem = 0;
    int32_t alignment = 0;
    uint8_t bold = 0;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t paragraphEnd = 0;
    YDKString fontFamily;
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    int32_t alpha = 255;
    float fontSize = 0; // pixels
    YDKString text;
};

enum YOSRTFResult : int32_t
{
    YOS_RTF_OK = 0,
    YOS_RTF_UNBALANCED_CLOSE = 1,
    YOS_RTF_OPEN_GROUP = 3, // also: groups nested deeper than the reader keeps
    YOS_RTF_BAD_TABLE_ENTRY = 5,
    YOS_RTF_END_AFTER_BACKSLASH = 7,
    YOS_RTF_WORD_TOO_LONG = 8,
    YOS_RTF_NUMBER_TOO_LONG = 9,
};

class YOSRTFReaderCore;

template <typename CharT>
class YOSRTFParser
{
public:
    static constexpr int32_t kMaxGroupDepth = 256;

    YOSRTFParser();
    virtual ~YOSRTFParser();
    YOSRTFParser(const YOSRTFParser&) = delete;
    YOSRTFParser& operator=(const YOSRTFParser&) = delete;

    // One character into *ch; 1 when one was taken, 0 at the end.
    virtual int32_t ReadChar(int32_t* ch);
    // The character is read next; 1.
    virtual int32_t UnreadChar(int32_t ch);

    int32_t Parse();
    void CloseRun();

    const std::vector<YOS_RTF_RUN>& GetRuns() const;
    const std::vector<YOS_RTF_COLOR>& GetColors() const;
    const std::vector<YOS_RTF_FONT>& GetFonts() const;
    const YOS_RTF_CHAR_PROPS& GetCharProps() const;
    const YOS_RTF_DOC_PROPS& GetDocProps() const;
    const YOS_RTF_SECTION_PROPS& GetSectionProps() const;
    const YOS_RTF_PARA_PROPS& GetParaProps() const;

private:
    YOSRTFReaderCore* m_pCore;
};

extern template class YOSRTFParser<wchar_t>;

// The reader the interchange format uses: its input is an in-memory queue.
class YOSBectaRTFParser : public YOSRTFParser<wchar_t>
{
public:
    YOSBectaRTFParser() = default;
    ~YOSBectaRTFParser() override = default;

    void Append(int32_t ch) { m_input.push_back(ch); }
    void AppendText(const wchar_t* text, size_t length);
    void AppendText(const YDKString& text);

    int32_t ReadChar(int32_t* ch) override;
    int32_t UnreadChar(int32_t ch) override;

private:
    std::vector<int32_t> m_input;
    size_t m_next = 0;
    std::vector<int32_t> m_unread; // pushed back, last one read first
};

// Parses the whole text with a YOSBectaRTFParser and closes the last run.
// Returns the result code; *runs holds the runs read either way.
int32_t YOSReadRTFRuns(const YDKString& rtf, std::vector<YOS_RTF_RUN>* runs);
