/*
 * Produces RTF fragments as strings for the caller to join. AddFont and AddColor hand out the
 * indexes that GetTextRun writes, and the two table methods later list the same entries in the
 * same order, so the indexes match. The bullet counter is the only other state, carried from one
 * GetParagraphStart to the next.
 */
#include "YOSRTFWriter.h"

#include <string>

#include "RtfEscape.h"

namespace
{
const wchar_t kLineEnd[] = L"\r\n";

std::wstring Wide(const YDKString& text)
{
    return std::wstring(text.GetBuffer(), text.GetLength());
}

// Built by concatenation, not Format: a run may be longer than Format takes.
YDKString Wrap(const wchar_t* open, const YDKString& text, const wchar_t* close)
{
    return YDKString((open + Wide(text) + close).c_str());
}

// Widens byte by byte, which is right only for 7-bit text such as escaped font names.
std::wstring Ascii(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}
} // namespace

YDKString YOSRTFWriter::GetDocumentStart() const
{
    return YDKString((std::wstring(L"{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033") + kLineEnd).c_str());
}

YDKString YOSRTFWriter::GetDocumentEnd() const
{
    // Closes the group that GetDocumentStart opened.
    return YDKString(L"}");
}

YDKString YOSRTFWriter::GetParagraphStart(const YDKString& alignment, const YDKString& justify,
                                          const YDKString& listStyle)
{
    std::wstring out;
    if (listStyle == L"bullet1")
    {
        ++m_bulletCount;
        // The first bullet of a run carries the full definition; later ones repeat only the bullet
        // text and omit \pard, which would reset the paragraph's formatting.
        if (m_bulletCount == 1)
            out = L"\\viewkind4\\uc1\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}";
        else if (m_bulletCount > 1)
            out = L"{\\pntext\\f1\\'B7\\tab}";
        else
            out = L"\\viewkind4\\uc1\\pard";
    }
    else
    {
        m_bulletCount = 0;
        out = L"\\viewkind4\\uc1\\pard";
    }
    // Justify wins over alignment. The words are compared exactly, so "Right" or an empty value
    // adds no alignment.
    if (justify == L"true")
        out += L"\\qj";
    else if (alignment == L"right")
        out += L"\\qr";
    else if (alignment == L"center")
        out += L"\\qc";
    else if (alignment == L"left")
        out += L"\\ql";
    // The space ends the last control word, so the text that follows is not read as part of it.
    out += L' ';
    return YDKString(out.c_str());
}

YDKString YOSRTFWriter::GetParagraphEnd() const
{
    return YDKString(L"\\par ");
}

YDKString YOSRTFWriter::GetBoldRun(const YDKString& text) const
{
    // The closing word turns off bold alone, so runs can nest: bold around italic x gives "\b \i
    // x\i0 \b0 ".
    return Wrap(L"\\b ", text, L"\\b0 ");
}

YDKString YOSRTFWriter::GetItalicRun(const YDKString& text) const
{
    return Wrap(L"\\i ", text, L"\\i0 ");
}

YDKString YOSRTFWriter::GetUnderlineRun(const YDKString& text) const
{
    return Wrap(L"\\ul ", text, L"\\ul0 ");
}

YDKString YOSRTFWriter::GetStrikeRun(const YDKString& text) const
{
    return Wrap(L"\\strike ", text, L"\\strike0 ");
}

YDKString YOSRTFWriter::GetSubscriptRun(const YDKString& text) const
{
    return Wrap(L"\\sub ", text, L"\\nosupersub ");
}

YDKString YOSRTFWriter::GetSuperscriptRun(const YDKString& text) const
{
    return Wrap(L"\\super ", text, L"\\nosupersub ");
}

// Takes the indexes from AddColor and AddFont unchecked: 1, 0, 24 and "Hello" give "\cf1\f0\fs24
// Hello" and a line end, which RTF readers ignore.
YDKString YOSRTFWriter::GetTextRun(int32_t color, int32_t font, int32_t size, const YDKString& text) const
{
    const std::wstring open = L"\\cf" + std::to_wstring(color) + L"\\f" + std::to_wstring(font) + L"\\fs" +
                              std::to_wstring(size) + L" ";
    return Wrap(open.c_str(), text, kLineEnd);
}

int32_t YOSRTFWriter::AddFont(const YDKString& name)
{
    for (size_t i = 0; i < m_fonts.size(); ++i)
    {
        if (m_fonts[i] == name)
            return static_cast<int32_t>(i);
    }
    m_fonts.push_back(name);
    return static_cast<int32_t>(m_fonts.size() - 1);
}

int32_t YOSRTFWriter::AddColor(uint32_t color)
{
    for (size_t i = 0; i < m_colors.size(); ++i)
    {
        // One is added because entry 0 is the automatic colour, the lone ";" that opens the colour
        // table.
        if (m_colors[i] == color)
            return static_cast<int32_t>(i + 1);
    }
    m_colors.push_back(color);
    return static_cast<int32_t>(m_colors.size());
}

YDKString YOSRTFWriter::GetColorEntry(uint32_t color) const
{
    // The top byte is dropped: 0xFF102030 gives red 16, green 32, blue 48.
    const std::wstring entry = L"\\red" + std::to_wstring((color >> 16) & 0xFF) + L"\\green" +
                               std::to_wstring((color >> 8) & 0xFF) + L"\\blue" + std::to_wstring(color & 0xFF) +
                               L";";
    return YDKString(entry.c_str());
}

YDKString YOSRTFWriter::GetFontTable() const
{
    std::wstring table = L"{\\fonttbl";
    for (size_t i = 0; i < m_fonts.size(); ++i)
    {
        // A ";", "}" or "\" in a name would end the entry or the table.
        table += L"{\\f" + std::to_wstring(i) + L"\\fdecor\\fprq11\\fcharset0 " + Ascii(RtfEscapeWide(m_fonts[i], true)) +
                 L";}";
    }
    table += L"}";
    table += kLineEnd;
    return YDKString(table.c_str());
}

YDKString YOSRTFWriter::GetColorTable() const
{
    std::wstring table = L"{\\colortbl ;";
    for (uint32_t color : m_colors)
        table += Wide(GetColorEntry(color));
    table += L"}";
    table += kLineEnd;
    return YDKString(table.c_str());
}
