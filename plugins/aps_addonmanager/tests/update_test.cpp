// The update check and the installation against an update site served on
// loopback: signed archives and packages, the sites and code bases tried in
// turn, the staging tree and its commit, and hostile packages.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "HeldSystemFiles.h"
#include "ProcessPeer.h"
#include "UpdateTestSupport.h"
#include "WebClientTestSupport.h"
#include "YDKRegistryKey.h"
#include "YorelTestSupport.h"
#include "ui/YCMWindowTexts.h"

namespace
{
using cmtest::JobEvents;
using cmtest::SiteManager;
using cmtest::UpdateSite;
namespace fs = std::filesystem;

constexpr uint32_t kInstallFinished = YCM_EVENT_INSTALL_FINISHED;

size_t CountOf(const std::vector<std::string>& paths, const std::string& path)
{
    // std::count answers a signed difference; the cast lets callers compare it with unsigned
    // literals such as 1u.
    return static_cast<size_t>(std::count(paths.begin(), paths.end(), path));
}

// ASCII text of a UTF-16 record.
std::string Ascii(const std::string& bytes)
{
    std::string text;
    // Dropping the zero bytes turns two-byte ASCII characters into single ones, so a plain find
    // works on the records. A byte order mark, if present, stays in the text and does not disturb
    // such a search.
    for (char c : bytes)
        if (c != 0)
            text.push_back(c);
    return text;
}

// Fixture for the update check. Publish builds the archive a site serves, Sites tells the manager
// which sites to try, and Available and Archive look at what a check leaves in the registry and
// the packages folder. A test attaches its JobEvents before it runs the check, so that the start
// event is recorded too.
class UpdateCheckTest : public cmtest::UpdateTest
{
protected:
    // A signed components archive offering new component N below the site
    // folder `folder` ("a/linux/components.zip").
    void Publish(const std::string& folder, bool sign = true)
    {
        // Of the four entries two are wanted, N.ycd and license.zip. The nested descriptor and
        // notes.txt are there to be skipped, which gives the "Ignored 2 entries" log line the
        // first test counts. Adding an entry here changes that number.
        const std::string zip = MakeZip(folder + "/linux/components.zip",
                                        {"N.ycd=" + Descriptor("N", "1,0", {}), "license.zip=licences",
                                         "nested/Hidden.ycd=" + Descriptor("Hidden", "1,0", {}), "notes.txt=x"});
        // The signature is made over the finished zip, so it must come after MakeZip. It lies
        // beside the archive under the same name with .sig appended.
        if (sign)
            Sign(zip);
    }
    // The number of a pair becomes part of the string name, so {2, url} sets
    // STR_YCM_UPDATE_SITE_2. Numbers may be left out, which lets a test configure site 2 without a
    // site 1.
    void Sites(SiteManager* manager, const std::vector<std::pair<int, std::string>>& sites)
    {
        manager->strings[L"STR_YCM_COMPONENTS_FILE"] = L"components.zip";
        for (const auto& site : sites)
            manager->strings[L"STR_YCM_UPDATE_SITE_" + std::to_wstring(site.first)] = Wide(site.second);
    }
    bool Available()
    {
        YDKRegistryKey key(YOS_REGISTRY_GLOBAL, 1, L"YCM\\Updates", false);
        uint32_t value = 0;
        // A missing key, a missing value and a stored 0 all read as no updates. The null test must
        // stay first, because the value is read through the key.
        return !key.IsNull() && key.GetUInt(L"UpdatesAvailable", &value) && value != 0;
    }
    // The place of the downloaded archive. After a good check the packages folder is empty; after
    // a bad signature a file of zero bytes remains here.
    std::string Archive() const { return DataDir() + "/packages/components.zip"; }
};

TEST_F(UpdateCheckTest, TheFirstSiteThatAnswersWinsAndItsDescriptorsAreRead)
{
    // Both folders hold a good archive, so site b is missing from the requests because a answered
    // first and not because b had nothing to offer.
    Publish("a");
    Publish("b");
    UpdateSite site(SiteRoot());
    YDKPtr<SiteManager> manager = NewSiteManager();
    // Nothing listens on port 1: the connection is refused.
    Sites(manager, {{1, "http://127.0.0.1:1/"}, {2, site.Url("/site/a/")}, {3, site.Url("/site/b/")}});
    JobEvents events(manager);
    manager->RunUpdateCheck();
    const auto seen = events.Settle();
    // The refused site on port 1 leaves no trace here, as it never reaches this server. The
    // signature is fetched after its archive and from the same site.
    EXPECT_EQ((std::vector<std::string>{"/site/a/linux/components.zip", "/site/a/linux/components.zip.sig"}),
              site.Paths());
    // Only new components: finished with 1 and no updates found.
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(YCM_EVENT_CHECK_STARTED, seen[0].first);
    EXPECT_EQ(std::make_pair(YCM_EVENT_CHECK_FINISHED, 1u), seen[1]);
    EXPECT_TRUE(Available());
    // The descriptor says version 1,0 and the list shows it filled up to three parts, 1,0,0.
    EXPECT_EQ((std::vector<std::string>{"N 1,0,0 (4)"}), [&] {
        YDKPtr<YOSList> list;
        manager->GetComponents(YCM_STATUS_OFFERED, &list);
        return Describe(list);
    }());
    // Only top-level descriptors and the licences land in the updates folder.
    std::vector<std::string> updates;
    for (const auto& entry : fs::directory_iterator(UpdatesDir()))
        updates.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no fixed order, so they are sorted before the
    // comparison.
    std::sort(updates.begin(), updates.end());
    EXPECT_EQ((std::vector<std::string>{"N.ycd", "license.zip"}), updates);
    EXPECT_TRUE(fs::is_empty(DataDir() + "/packages"));
    EXPECT_EQ(1u, m_log.Count(L"Ignored 2 entries of the components archive"));
}

TEST_F(UpdateCheckTest, ANotFoundSiteOrAMissingKeyMovesOnAndOnlyConfiguredSitesAreAsked)
{
    Publish("a");
    UpdateSite site(SiteRoot());
    {
        // The inner block ends the first manager and its events before the second manager starts,
        // while the site and its list of requests live on.
        YDKPtr<SiteManager> manager = NewSiteManager();
        Sites(manager, {{1, site.Url("/site/none/")}, {2, site.Url("/site/a/")}});
        JobEvents events(manager);
        manager->RunUpdateCheck();
        EXPECT_EQ(1, events.WaitFor(YCM_EVENT_CHECK_FINISHED));
        EXPECT_EQ((std::vector<std::string>{"/site/none/linux/components.zip", "/site/a/linux/components.zip",
                                            "/site/a/linux/components.zip.sig"}),
                  site.Paths());
    }
    YDKPtr<SiteManager> manager = NewSiteManager();
    Sites(manager, {{2, site.Url("/site/a/")}});
    JobEvents events(manager);
    manager->RunUpdateCheck();
    EXPECT_EQ(1, events.WaitFor(YCM_EVENT_CHECK_FINISHED));
    // The requests add up over both managers: three from the first run, and two from the second,
    // the archive and its signature from a. A request for site 1 in the second run would make it
    // more than five.
    EXPECT_EQ(5u, site.Paths().size());
}

TEST_F(UpdateCheckTest, NoSiteGivesStatusThreeAndNoUpdates)
{
    YDKPtr<SiteManager> manager = NewSiteManager();
    // The flag is set beforehand, so the final EXPECT_FALSE shows that the check cleared it and
    // not that it was never written.
    manager->SetUpdatesAvailable(true);
    Sites(manager, {});
    JobEvents events(manager);
    manager->RunUpdateCheck();
    const auto seen = events.Settle();
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(std::make_pair(YCM_EVENT_STATUS, YCM_STATUS_NO_SITE), seen[1]);
    EXPECT_FALSE(Available());
}

TEST_F(UpdateCheckTest, AnArchiveWithoutAGoodSignatureIsAFailedSiteAndIsEmptied)
{
    // One way to spoil a published archive. The name serves as site folder, as part of the URL and
    // as label of a failed expectation, so it must be unique among the cases.
    struct Case
    {
        const char* name;
        std::function<void(const std::string&)> spoil;
    };
    const std::vector<Case> cases = {
        {"missing", [](const std::string& zip) { fs::remove(zip + ".sig"); }},
        {"wrong",
         [](const std::string& zip) {
             // Opening for both reading and writing keeps the old content; a plain output stream
             // would truncate the file. One byte at offset 10 is overwritten, so the signature
             // keeps its length and is wrong in content alone.
             std::fstream sig(zip + ".sig", std::ios::in | std::ios::out | std::ios::binary);
             sig.seekp(10);
             sig.put('\x55');
         }},
        {"other key", [this](const std::string& zip) { Sign(zip, true); }},
    };
    UpdateSite site(SiteRoot());
    for (const Case& c : cases)
    {
        Publish(c.name);
        // Spoiling must follow Publish, which would otherwise write a fresh signature over the
        // damage.
        c.spoil(SiteRoot() + "/" + c.name + "/linux/components.zip");
        YDKPtr<SiteManager> manager = NewSiteManager();
        Sites(manager, {{1, site.Url("/site/" + std::string(c.name) + "/")}});
        JobEvents events(manager);
        manager->RunUpdateCheck();
        EXPECT_EQ(static_cast<int64_t>(YCM_STATUS_NO_SITE), events.WaitFor(YCM_EVENT_STATUS)) << c.name;
        EXPECT_TRUE(fs::exists(Archive())) << c.name;
        // The archive that failed verification is cut to zero bytes and not deleted, so both its
        // existence and its size are checked. Packages of an installation are treated differently:
        // there the packages folder must end up empty.
        EXPECT_EQ(0u, fs::file_size(Archive())) << c.name;
        EXPECT_TRUE(fs::is_empty(UpdatesDir())) << c.name;
        EXPECT_FALSE(Available()) << c.name;
    }
}

TEST_F(UpdateCheckTest, WithoutAPublisherKeyNoSiteIsAsked)
{
    Publish("a");
    UpdateSite site(SiteRoot());
    // The site offers a properly signed archive, so the missing key file is the one thing that can
    // make this check fail. The empty request list shows that the key is looked for before the
    // network is used.
    fs::remove(InstalledDir() + "/publisher.pem");
    YDKPtr<SiteManager> manager = NewSiteManager();
    Sites(manager, {{1, site.Url("/site/a/")}});
    JobEvents events(manager);
    manager->RunUpdateCheck();
    EXPECT_EQ(static_cast<int64_t>(YCM_STATUS_NO_SITE), events.WaitFor(YCM_EVENT_STATUS));
    EXPECT_EQ(1u, m_log.Count(L"No publisher key"));
    EXPECT_TRUE(site.Paths().empty());
}

TEST_F(UpdateCheckTest, ASiteThatStallsIsCancelledAndTheNextAnswers)
{
    Publish("a");
    UpdateSite site(SiteRoot());
    YDKPtr<SiteManager> manager = NewSiteManager();
    // Must be set before the check runs. Without a short limit the first site would hold up the
    // test for as long as the default allows.
    manager->SetSiteTimeout(1000);
    Sites(manager, {{1, site.Url("/stallsite/")}, {2, site.Url("/site/a/")}});
    JobEvents events(manager);
    const auto start = std::chrono::steady_clock::now();
    manager->RunUpdateCheck();
    EXPECT_EQ(1, events.WaitFor(YCM_EVENT_CHECK_FINISHED));
    // The bound is far above the timeout, so a slow machine passes while a check that waits for
    // the stalled site without end does not. The steady clock keeps changes of the system time out
    // of the measurement.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    // Counts the archive of the good site alone, so the test does not depend on how the stalled
    // request is recorded.
    EXPECT_EQ(1u, CountOf(site.Paths(), "/site/a/linux/components.zip"));
}

TEST_F(UpdateCheckTest, AnHttpsSiteNeedsTheTrustedAuthority)
{
    Publish("a");
    const nettest::TestCertificates certificates = nettest::MakeTestCertificates();
    UpdateSite site(SiteRoot(), {"--tls", certificates.serverCert, certificates.serverKey});
    // The same server and certificate are used in both rounds. What differs is the authority file
    // given to StartNetwork, so the change from no site to a finished check comes from trust
    // alone.
    for (bool trusted : {false, true})
    {
        // The network is started anew before the manager of this round is made, so that its
        // requests run with the authority chosen here.
        StartNetwork(trusted ? certificates.caFile : std::string());
        YDKPtr<SiteManager> manager = NewSiteManager();
        Sites(manager, {{1, site.Url("/site/a/")}});
        JobEvents events(manager);
        manager->RunUpdateCheck();
        if (trusted)
            EXPECT_EQ(1, events.WaitFor(YCM_EVENT_CHECK_FINISHED));
        else
            EXPECT_EQ(static_cast<int64_t>(YCM_STATUS_NO_SITE), events.WaitFor(YCM_EVENT_STATUS));
    }
}

// Fixture for installations. A test puts signed packages below the site, hands a descriptor to
// Install and then looks at the commit folder. Nothing reaches the installation itself until
// ApplyCommit or StartRestart runs the restart program.
class InstallTest : public cmtest::UpdateTest
{
protected:
    // The base class is complete before m_site is built, so SiteRoot can be called here. The
    // server runs before a test makes its packages and serves those added later.
    InstallTest() : m_site(SiteRoot()) {}

