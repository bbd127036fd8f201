// The module loader end to end: a small host program, yorelsys.so and a few
// test plug-ins are copied into a temporary installation tree; the host
// finds the core through its own folder and reports what the core loaded.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "FakeModule.h"
#include "LogRingReader.h"
#include "YDKPlatform.h"
#include "YOSCore.h"
#include "YOSDebugImpl.h"
#include "YOSModuleChoice.h"
#include "YOSModulePreload.h"
#include "YOSValueObjects.h"
#include "YorelTestSupport.h"

namespace
{
namespace fs = std::filesystem;

class LoaderTest : public ::testing::Test
{
protected:
    // Copies the host, the core and the named plug-ins into a new tree; a
    // process's trees are numbered across tests, so repeated runs never meet.
    std::string MakeTree(const std::vector<std::string>& plugins)
    {
        static int trees = 0;
        const fs::path tree = fs::path(std::getenv("HOME")) / ("tree" + std::to_string(++trees));
        fs::create_directories(tree / "system");
        fs::copy_file(YTP_HOST, tree / "module_host");
        fs::copy_file(yoreltest::StageDir() + "/yorelsys.so", tree / "yorelsys.so");
        for (const std::string& plugin : plugins)
            fs::copy_file(fs::path(YTP_PLUGIN_DIR) / (plugin + ".so"), tree / "system" / (plugin + ".so"));
        return tree.string();
    }

    // Runs the host of a tree; answers its output lines.
    std::vector<std::string> RunHost(const std::string& tree, const std::vector<std::string>& arguments)
    {
        const std::string host = tree + "/module_host";
        std::vector<std::string> argv{host};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::string output;
        const int status = YDKRunProcess(host.c_str(), argv, YDK_PROCESS_CAPTURE_OUTPUT, &output);
        EXPECT_EQ(0, status) << output;
        std::vector<std::string> lines;
        std::istringstream stream(output);
        for (std::string line; std::getline(stream, line);)
            lines.push_back(line);
        return lines;
    }

    // The lines that start with the word, without it.
    static std::vector<std::string> Facts(const std::vector<std::string>& lines, const std::string& word)
    {
        std::vector<std::string> facts;
        for (const std::string& line : lines)
            if (line.rfind(word + " ", 0) == 0)
                facts.push_back(line.substr(word.size() + 1));
        return facts;
    }

    static bool Has(const std::vector<std::string>& facts, const std::string& fact)
    {
        return std::find(facts.begin(), facts.end(), fact) != facts.end();
    }

    // Position of a fact; fails the test when it is missing.
    static size_t IndexOf(const std::vector<std::string>& facts, const std::string& fact)
    {
        const auto found = std::find(facts.begin(), facts.end(), fact);
        EXPECT_NE(facts.end(), found) << fact;
        return static_cast<size_t>(found - facts.begin());
    }

