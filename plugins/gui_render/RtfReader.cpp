#include "RtfReader.h"

#include <glib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "RtfParagraph.h"
#include "YGSGraphicsCommon.h"

namespace
{
// What a document lost, logged once per document.
enum : unsigned
{
    kFaultDepth = 1,
    kFaultBinary = 2,
    kFaultNumber = 4,
    kFaultCharacter = 8,
    kFaultCodePage = 16,
    kFaultIndex = 32,
    kFaultGroupEnd = 64,
};

const char* const kFaultNames[] = {"groups nested too deep", "binary runs",  "numbers out of range",
                                   "invalid characters",     "code pages",   "table indices",
                                   "unbalanced group ends"};

bool IsLetter(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int HexDigit(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

std::string Utf8(uint32_t c)
{
    char buffer[8];
    const int length = g_unichar_to_utf8(c, buffer);
    return std::string(buffer, static_cast<size_t>(length));
}

const char kReplacement[] = "\xEF\xBF\xBD";

// A Unicode scalar value as UTF-8; U+FFFD for anything else and for NUL,
// which markup cannot hold.
std::string ScalarUtf8(int64_t c)
{
    if (c <= 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return kReplacement;
    return Utf8(static_cast<uint32_t>(c));
}

bool IsSkippedDestination(const RtfNode* first)
{
    static const char* const kDestinations[] = {
        "*",       "author",   "buptim", "colortbl", "comment", "creatim", "doccomm", "fonttbl", "footer",
        "footerf", "footerl",  "footerr", "footnote", "ftncn",   "ftnsep",  "ftnsepc", "header",  "headerf",
        "headerl", "headerr",  "info",   "keywords", "operator", "pict",    "printim", "privatel", "revtim",
        "rxe",     "stylesheet", "subject", "tc",     "title",   "txe",     "xe"};
    if (first == nullptr)
        return false;
    for (const char* name : kDestinations)
    {
        if (first->name == name)
            return true;
    }
    return false;
}

const std::pair<const char*, uint32_t> kSpecialCharacters[] = {
    {"tab", 0x0009},     {"emdash", 0x2014}, {"endash", 0x2013}, {"emspace", 0x2003}, {"enspace", 0x2002},
    {"qmspace", 0x2005}, {"bullet", 0x2022}, {"lquote", 0x2018}, {"rquote", 0x2019}, {"ldblquote", 0x201C},
    {"rdblquote", 0x201D}, {"zwj", 0x200D},  {"zwnj", 0x200C}};

// The character a special word or symbol stands for; 0 for none.
uint32_t SpecialCharacter(const RtfNode* node)
{
    if (node->kind == kNodeWord)
    {
        for (const auto& special : kSpecialCharacters)
        {
            if (node->name == special.first)
                return special.second;
        }
    }
    else if (node->kind == kNodeSymbol)
    {
        if (node->name == "~")
            return 0x00A0;
        if (node->name == "_")
            return 0x2011;
    }
    return 0;
}

RtfNode* FirstGroupStartingWith(RtfNode* parent, const char* word, bool last = false)
{
    RtfNode* found = nullptr;
    if (parent == nullptr)
        return nullptr;
    for (const auto& child : parent->children)
    {
        if (child->kind == kNodeGroup && child->Child(0) != nullptr && child->Child(0)->IsWord(word))
        {
            found = child.get();
            if (!last)
                break;
        }
    }
    return found;
}

int32_t BulletKind(int64_t c)
{
    switch (c)
    {
    case 9642:
        return kListBullet2;
    case 9670:
        return kListBullet3;
    case 8227:
        return kListBullet4;
    default:
        return kListBullet1;
    }
}
} // namespace

int RtfTokenizer::TakeSkipping()
{
    int c = Take();
    while (c == 0 || c == '\t' || c == '\n' || c == '\r')
        c = Take();
    return c;
}

RtfToken RtfTokenizer::Next()
{
    const int c = TakeSkipping();
    RtfToken token;
    switch (c)
    {
    case -1:
        token.kind = kTokenEnd;
        return token;
    case '\\':
        return ReadControl();
    case '{':
        token.kind = kTokenGroupStart;
        return token;
    case '}':
        token.kind = kTokenGroupEnd;
        return token;
    default:
        --m_position;
        return ReadText();
    }
}

RtfToken RtfTokenizer::ReadControl()
{
    RtfToken token;
    const int first = Peek();
    if (first == -1)
    {
        token.kind = kTokenEnd;
        return token;
    }
    if (IsLetter(first))
    {
        token.kind = kTokenWord;
        while (IsLetter(Peek()))
            token.name += static_cast<char>(Take());
        if (Peek() == '-' || (Peek() >= '0' && Peek() <= '9'))
        {
            const bool negative = Peek() == '-';
            if (negative)
                Take();
            int64_t value = 0;
            while (Peek() >= '0' && Peek() <= '9')
            {
                value = value * 10 + (Take() - '0');
                if (value > int64_t(INT32_MAX) + 1)
                {
                    value = int64_t(INT32_MAX) + 1;
                    m_faults |= kFaultNumber;
                }
            }
            if (negative)
                value = -value;
            if (value > INT32_MAX)
            {
                value = INT32_MAX;
                m_faults |= kFaultNumber;
            }
            token.hasParameter = true;
            token.parameter = static_cast<int32_t>(value);
        }
        if (Peek() == ' ')
            Take();
        if (token.name == "bin")
        {
            int64_t count = token.parameter;
            if (count < 0)
            {
                count = 0;
                m_faults |= kFaultBinary;
            }
            if (static_cast<uint64_t>(count) > m_size - m_position)
            {
                count = static_cast<int64_t>(m_size - m_position);
                m_faults |= kFaultBinary;
            }
            m_position += static_cast<size_t>(count);
        }
        return token;
    }
    token.kind = kTokenSymbol;
    token.name = std::string(1, static_cast<char>(Take()));
    if (token.name == "'")
    {
        const int high = TakeSkipping();
        const int low = high == -1 ? -1 : TakeSkipping();
        token.hasParameter = true;
        token.parameter = HexDigit(high) * 16 + HexDigit(low);
    }
    return token;
}

RtfToken RtfTokenizer::ReadText()
{
    RtfToken token;
    token.kind = kTokenText;
    const size_t start = m_position;
    while (m_position < m_size)
    {
        const char c = m_data[m_position];
        if (c == '\\' || c == '{' || c == '}')
            break;
        ++m_position;
    }
    token.name.reserve(m_position - start);
    for (size_t i = start; i < m_position; ++i)
    {
        const char c = m_data[i];
        if (c != 0 && c != '\t' && c != '\n' && c != '\r')
            token.name += c;
    }
    return token;
}

RtfReader::RtfReader(const std::string& rtf)
{
    if (rtf.empty())
        return;
    Parse(rtf);
    ReadFontTable();
    ReadColorTable();
    ReadListTable();
    Normalise(m_root.get(), State(), 0);
    ResetState();
    RtfNode* top = m_root->Child(0);
    if (top != nullptr && top->kind == kNodeGroup)
        WriteGroup(top, 1);
    if (!m_pending.empty())
        EndParagraph();
    if (m_faults != 0)
    {
        std::string names;
        for (size_t bit = 0; bit < sizeof(kFaultNames) / sizeof(kFaultNames[0]); ++bit)
        {
            if ((m_faults & (1u << bit)) != 0)
                names += std::string(names.empty() ? "" : ", ") + kFaultNames[bit];
        }
        YGSLogError("RtfReader", "RtfReader", L"Rich text read in part; skipped: %s", names.c_str());
    }
}

void RtfReader::Parse(const std::string& rtf)
{
    m_root.reset(new RtfNode());
    RtfTokenizer tokenizer(rtf.data(), rtf.size());
    RtfNode* current = m_root.get();
    int depth = 0;
    int skipping = 0;
    for (;;)
    {
        RtfToken token = tokenizer.Next();
        if (token.kind == kTokenEnd)
            break;
        if (token.kind == kTokenGroupStart)
        {
            if (skipping > 0 || depth >= kRtfMaxDepth)
            {
                ++skipping;
                m_faults |= kFaultDepth;
                continue;
            }
            std::unique_ptr<RtfNode> group(new RtfNode());
            group->kind = kNodeGroup;
            group->parent = current;
            current->children.push_back(std::move(group));
            current = current->children.back().get();
            ++depth;
            continue;
        }
        if (token.kind == kTokenGroupEnd)
        {
            if (skipping > 0)
                --skipping;
            else if (current->parent == nullptr)
                m_faults |= kFaultGroupEnd;
            else
            {
                current = current->parent;
                --depth;
            }
            continue;
        }
        if (skipping > 0)
            continue;
        std::unique_ptr<RtfNode> node(new RtfNode());
        node->kind = token.kind;
        node->name = std::move(token.name);
        node->hasParameter = token.hasParameter;
        node->parameter = token.parameter;
        node->parent = current;
        current->children.push_back(std::move(node));
    }
    m_faults |= tokenizer.Faults();
}

std::string RtfReader::Convert(const std::string& bytes, const std::string& charset)
{
    bool failed = false;
    std::string out = ConvertCodePageText(bytes, charset, &failed);
    if (failed)
        m_faults |= kFaultCodePage;
    return out;
}

void RtfReader::ReadFontTable()
{
    RtfNode* top = m_root->Child(0);
    RtfNode* table = FirstGroupStartingWith(top, "fonttbl");
    if (table != nullptr)
    {
        int32_t number = -1, codePage = 0, skip = 1;
        std::string name, bytes;
        ReadFontGroup(table, 1, &number, &codePage, &name, &bytes, &skip);
    }
    if (m_fonts.empty())
        m_fonts[0] = RtfFont{"Sans", 0};
}

void RtfReader::ReadFontGroup(RtfNode* group, size_t from, int32_t* number, int32_t* codePage, std::string* name,
                              std::string* bytes, int32_t* skip)
{
    // Escaped characters stay in the name, so that names written escaped
    // read back.
    int32_t pendingSkip = 0;
    auto flushBytes = [&] {
        if (!bytes->empty())
        {
            *name += Convert(*bytes, *codePage != 0 ? CodePageToCharset(*codePage) : std::string("windows-1252"));
            bytes->clear();
        }
    };
    auto endEntry = [&] {
        flushBytes();
        m_fonts[*number] = RtfFont{RtfCommon::MakeValidUTF8(*name), *codePage};
        name->clear();
    };
    for (size_t i = from; i < group->children.size(); ++i)
    {
        RtfNode* node = group->children[i].get();
        if (node->kind == kNodeText)
        {
            const std::string& text = node->name;
            for (size_t k = 0; k < text.size(); ++k)
            {
                if (pendingSkip > 0)
                {
                    --pendingSkip;
                    continue;
                }
                if (text[k] == ';')
                    endEntry();
                else
                {
                    flushBytes();
                    *name += text[k];
                }
            }
            continue;
        }
        if (pendingSkip > 0)
        {
            --pendingSkip;
            continue;
        }
        if (node->kind == kNodeGroup)
        {
            RtfNode* first = node->Child(0);
            if (first != nullptr && first->kind == kNodeSymbol && first->name == "*")
                continue;
            int32_t innerNumber = -1, innerCodePage = 0, innerSkip = *skip;
            std::string innerName, innerBytes;
            ReadFontGroup(node, 0, &innerNumber, &innerCodePage, &innerName, &innerBytes, &innerSkip);
        }
        else if (node->IsWord("f"))
            *number = node->parameter;
        else if (node->IsWord("fcharset"))
            *codePage = CharsetToCodePage(node->parameter, *codePage);
        else if (node->IsWord("uc"))
            *skip = std::max(0, node->parameter);
        else if (node->IsWord("u"))
        {
            flushBytes();
            *name += ScalarUtf8(node->parameter < 0 ? int64_t(node->parameter) + 65536 : node->parameter);
            pendingSkip = *skip;
        }
        else if (node->kind == kNodeSymbol && node->name == "'")
            *bytes += static_cast<char>(node->parameter);
    }
}

void RtfReader::ReadColorTable()
{
    RtfNode* table = FirstGroupStartingWith(m_root->Child(0), "colortbl", true);
    if (table != nullptr)
    {
        int red = 0, green = 0, blue = 0;
        for (size_t i = 1; i < table->children.size(); ++i)
        {
            RtfNode* node = table->children[i].get();
            const int value = std::max(0, std::min(255, node->parameter));
            if (node->IsWord("red"))
                red = value;
            else if (node->IsWord("green"))
                green = value;
            else if (node->IsWord("blue"))
                blue = value;
            else if (node->kind == kNodeText)
            {
                for (char c : node->name)
                {
                    if (c == ';')
                    {
                        Color color;
                        color.SetRgba(red, green, blue, 255);
                        m_colors.push_back(color);
                    }
                }
            }
        }
    }
    if (m_colors.empty())
        m_colors.push_back(Color());
}

void RtfReader::ReadListTable()
{
    RtfNode* top = m_root->Child(0);
    if (top == nullptr)
        return;
    RtfNode* table = nullptr;
    for (const auto& child : top->children)
    {
        RtfNode* first = child->Child(0);
        RtfNode* second = child->Child(1);
        if (child->kind == kNodeGroup && first != nullptr && first->kind == kNodeSymbol && first->name == "*" &&
            second != nullptr && second->IsWord("listtable"))
        {
            table = child.get();
            break;
        }
    }
    if (table == nullptr)
        return;
    for (size_t i = 2; i < table->children.size(); ++i)
    {
        RtfNode* list = table->children[i].get();
        if (list->kind != kNodeGroup || list->Child(0) == nullptr || !list->Child(0)->IsWord("list"))
            continue;
        for (size_t k = 1; k < list->children.size(); ++k)
        {
            RtfNode* level = list->children[k].get();
            if (level->kind != kNodeGroup || level->Child(0) == nullptr || !level->Child(0)->IsWord("listlevel"))
                continue;
            int32_t format = -1;
            for (const auto& word : level->children)
            {
                if (word->IsWord("levelnfc"))
                    format = word->parameter;
            }
            int32_t kind = kListBullet1;
            if (format >= 0 && format <= 4)
                kind = kListNumber1 + format;
            else if (format == 23)
            {
                // The bullet's own character names its kind.
                RtfNode* text = FirstGroupStartingWith(level, "leveltext");
                for (size_t t = 1; text != nullptr && t < text->children.size(); ++t)
                {
                    RtfNode* node = text->children[t].get();
                    if (node->IsWord("u"))
                    {
                        kind = BulletKind(node->parameter < 0 ? int64_t(node->parameter) + 65536 : node->parameter);
                        break;
                    }
                }
            }
            else
            {
                RtfNode* numbers = FirstGroupStartingWith(level, "levelnumbers");
                RtfNode* second = numbers != nullptr ? numbers->Child(1) : nullptr;
                if (second != nullptr && second->name.size() >= 2)
                    kind = kListNumber1;
            }
            m_listLevels.push_back(kind);
        }
    }
}

void RtfReader::Normalise(RtfNode* group, State state, int depth)
{
    std::vector<std::unique_ptr<RtfNode>> children = std::move(group->children);
    std::vector<std::unique_ptr<RtfNode>> out;
    out.reserve(children.size());
    RtfNode* target = nullptr;
    int64_t pendingHigh = -1;
    auto appendText = [&](const std::string& text) {
        if (target != nullptr)
        {
            target->name += text;
            return;
        }
        std::unique_ptr<RtfNode> node(new RtfNode());
        node->kind = kNodeText;
        node->name = text;
        node->parent = group;
        target = node.get();
        out.push_back(std::move(node));
    };
    auto flushHigh = [&] {
        if (pendingHigh >= 0)
        {
            appendText(kReplacement);
            m_faults |= kFaultCharacter;
            pendingHigh = -1;
        }
    };
    const size_t n = children.size();
    size_t i = 0;
    while (i < n)
    {
        RtfNode* node = children[i].get();
        if (node->IsWord("u"))
        {
            const int64_t code = node->parameter < 0 ? int64_t(node->parameter) + 65536 : node->parameter;
            ++i;
            if (code >= 0xD800 && code <= 0xDBFF)
            {
                flushHigh();
                pendingHigh = code;
            }
            else if (code >= 0xDC00 && code <= 0xDFFF && pendingHigh >= 0)
            {
                appendText(Utf8(static_cast<uint32_t>((pendingHigh - 0xD800) * 1024 + (code - 0xDC00) + 0x10000)));
                pendingHigh = -1;
            }
            else
            {
                flushHigh();
                const std::string c = ScalarUtf8(code);
                if (c == kReplacement && code != 0xFFFD)
                    m_faults |= kFaultCharacter;
                appendText(c);
            }
            for (int32_t k = state.skip; k > 0 && i < n; --k)
            {
                RtfNode* skipped = children[i].get();
                if (skipped->kind == kNodeText && !skipped->name.empty())
                {
                    const char* text = skipped->name.c_str();
                    const size_t length = static_cast<size_t>(g_utf8_next_char(text) - text);
                    skipped->name.erase(0, std::min(length, skipped->name.size()));
                    if (skipped->name.empty())
                        ++i;
                }
                else
                    ++i;
            }
            continue;
        }
        flushHigh();
        if (node->kind == kNodeText)
        {
            if (target != nullptr)
                target->name += node->name;
            else
            {
                target = node;
                out.push_back(std::move(children[i]));
            }
            ++i;
            continue;
        }
        if (node->kind == kNodeSymbol && node->name == "'")
        {
            std::string bytes(1, static_cast<char>(node->parameter));
            size_t j = i + 1;
            for (; j < n; ++j)
            {
                RtfNode* next = children[j].get();
                if (next->kind == kNodeSymbol && next->name == "'")
                    bytes += static_cast<char>(next->parameter);
                else if (next->kind == kNodeText)
                    bytes += next->name;
                else
                    break;
            }
            std::string charset = state.groupCharset;
            if (charset.empty())
                charset = state.fontCodePage != 0 ? CodePageToCharset(state.fontCodePage) : m_charset;
            appendText(Convert(bytes, charset));
            i = j;
            continue;
        }
        if (node->kind == kNodeSymbol && node->name == "-")
        {
            ++i;
            continue;
        }
        const uint32_t special = SpecialCharacter(node);
        if (special != 0)
        {
            appendText(Utf8(special));
            ++i;
            continue;
        }
        target = nullptr;
        if (node->kind == kNodeWord)
        {
            if (node->name == "f")
            {
                auto font = m_fonts.find(node->parameter);
                if (font != m_fonts.end())
                    state.fontCodePage = font->second.codePage;
            }
            else if (node->name == "ansi")
                m_charset = "windows-1252";
            else if (node->name == "pc")
                m_charset = "CP437";
            else if (node->name == "pca")
                m_charset = "CP850";
            else if (node->name == "mac")
                m_charset = "macintosh";
            else if (node->name == "ansicpg")
                m_charset = CodePageToCharset(node->parameter);
            else if (node->name == "cpg")
                state.groupCharset = CodePageToCharset(node->parameter);
            else if (node->name == "uc")
                state.skip = std::max(0, node->parameter);
        }
        else if (node->kind == kNodeGroup)
            Normalise(node, state, depth + 1);
        out.push_back(std::move(children[i]));
        ++i;
    }
    flushHigh();
    group->children = std::move(out);
}

void RtfReader::ResetState()
{
    m_state = State();
    if (!m_fonts.empty())
    {
        m_state.fontName = m_fonts.begin()->second.name;
        m_state.fontCodePage = m_fonts.begin()->second.codePage;
    }
    m_state.color = m_colors.at(0);
}

void RtfReader::WriteGroup(RtfNode* group, int depth)
{
    for (const auto& child : group->children)
    {
        RtfNode* node = child.get();
        switch (node->kind)
        {
        case kNodeGroup:
            if (IsSkippedDestination(node->Child(0)))
                break;
            m_stack.push_back(m_state);
            WriteGroup(node, depth + 1);
            m_state = m_stack.back();
            m_stack.pop_back();
            break;
        case kNodeSymbol:
            if (node->name == "\n" || node->name == "\r")
                EndParagraph();
            break;
        case kNodeText:
            WriteText(node->name);
            break;
        case kNodeWord: {
            const std::string& word = node->name;
            const int32_t p = node->hasParameter ? node->parameter : 0;
            const bool on = !(node->hasParameter && node->parameter == 0);
            // List words set the list of the paragraph the group sits in.
            State& enclosing = m_stack.empty() ? m_state : m_stack.back();
            if (word == "pard")
            {
                m_state.align = 0;
                m_state.listType = 0;
                m_state.justify = false;
                m_state.level = 0;
            }
            else if (word == "plain")
            {
                m_state.bold = m_state.italic = m_state.underline = m_state.strike = false;
                m_state.superscript = m_state.subscript = false;
                m_state.color = Color();
                m_state.hasBackground = false;
            }
            else if (word == "f")
            {
                auto font = m_fonts.find(p);
                if (font != m_fonts.end())
                    m_state.fontName = font->second.name;
            }
            else if (word == "cf")
            {
                if (p >= 0 && static_cast<size_t>(p) < m_colors.size())
                    m_state.color = m_colors[static_cast<size_t>(p)];
                else
                {
                    m_state.color = m_colors[0];
                    m_faults |= kFaultIndex;
                }
            }
            else if (word == "cb")
            {
                m_state.hasBackground = p > 0 && static_cast<size_t>(p) < m_colors.size();
                if (m_state.hasBackground)
                    m_state.background = m_colors[static_cast<size_t>(p)];
                else if (p != 0)
                    m_faults |= kFaultIndex;
            }
            else if (word == "fs")
                m_state.size = std::max(1, std::min(8000, p));
            else if (word == "b")
                m_state.bold = on;
            else if (word == "i")
                m_state.italic = on;
            else if (word == "ul")
                m_state.underline = on;
            else if (word == "ulnone")
                m_state.underline = false;
            else if (word == "strike")
                m_state.strike = on;
            else if (word == "ql" || word == "qc" || word == "qr")
            {
                m_state.align = word == "ql" ? 0 : (word == "qc" ? 1 : 2);
                m_state.justify = false;
            }
            else if (word == "qj")
            {
                m_state.align = 0;
                m_state.justify = true;
            }
            else if (word == "li")
                m_state.level = std::max(0, p / 360);
            else if (word == "par")
                EndParagraph();
            // "\super0" and "\up0" end the raised run: writers close it so.
            else if (word == "sub" || word == "dn")
            {
                m_state.subscript = on;
                m_state.superscript = m_state.superscript && !on;
            }
            else if (word == "super" || word == "up")
            {
                m_state.superscript = on;
                m_state.subscript = m_state.subscript && !on;
            }
            else if (word == "nosupersub")
                m_state.superscript = m_state.subscript = false;
            else if (word == "pntext")
            {
                enclosing.listType = kListBullet1;
                return;
            }
            else if (word == "pndec")
                enclosing.listType = kListNumber1;
            else if (word == "pnucrm")
                enclosing.listType = kListNumber2;
            else if (word == "pnlcrm")
                enclosing.listType = kListNumber3;
            else if (word == "pnucltr")
                enclosing.listType = kListAlpha1;
            else if (word == "pnlvlblt")
                enclosing.listType = kListBullet1;
            else if (word == "ilvl")
            {
                if (p == 10)
                    m_state.listType = kListBullet1;
                else if (p == 11)
                    m_state.listType = kListNumber1;
                else if (p != 12)
                {
                    if (p >= 0 && static_cast<size_t>(p) < m_listLevels.size())
                        m_state.listType = m_listLevels[static_cast<size_t>(p)];
                    else
                    {
                        m_state.listType = 0;
                        m_faults |= kFaultIndex;
                    }
                }
            }
            else if (word == "listtext")
                return;
            break;
        }
        default:
            break;
        }
    }
}

void RtfReader::WriteText(const std::string& text)
{
    if (text.compare(0, 8, "DDE_LINK") == 0)
        return;
    m_pending += OpenTags();
    m_pending += RtfCommon::EscapeMarkup(RtfCommon::MakeValidUTF8(text));
    m_pending += CloseTags();
}

std::string RtfReader::OpenTags() const
{
    char size[32];
    std::snprintf(size, sizeof(size), "%g", m_state.size * 0.5);
    std::string tags = "<span font=\"" + RtfCommon::EscapeMarkup(m_state.fontName) + " " + size + "\">";
    if (m_state.color != Color())
        tags += "<span color='" + m_state.color.ToString(2) + "'>";
    if (m_state.hasBackground)
        tags += "<span bgcolor='" + m_state.background.ToString(2) + "'>";
    if (m_state.bold)
        tags += "<b>";
    if (m_state.italic)
        tags += "<i>";
    if (m_state.underline)
        tags += "<u>";
    if (m_state.strike)
        tags += "<s>";
    if (m_state.superscript || m_state.subscript)
    {
        const int32_t rise = m_state.size * 256;
        tags += "<span rise='" + std::to_string(m_state.superscript ? rise : -rise) + "' size='" +
                std::to_string(m_state.size * 1024 / 3) + "'>";
    }
    return tags;
}

std::string RtfReader::CloseTags() const
{
    std::string tags;
    if (m_state.superscript || m_state.subscript)
        tags += "</span>";
    if (m_state.strike)
        tags += "</s>";
    if (m_state.underline)
        tags += "</u>";
    if (m_state.italic)
        tags += "</i>";
    if (m_state.bold)
        tags += "</b>";
    if (m_state.hasBackground)
        tags += "</span>";
    if (m_state.color != Color())
        tags += "</span>";
    tags += "</span>";
    return tags;
}

void RtfReader::EndParagraph()
{
    if (m_pending.empty())
        m_pending = OpenTags() + CloseTags();
    RtfParagraph paragraph;
    paragraph.SetMarkup(m_pending);
    paragraph.align = m_state.align;
    paragraph.justify = m_state.justify;
    paragraph.listType = m_state.listType;
    paragraph.color = m_state.color;
    paragraph.size = m_state.size;
    paragraph.level = m_state.level;
    markup += paragraph.ToParElement();
    m_pending.clear();
}
