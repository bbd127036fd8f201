// The layout format's check: every LAYOUT of every staged resource archive
// builds with no unknown element or attribute, no bad number and no missing
// STR_ or IMAGE_ key, in every locale the archive holds (a variant of its
// index, or a LOCALE block). Other locales are checked by this test run
// again under them.
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <set>

#include "LayoutTestSupport.h"
#include "YDKWalk.h"
#include "YOSZipFileIOImpl.h"

namespace
{
using namespace yoreltest;

// The problems of every layout of the archive, one a line, each with the
// archive and layout; "no table" marks an archive without a window table.
std::string LintArchive(const std::string& path, bool* hasTable = nullptr)
{
    // An archive that does not open yields a problem line of its own, so it fails the caller
    // instead of passing as empty. On this path hasTable is left as the caller set it.
    YDKPtr<YOSResource> resource;
    if (!g_oResourceFactory->OpenResource(Wide(path).c_str(), L"resource.xml", &resource) || resource.IsNull())
        return path + ": does not open\n";
    YDKPtr<YWSWindowTable> table = TableOf(resource);
    // Set before the early return below: an archive without a table and one without problems both
    // answer an empty string, and this flag tells them apart.
    if (hasTable != nullptr)
        *hasTable = !table.IsNull();
    std::string problems;
    if (table.IsNull())
        return problems;
    for (uint32_t i = 0; i < table->GetLayoutCount(); ++i)
    {
        YDKPtr<YOSString> name;
        YDKPtr<YOSString> found;
        // The name is used only once GetLayoutName has succeeded. The message gives the index
        // instead, since there may be no name to print.
        if (!table->GetLayoutName(i, &name) || !table->CheckLayout(name->GetBuffer(), &found))
        {
            problems += path + ": layout " + std::to_string(i) + " does not build\n";
            continue;
        }
        std::string text = YDKToUTF8(found->GetBuffer());
        size_t start = 0;
        // Cuts the text at each newline: "a\nb\n" gives (0, 1), then (2, 3), then stops. The step
        // moves start first, because the next search begins there. Text after the last newline
        // would not be reported, and an empty text adds nothing.
        for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start))
            problems += path + " " + YDKToUTF8(name->GetBuffer()) + ": " + text.substr(start, end - start) + "\n";
    }
    return problems;
}

// Reads a whole entry into memory. An entry that does not open gives an empty text, in which the
// caller then finds no locale.
std::string EntryText(YOSZipFileIO* zip, const wchar_t* entry)
{
    std::string text;
    if (!zip->OpenEntry(entry))
        return text;
    char buffer[4096];
    uint32_t read = 0;
    // A failed read and a read of zero bytes both end the loop. The length is passed to append
    // because the buffer is not terminated.
    while (zip->Read(buffer, 1, sizeof(buffer), &read) && read > 0)
        text.append(buffer, read);
    zip->CloseEntry();
    return text;
}

// The locales an archive holds: its index variants and its LOCALE blocks.
std::set<std::string> ArchiveLocales(const std::string& path)
{
    std::set<std::string> locales;
    YDKPtr<YOSZipFileIO> zip;
    zip.Attach(new YOSZipFileIOImpl());
    // An unreadable archive gives no locales here; LintArchive reports the same path as a problem.
    if (!zip->Open(Wide(path).c_str(), YOS_IO_READ))
        return locales;
    YDKPtr<YOSArray> names;
    std::vector<std::wstring> entries;
    if (zip->GetEntryNames(&names) && !names.IsNull())
        entries = ydkwalk::Texts(names);
    // Used with regex_match, so the whole entry name has to fit: "resource[de_de].xml" gives
    // "de_de", while the same name behind a folder prefix gives nothing.
    const std::regex variant("resource\\[([a-z_]+)\\]\\.xml");
    const std::regex block("LOCALE_CODE=\"([A-Za-z_]+)\"");
    for (const std::wstring& entry : entries)
    {
        const std::string name = YDKToUTF8(entry.c_str());
        std::smatch match;
        if (std::regex_match(name, match, variant))
            locales.insert(match[1]);
        // The size test comes first because name.size() - 4 is unsigned and would wrap on a
        // shorter name. Index variants end in .xml too, so they are also searched for blocks.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0)
        {
            // Kept in a named variable because the regex iterators point into the string; a
            // temporary would be gone while they still read it.
            const std::string text = EntryText(zip, entry.c_str());
            for (std::sregex_iterator it(text.begin(), text.end(), block), end; it != end; ++it)
                locales.insert((*it)[1]);
        }
    }
    zip->Close();
    return locales;
}

