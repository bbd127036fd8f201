// The gradebook's routines without a display or a core: rounding,
// formatting, letters, parsing and the name order; the checked formatting
// of translated texts and the lint of every locale of the program's
// archive; the toolbar strip's layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "YDKPlatform.h"
#include "YSAGradebookFormat.h"
#include "YSAGradebookRoutines.h"
#include "YSAGradebookWindow.h"

namespace
{
// Runs a shell command and returns what it writes to standard output. A failed popen gives an
// empty string and the exit status is dropped, so a missing tool or archive shows up only later,
// as a wrong count of files in the tests.
std::string Output(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        char buffer[4096];
        size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            out.append(buffer, read);
        ::pclose(pipe);
    }
    return out;
}

// Decodes the five predefined XML entities before converting from UTF-8; numeric character
// references stay as they are.
std::wstring Unescaped(const std::string& text)
{
    std::string plain = text;
    // The ampersand entity must come last: "&amp;lt;" then becomes the text "&lt;", while decoding
    // it first would turn it into "<". The search resumes one past each replacement for the same
    // reason, so a decoded ampersand is not read again.
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, character] : entities)
        for (size_t at = plain.find(entity); at != std::string::npos; at = plain.find(entity, at + 1))
            plain.replace(at, std::strlen(entity), character);
    return YDKFromUTF8(plain.c_str());
}

// Each resource file of the archive (its locales) with its strings.
std::map<std::string, std::map<std::wstring, std::wstring>> ArchiveTexts(const std::string& archive)
{
    std::map<std::string, std::map<std::wstring, std::wstring>> files;
    const std::string names = Output("unzip -Z1 '" + archive + "' 2>/dev/null");
    // Only names that start a line of the listing match, so a resource file inside a folder is
    // passed over. The newline before the name is consumed and the one after it is not, which
    // leaves it for the next match.
    const std::regex entry("(^|\n)(resource[^\n]*\\.xml)");
    // The pattern needs exactly this spelling, with NAME as the sole attribute and no nested
    // element; an element written otherwise is absent from the map.
    const std::regex text("<STRING NAME=\"([A-Z0-9_]+)\">([^<]*)</STRING>");
    for (std::sregex_iterator it(names.begin(), names.end(), entry), end; it != end; ++it)
    {
        const std::string name = (*it)[2];
        // unzip reads brackets as a pattern.
        std::string pattern;
        // "resource[en_us].xml" becomes "resource\[en_us\].xml"; the single quotes in the command
        // keep the shell from removing the backslashes.
        for (char c : name)
            pattern += (c == '[' || c == ']') ? std::string("\\") + c : std::string(1, c);
        const std::string xml = Output("unzip -p '" + archive + "' '" + pattern + "'");
        // The entry is created even if no string matches, so a file that cannot be read still
        // counts towards the number of files.
        auto& strings = files[name];
        for (std::sregex_iterator s(xml.begin(), xml.end(), text), none; s != none; ++s)
            strings[YDKFromUTF8(std::string((*s)[1]).c_str())] = Unescaped((*s)[2]);
    }
    return files;
}

