// Importing content packs end to end: rows, data files, progress, the
// version decision, removal of the installed version and the rollback of
// rows and files together.
#include <utime.h>

#include <algorithm>

#include "ContentImportSupport.h"
#include "HexText.h"

using namespace contenttest;
using yoreltest::ReadFile;
using yoreltest::WriteFile;

namespace
{
// Builds packs from source folders, imports them into a repository on disk and checks the rows,
// data files, log lines and progress reports that follow. Signatures reads the expected assets out
// of a pack's own XML, Phase picks one phase out of the recorded progress, and FilesEndingWith
// counts leftovers such as .tmp and .delete files. Several tests import more than once into the
// same repository, so the order of their imports is part of what they check. The version and
// rollback tests take a Dump of the rows and Hashes of the files beforehand and compare both after
// an import that must fail.
std::vector<std::string> Signatures(const std::string& source)
{
    std::vector<std::string> found;
    const std::string all = ReadFile(source + "/assets.xml");
    // Cuts at the first closing DATA tag, so ASSET elements further down are not counted as assets
    // of the pack. Without such a tag, find gives npos and substr keeps the whole text.
    const std::string text = all.substr(0, all.find("</DATA>"));
    // The searched text is 11 characters long, so at + 11 is the first character of the signature
    // and the next quote ends it.
    for (size_t at = text.find("<ASSET ID=\""); at != std::string::npos; at = text.find("<ASSET ID=\"", at + 1))
        found.push_back(text.substr(at + 11, text.find('"', at + 11) - at - 11));
    return found;
}

// Gives the file number and percentage of each report of one phase, in the order they were
// recorded. The tests that import twice expect phases of the first import to be absent, so they
// count on the recording holding the latest import alone.
std::vector<std::pair<int32_t, double>> Phase(int32_t phase)
{
    std::vector<std::pair<int32_t, double>> values;
    for (const Progress& report : RecordedProgress())
        if (report.phase == phase)
            values.push_back({report.fileNumber, report.percent});
    return values;
}

// Files below the folder whose names end so.
size_t FilesEndingWith(const std::string& folder, const std::string& ending)
{
    // The pattern is quoted so that find receives the asterisk itself and the shell does not
    // expand it against the working directory.
    const ToolResult found = RunTool("find " + Quoted(folder) + " -name " + Quoted("*" + ending) + " | wc -l");
    return static_cast<size_t>(std::atoi(found.output.c_str()));
}
} // namespace

using ContentImport = ContentImportTest;

