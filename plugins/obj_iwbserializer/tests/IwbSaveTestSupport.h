// What the interchange serializer's tests share: a core of the test
// process that loads the object model, the graphics plug-in and the
// recording multimedia plug-in from a test installation (once per suite),
// the interchange module made in this process for each case, and the
// outside readers that check a written file.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IwbLessonFixture.h"
#include "RunningCore.h"
#include "SerializerModuleTest.h"
#include "TestInstallation.h"
#include "YDKPlatform.h"
#include "YOMIWBSerializerModule.h"
#include "YorelTestSupport.h"

namespace iwbtest
{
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

// xmllint against the format's schema kept with the tests.
inline Outcome ValidateContent(const std::string& content)
{
    return RunTool({"xmllint", "--noout", "--nonet", "--schema", std::string(IWB_TEST_DATA) + "/schema/iwb.xsd",
                    content});
}

// The suite's core, loading from an installation that also holds the test
// plug-ins named.
class SuiteCore : public yoreltest::RunningCore
{
public:
    SuiteCore(const std::vector<std::string>& testPlugins, std::vector<YOSIID> wanted)
        : RunningCore(std::move(wanted), [&](const yoreltest::TestInstallation& installation) {
              OwnSystemFolder(installation, testPlugins);
          })
    {
    }
};

// Each case: the interchange module made on the suite's root and
// initialised, as the core's loader would; it binds the kit of this process.
class SaveTest : public yoreltest::SerializerModuleTest<YOMIWBSerializerModule>
{
protected:
    static void SetUpTestSuite()
    {
        s_core = new SuiteCore({"multimedia_recording.so"},
                               {IID_YOMObjectFactory, IID_YGSGraphicsFactory, IID_YMSMultimediaFactory});
    }

    void SetUp() override
    {
        SerializerModuleTest::SetUp();
        if (!HasFatalFailure())
            g_oRoot->GetInterface(&m_multimedia);
    }
    void TearDown() override
    {
        m_multimedia.Release();
        SerializerModuleTest::TearDown();
    }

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

    YDKPtr<YMSMultimediaFactory> m_multimedia;
};
} // namespace iwbtest