TEST(GradebookRoutines, RoundFormatParseAndCompareAsTheGridShowsThem)
{
    // Ties go towards positive infinity, as floor(v * 10 + 0.5) would give: 22.5 becomes 23 and
    // -22.5 becomes -22. The value 2.25 is exact in binary, so this is a true tie.
    EXPECT_FLOAT_EQ(RoundToDecimals(2.25f, 1), 2.3f);
    EXPECT_FLOAT_EQ(RoundToDecimals(-2.25f, 1), -2.2f);
    EXPECT_EQ(FormatDecimal(3.14159f, 2), L"3.14");
    EXPECT_EQ(FormatDecimal(3.14159f, 1), L"3.1");
    EXPECT_EQ(FormatDecimal(2.5f, 0), L"3.000000");
    EXPECT_EQ(FormatPoints(7.25f), L"7.3");
    EXPECT_EQ(FormatPointsPair(7.25f, 9.96f), L"7.3/10.0");

    // The flags choose which parts follow the earned points. With zero points possible the
    // percentage is shown as "--", since there is nothing to divide by.
    const struct
    {
        float earned, possible;
        uint32_t parts;
        const wchar_t* text;
    } scores[] = {
        {7, 10, YSA_SCORE_POSSIBLE | YSA_SCORE_PERCENT, L"7.0/10.0 (70.0%)"},
        {7, 10, YSA_SCORE_POSSIBLE, L"7.0/10.0"},
        {7, 10, 0, L"7.0"},
        {0, 0, YSA_SCORE_POSSIBLE | YSA_SCORE_PERCENT, L"0.0/0.0 (--)"},
    };
    for (const auto& score : scores)
        EXPECT_EQ(FormatScore(score.earned, score.possible, score.parts), score.text);

    // Bit 0 stands for A, bit 1 for B and so on: 0x15 is binary 10101, hence A, C and E.
    EXPECT_EQ(FormatResponseLetters(YVM_QUESTION_MULTIPLE_CHOICE, 0x15), L"ACE");
    EXPECT_EQ(FormatResponseLetters(YVM_QUESTION_MULTIPLE_CHOICE, 0x05), L"AC");
    EXPECT_EQ(FormatResponseLetters(YVM_QUESTION_TRUE_FALSE, 2), L"F");
    EXPECT_EQ(FormatResponseLetters(YVM_QUESTION_MULTIPLE_ANSWER, 0x1F), L"");
    // The reverse mapping sets 2 for B and 8 for D, giving 0x0A. It is told no question type, so F
    // always means false (2), and lower case letters set no bit.
    EXPECT_EQ(ParseResponseLetters(L"BD"), 0x0A);
    EXPECT_EQ(ParseResponseLetters(L"T"), 1);
    EXPECT_EQ(ParseResponseLetters(L"F"), 2);
    EXPECT_EQ(ParseResponseLetters(L"bd"), 0);

    // The percentage in parentheses wins over the leading points. A score without a number yields
    // -1, which keeps it apart from a real zero.
    EXPECT_FLOAT_EQ(ParseSortNumber(L"12.5/20.0 (62.5%)"), 62.5f);
    EXPECT_FLOAT_EQ(ParseSortNumber(L"12.5"), 12.5f);
    EXPECT_FLOAT_EQ(ParseSortNumber(L"--"), -1.0f);
    EXPECT_FLOAT_EQ(ParseSortNumber(L"0.0/0.0 (--)"), -1.0f);

    // The limit of 1000 is inclusive, and an empty text is accepted as -1, meaning no score.
    // Blanks around a number are ignored, but signs, exponents and a decimal comma are refused.
    const struct
    {
        const wchar_t* text;
        bool accepted;
        float value;
    } typed[] = {{L"0", true, 0}, {L"1000", true, 1000}, {L"1000.5", false, 1000.5f}, {L"-1", false, 99},
                 {L"", true, -1}, {L"abc", false, 99}, {L"12.5", true, 12.5f}, {L" 7 ", true, 7},
                 {L".5", true, 0.5f}, {L"12,5", false, 99}, {L"1e2", false, 99}, {L"12abc", false, 99},
                 {L"1.2.3", false, 99}, {L".", false, 99}, {L"+5", false, 99}, {L"inf", false, 99}};
    for (const auto& entry : typed)
    {
        // The 99 shows whether the output was written. Most refused texts leave it alone, but
        // "1000.5" is stored even though the call returns false, so callers must check the result
        // before using the value.
        float value = 99;
        EXPECT_EQ(ParseScoreText(entry.text, &value), entry.accepted) << YDKToUTF8(entry.text);
        EXPECT_FLOAT_EQ(value, entry.value) << YDKToUTF8(entry.text);
    }

    // The second argument decides whether a leading minus is allowed.
    EXPECT_TRUE(IsDecimalNumber(L"-1.5", true));
    EXPECT_FALSE(IsDecimalNumber(L"-1.5", false));
    EXPECT_FALSE(IsDecimalNumber(L"1.2.3", true));
    // An empty text passes both checks, so a caller that needs a number must test for emptiness
    // itself.
    EXPECT_TRUE(IsDecimalNumber(L"", false));
    EXPECT_TRUE(IsDigits(L""));
    EXPECT_FALSE(IsDigits(L"12a"));
    EXPECT_TRUE(IsBlank(L"   "));
    EXPECT_FALSE(IsBlank(L" x "));
}

