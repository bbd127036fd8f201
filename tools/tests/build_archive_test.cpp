// The archive builder on a folder of its own and an icon theme of its own:
// the folder's files and the pictures of its table become the entries
// (theme icons at their size or scaled, drawings rendered, the table and
// drawings left out), the same bytes on every run; what is missing or
// broken fails the build, naming the image and what it came from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "FileTestHelpers.h"
#include "YDKPtr.h"
#include "YDKWalk.h"
#include "YOSZipFileIOImpl.h"

namespace
{
namespace fs = std::filesystem;
using yoreltest::Quoted;
using yoreltest::ReadFile;
using yoreltest::RunTool;
using yoreltest::ToolResult;
using yoreltest::WriteFile;

// The drawing behind the pictures here: ThemeIcon renders it for the icon themes, and the tests
// save it as pen.svg and tick.svg. The wanted size comes from the caller or the table, not from
// its own 24 by 24.
const char* const kSquare =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\">"
    "<rect x=\"2\" y=\"2\" width=\"20\" height=\"20\" rx=\"3\" fill=\"#3a7bd5\" stroke=\"#2b3a55\" stroke-width=\"2\"/>"
    "<circle cx=\"12\" cy=\"12\" r=\"5\" fill=\"#f4a52a\"/></svg>";

// Four of the five files come from kTable; kept.png lies in the folder itself. The tests extend
// this text by searching for closing or opening tags together with their indentation, such as two
// spaces before </IMAGETABLE>. If the indentation changes, find gives npos and insert throws
// std::out_of_range.
const char* const kResource = R"(<?xml version="1.0" encoding="UTF-8"?>
<RESOURCE>
  <IMAGETABLE>
    <IMAGE NAME="IMAGE_OPEN" FILE="open.png"/>
    <IMAGE NAME="IMAGE_OPEN_SMALL" FILE="open16.png"/>
    <IMAGE NAME="IMAGE_ONLY_HICOLOR" FILE="pictures/hicolor.png"/>
    <IMAGE NAME="IMAGE_PEN" FILE="pen.png"/>
    <IMAGE NAME="IMAGE_KEPT" FILE="kept.png"/>
  </IMAGETABLE>
  <WINDOWTABLE>
    <TOOLBAR NAME="TOOLBAR_TEST">
      <ITEM NAME="TOOLBAR_ITEM_OPEN" IMAGE="IMAGE_OPEN"/>
      <ITEM NAME="TOOLBAR_ITEM_PEN" IMAGE="IMAGE_PEN"/>
    </TOOLBAR>
  </WINDOWTABLE>
</RESOURCE>
)";

const char* const kTable = "# entry size kind source\n"
                           "open.png               24  theme    document-open\n"
                           "open16.png             16  theme    document-open\n"
                           "pictures/hicolor.png   16  theme    only-hicolor   # fallback theme\n"
                           "pen.png                20x18 drawing pen\n";

// The width and height a PNG's header gives.
std::pair<uint32_t, uint32_t> PngSize(const std::string& bytes)
{
    // Reads four bytes as a big-endian number, or gives 0 when the string ends before them. The
    // cast to uint8_t comes first because a char may be signed, and a byte from 0x80 up would
    // otherwise spread its sign over the higher bits. Bytes 0, 0, 0, 16 give 16.
    auto word = [&](size_t at) {
        return bytes.size() < at + 4 ? 0u
                                     : uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
                                           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
    };
    // A PNG starts with 8 signature bytes, then the header chunk's length and type at 4 bytes
    // each, so the width is at 16 and the height at 20. The signature is not compared; too short a
    // string gives 0 by 0.
    return {word(16), word(20)};
}

