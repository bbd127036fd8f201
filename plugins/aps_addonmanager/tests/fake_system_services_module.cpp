// A test plug-in standing in for the system program's scheduler and
// file-type registry, for programs that load the component manager through
// the core's loader.
#include "FakeSystemServices.h"

namespace
{
class FakeSystemServicesModule final : public YOSModuleImpl
{
public:
    explicit FakeSystemServicesModule(YOSRoot* root)
        : YOSModuleImpl(root, {L"Fake System Services", L"The scheduler and file types, faked for tests.", nullptr, 0,
                               0, {}, {}, {IID_YCETaskFactory, IID_YCEFileTypeManager}})
    {
    }

protected:
    YOSBOOL CreateServices() override
    {
        return RegisterService(IID_YCETaskFactory, static_cast<YCETaskFactory*>(new cmtest::FakeTaskFactory())) &&
               RegisterService(IID_YCEFileTypeManager,
                               static_cast<YCEFileTypeManager*>(new cmtest::FakeFileTypeManager()));
    }
};
} // namespace

YDK_IMPLEMENT_MODULE(FakeSystemServicesModule)