TEST_F(ContentImport, NewPackWritesItsRowsFilesAndProgress)
{
    ASSERT_TRUE(Import(BuildFrom({"pack_a_1"}))) << Log();

    EXPECT_EQ(PythonRows("SELECT Name, Version, Date FROM ContentPack"),
              std::vector<std::string>({"Pack A|1.0|2024-01-01"}));
    const std::vector<std::string> signatures = Signatures(PackSource("pack_a_1"));
    // Stops here if the XML yields another number: with an empty list the loop below would compare
    // nothing and still pass.
    ASSERT_EQ(signatures.size(), 10u);
    EXPECT_EQ(PythonRows("SELECT COUNT(*) FROM Asset JOIN AssetPackMap ON IDAsset = Asset.ID"),
              std::vector<std::string>({"10"}));
    // The row holds a path relative to the asset folder, whose two directories are the signature's
    // last four characters: A1B2C3D4E5 ends in D4 and E5. The same path is checked on disk below,
    // with the asset folder in front.
    EXPECT_EQ(PythonRows("SELECT DataFileName FROM Asset WHERE Signature = 'A1B2C3D4E5'"),
              std::vector<std::string>({"D4/E5/A1B2C3D4E5.ink"}));
    for (const std::string& signature : signatures)
    {
        EXPECT_EQ(ReadFile(AssetFile(signature)), ReadFile(PackSource("pack_a_1/data/" + signature + ".ink")))
            << signature;
        const std::string thumbnail = ReadFile(PackSource("pack_a_1/thumbs/" + signature + ".png"));
        // SQLite's hex() writes capitals, hence lower() before comparing with the text made from
        // the thumbnail's bytes. at(0) throws when the row is missing, which fails the test
        // instead of reading past an empty vector.
        EXPECT_EQ(PythonRows("SELECT lower(hex(ThumbnailFile)) FROM Asset WHERE Signature = '" + signature + "'").at(0),
                  yoreltest::HexText(thumbnail.data(), thumbnail.size()))
            << signature;
    }
    EXPECT_EQ(AssetFile("A1B2C3D4E5"), m_assets + "/D4/E5/A1B2C3D4E5.ink");
    EXPECT_EQ(FilesEndingWith(m_assets, ".tmp"), 0u);

    // Each row is a label, a query and the text it must give. Where group_concat joins several
    // values, an inner query sorts them first, so that the expected text does not hang on the
    // order in which SQLite visits the rows.
    const FileCase rows[] = {
        {"tags of the shared asset", "SELECT group_concat(Value) FROM (SELECT Value FROM AssetTag, Asset WHERE "
                                     "IDAsset = Asset.ID AND Signature = 'SHARED0001' ORDER BY Value)",
         "animal,farm"},
        {"nested group under its parent", "SELECT P.Name || '/' || C.Name FROM AssetGroup C, AssetGroup P WHERE "
                                          "C.IDParent = P.ID AND C.Name = 'Farm'",
         "Animals/Farm"},
        {"group members", "SELECT COUNT(*) FROM GroupAssetMap", "3"},
        {"group tag", "SELECT Value FROM GroupTag", "zoo"},
        {"facts of the pack", "SELECT COUNT(*) FROM FactPackMap", "3"},
        {"a fact's ages", "SELECT AgeMin || '-' || AgeMax FROM ViewFact WHERE NameEntity = 'cat'", "5-9"},
        {"languages", "SELECT group_concat(LocaleID) FROM (SELECT LocaleID FROM Language ORDER BY 1)", "de_de,en_us"},
        {"a translation", "SELECT Translated FROM ViewTranslation WHERE LocaleID = 'de_de' AND Text = 'black'",
         "Schwarz"},
        {"the built-in subjects", "SELECT COUNT(*) FROM Subject", "5"},
        {"the English subject's locale", "SELECT LocaleID FROM SubjectLanguage", "en_us"},
    };
    ExpectFile(rows);

    EXPECT_EQ(Phase(1), (std::vector<std::pair<int32_t, double>>{{0, 0}}));
    // The phase stands at 50 before the first asset, and the ten assets share the other half, 50 /
    // 10 = 5 each: 55, 60 and so on up to 100. A closing 100 follows the last asset's own, which
    // makes twelve reports.
    std::vector<std::pair<int32_t, double>> assets = {{0, 50}};
    for (int i = 1; i <= 10; ++i)
        assets.push_back({0, 50 + 5 * i});
    assets.push_back({0, 100});
    EXPECT_EQ(Phase(2), assets);
    const auto facts = Phase(3);
    // Two reports before the facts, one for each of the three facts and a closing one: 0, 50,
    // 66.67, 83.33, 100, 100. The size is asserted first because the lines below index into the
    // vector.
    ASSERT_EQ(facts.size(), 6u);
    EXPECT_EQ(facts[0].second, 0);
    EXPECT_EQ(facts[1].second, 50);
    EXPECT_NEAR(facts[2].second, 50 + 50.0 / 3, 1e-9);
    EXPECT_EQ(facts[4].second, 100);
    EXPECT_EQ(facts[5].second, 100);
    // Phase 4 per file: 0, 50, a report per string, 100.
    const std::vector<std::pair<int32_t, double>> translations = Phase(4);
    // The first file has two strings, so each adds 25 to the 50; the second has three, so each
    // adds 50 / 3. The last string already reaches 100 and the end of the file reports it again.
    // The pairs are compared exactly, so the importer's arithmetic must round to the same doubles
    // as these expressions.
    EXPECT_EQ(translations, (std::vector<std::pair<int32_t, double>>{
                                {1, 0}, {1, 50}, {1, 75}, {1, 100}, {1, 100}, {2, 0}, {2, 50}, {2, 50 + 50.0 / 3},
                                {2, 50 + 100.0 / 3}, {2, 100}, {2, 100}}));
    for (const Progress& report : RecordedProgress())
    {
        EXPECT_EQ(report.pack, L"Pack A");
        EXPECT_EQ(report.fileCount, report.phase == 4 ? 2u : 0u);
    }
    // Phase 5 belongs to the removal of an installed version, and here there was none to remove.
    EXPECT_TRUE(Phase(5).empty());
}