// Digits before names in either argument order, so every list sorts the
// same whichever of two equal-ranked texts the sort meets first.
TEST(GradebookRoutines, NamesSortDigitsFirstThenCaseInsensitivelyInAConsistentOrder)
{
    EXPECT_LT(CompareNames(L"9", L"10", false), 0);
    EXPECT_GT(CompareNames(L"9", L"10", true), 0);
    EXPECT_LT(CompareNames(L"anna", L"Bob", false), 0);
    EXPECT_LT(CompareNames(L"Anna", L"bob", false), 0);
    EXPECT_LT(CompareNames(L"12", L"Bob", false), 0);
    EXPECT_GT(CompareNames(L"Bob", L"12", false), 0);
    EXPECT_EQ(CompareNames(L"bob", L"Bob", false), 0);

    // Digit texts are ordered by length first and then by character, which puts "9" before "07"
    // although 7 is smaller.
    const std::vector<std::wstring> names = {L"Zed", L"10", L"anna", L"9", L"Bob", L"100", L"carl", L"07"};
    const std::vector<std::wstring> expected = {L"9", L"07", L"10", L"100", L"anna", L"Bob", L"carl", L"Zed"};
    std::vector<std::wstring> order = names;
    do
    {
        std::vector<std::wstring> sorted = order;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const std::wstring& a, const std::wstring& b) { return CompareNames(a, b, false) < 0; });
        // An assertion that ends the test keeps one broken comparison from being reported for
        // thousands of orders.
        ASSERT_EQ(sorted, expected);
        std::vector<std::wstring> descending = order;
        std::stable_sort(descending.begin(), descending.end(),
                         [](const std::wstring& a, const std::wstring& b) { return CompareNames(a, b, true) < 0; });
        // The exact reverse can be expected only because no two of these names compare equal; a
        // stable sort would leave equal ones in input order both ways.
        ASSERT_EQ(descending, std::vector<std::wstring>(expected.rbegin(), expected.rend()));
    } while (std::next_permutation(order.begin(), order.end()));

    YOS_SYSTEM_TIME a{}, b{};
    a.hour = 9;
    b.hour = 9;
    b.minute = 1;
    EXPECT_EQ(CompareTimes(a, b), -1);
    EXPECT_EQ(CompareTimes(b, a), 1);
    b.minute = 0;
    b.day = 5; // only the time of day counts
    EXPECT_EQ(CompareTimes(a, b), 0);
}

TEST(GradebookFormat, TextsAreFormattedOnlyWithTheArgumentsTheyTake)
{
    // Here printf rounds the exact tie to the even digit, giving 2.2, where RoundToDecimals gives
    // 2.3. Scores that must match the grid need rounding before they are formatted.
    EXPECT_EQ(YSAFormatChecked(L"K", L"Points: %.1f", {2.25}), L"Points: 2.2");
    EXPECT_EQ(YSAFormatChecked(L"K", L"%s (%s)", {L"Quiz", std::wstring(L"Test")}), L"Quiz (Test)");
    EXPECT_EQ(YSAFormatChecked(L"K", L"%02d.%02d.%04d", {3, 9, 2026}), L"03.09.2026");
    EXPECT_EQ(YSAFormatChecked(L"K", L"100%% of %-4s|", {L"ab"}), L"100% of ab  |");
    // Length modifiers are accepted for plain integer arguments.
    EXPECT_EQ(YSAFormatChecked(L"K", L"%ld and %hhx", {5, 255}), L"5 and ff");
    // Shown as written: the wrong kind, too few or too many conversions,
    // what printf must never see.
    const struct
    {
        const wchar_t* format;
    } refused[] = {{L"%s (%d)"}, {L"%s"}, {L"%s %s %s"}, {L"%n%s%s"}, {L"%1$s %2$s"}, {L"%*s%s"}, {L"%s %"},
                   {L"%#s %s"}, {L"%s %q"}};
    // Each format gets two texts, so "%s" leaves one unused, "%s %s %s" lacks one, and the star in
    // "%*s%s" would take one as a width.
    for (const auto& entry : refused)
        EXPECT_EQ(YSAFormatChecked(L"K", entry.format, {L"a", L"b"}), entry.format) << YDKToUTF8(entry.format);
    // A key the table lacks is shown as the key.
    EXPECT_EQ(YSAFormatText(L"STR_NO_SUCH_FORMAT", {1}), L"STR_NO_SUCH_FORMAT");
}