// Lays out a source folder and an icon theme folder below one root, runs the builder on them as a
// separate process and reads the archive back. The tests change the files between SetUp and Build,
// or between two builds.
class BuildArchive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // HOME must be set, as a path cannot be made from a null pointer.
        root = fs::path(std::getenv("HOME")) / "build-archive";
        source = root / "source";
        themes = root / "icons";
        // This also makes root and source, which the writes below and ThemeIcon's icon.svg need.
        // The folder "pictures" stays empty and yields no entry, as the exact list of names in the
        // first test shows.
        fs::create_directories(source / "drawings");
        fs::create_directories(source / "pictures");
        WriteFile((source / "resource.xml").string(), kResource);
        WriteFile((source / "images.txt").string(), kTable);
        WriteFile((source / "drawings" / "pen.svg").string(), kSquare);
        // A picture the folder keeps as it is.
        ThemeIcon("Adwaita", 16, "mimetypes", "kept-source");
        // Without an overwrite option copy_file throws when the target exists, so SetUp needs a
        // source folder that holds no kept.png yet.
        fs::copy_file(themes / "Adwaita" / "16x16" / "mimetypes" / "kept-source.png", source / "kept.png");
        // Adwaita draws document-open at 24 and 48 (and a grey one elsewhere
        // at 16 that "legacy" goes before), hicolor alone only-hicolor.
        ThemeIcon("Adwaita", 24, "legacy", "document-open");
        // For a 16 px picture there are thus two larger sizes to choose from, 24 and 48.
        ThemeIcon("Adwaita", 48, "legacy", "document-open");
        // A second picture of the same name and size in another context, there to be passed over.
        ThemeIcon("Adwaita", 24, "actions", "document-open");
        // The only size of this icon: large enough to be scaled down to the 16 px of
        // pictures/hicolor.png, too small for the 48 px that a failure case asks for.
        ThemeIcon("hicolor", 32, "apps", "only-hicolor");
    }

    // Renders kSquare to THEME/NxN/CONTEXT/NAME.png below the theme folder. The assertion leaves
    // only this function, so SetUp carries on after a failed rendering; gtest then skips the test
    // body because SetUp had a fatal failure.
    void ThemeIcon(const std::string& theme, int size, const std::string& context, const std::string& name)
    {
        const fs::path folder = themes / theme / (std::to_string(size) + "x" + std::to_string(size)) / context;
        fs::create_directories(folder);
        const fs::path svg = root / "icon.svg";
        WriteFile(svg.string(), kSquare);
        ASSERT_EQ(RunTool(std::string(RSVG_CONVERT) + " -w " + std::to_string(size) + " -h " + std::to_string(size) +
                          " -o " + Quoted((folder / (name + ".png")).string()) + " " + Quoted(svg.string()))
                      .status,
                  0);
    }

    // The extra text goes into the shell command as it stands, so it can hold several options and
    // callers quote the paths in it. Error output is joined to standard output, which lets the
    // tests search ToolResult's output for messages. Each call uses the same work folder and
    // archive path, so a second build meets what the first one left.
    ToolResult Build(const std::string& extra = std::string())
    {
        return RunTool(std::string(PYTHON) + " " + BUILD_ARCHIVE + " --source " + Quoted(source.string()) +
                       " --output " + Quoted(Archive().string()) + " --work " + Quoted((root / "work").string()) +
                       " --icon-themes " + Quoted(themes.string()) + " --rsvg-convert " + RSVG_CONVERT +
                       " --depfile " + Quoted((root / "depends.d").string()) + " " + extra + " 2>&1");
    }

    // SetUp does not create the folder "out"; making it is left to the builder.
    fs::path Archive() const { return root / "out" / "test.yrf"; }

    // Maps each entry's name to its bytes. The map sorts by name, so comparisons do not depend on
    // the order within the archive. If the archive cannot be opened or listed the map is empty,
    // and a later at() throws.
    std::map<std::string, std::string> Entries()
    {
        std::map<std::string, std::string> entries;
        YDKPtr<YOSZipFileIO> zip;
        zip.Attach(new YOSZipFileIOImpl());
        YDKPtr<YOSArray> names;
        if (!zip->Open(yoreltest::Wide(Archive().string()).c_str(), YOS_IO_READ) || !zip->GetEntryNames(&names))
            return entries;
        for (const std::wstring& name : ydkwalk::Texts(names))
        {
            std::string bytes;
            if (zip->OpenEntry(name.c_str()))
            {
                char buffer[4096];
                uint32_t read = 0;
                // Items of size 1 make the count read a number of bytes. An entry of 5000 bytes
                // needs at least two rounds; a failed read or a count of 0 ends the loop.
                while (zip->Read(buffer, 1, sizeof(buffer), &read) && read > 0)
                    bytes.append(buffer, read);
                zip->CloseEntry();
            }
            // Done outside the condition, so an entry that cannot be opened still appears, with no
            // bytes.
            entries[YDKToUTF8(name.c_str())] = bytes;
        }
        zip->Close();
        return entries;
    }

    fs::path root;
    fs::path source;
    fs::path themes;
};

