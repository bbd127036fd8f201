// A test plug-in asking for the window-system facility: it keeps what the
// kit bound for it and answers it through its probe service.
#include "FacilityProbe.h"
#include "YDKModule.h"
#include "YorelCounted.h"

namespace
{
class Probe final : public yoreldouble::Counted<YWSFacilityProbe>
{
public:
    Probe()
        : m_bound{g_oWindowFactory.Get(), g_oWindowManager.Get(), g_oWindowSystem.Get(), g_oWindowTable.Get()}
    {
    }
    YOSInterface* Bound(int which) override { return which >= 0 && which < 4 ? m_bound[which] : nullptr; }

private:
    YOSInterface* m_bound[4];
};

class ProbeModule final : public YOSModuleImpl
{
public:
    explicit ProbeModule(YOSRoot* root)
        : YOSModuleImpl(root, {L"Window System Probe", L"A module of the window-system tests.", nullptr, 0,
                               YDK_FACILITY_WINDOW_SYSTEM, {}, {}, {IID_YWSFacilityProbe}})
    {
    }

protected:
    YOSBOOL CreateServices() override { return RegisterService(IID_YWSFacilityProbe, new Probe()); }
};
} // namespace

YDK_IMPLEMENT_MODULE(ProbeModule)