TEST_F(ContentImport, SameVersionOnlyGainsNewLanguages)
{
    ASSERT_TRUE(Import(BuildFrom({"pack_a_1"}))) << Log();
    // Taken before the second import, so that the comparison below shows no data file was added,
    // dropped or rewritten.
    const std::string assetsBefore = Hashes(m_assets);
    // Without assets.xml and facts.xml: neither is read again.
    ASSERT_TRUE(Import(BuildFrom({"pack_a_1", "pack_a_fr"}, "--drop assets.xml --drop facts.xml"))) << Log();

    EXPECT_EQ(Logged(L"0 Version 1.0 of content pack "), 1u) << Log();
    EXPECT_EQ(Logged(L" already exists"), 1u);
    EXPECT_EQ(Hashes(m_assets), assetsBefore);
    EXPECT_EQ(PythonRows("SELECT LocaleID FROM Language, LanguagePackMap WHERE IDLanguage = Language.ID ORDER BY 1"),
              std::vector<std::string>({"de_de", "en_us", "fr_fr"}));
    EXPECT_EQ(PythonRows("SELECT Translated FROM ViewTranslation WHERE LocaleID = 'fr_fr' ORDER BY 1"),
              std::vector<std::string>({"Brun", "Noir"}));
    // The first import did report these three phases; their absence now shows that the second one
    // skipped assets and facts altogether.
    EXPECT_TRUE(Phase(1).empty());
    EXPECT_TRUE(Phase(2).empty());
    EXPECT_TRUE(Phase(3).empty());
    // Files in the archive's order: de_de, en_us, fr_fr.
    EXPECT_EQ(Phase(4), (std::vector<std::pair<int32_t, double>>{
                            {1, 0}, {1, 100}, {2, 0}, {2, 100}, {3, 0}, {3, 50}, {3, 75}, {3, 100}, {3, 100}}));
    EXPECT_EQ(File().Count("ContentPack"), 1);
}

TEST_F(ContentImport, UpgradeRemovesTheOldVersionAndKeepsWhatAnotherPackShares)
{
    // Pack B goes in first, so SHARED0001 already belongs to another pack when A 1.0 arrives and
    // must outlive the removal of A 1.0.
    ASSERT_TRUE(Import(BuildFrom({"pack_b"}))) << Log();
    ASSERT_TRUE(Import(BuildFrom({"pack_a_1"}))) << Log();
    const std::string sharedBefore = ReadFile(AssetFile("SHARED0001"));
    ASSERT_TRUE(Import(BuildFrom({"pack_a_2"}))) << Log();

    EXPECT_EQ(Logged(L"0 Version 2.0 is an upgrade of content pack "), 1u) << Log();
    EXPECT_EQ(Logged(L"Successfully removed installed version of content pack "), 1u);
    // The removal reports its start and then five equal steps of 20 up to 100.
    EXPECT_EQ(Phase(5), (std::vector<std::pair<int32_t, double>>{{0, 0}, {0, 20}, {0, 40}, {0, 60}, {0, 80}, {0, 100}}));
    EXPECT_EQ(Phase(1), (std::vector<std::pair<int32_t, double>>{{0, 0}}));
    EXPECT_EQ(PythonRows("SELECT Name, Version FROM ContentPack ORDER BY Name"),
              std::vector<std::string>({"Pack A|2.0", "Pack B|1.0"}));
    // What remains is the kept signature, the asset new in 2.0, B's own asset and the shared one,
    // each exactly once.
    EXPECT_EQ(PythonRows("SELECT Signature FROM Asset ORDER BY Signature"),
              std::vector<std::string>({"A1B2C3D4E5", "PACKA20001", "PACKB00001", "SHARED0001"}));
    for (int i = 1; i <= 8; ++i)
    {
        const std::string signature = "PACKA0000" + std::to_string(i);
        EXPECT_FALSE(Exists(AssetFile(signature))) << signature;
    }
    // Shared with B: row and file stay as they were.
    EXPECT_EQ(ReadFile(AssetFile("SHARED0001")), sharedBefore);
    // A kept signature: the new version's data replaced the old file.
    EXPECT_EQ(ReadFile(AssetFile("A1B2C3D4E5")), ReadFile(PackSource("pack_a_2/data2/A1B2C3D4E5.ink")));
    // Old files are set aside under this ending while an import runs; after a successful one none
    // may be left.
    EXPECT_EQ(FilesEndingWith(m_assets, ".delete"), 0u);
    EXPECT_EQ(FilesEndingWith(m_assets, ".tmp"), 0u);
    const FileCase rows[] = {
        {"old facts of A alone are gone", "SELECT COUNT(*) FROM ViewFact WHERE NameEntity IN ('cat', 'cow')", "0"},
        {"the shared fact stays once", "SELECT COUNT(*) FROM Fact, Entity WHERE IDEntity = Entity.ID AND Name = 'dog'",
         "1"},
        {"German went with the old version", "SELECT COUNT(*) FROM Language WHERE LocaleID = 'de_de'", "0"},
        {"groups of A", "SELECT COUNT(*) FROM AssetGroup WHERE Name IN ('Animals', 'Farm')", "1"},
    };
    ExpectFile(rows);
}

