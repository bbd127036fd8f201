// A test plug-in standing in for the activity wizard's factory, with the
// scripted dialog of ScriptedWizard.h: the script is "RESULT PAGES" in the
// file named by YOREL_FAKE_WIZARD_SCRIPT (else 1 and 1), and each line of
// the log goes to the file named by YOREL_FAKE_WIZARD_LOG.
#include <cstdio>
#include <cstdlib>

#include "ScriptedWizard.h"
#include "YDKModule.h"

namespace
{
scriptedwizard::Script ReadScript()
{
    scriptedwizard::Script script;
    const char* path = std::getenv("YOREL_FAKE_WIZARD_SCRIPT");
    if (FILE* file = path != nullptr ? std::fopen(path, "r") : nullptr)
    {
        unsigned result = 0, pages = 0;
        if (std::fscanf(file, "%u %u", &result, &pages) == 2)
            script = {result, pages};
        std::fclose(file);
    }
    return script;
}

void WriteLog(const std::string& line)
{
    const char* path = std::getenv("YOREL_FAKE_WIZARD_LOG");
    if (FILE* file = path != nullptr ? std::fopen(path, "a") : nullptr)
    {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

class FakeWizardModule final : public YOSModuleImpl
{
public:
    explicit FakeWizardModule(YOSRoot* root)
        : YOSModuleImpl(root, {L"Lesson Wizard Fake", L"A module of the object view's tests.", nullptr, 0, 0, {}, {},
                               {IID_YICLessonWizardFactory}})
    {
    }

protected:
    YOSBOOL CreateServices() override
    {
        return RegisterService(IID_YICLessonWizardFactory, new scriptedwizard::Factory(&ReadScript, &WriteLog));
    }
};
} // namespace

YDK_IMPLEMENT_MODULE(FakeWizardModule)
