// What the interchange serializer's tests share: a core of the test
// process that loads the object model, the graphics plug-in and the
// recording multimedia plug-in from a test installation (once per suite),
// the interchange module made in this process for each case, and the
// outside readers that check a written file.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <dirent.h>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IwbLessonFixture.h"
#include "TestInstallation.h"
#include "YDKPlatform.h"
#include "YOMIWBSerializerModule.h"
#include "YorelTestSupport.h"

namespace iwbtest
{
inline std::atomic<int>& CoreCode()
{
    static std::atomic<int> code{-1};
    return code;
}

inline uint32_t NoteCoreCode(void*, uint32_t kind, void* record)
{
    if (kind == YOS_CALLBACK_CORE)
        CoreCode() = static_cast<int>(static_cast<YOS_CALLBACK_EVENT*>(record)->code);
    return 1;
}

// The installation's system folder made its own: links to every staged
// plug-in and to the test plug-ins named.
inline void OwnSystemFolder(const yoreltest::TestInstallation& installation, const std::vector<std::string>& tests)
{
    const std::string system = installation.Dir() + "/system";
    const std::string staged = yoreltest::StageDir() + "/system";
    ::unlink(system.c_str());
    ::mkdir(system.c_str(), 0755);
    if (DIR* folder = ::opendir(staged.c_str()))
    {
        while (struct dirent* entry = ::readdir(folder))
        {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                ::symlink((staged + "/" + name).c_str(), (system + "/" + name).c_str());
        }
        ::closedir(folder);
    }
    for (const std::string& plugin : tests)
        ::symlink((std::string(IWB_TEST_PLUGIN_DIR) + "/" + plugin).c_str(), (system + "/" + plugin).c_str());
}

// A program run to its end: its exit status and what it printed.
struct Outcome
{
    int status = -1;
    std::string output;
};

inline Outcome RunTool(const std::vector<std::string>& arguments)
{
    Outcome outcome;
    std::vector<std::string> all = arguments;
    outcome.status = YDKRunProcess(all[0].c_str(), all, YDK_PROCESS_CAPTURE_OUTPUT, &outcome.output);
    return outcome;
}

// The Python reader of check_package.py on the file.
inline Outcome CheckPackage(const std::string& file, const std::vector<std::string>& options,
                            const std::vector<std::string>& entries = {})
{
    std::vector<std::string> arguments{"python3", std::string(IWB_TEST_DATA) + "/check_package.py"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(file);
    arguments.insert(arguments.end(), entries.begin(), entries.end());
    return RunTool(arguments);
}

// Each entry of a zip archive as "name digest", in the archive's order: what
// two saves of one lesson share whatever second each entry was written in.
inline std::string EntryDigests(const std::string& file)
{
    return RunTool({"python3", "-c",
                    "import hashlib, sys, zipfile\n"
                    "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                    "    print(i.filename, i.compress_type, hashlib.sha256(zipfile.ZipFile(sys.argv[1]).read(i)).hexdigest())",
                    file})
        .output;
}

// xmllint against the format's schema kept with the tests.
inline Outcome ValidateContent(const std::string& content)
{
    return RunTool({"xmllint", "--noout", "--nonet", "--schema", std::string(IWB_TEST_DATA) + "/schema/iwb.xsd",
                    content});
}

// The suite's core: made, run and stopped once per suite, with the
// installation it loads from.
class SuiteCore
{
public:
    explicit SuiteCore(const std::vector<std::string>& testPlugins, std::vector<YOSIID> wanted)
    {
        m_installation.reset(new yoreltest::TestInstallation());
        OwnSystemFolder(*m_installation, testPlugins);
        m_core.reset(new yoreltest::TestCore());
        m_owner.Attach(CreateCore(2));
        CoreCode() = -1;
        m_running = m_owner->RunWithArguments(YOS_CORE_RUN_THREAD, &NoteCoreCode, nullptr, wanted.data(),
                                              uint32_t(wanted.size())) &&
                    yoreltest::WaitFor([] { return CoreCode() == YOS_CORE_STARTED; }, std::chrono::seconds(60));
    }
    ~SuiteCore()
    {
        if (m_running && m_owner->Quit())
            yoreltest::WaitFor([] { return CoreCode() == YOS_CORE_STOPPED; }, std::chrono::seconds(60));
        m_owner.Release();
        m_core.reset();
        m_installation.reset();
    }

    bool Running() const { return m_running; }
    YOSRoot* Root() const { return m_core->Root(); }

private:
    std::unique_ptr<yoreltest::TestInstallation> m_installation;
    std::unique_ptr<yoreltest::TestCore> m_core;
    YDKPtr<YOSCore> m_owner;
    bool m_running = false;
};

// Each case: the interchange module made on the suite's root and
// initialised, as the core's loader would; it binds the kit of this process.
class SaveTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_core = new SuiteCore({"multimedia_recording.so"},
                               {IID_YOMObjectFactory, IID_YGSGraphicsFactory, IID_YMSMultimediaFactory});
    }
    static void TearDownTestSuite()
    {
        delete s_core;
        s_core = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_core->Running());
        m_module.reset(new YOMIWBSerializerModule(s_core->Root()));
        ASSERT_TRUE(m_module->IsReady());
        ASSERT_TRUE(m_module->Initialize());
        m_home = std::getenv("HOME");
        g_oRoot->GetInterface(&m_factory);
        g_oRoot->GetInterface(&m_manager);
        g_oRoot->GetInterface(&m_multimedia);
        ASSERT_FALSE(m_factory.IsNull());
        ASSERT_FALSE(m_manager.IsNull());
        ASSERT_FALSE(g_oGraphicsFactory.IsNull());
    }
    void TearDown() override
    {
        m_factory.Release();
        m_manager.Release();
        m_multimedia.Release();
        if (m_module)
            m_module->Shutdown();
        m_module.reset();
    }

    YOMSerializer* Serializer() { return m_module->GetSerializer(); }
    YDKPtr<YOMDocument> Lesson()
    {
        return BuildLesson(m_factory, g_oGraphicsFactory, m_multimedia, WriteLessonMedia(m_home));
    }
    uint32_t Save(std::initializer_list<YOSInterface*> objects, const std::string& path,
                  YOMProgressReceiver* progress = nullptr)
    {
        return Serializer()->Save(ObjectList(objects), YDKFromUTF8(path.c_str()).c_str(), 0, 0, nullptr, progress,
                                  0);
    }

    static SuiteCore* s_core;
    std::unique_ptr<YOMIWBSerializerModule> m_module;
    std::string m_home;
    YDKPtr<YOMObjectFactory> m_factory;
    YDKPtr<YOMSerializerManager> m_manager;
    YDKPtr<YMSMultimediaFactory> m_multimedia;
};

inline SuiteCore* SaveTest::s_core = nullptr;
} // namespace iwbtest