TEST_F(BuildArchive, MakesThePicturesOfTheTableBesideTheFolderFilesTheSameEveryTime)
{
    const ToolResult built = Build();
    ASSERT_EQ(built.status, 0) << built.output;
    const std::map<std::string, std::string> entries = Entries();
    std::vector<std::string> names;
    for (const auto& entry : entries)
        names.push_back(entry.first);
    // The table and the drawings stay out.
    EXPECT_EQ(names, (std::vector<std::string>{"kept.png", "open.png", "open16.png", "pen.png", "pictures/hicolor.png",
                                               "resource.xml"}));
    EXPECT_EQ(entries.at("resource.xml"), kResource);
    EXPECT_EQ(entries.at("kept.png"), ReadFile((source / "kept.png").string()));
    // The theme's own picture where it has the size, legacy first; scaled from
    // the nearest larger size where not; hicolor when Adwaita lacks the icon.
    EXPECT_EQ(entries.at("open.png"), ReadFile((themes / "Adwaita/24x24/legacy/document-open.png").string()));
    // For scaled and rendered pictures only the size is compared, as no file on disk holds the
    // bytes to expect.
    EXPECT_EQ(PngSize(entries.at("open16.png")), std::make_pair(16u, 16u));
    EXPECT_EQ(PngSize(entries.at("pictures/hicolor.png")), std::make_pair(16u, 16u));
    EXPECT_EQ(PngSize(entries.at("pen.png")), std::make_pair(20u, 18u));
    // The build learns which files it read.
    const std::string depends = ReadFile((root / "depends.d").string());
    // The dependency file is a make rule: the archive's path and a colon have to stand at its very
    // start.
    EXPECT_EQ(depends.find(Archive().string() + ":"), 0u) << depends;
    for (const char* read : {"Adwaita/24x24/legacy/document-open.png", "hicolor/32x32/apps/only-hicolor.png",
                             "source/drawings/pen.svg"})
        EXPECT_NE(depends.find(read), std::string::npos) << read << "\n" << depends;
    // Both 24 px pictures of document-open are rendered from one drawing at one size, so comparing
    // bytes may not tell them apart. That the list leaves this one out shows which was used.
    EXPECT_EQ(depends.find("actions/document-open.png"), std::string::npos) << depends;

    // Kept in memory because the next build writes to the same path.
    const std::string first = ReadFile(Archive().string());
    ASSERT_EQ(Build().status, 0);
    EXPECT_EQ(ReadFile(Archive().string()), first);
}