    // Keeps this process's log ring open, so the host's records outlive it.
    YOSDebugImpl m_ring;
};

TEST_F(LoaderTest, WantedIdKeepsItsProviderAndWhatThatRequires)
{
    const std::string tree = MakeTree({"tp_x", "tp_y", "tp_z", "tp_not_a_module"});
    const std::vector<std::string> out = RunHost(tree, {"--want", "X"});
    EXPECT_EQ(std::vector<std::string>{"1"}, Facts(out, "bound"));

    // The provider of X requires Y: both stay, Y's module initialised first.
    EXPECT_EQ((std::vector<std::string>{"tp_y", "tp_x"}), Facts(out, "kept"));
    const std::vector<std::string> services = Facts(out, "service");
    EXPECT_EQ((std::vector<std::string>{"X tp_x", "Y tp_y"}), services);

    const std::vector<std::string> journal = Facts(out, "journal");
    for (const char* module : {"tp_x", "tp_y", "tp_z"})
        EXPECT_TRUE(Has(journal, std::string(module) + " load")) << module;
    // Z was not wanted: unloaded without being initialised.
    EXPECT_FALSE(Has(journal, "tp_z initialize"));
    EXPECT_LT(IndexOf(journal, "tp_z destroy"), IndexOf(journal, "tp_y initialize"));
    EXPECT_LT(IndexOf(journal, "tp_y initialize"), IndexOf(journal, "tp_x initialize"));
    // The services start them in that order and stop them in reverse; then
    // they are shut down last initialised first, then released.
    EXPECT_LT(IndexOf(journal, "tp_x initialize"), IndexOf(journal, "tp_y start"));
    EXPECT_LT(IndexOf(journal, "tp_y start"), IndexOf(journal, "tp_x start"));
    EXPECT_LT(IndexOf(journal, "tp_x start"), IndexOf(journal, "tp_x stop"));
    EXPECT_LT(IndexOf(journal, "tp_x stop"), IndexOf(journal, "tp_y stop"));
    EXPECT_LT(IndexOf(journal, "tp_y stop"), IndexOf(journal, "tp_x shutdown"));
    EXPECT_LT(IndexOf(journal, "tp_x shutdown"), IndexOf(journal, "tp_y shutdown"));
    EXPECT_LT(IndexOf(journal, "tp_y shutdown"), IndexOf(journal, "tp_x destroy"));
    EXPECT_TRUE(Has(journal, "tp_y destroy"));

    // Each plug-in keeps its own kit globals although loaded with global binding.
    EXPECT_EQ((std::vector<std::string>{"tp_y own", "tp_x own"}), Facts(out, "globals"));
    EXPECT_TRUE(Facts(out, "exports").empty());

    // One record per file; a library that is no plug-in fails and loading goes on.
    const std::vector<std::string> logged = yoreltest::TextsFrom(yoreltest::ReadLogRing(), "LoadModule");
    EXPECT_EQ(4u, logged.size());
    for (const char* expected : {"Attempting to load the module in file /tp_x.so...succeeded",
                                 "Attempting to load the module in file /tp_y.so...succeeded",
                                 "Attempting to load the module in file /tp_z.so...succeeded",
                                 "Attempting to load the module in file /tp_not_a_module.so...failed"})
        EXPECT_TRUE(Has(logged, expected)) << expected;
}

TEST_F(LoaderTest, ModuleUnloadedWhileServicesRunHearsItsStopFirst)
{
    const std::string tree = MakeTree({"tp_x", "tp_y"});
    const std::vector<std::string> journal = Facts(RunHost(tree, {"--unload-running", "--want", "X"}), "journal");
    // Each module is stopped before it shuts down, and never again after:
    // the later stop of the services no longer reaches it.
    for (const std::string module : {"tp_x", "tp_y"})
    {
        EXPECT_EQ(1, std::count(journal.begin(), journal.end(), module + " stop")) << module;
        EXPECT_LT(IndexOf(journal, module + " stop"), IndexOf(journal, module + " shutdown"));
        EXPECT_LT(IndexOf(journal, module + " shutdown"), IndexOf(journal, module + " destroy"));
    }
    EXPECT_LT(IndexOf(journal, "tp_x shutdown"), IndexOf(journal, "tp_y stop"));
}

TEST_F(LoaderTest, LogRecordsOfLoadingCarryTheirLevels)
{
    const std::string tree = MakeTree({"tp_y", "tp_not_a_module"});
    RunHost(tree, {"--all"});
    const yoreltest::RingSnapshot ring = yoreltest::ReadLogRing();
    int seen = 0;
    for (const yoreltest::RawRecord& record : ring.unread)
    {
        if (record.function != "LoadModule")
            continue;
        ++seen;
        const bool failed = record.text.find("...failed") != std::string::npos;
        EXPECT_EQ(failed ? 2 : 1, record.level) << record.text;
        EXPECT_NE(0u, record.object);
    }
    EXPECT_EQ(2, seen);
}

TEST_F(LoaderTest, NoModuleProvidesTheWantedId)
{
    const std::string tree = MakeTree({"tp_y", "tp_z"});
    const std::vector<std::string> out = RunHost(tree, {"--want", "X"});
    EXPECT_TRUE(Facts(out, "kept").empty());
    const std::vector<std::string> journal = Facts(out, "journal");
    EXPECT_TRUE(Has(journal, "tp_y destroy"));
    EXPECT_TRUE(Has(journal, "tp_z destroy"));
}

TEST_F(LoaderTest, BusHostWithoutWantedIdsKeepsOnlyTheSetupModule)
{
    const std::string tree = MakeTree({"tp_setup", "tp_y", "tp_z"});
    const std::vector<std::string> bus = RunHost(tree, {"--bus", "--system"});
    EXPECT_EQ(std::vector<std::string>{"tp_setup"}, Facts(bus, "kept"));
    EXPECT_EQ(std::vector<std::string>{"SETUP tp_setup"}, Facts(bus, "service"));

    // Any other process loads nothing at all without wanted ids.
    const std::vector<std::string> client = RunHost(tree, {"--system"});
    EXPECT_TRUE(Facts(client, "kept").empty());
    EXPECT_TRUE(Facts(client, "journal").empty());

    // Loading every module keeps all three.
    const std::vector<std::string> all = RunHost(tree, {"--all"});
    std::vector<std::string> kept = Facts(all, "kept");
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ((std::vector<std::string>{"tp_setup", "tp_y", "tp_z"}), kept);
}

TEST_F(LoaderTest, MissingRequiredFacilityRefusesTheModule)
{
    // A plug-in: its facility ids are required, so the root refuses it and
    // the loader unloads it.
    const std::string tree = MakeTree({"tp_window"});
    const std::vector<std::string> out = RunHost(tree, {"--want", "WINDOW"});
    EXPECT_TRUE(Facts(out, "kept").empty());
    EXPECT_TRUE(Facts(out, "service").empty());
    const std::vector<std::string> journal = Facts(out, "journal");
    EXPECT_FALSE(Has(journal, "tp_window initialize"));
    EXPECT_TRUE(Has(journal, "tp_window destroy"));

    // A program initialises its own facilities: each missing required one is
    // logged, an optional one is silent, and the initialisation fails.
    const std::vector<std::string> program = RunHost(tree, {"--program-mask=0x10003"});
    EXPECT_EQ(std::vector<std::string>{"0"}, Facts(program, "program"));
    EXPECT_EQ((std::vector<std::string>{"Module initialization failed (Failed loading window system)"}),
              yoreltest::TextsFrom(yoreltest::ReadLogRing(), "InitializeImpl"));
}

TEST_F(LoaderTest, FacilityDoubleSatisfiesTheWindowSystem)
{
    const std::string tree = MakeTree({"tp_window", "facility_double", "tp_z"});
    const std::vector<std::string> out = RunHost(tree, {"--want", "WINDOW"});
    // The window module's facility ids pull in the module that provides them.
    EXPECT_EQ((std::vector<std::string>{"Facility Double", "tp_window"}), Facts(out, "kept"));
    EXPECT_EQ(std::vector<std::string>{"WINDOW tp_window"}, Facts(out, "service"));
    EXPECT_TRUE(yoreltest::TextsFrom(yoreltest::ReadLogRing(), "InitializeImpl").empty());
}

// The records of earlier choices of a tree's system folder.
std::vector<fs::path> ChoiceRecords(const std::string& tree)
{
    std::vector<fs::path> records;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(std::getenv("HOME")) / ".yorel"))
    {
        if (entry.path().extension() != ".choice")
            continue;
        std::ifstream file(entry.path());
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (text.find("folder " + tree + "/system\n") != std::string::npos)
            records.push_back(entry.path());
    }
    return records;
}

