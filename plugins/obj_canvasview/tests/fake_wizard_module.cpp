// A test plug-in standing in for the activity wizard's factory: the object
// view only asks whether one is registered.
#include "YDKModule.h"
#include "YorelCounted.h"

namespace
{
class FakeWizardFactory final : public yoreldouble::Counted<YOSInterface>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        if (out == nullptr)
            return 0;
        if (!YOSIsEqualId(id, IID_YICLessonWizardFactory) && !YOSIsEqualId(id, IID_YOSInterface))
        {
            *out = nullptr;
            return 0;
        }
        Retain();
        *out = static_cast<YOSInterface*>(this);
        return 1;
    }
};

class FakeWizardModule final : public YOSModuleImpl
{
public:
    explicit FakeWizardModule(YOSRoot* root)
        : YOSModuleImpl(root, {L"Lesson Wizard Fake", L"A module of the object view's tests.", nullptr, 0, 0, {}, {},
                               {IID_YICLessonWizardFactory}})
    {
    }

protected:
    YOSBOOL CreateServices() override { return RegisterService(IID_YICLessonWizardFactory, new FakeWizardFactory()); }
};
} // namespace

YDK_IMPLEMENT_MODULE(FakeWizardModule)
