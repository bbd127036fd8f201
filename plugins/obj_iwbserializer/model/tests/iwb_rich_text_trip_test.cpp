// Native rich text through the interchange text and back: RTF made by the
// graphics plug-in (loaded by the core from a test installation) is loaded
// into a text element, written again as RTF and read by the graphics
// plug-in's RTF reader, which must find the same text in the same styles.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "IwbTestSupport.h"
#include "RtfDocument.h"
#include "RtfReader.h"
#include "TestInstallation.h"
#include "ygs/YGSGraphics.h"
#include "YOSSVGText.h"
#include "YOSSystemImpl.h"
#include "YorelTestSupport.h"

namespace
{
// The test polls this value in its WaitFor calls. It is atomic because the core is started with
// YOS_CORE_RUN_THREAD, so NoteCode may run on another thread than the one that waits.
std::atomic<int> g_lastCode{-1};
// The type behind record depends on kind, so it is cast only for YOS_CALLBACK_CORE; for other
// kinds it is left untouched and just the 1 goes back.
uint32_t NoteCode(void*, uint32_t kind, void* record)
{
    if (kind == YOS_CALLBACK_CORE)
        g_lastCode = static_cast<int>(static_cast<YOS_CALLBACK_EVENT*>(record)->code);
    return 1;
}

std::string Utf8(const std::wstring& text)
{
    // Takes each wchar_t as one whole code point, so it relies on a wchar_t wide enough for
    // U+1F600. Surrogate halves are not joined: each would come out as a three-byte sequence of
    // its own.
    std::string out;
    for (wchar_t c : text)
    {
        const uint32_t u = static_cast<uint32_t>(c);
        // U+00E9 takes the two-byte branch and gives C3 A9; U+1F600 takes the last one and gives
        // F0 9F 98 80.
        if (u < 0x80)
            out += static_cast<char>(u);
        else if (u < 0x800)
            out += {static_cast<char>(0xC0 | (u >> 6)), static_cast<char>(0x80 | (u & 0x3F))};
        else if (u < 0x10000)
            out += {static_cast<char>(0xE0 | (u >> 12)), static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (u & 0x3F))};
        else
            out += {static_cast<char>(0xF0 | (u >> 18)), static_cast<char>(0x80 | ((u >> 12) & 0x3F)),
                    static_cast<char>(0x80 | ((u >> 6) & 0x3F)), static_cast<char>(0x80 | (u & 0x3F))};
    }
    return out;
}

// One character of the graphics reader's paragraph markup with what styles
// it; "\n" between paragraphs.
struct StyledChar
{
    std::string text; // one UTF-8 character
    bool bold = false, italic = false, underline = false, strike = false;
    std::string color = "#000000";
    double size = 0;
    std::string font;
    // Built by Flatten as "align=..." with " justify" and " list" added where they apply, not the
    // tag's own spelling.
    std::string paragraph; // the par element's attributes
};

std::string AttributeOf(const std::string& tag, const std::string& name)
{
    // A plain text search for the first "name=" in the tag, so name must not also be the tail of
    // an earlier attribute's name. A missing attribute and an empty one both give an empty string.
    const size_t at = tag.find(name + "=");
    if (at == std::string::npos)
        return std::string();
    // The value ends at the same kind of quote that opens it, single or double.
    const char quote = tag[at + name.size() + 1];
    const size_t end = tag.find(quote, at + name.size() + 2);
    // For "par align='center'" and "align", at is 4, the value starts at 11 and the closing quote
    // is at 17, so 17 - 4 - 5 - 2 = 6 characters are taken.
    return tag.substr(at + name.size() + 2, end - at - name.size() - 2);
}