TEST_F(LoaderTest, ALaterChoiceOpensOnlyTheChosenFilesWhileTheFolderStaysAsItWas)
{
    const std::string tree = MakeTree({"tp_x", "tp_y", "tp_z"});
    const auto loads = [] { return yoreltest::TextsFrom(yoreltest::ReadLogRing(), "LoadModule").size(); };
    const std::vector<std::string> first = RunHost(tree, {"--want", "X"});
    EXPECT_TRUE(Has(Facts(first, "journal"), "tp_z load"));
    EXPECT_EQ(1u, ChoiceRecords(tree).size());
    const size_t before = loads();

    // The same ids again: the same modules in the same order, tp_z never opened.
    const std::vector<std::string> second = RunHost(tree, {"--want", "X"});
    EXPECT_EQ((std::vector<std::string>{"tp_y", "tp_x"}), Facts(second, "kept"));
    EXPECT_EQ(Facts(first, "service"), Facts(second, "service"));
    EXPECT_FALSE(Has(Facts(second, "journal"), "tp_z load"));
    EXPECT_EQ(before + 2, loads());

    // Other ids choose for themselves.
    EXPECT_EQ(std::vector<std::string>{"tp_z"}, Facts(RunHost(tree, {"--want", "Z"}), "kept"));
    EXPECT_EQ(2u, ChoiceRecords(tree).size());

    // A file replaced under its name is asked again, as is every other file.
    fs::remove(fs::path(tree) / "system" / "tp_z.so");
    fs::copy_file(fs::path(YTP_PLUGIN_DIR) / "tp_setup.so", fs::path(tree) / "system" / "tp_z.so");
    const std::vector<std::string> replaced = RunHost(tree, {"--want", "X"});
    EXPECT_TRUE(Has(Facts(replaced, "journal"), "tp_setup load"));
    EXPECT_EQ((std::vector<std::string>{"tp_y", "tp_x"}), Facts(replaced, "kept"));

    // Records that are none (cut short, garbage, an index past the files)
    // make the loader ask every file; the next start goes by the new record.
    for (const char* bad : {"yorel module choice 1\nfolder ", "\x01\x02 not a record\n",
                            "yorel module choice 1\nfolder x\nextension so\nchosen 7\nend\n"})
    {
        for (const fs::path& record : ChoiceRecords(tree))
            std::ofstream(record, std::ios::trunc) << bad;
        const std::vector<std::string> again = RunHost(tree, {"--want", "X"});
        EXPECT_TRUE(Has(Facts(again, "journal"), "tp_setup load")) << bad;
        EXPECT_EQ((std::vector<std::string>{"tp_y", "tp_x"}), Facts(again, "kept")) << bad;
    }
    EXPECT_FALSE(Has(Facts(RunHost(tree, {"--want", "X"}), "journal"), "tp_setup load"));

    // A new file in the folder is asked too.
    fs::copy_file(fs::path(YTP_PLUGIN_DIR) / "tp_window.so", fs::path(tree) / "system" / "tp_window.so");
    EXPECT_TRUE(Has(Facts(RunHost(tree, {"--want", "X"}), "journal"), "tp_window load"));

    // While a file does not load, no choice is recorded: every start asks
    // every file, since the file may load once what it needs is there.
    fs::copy_file(fs::path(YTP_PLUGIN_DIR) / "tp_not_a_module.so", fs::path(tree) / "system" / "tp_not_a_module.so");
    RunHost(tree, {"--want", "X"});
    EXPECT_TRUE(ChoiceRecords(tree).empty());
    const std::vector<std::string> broken = RunHost(tree, {"--want", "X"});
    EXPECT_TRUE(Has(Facts(broken, "journal"), "tp_setup load"));
    EXPECT_EQ((std::vector<std::string>{"tp_y", "tp_x"}), Facts(broken, "kept"));
}
// The preload hint of a tree's host program, and its file's identity.
std::string HintOf(const std::string& tree)
{
    const std::string real = fs::canonical(tree).string();
    return yosmodulepreload::HintPath(std::string(std::getenv("HOME")) + "/.yorel", real + "/module_host",
                                      real + "/system");
}