    // A signed package below the site.
    std::string Package(const std::string& name, const std::vector<std::string>& items, bool sign = true)
    {
        // The relative name puts the zip in the site's pkgs folder, so a.zip is reached as
        // /site/pkgs/a.zip.
        const std::string zip = MakeZip("pkgs/" + name, items);
        if (sign)
            Sign(zip);
        return zip;
    }
    // Installs the offered descriptor; the finished value.
    int64_t Install(SiteManager* manager, const std::string& descriptor, JobEvents& events)
    {
        YDKPtr<YCMComponentImpl> offered = Offer(manager, descriptor);
        // An ASSERT macro returns without a value and cannot be used in a function that answers a
        // number. The expectation records the failure and the -1 below leaves early, distinct from
        // the 0 of a failed and the 1 of a successful installation.
        EXPECT_FALSE(offered.IsNull());
        if (offered.IsNull())
            return -1;
        manager->InstallComponentsImpl({offered});
        // The events object has to be attached before the installation starts, which is why the
        // caller makes it and passes it in.
        return events.WaitFor(kInstallFinished);
    }
    std::string Commit() const { return Dir() + "/update"; }
    // The commit tree mirrors the installation, so the records lie at the same relative place as
    // they will after the commit is applied.
    std::string CommitInstalled() const { return Commit() + "/system/aps_addonmanager/installed"; }
    // The restart program, in a user folder of its own (where no system
    // program holds the suite's files unless the test does), with the
    // arguments; answers the started process.
    std::unique_ptr<yoreltest::ProcessPeer> StartRestart(const std::vector<std::string>& arguments)
    {
        // Copied into a string because setenv may invalidate the pointer getenv gave. HOME must be
        // set. It is put back once the process has been started with the changed environment; if
        // it were not, the next RestartHome would nest a restart-home inside this one.
        const std::string ownHome = std::getenv("HOME");
        ::setenv("HOME", RestartHome().c_str(), 1);
        auto restart = std::make_unique<yoreltest::ProcessPeer>(YCM_RESTART_PROGRAM, arguments);
        ::setenv("HOME", ownHome.c_str(), 1);
        return restart;
    }
    static std::string RestartHome()
    {
        const std::string home = std::string(std::getenv("HOME")) + "/restart-home";
        // Creating folders that already exist is no error, so this may be called repeatedly: the
        // restart test calls it for the held files and again through StartRestart.
        fs::create_directories(home + "/.yorel");
        return home;
    }
    // Applies the commit as the system program's next start does.
    void ApplyCommit() { EXPECT_EQ(0, StartRestart({"-apply"})->WaitExit(std::chrono::seconds(60))); }

