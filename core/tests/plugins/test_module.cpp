// A test plug-in, built several times with different names, ids, flags and
// facilities (compile definitions TP_NAME, TP_PROVIDES, TP_REQUIRES,
// TP_FLAGS, TP_MASK). It writes each step of its life into the host's
// journal.
#include <string>

#include "TestPluginIds.h"
#include "YDKModule.h"
#include "YorelCounted.h"

#ifndef TP_FLAGS
#define TP_FLAGS 0
#endif
#ifndef TP_MASK
#define TP_MASK 0
#endif
#ifdef TP_REQUIRES
#define TP_REQUIRED_IDS {TP_REQUIRES}
#else
#define TP_REQUIRED_IDS {}
#endif

namespace
{
void Journal(const wchar_t* step)
{
    if (g_oRoot.IsNull())
        return;
    YDKPtr<YTPJournal> journal;
    if (!g_oRoot->GetInterface(IID_YTPJournal, journal.Receive()) || journal.IsNull())
        return;
    journal->Record((std::wstring(TP_NAME) + L" " + step).c_str());
}

class TestService final : public yoreldouble::Counted<YTPService>
{
public:
    explicit TestService(const YOSIID& id) : m_id(id) {}
    // Answers the id it was made for as well.
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        if (out == nullptr)
            return 0;
        if (YOSIsEqualId(id, m_id) || YOSIsEqualId(id, IID_YTPService) || YOSIsEqualId(id, IID_YOSInterface))
        {
            Retain();
            *out = static_cast<YTPService*>(this);
            return 1;
        }
        *out = nullptr;
        return 0;
    }
    const wchar_t* GetModuleName() override { return TP_NAME; }

private:
    const YOSIID m_id;
};

class TestModule final : public YOSModuleImpl
{
public:
    explicit TestModule(YOSRoot* root)
        : YOSModuleImpl(root, {TP_NAME, L"A module of the loader tests.", nullptr, TP_FLAGS, TP_MASK,
                               TP_REQUIRED_IDS, {}, {TP_PROVIDES}})
    {
        Journal(L"load");
    }
    ~TestModule() override { Journal(L"destroy"); }

    YOSBOOL Shutdown() override
    {
        Journal(L"shutdown");
        return YOSModuleImpl::Shutdown();
    }
    YOSBOOL OnServiceStart() override
    {
        Journal(L"start");
        return 1;
    }
    YOSBOOL OnServiceStop() override
    {
        Journal(L"stop");
        return 1;
    }

protected:
    YOSBOOL CreateServices() override
    {
        Journal(L"initialize");
        return RegisterService(TP_PROVIDES, new TestService(TP_PROVIDES));
    }
};
} // namespace

YDK_IMPLEMENT_MODULE(TestModule)

// Tells the host which module this library's own kit globals point at.
YOS_EXPORT YOSModule* YtpCurrentModule()
{
    return g_pModule;
}
