// The pack's documents and elements as the import reads them, and packs
// made to harm the repository: each case is the small pack "minimal" with
// some of its entries replaced.
#include <unistd.h>

#include "ContentImportSupport.h"

using namespace contenttest;
using yoreltest::ReadFile;
using yoreltest::WriteFile;

namespace
{
std::string ZeroXML(const std::string& contentPack)
{
    return "<GALLERY>" + contentPack + "</GALLERY>";
}

// The name stays "Minimal" whatever the signature is, which is why the expected messages say "ID
// (Minimal)" even for a bad signature. An empty thumbnail argument leaves the THUMBNAIL_FILE
// element out.
std::string Asset(const std::string& signature, const std::string& children,
                  const std::string& thumbnail = "<THUMBNAIL_FILE>thumbs/MINIMAL001.png</THUMBNAIL_FILE>")
{
    return "<ASSET ID=\"" + signature + "\" NAME=\"Minimal\"><TYPE PRIMARY=\"OBJECT\" SECONDARY=\"IMAGE\" "
                                        "TERTIARY=\"PHOTOGRAPH\"/><DATA_FILE>data/MINIMAL001.ink</DATA_FILE>" +
           thumbnail + children + "</ASSET>";
}

// Without groups the GROUPS element is left out rather than written empty.
std::string AssetsXML(const std::string& assets, const std::string& groups = "")
{
    return "<ASSETS><DATA>" + assets + "</DATA>" + (groups.empty() ? "" : "<GROUPS>" + groups + "</GROUPS>") +
           "</ASSETS>";
}

// An empty age gives a FACT without an AGE element, which the import accepts with a message,
// unlike an AGE with bad values.
std::string FactsXML(const std::string& age)
{
    return "<FACTS><FACT ENTITY=\"sun\" ATTR=\"colour\" VALUE=\"yellow\" SUBJECT=\"SCIENCE\">" + age +
           "</FACT></FACTS>";
}

// Translates a single word, so a query for the translations gives one row, "de_de:Gelb", that can
// be compared as a text.
std::string Strings()
{
    return "<STRINGS><STRING NAME=\"yellow\" VALUE=\"Gelb\"/></STRINGS>";
}

// Opening and closing tags grow side by side and are joined at the end. A depth of 2 gives level0
// around level1, with nothing inside level1.
std::string NestedGroups(int depth)
{
    std::string open;
    std::string close;
    for (int i = 0; i < depth; ++i)
    {
        open += "<GROUP NAME=\"level" + std::to_string(i) + "\">";
        close += "</GROUP>";
    }
    return open + close;
}

// One row of a test table. A null message, query or earlier pack means that the step is skipped
// for that case.
struct ReaderCase
{
    const char* what;
    // Maps an entry's name in the pack to its new content. A name that "minimal" lacks, such as
    // "strings[de_de].xml", adds an entry.
    std::map<std::string, std::string> entries;
    bool imported;
    // Logged exactly once.
    const wchar_t* message;
    // Run on the repository afterwards, with its answer.
    const char* sql;
    // Compared as text, so a query has to boil its answer down to one value, by joining columns
    // with || or by group_concat.
    const char* expected;
    // Build arguments after the sources.
    std::string extra;
    // A pack imported first.
    const char* before;
};
} // namespace

using ContentPackReaders = ContentImportTest;