std::pair<ino_t, int64_t> Identity(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return {0, 0};
    return {info.st_ino, static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

std::vector<std::string> HintNames(const std::string& path)
{
    std::vector<std::string> names;
    EXPECT_TRUE(yosmodulepreload::ReadHint(path, &names)) << path;
    return names;
}

TEST_F(LoaderTest, APreloadOpensTheLastChoiceAheadAndLeavesOnlyWhatTheLoaderKept)
{
    const std::string tree = MakeTree({"tp_x", "tp_y", "tp_z"});
    const std::string hint = HintOf(tree);

    // A program that does not preload keeps no hint.
    RunHost(tree, {"--run", "X"});
    EXPECT_FALSE(fs::exists(hint));

    // The first start has nothing to preload and notes its choice, in the
    // order the loader opens the files.
    const std::vector<std::string> first = RunHost(tree, {"--preload", "--run", "X"});
    EXPECT_EQ(std::vector<std::string>{"0"}, Facts(first, "preloading"));
    EXPECT_EQ((std::vector<std::string>{"tp_y", "tp_x"}), Facts(first, "kept"));
    EXPECT_EQ((std::vector<std::string>{"tp_x.so", "tp_y.so"}), HintNames(hint));
    const std::pair<ino_t, int64_t> written = Identity(hint);

    // The next one opens those ahead; a start that finds its hint right
    // leaves the file alone.
    const std::vector<std::string> second = RunHost(tree, {"--preload", "--run", "X"});
    EXPECT_EQ(std::vector<std::string>{"2"}, Facts(second, "preloading"));
    EXPECT_EQ((std::vector<std::string>{"tp_y", "tp_x"}), Facts(second, "kept"));
    EXPECT_EQ(written, Identity(hint));

    // A stale hint: the loader still goes by its record, the file it did not
    // take is no longer mapped once the modules are added, and no entry of it
    // ran. The hint is mended.
    ASSERT_TRUE(yosmodulechoice::WriteWhole(hint, yosmodulepreload::Format({"tp_z.so", "tp_y.so"}), 0600));
    const std::vector<std::string> stale = RunHost(tree, {"--preload", "--run", "X"});
    EXPECT_EQ(std::vector<std::string>{"2"}, Facts(stale, "preloading"));
    EXPECT_EQ((std::vector<std::string>{"tp_y", "tp_x"}), Facts(stale, "kept"));
    std::vector<std::string> mapped = Facts(stale, "mapped");
    std::sort(mapped.begin(), mapped.end());
    EXPECT_EQ((std::vector<std::string>{"tp_x.so", "tp_y.so"}), mapped);
    EXPECT_FALSE(Has(Facts(stale, "journal"), "tp_z load"));
    EXPECT_EQ((std::vector<std::string>{"tp_x.so", "tp_y.so"}), HintNames(hint));

    // Hints that are none open nothing and cost nothing else; a file that is
    // not in the system folder is not opened from elsewhere.
    fs::copy_file(fs::path(YTP_PLUGIN_DIR) / "tp_setup.so", fs::path(tree) / "tp_setup.so");
    for (const char* bad : {"\x01 not a hint\n", "yorel module preload 1\nmodule tp_y.so\n",
                            "yorel module preload 1\nmodule ../tp_setup.so\nend\n",
                            "yorel module preload 1\nmodule tp_setup.so\nend\n"})
    {
        ASSERT_TRUE(yosmodulechoice::WriteWhole(hint, bad, 0600));
        const std::vector<std::string> out = RunHost(tree, {"--preload", "--run", "X"});
        EXPECT_EQ((std::vector<std::string>{"tp_y", "tp_x"}), Facts(out, "kept")) << bad;
        EXPECT_FALSE(Has(Facts(out, "mapped"), "tp_setup.so")) << bad;
        EXPECT_EQ((std::vector<std::string>{"tp_x.so", "tp_y.so"}), HintNames(hint)) << bad;
    }
}
} // namespace

namespace
{
TEST(ModulePreloadHint, TakesOnlyPlainPluginFileNames)
{
    const struct
    {
        std::string name;
        bool taken;
    } cases[] = {
        {"objectmodel.so", true},
        {"a.so", true},
        {std::string(252, 'n') + ".so", true},
        {std::string(253, 'n') + ".so", false}, // too long
        {".so", false},
        {"", false},
        {"..", false},
        {"../system/a.so", false},
        {"sub/a.so", false},
        {"/usr/lib/a.so", false},
        {"a.so.1", false},
        {"a.txt", false},
        {"a.so\n", false},
        {std::string("a\0.so", 5), false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.taken, yosmodulepreload::AcceptableName(c.name)) << c.name;
        // A hint with such a name is no hint at all.
        const std::string text = "yorel module preload 1\nmodule " + c.name + "\nend\n";
        std::vector<std::string> names;
        EXPECT_EQ(c.taken, yosmodulepreload::Parse(text, &names)) << c.name;
        EXPECT_EQ(c.taken, !yosmodulepreload::Format({c.name}).empty()) << c.name;
    }
}

TEST(ModulePreloadHint, ReadsBackWhatItWroteAndNothingElse)
{
    const std::vector<std::string> names{"b.so", "a.so"};
    std::vector<std::string> read;
    ASSERT_TRUE(yosmodulepreload::Parse(yosmodulepreload::Format(names), &read));
    EXPECT_EQ(names, read);
    ASSERT_TRUE(yosmodulepreload::Parse(yosmodulepreload::Format({}), &read));
    EXPECT_TRUE(read.empty());
    std::vector<std::string> many(yosmodulepreload::kMaxNames + 1, "a.so");
    EXPECT_TRUE(yosmodulepreload::Format(many).empty());
    for (const char* bad : {"", "yorel module preload 1\n", "yorel module preload 1\nmodule a.so\n",
                            "yorel module preload 1\nend\nmodule a.so\n", "yorel module preload 1\nend",
                            "yorel module preload 2\nend\n", "yorel module preload 1\nfile a.so\nend\n",
                            "yorel module preload 1\nmodule a.txt\nend\n"})
    {
        read = {"left"};
        EXPECT_FALSE(yosmodulepreload::Parse(bad, &read)) << bad;
        EXPECT_TRUE(read.empty()) << bad;
    }
    std::string tooMany = "yorel module preload 1\n";
    for (size_t i = 0; i <= yosmodulepreload::kMaxNames; ++i)
        tooMany += "module a.so\n";
    EXPECT_FALSE(yosmodulepreload::Parse(tooMany + "end\n", &read));
}

TEST(ModulePreloadHint, IsWrittenOnlyWhenTheChoiceChanges)
{
    const std::string folder = std::string(std::getenv("HOME")) + "/hints";
    fs::create_directories(folder);
    const std::string path = yosmodulepreload::HintPath(folder, "/opt/p/program", "/opt/p/system");
    EXPECT_NE(path, yosmodulepreload::HintPath(folder, "/opt/p/other", "/opt/p/system"));
    EXPECT_NE(path, yosmodulepreload::HintPath(folder, "/opt/p/program", "/opt/q/system"));
    EXPECT_TRUE(yosmodulepreload::HintPath(folder, "", "/opt/p/system").empty());

    EXPECT_TRUE(yosmodulepreload::NoteHint(path, {"a.so", "b.so"}));
    const std::pair<ino_t, int64_t> written = Identity(path);
    EXPECT_FALSE(yosmodulepreload::NoteHint(path, {"a.so", "b.so"}));
    EXPECT_EQ(written, Identity(path));
    EXPECT_TRUE(yosmodulepreload::NoteHint(path, {"b.so", "a.so"}));
    EXPECT_EQ((std::vector<std::string>{"b.so", "a.so"}), HintNames(path));
    // Nothing chosen: no hint.
    EXPECT_TRUE(yosmodulepreload::NoteHint(path, {}));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(yosmodulepreload::NoteHint(path, {}));
    // A garbled hint is replaced.
    ASSERT_TRUE(yosmodulechoice::WriteWhole(path, "garbage", 0600));
    EXPECT_TRUE(yosmodulepreload::NoteHint(path, {"a.so"}));
    EXPECT_EQ(std::vector<std::string>{"a.so"}, HintNames(path));
}

TEST(ModulePreloadHint, IsReadOnlyFromARegularFileOfItsOwn)
{
    const std::string folder = std::string(std::getenv("HOME")) + "/hint-files";
    fs::create_directories(folder);
    const std::string hint = folder + "/real.hint";
    ASSERT_TRUE(yosmodulepreload::NoteHint(hint, {"a.so"}));
    std::vector<std::string> names;
    EXPECT_TRUE(yosmodulepreload::ReadHint(hint, &names));

    const std::string link = folder + "/link.hint";
    fs::create_symlink(hint, link);
    EXPECT_FALSE(yosmodulepreload::ReadHint(link, &names));
    // A pipe in its place: refused at once, not waited on.
    const std::string pipe = folder + "/pipe.hint";
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    EXPECT_FALSE(yosmodulepreload::ReadHint(pipe, &names));
    const std::string big = folder + "/big.hint";
    std::ofstream(big) << yosmodulepreload::Format({"a.so"}) << std::string(70 * 1024, '\n');
    EXPECT_FALSE(yosmodulepreload::ReadHint(big, &names));
    EXPECT_FALSE(yosmodulepreload::ReadHint(folder + "/missing.hint", &names));
    EXPECT_TRUE(names.empty());
}

TEST(ModulePreloadHint, OpensOnlyRegularFilesOfTheFolderAndTheirHandlesRelease)
{
    const fs::path home = std::getenv("HOME");
    const fs::path system = home / "preload-tree" / "system";
    fs::create_directories(system);
    fs::copy_file(fs::path(YTP_PLUGIN_DIR) / "tp_z.so", system / "tp_z.so");
    // Beside the folder, and a link to it from inside: neither is opened.
    fs::copy_file(fs::path(YTP_PLUGIN_DIR) / "tp_y.so", home / "preload-tree" / "tp_y.so");
    fs::create_symlink(home / "preload-tree" / "tp_y.so", system / "tp_link.so");
    const auto isOpen = [](const fs::path& path) {
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle != nullptr)
            ::dlclose(handle);
        return handle != nullptr;
    };

    const std::vector<void*> handles =
        yosmodulepreload::OpenFiles(system.string(), {"tp_y.so", "tp_link.so", "tp_gone.so", "../tp_y.so", "tp_z.so"});
    ASSERT_EQ(1u, handles.size());
    EXPECT_TRUE(isOpen(system / "tp_z.so"));
    EXPECT_FALSE(isOpen(home / "preload-tree" / "tp_y.so"));
    for (void* handle : handles)
        ::dlclose(handle);
    EXPECT_FALSE(isOpen(system / "tp_z.so"));
}
} // namespace