// "de_de" as a LANG: "de_DE.UTF-8".
std::string LangOf(const std::string& locale)
{
    std::string lang = locale;
    const size_t underscore = lang.find('_');
    // Without an underscore the loop starts at the end and changes nothing: "de" becomes
    // "de.UTF-8". The cast to unsigned char is needed because toupper is undefined for negative
    // values.
    for (size_t i = underscore == std::string::npos ? lang.size() : underscore; i < lang.size(); ++i)
        lang[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(lang[i])));
    return lang + ".UTF-8";
}

// The first process checks its own locale, collects those of the archives and starts itself once
// for each of the others. Such a child has YWS_TEST_LANG set, which makes it return before
// starting more.
TEST(LayoutLint, EveryLayoutOfEveryStagedArchiveBuildsInEveryLocale)
{
    const std::vector<std::string> archives = StagedArchives();
    // With no archives the loop would find no problems and the test would pass without having
    // checked anything.
    ASSERT_FALSE(archives.empty());
    std::string problems;
    std::set<std::string> locales;
    for (const std::string& archive : archives)
    {
        problems += LintArchive(archive);
        for (const std::string& locale : ArchiveLocales(archive))
            locales.insert(locale);
    }
    const char* lang = std::getenv("YWS_TEST_LANG");
    EXPECT_EQ(problems, "") << "under " << (lang != nullptr ? lang : "en_US.UTF-8");
    if (lang != nullptr)
        return;
    // This process has just checked en_us itself, so it needs no child.
    locales.erase("en_us");
    for (const std::string& locale : locales)
    {
        // The process id is written out because /proc/self would mean the shell or its child, not
        // this binary. The filter repeats this test's name and must change with it: a filter that
        // matches nothing can still exit with 0.
        const ToolResult child =
            RunTool("YWS_TEST_LANG=" + Quoted(LangOf(locale)) + " /proc/" + std::to_string(::getpid()) +
                    "/exe --gtest_filter=LayoutLint.EveryLayoutOfEveryStagedArchiveBuildsInEveryLocale 2>&1");
        EXPECT_EQ(child.status, 0) << locale << "\n" << child.output;
    }
}

TEST(LayoutLint, FindsUnknownElementsBadValuesAndMissingKeys)
{
    for (const char* name : {"ws_lint_unknown", "ws_lint_missing", "ws_layouts"})
        WriteFile(Process().installation->ResourcesDir() + "/" + name + ".yrf",
                  ReadFile(std::string(YWS_LAYOUT_FIXTURES) + "/" + name + ".yrf"));
    const std::string resources = Process().installation->ResourcesDir() + "/";
    bool hasTable = false;
    const std::string unknown = LintArchive(resources + "ws_lint_unknown.yrf", &hasTable);
    // Shows that the problems below come from checking a table that was really found.
    EXPECT_TRUE(hasTable);
    EXPECT_NE(unknown.find("unknown element BLINKING_TEXT"), std::string::npos) << unknown;
    EXPECT_NE(unknown.find("unknown attribute COLOUR of BUTTON"), std::string::npos) << unknown;
    EXPECT_NE(unknown.find("bad number WIDTH=\"wide\" of BUTTON"), std::string::npos) << unknown;
    const std::string missing = LintArchive(resources + "ws_lint_missing.yrf");
    EXPECT_NE(missing.find("missing string STR_ABSENT"), std::string::npos) << missing;
    EXPECT_NE(missing.find("missing image IMAGE_ABSENT"), std::string::npos) << missing;
    // A key that resolves must not be listed, or the check would be reporting every key.
    EXPECT_EQ(missing.find("STR_PRESENT"), std::string::npos) << missing;
    EXPECT_EQ(LintArchive(resources + "ws_layouts.yrf"), "");
    // The fixture holds two locales: its index variant and its LOCALE blocks.
    const std::set<std::string> locales = ArchiveLocales(resources + "ws_layouts.yrf");
    // A locale found in several places counts once, and the set compares in sorted order.
    EXPECT_EQ(locales, (std::set<std::string>{"de_de", "en_us"}));
    EXPECT_EQ(LangOf("de_de"), "de_DE.UTF-8");
}