// The markup as styled characters; the trailing empty paragraphs left out.
std::vector<StyledChar> Flatten(const std::string& markup)
{
    // A tag stack turns nested markup into a flat list: an opening tag pushes a copy of the
    // current style with its change, a closing tag pops it, and each character takes the style on
    // top. "<par><b>a</b></par>" gives one bold "a" with the paragraph "align=left".
    std::vector<StyledChar> out;
    // The bottom entry is the default style and is never popped, so stack.back() is valid at each
    // character.
    std::vector<StyledChar> stack{StyledChar()};
    std::string paragraph;
    bool firstParagraph = true;
    // The loop has no step of its own: a tag moves i past its '>', a character moves it by its
    // length in bytes.
    for (size_t i = 0; i < markup.size();)
    {
        if (markup[i] == '<')
        {
            // Relies on every '<' having its '>', since i goes on from the place found here.
            const size_t end = markup.find('>', i);
            const std::string tag = markup.substr(i + 1, end - i - 1);
            i = end + 1;
            if (tag.compare(0, 3, "par") == 0)
            {
                std::string attributes;
                const std::string align = AttributeOf(tag, "align");
                // A missing align is recorded as left, so markup that leaves it out compares equal
                // to markup that spells it out.
                attributes += "align=" + (align.empty() ? std::string("left") : align);
                if (tag.find("justify='true'") != std::string::npos)
                    attributes += " justify";
                const std::string type = AttributeOf(tag, "type");
                // Only being a list is recorded, not which type, so two different bullet or number
                // types compare equal.
                if (!type.empty() && type != "none")
                    attributes += " list";
                paragraph = attributes;
                // The separator goes in front of each paragraph but the first. It keeps the
                // default style and no paragraph attributes, and Describe prints it without a
                // style.
                if (!firstParagraph)
                {
                    StyledChar mark;
                    mark.text = "\n";
                    out.push_back(mark);
                }
                firstParagraph = false;
            }
            else if (tag[0] == '/')
            {
                // "par" pushes nothing, so "/par" must pop nothing; popping here would take the
                // style of an enclosing tag.
                if (tag != "/par" && stack.size() > 1)
                    stack.pop_back();
            }
            else
            {
                // An entry is pushed for every other opening tag, even one that changes no style,
                // so that its closing tag pops exactly that entry.
                StyledChar top = stack.back();
                if (tag == "b")
                    top.bold = true;
                else if (tag == "i")
                    top.italic = true;
                else if (tag == "u")
                    top.underline = true;
                else if (tag == "s")
                    top.strike = true;
                const std::string font = AttributeOf(tag, "font");
                if (!font.empty())
                {
                    // The size follows the last blank, which keeps blanks inside a family name:
                    // "Times New Roman, 12" splits into "Times New Roman," and "12", and the comma
                    // is then taken off.
                    const size_t space = font.rfind(' ');
                    top.font = font.substr(0, space);
                    if (!top.font.empty() && top.font.back() == ',')
                        top.font.pop_back();
                    top.size = std::atof(font.c_str() + space + 1);
                }
                const std::string color = AttributeOf(tag, "color");
                if (!color.empty())
                    top.color = color;
                stack.push_back(top);
            }
            continue;
        }
        StyledChar c = stack.back();
        c.paragraph = paragraph;
        size_t length = 1;
        // An entity counts as one character. One that is not in the list is kept as it is spelled,
        // so it still shows up in a comparison.
        if (markup[i] == '&')
        {
            const size_t end = markup.find(';', i);
            const std::string entity = markup.substr(i, end - i + 1);
            c.text = entity == "&amp;" ? "&" : entity == "&lt;" ? "<" : entity == "&gt;" ? ">" :
                     entity == "&apos;" ? "'" : entity == "&quot;" ? "\"" : entity;
            length = end - i + 1;
        }
        else
        {
            const unsigned char lead = static_cast<unsigned char>(markup[i]);
            // The lead byte tells the length: C3 means 2 bytes, E2 means 3 and F0 means 4. This
            // needs valid UTF-8 with i at the start of a character.
            length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            c.text = markup.substr(i, length);
        }
        i += length;
        out.push_back(c);
    }
    // A closing paragraph mark in the RTF can leave empty paragraphs at the end. Without this step
    // they would count as text and plainBefore would not equal the row's text.
    while (!out.empty() && out.back().text == "\n")
        out.pop_back();
    return out;
}

std::string Describe(const std::vector<StyledChar>& chars, bool withStrike)
{
    // The style is written only where it changes, so a failure message stays short: two bold 12
    // point characters in Arial give "{b #000000 12 Arial align=left}ab".
    std::string out;
    std::string previous;
    for (const StyledChar& c : chars)
    {
        if (c.text == "\n")
        {
            out += "\\n";
            // Forgetting the style makes each paragraph state its own again, so a change of
            // paragraph attributes is seen even when the characters look alike.
            previous.clear();
            continue;
        }
        // Sizes are compared in whole points (the writer's half points
        // round).
        const std::string style = std::string(c.bold ? "b" : "") + (c.italic ? "i" : "") + (c.underline ? "u" : "") +
                                  (withStrike && c.strike ? "s" : "") + " " + c.color + " " +
                                  std::to_string(static_cast<int>(c.size + 0.5)) + " " + c.font + " " + c.paragraph;
        if (style != previous)
            out += "{" + style + "}";
        previous = style;
        out += c.text;
    }
    return out;
}