namespace
{
// The loader inside this process, with a core of its own.
class LoaderInProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pCore = CreateCore(2);
        m_pRoot = m_pCore->GetRoot();
        m_pRoot->GetInterface(IID_YOSLoader, reinterpret_cast<void**>(&m_pLoader));
        ASSERT_NE(nullptr, m_pLoader);
    }
    void TearDown() override
    {
        m_pLoader->Release();
        m_pRoot->Release();
        m_pCore->Release();
    }
    static std::wstring PluginPath(const char* name)
    {
        const std::string path = std::string(YTP_PLUGIN_DIR) + "/" + name + ".so";
        return std::wstring(path.begin(), path.end());
    }
    static bool IsOpen(const std::wstring& path)
    {
        void* handle = ::dlopen(YDKToUTF8(path.c_str()).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle != nullptr)
            ::dlclose(handle);
        return handle != nullptr;
    }

    YOSCore* m_pCore = nullptr;
    YOSRoot* m_pRoot = nullptr;
    YOSLoader* m_pLoader = nullptr;
};

TEST_F(LoaderInProcessTest, LibraryStaysOpenWhileItsModuleLives)
{
    const std::wstring path = PluginPath("tp_y");
    YOSModule* module = nullptr;
    ASSERT_TRUE(m_pLoader->LoadModule(path.c_str(), &module));
    yoreltest::ExpectInterfaceContract(m_pLoader, {IID_YOSLoader});
    YOS_MODULE_INFO* info = nullptr;
    ASSERT_TRUE(module->GetInfo(&info));
    EXPECT_EQ(path, std::wstring(info->path));

    // Someone else still holds the module: its code must stay loaded.
    module->Retain();
    EXPECT_FALSE(m_pLoader->UnloadModule(module));
    EXPECT_TRUE(IsOpen(path));
    YOSString* name = nullptr;
    ASSERT_TRUE(module->GetName(&name));
    EXPECT_STREQ(L"tp_y", name->GetBuffer());
    name->Release();
    // The last holder's unload closes it.
    EXPECT_TRUE(m_pLoader->UnloadModule(module));
    EXPECT_FALSE(IsOpen(path));

    // A list keeps the modules that live on; the others are gone.
    YOSList* list = nullptr;
    g_pYOSObjectFactory->CreateList(&list);
    YOSModule* kept = nullptr;
    YOSModule* gone = nullptr;
    ASSERT_TRUE(m_pLoader->LoadModule(path.c_str(), &kept));
    ASSERT_TRUE(m_pLoader->LoadModule(PluginPath("tp_z").c_str(), &gone));
    list->AddTail(kept);
    list->AddTail(gone);
    gone->Release();
    EXPECT_FALSE(m_pLoader->UnloadModules(list, 1));
    EXPECT_EQ(1u, list->GetCount());
    EXPECT_FALSE(IsOpen(PluginPath("tp_z")));
    list->Release();
    EXPECT_TRUE(m_pLoader->UnloadModule(kept));
}

