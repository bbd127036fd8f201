// Holds the vote view factory's place until the vote views exist: the
// notebook needs the service to start, and its creators make nothing, so the
// vote pane is skipped as a window that cannot be created.
#include "YDKCounted.h"
#include "YDKModule.h"
#include "yvm/YVMVoteViewFactory.h"

namespace
{
class PollViewStandinFactory final : public YDKCounted<YVMVoteViewFactory>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        if (out == nullptr)
            return 0;
        *out = nullptr;
        if (!YOSIsEqualId(id, IID_YVMVoteViewFactory) && !YOSIsEqualId(id, IID_YOSInterface))
            return 0;
        Retain();
        *out = static_cast<YVMVoteViewFactory*>(this);
        return 1;
    }
    YOSBOOL CreateManager(YWSWindow*, YVMVoteViewManager** out) override { return Refuse(out); }
    YOSBOOL CreateToolbar(uint32_t, YOSInterface*, YVMVoteViewManager*, YWSWindow*, YVMVoteViewToolbar** out) override
    {
        return Refuse(out);
    }

private:
    template <class T> static YOSBOOL Refuse(T** out)
    {
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
};

class PollViewStandinModule final : public YOSModuleImpl
{
public:
    explicit PollViewStandinModule(YOSRoot* root)
        : YOSModuleImpl(root, {L"Vote View Placeholder", L"Registers a vote view factory that makes nothing.", nullptr,
                               0, 0, {}, {}, {IID_YVMVoteViewFactory}})
    {
    }

protected:
    YOSBOOL CreateServices() override
    {
        return RegisterService(IID_YVMVoteViewFactory, new PollViewStandinFactory()) ? 1 : 0;
    }
};
} // namespace

YDK_IMPLEMENT_MODULE(PollViewStandinModule)