// Versions compare part by part.
TEST_F(ContentImport, VersionDecision)
{
    // One pair of versions and its outcome: the import's result, a piece of the log that must
    // occur once, and how many pack rows still carry the installed version text afterwards.
    struct Case
    {
        const char* installed;
        const char* incoming;
        bool imported;
        const wchar_t* message;
        int32_t installedVersionRows;
    };
    // Parts are compared as whole numbers, so 1.10 beats 1.9 because 10 is more than 9, and
    // 1.0000001 beats 1.0 because its second part is 1. An absent part counts as zero, so 2 equals
    // 2.0 and the row keeps the text 2. Words, exponents, signs and a fifth part are refused as
    // errors, not taken for older versions.
    const Case cases[] = {
        {"1.9", "1.10", true, L"0 Version 1.10 is an upgrade of content pack ", 0},
        {"2", "2.0", true, L"0 Version 2.0 of content pack ", 1},
        {"1.0", "beta", false, L"2 Error exists in content pack ", 1},
        {"1.0", "1e3", false, L"2 Error exists in content pack ", 1},
        {"1.0", "-1", false, L"2 Error exists in content pack ", 1},
        {"1.0", "1.0.0.0.1", false, L"2 Error exists in content pack ", 1},
        {"1.0000001", "1.0", false, L"0 Newer version of content pack ", 1},
        {"2.0", "1.9.9", false, L"0 Newer version of content pack ", 1},
    };
    auto zeroXML = [](const char* version) {
        return std::string("<GALLERY><CONTENTPACK NAME=\"Pack M\" DATE=\"2024-02-01\" VERSION=\"") + version +
               "\"/></GALLERY>";
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.installed) + " then " + c.incoming);
        // Renews the fixture by hand so that each pair starts with an empty repository; otherwise
        // the version left by the previous case would be the installed one. The framework's own
        // TearDown then ends the last case.
        TearDown();
        SetUp();
        ASSERT_TRUE(Import(BuildFrom({"minimal", Overlay({{"0.xml", zeroXML(c.installed)}})}))) << Log();
        const std::string dump = Dump();
        const std::string files = Hashes(m_assets);
        EXPECT_EQ(Import(BuildFrom({"minimal", Overlay({{"0.xml", zeroXML(c.incoming)}})})), c.imported);
        EXPECT_EQ(Logged(c.message), 1u) << Log();
        // An upgrade replaces the row, so the installed text is found 0 times; an equal version or
        // a refused one leaves it at 1.
        EXPECT_EQ(File().Count("ContentPack", std::string("Version = '") + c.installed + "'"),
                  c.installedVersionRows);
        // A refused import must leave rows and files as they were. The accepted pairs are left
        // out, since an upgrade changes the rows by design.
        if (!c.imported)
        {
            EXPECT_EQ(Dump(), dump);
            EXPECT_EQ(Hashes(m_assets), files);
        }
    }
}

