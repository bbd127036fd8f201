// The notebook's reading of its command line, the command line it hands to
// another notebook, and the filling of the archive's number formats.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "YSANotebookStart.h"
#include "YSANotebookText.h"

namespace
{
// One row of the table: `files` and `commands` are the input, every later field is the expected
// result. `device` counts only when `flags` holds YSA_START_CONNECT; in the other rows its zeros
// are filler.
struct StartCase
{
    const char* name;
    std::vector<std::wstring> files;
    std::vector<std::wstring> commands;
    bool showProperties;
    std::wstring document;
    std::vector<std::wstring> moreFiles;
    uint32_t flags;
    uint32_t device[3];
    bool badConnect;
};

TEST(NotebookStart, CommandLineCases)
{
    const std::wstring id = L"<CONNECT=0X00000001-0X00000002-0X00000003>";
    // Options may stand anywhere among the files: `a.ink -d b.ink -noui` turns the properties on,
    // makes a.ink the document and leaves b.ink in `moreFiles`. CLEAR_FILENAME sets its flag only
    // from a command of its own; inside the brackets of a CONNECT it adds none.
    const StartCase cases[] = {
        {"-d alone", {L"-d"}, {}, true, L"", {}, 0, {0, 0, 0}, false},
        {"-noui is no document", {L"-noui"}, {}, false, L"", {}, 0, {0, 0, 0}, false},
        {"-d among files", {L"a.ink", L"-d", L"b.ink", L"-noui"}, {}, true, L"a.ink", {L"b.ink"}, 0, {0, 0, 0},
         false},
        {"-d first", {L"-d", L"a.ink"}, {}, true, L"a.ink", {}, 0, {0, 0, 0}, false},
        {"CONNECT and CLEAR_FILENAME in one", {L"a.ink"}, {L"<CONNECT=0X00000001-0X00000002-0X00000003 CLEAR_FILENAME>"},
         false, L"a.ink", {}, YSA_START_CONNECT, {1, 2, 3}, false},
        {"CONNECT and CLEAR_FILENAME in two", {L"a.ink"}, {id, L"<CLEAR_FILENAME>"}, false, L"a.ink", {},
         YSA_START_CONNECT | YSA_START_CLEAR_FILENAME, {1, 2, 3}, false},
        {"a later CONNECT wins", {}, {id, L"<CONNECT=0X0000000A-0X0000000B-0X0000000C>"}, false, L"", {},
         YSA_START_CONNECT, {10, 11, 12}, false},
        {"an unreadable CONNECT is dropped", {}, {L"<CONNECT=0X00000001-junk>"}, false, L"", {}, 0, {0, 0, 0}, true},
        {"a file:// entry is decoded", {L"file:///tmp/a%20%22b%22.ink"}, {}, false, L"/tmp/a \"b\".ink", {}, 0,
         {0, 0, 0}, false},
    };
    for (const StartCase& c : cases)
    {
        // Starts false for each row, so that one unreadable CONNECT cannot colour the rows after
        // it.
        bool bad = false;
        const YSA_START_REQUEST request = YSAReadStartRequest(c.files, c.commands, &bad);
        EXPECT_EQ(request.showProperties, c.showProperties) << c.name;
        EXPECT_EQ(request.document, c.document) << c.name;
        EXPECT_EQ(request.moreFiles, c.moreFiles) << c.name;
        EXPECT_EQ(request.flags, c.flags) << c.name;
        if ((c.flags & YSA_START_CONNECT) != 0)
        {
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(request.device[i], c.device[i]) << c.name;
        }
        EXPECT_EQ(bad, c.badConnect) << c.name;
    }
}

TEST(NotebookStart, PathsWithCommandLineSyntaxTravelAsFileUris)
{
    // One path holding a space, quotes, a bracketed command and an option, each of which would
    // split or change the command line if it were passed on raw.
    const std::wstring hostile = L"/tmp/a \"b\" <CONNECT=x> -d.ink";
    const std::wstring line = YSAOpenCommandLine(hostile);
    // Nothing the core's splitter reads as syntax is left between the quotes.
    const std::wstring inner = line.substr(1, line.size() - 2);
    EXPECT_EQ(line.front(), L'"');
    EXPECT_EQ(line.back(), L'"');
    EXPECT_EQ(inner.find_first_of(L"\"<>"), std::wstring::npos) << std::string(inner.begin(), inner.end());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(inner.rfind(L"file://", 0), 0u);
    EXPECT_EQ(YSADecodeFileEntry(inner), hostile);

    // A plain path stays plain; a relative one is made absolute, so that it
    // never begins with "-".
    EXPECT_EQ(YSAOpenCommandLine(L"/tmp/lesson.ink"), L"\"/tmp/lesson.ink\"");
    // The absolute result depends on the working directory, so only its two ends are checked:
    // index 0 is the quote, index 1 the leading slash.
    const std::wstring relative = YSAOpenCommandLine(L"-d.ink");
    EXPECT_EQ(relative[1], L'/');
    EXPECT_NE(relative.find(L"/-d.ink\""), std::wstring::npos);
    // Percent signs are encoded too, and non-ASCII text survives.
    const std::wstring uml = YSAOpenCommandLine(L"/tmp/100% Übung.ink");
    EXPECT_EQ(YSADecodeFileEntry(uml.substr(1, uml.size() - 2)), L"/tmp/100% Übung.ink");
}

// In order: an escape cut short, digits that are not hexadecimal, an encoded NUL, and a UTF-8 lead
// byte without its continuation. Each gives an empty text, and so no document.
TEST(NotebookStart, MalformedFileUrisOpenNothing)
{
    for (const wchar_t* entry : {L"file:///tmp/a%2", L"file:///tmp/a%zz", L"file:///tmp/%00x", L"file:///tmp/%C3"})
    {
        EXPECT_EQ(YSADecodeFileEntry(entry), L"") << std::wstring(entry).size();
        bool bad = false;
        EXPECT_EQ(YSAReadStartRequest({entry}, {}, &bad).document, L"");
    }
}

TEST(NotebookText, FormatsFillOnlyMatchingConversions)
{
    EXPECT_EQ(YSAFormatNumbers(L"Page %d of %d", {2, 5}), L"Page 2 of 5");
    // `%%` becomes one percent sign and uses up no value, so the single 40 matches the single
    // `%d`.
    EXPECT_EQ(YSAFormatNumbers(L"Saving %d%%", {40}), L"Saving 40%");
    // A text whose conversions do not match is shown as it stands.
    EXPECT_EQ(YSAFormatNumbers(L"Page %d of %d", {2}), L"Page %d of %d");
    // The count fits here, but `%s` is not a number conversion.
    EXPECT_EQ(YSAFormatNumbers(L"Page %s", {2}), L"Page %s");
    // Two values for three conversions: nothing is filled in part.
    EXPECT_EQ(YSAFormatNumbers(L"Page %d %d %d", {1, 2}), L"Page %d %d %d");
    EXPECT_EQ(YSAFormatNumbers(L"Trailing %", {1}), L"Trailing %");
}
} // namespace