// A line added to the table or the index; the failing build names what it must.
TEST_F(BuildArchive, FailsNamingTheImageAndWhatItCameFrom)
{
    // Each case brings in one defect through a table line, an index line, a shell command or a mix
    // of these. The two texts start afresh for each case, but files made by a command stay in the
    // theme folder, so each command uses an icon name of its own. The cut icon keeps 60 bytes: the
    // signature and the whole header chunk take 33, so its size can still be read while its
    // picture data is incomplete.
    const struct
    {
        const char* what;
        std::string tableLine;  // appended to the table
        std::string imageLine;  // put into the image table
        std::string setUp;      // a shell command run in the theme folder
        // Each of these pieces must occur in the output, in whatever order.
        std::vector<std::string> said;
    } cases[] = {
        {"no such icon", "gone.png 24 theme no-such-icon", "<IMAGE NAME=\"IMAGE_GONE\" FILE=\"gone.png\"/>", "",
         {"gone.png (IMAGE_GONE)", "icon no-such-icon at 24 px is in no installed icon theme"}},
        {"too small an icon", "big.png 48 theme only-hicolor", "<IMAGE NAME=\"IMAGE_BIG\" FILE=\"big.png\"/>", "",
         {"big.png (IMAGE_BIG)", "only-hicolor at 48 px", "sizes found: hicolor 32"}},
        {"a theme file that is no PNG", "broken.png 24 theme broken-icon",
         "<IMAGE NAME=\"IMAGE_BROKEN\" FILE=\"broken.png\"/>",
         "mkdir -p Adwaita/24x24/legacy && echo nonsense > Adwaita/24x24/legacy/broken-icon.png",
         {"broken.png (IMAGE_BROKEN)", "icon broken-icon at 24 px", "broken-icon.png is no PNG"}},
        {"a damaged theme file", "cut.png 16 theme cut-icon", "<IMAGE NAME=\"IMAGE_CUT\" FILE=\"cut.png\"/>",
         "mkdir -p Adwaita/24x24/legacy && head -c 60 Adwaita/24x24/legacy/document-open.png > "
         "Adwaita/24x24/legacy/cut-icon.png",
         {"cut.png (IMAGE_CUT)", "icon cut-icon at 16 px", "cut-icon.png ends"}},
        {"an unreadable theme file", "lost.png 24 theme lost-icon", "<IMAGE NAME=\"IMAGE_LOST\" FILE=\"lost.png\"/>",
         "mkdir -p Adwaita/24x24/legacy && ln -s /nowhere/lost.png Adwaita/24x24/legacy/lost-icon.png",
         {"lost.png (IMAGE_LOST)", "icon lost-icon at 24 px", "lost-icon.png cannot be read"}},
        {"no such drawing", "nope.png 24 drawing nope", "<IMAGE NAME=\"IMAGE_NOPE\" FILE=\"nope.png\"/>", "",
         {"nope.png (IMAGE_NOPE)", "drawing nope is in none of"}},
        {"a table file without entry", "", "<IMAGE NAME=\"IMAGE_ABSENT\" FILE=\"absent.png\"/>", "",
         {"IMAGE_ABSENT names absent.png, which the archive does not hold"}},
        {"a bad table line", "odd.png twelve theme x", "", "", {"images.txt:6: size 'twelve' is no N or WxH"}},
        {"a table line made twice", "open.png 24 theme document-open", "", "", {"entry open.png is made twice"}},
        {"a table entry the folder keeps", "kept.png 16 drawing pen", "", "",
         {"kept.png: made by the table and kept in the folder too"}},
    };
    // Read once before the loop, so that lines from earlier cases do not pile up.
    const std::string table = ReadFile((source / "images.txt").string());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteFile((source / "images.txt").string(), table + c.tableLine + "\n");
        std::string resource = kResource;
        resource.insert(resource.find("  </IMAGETABLE>"), "    " + c.imageLine + "\n");
        WriteFile((source / "resource.xml").string(), resource);
        if (!c.setUp.empty())
        {
            // The commands use paths relative to the theme folder. A failing command ends the
            // whole test, not just its case.
            ASSERT_EQ(std::system(("cd " + Quoted(themes.string()) + " && " + c.setUp).c_str()), 0);
        }
        // Clears the way for the check at the end of the loop: an archive found there can only
        // come from the failed build. Removing a file that does not exist is no error, which
        // covers the first case.
        fs::remove(Archive());
        const ToolResult built = Build();
        EXPECT_EQ(built.status, 1);
        for (const std::string& said : c.said)
            EXPECT_NE(built.output.find(said), std::string::npos) << said << "\n" << built.output;
        EXPECT_NE(built.output.find("test.yrf not built"), std::string::npos) << built.output;
        EXPECT_FALSE(fs::exists(Archive()));
    }
}