// The native RTF of the rows, made while the core runs.
struct Row
{
    std::string name;
    std::wstring text;
    // True only for rows asked for with YGS_TEXT_STYLE_STRIKEOUT; the rows made from markup set it
    // to false.
    bool strike;
    std::wstring rtf;
};

// Accepts every extension and holds on to it, so that the number registered by one LoadRTF can be
// read afterwards.
class Registrar : public YOSIWBExtensionRegistrar
{
public:
    bool RegisterExtension(int32_t, const YDKString&, YOSIWBSvgExtension* extension) override
    {
        kept.emplace_back(extension);
        return true;
    }
    std::vector<YDKPtr<YOSIWBSvgExtension>> kept;
};

YDKString TextRtf(const YDKString& rtf, size_t* registrations)
{
    // One trip through a text element, with counters and registrar of its own, so rows cannot
    // influence each other's ids or counts.
    YOSIWBCounters counters;
    YDKPtr<YOSSVGText> text;
    text.Attach(new YOSSVGText(counters));
    Registrar registrar;
    // A failed load returns a marker text in place of RTF, which then fails the caller's
    // comparisons. The registration count is not written in that case, so the caller sets it
    // beforehand.
    if (!text->LoadRTF(rtf, counters, registrar))
        return YDKString(L"not loaded");
    if (registrations != nullptr)
        *registrations = registrar.kept.size();
    return text->GetRTF();
}

