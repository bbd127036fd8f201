// String tables and resource macros: what a STRINGTABLE holds, what voids
// it, and how %NAME% macros expand through the two core tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogRingReader.h"
#include "TestInstallation.h"
#include "YOSResourceFactoryImpl.h"
#include "YOSObject.h"

using yoreltest::TestCore;
using yoreltest::TestInstallation;
using yoreltest::WriteZip;

namespace
{
// The XML goes in just as given, so a caller can pass elements other than STRING, comments, or
// strings that are meant to be refused.
std::string Index(const std::string& strings)
{
    return yoreltest::ResourceIndex("<STRINGTABLE>" + strings + "</STRINGTABLE>");
}

// Makes STR_0 to STR_9 with the values "Text 0" to "Text 9". Tests put a bad string before or
// after them to show that good neighbours do not rescue a table.
std::string TenGoodStrings()
{
    std::string body;
    for (int i = 0; i < 10; ++i)
        body += "<STRING NAME=\"STR_" + std::to_string(i) + "\">Text " + std::to_string(i) + "</STRING>";
    return body;
}

class StringTable : public ::testing::Test
{
protected:
    // The string table of an archive whose index is given, or null.
    YDKPtr<YOSStringTable> TableOf(const std::string& index)
    {
        // Each call writes an archive of its own, table1.yrf, then table2.yrf and so on, so a
        // second table in the same test does not overwrite the first. The name is plain ASCII,
        // which is why it can be widened character by character below.
        const std::string name = "table" + std::to_string(++m_nArchives) + ".yrf";
        WriteZip(m_install.ResourcesDir() + "/" + name, {{L"resource.xml", index}});
        YDKPtr<YOSResource> resource;
        YDKPtr<YOSResourceProperty> property;
        YDKPtr<YOSStringTable> table;
        const std::wstring archive(name.begin(), name.end());
        // Opening is expected to succeed even where a test wants no table. A null result without a
        // failure here therefore means that the STRINGTABLE was absent or refused, not that the
        // archive could not be read.
        EXPECT_TRUE(g_pYOSResourceFactory->OpenResource(archive.c_str(), L"resource.xml", &resource));
        if (!resource.IsNull() && resource->GetProperty(L"STRINGTABLE", &property))
            property.QueryInterface(table);
        return table;
    }

    static std::wstring Expand(const wchar_t* text)
    {
        // The call has to succeed for text without macros too. If it yields no string, "<null>" is
        // returned, so the comparison fails with a readable value instead of dereferencing null.
        YDKPtr<YOSString> expanded;
        EXPECT_TRUE(g_pYOSObjectFactory->GetMacroValue(text, &expanded));
        return expanded.IsNull() ? L"<null>" : std::wstring(expanded->GetBuffer(), expanded->GetLength());
    }