TEST_F(BuildArchive, ListsEveryImageAWindowTableAsksForThatNoTableHolds)
{
    // The inserted text adds an item, closes TOOLBAR_TEST itself, adds a layout and opens
    // TOOLBAR_SECOND. The closing tag already in kResource then ends that second toolbar, so the
    // XML stays well formed.
    std::string resource = kResource;
    resource.insert(resource.find("    </TOOLBAR>"),
                    "      <ITEM NAME=\"TOOLBAR_ITEM_GONE\" IMAGE=\"IMAGE_GONE\"/>\n"
                    "    </TOOLBAR>\n    <LAYOUT NAME=\"LAYOUT_TEST\"><VBOX>"
                    "<BUTTON NAME=\"BUTTON_X\" IMAGE=\"IMAGE_ALSO_GONE\"/></VBOX></LAYOUT>\n"
                    "    <TOOLBAR NAME=\"TOOLBAR_SECOND\">\n");
    WriteFile((source / "resource.xml").string(), resource);
    // A locale's index sees the base table and its own.
    WriteFile((source / "resource[de_de].xml").string(),
              "<RESOURCE><IMAGETABLE><IMAGE NAME=\"IMAGE_GERMAN\" FILE=\"pen.png\"/></IMAGETABLE><WINDOWTABLE>"
              "<MENU NAME=\"MENU_DE\"><ITEM NAME=\"A\" IMAGE=\"IMAGE_GERMAN\"/><ITEM NAME=\"B\" IMAGE=\"IMAGE_OPEN\"/>"
              "<ITEM NAME=\"C\" IMAGE=\"IMAGE_NOWHERE\"/></MENU></WINDOWTABLE></RESOURCE>");
    // One build must report all three missing images, across two index files and three kinds of
    // window entry, rather than stop at the first.
    const ToolResult built = Build();
    EXPECT_EQ(built.status, 1);
    for (const char* said : {"resource.xml: TOOLBAR TOOLBAR_TEST asks for IMAGE_GONE",
                             "resource.xml: LAYOUT LAYOUT_TEST asks for IMAGE_ALSO_GONE",
                             "resource[de_de].xml: MENU MENU_DE asks for IMAGE_NOWHERE"})
        EXPECT_NE(built.output.find(said), std::string::npos) << said << "\n" << built.output;
    // Images that were found must not be mentioned at all. The search for IMAGE_OPEN also matches
    // IMAGE_OPEN_SMALL, so neither name may appear. IMAGE_GERMAN counts as found through the
    // locale's own table, although the base index lacks it.
    for (const char* fine : {"IMAGE_GERMAN", "IMAGE_OPEN", "IMAGE_PEN"})
        EXPECT_EQ(built.output.find(fine), std::string::npos) << fine << "\n" << built.output;
    // A fixture of that case may be built all the same.
    EXPECT_EQ(Build("--allow-missing-images").status, 0);
    // The brackets in the file name must survive as part of the entry's name.
    EXPECT_EQ(Entries().count("resource[de_de].xml"), 1u);
}