// Works in three stages: the running core's factory makes the RTF of the plain styles, this
// process's own factories then serve the markup writer, and at last each row makes its trip and is
// compared.
TEST(IwbRichTextTrip, NativeRtfKeepsItsTextAndStyles)
{
    std::wstring longText;
    for (int i = 0; longText.size() < 2000; ++i)
        longText += (i % 7 == 0) ? L"\u00e9t\u00e9 " : L"word{" + std::to_wstring(i) + L"} ";
    longText.resize(2000);
    const std::vector<std::wstring> texts = {L"H\u00e9llo {world}", L"C:\\temp\\x", L"a\tb", L"\u20ac",
                                             L"\U0001F600", L"", longText};
    struct Style
    {
        const char* name;
        uint32_t bits;
        uint32_t color;
        float size;
        int32_t alignment;
        // Null sends the style through ConvertRichText in the first loop; otherwise it is the
        // opening paragraph tag for MarkupToRtf in the second.
        const char* par; // made through the markup writer when set
    };
    const Style styles[] = {
        {"bold", YGS_TEXT_STYLE_BOLD, 0, 12.0f, 0, nullptr},
        {"italic", YGS_TEXT_STYLE_ITALIC, 0, 12.0f, 0, nullptr},
        {"underline", YGS_TEXT_STYLE_UNDERLINE, 0, 12.0f, 0, nullptr},
        {"red", 0, 0xFF0000, 12.0f, 0, nullptr},
        {"36 pt", 0, 0, 36.0f, 0, nullptr},
        {"centre", YGS_TEXT_STYLE_BOLD, 0, 12.0f, 16, nullptr},
        {"strike-through", YGS_TEXT_STYLE_STRIKEOUT | YGS_TEXT_STYLE_ITALIC, 0, 12.0f, 0, nullptr},
        {"justify", 0, 0, 12.0f, 0, "<par justify='true'>"},
        {"bullets", 0, 0, 12.0f, 0, "<par type='bullet1'>"},
    };

    std::vector<Row> rows;
    {
        // The inner scope ends the installation and the core objects before this process sets up
        // its own factories. They are destroyed in reverse order, so the installation outlives
        // both core and owner.
        yoreltest::TestInstallation installation;
        yoreltest::TestCore core;
        YDKPtr<YOSCore> owner;
        owner.Attach(CreateCore(2));
        const YOSIID wanted = IID_YGSGraphicsFactory;
        ASSERT_TRUE(owner->RunWithArguments(YOS_CORE_RUN_THREAD, &NoteCode, nullptr, &wanted, 1));
        // The core starts on its own thread, so the factory is asked for only after the started
        // code has arrived.
        ASSERT_TRUE(yoreltest::WaitFor([] { return g_lastCode == YOS_CORE_STARTED; }, yoreltest::kCoreRunDeadline));
        YDKPtr<YGSGraphicsFactory> factory = core.Get<YGSGraphicsFactory>();
        ASSERT_FALSE(factory.IsNull());
        for (const Style& style : styles)
        {
            for (const std::wstring& text : texts)
            {
                if (style.par != nullptr)
                    continue;
                YDKPtr<YOSString> rtf;
                ASSERT_TRUE(factory->ConvertRichText(text.c_str(), L"Arial", style.size, style.color, style.bits,
                                                     style.alignment, &rtf));
                ASSERT_FALSE(rtf.IsNull());
                // The row's number is the distance of text from the start of the vector, as in
                // "bold #0". That works only because the loop variable is a reference into texts,
                // not a copy.
                rows.push_back({std::string(style.name) + " #" + std::to_string(&text - texts.data()), text,
                                (style.bits & YGS_TEXT_STYLE_STRIKEOUT) != 0,
                                std::wstring(rtf->GetBuffer(), rtf->GetLength())});
            }
        }
        // The reference is given up while the core that supplied the factory is still running.
        factory.Release();
        ASSERT_TRUE(owner->Quit());
        // Quit alone does not show that the core's thread is done; the scope may end only after
        // the stopped code.
        ASSERT_TRUE(yoreltest::WaitFor([] { return g_lastCode == YOS_CORE_STOPPED; }, yoreltest::kCoreRunDeadline));
    }

    g_oObjectFactory.Attach(new YOSObjectFactoryImpl());
    g_oXMLFactory.Attach(new YOSXMLFactoryImpl());
    g_pYOSObjectFactory.Set(new YOSObjectFactoryImpl());
    g_oSystem.Attach(new YOSSystemImpl());
    // Justified and bulleted paragraphs come from the plug-in's markup
    // writer, which needs the kit's factories of this process.
    for (const Style& style : styles)
    {
        for (const std::wstring& text : texts)
        {
            if (style.par == nullptr)
                continue;
            // Widens the tag character by character, which is right for the ASCII tags of the
            // table.
            std::wstring markup(style.par, style.par + std::strlen(style.par));
            markup += L"<span font=\"Arial, 12\">";
            // Only the characters with a meaning in markup are escaped. Braces and backslashes go
            // in as they are, so escaping them for RTF is left to MarkupToRtf.
            for (wchar_t c : text)
                markup += c == L'&' ? L"&amp;" : c == L'<' ? L"&lt;" : c == L'>' ? L"&gt;" : std::wstring(1, c);
            markup += L"</span></par>";
            YDKPtr<YOSString> rtf;
            ASSERT_TRUE(MarkupToRtf(markup.c_str(), &rtf));
            rows.push_back({std::string(style.name) + " #" + std::to_string(&text - texts.data()), text, false,
                            std::wstring(rtf->GetBuffer(), rtf->GetLength())});
        }
    }
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        size_t registrations = 0;
        const YDKString first = TextRtf(YDKString(row.rtf.c_str()), &registrations);
        // Both documents are read by the same graphics reader, so a difference between native and
        // trip comes from the text element.
        const std::string native = RtfReader(Utf8(row.rtf)).markup;
        const std::string trip = RtfReader(Utf8(IwbWide(first))).markup;
        const std::vector<StyledChar> before = Flatten(native);
        const std::vector<StyledChar> after = Flatten(trip);
        std::string plainBefore, plainAfter;
        for (const StyledChar& c : before)
            plainBefore += c.text;
        for (const StyledChar& c : after)
            plainAfter += c.text;
        // Checked first against the row's own text: if this fails, the native RTF or its reading
        // is at fault and not the trip.
        EXPECT_EQ(Utf8(row.text), plainBefore) << native;
        EXPECT_EQ(plainBefore, plainAfter) << Utf8(IwbWide(first));
        EXPECT_EQ(Describe(before, false), Describe(after, false)) << native << "\n" << trip << "\n"
                                                                   << Utf8(row.rtf) << "\n" << Utf8(IwbWide(first));
        // Strike-through has no place in a run: it is dropped.
        if (row.strike && !row.text.empty())
        {
            EXPECT_NE(Describe(before, true), Describe(after, true));
            EXPECT_EQ(std::string::npos, trip.find("<s>"));
        }
        const bool bulleted = row.name.compare(0, 7, "bullets") == 0;
        // One extension is expected for a bulleted paragraph with text, none for an empty one or
        // for any other style.
        EXPECT_EQ(bulleted && !row.text.empty() ? 1u : 0u, registrations);
        // A second trip changes nothing.
        EXPECT_EQ(IwbWide(first), IwbWide(TextRtf(first, nullptr)));
    }
    // Released in the reverse order of their set-up.
    g_oSystem.Release();
    g_pYOSObjectFactory.Clear();
    g_oXMLFactory.Release();
    g_oObjectFactory.Release();
}
} // namespace