TEST_F(ContentImport, FailureAfterTheRemovalRestoresRowsAndFiles)
{
    ASSERT_TRUE(Import(BuildFrom({"pack_b"}))) << Log();
    ASSERT_TRUE(Import(BuildFrom({"pack_a_1"}))) << Log();
    const std::string dump = Dump();
    const std::string files = Hashes(m_assets);
    // Makes sure the snapshot really lists the file that version 2.0 will replace, without which
    // the equality of the hashes below would say little about the rollback.
    ASSERT_NE(files.find("D4/E5/A1B2C3D4E5.ink"), std::string::npos);

    // The removal and the kept signature's new file happen before the fact
    // of an unknown subject fails the import.
    EXPECT_FALSE(Import(BuildFrom({"pack_a_2", "pack_a_2_badfact"}))) << Log();
    // All six removal reports came, so the failure struck after the old version was gone and there
    // was something to restore.
    EXPECT_EQ(Phase(5).size(), 6u);
    EXPECT_EQ(Dump(), dump);
    EXPECT_EQ(Hashes(m_assets), files);
    EXPECT_EQ(FilesEndingWith(m_assets, ".delete"), 0u);
    EXPECT_EQ(FilesEndingWith(m_assets, ".tmp"), 0u);
    // The file of the asset new in 2.0 must go too, since the restored rows do not name it.
    EXPECT_FALSE(Exists(AssetFile("PACKA20001")));
}

TEST_F(ContentImport, RecoveryRestoresSetAsideFilesTheRowsStillName)
{
    ASSERT_TRUE(Import(BuildFrom({"pack_a_1"}))) << Log();
    const std::string kept = AssetFile("A1B2C3D4E5");
    // Read before the rename, for comparison with the file that recovery puts back.
    const std::string content = ReadFile(kept);
    // What a crash between the set-aside and the end of an import leaves.
    ASSERT_EQ(::rename(kept.c_str(), (kept + ".delete").c_str()), 0);
    ::mkdir((m_assets + "/QQ").c_str(), 0755);
    ::mkdir((m_assets + "/QQ/RR").c_str(), 0755);
    // No row names this signature, so recovery has to delete its set-aside file, whereas the
    // renamed one above is still named by a row and has to come back.
    WriteFile(m_assets + "/QQ/RR/ORPHANQQRR.ink.delete", "old");
    WriteFile(m_assets + "/QQ/RR/ORPHANQQRR.ink.tmp", "partial");

    // Importing an unrelated pack is enough to start the recovery; pack A itself is not imported
    // again.
    ASSERT_TRUE(Import(BuildFrom({"pack_b"}))) << Log();
    EXPECT_EQ(ReadFile(kept), content);
    EXPECT_FALSE(Exists(kept + ".delete"));
    EXPECT_FALSE(Exists(m_assets + "/QQ/RR/ORPHANQQRR.ink.delete"));
    EXPECT_FALSE(Exists(m_assets + "/QQ/RR/ORPHANQQRR.ink.tmp"));
    EXPECT_EQ(Logged(L"Restored asset file "), 1u) << Log();
    EXPECT_EQ(Logged(L"Removed set-aside asset file "), 1u);
    EXPECT_EQ(Logged(L"Removed temporary asset file "), 1u);
}

TEST_F(ContentImport, UnreadableArchiveTouchesNothing)
{
    const std::string path = m_folder + "/not-a-pack.zip";
    WriteFile(path, "not a zip archive");
    EXPECT_FALSE(Import(path));
    EXPECT_EQ(Logged(L"Failed to open file "), 1u) << Log();
    // Neither the database nor the asset folder may come into being for an archive that cannot be
    // opened.
    EXPECT_FALSE(Exists(m_path));
    EXPECT_FALSE(Exists(m_assets));
}