TEST_F(ContentPackReaders, ElementRules)
{
    // The unchanged asset, for the cases that vary the groups or repeat the asset.
    const std::string minimal = Asset("MINIMAL001", "");
    // Some answers are easy to misread. "210" is access 2 for WRITABLE, 1 for USER_DEFINED "true"
    // and 0 for DEFAULT, because "yes" does not count as true. Of two TAGS elements an asset keeps
    // the second but a group keeps the first. A fact without AGE is stored as 0-0. A file name
    // with a capital S is not taken for a strings file, so it adds no language and is no error.
    const ReaderCase cases[] = {
        {"a wrong root", {{"0.xml", "<PACKS><CONTENTPACK NAME=\"M\" DATE=\"d\" VERSION=\"1\"/></PACKS>"}}, false,
         L"Invalid root element tag name PACKS in content pack file (", nullptr, nullptr, "", nullptr},
        {"no DATE", {{"0.xml", ZeroXML("<CONTENTPACK NAME=\"M\" VERSION=\"1\"/>")}}, false,
         L"Missing required attribute (CONTENTPACK:DATE) in content pack file (", nullptr, nullptr, "", nullptr},
        {"access in lower case",
         {{"assets.xml", AssetsXML(Asset("MINIMAL001", "<ACCESS_CONTROL>readonly</ACCESS_CONTROL>"))}}, false,
         L"Invalid attribute value (ACCESS_CONTROL=readonly) in content pack file (", nullptr, nullptr, "", nullptr},
        {"access and flags",
         {{"assets.xml",
           AssetsXML(Asset("MINIMAL001", "<ACCESS_CONTROL>WRITABLE</ACCESS_CONTROL><TAGS><TAG USER_DEFINED=\"true\" "
                                         "DEFAULT=\"yes\">sun</TAG></TAGS>"))}},
         true, nullptr, "SELECT AccessControl || UserDefined || DefaultAsset FROM Asset, AssetTag", "210", "", nullptr},
        {"an unknown child", {{"assets.xml", AssetsXML(Asset("MINIMAL001", "<COMMENT>hello</COMMENT>"))}}, true,
         L"Unknown element tag (ASSET:COMMENT) in content pack file (", "SELECT COUNT(*) FROM Asset", "1", "",
         nullptr},
        {"a fact without AGE", {{"facts.xml", FactsXML("")}}, true,
         L"Missing required element (AGE) in content pack file (", "SELECT AgeMin || '-' || AgeMax FROM Fact", "0-0",
         "", nullptr},
        {"an age in letters", {{"facts.xml", FactsXML("<AGE MIN=\"five\" MAX=\"7\"/>")}}, false,
         L"Invalid age attribute values (five:7) in content pack file (", nullptr, nullptr, "", nullptr},
        {"an age range upside down", {{"facts.xml", FactsXML("<AGE MIN=\"9\" MAX=\"3\"/>")}}, false,
         L"Invalid age attribute values (9:3) in content pack file (", nullptr, nullptr, "", nullptr},
        {"an empty TAGS", {{"assets.xml", AssetsXML(Asset("MINIMAL001", "<TAGS/>"))}}, true, nullptr,
         "SELECT COUNT(*) FROM AssetTag", "0", "", nullptr},
        {"a second TAGS of an asset",
         {{"assets.xml",
           AssetsXML(Asset("MINIMAL001", "<TAGS><TAG>first</TAG></TAGS><TAGS><TAG>second</TAG></TAGS>"))}},
         true, nullptr, "SELECT group_concat(Value) FROM AssetTag", "second", "", nullptr},
        {"a second TAGS of a group",
         {{"assets.xml", AssetsXML(minimal, "<GROUP NAME=\"G\"><TAGS><TAG>first</TAG></TAGS><TAGS><TAG>second</TAG>"
                                            "</TAGS><ASSET ID=\"MINIMAL001\"/></GROUP>")}},
         true, nullptr, "SELECT group_concat(Value) FROM GroupTag", "first", "", nullptr},
        {"a zero-length thumbnail", {{"thumbs/MINIMAL001.png", ""}}, false,
         L"Failed to import entry (Asset) with ID (Minimal) in content pack file (", nullptr, nullptr, "", nullptr},
        {"no THUMBNAIL_FILE", {{"assets.xml", AssetsXML(Asset("MINIMAL001", "", ""))}}, false,
         L"Failed to import entry (Asset) with ID (Minimal) in content pack file (", nullptr, nullptr, "", nullptr},
        {"one ID twice", {{"assets.xml", AssetsXML(minimal + minimal)}}, false,
         L"Failed to import entry (AssetPackMap) with ID (Minimal) in content pack file (", nullptr, nullptr, "",
         nullptr},
        {"sibling groups of one name",
         {{"assets.xml", AssetsXML(minimal, "<GROUP NAME=\"G\"/><GROUP NAME=\"G\"/>")}}, false,
         L"Failed to import entry (GroupPackMap) with ID (G) in content pack file (", nullptr, nullptr, "", nullptr},
        {"a group naming another pack's asset",
         {{"assets.xml", AssetsXML(minimal, "<GROUP NAME=\"G\"><ASSET ID=\"PACKB00001\"/></GROUP>")}}, false,
         L"Group referenced Asset (G:PACKB00001) not found in content pack file ", nullptr, nullptr, "", "pack_b"},
        {"32 nested groups", {{"assets.xml", AssetsXML(minimal, NestedGroups(32))}}, true, nullptr,
         "SELECT COUNT(*) FROM GroupPackMap", "32", "", nullptr},
        {"a translation file", {{"strings[de_de].xml", Strings()}}, true, nullptr,
         "SELECT LocaleID || ':' || Translated FROM ViewTranslation", "de_de:Gelb", "", nullptr},
        {"the neutral locale", {{"strings[xx_xx].xml", Strings()}}, true, nullptr,
         "SELECT LocaleID FROM Language", "xx_xx", "", nullptr},
        {"a capital S", {{"Strings[en_us].xml", Strings()}}, true, nullptr, "SELECT COUNT(*) FROM Language", "0", "",
         nullptr},
        {"strings.xml", {{"strings.xml", Strings()}}, false,
         L"Error extracting locale ID from file name [strings.xml]", nullptr, nullptr, "", nullptr},
        {"a two-letter locale", {{"strings[de].xml", Strings()}}, false,
         L"Error extracting locale ID from file name [strings[de].xml]", nullptr, nullptr, "", nullptr},
        {"an upper-case locale", {{"strings[de_DE].xml", Strings()}}, false,
         L"Error extracting locale ID from file name [strings[de_DE].xml]", nullptr, nullptr, "", nullptr},
    };
    for (const ReaderCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Run by hand so that each case meets a fresh repository and log. TearDown comes first
        // because gtest has already called SetUp, and the last SetUp is matched by gtest's own
        // TearDown.
        TearDown();
        SetUp();
        // The earlier pack puts the asset PACKB00001 into the repository. The group that names it
        // must be refused all the same, since the asset is not in the group's own pack.
        if (c.before != nullptr)
        {
            ASSERT_TRUE(Import(BuildFrom({c.before}))) << Log();
        }
        const std::string pack = BuildFrom({"minimal", Overlay(c.entries)}, c.extra);
        EXPECT_EQ(Import(pack), c.imported) << Log();
        if (c.message != nullptr)
        {
            // Exactly one, so a message that is repeated on the way out of the import fails the
            // case too.
            EXPECT_EQ(Logged(c.message), 1u) << Log();
        }
        if (c.sql != nullptr)
        {
            EXPECT_EQ(File().Value(c.sql), c.expected);
        }
        if (!c.imported)
        {
            // Looks for the pack by name rather than counting the table, because a pack imported
            // first rightly keeps its row.
            EXPECT_EQ(File().Count("ContentPack", "Name = 'Pack M'"), 0);
        }
    }
}