// The sound table's tones: WAV entries of the lengths and samples asked for,
// the same bytes every build; an audio table's file must be an entry.
TEST_F(BuildArchive, MakesTheTonesOfTheSoundTableAndChecksTheAudioTable)
{
    // This text, with its audio table, is also the base for the failing cases further down.
    std::string resource = kResource;
    resource.insert(resource.find("  <WINDOWTABLE>"),
                    "  <AUDIOTABLE><AUDIO NAME=\"AUDIO_A\" FILE=\"sounds/a.wav\"/></AUDIOTABLE>\n");
    WriteFile((source / "resource.xml").string(), resource);
    WriteFile((source / "sounds.txt").string(), "# entry ms kind source\nsounds/a.wav 100 tone 440,880\n");
    ASSERT_EQ(Build().status, 0);
    const std::map<std::string, std::string> entries = Entries();
    ASSERT_EQ(entries.count("sounds/a.wav"), 1u);
    EXPECT_EQ(entries.count("sounds.txt"), 0u);
    const std::string wav = entries.at("sounds/a.wav");
    // RIFF/WAVE, 16-bit mono at 22050 Hz: 2205 samples after a 44-byte header.
    ASSERT_GE(wav.size(), 44u);
    // Bytes 4 to 7 between the two marks hold a length and are not compared.
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 4), "WAVE");
    // 100 ms at 22050 samples a second are 2205 samples of two bytes, so 44 + 4410 = 4454 bytes in
    // all. The second frequency does not make the sound longer.
    EXPECT_EQ(wav.size(), 44u + 2205u * 2u);
    const std::string first = ReadFile(Archive().string());
    ASSERT_EQ(Build().status, 0);
    EXPECT_EQ(ReadFile(Archive().string()), first);

    // Each case fills either the sound line or the audio line and leaves the other empty, so the
    // message can be traced to one table.
    const struct
    {
        const char* what;
        std::string soundLine;
        std::string audioLine;
        std::string said;
    } cases[] = {
        {"a file the archive lacks", "", "<AUDIO NAME=\"AUDIO_B\" FILE=\"sounds/b.wav\"/>",
         "AUDIO_B names sounds/b.wav, which the archive does not hold"},
        {"an AUDIO without FILE", "", "<AUDIO NAME=\"AUDIO_C\"/>", "an AUDIO without NAME or FILE"},
        {"a bad frequency", "sounds/d.wav 100 tone 440,loud", "", "'440,loud' is no list of frequencies"},
        {"a sound that is no WAV", "sounds/e.mp3 100 tone 440", "", "entry 'sounds/e.mp3' is no .wav path"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The valid line for sounds/a.wav is written each time because the index names that file;
        // without it each case would have a second reason to fail.
        WriteFile((source / "sounds.txt").string(), "sounds/a.wav 100 tone 440,880\n" + c.soundLine + "\n");
        std::string broken = resource;
        broken.insert(broken.find("</AUDIOTABLE>"), c.audioLine);
        WriteFile((source / "resource.xml").string(), broken);
        const ToolResult built = Build();
        EXPECT_EQ(built.status, 1);
        EXPECT_NE(built.output.find(c.said), std::string::npos) << built.output;
    }
}
// A picture folder's table joins the archive's: its drawings rendered (before
// a shared one of the same name), an entry made by two tables refused, and a
// folder without its table refused.
TEST_F(BuildArchive, APictureFolderAddsItsTableAndDrawings)
{
    // This folder lies beside source, not in it, and is apart from source/pictures. The builder
    // learns of it only through --images.
    const fs::path pictures = root / "pictures";
    fs::create_directories(pictures);
    WriteFile((pictures / "images.txt").string(), "tick.png  16x12  drawing  tick\n");
    WriteFile((pictures / "tick.svg").string(), kSquare);
    const fs::path shared = root / "shared";
    fs::create_directories(shared);
    // A drawing of the same name with nothing in it, which has to lose against the picture
    // folder's own.
    WriteFile((shared / "tick.svg").string(), "<svg/>");
    const ToolResult built =
        Build("--images " + Quoted(pictures.string()) + " --drawings " + Quoted(shared.string()));
    ASSERT_EQ(built.status, 0) << built.output;
    const std::map<std::string, std::string> entries = Entries();
    ASSERT_EQ(entries.count("tick.png"), 1u);
    EXPECT_EQ(PngSize(entries.at("tick.png")), std::make_pair(16u, 12u));
    EXPECT_EQ(entries.count("images.txt"), 0u);
    // The path tells the two drawings apart: shared/tick.svg would not match this search.
    EXPECT_NE(ReadFile((root / "depends.d").string()).find("pictures/tick.svg"), std::string::npos);

    // The entry pen.png is already made by the main table. The drawing exists, so the clash of
    // names is the one thing wrong.
    WriteFile((pictures / "images.txt").string(), "pen.png  16  drawing  tick\n");
    ToolResult failed = Build("--images " + Quoted(pictures.string()));
    EXPECT_NE(failed.status, 0);
    EXPECT_NE(failed.output.find("pen.png: made by another table too"), std::string::npos) << failed.output;

    // The folder and its drawing remain; just the table is gone.
    fs::remove(pictures / "images.txt");
    failed = Build("--images " + Quoted(pictures.string()));
    EXPECT_NE(failed.status, 0);
    EXPECT_NE(failed.output.find("a picture folder without its images.txt"), std::string::npos) << failed.output;
}
} // namespace