    // As a fixture member this exists before the test body runs and outlives the TestCore declared
    // there. Some tests rely on that to swap archives before the core starts.
    TestInstallation m_install;
    int m_nArchives = 0;
};

TEST_F(StringTable, KeysAreExactAndTheFirstOfTwoWins)
{
    TestCore core;
    YDKPtr<YOSStringTable> table =
        TableOf(Index("<STRING NAME=\"STR_A\">One</STRING><STRING NAME=\"STR_A\">Two</STRING>"
                      "<OTHER NAME=\"STR_O\">ignored</OTHER>text between<!-- a comment -->"
                      "<STRING NAME=\"STR_SPLIT\">first<!-- c -->second</STRING>"
                      "<STRING NAME=\"STR_CDATA\"><![CDATA[only a section]]></STRING>"
                      "<STRING NAME=\"STR_AMP\">Fish &amp; Chips</STRING>"));
    ASSERT_FALSE(table.IsNull());
    EXPECT_STREQ(table->GetString(L"STR_A"), L"One");
    EXPECT_EQ(table->GetString(L"str_a"), nullptr);
    EXPECT_EQ(table->GetString(L"STR_O"), nullptr);
    EXPECT_EQ(table->GetString(nullptr), nullptr);
    // The comment cuts the content into two pieces of text, and the first piece alone is the
    // value; they are not joined to "firstsecond".
    EXPECT_STREQ(table->GetString(L"STR_SPLIT"), L"first");
    // A string with nothing but a CDATA section is not found on lookup, yet it does not void the
    // table as an empty STRING does.
    EXPECT_EQ(table->GetString(L"STR_CDATA"), nullptr);
    EXPECT_STREQ(table->GetString(L"STR_AMP"), L"Fish & Chips");
}

TEST_F(StringTable, OneBadStringVoidsTheWholeTable)
{
    TestCore core;
    // No content, whitespace alone and a missing NAME each count as bad. An empty NAME="" does
    // not; the macro test below depends on that.
    const char* const bad[] = {
        "<STRING NAME=\"STR_EMPTY\"/>",
        "<STRING NAME=\"STR_BLANK\"> </STRING>",
        "<STRING NAME=\"STR_LINES\">\n\t\n</STRING>",
        "<STRING>no name</STRING>",
    };
    for (const char* string : bad)
    {
        // Placing the bad string last and then first shows that its position does not matter:
        // neither the strings read before it nor those after it survive.
        EXPECT_TRUE(TableOf(Index(TenGoodStrings() + string)).IsNull()) << string;
        EXPECT_TRUE(TableOf(Index(string + TenGoodStrings())).IsNull()) << string;
    }
    EXPECT_FALSE(TableOf(Index(TenGoodStrings())).IsNull());
    // No STRINGTABLE, or a RESOURCE elsewhere than at the top or below it.
    EXPECT_TRUE(TableOf("<RESOURCE><IMAGETABLE/></RESOURCE>").IsNull());
    // Of two RESOURCE elements under PACKAGE the second one counts. An empty one before the table
    // does no harm, while an empty one after it hides the table.
    EXPECT_FALSE(TableOf("<PACKAGE><RESOURCE/><RESOURCE><STRINGTABLE><STRING NAME=\"A\">a</STRING></STRINGTABLE>"
                         "</RESOURCE></PACKAGE>")
                     .IsNull());
    EXPECT_TRUE(TableOf("<PACKAGE><RESOURCE><STRINGTABLE><STRING NAME=\"A\">a</STRING></STRINGTABLE></RESOURCE>"
                        "<RESOURCE/></PACKAGE>")
                    .IsNull());
}

TEST_F(StringTable, MacrosExpandThroughTheCoreTablesOEMFirst)
{
    TestCore core;
    YDKPtr<YOSStringTable> oem =
        TableOf(Index("<STRING NAME=\"PRODUCT\">Demo</STRING><STRING NAME=\"BOTH\">from OEM</STRING>"
                      "<STRING NAME=\"\">empty name</STRING>"));
    YDKPtr<YOSStringTable> common = TableOf(Index("<STRING NAME=\"BOTH\">from common</STRING>"
                                                  "<STRING NAME=\"GREETING\">Hello</STRING>"
                                                  "<STRING NAME=\"LOOP\">x%LOOP%</STRING>"));
    ASSERT_FALSE(oem.IsNull());
    ASSERT_FALSE(common.IsNull());
    // These take the place of the tables loaded when the core started, so %PRODUCT% gives Demo
    // here and not the staged Yorel.
    g_pYOSResourceFactory->SetOEMStringTable(oem);
    g_pYOSResourceFactory->SetCommonStringTable(common);

    struct Case
    {
        const wchar_t* text;
        const wchar_t* expected;
    };
    // In "100% of %PRODUCT%" the first two signs enclose " of ", a name neither table has. The
    // first sign then stays as text and the second can still open %PRODUCT%. "%%" is the macro
    // with the empty name, which the OEM table defines here.
    const Case cases[] = {
        {L"Welcome to %PRODUCT%", L"Welcome to Demo"},
        {L"100% of %PRODUCT%", L"100% of Demo"},
        {L"%UNKNOWN%", L"%UNKNOWN%"},
        {L"%%", L"empty name"},
        {L"%BOTH%", L"from OEM"},
        {L"%GREETING%, %PRODUCT%!", L"Hello, Demo!"},
        {L"50%", L"50%"},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Expand(c.text), c.expected) << c.text;

    // A value that names itself stops growing.
    const std::wstring loop = Expand(L"%LOOP%");
    // Each replacement turns %LOOP% into x%LOOP%, and scanning resumes at the second character,
    // where the macro starts again. After 256 replacements that makes 256 x's and the six
    // characters of %LOOP%, 262 in total.
    EXPECT_EQ(loop.substr(0, 5), L"xxxxx");
    EXPECT_LT(loop.size(), 1000u);
    const std::vector<std::string> texts = yoreltest::TextsFrom(yoreltest::ReadLogRing(), "LoadString");
    // Exactly one message also shows that none of the cases above ran into the limit.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "Macro expansion stopped after 256 replacements: %LOOP%");

    // Without tables every text stays as it is.
    g_pYOSResourceFactory->SetOEMStringTable(nullptr);
    g_pYOSResourceFactory->SetCommonStringTable(nullptr);
    EXPECT_EQ(Expand(L"Welcome to %PRODUCT%"), L"Welcome to %PRODUCT%");
}

TEST_F(StringTable, WithoutTheEmptyNameTwoSignsStayAsTheyAre)
{
    TestCore core;
    YDKPtr<YOSStringTable> oem = TableOf(Index("<STRING NAME=\"PRODUCT\">Demo</STRING>"));
    g_pYOSResourceFactory->SetOEMStringTable(oem);
    EXPECT_EQ(Expand(L"%%"), L"%%");
    // The first two signs form an empty name that is not defined, so the first one stays as text.
    // The second sign then opens %PRODUCT%, which leaves "%Demo".
    EXPECT_EQ(Expand(L"%%PRODUCT%"), L"%Demo");
}

TEST_F(StringTable, TheCoreArchivesLoadAtStartOEMUnexpandedCommonWithOEM)
{
    // Fixture core archives in place of the staged ones.
    ::unlink((m_install.ResourcesDir() + "/yos_oem.yrf").c_str());
    ::unlink((m_install.ResourcesDir() + "/yos_common.yrf").c_str());
    WriteZip(m_install.ResourcesDir() + "/yos_oem.yrf",
             {{L"resource.xml", Index("<STRING NAME=\"PRODUCT\">Demo</STRING>"
                                      "<STRING NAME=\"SLOGAN\">%PRODUCT% rules</STRING>")}});
    WriteZip(m_install.ResourcesDir() + "/yos_common.yrf",
             {{L"resource.xml", Index("<STRING NAME=\"GREETING\">%PRODUCT% says hello</STRING>")}});
    // The core has to start after the archives are written, because it loads both tables at start.
    TestCore core;
    // A value inserted by a macro is scanned again from its second character
    // on: what starts with a macro shows whether the table expanded it.
    EXPECT_EQ(Expand(L"%SLOGAN%"), L"%PRODUCT% rules");
    // Had the common table kept its value unexpanded, the leading %PRODUCT% would have survived
    // here as it does for %SLOGAN%. "Demo" shows that the value was expanded on loading, with the
    // OEM table already in place.
    EXPECT_EQ(Expand(L"%GREETING%"), L"Demo says hello");
    // Every later table expands with both.
    YDKPtr<YOSStringTable> table = TableOf(Index("<STRING NAME=\"STR_A\">%GREETING% from %PRODUCT%</STRING>"));
    ASSERT_FALSE(table.IsNull());
    EXPECT_STREQ(table->GetString(L"STR_A"), L"Demo says hello from Demo");
}

TEST_F(StringTable, TheStagedCoreArchivesDefineTheSuitesMacros)
{
    TestCore core;
    EXPECT_EQ(Expand(L"%PRODUCT%"), L"Yorel");
    EXPECT_EQ(Expand(L"%DEFAULT_FONT%"), L"Sans");
    // An undefined macro comes back unchanged, so a value that differs from the macro's own text
    // proves that a staged table defines it.
    for (const wchar_t* macro : {L"%UNTITLED%", L"%CLOSE%", L"%CANCEL%", L"%YES%", L"%NO%", L"%COPYRIGHTS%"})
    {
        const std::wstring value = Expand(macro);
        EXPECT_FALSE(value.empty()) << macro;
        EXPECT_NE(value, macro);
    }
    // A core archive in the locale's place is there: nothing was logged.
    EXPECT_TRUE(yoreltest::TextsFrom(yoreltest::ReadLogRing(), "GetResourceDocument").empty());
}

TEST_F(StringTable, WithoutCoreArchivesTheCoreStartsWithoutTables)
{
    ::unlink((m_install.ResourcesDir() + "/yos_oem.yrf").c_str());
    ::unlink((m_install.ResourcesDir() + "/yos_common.yrf").c_str());
    TestCore core;
    EXPECT_EQ(Expand(L"%PRODUCT%"), L"%PRODUCT%");
    EXPECT_TRUE(yoreltest::TextsFrom(yoreltest::ReadLogRing(), "GetResourceDocument").empty());
}
} // namespace