// Packs that try to write outside the asset folder, exhaust memory, disk or
// stack, or plant values the queries would expand: each is refused with its
// message, and nothing of it stays.
TEST_F(ContentPackReaders, HostilePacksAreRefused)
{
    const std::string minimal = Asset("MINIMAL001", "");
    // Drops the small entry and puts one of zeros in its place. The size is appended by the case:
    // 314572800 is 300 * 1024 * 1024. The thumbnail's 5242880 is 5 * 1024 * 1024.
    const std::string dataEntry = "--drop data/MINIMAL001.ink --zeros data/MINIMAL001.ink=";
    // Each row here is refused and has a message, so the loop below checks both without asking.
    // The 40 nested groups stand against the 32 that ElementRules accepts, and the signatures fail
    // for their length, 3 or 65 characters, or for the path separators in them.
    const ReaderCase cases[] = {
        {"a signature climbing out", {{"assets.xml", AssetsXML(Asset("../../../x1234567", ""))}}, false,
         L"Failed to import entry (Asset) with ID (Minimal) in content pack file (", nullptr, nullptr, "", nullptr},
        {"a signature of folders", {{"assets.xml", AssetsXML(Asset("a/b/c/d/e/f/g/h", ""))}}, false,
         L"Failed to import entry (Asset) with ID (Minimal) in content pack file (", nullptr, nullptr, "", nullptr},
        {"a short signature", {{"assets.xml", AssetsXML(Asset("abc", ""))}}, false,
         L"Failed to import entry (Asset) with ID (Minimal) in content pack file (", nullptr, nullptr, "", nullptr},
        {"a signature of 65 characters", {{"assets.xml", AssetsXML(Asset(std::string(65, 'S'), ""))}}, false,
         L"Failed to import entry (Asset) with ID (Minimal) in content pack file (", nullptr, nullptr, "", nullptr},
        {"a 5 MiB thumbnail", {}, false, L"Thumbnail entry (thumbs/MINIMAL001.png) of 5242880 bytes is larger than",
         nullptr, nullptr, "--drop thumbs/MINIMAL001.png --zeros thumbs/MINIMAL001.png=5242880", nullptr},
        {"a 300 MiB data entry", {}, false, L"Data entry (data/MINIMAL001.ink) of 314572800 bytes is larger than",
         nullptr, nullptr, dataEntry + "314572800", nullptr},
        {"40 nested groups", {{"assets.xml", AssetsXML(minimal, NestedGroups(40))}}, false,
         L"Missing required element (GROUP) in content pack file (", nullptr, nullptr, "", nullptr},
        {"an age of two billion", {{"facts.xml", FactsXML("<AGE MIN=\"5\" MAX=\"2000000000\"/>")}}, false,
         L"Invalid age attribute values (5:2000000000) in content pack file (", nullptr, nullptr, "", nullptr},
        {"a negative age", {{"facts.xml", FactsXML("<AGE MIN=\"-1\" MAX=\"5\"/>")}}, false,
         L"Invalid age attribute values (-1:5) in content pack file (", nullptr, nullptr, "", nullptr},
    };
    for (const ReaderCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        const std::string pack = BuildFrom({"minimal", Overlay(c.entries)}, c.extra);
        EXPECT_EQ(Import(pack), c.imported) << Log();
        EXPECT_EQ(Logged(c.message), 1u) << Log();
        // No pack is imported first in this test, so the whole tables have to be empty.
        EXPECT_EQ(File().Count("ContentPack"), 0);
        EXPECT_EQ(File().Count("Asset"), 0);
        // Only the importers' lock file.
        EXPECT_EQ(Hashes(m_assets), ".import.lock e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\n");
        // Looks for the last part of the climbing signature, with a data file's ending, in the
        // folder the test works in.
        EXPECT_FALSE(Exists(m_folder + "/x1234567.ink"));
    }
}

