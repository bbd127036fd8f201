// Importers as programs of their own: two at once into one repository, and
// the repository read afterwards by SQLite's command-line shell.
#include "ContentImportSupport.h"

using namespace contenttest;

namespace
{
// Runs the import program through a shell and compares its printed progress and exit status with
// what the tests expect. ImportCommand builds the command line, with each path quoted as one
// argument. Shell then queries the database with the SQLite program, so the stored rows are
// checked without the repository's own classes. Imports must have ended before the queries run.
std::string ImportCommand(const std::string& database, const std::string& assets, const std::string& pack)
{
    return Quoted(CONTENT_IMPORT_PROGRAM) + " " + Quoted(database) + " " + Quoted(assets) + " " + Quoted(pack);
}

// Returns only the output and drops the exit status, so a failed query shows up as a text mismatch
// in the caller.
std::string Shell(const std::string& database, const std::string& sql)
{
    return RunTool(Quoted(CONTENT_SQLITE3_SHELL) + " " + Quoted(database) + " " + Quoted(sql)).output;
}
} // namespace

using ContentImportProcesses = ContentImportTest;

TEST_F(ContentImportProcesses, TwoImportersAtOnceBothSucceed)
{
    // Both packs are built before either importer starts, so only the imports overlap.
    const std::string a = BuildFrom({"pack_a_1"});
    const std::string b = BuildFrom({"pack_b"});
    // Both start together; the second waits for the first's transaction.
    const ToolResult both =
        RunTool(ImportCommand(m_path, m_assets, a) + " > " + Quoted(m_folder + "/a.out") + " & first=$!; " +
                ImportCommand(m_path, m_assets, b) + " > " + Quoted(m_folder + "/b.out") +
                " & second=$!; wait $first; echo a=$?; wait $second; echo b=$?");
    // Each importer's standard output goes to its own file, which leaves the echoed exit statuses
    // to search here. The files are added to the message on failure.
    EXPECT_NE(both.output.find("a=0"), std::string::npos) << both.output << yoreltest::ReadFile(m_folder + "/a.out");
    EXPECT_NE(both.output.find("b=0"), std::string::npos) << both.output << yoreltest::ReadFile(m_folder + "/b.out");
    EXPECT_EQ(Shell(m_path, "SELECT Name FROM ContentPack ORDER BY Name;"), "Pack A\nPack B\n");
    // The shared asset once, mapped by both.
    EXPECT_EQ(Shell(m_path, "SELECT COUNT(*) FROM Asset;"), "11\n");
    // One of the 11 assets belongs to both packs, so there is one mapping more: 11 + 1 = 12.
    EXPECT_EQ(Shell(m_path, "SELECT COUNT(*) FROM AssetPackMap;"), "12\n");
}

TEST_F(ContentImportProcesses, ImportTwiceThenListWithTheShell)
{
    const std::string pack = BuildFrom({"pack_b"});
    const ToolResult first = RunTool(ImportCommand(m_path, m_assets, pack));
    EXPECT_EQ(first.status, 0) << first.output;
    EXPECT_NE(first.output.find("progress 1 0.00 0 0\nprogress 2 50.00 0 0\n"), std::string::npos) << first.output;
    const ToolResult second = RunTool(ImportCommand(m_path, m_assets, pack));
    EXPECT_EQ(second.status, 0) << second.output;
    // The same version: its one language is known, at 100 at once.
    EXPECT_EQ(second.output, "progress 4 0.00 1 1\nprogress 4 100.00 1 1\nimported\n");

    EXPECT_EQ(Shell(m_path, "SELECT DISTINCT Name FROM Subject, Fact WHERE Fact.IDSubjectMajor = Subject.IDMajor "
                            "AND Fact.IDSubjectMinor = Subject.IDMinor;"),
              "SCIENCE\n");
    // Still one row per asset after two imports. The shell separates columns with a bar, and the
    // folder 00/01/ comes from the signature's last four characters, 0001.
    EXPECT_EQ(Shell(m_path, "SELECT Signature, DataFileName FROM Asset ORDER BY Signature;"),
              "PACKB00001|00/01/PACKB00001.ink\nSHARED0001|00/01/SHARED0001.ink\n");
    EXPECT_EQ(Shell(m_path, "SELECT LocaleID, Text, Translated FROM ViewTranslation ORDER BY Text;"),
              "en_us|brown|Brown\nen_us|green|Green\n");
}
