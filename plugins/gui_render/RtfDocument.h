// One rich text as an ordered list of paragraphs: filled once from paragraph
// markup or from text with attributes, laid out by the rich-text layout, and
// written as RTF.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "RtfEscape.h"
#include "RtfParagraph.h"

class YOSString;
typedef uint8_t YOSBOOL;

class RtfDocument
{
public:
    RtfDocument() = default;
    RtfDocument(const RtfDocument&) = delete;
    RtfDocument& operator=(const RtfDocument&) = delete;

    void FromMarkup(const std::string& markup);
    void FromTextAndAttributes(const std::string& text, PangoAttrList* attributes);

    unsigned GetParagraphCount() const { return static_cast<unsigned>(m_paragraphs.size()); }
    RtfParagraph GetParagraph(unsigned index) const { return m_paragraphs.at(index); }
    // The paragraph itself, for the layout and the writer.
    RtfParagraph& Paragraph(unsigned index) { return m_paragraphs.at(index); }

    std::string GetMarkup();
    YOSBOOL CreateMarkupString(YOSString** out);
    // A new list the caller unrefs.
    void GetTextAndAttributes(std::string* text, PangoAttrList** attributes);

    int32_t AddFont(const std::string& family);
    int32_t AddColor(const std::string& color);

    // The RTF text, written on the first call; ASCII.
    void GetRtf(std::string* out);
    const std::wstring& GetRtfWide();
    YOSBOOL CreateRtfString(YOSString** out);

private:
    void Clear();
    void WriteRtf();
    void WriteFontTable();
    void WriteColorTable();
    void WriteListTable();
    void WriteParagraph(RtfParagraph& paragraph);

    std::vector<RtfParagraph> m_paragraphs;
    bool m_rtfDone = false;
    std::string m_rtf;
    bool m_rtfWideDone = false;
    std::wstring m_rtfWide;
    std::map<std::string, int32_t> m_fonts;
    std::map<std::string, int32_t> m_colors;
};

// The RTF text of one attribute, opening and closing; empty for kinds RTF
// runs do not carry.
std::string RtfOpenAttribute(RtfDocument* document, const PangoAttribute* attribute);
std::string RtfCloseAttribute(const PangoAttribute* attribute);
std::string RtfListLevel(int format, const std::string& levelText, const std::string& levelNumbers, int font);

// Plain text with one font, size, colour (0xRRGGBB in the low 24 bits),
// style (bold 1, italic 2, underline 4, strikethrough 8) and alignment (16
// centre, 32 right, else left) as paragraph markup, one par element a line.
std::string PlainTextToMarkup(const std::string& text, const std::string& family, float size, uint32_t color,
                              uint32_t style, int32_t alignment);

// Wide RTF text as the paragraph markup the reader makes of it; text that
// does not begin with "{\rtf" as it is.
YOSBOOL RtfToMarkup(const wchar_t* text, YOSString** out);
YOSBOOL MarkupToRtf(const wchar_t* markup, YOSString** out);