TEST_F(ContentPackReaders, PlantedLinkIsNeverFollowed)
{
    const std::string outside = m_folder + "/outside.txt";
    WriteFile(outside, "precious");
    // The place where the import would put the data file of MINIMAL001, taken by a link before the
    // import runs.
    const std::string link = AssetFile("MINIMAL001");
    // The import has not run yet, so the folders above the data file are made here; symlink does
    // not create them.
    ASSERT_EQ(::system(("mkdir -p " + Quoted(link.substr(0, link.rfind('/')))).c_str()), 0);
    ASSERT_EQ(::symlink(outside.c_str(), link.c_str()), 0);

    EXPECT_FALSE(Import(BuildFrom({"minimal"})));
    EXPECT_EQ(Logged(L"Failure to copy asset (data/MINIMAL001.ink) to repository ("), 1u) << Log();
    // A copy that opened the link for writing would have replaced this text.
    EXPECT_EQ(ReadFile(outside), "precious");
    // readlink writes no terminator. The zeroed buffer, with one byte held back from the size,
    // supplies it.
    char target[4096] = {};
    EXPECT_GT(::readlink(link.c_str(), target, sizeof(target) - 1), 0);
    // The refused import leaves the link as it found it, neither removed nor replaced by a file.
    EXPECT_EQ(std::string(target), outside);
    EXPECT_EQ(File().Count("Asset"), 0);
}

TEST(ContentPackVersions, PartsCompareAsNumbers)
{
    const struct
    {
        const wchar_t* text;
        bool valid;
        // Parts a version does not give are 0, so "2" reads as 2, 0, 0, 0. A part may have nine
        // digits but not ten: 999999999 passes and 1000000000 is refused, which keeps a part well
        // inside 32 bits. "1.10" has 10 as its second part, so it ranks above a 1.9.
        uint32_t parts[4];
    } cases[] = {
        {L"1.10", true, {1, 10, 0, 0}},   {L"2", true, {2, 0, 0, 0}},        {L"1.2.3.4", true, {1, 2, 3, 4}},
        {L"999999999", true, {999999999}}, {L"1000000000", false, {}},       {L"1.2.3.4.5", false, {}},
        {L"beta", false, {}},              {L"1e3", false, {}},              {L"-1", false, {}},
        {L"1.", false, {}},                {L".1", false, {}},               {L"", false, {}},
        {L" 1", false, {}},                {L"1..2", false, {}},
    };
    for (const auto& c : cases)
    {
        uint32_t parts[4];
        EXPECT_EQ(YICParseVersion(c.text, parts), c.valid) << std::wstring(c.text).size();
        // The parts are compared for valid texts alone; the array is not initialised, so after a
        // refusal its content means nothing.
        for (int i = 0; c.valid && i < 4; ++i)
            EXPECT_EQ(parts[i], c.parts[i]) << std::wstring(c.text).size();
    }
}

// The sizes are read from the archive before anything is written.
TEST_F(ContentPackReaders, PackOfMoreThanTwoGiBIsRefusedBeforeTheRepositoryIsTouched)
{
    // The extra entry exists to have its size falsified, which leaves the entries of "minimal"
    // intact.
    const std::string path = BuildFrom({"minimal"}, "--text filler.bin=filler");
    std::string bytes = ReadFile(path);
    // The uncompressed size's top byte, in the central and the local header.
    ASSERT_TRUE(yoreltest::XorZipEntryField(&bytes, "filler.bin", 24 + 3, 22 + 3, 0x80));
    // Sizes in a ZIP header are 32 bits with the low byte first, so the byte at offset 3 is the
    // highest. Flipping 0x80 in it adds 0x80000000, which is 2147483648, to the small real size.
    // The pack thus claims more than the limit while its file stays small.
    WriteFile(path, bytes);

    EXPECT_FALSE(Import(path));
    EXPECT_EQ(Logged(L"holds more than 2147483648 bytes of data"), 1u) << Log();
    // Neither the database nor the asset folder may have been created, so the refusal has to come
    // before the import opens the repository.
    EXPECT_FALSE(Exists(m_path));
    EXPECT_FALSE(Exists(m_assets));
}