// A folder whose archive reads no picture still names a file it depends on:
// the build tool drops an empty list, and the archive is made again at every
// build without one.
TEST_F(BuildArchive, AnArchiveWithoutPicturesStillListsWhatItDependsOn)
{
    // Drops all that SetUp put into the source folder, its images.txt included. The build must
    // still succeed, so the main folder may lack a table, while a folder given with --images may
    // not.
    fs::remove_all(source);
    fs::create_directories(source);
    WriteFile((source / "resource.xml").string(), "<RESOURCE/>\n");
    const ToolResult built = Build();
    ASSERT_EQ(built.status, 0) << built.output;
    const std::string depends = ReadFile((root / "depends.d").string());
    // The whole text is compared: the archive, the builder script, then a continued line with a
    // second Python file found relative to the script. If the builder comes to list a further
    // file, this expectation has to change with it.
    EXPECT_EQ(depends, Archive().string() + ": " + fs::absolute(BUILD_ARCHIVE).string() + " \\\n  " +
                           (fs::absolute(BUILD_ARCHIVE).parent_path() / "content" / "content_pack_tool.py").string() +
                           "\n");
}

// A file made elsewhere joins under its own name, a zip made at the time of
// the build with the entries' times fixed; the folder file it was made from
// stays out; names that leave the archive or clash fail the build.
TEST_F(BuildArchive, MadeEntriesJoinWithFixedTimesAndTheirSourcesStayOut)
{
    // This file lies in the source folder and would become an entry, were it not named by --leave
    // below.
    WriteFile((source / "page.txt").string(), "the source of the lesson\n");
    const fs::path made = root / "made.ink";
    // The shell gets the script in single quotes, so the Python text uses double quotes only. The
    // inner file is stamped with the current local time, which makes the fixed time checked below
    // a result of the build.
    ASSERT_EQ(RunTool(std::string(PYTHON) + " -c 'import sys, time, zipfile\n"
                                            "with zipfile.ZipFile(sys.argv[1], \"w\") as z:\n"
                                            "    z.writestr(zipfile.ZipInfo(\"inner.xml\", time.localtime()[:6]), \"<x/>\")' " +
                      Quoted(made.string()))
                  .status,
              0);
    const ToolResult built = Build("--entry page.ink=" + Quoted(made.string()) + " --leave page.txt");
    ASSERT_EQ(built.status, 0) << built.output;
    const std::map<std::string, std::string> entries = Entries();
    EXPECT_EQ(entries.count("page.txt"), 0u);
    ASSERT_EQ(entries.count("page.ink"), 1u);
    const fs::path copy = root / "copy.ink";
    // The entry is a zip itself, so it is written to disk again for Python's zipfile to open.
    WriteFile(copy.string(), entries.at("page.ink"));
    const ToolResult inner = RunTool(std::string(PYTHON) + " -c 'import sys, zipfile\n"
                                                           "z = zipfile.ZipFile(sys.argv[1])\n"
                                                           "print(z.infolist()[0].date_time, z.read(\"inner.xml\"))' " +
                                     Quoted(copy.string()));
    // The start of 1980 is the earliest time a zip entry can carry. The content must come through
    // unchanged.
    EXPECT_EQ(inner.output, "(1980, 1, 1, 0, 0, 0) b'<x/>'\n");

    // In turn: a name that climbs out of the archive, one the folder already has, a file that does
    // not exist, and an argument without "=". The last is made a std::string explicitly because
    // the elements of the list must share one type.
    for (const std::string& bad : {"../up.ink=" + made.string(), "resource.xml=" + made.string(),
                                   "page.ink=" + (root / "missing").string(), std::string("page.ink")})
    {
        const ToolResult failed = Build("--entry " + Quoted(bad));
        EXPECT_NE(failed.status, 0) << bad;
        // The message has to name the option at fault; its further wording is left open.
        EXPECT_NE(failed.output.find("--entry"), std::string::npos) << failed.output;
    }
}