TEST(GradebookFormat, EveryLocaleOfTheArchiveKeepsItsFormatsConversions)
{
    const auto files = ArchiveTexts(GRADEBOOK_ARCHIVE);
    // Stops here on a wrong count, because the loop below would pass without checking anything if
    // the map were empty.
    ASSERT_EQ(files.size(), 3u) << "resource.xml, resource[en_us].xml, resource[de_de].xml";
    for (const auto& [name, texts] : files)
    {
        // These failures do not end the test, so one run lists the problems of every locale.
        for (const std::wstring& problem : YSACheckFormatTexts(texts))
            ADD_FAILURE() << name << ": " << YDKToUTF8(problem.c_str());
        // Every format the program uses is there, in every locale.
        for (const auto& [key, kinds] : YSAGradebookFormats())
            EXPECT_EQ(texts.count(key), 1u) << name << " lacks " << YDKToUTF8(key.c_str());
    }
    const auto base = files.at("resource.xml");
    EXPECT_EQ(base.at(L"STR_DATE_ORDER_FORMAT"), L"MDY");
    EXPECT_EQ(files.at("resource[de_de].xml").at(L"STR_DATE_ORDER_FORMAT"), L"DMY");
}

TEST(GradebookFormat, TheLintFailsOnAnArchiveWhoseFormatTakesAnIntegerForAText)
{
    const auto files = ArchiveTexts(BAD_FORMAT_ARCHIVE);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_TRUE(YSACheckFormatTexts(files.at("resource.xml")).empty());
    const std::vector<std::wstring> problems = YSACheckFormatTexts(files.at("resource[de_de].xml"));
    // Each file is checked alone against what the callers pass, not against the base file. In the
    // message, 's' is a text and 'd' an integer, in the order of the conversions.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], L"STR_SESSION_NAME_FORMAT: \"%s (%d)\" takes 'sd', its callers hand 'ss'");
    // And an unknown *_FORMAT key is one the program cannot check.
    EXPECT_EQ(YSACheckFormatTexts({{L"STR_NEW_FORMAT", L"%d"}}).size(), 1u);
}

TEST(GradebookStrip, ChildrenGoLeftToRightFourApartAndCentreOnTheTallest)
{
    std::vector<YSA_STRIP_CHILD> children(3);
    children[0].width = 100;
    children[0].height = 30;
    children[1].width = 50;
    children[1].height = 20;
    children[2].width = 10;
    children[2].height = 29;
    float width = 0, height = 0;
    YSALayStripChildren(children, 2, 6, &width, &height);
    // Each x is the previous x plus its width plus 4: 4, then 4 + 100 + 4 = 108, then 108 + 50 + 4
    // = 162. The 2 passed in does not shift the children.
    EXPECT_FLOAT_EQ(children[0].x, 4);
    EXPECT_FLOAT_EQ(children[1].x, 108);
    EXPECT_FLOAT_EQ(children[2].x, 162);
    // Below a top margin of 1, each child is lowered by half its difference to the tallest: (30 -
    // 20) / 2 + 1 = 6, and (30 - 29) / 2 + 1 = 1.5, so halves are kept.
    EXPECT_FLOAT_EQ(children[0].y, 1);
    EXPECT_FLOAT_EQ(children[1].y, 6);
    EXPECT_FLOAT_EQ(children[2].y, 1.5f);
    // The last child ends at 172 and a closing gap of 4 makes 176, to which the passed 2 is added.
    // The height is the passed 6, a margin of 1 above and below, and the tallest child.
    EXPECT_FLOAT_EQ(width, 2 + 176);
    EXPECT_FLOAT_EQ(height, 6 + 2 + 30);

    std::vector<YSA_STRIP_CHILD> two(2);
    two[0].width = 100;
    two[1].width = 50;
    YSALayStripChildren(two, 3, 0, &width, &height);
    EXPECT_FLOAT_EQ(width, 3 + 162);
    std::vector<YSA_STRIP_CHILD> none;
    // Without children the opening gap and the two margins remain: 3 + 4 = 7 wide and 4 + 2 = 6
    // high.
    YSALayStripChildren(none, 3, 4, &width, &height);
    EXPECT_FLOAT_EQ(width, 7);
    EXPECT_FLOAT_EQ(height, 6);
}

TEST(GradebookRoutines, TypedLinesSkipEmptyOnesAndKeepTheirBlanks)
{
    using Lines = std::vector<std::wstring>;
    EXPECT_EQ(YSANonEmptyLines(L"a\n\nb "), (Lines{L"a", L"b "}));
    EXPECT_EQ(YSANonEmptyLines(L"\n\n"), Lines{});
    EXPECT_EQ(YSANonEmptyLines(L""), Lines{});
    // Only the newline splits, so a carriage return stays in its line, and a line of blanks is not
    // empty.
    EXPECT_EQ(YSANonEmptyLines(L" \r\nx\n"), (Lines{L" \r", L"x"}));
}
} // namespace
