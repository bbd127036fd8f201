// The installed-files record: reading it safely, merging an installation's
// files into it, and the record and removed list it writes, read back by
// Python's ElementTree.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ComponentTestSupport.h"
#include "YDKPlatform.h"

namespace
{
using cmtest::ComponentTest;
namespace fs = std::filesystem;

// The record is read where it lies in the source tree; its full path is part of the log line the
// test expects.
std::string Planted()
{
    return yoreltest::SourceDir() + "/plugins/aps_addonmanager/tests/data/records/planted.xml";
}

class InstalledFilesTest : public ComponentTest
{
protected:
    // The staging tree below "install" repeats the layout of the installation, so a new record can
    // be written here while the one it was read from stays untouched.
    std::string StagedRecordDir() const { return Dir() + "/install/system/aps_addonmanager/installed"; }
};

TEST_F(InstalledFilesTest, UnsafeLocationsAreDroppedWhenTheRecordIsRead)
{
    const YCMFileMap files = YCMReadInstalledList(Wide(Planted()));
    // Nameless and empty components are skipped; a repeated name keeps its last list.
    EXPECT_EQ((YCMFileMap{{L"A", {L"system/a.so"}}, {L"B", {L"system/b.so"}}}), files);
    // The dropped locations are reported together in a single line with their number and the first
    // of them, not in a line each.
    EXPECT_EQ(1u, m_log.Count(L"Dropped 5 unsafe locations (first: ../../etc/x) from " + Wide(Planted())));
    // A missing record reads as an empty one, so a first installation needs no special case.
    EXPECT_TRUE(YCMReadInstalledList(Wide(Dir() + "/missing.xml")).empty());

    struct Case
    {
        const wchar_t* location;
        bool safe;
    };
    // Whole segments decide: "." and ".." are refused anywhere in the path, while "a/.b" is only a
    // name beginning with a dot. Empty paths, a slash at either end and backslashes are refused as
    // well.
    for (const Case& c : {Case{L"system/a.so", true}, Case{L"a", true}, Case{L"a/.b", true}, Case{L"", false},
                          Case{L"../x", false}, Case{L"a/../b", false}, Case{L"a/./b", false}, Case{L"/a", false},
                          Case{L"a/", false}, Case{L"a\\b", false}, Case{L"..", false}})
        EXPECT_EQ(c.safe, YCMIsSafeLocation(c.location)) << YDKToUTF8(c.location);
}

TEST_F(InstalledFilesTest, AnInstallationReplacesListsAndListsTheFilesNoLongerWanted)
{
    // The old record names files relative to the installation, the new lists below have the
    // staging prefix "install/". The merge must see "system/a.so" and "install/system/a.so" as one
    // file, or it would list a file just installed as removed.
    const YCMFileMap previous = {{L"A", {L"system/a.so", L"system/a_old.so", L"system/moving.so"}},
                                 {L"B", {L"system/b.so"}},
                                 {L"C", {L"system/c.so"}}};
    const YCMFileMap installed = {{L"A", {L"install/system/a.so"}},
                                  {L"B", {L"install/system/b.so", L"install/system/moving.so"}}};
    std::vector<std::wstring> removed;
    const YCMFileMap merged = YCMMergeInstalledFiles(previous, installed, &removed);
    // Of A's three old files a.so is in its new list and moving.so now belongs to B, so only
    // a_old.so is wanted by nobody. A check of A's list alone would have removed moving.so too.
    EXPECT_EQ(std::vector<std::wstring>{L"system/a_old.so"}, removed);
    EXPECT_EQ(installed.at(L"A"), merged.at(L"A"));
    // C had no part in this installation, so its list is carried over unchanged.
    EXPECT_EQ(previous.at(L"C"), merged.at(L"C"));
}

TEST_F(InstalledFilesTest, TheManagerWritesBothFilesIntoTheStagingTreeForOtherReaders)
{
    {
        const YCMFileMap old = {{L"A", {L"system/a.so", L"system/a_old.so"}}, {L"Gone", {L"system/g.so"}}};
        ASSERT_TRUE(YCMWriteInstalledList(Wide(SystemDir()), old, {}));
        // The folder has to exist before the rename, which moves the record to where the manager
        // reads it.
        fs::create_directories(InstalledDir());
        fs::rename(SystemDir() + "/installed_components.xml", InstalledDir() + "/installed_components.xml");
    }
    YDKPtr<cmtest::CountingManager> host = NewManager(true, true);
    // One list has the staging prefix and the other hasn't; both must end up in the record without
    // it. The name with an umlaut tests the encoding.
    host->NewFiles()[L"A"] = {L"install/system/a.so", L"install/lib/ä.so"};
    host->NewFiles()[L"B"] = {L"system/g.so"};
    // The order matters: the merge compares NewFiles() with the record just read, and the write
    // puts out the merged result.
    host->ReadInstalledList();
    host->MergeInstalledFiles();
    ASSERT_TRUE(host->WriteInstalledList());
    EXPECT_EQ(std::vector<std::wstring>{L"system/a_old.so"}, host->RemovedFiles());
    // No empty marker files in the staging tree.
    EXPECT_FALSE(fs::exists(Dir() + "/install/system/a_old.so"));

    const std::string record = StagedRecordDir() + "/installed_components.xml";
    const std::string removed = StagedRecordDir() + "/removed_files.xml";
    const YCMFileMap readBack = YCMReadInstalledList(Wide(record));
    // B now lists g.so as well, but Gone wasn't part of the installation and keeps its entry.
    EXPECT_EQ((YCMFileMap{{L"A", {L"system/a.so", L"lib/ä.so"}}, {L"B", {L"system/g.so"}}, {L"Gone", {L"system/g.so"}}}),
              readBack);

    const std::string script = Dir() + "/read.py";
    // The stream is a temporary, closed at the end of this statement, so the script is complete
    // before Python starts. It writes UTF-8 bytes itself, so the result doesn't depend on the
    // locale, and a failed assert gives a nonzero exit status.
    std::ofstream(script) << "import sys, xml.etree.ElementTree as ET\n"
                             "def say(text): sys.stdout.buffer.write((text + '\\n').encode('utf-8'))\n"
                             "r = ET.parse(sys.argv[1]).getroot()\n"
                             "assert r.tag == 'INSTALLED_SOFTWARE' and r.get('VERSION') == '1.0'\n"
                             "for c in r.findall('COMPONENT'):\n"
                             "    say(c.get('NAME') + ':' + ','.join(f.get('LOCATION') for f in c.findall('FILE')))\n"
                             "g = ET.parse(sys.argv[2]).getroot()\n"
                             "assert g.tag == 'REMOVED'\n"
                             "say('removed:' + ','.join(f.get('LOCATION') for f in g.findall('FILE')))\n";
    std::string output;
    // The program is named twice: once as the file to run and once as the first entry of its
    // argument list.
    ASSERT_EQ(0, YDKRunProcess(YCM_TEST_PYTHON, {YCM_TEST_PYTHON, script, record, removed},
                               YDK_PROCESS_CAPTURE_OUTPUT, &output))
        << output;
    // Components come in the order of their names and files in the order of their lists.
    EXPECT_EQ("A:system/a.so,lib/ä.so\nB:system/g.so\nGone:system/g.so\nremoved:system/a_old.so\n", output);

    // The same record in UTF-8 reads as well.
    const std::string utf8 = Dir() + "/utf8.xml";
    std::ofstream(utf8) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><INSTALLED_SOFTWARE VERSION=\"1.0\">"
                           "<COMPONENT NAME=\"A\"><FILE LOCATION=\"lib/ä.so\"/></COMPONENT></INSTALLED_SOFTWARE>";
    EXPECT_EQ((YCMFileMap{{L"A", {L"lib/ä.so"}}}), YCMReadInstalledList(Wide(utf8)));
}
} // namespace