TEST(LayoutLint, CoversMenus)
{
    for (const char* name : {"ws_menus", "ws_lint_menu"})
        WriteFile(Process().installation->ResourcesDir() + "/" + name + ".yrf",
                  ReadFile(std::string(YWS_LAYOUT_FIXTURES) + "/" + name + ".yrf"));
    const std::string resources = Process().installation->ResourcesDir() + "/";
    // The sound fixture comes first: it shows that valid menus raise nothing, so the problems
    // below are due to the faults in the other one.
    EXPECT_EQ(LintArchive(resources + "ws_menus.yrf"), "");
    const std::string menu = LintArchive(resources + "ws_lint_menu.yrf");
    // LintArchive writes the path, the layout's name, a colon and the problem, so a search text
    // that starts with the name also ties the problem to its layout.
    EXPECT_NE(menu.find("MENU_LINT: unknown element BLINKING_ITEM in MENU"), std::string::npos) << menu;
    EXPECT_NE(menu.find("MENU_LINT: unknown attribute COLOUR of ITEM"), std::string::npos) << menu;
    EXPECT_NE(menu.find("MENU_LINT: missing string STR_ABSENT"), std::string::npos) << menu;
    EXPECT_NE(menu.find("MENU_LINT: an ITEM without a NAME or COMMAND"), std::string::npos) << menu;
    EXPECT_EQ(menu.find("STR_PRESENT"), std::string::npos) << menu;
}

TEST(LayoutLint, CoversToolbarsAndHotKeys)
{
    for (const char* name : {"ws_bars", "ws_lint_bars"})
        WriteFile(Process().installation->ResourcesDir() + "/" + name + ".yrf",
                  ReadFile(std::string(YWS_LAYOUT_FIXTURES) + "/" + name + ".yrf"));
    const std::string resources = Process().installation->ResourcesDir() + "/";
    EXPECT_EQ(LintArchive(resources + "ws_bars.yrf"), "");
    const std::string bars = LintArchive(resources + "ws_lint_bars.yrf");
    EXPECT_NE(bars.find("TOOLBAR_LINT: unknown element BLINKING_ITEM in TOOLBAR"), std::string::npos) << bars;
    // A hot key may refer to an item only if some menu or toolbar has it.
    EXPECT_NE(bars.find("HOT_KEY_LINT: KEY ITEM=\"MENU_ITEM_NOWHERE\" names no menu or toolbar item"),
              std::string::npos)
        << bars;
    EXPECT_NE(bars.find("HOT_KEY_LINT: KEY KEYS=\"Ctrl+Nope\" is no key chord"), std::string::npos) << bars;
    // The valid chord of the same fixture stays out of the report.
    EXPECT_EQ(bars.find("Ctrl+P"), std::string::npos) << bars;
}
TEST(LayoutLint, CoversGridsAndTrees)
{
    for (const char* name : {"ws_lists", "ws_lint_lists"})
        WriteFile(Process().installation->ResourcesDir() + "/" + name + ".yrf",
                  ReadFile(std::string(YWS_LAYOUT_FIXTURES) + "/" + name + ".yrf"));
    const std::string resources = Process().installation->ResourcesDir() + "/";
    EXPECT_EQ(LintArchive(resources + "ws_lists.yrf"), "");
    const std::string lists = LintArchive(resources + "ws_lint_lists.yrf");
    // Each text names the grid as well, so a problem reported for the wrong grid does not satisfy
    // the check.
    for (const char* problem : {"LAYOUT_LINT_GRIDS: GRID GRID_EMPTY without a COLUMN",
                                "LAYOUT_LINT_GRIDS: COLUMN ID=\"0\" of GRID GRID_TWICE used twice",
                                "LAYOUT_LINT_GRIDS: COLUMN ID=\"2\" of GRID GRID_ORDER out of order",
                                "LAYOUT_LINT_GRIDS: TREE inside GRID GRID_NESTED"})
        EXPECT_NE(lists.find(problem), std::string::npos) << problem << "\n" << lists;
    // A correct tree in the same archive is not reported along with the faulty grids.
    EXPECT_EQ(lists.find("TREE_FINE"), std::string::npos) << lists;
}
} // namespace
