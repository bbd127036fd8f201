// RTF text as paragraph markup: a parse tree of groups, control words,
// control symbols and text; the font, colour and list tables; a pass that
// resolves code pages and escaped characters into UTF-8; and a pass that
// writes one par element per paragraph.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RtfCodePages.h"
#include "RtfCommon.h"

enum RtfTokenKind : int32_t
{
    kTokenWord = 1,
    kTokenSymbol = 2,
    kTokenText = 3,
    kTokenEnd = 4,
    kTokenGroupStart = 5,
    kTokenGroupEnd = 6,
};

struct RtfToken
{
    int32_t kind = kTokenEnd;
    std::string name;
    bool hasParameter = false;
    int32_t parameter = 0;
};

// Reads tokens from RTF bytes; never reads past the end.
class RtfTokenizer
{
public:
    RtfTokenizer(const char* data, size_t size) : m_data(data), m_size(size) {}
    RtfToken Next();
    // Reasons of what was read in part, for the reader's log.
    unsigned Faults() const { return m_faults; }

private:
    int Peek() const { return m_position < m_size ? static_cast<unsigned char>(m_data[m_position]) : -1; }
    int Take() { return m_position < m_size ? static_cast<unsigned char>(m_data[m_position++]) : -1; }
    int TakeSkipping();
    RtfToken ReadControl();
    RtfToken ReadText();

    const char* m_data;
    size_t m_size;
    size_t m_position = 0;
    unsigned m_faults = 0;
};

enum RtfNodeKind : int32_t
{
    kNodeWord = 1,
    kNodeSymbol = 2,
    kNodeText = 3,
    kNodeGroup = 4,
    kNodeRoot = 5,
};

struct RtfNode
{
    int32_t kind = kNodeRoot;
    std::string name;
    bool hasParameter = false;
    int32_t parameter = 0;
    std::vector<std::unique_ptr<RtfNode>> children;
    RtfNode* parent = nullptr;

    RtfNode* Child(size_t index) const { return index < children.size() ? children[index].get() : nullptr; }
    bool IsWord(const char* word) const { return kind == kNodeWord && name == word; }
};

struct RtfFont
{
    std::string name;
    int32_t codePage = 0;
};

// Groups deeper than this are skipped whole.
constexpr int kRtfMaxDepth = 256;

class RtfReader
{
public:
    explicit RtfReader(const std::string& rtf);

    std::string markup;

    struct State
    {
        bool bold = false, italic = false, underline = false, strike = false, superscript = false,
             subscript = false;
        int32_t skip = 1;
        int32_t fontCodePage = 0;
        std::string fontName;
        int32_t size = 10;
        Color color;
        bool hasBackground = false;
        Color background;
        int32_t align = 0;
        int32_t listType = 0;
        bool justify = false;
        int32_t level = 0;
        std::string groupCharset;
    };

private:
    void Parse(const std::string& rtf);
    void ReadFontTable();
    void ReadFontGroup(RtfNode* group, size_t from, int32_t* number, int32_t* codePage, std::string* name,
                       std::string* bytes, int32_t* skip);
    void ReadColorTable();
    void ReadListTable();
    void Normalise(RtfNode* group, State state, int depth);
    void ResetState();
    void WriteGroup(RtfNode* group, int depth);
    void WriteText(const std::string& text);
    void EndParagraph();
    std::string OpenTags() const;
    std::string CloseTags() const;
    std::string Convert(const std::string& bytes, const std::string& charset);

    std::unique_ptr<RtfNode> m_root;
    std::map<int32_t, RtfFont> m_fonts;
    std::vector<Color> m_colors;
    std::vector<int32_t> m_listLevels;
    std::vector<State> m_stack;
    State m_state;
    std::string m_pending;
    std::string m_charset = "windows-1252";
    unsigned m_faults = 0;
};