    // Each package fails the installation with nothing written outside
    // the staging tree, which is gone afterwards.
    void ExpectRefused(const std::vector<std::vector<std::string>>& packages)
    {
        // A link planted where the staging tree goes is removed, not followed.
        const std::string outside = SourceDir("outside");
        // Planted once, before the loop, so the first package is the one that meets it. Later
        // packages start without an install entry, since its absence is checked after each round.
        fs::create_directory_symlink(outside, Dir() + "/install");
        for (size_t i = 0; i < packages.size(); ++i)
        {
            // The index gives each package its own file and component name, h0.zip with H0, h1.zip
            // with H1, and it labels the failed expectations.
            const std::string name = "h" + std::to_string(i) + ".zip";
            Package(name, packages[i]);
            // Taken after the package was written, so that the new zip is not seen as a change.
            // The two named places are checked on their own below.
            const auto before = Snapshot({"outside", "install"});
            YDKPtr<SiteManager> manager = NewSiteManager();
            JobEvents events(manager);
            // Cleared for each package, so the count of 1 below belongs to this round and not to
            // an earlier one.
            m_log.Clear();
            EXPECT_EQ(0, Install(manager, Descriptor("H" + std::to_string(i), "1,0",
                                                     {m_site.Url("/site/pkgs/" + name)}),
                                 events))
                << i;
            EXPECT_EQ(1u, m_log.Count(L"Failed to install package files.")) << i;
            // fs::exists follows links and the target folder exists, so a link left in place would
            // also fail here.
            EXPECT_FALSE(fs::exists(Dir() + "/install")) << i;
            EXPECT_FALSE(fs::exists(Commit())) << i;
            EXPECT_TRUE(fs::is_empty(outside)) << i;
            EXPECT_EQ(before, Snapshot({"outside", "install"})) << i;
            // An entry ../x resolved against Dir() would land at this place, one level above it.
            EXPECT_FALSE(fs::exists(fs::path(Dir()).parent_path() / "x")) << i;
        }
    }