TEST_F(LoaderInProcessTest, AHolderLettingGoDuringTheUnloadLeavesNothingDangling)
{
    std::vector<std::string> journal;
    // Its first reference is another holder's; the list takes one of its own.
    yoreltest::FakeModule* module = new yoreltest::FakeModule({"held", "", "", ""}, &journal);
    YOSList* list = nullptr;
    g_pYOSObjectFactory->CreateList(&list);
    list->AddTail(module);
    // The other holder lets go just as the loader gives up the list's reference.
    module->OnNextRelease([module] { module->Release(); });
    const YOSBOOL unloaded = m_pLoader->UnloadModules(list, 1);
    EXPECT_EQ(unloaded != 0, list->IsEmpty() != 0) << "a module put back is a module still alive";
    // Whatever the list kept goes with it.
    list->Release();
}

TEST_F(LoaderInProcessTest, NameWithoutSeparatorIsLoggedWhole)
{
    YOSModule* module = reinterpret_cast<YOSModule*>(&module);
    EXPECT_FALSE(m_pLoader->LoadModule(L"no_such_module.so", &module));
    EXPECT_EQ(nullptr, module);
    EXPECT_EQ(std::vector<std::string>{"Attempting to load the module in file no_such_module.so...failed"},
              yoreltest::TextsFrom(yoreltest::ReadLogRing(), "LoadModule"));
}
} // namespace
