// Holds the interactive system's place until it exists: programs that ask
// the core for it load this one, which keeps interactive mode off.
#include "YDKCounted.h"
#include "YDKModule.h"
#include "yis/YISManager.h"

namespace
{
class TouchModeStandinManager final : public YDKCounted<YISManager>
{
public:
    // Clears the caller's pointer before comparing ids, so a refused id leaves null behind instead
    // of an old value. Two ids succeed, the manager's own and the base interface's, and both give
    // the same pointer.
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        if (out == nullptr)
            return 0;
        *out = nullptr;
        if (!YOSIsEqualId(id, IID_YISManager) && !YOSIsEqualId(id, IID_YOSInterface))
            return 0;
        // The pointer handed out carries a reference of its own, which the caller has to release.
        Retain();
        *out = static_cast<YISManager*>(this);
        return 1;
    }
    YOSBOOL Enable(YOSBOOL) override { return 0; }
    // Fails and also nulls the result, so a caller that reads the pointer without testing the
    // answer finds no device. GetEventSource does the same; both accept a null out.
    YOSBOOL GetActiveTarget(YCSDevice** out) override
    {
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
    YOSBOOL GetEventSource(YOSEventSource** out) override
    {
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
    uint32_t GetMode() override { return YIS_MODE_PRIMARY_BUTTON; }
    YOSBOOL SetMode(uint32_t) override { return 0; }
    int32_t GetDisplayMonitor() override { return -1; }
    // Stays 0 whatever was asked before, because Enable refuses and stores nothing.
    YOSBOOL IsEnabled() override { return 0; }
    YOSBOOL Calibrate() override { return 0; }
};

class TouchModeStandinModule final : public YOSModuleImpl
{
public:
    explicit TouchModeStandinModule(YOSRoot* root)
        : YOSModuleImpl(root, {L"Interactive System Placeholder", L"Registers an interactive system that stays off.",
                               nullptr, 0, 0, {}, {}, {IID_YISManager}})
    {
    }

protected:
    YOSBOOL CreateServices() override { return RegisterService(IID_YISManager, new TouchModeStandinManager()) ? 1 : 0; }
};
} // namespace

YDK_IMPLEMENT_MODULE(TouchModeStandinModule)