    UpdateSite m_site;
};

TEST_F(InstallTest, ASignedPackageIsStagedWholeAndCommittedAndTheSystemRestarts)
{
    // Mixes the forms an entry can take: files below install/, one outside it, a large random file
    // and an empty folder marked by its trailing slash. The Python check below covers them all.
    const std::string zip = Package("a.zip", {"install/bin/tool.sh=#!/bin/sh", "share/data.txt=data", "--random",
                                              "install/lib/big.bin", "300000", "install/empty/"});
    YDKPtr<SiteManager> manager = NewSiteManager();
    // Laid down before the snapshot, so that it is no change. It stands for the licences an
    // earlier check fetched, and a copy is expected in the commit tree.
    WriteDescriptor(UpdatesDir() + "/license.zip", "licences");
    const auto before = Snapshot();
    JobEvents events(manager);
    // Four code bases in order: two with schemes that are passed over, one that is not found and
    // one that serves the package. The pinned hash matches the zip, so it has to be computed after
    // the package is built.
    const std::string descriptor = Descriptor(
        "A", "1,0",
        {"file:///tmp/a.zip", "ftp://127.0.0.1/a.zip", m_site.Url("/site/none/a.zip"), m_site.Url("/site/pkgs/a.zip")},
        {{"SHA256", Sha256(zip)}});
    EXPECT_EQ(1, Install(manager, descriptor, events));
    // The file and ftp code bases were never asked for.
    EXPECT_EQ((std::vector<std::string>{"/site/none/a.zip", "/site/pkgs/a.zip", "/site/pkgs/a.zip.sig"}),
              m_site.Paths());
    EXPECT_EQ(std::vector<uint32_t>{3}, manager->restarts);
    EXPECT_GE(events.Count(YCM_EVENT_PROGRESS), 1u);
    EXPECT_EQ(1u, events.Count(YCM_EVENT_INSTALLING));
    // Nothing was written outside the commit folder.
    EXPECT_EQ(before, Snapshot());
    EXPECT_FALSE(fs::exists(Dir() + "/install"));
    // Every entry is in the commit tree byte for byte.
    std::string output;
    // Compares through an independent zip reader. A leading install/ is cut off, its eight
    // characters, so install/bin/tool.sh is looked for as bin/tool.sh, while share/data.txt keeps
    // its path. An assertion that fails ends Python with a nonzero code, and its output names the
    // entry.
    EXPECT_EQ(0, Python({"-c",
                         "import sys, zipfile, os\n"
                         "z = zipfile.ZipFile(sys.argv[1])\n"
                         "for i in z.infolist():\n"
                         "    n = i.filename[8:] if i.filename.startswith('install/') else i.filename\n"
                         "    p = os.path.join(sys.argv[2], n)\n"
                         "    if i.is_dir():\n"
                         "        assert os.path.isdir(p), n\n"
                         "    else:\n"
                         "        assert open(p, 'rb').read() == z.read(i), n\n",
                         zip, Commit()},
                        &output))
        << output;
    for (const char* name : {"A.ycd", "license.zip", "installed_components.xml", "removed_files.xml"})
        EXPECT_TRUE(fs::is_regular_file(CommitInstalled() + "/" + name)) << name;
    const std::string record = Ascii(ReadText(CommitInstalled() + "/installed_components.xml"));
    for (const char* location : {"bin/tool.sh", "share/data.txt", "lib/big.bin"})
        EXPECT_NE(std::string::npos, record.find(location)) << location;
    struct stat info = {};
    ASSERT_EQ(0, ::stat(Commit().c_str(), &info));
    // The mask removes the file type bits that st_mode also holds, leaving the permissions to
    // compare.
    EXPECT_EQ(0755u, info.st_mode & 0777);
}

TEST_F(InstallTest, APackageBesideTheOpenedDescriptorIsCopiedWithProgressEvery8192Bytes)
{
    const std::string stick = SourceDir("stick");
    const std::string zip = MakeZip(stick + "/a.zip", {"--random", "install/big.bin", "40000"});
    Sign(zip);
    const std::string descriptor = stick + "/A.ycd";
    // The code base points at a port where the connection is refused, so the installation can
    // succeed only with the a.zip lying beside the descriptor.
    WriteDescriptor(descriptor, Descriptor("A", "1,0", {"http://127.0.0.1:1/pkgs/a.zip"}));
    YDKPtr<SiteManager> manager = NewSiteManager();
    JobEvents events(manager);
    EXPECT_TRUE(manager->OpenFile(Wide(descriptor).c_str()));
    EXPECT_EQ(1, events.WaitFor(kInstallFinished));
    manager->OnServiceStop();
    // Rounds up to whole blocks: a zip of 40150 bytes gives (40150 + 8191) / 8192 = 5. The
    // progress values are then 8192, 16384, 24576, 32768 and at last 40150, the true size and not
    // a multiple.
    const size_t blocks = (fs::file_size(zip) + 8191) / 8192;
    std::vector<uint32_t> progress;
    for (const auto& seen : events.Settle())
        if (seen.first == YCM_EVENT_PROGRESS)
            progress.push_back(seen.second);
    // Has to be an ASSERT: the back() below needs at least one element.
    ASSERT_EQ(blocks, progress.size());
    // Written as i + 1 < size, so that the last value is left to the separate check below.
    for (size_t i = 0; i + 1 < progress.size(); ++i)
        EXPECT_EQ(8192u * (i + 1), progress[i]);
    EXPECT_EQ(fs::file_size(zip), progress.back());
    EXPECT_TRUE(fs::is_regular_file(Commit() + "/big.bin"));
}

TEST_F(InstallTest, ACancelDuringTheConfirmationChangesNothing)
{
    Package("a.zip", {"install/x=1"});
    const auto before = Snapshot();
    YDKPtr<SiteManager> manager = NewSiteManager();
    // The second argument makes the events object cancel when the confirmation is asked for.
    JobEvents events(manager, true);
    EXPECT_EQ(0, Install(manager, Descriptor("A", "1,0", {m_site.Url("/site/pkgs/a.zip")}), events));
    EXPECT_TRUE(m_site.Paths().empty());
    EXPECT_TRUE(manager->restarts.empty());
    // The cancel does not outlast the job it ended.
    EXPECT_FALSE(manager->IsCancelled());
    EXPECT_FALSE(fs::exists(Commit()));
    EXPECT_EQ(before, Snapshot());
}

TEST_F(InstallTest, CopyYcdFalseSkipsTheDescriptorAndAUserWhoIsNoAdministratorGetsStatusFour)
{
    Package("a.zip", {"install/x=1"});
    const std::string descriptor = Descriptor("A", "1,0", {m_site.Url("/site/pkgs/a.zip")}, {{"COPYYCD", "FALSE"}});
    {
        // The manager of a user without administrator rights runs first, while the request list is
        // still empty, so that the list can show that nothing was downloaded for it.
        YDKPtr<SiteManager> user = NewSiteManager(false);
        JobEvents events(user);
        EXPECT_EQ(0, Install(user, descriptor, events));
        EXPECT_EQ(static_cast<int64_t>(YCM_STATUS_NOT_ADMINISTRATOR), events.WaitFor(YCM_EVENT_STATUS));
        EXPECT_TRUE(m_site.Paths().empty());
    }
    YDKPtr<SiteManager> manager = NewSiteManager();
    JobEvents events(manager);
    EXPECT_EQ(1, Install(manager, descriptor, events));
    EXPECT_TRUE(fs::is_regular_file(Commit() + "/x"));
    EXPECT_TRUE(fs::is_regular_file(CommitInstalled() + "/installed_components.xml"));
    // The component is still entered in installed_components.xml; COPYYCD leaves out just the
    // descriptor file.
    EXPECT_FALSE(fs::exists(CommitInstalled() + "/A.ycd"));
}

TEST_F(InstallTest, APackageThatDoesNotVerifyIsDeletedAndFailsItsCodeBase)
{
    // One way to make verification fail. With pinWrong the package and its signature stay good and
    // the descriptor carries a wrong hash, so the pin is tested apart from the signature.
    struct Case
    {
        const char* name;
        std::function<void(const std::string&)> spoil;
        bool pinWrong;
    };
    const std::vector<Case> cases = {
        {"unsigned.zip", [](const std::string& zip) { fs::remove(zip + ".sig"); }, false},
        {"other.zip", [this](const std::string& zip) { Sign(zip, true); }, false},
        {"pinned.zip", [](const std::string&) {}, true},
    };
    for (const Case& c : cases)
    {
        const std::string zip = Package(c.name, {"install/x=1"});
        c.spoil(zip);
        YDKPtr<SiteManager> manager = NewSiteManager();
        JobEvents events(manager);
        std::map<std::string, std::string> info;
        // 64 characters is the length of a SHA-256 in hexadecimal, so the pin is well formed and
        // fails by its content.
        if (c.pinWrong)
            info["SHA256"] = std::string(64, 'a');
        // The first letter of the file name makes the component name: unsigned.zip gives Pu,
        // other.zip Po and pinned.zip Pp. A further case needs another first letter to stay
        // distinct.
        EXPECT_EQ(0, Install(manager, Descriptor(std::string("P") + c.name[0], "1,0",
                                                 {m_site.Url("/site/pkgs/") + c.name}, info),
                             events))
            << c.name;
        EXPECT_EQ(static_cast<int64_t>(YCM_STATUS_DOWNLOAD_FAILED), events.WaitFor(YCM_EVENT_STATUS)) << c.name;
        EXPECT_TRUE(fs::is_empty(DataDir() + "/packages")) << c.name;
        EXPECT_FALSE(fs::exists(Commit())) << c.name;
        EXPECT_FALSE(fs::exists(Dir() + "/install")) << c.name;
    }
}

TEST_F(InstallTest, ASecondInstallationListsTheFilesTheUpdateDropped)
{
    Package("a1.zip", {"install/keep.txt=1", "install/drop.txt=2"});
    Package("a2.zip", {"install/keep.txt=3"});
    {
        YDKPtr<SiteManager> manager = NewSiteManager();
        JobEvents events(manager);
        ASSERT_EQ(1, Install(manager, Descriptor("A", "1,0", {m_site.Url("/site/pkgs/a1.zip")}), events));
    }
    // Brings the first commit into the installation. The second installation needs the record of
    // version 1,0 there to find out that drop.txt is no longer part of the component.
    ApplyCommit();
    ASSERT_TRUE(fs::exists(InstalledDir() + "/A.ycd"));
    YDKPtr<SiteManager> manager = NewSiteManager();
    JobEvents events(manager);
    ASSERT_EQ(1, Install(manager, Descriptor("A", "1,5", {m_site.Url("/site/pkgs/a2.zip")}), events));
    const std::string removed = Ascii(ReadText(CommitInstalled() + "/removed_files.xml"));
    // The second package has new content for keep.txt and no drop.txt. A file that is replaced
    // must not be listed as removed, or it would be deleted after the update.
    EXPECT_NE(std::string::npos, removed.find("drop.txt")) << removed;
    EXPECT_EQ(std::string::npos, removed.find("keep.txt")) << removed;
}

// The whole path: the committed installation, then the restart program as
// a real process once the system program that held the suite's pipe and the
// bus's port file has ended. The new component's files and its record are
// in the installation, the commit folder is gone, and the new system
// program (here a script) was started.
TEST_F(InstallTest, TheCommittedInstallationLandsThroughTheRestartProgram)
{
    Package("a.zip", {"install/bin/tool.sh=#!/bin/sh", "install/share/data.txt=data"});
    {
        YDKPtr<SiteManager> manager = NewSiteManager();
        JobEvents events(manager);
        ASSERT_EQ(1, Install(manager, Descriptor("A", "1,0", {m_site.Url("/site/pkgs/a.zip")}), events));
        EXPECT_EQ(std::vector<uint32_t>{3}, manager->restarts);
    }
    ASSERT_TRUE(fs::is_directory(Commit()));
    const std::string started = Dir() + "/tray-started";
    {
        // The script writes its arguments to a file, which shows both that it was started and with
        // what. The block closes the stream, so the script is complete on disk before it is made
        // executable and run.
        std::ofstream tray(Dir() + "/yorel-tray");
        tray << "#!/bin/sh\necho \"$@\" > '" << started << "'\n";
    }
    fs::permissions(Dir() + "/yorel-tray", fs::perms::owner_all);
    // The suite's user folder of the restarted system, with its files held
    // as the ending system program holds them.
    yoreltest::HeldSystemFiles held(RestartHome() + "/.yorel");
    ASSERT_TRUE(held.Held());
    const std::unique_ptr<yoreltest::ProcessPeer> restart = StartRestart({"-silent"});
    // Nothing moves while the old system program runs.
    EXPECT_EQ(-1, restart->WaitExit(std::chrono::milliseconds(1500)));
    EXPECT_TRUE(fs::is_directory(Commit()));
    EXPECT_FALSE(fs::exists(InstalledDir() + "/A.ycd"));
    held.Release();
    ASSERT_EQ(0, restart->WaitExit(std::chrono::seconds(60)));
    EXPECT_FALSE(fs::exists(Commit()));
    EXPECT_EQ("#!/bin/sh", yoreltest::ReadFile(Dir() + "/bin/tool.sh"));
    EXPECT_EQ("data", yoreltest::ReadFile(Dir() + "/share/data.txt"));
    EXPECT_TRUE(fs::is_regular_file(InstalledDir() + "/A.ycd"));
    const std::string record = Ascii(ReadText(InstalledDir() + "/installed_components.xml"));
    for (const char* location : {"bin/tool.sh", "share/data.txt"})
        EXPECT_NE(std::string::npos, record.find(location)) << location;
    // The started script runs as a process of its own and may write its file after the restart
    // program has ended, hence the polling.
    EXPECT_TRUE(yoreltest::WaitFor([&] { return fs::exists(started); }, std::chrono::seconds(60)));
    // The argument given to the restart program is handed on to the system program; the line break
    // comes from echo.
    EXPECT_EQ("-silent\n", yoreltest::ReadFile(started));
    // The manager of the restarted suite lists the new component as installed.
    YDKPtr<SiteManager> manager = NewSiteManager();
    YDKPtr<YOSList> installed;
    ASSERT_TRUE(manager->GetComponents(YCM_STATUS_INSTALLED, &installed));
    bool listed = false;
    for (const YDKPtr<YCMComponent>& component : YCMTakeItems<YCMComponent>(installed))
        listed = listed || YCMComponentName(component) == L"A";
    EXPECT_TRUE(listed);
}

TEST_F(InstallTest, PackagesWithUnsafeEntriesFailWithoutWritingOutsideTheStagingTree)
{
    // Two parent steps or absolute names are not the whole list: a backslash, an empty path part,
    // a dot part and a symbolic link are refused too. Where install/ok comes first, a good entry
    // precedes the bad one, so the package must fail as a whole and not keep what was fine.
    ExpectRefused({
        {"install/ok=1", "../x=1"},
        {"/etc/x=1"},
        {"a\\b=1"},
        {"a//b=1"},
        {"./a=1"},
        {"install/ok=1", "--link", "install/link", "/etc/passwd"},
    });
}

TEST_F(InstallTest, PackagesWithTooManyEntriesOrADamagedEntryFail)
{
    // The first package fails by its number of entries alone. The second has a good entry before
    // the damaged one, so an already staged file must vanish with the tree.
    ExpectRefused({
        {"--count", "10001"},
        {"install/ok=1", "--corrupt", "install/bad", "some text that is checked"},
    });
}

TEST_F(InstallTest, AZipBombOfThreeGibibytesFails)
{
    // 3221225472 is 3 * 1024^3. It fits an unsigned 32-bit size but not a signed one. Zeros
    // compress extremely well, so the size of the zip itself gives little hint of what it unpacks
    // to.
    ExpectRefused({{"--zeros", "install/zeros", "3221225472"}});
}

TEST_F(InstallTest, WithoutAPublisherKeyNothingIsDownloaded)
{
    Package("a.zip", {"install/x=1"});
    // The key file exists but holds no key, which must end like a missing one. The temporary
    // stream is closed at the end of this statement, before the manager is made.
    std::ofstream(InstalledDir() + "/publisher.pem", std::ios::trunc) << "no key here";
    YDKPtr<SiteManager> manager = NewSiteManager();
    JobEvents events(manager);
    EXPECT_EQ(0, Install(manager, Descriptor("A", "1,0", {m_site.Url("/site/pkgs/a.zip")}), events));
    EXPECT_EQ(static_cast<int64_t>(YCM_STATUS_DOWNLOAD_FAILED), events.WaitFor(YCM_EVENT_STATUS));
    EXPECT_EQ(1u, m_log.Count(L"No publisher key"));
    EXPECT_TRUE(m_site.Paths().empty());
    EXPECT_FALSE(fs::exists(Commit()));
}

TEST_F(InstallTest, CodeBasesThatNameNoSafeFileFail)
{
    Package("pkg.zip", {"install/x=1"});
    const auto before = Snapshot();
    // After the last slash the first path leaves nothing, the second leaves two dots and the third
    // leaves y, taken from its query. The third names a package that does exist, so it is not
    // refused for lack of a file.
    for (const char* path : {"/site/pkgs/", "/site/pkgs/..", "/site/pkgs/pkg.zip?x=/../y"})
    {
        YDKPtr<SiteManager> manager = NewSiteManager();
        JobEvents events(manager);
        EXPECT_EQ(0, Install(manager, Descriptor("U", "1,0", {m_site.Url(path)}), events)) << path;
        EXPECT_EQ(static_cast<int64_t>(YCM_STATUS_DOWNLOAD_FAILED), events.WaitFor(YCM_EVENT_STATUS)) << path;
        EXPECT_FALSE(fs::exists(Commit())) << path;
        EXPECT_EQ(before, Snapshot()) << path;
        EXPECT_TRUE(fs::is_empty(DataDir() + "/packages")) << path;
    }
    // Where the ../y of the last path would end up if it were resolved against Dir().
    EXPECT_FALSE(fs::exists(fs::path(Dir()).parent_path() / "y"));
}
} // namespace