// Packs made to ship: the same sources give the same bytes, and what no
// pack may hold is refused before anything is written.
TEST_F(ContentImport, AReproduciblePackIsTheSameEveryTimeAndRefusesWhatNoPackHolds)
{
    const std::string png = kPngThumbnail;
    // The thumbnail in the minimal sources is text, which the tool refuses, so a real picture is
    // laid over it. Later sources replace files of earlier ones, which is also how the rows below
    // bring in their broken pictures.
    const std::string good = Overlay({{"thumbs/MINIMAL001.png", png}});
    // Standard error is joined to the output, so the refusal's message can be searched and its
    // lines counted.
    const auto Make = [&](const std::string& out, const std::string& sources) {
        return RunTool(PackTool() + " build " + Quoted(out) + " " + sources + " --reproducible 2>&1");
    };
    const std::string first = m_folder + "/first.zip";
    const std::string second = m_folder + "/second.zip";
    const std::string sources = Quoted(PackSource("minimal")) + " " + Quoted(good);
    ASSERT_EQ(Make(first, sources).status, 0);
    // Another time on a source file: a pack that kept it would differ.
    const struct utimbuf past = {1000000000, 1000000000};
    ::utime((good + "/thumbs/MINIMAL001.png").c_str(), &past);
    ASSERT_EQ(Make(second, sources).status, 0);
    EXPECT_EQ(ReadFile(first), ReadFile(second));
    EXPECT_TRUE(Import(first)) << Log();

    // An IEND chunk takes 12 bytes, so dropping 20 removes the end of the picture and reaches into
    // the chunk before it.
    std::string cut = png.substr(0, png.size() - 20);
    std::string damaged = png;
    // The 8-byte PNG signature and the 25-byte IHDR chunk fill offsets 0 to 32. The next chunk has
    // its length at 33 to 36 and its type at 37 to 40, so this flips a bit in the type's last
    // letter. All lengths stay intact, which makes the picture damaged and not cut.
    damaged[40] ^= 0x40;
    struct Row
    {
        const char* what;
        std::string sources;
        std::string says;
    };
    const std::vector<Row> rows = {
        {"no 0.xml", sources + " --drop 0.xml", "the pack has no 0.xml"},
        {"a thumbnail that is text", Quoted(PackSource("minimal")), "MINIMAL001.png is no PNG picture"},
        {"a cut picture", sources + " " + Quoted(Overlay({{"thumbs/MINIMAL001.png", cut}})),
         "MINIMAL001.png is a cut PNG picture"},
        {"a damaged picture", sources + " " + Quoted(Overlay({{"thumbs/MINIMAL001.png", damaged}})),
         "MINIMAL001.png has a damaged"},
        {"a name outside the folder", sources + " --text ../x.xml=text", "the entry name ../x.xml leaves"},
        {"a backslash", sources + " --text 'a\\b.xml=text'", "leaves the pack's folder"},
        {"a leading slash", sources + " --text /etc/x=text", "the entry name /etc/x leaves"},
    };
    for (const Row& row : rows)
    {
        // The rows share one output path. Each checks that nothing was left there, so a leftover
        // pack shows up at the row that made it.
        const std::string out = m_folder + "/refused.zip";
        const ToolResult made = Make(out, row.sources);
        EXPECT_EQ(made.status, 1) << row.what;
        EXPECT_NE(made.output.find(row.says), std::string::npos) << row.what << ": " << made.output;
        // One line break means one line of message: the tool stops with a single complaint.
        EXPECT_EQ(std::count(made.output.begin(), made.output.end(), '\n'), 1) << made.output;
        EXPECT_FALSE(Exists(out)) << row.what;
    }
    // Counts by output and not by status, because grep -c prints 0 but exits with 1 when nothing
    // matches. ls needs -a to list names that begin with a dot.
    EXPECT_EQ(RunTool("ls -a " + Quoted(m_folder) + " | grep -c '^.pack-'").output, "0\n") << "no partial pack";
}
