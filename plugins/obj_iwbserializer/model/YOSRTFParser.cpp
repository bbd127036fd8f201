/*
 * Turns RTF into runs of evenly formatted text and collects the colour and font tables they refer
 * to. The core pulls characters through an adapter from the parser that owns it, whose derived
 * class supplies the input. The main loop tracks groups and hands control words to a table lookup,
 * which changes the current properties; text gathers in a buffer that becomes a run when the
 * formatting changes or a paragraph ends. Bytes and half surrogate pairs wait separately and are
 * flushed before state they depend on changes. After Parse, CloseRun must be called to deliver the
 * last run.
 */
#include "YOSRTFParser.h"

#include <cstring>
#include <memory>
#include <unordered_map>

#include "RtfCodePages.h"

namespace
{
// Decides what ControlWord does with an entry: set a property, skip the group, add one character
// or run code of its own.
enum class Kind : uint8_t
{
    Property,
    Destination,
    Character,
    Special,
};

// The target that ApplyProperty writes. Several words may share one and differ only in their
// default, as the four alignment words do.
enum class Field : uint8_t
{
    None,
    Bold,
    Underline,
    Font,
    FontSize,
    List,
    Strike,
    Sub,
    Super,
    Script,
    Italic,
    Color,
    Pard,
    LeftIndent,
    RightIndent,
    FirstIndent,
    Columns,
    BreakKind,
    PageNumberX,
    PageNumberY,
    PageNumberFormat,
    Alignment,
    PaperWidth,
    PaperHeight,
    MarginLeft,
    MarginRight,
    MarginTop,
    MarginBottom,
    FirstPage,
    FacingPages,
    Landscape,
};

// None is also what the entries of the other kinds hold, so ControlWord can test this member
// before it looks at the kind.
enum class Special : uint8_t
{
    None,
    Par,
    SkipGroup,
    Bin,
    Star,
    Hex,
    ColorTable,
    FontTable,
    Unicode,
    UnicodeSkip,
    CodePage,
};

// dflt is the value for a word without a number. With always set it wins over a number too: "\\b0"
// stores 0, but "\\qc5" still stores 2.
struct Word
{
    const char* word;
    Kind kind;
    Field field;
    int32_t dflt;
    bool always;
    int32_t character;
    Special special;
};

// This builder and the three after it give neutral values to the members their kind does not use.
constexpr Word P(const char* w, Field f, int32_t d, bool always)
{
    return {w, Kind::Property, f, d, always, 0, Special::None};
}
constexpr Word D(const char* w)
{
    return {w, Kind::Destination, Field::None, 0, false, 0, Special::None};
}
constexpr Word C(const char* w, int32_t ch)
{
    return {w, Kind::Character, Field::None, 0, false, ch, Special::None};
}
constexpr Word S(const char* w, Special s)
{
    return {w, Kind::Special, Field::None, 0, false, 0, s};
}

// "u", "uc" and "ansicpg" carry the text's characters; the rest is the
// reader's classic table.
const Word kWords[] = {
    P("b", Field::Bold, 1, false),
    P("ul", Field::Underline, 1, false),
    P("ulnone", Field::Underline, 0, true),
    P("f", Field::Font, 0, false),
    P("fs", Field::FontSize, 36, false),
    P("pn", Field::List, 1, true),
    P("strike", Field::Strike, 1, false),
    P("sub", Field::Sub, 1, false),
    P("super", Field::Super, 1, false),
    P("nosupersub", Field::Script, 0, false),
    P("i", Field::Italic, 1, false),
    P("cf", Field::Color, 1, false),
    P("pard", Field::Pard, 1, false),
    P("li", Field::LeftIndent, 0, false),
    P("ri", Field::RightIndent, 0, false),
    P("fi", Field::FirstIndent, 0, false),
    P("cols", Field::Columns, 1, false),
    P("sbknone", Field::BreakKind, 0, true),
    P("sbkcol", Field::BreakKind, 1, true),
    P("sbkeven", Field::BreakKind, 2, true),
    P("sbkodd", Field::BreakKind, 3, true),
    P("sbkpage", Field::BreakKind, 4, true),
    P("pgnx", Field::PageNumberX, 0, false),
    P("pgny", Field::PageNumberY, 0, false),
    P("pgndec", Field::PageNumberFormat, 0, true),
    P("pgnucrm", Field::PageNumberFormat, 1, true),
    P("pgnlcrm", Field::PageNumberFormat, 2, true),
    P("pgnucltr", Field::PageNumberFormat, 3, true),
    P("pgnlcltr", Field::PageNumberFormat, 4, true),
    P("ql", Field::Alignment, 0, true),
    P("qr", Field::Alignment, 1, true),
    P("qc", Field::Alignment, 2, true),
    P("qj", Field::Alignment, 3, true),
    P("paperw", Field::PaperWidth, 12240, false),
    P("paperh", Field::PaperHeight, 15480, false),
    P("margl", Field::MarginLeft, 1800, false),
    P("margr", Field::MarginRight, 1800, false),
    P("margt", Field::MarginTop, 1440, false),
    P("margb", Field::MarginBottom, 1440, false),
    P("pgnstart", Field::FirstPage, 1, true),
    P("facingp", Field::FacingPages, 1, true),
    P("landscape", Field::Landscape, 1, true),
    S("par", Special::Par),
    C("tab", 9),
    C("ldblquote", 0x201C),
    C("rdblquote", 0x201D),
    C("{", '{'),
    C("}", '}'),
    C("\\", '\\'),
    S("pntext", Special::SkipGroup),
    S("bin", Special::Bin),
    S("*", Special::Star),
    S("'", Special::Hex),
    S("colortbl", Special::ColorTable),
    S("fonttbl", Special::FontTable),
    D("sqformat"),
    D("spriority"),
    D("pntxta"),
    D("pntxtb"),
    D("author"),
    D("buptim"),
    D("comment"),
    D("creatim"),
    D("doccomm"),
    D("fcharset"),
    D("footer"),
    D("footerf"),
    D("footerl"),
    D("footerr"),
    D("footnote"),
    D("ftncn"),
    D("ftnsep"),
    D("ftnsepc"),
    D("header"),
    D("headerf"),
    D("headerl"),
    D("headerr"),
    D("info"),
    D("keywords"),
    D("operator"),
    D("pict"),
    D("printim"),
    D("private1"),
    D("revtim"),
    D("rxe"),
    D("stylesheet"),
    D("subject"),
    D("tc"),
    D("title"),
    D("txe"),
    D("xe"),
    S("u", Special::Unicode),
    S("uc", Special::UnicodeSkip),
    S("ansicpg", Special::CodePage),
    // The list form of word processors and the graphics plug-in: "ls" marks
    // the paragraph a list item, a "listtext" group holds only its bullet.
    P("ls", Field::List, 1, true),
    S("listtext", Special::SkipGroup),
};

// The first-letter test spares most of the string comparisons. Words are case-sensitive, and the
// first matching row wins; null means unknown.
const Word* FindWord(const char* word)
{
    for (const Word& entry : kWords)
    {
        if (entry.word[0] == word[0] && std::strcmp(entry.word, word) == 0)
            return &entry;
    }
    return nullptr;
}

bool IsLetter(int32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool RTFIsDigit(int32_t c)
{
    return c >= '0' && c <= '9';
}

int32_t RTFHexValue(int32_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int32_t ClampInt32(int64_t v)
{
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

// A character a text may hold: NUL, surrogates and values beyond Unicode
// stand for U+FFFD.
int32_t Sanitize(int32_t c)
{
    if (c <= 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0xFFFD;
    return c;
}

// Bytes of a code page as characters, through the shared converter, whose
// UTF-8 is decoded here so that the reader needs no system service.
void DecodeBytes(const std::string& bytes, int32_t codePage, std::wstring& out)
{
    // The whole byte sequence is converted in one go, since one character of a code page may take
    // several bytes.
    std::string utf8 = ConvertCodePageText(bytes, CodePageToCharset(codePage));
    size_t i = 0;
    while (i < utf8.size())
    {
        unsigned char lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte tells how many continuation bytes follow; -1 marks a continuation byte in
        // lead position. E2 82 AC has two: 0x02 grows to 0x82 and then to 0x20AC.
        int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
        int32_t c = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
        ++i;
        for (int k = 0; k < extra; ++k, ++i)
        {
            // A broken sequence yields one U+FFFD. The byte that broke it is not consumed and is
            // read next as a lead byte.
            if (i >= utf8.size() || (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80)
            {
                extra = -1;
                break;
            }
            c = (c << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
        }
        out.push_back(static_cast<wchar_t>(extra < 0 ? 0xFFFD : Sanitize(c)));
    }
}

// What a closing brace brings back. The list state is not part of it, so a "pn" group still marks
// the text after it; "\\pard" or another list word changes that state.
struct SavedState
{
    YOS_RTF_CHAR_PROPS chars;
    YOS_RTF_PARA_PROPS para;
    YOS_RTF_SECTION_PROPS section;
    YOS_RTF_DOC_PROPS doc;
    int32_t unicodeSkip;
};
} // namespace

// The reader's state and algorithm; the parser only supplies characters.
class YOSRTFReaderCore
{
public:
    // Virtual because the parser deletes its core through this base type.
    virtual ~YOSRTFReaderCore() = default;
    // False means the end of the input.
    virtual bool Read(int32_t* c) = 0;
    // Gives one character back; the next Read has to deliver it again.
    virtual void Unread(int32_t c) = 0;

    int32_t Parse();
    // Turns the waiting text into a run; does nothing when there is none, so calling it twice adds
    // no second run.
    void CloseRun();

    std::vector<YOS_RTF_RUN> runs;
    std::vector<YOS_RTF_COLOR> colors;
    std::vector<YOS_RTF_FONT> fonts;
    YOS_RTF_CHAR_PROPS chars{};
    YOS_RTF_PARA_PROPS para{};
    YOS_RTF_SECTION_PROPS section{};
    YOS_RTF_DOC_PROPS doc{};

private:
    // What the main loop does with the next character: interpret it, drop it as counted raw data,
    // or leave it to a table reader.
    enum Input
    {
        kNormal = 0,
        kRaw = 1,
        kColorTable = 3,
        kFontTable = 4,
    };

    int32_t ControlWord();
    void ApplyProperty(const Word& entry, bool hasParam, int32_t param);
    void ReadColorTable();
    void ReadFontTable();
    // Skips the group in force with every group nested in it.
    void SkipGroup();
    void ReadFontEntry();
    void ReadFontName(YOS_RTF_FONT& font);
    void ReadHex();
    void Unicode(int32_t param);
    void AddChar(int32_t c);
    void AddText(int32_t c);
    void Flush();
    void FlushBytes();
    void Paragraph();
    YOS_RTF_RUN BuildRun() const;
    int32_t CodePage() const;
    const YOS_RTF_FONT* FindFont(int32_t number) const
    {
        auto found = m_fontIndex.find(number);
        return found != m_fontIndex.end() ? &fonts[found->second] : nullptr;
    }
    // Replacement characters after \u are dropped; true when c was one.
    bool SkipReplacement();

    // One entry for each open group; its size is the group depth.
    std::vector<SavedState> m_stack;
    // Font number to its last entry, so that runs find fonts in constant time.
    std::unordered_map<int32_t, size_t> m_fontIndex;
    // Set together with m_skipLevel, but cleared at the next closing brace, while the level holds
    // until the skipped group itself ends.
    bool m_skipDestination = false;
    // One more than the group depth of a destination being skipped with
    // everything nested in it (0: none): list tables, style sheets and
    // bullet texts hold groups of their own.
    size_t m_skipLevel = 0;
    int32_t m_input = kNormal;
    // Set by "\\*": should the next word be unknown, its group is skipped instead of being read as
    // text.
    bool m_pendingDestination = false;
    int64_t m_rawCount = 0;
    int32_t m_list = 0;
    // The formatting of the characters in m_text, while chars is that of the next character.
    // AddText compares the two to find where a run ends.
    YOS_RTF_CHAR_PROPS m_runChars{};
    int32_t m_runList = 0;
    // The paragraph's alignment at the run's last character: a group that
    // closes before the run does must not take the paragraph's alignment away.
    uint8_t m_runAlignment = 0;
    std::wstring m_text;
    int32_t m_unicodeSkip = 1;
    // How many of them are still to be dropped; any brace resets it, so a replacement does not
    // reach across a group's edge.
    int32_t m_skipLeft = 0;
    int32_t m_docCodePage = 1252;
    // Bytes of "\\'" escapes, kept until something other than a further escape arrives, so that
    // multi-byte characters are decoded whole.
    std::string m_bytes;
    // The first half of a surrogate pair waiting for its second; 0 when there is none.
    int32_t m_highSurrogate = 0;
};

// Runs read before an error stay in place. Input that ends inside a group returns
// YOS_RTF_OPEN_GROUP, but its text has been taken over as well.
int32_t YOSRTFReaderCore::Parse()
{
    int32_t c = 0;
    for (;;)
    {
        if (!Read(&c))
        {
            Flush();
            m_input = kNormal;
            return m_stack.empty() ? YOS_RTF_OK : YOS_RTF_OPEN_GROUP;
        }
        switch (m_input)
        {
        case kFontTable:
            // The character goes back so that the table reader sees its table from the start, even
            // if that is just a closing brace. The reader in turn leaves the table's closing brace
            // to this loop, which pops the group.
            Unread(c);
            ReadFontTable();
            m_input = kNormal;
            continue;
        case kColorTable:
            Unread(c);
            ReadColorTable();
            m_input = kNormal;
            continue;
        case kRaw:
            // "\\bin3" drops exactly three characters, and braces among them do not count as
            // groups.
            if (--m_rawCount <= 0)
                m_input = kNormal;
            continue;
        default:
            break;
        }
        if (c == '{')
        {
            // Waiting bytes are decoded with the font in force, so they must go out before the
            // group changes; the closing brace does the same before it restores the old font.
            Flush();
            // Bounds the memory that nested groups can take.
            if (static_cast<int32_t>(m_stack.size()) >= YOSRTFParser<wchar_t>::kMaxGroupDepth)
                return YOS_RTF_OPEN_GROUP;
            m_stack.push_back({chars, para, section, doc, m_unicodeSkip});
            m_input = kNormal;
            m_skipLeft = 0;
        }
        else if (c == '}')
        {
            Flush();
            if (m_stack.empty())
                return YOS_RTF_UNBALANCED_CLOSE;
            const SavedState& saved = m_stack.back();
            chars = saved.chars;
            para = saved.para;
            section = saved.section;
            doc = saved.doc;
            m_unicodeSkip = saved.unicodeSkip;
            m_stack.pop_back();
            // The level is the depth at the skipping word plus one. Started at depth 2 it is 3:
            // closing an inner group returns to depth 2 and 3 > 3 fails, while closing the group
            // itself returns to 1 and 3 > 2 ends the skipping.
            if (m_skipLevel > m_stack.size() + 1)
                m_skipLevel = 0;
            m_skipDestination = false;
            m_input = kNormal;
            m_skipLeft = 0;
        }
        else if (c == '\\')
        {
            int32_t result = ControlWord();
            if (result != YOS_RTF_OK)
            {
                Flush();
                return result;
            }
        }
        else if (c == '\r' || c == '\n')
        {
            // Line breaks in the source are no text; paragraphs come from "\\par".
            continue;
        }
        else if (!SkipReplacement())
        {
            AddChar(c);
        }
    }
}

bool YOSRTFReaderCore::SkipReplacement()
{
    if (m_skipLeft <= 0)
        return false;
    --m_skipLeft;
    return true;
}

// Reads a word, its optional signed number and the delimiter, then acts on the table entry. Any
// result other than YOS_RTF_OK ends the parse.
int32_t YOSRTFReaderCore::ControlWord()
{
    int32_t c = 0;
    if (!Read(&c))
        return YOS_RTF_END_AFTER_BACKSLASH;
    char word[32];
    bool hasParam = false;
    int32_t param = 0;
    if (IsLetter(c))
    {
        size_t length = 0;
        while (IsLetter(c))
        {
            // Keeps the word and its terminating zero within the array.
            if (length >= 29)
                return YOS_RTF_WORD_TOO_LONG;
            word[length++] = static_cast<char>(c);
            if (!Read(&c))
                return YOS_RTF_WORD_TOO_LONG;
        }
        word[length] = 0;
        bool negative = false;
        if (c == '-')
        {
            negative = true;
            if (!Read(&c))
                return YOS_RTF_END_AFTER_BACKSLASH;
        }
        int64_t value = 0;
        int digits = 0;
        while (RTFIsDigit(c))
        {
            if (digits >= 19)
                return YOS_RTF_NUMBER_TOO_LONG;
            ++digits;
            // The value stops growing past the 32-bit limit and is clamped below, so a long number
            // cannot overflow.
            if (value <= INT32_MAX)
                value = value * 10 + (c - '0');
            if (!Read(&c))
                return YOS_RTF_NUMBER_TOO_LONG;
        }
        if (digits > 0)
        {
            hasParam = true;
            param = ClampInt32(negative ? -value : value);
        }
        // One blank after a word belongs to it and vanishes; any other character is given back and
        // read as text or syntax.
        if (c != ' ')
            Unread(c);
    }
    else
    {
        // A control symbol is a single character such as "\\{"; it takes no number, and a blank
        // after it is text.
        word[0] = static_cast<char>(c);
        word[1] = 0;
        // Narrowing could otherwise produce a symbol that is in the table: U+012A would become
        // "*".
        if (c > 0x7F)
            word[0] = 1; // matches no entry
    }

    const Word* entry = FindWord(word);
    if (!entry)
    {
        // An unknown word is ignored and the text after it still counts, unless "\\*" stood before
        // it.
        Flush();
        if (m_pendingDestination)
            SkipGroup();
        m_pendingDestination = false;
        return YOS_RTF_OK;
    }
    // In a skipped group only words that consume what follows still run. Raw data after "\\bin"
    // may hold braces that would upset the group count.
    if (m_skipLevel > 0 && entry->special != Special::Hex && entry->special != Special::Bin)
        return YOS_RTF_OK;
    if (entry->special == Special::Hex)
    {
        // A replacement of \u may be a byte escape.
        bool skipped = SkipReplacement();
        // The escape is read in any case so that its digits do not turn into text; the byte is
        // then taken off again when it was a replacement or stands in a skipped part. Nothing is
        // flushed here, so neighbouring escapes collect into one sequence.
        size_t before = m_bytes.size();
        ReadHex();
        if (skipped || m_skipDestination || m_skipLevel > 0)
            m_bytes.resize(before);
        return YOS_RTF_OK;
    }
    if (entry->special == Special::Unicode)
    {
        // Only the bytes are flushed: a waiting high surrogate must survive so that this word can
        // complete the pair.
        FlushBytes();
        if (hasParam && !m_skipDestination)
            Unicode(param);
        // Set even when no character was added, because the replacements in the text are there all
        // the same.
        m_skipLeft = m_unicodeSkip;
        return YOS_RTF_OK;
    }
    // The words from here on may change the font or the code page, so waiting bytes are decoded
    // under the old ones first.
    Flush();
    if (entry->special == Special::UnicodeSkip)
    {
        m_unicodeSkip = hasParam && param > 0 ? param : (hasParam ? 0 : 1);
        return YOS_RTF_OK;
    }
    if (entry->special == Special::CodePage)
    {
        if (hasParam && param > 0)
            m_docCodePage = param;
        return YOS_RTF_OK;
    }

    // Reaching this point means the word is known, which cancels a preceding "\\*": the group in
    // "{\\*\\pn ...}" is read, not skipped.
    m_skipDestination = false;
    m_pendingDestination = false;
    switch (entry->kind)
    {
    case Kind::Property:
        ApplyProperty(*entry, hasParam, param);
        break;
    case Kind::Destination:
        SkipGroup();
        break;
    case Kind::Character:
        if (!SkipReplacement())
            AddText(entry->character);
        break;
    case Kind::Special:
        switch (entry->special)
        {
        case Special::Par:
            Paragraph();
            break;
        case Special::SkipGroup:
            SkipGroup();
            break;
        case Special::Bin:
            // Without a positive count there is no raw data, and reading goes on normally.
            if (hasParam && param > 0)
            {
                m_input = kRaw;
                m_rawCount = param;
            }
            break;
        case Special::Star:
            m_pendingDestination = true;
            break;
        case Special::ColorTable:
            m_input = kColorTable;
            break;
        case Special::FontTable:
            m_input = kFontTable;
            break;
        default:
            return YOS_RTF_BAD_TABLE_ENTRY;
        }
        break;
    }
    return YOS_RTF_OK;
}

void YOSRTFReaderCore::ApplyProperty(const Word& entry, bool hasParam, int32_t param)
{
    // The number counts only where the entry allows it; "\\fs" alone gives 36, "\\fs48" gives 48.
    int32_t value = (entry.always || !hasParam) ? entry.dflt : param;
    uint8_t byte = static_cast<uint8_t>(value & 0xFF);
    switch (entry.field)
    {
    case Field::Bold: chars.bold = byte; break;
    case Field::Underline: chars.underline = byte; break;
    case Field::Font: chars.font = value; break;
    case Field::FontSize: chars.size = value; break;
    case Field::List: m_list = value; break;
    case Field::Strike: chars.strike = byte; break;
    // Subscript and superscript are bits 0 and 1 of one field, which "\\nosupersub" sets to 0 as a
    // whole.
    case Field::Sub: chars.script |= 1; break;
    case Field::Super: chars.script |= 2; break;
    case Field::Script: chars.script = value; break;
    case Field::Italic: chars.italic = byte; break;
    case Field::Color: chars.color = value; break;
    // Resets the paragraph's properties and the list state; character formatting stays in force.
    case Field::Pard:
        para = YOS_RTF_PARA_PROPS{};
        m_list = 0;
        break;
    case Field::LeftIndent: para.leftIndent = value; break;
    case Field::RightIndent: para.rightIndent = value; break;
    case Field::FirstIndent: para.firstIndent = value; break;
    case Field::Columns: section.columns = value; break;
    case Field::BreakKind: section.breakKind = byte; break;
    case Field::PageNumberX: section.pageNumberX = value; break;
    case Field::PageNumberY: section.pageNumberY = value; break;
    case Field::PageNumberFormat: section.pageNumberFormat = byte; break;
    case Field::Alignment: para.alignment = byte; break;
    case Field::PaperWidth: doc.paperWidth = value; break;
    case Field::PaperHeight: doc.paperHeight = value; break;
    case Field::MarginLeft: doc.marginLeft = value; break;
    case Field::MarginRight: doc.marginRight = value; break;
    case Field::MarginTop: doc.marginTop = value; break;
    case Field::MarginBottom: doc.marginBottom = value; break;
    case Field::FirstPage: doc.firstPage = value; break;
    case Field::FacingPages: doc.facingPages = byte; break;
    case Field::Landscape: doc.landscape = byte; break;
    case Field::None: break;
    }
}

// "\\'e9" appends the byte 0xE9. A single digit is accepted, and with none nothing is appended.
void YOSRTFReaderCore::ReadHex()
{
    int32_t value = 0;
    int digits = 0;
    int32_t c = 0;
    while (digits < 2 && Read(&c))
    {
        int32_t h = RTFHexValue(c);
        if (h < 0)
        {
            // Not part of the escape: it keeps its meaning (a brace stays a brace).
            Unread(c);
            break;
        }
        value = value * 16 + h;
        ++digits;
    }
    if (digits > 0)
        m_bytes.push_back(static_cast<char>(value));
}

void YOSRTFReaderCore::Unicode(int32_t param)
{
    // RTF writes units above 32767 as negative 16-bit numbers: -3913 stands for 61623.
    int32_t unit = param < 0 ? param + 65536 : param;
    if (unit < 0 || unit > 0xFFFF)
    {
        Flush();
        AddText(0xFFFD);
        return;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF && m_highSurrogate)
    {
        int32_t c = 0x10000 + ((m_highSurrogate - 0xD800) << 10) + (unit - 0xDC00);
        m_highSurrogate = 0;
        AddText(c);
        return;
    }
    // Turns a high surrogate that found no partner into U+FFFD ahead of the new unit. A lone low
    // surrogate gets the same from Sanitize.
    Flush();
    if (unit >= 0xD800 && unit <= 0xDBFF)
        m_highSurrogate = unit;
    else
        AddText(Sanitize(unit));
}

// The current font's character set decides how bytes are read; a font number missing from the
// table leaves the document's code page.
int32_t YOSRTFReaderCore::CodePage() const
{
    int32_t codePage = m_docCodePage;
    const YOS_RTF_FONT* match = FindFont(chars.font);
    if (match)
        codePage = CharsetToCodePage(match->charset, codePage);
    return codePage;
}

void YOSRTFReaderCore::FlushBytes()
{
    if (m_bytes.empty())
        return;
    std::wstring decoded;
    DecodeBytes(m_bytes, CodePage(), decoded);
    // Must come before the loop: AddText may close a run, which flushes again and would decode the
    // same bytes a second time.
    m_bytes.clear();
    for (wchar_t c : decoded)
        AddText(static_cast<int32_t>(c));
}

void YOSRTFReaderCore::Flush()
{
    FlushBytes();
    if (m_highSurrogate)
    {
        // Cleared before AddText for the same reason, since that call can lead back here.
        m_highSurrogate = 0;
        AddText(0xFFFD);
    }
}

void YOSRTFReaderCore::SkipGroup()
{
    m_skipDestination = true;
    // Only the outermost skip sets the level, so a nested one cannot end the skipping early.
    if (m_skipLevel == 0)
        m_skipLevel = m_stack.size() + 1;
}

void YOSRTFReaderCore::AddChar(int32_t c)
{
    if (m_skipDestination || m_skipLevel > 0)
        return;
    // What waits was written before c and must go into the text before it.
    Flush();
    AddText(Sanitize(c));
}

void YOSRTFReaderCore::AddText(int32_t c)
{
    if (m_skipDestination || m_skipLevel > 0)
        return;
    // Switches are compared as on or off, so "\\b1" and "\\b2" do not split a run; colour, font
    // and size are compared by value.
    bool differs = (chars.strike != 0) != (m_runChars.strike != 0) || (chars.bold != 0) != (m_runChars.bold != 0) ||
                   (chars.underline != 0) != (m_runChars.underline != 0) ||
                   (chars.italic != 0) != (m_runChars.italic != 0) ||
                   (chars.script & 1) != (m_runChars.script & 1) || (chars.script & 2) != (m_runChars.script & 2) ||
                   chars.color != m_runChars.color || chars.font != m_runChars.font ||
                   chars.size != m_runChars.size || m_list != m_runList;
    if (differs)
    {
        // The old run is built from m_runChars, so it must be closed before they are replaced. At
        // the first character the text is empty and no run results.
        CloseRun();
        m_runChars = chars;
        m_runList = m_list;
    }
    m_text.push_back(static_cast<wchar_t>(c));
    // Alignment is not among the things that split a run; the last character's value applies to
    // the whole run.
    m_runAlignment = para.alignment;
}

YOS_RTF_RUN YOSRTFReaderCore::BuildRun() const
{
    YOS_RTF_RUN run;
    run.listItem = m_runList > 0 ? 1 : 0;
    run.alignment = m_runAlignment;
    run.bold = m_runChars.bold ? 1 : 0;
    run.italic = m_runChars.italic ? 1 : 0;
    run.underline = m_runChars.underline ? 1 : 0;
    // A font number without a table entry leaves the family at the run's default.
    if (m_runChars.font >= 0)
    {
        if (const YOS_RTF_FONT* font = FindFont(m_runChars.font))
            run.fontFamily = YDKString(font->name);
    }
    // An index outside the table leaves the default colour. Index 0 is the table's first entry.
    if (m_runChars.color >= 0 && static_cast<size_t>(m_runChars.color) < colors.size())
    {
        const YOS_RTF_COLOR& color = colors[static_cast<size_t>(m_runChars.color)];
        run.red = color.red;
        run.green = color.green;
        run.blue = color.blue;
        run.alpha = color.alpha;
    }
    // "\\fs" counts half points: 36 is 18 points and comes out as 24.
    run.fontSize = static_cast<float>(static_cast<long double>(m_runChars.size) * 0.5L * 4.0L / 3.0L);
    return run;
}

void YOSRTFReaderCore::CloseRun()
{
    Flush();
    if (m_text.empty())
        return;
    YOS_RTF_RUN run = BuildRun();
    run.text = YDKString(m_text.c_str());
    runs.push_back(std::move(run));
    m_text.clear();
}

// Ends the waiting text and adds a separate end marker, so an empty paragraph leaves a run too.
void YOSRTFReaderCore::Paragraph()
{
    CloseRun();
    // The marker takes the formatting and list state in force at "\\par", not those of the text
    // just closed.
    m_runChars = chars;
    m_runList = m_list;
    YOS_RTF_RUN run = BuildRun();
    run.paragraphEnd = 1;
    // Text runs carry the alignment; on the marker it is cleared.
    run.alignment = 0;
    runs.push_back(std::move(run));
}

void YOSRTFReaderCore::ReadColorTable()
{
    int32_t rgb[3] = {0, 0, 0};
    int32_t c = 0;
    while (Read(&c))
    {
        if (c == ';')
        {
            // A semicolon completes an entry with what has been read: in "\\colortbl;\\red255;"
            // entry 0 is 0, 0, 0 and entry 1 is 255, 0, 0.
            colors.push_back({rgb[0], rgb[1], rgb[2], 255});
            // Components left out of the next entry must count as zero, not carry over.
            rgb[0] = rgb[1] = rgb[2] = 0;
        }
        else if (c == '}')
        {
            // Left for Parse, which needs the brace to close the table's group.
            Unread(c);
            return;
        }
        else if (c == '\\')
        {
            char word[20];
            size_t length = 0;
            bool more = Read(&c);
            while (more && IsLetter(c))
            {
                // Longer words are read to their end but cut, and a cut word matches none of the
                // three names.
                if (length < 19)
                    word[length++] = static_cast<char>(c);
                more = Read(&c);
            }
            word[length] = 0;
            int64_t value = 0;
            while (more && RTFIsDigit(c))
            {
                // Stops growing once above 255, so at most 2559 is reached before the clamp below.
                if (value <= 255)
                    value = value * 10 + (c - '0');
                more = Read(&c);
            }
            if (more)
                Unread(c);
            int32_t component = value > 255 ? 255 : static_cast<int32_t>(value);
            if (std::strcmp(word, "red") == 0)
                rgb[0] = component;
            else if (std::strcmp(word, "green") == 0)
                rgb[1] = component;
            else if (std::strcmp(word, "blue") == 0)
                rgb[2] = component;
            if (!more)
                return;
        }
    }
}

void YOSRTFReaderCore::ReadFontTable()
{
    // The table's own group was opened before the word "fonttbl", hence 1. Entries may stand in
    // groups of their own or directly in the table.
    int32_t depth = 1;
    int32_t c = 0;
    while (Read(&c))
    {
        if (c == '{')
        {
            ++depth;
        }
        else if (c == '}')
        {
            if (--depth == 0)
            {
                Unread(c);
                return;
            }
        }
        else if (c == '\\')
        {
            // ReadFontEntry starts at the backslash. A closing brace that ends an entry is given
            // back and lowers the depth here.
            Unread(c);
            ReadFontEntry();
        }
    }
}

namespace
{
// A word of a font-table entry after its backslash: at most 99 letters and
// 99 digits are kept, the rest is read and dropped.
struct TableWord
{
    std::string word;
    int64_t value = 0;
    bool hasValue = false;
    bool negative = false;
};
} // namespace

// Reads up to the semicolon or closing brace, collecting number, character set and name; other
// words are passed over.
void YOSRTFReaderCore::ReadFontEntry()
{
    YOS_RTF_FONT font{};
    bool named = false;
    int32_t c = 0;
    while (Read(&c))
    {
        if (c == ';' || c == '}')
        {
            // A closing brace also ends the entry, so that an entry without
            // ";" cannot swallow the rest of the table.
            if (c == '}')
                Unread(c);
            break;
        }
        if (c != '\\')
            continue;
        TableWord w;
        bool more = Read(&c);
        while (more && IsLetter(c))
        {
            if (w.word.size() < 99)
                w.word.push_back(static_cast<char>(c));
            more = Read(&c);
        }
        if (more && c == '-' && !w.word.empty())
        {
            w.negative = true;
            more = Read(&c);
        }
        int digits = 0;
        while (more && RTFIsDigit(c))
        {
            if (digits++ < 99 && w.value <= INT32_MAX)
                w.value = w.value * 10 + (c - '0');
            w.hasValue = true;
            more = Read(&c);
        }
        if (!more)
            break;
        // The blank after "fcharset" is used up; any other character is given back so that the
        // loop or the name reader meets it again.
        if (c != ' ' || w.word != "fcharset")
            Unread(c);
        int32_t value = ClampInt32(w.negative ? -w.value : w.value);
        if (w.word == "f")
            font.number = value;
        else if (w.word == "fcharset")
        {
            // Has to be stored first, since ReadFontName decodes the name's bytes by this
            // character set.
            font.charset = value;
            ReadFontName(font);
            named = true;
        }
        if (!named && c == ' ' && !w.word.empty())
        {
            // Entries without "fcharset" ("{\\f0 Arial;}", as the graphics
            // plug-in writes them) are named by the text after a word.
            ReadFontName(font);
            named = true;
        }
    }
    // An entry without a name is dropped, and runs with its number then find no font.
    if (named && font.name[0] != 0)
    {
        // The last entry of a number wins.
        m_fontIndex[font.number] = fonts.size();
        // The index above was taken before this append and so points at the new entry.
        fonts.push_back(font);
    }
}

void YOSRTFReaderCore::ReadFontName(YOS_RTF_FONT& font)
{
    std::wstring name;
    std::string bytes;
    int32_t codePage = CharsetToCodePage(font.charset, m_docCodePage);
    int32_t high = 0;
    // Bytes come first, then a high surrogate without a partner as U+FFFD; called before a
    // character is added so that the order of the text holds.
    auto flush = [&]() {
        if (!bytes.empty())
            DecodeBytes(bytes, codePage, name);
        bytes.clear();
        if (high)
            name.push_back(0xFFFD);
        high = 0;
    };
    int32_t c = 0;
    bool started = false;
    while (Read(&c))
    {
        if (c == ';' || c == '}')
        {
            Unread(c);
            break;
        }
        if (c == '{')
        {
            // A nested group ({\*\panose ...}, {\*\falt ...}) is no part of the name.
            int32_t depth = 1;
            while (depth > 0 && Read(&c))
            {
                if (c == '{')
                    ++depth;
                else if (c == '}')
                    --depth;
                else if (c == '\\')
                    Read(&c); // an escaped brace does not count
            }
            continue;
        }
        if (c == '\\')
        {
            if (!Read(&c))
                break;
            if (c == '\'')
            {
                int32_t value = 0;
                int digits = 0;
                while (digits < 2 && Read(&c))
                {
                    int32_t h = RTFHexValue(c);
                    if (h < 0)
                    {
                        Unread(c);
                        break;
                    }
                    value = value * 16 + h;
                    ++digits;
                }
                if (digits > 0)
                    bytes.push_back(static_cast<char>(value));
                started = true;
                continue;
            }
            // A control symbol other than the byte escape adds nothing to the name.
            if (!IsLetter(c))
                continue;
            std::string word;
            while (IsLetter(c))
            {
                if (word.size() < 99)
                    word.push_back(static_cast<char>(c));
                if (!Read(&c))
                    break;
            }
            bool negative = c == '-';
            if (negative && !Read(&c))
                break;
            int64_t value = 0;
            bool hasValue = false;
            while (RTFIsDigit(c))
            {
                if (value <= 65536)
                    value = value * 10 + (c - '0');
                hasValue = true;
                if (!Read(&c))
                    break;
            }
            if (c != ' ')
                Unread(c);
            if (word == "u" && hasValue)
            {
                if (!bytes.empty())
                    DecodeBytes(bytes, codePage, name);
                // Only the bytes are written out here, not a waiting high surrogate, which this
                // unit may complete.
                bytes.clear();
                int64_t unit = negative ? 65536 - value : value;
                if (unit >= 0xDC00 && unit <= 0xDFFF && high)
                {
                    name.push_back(static_cast<wchar_t>(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00)));
                    high = 0;
                }
                else
                {
                    flush();
                    if (unit >= 0xD800 && unit <= 0xDBFF)
                        high = static_cast<int32_t>(unit);
                    else
                        name.push_back(static_cast<wchar_t>(Sanitize(static_cast<int32_t>(unit))));
                }
                // One replacement character follows.
                if (Read(&c))
                {
                    // A character of the table's syntax is no replacement and goes back; anything
                    // else is dropped.
                    if (c == ';' || c == '}' || c == '{' || c == '\\')
                        Unread(c);
                }
                started = true;
            }
            continue;
        }
        // Blanks before the name are skipped, those inside it are kept.
        if (!started && (c == ' ' || c == '\r' || c == '\n'))
            continue;
        if (c == '\r' || c == '\n')
            continue;
        flush();
        started = true;
        name.push_back(static_cast<wchar_t>(Sanitize(c)));
    }
    flush();
    // A longer name is cut. The terminating zero goes to index length, so the array must hold one
    // element more than YOS_RTF_FONT_NAME_MAX.
    size_t length = name.size() < YOS_RTF_FONT_NAME_MAX ? name.size() : YOS_RTF_FONT_NAME_MAX;
    std::memcpy(font.name, name.data(), length * sizeof(wchar_t));
    font.name[length] = 0;
}

namespace
{
// Connects the core to the virtual readers of the parser. The pointer is not owned: the parser
// owns the core and deletes it in its destructor.
template <typename CharT>
class CoreFor : public YOSRTFReaderCore
{
public:
    explicit CoreFor(YOSRTFParser<CharT>* owner) : m_owner(owner) {}
    bool Read(int32_t* c) override { return m_owner->ReadChar(c) != 0; }
    void Unread(int32_t c) override { m_owner->UnreadChar(c); }

private:
    YOSRTFParser<CharT>* m_owner;
};
} // namespace

// The core only stores the pointer here. The virtual readers are first called from Parse, when the
// derived object is complete.
template <typename CharT>
YOSRTFParser<CharT>::YOSRTFParser() : m_pCore(new CoreFor<CharT>(this))
{
}

template <typename CharT>
YOSRTFParser<CharT>::~YOSRTFParser()
{
    delete m_pCore;
}

// The base reports the end of input at once, so a parser that does not override it reads an empty
// text.
template <typename CharT>
int32_t YOSRTFParser<CharT>::ReadChar(int32_t*)
{
    return 0;
}

template <typename CharT>
int32_t YOSRTFParser<CharT>::UnreadChar(int32_t)
{
    return 0;
}

template <typename CharT>
int32_t YOSRTFParser<CharT>::Parse()
{
    return m_pCore->Parse();
}

template <typename CharT>
void YOSRTFParser<CharT>::CloseRun()
{
    m_pCore->CloseRun();
}

// The reference points into the core and lasts as long as the parser. Text still waiting is
// missing from it until CloseRun.
template <typename CharT>
const std::vector<YOS_RTF_RUN>& YOSRTFParser<CharT>::GetRuns() const
{
    return m_pCore->runs;
}

template <typename CharT>
const std::vector<YOS_RTF_COLOR>& YOSRTFParser<CharT>::GetColors() const
{
    return m_pCore->colors;
}

template <typename CharT>
const std::vector<YOS_RTF_FONT>& YOSRTFParser<CharT>::GetFonts() const
{
    return m_pCore->fonts;
}

// The properties in force where reading stopped; groups closed by then have already restored
// theirs.
template <typename CharT>
const YOS_RTF_CHAR_PROPS& YOSRTFParser<CharT>::GetCharProps() const
{
    return m_pCore->chars;
}

template <typename CharT>
const YOS_RTF_DOC_PROPS& YOSRTFParser<CharT>::GetDocProps() const
{
    return m_pCore->doc;
}

template <typename CharT>
const YOS_RTF_SECTION_PROPS& YOSRTFParser<CharT>::GetSectionProps() const
{
    return m_pCore->section;
}

template <typename CharT>
const YOS_RTF_PARA_PROPS& YOSRTFParser<CharT>::GetParaProps() const
{
    return m_pCore->para;
}

// The member definitions are in this source file, so every character type in use needs an
// instantiation here.
template class YOSRTFParser<wchar_t>;

// Adds to what is already there, so a text may be supplied in several pieces before Parse.
void YOSBectaRTFParser::AppendText(const wchar_t* text, size_t length)
{
    m_input.reserve(m_input.size() + length);
    for (size_t i = 0; i < length; ++i)
        m_input.push_back(static_cast<int32_t>(text[i]));
}

void YOSBectaRTFParser::AppendText(const YDKString& text)
{
    const wchar_t* buffer = text.GetBuffer();
    if (buffer)
        AppendText(buffer, text.GetLength());
}

int32_t YOSBectaRTFParser::ReadChar(int32_t* ch)
{
    // Characters given back come first, the latest one before the others; only then does the input
    // itself advance.
    if (!m_unread.empty())
    {
        *ch = m_unread.back();
        m_unread.pop_back();
        return 1;
    }
    if (m_next >= m_input.size())
        return 0;
    *ch = m_input[m_next++];
    return 1;
}

int32_t YOSBectaRTFParser::UnreadChar(int32_t ch)
{
    m_unread.push_back(ch);
    return 1;
}

// Replaces *runs even when the parse fails, then holding what was read up to that point; runs must
// not be null.
int32_t YOSReadRTFRuns(const YDKString& rtf, std::vector<YOS_RTF_RUN>* runs)
{
    YOSBectaRTFParser parser;
    parser.AppendText(rtf);
    int32_t result = parser.Parse();
    // Needed after failure as well as success, as the text since the last change of formatting is
    // not yet a run.
    parser.CloseRun();
    *runs = parser.GetRuns();
    return result;
}
