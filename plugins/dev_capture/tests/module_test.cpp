// The dev_capture plug-in as the core loads it, in a temporary installation
// and HOME without a window system: what it registers in a process that
// hosts the bus and in one that does not, what a failed registration takes
// back, and device records shared by two processes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "LoadedCapture.h"
#include "ProcessPeer.h"
#include "TestInstallation.h"
#include "YDKRegistryKey.h"
#include "YDKServices.h"
#include "YorelFacilityDouble.h"
#include "YorelTestSupport.h"

namespace
{
using capturetest::LoadedCapture;

std::vector<YOSIID> IdsOf(YOSList* list)
{
    std::vector<YOSIID> ids;
    YDKPtr<YOSEnumeration> items;
    if (list == nullptr || !list->CreateEnumeration(&items))
        return ids;
    while (items->HasMore())
    {
        YOSInterface* item = nullptr;
        items->GetNext(&item);
        YDKPtr<YOSData> data;
        item->QueryInterface(IID_YOSData, data.Receive());
        YOSIID id;
        std::memcpy(&id, data->GetData(), sizeof(id));
        ids.push_back(id);
    }
    return ids;
}

bool SameIds(const std::vector<YOSIID>& a, const std::vector<YOSIID>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), YOSIsEqualId);
}

bool Has(YOSRoot* root, const YOSIID& id)
{
    YDKPtr<YOSInterface> service;
    return root->GetInterface(id, service.Receive()) && !service.IsNull();
}

std::wstring Text(YOSString* text)
{
    return text != nullptr ? std::wstring(text->GetBuffer()) : std::wstring();
}

// Counts the events of one source, delivered on the default host after the
// device manager's own listener (which saves the record) has seen them.
class SeenChanges final : public YOSEventListenerCallback
{
public:
    SeenChanges(YOSRoot* root, YCSDevice* device)
    {
        root->GetInterface(IID_YOSEventFactory, m_oEvents.Receive());
        m_oEvents->CreateEventListener(this, 0, &m_oListener);
        m_oEvents->GetCurrentEventHost(&m_oHost);
        device->GetEventSource(&m_oSource);
        m_oHost->AddSource(m_oSource, m_oListener);
    }
    ~SeenChanges() override { m_oHost->RemoveSource(m_oSource, m_oListener); }
    void OnEvent(YOSEvent*) override { ++m_nCount; }
    // Waits for one more event than `seen`.
    bool WaitBeyond(int seen)
    {
        return yoreltest::WaitFor([&] { return m_nCount.load() > seen; });
    }
    int Count() const { return m_nCount.load(); }

private:
    YDKPtr<YOSEventFactory> m_oEvents;
    YDKPtr<YOSEventListener> m_oListener;
    YDKPtr<YOSEventHost> m_oHost;
    YDKPtr<YOSEventSource> m_oSource;
    std::atomic<int> m_nCount{0};
};

class CaptureModule : public ::testing::Test
{
protected:
    yoreltest::TestInstallation m_installation;
};

TEST_F(CaptureModule, TheBusHostGetsTheManagersAndTheFactories)
{
    LoadedCapture capture(true);
    ASSERT_TRUE(capture.IsAdded());
    YOSModule* module = capture.Module();
    YDKPtr<YOSString> text;
    ASSERT_TRUE(module->GetName(&text));
    EXPECT_EQ(Text(text), L"Capture Device System");
    ASSERT_TRUE(module->GetDescription(&text));
    EXPECT_EQ(Text(text), L"This module contains the capture device system.");
    YDKPtr<YOSList> ids;
    ASSERT_TRUE(module->GetProvidedInterfaces(&ids, 1));
    EXPECT_TRUE(SameIds(IdsOf(ids), {IID_YCSDeviceManager, IID_YCSPenManager, IID_YCSDeviceFactory,
                                     IID_YCSPenFactory}));
    ASSERT_TRUE(module->GetRequiredInterfaces(&ids, 1));
    EXPECT_TRUE(IdsOf(ids).empty()) << "every facility is optional";
    ASSERT_TRUE(module->GetOptionalInterfaces(&ids, 1));
    EXPECT_TRUE(SameIds(IdsOf(ids), {IID_YGSGraphicsFactory, IID_YGSGraphicsManager, IID_YWSWindowFactory,
                                     IID_YWSWindowManager, IID_YWSWindowSystem, IID_YHSHelpManager}));
    for (const YOSIID& id : {IID_YCSDeviceManager, IID_YCSPenManager, IID_YCSDeviceFactory, IID_YCSPenFactory})
        EXPECT_TRUE(Has(capture.Root(), id));

    // The module registered the three event types, in this order, before
    // this test asked for any.
    YDKPtr<YOSEventFactory> events = capture.Get<YOSEventFactory>();
    const YOSGUID fresh = {0x1234, 0x5678, 0x9ABC, {1, 2, 3, 4, 5, 6, 7, 8}};
    const uint32_t freshNumber = events->RegisterEventType(&fresh);
    const uint32_t device = events->RegisterEventType(&YCS_EVENT_TYPE_DEVICE);
    EXPECT_LT(device, freshNumber);
    EXPECT_EQ(events->RegisterEventType(&YCS_EVENT_TYPE_PEN), device + 1);
    EXPECT_EQ(events->RegisterEventType(&YCS_EVENT_TYPE_STORAGE), device + 2);

    // The services work through their interfaces alone.
    YDKPtr<YCSDevice> surface;
    ASSERT_TRUE(capture.Get<YCSDeviceFactory>()->CreateVirtualDevice(L"Surface", L"", nullptr, 0xFFFFFFFFu, 0, 0x13,
                                                                      &surface));
    YDKPtr<YOSList> devices;
    ASSERT_TRUE(capture.Get<YCSDeviceManager>()->GetDevices(0, 0, &devices));
    EXPECT_EQ(devices->GetCount(), 1u);
    YDKPtr<YCSPen> pen;
    ASSERT_TRUE(capture.Get<YCSPenFactory>()->CreatePen(1, 0, 0, nullptr, &pen));
    ASSERT_TRUE(capture.Get<YCSPenManager>()->GetPens(0, 0, &devices));
    EXPECT_EQ(devices->GetCount(), 1u);
}

TEST_F(CaptureModule, AClientGetsOnlyTheManagers)
{
    LoadedCapture capture(false);
    ASSERT_TRUE(capture.IsAdded());
    YDKPtr<YOSList> ids;
    ASSERT_TRUE(capture.Module()->GetProvidedInterfaces(&ids, 1));
    EXPECT_TRUE(SameIds(IdsOf(ids), {IID_YCSDeviceManager, IID_YCSPenManager}));
    EXPECT_TRUE(Has(capture.Root(), IID_YCSDeviceManager));
    EXPECT_TRUE(Has(capture.Root(), IID_YCSPenManager));
    EXPECT_FALSE(Has(capture.Root(), IID_YCSDeviceFactory));
    EXPECT_FALSE(Has(capture.Root(), IID_YCSPenFactory));
    YDKPtr<YOSList> devices;
    ASSERT_TRUE(capture.Get<YCSDeviceManager>()->GetDevices(0, 0, &devices));
    EXPECT_TRUE(devices->IsEmpty());
}

TEST_F(CaptureModule, AFailedRegistrationTakesEverythingBack)
{
    // Another pen manager holds the id already.
    static YOSInterface* s_pOther = nullptr;
    s_pOther = yoreldouble::CreateFacilityService(IID_YCSPenManager);
    {
        LoadedCapture capture(true, [](YOSRoot* root) { root->RegisterInterface(IID_YCSPenManager, s_pOther); });
        ASSERT_TRUE(capture.IsLoaded());
        EXPECT_FALSE(capture.IsAdded());
        EXPECT_FALSE(Has(capture.Root(), IID_YCSDeviceManager));
        EXPECT_FALSE(Has(capture.Root(), IID_YCSDeviceFactory));
        EXPECT_FALSE(Has(capture.Root(), IID_YCSPenFactory));
        YDKPtr<YOSInterface> penManager;
        ASSERT_TRUE(capture.Root()->GetInterface(IID_YCSPenManager, penManager.Receive()));
        EXPECT_EQ(penManager.Get(), s_pOther) << "the other registration stays";
        penManager.Release();
        capture.Root()->UnregisterInterface(IID_YCSPenManager);
    }
    s_pOther->Release();
}

// A second process that hosts a bus of its own (another HOME) on the same
// installation, so both write the machine's global registry.
class SecondProcess
{
public:
    explicit SecondProcess(const std::string& home)
    {
        ::mkdir(home.c_str(), 0700);
        const std::string own = std::getenv("HOME");
        ::setenv("HOME", home.c_str(), 1);
        m_peer.reset(new yoreltest::ProcessPeer(CAPTURE_PEER, {}));
        ::setenv("HOME", own.c_str(), 1);
        ready = !m_peer->WaitLine("ready").empty();
    }
    ~SecondProcess()
    {
        if (!m_bQuit)
            Quit();
    }
    std::string Ask(const std::string& command, const std::string& answer)
    {
        const size_t from = m_peer->LineCount();
        m_peer->Command(command);
        return m_peer->WaitLine(answer, from);
    }
    int Quit()
    {
        m_bQuit = true;
        m_peer->Command("quit");
        return m_peer->WaitExit();
    }

    bool ready = false;

private:
    std::unique_ptr<yoreltest::ProcessPeer> m_peer;
    bool m_bQuit = false;
};

TEST_F(CaptureModule, AParentLinkStoredByOneProcessIsRestoredByAnother)
{
    LoadedCapture capture(true);
    ASSERT_TRUE(capture.IsAdded());
    ASSERT_TRUE(YDKBindCoreServices(capture.Root(), nullptr));
    // Let go before the core goes, also when an assertion ends the test.
    struct BoundServices
    {
        ~BoundServices() { YDKReleaseCoreServices(); }
    } bound;
    YDKPtr<YCSDeviceFactory> factory = capture.Get<YCSDeviceFactory>();
    YDKPtr<YCSDevice> parent;
    YDKPtr<YCSDevice> child;
    ASSERT_TRUE(factory->CreateVirtualDevice(L"", L"", nullptr, 10, 0, 0x13, &parent));
    ASSERT_TRUE(factory->CreateVirtualDevice(L"", L"", nullptr, 11, 0, 0x13, &child));
    // The other process stores a link one value at a time: the parent's id
    // once all five are there, -1 once none is, -2 in between.
    auto storedParent = [](uint32_t id) {
        wchar_t key[96];
        std::swprintf(key, 96, L"YCS\\Device\\Virtual\\0x%08X-0x00000000\\Parent", id);
        YDKRegistryKey link(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM, key, false);
        int stored = 0;
        for (const wchar_t* name : {L"ProductID", L"DeviceID", L"NetID", L"Relationship", L"Transform"})
        {
            YDKPtr<YOSData> value;
            stored += link.GetData(name, &value) ? 1 : 0;
        }
        uint32_t parentId = 0;
        if (stored == 5 && link.GetUInt(L"DeviceID", &parentId))
            return static_cast<long>(parentId);
        return stored == 0 ? -1L : -2L;
    };

    SecondProcess second(std::string(std::getenv("HOME")) + "/second");
    ASSERT_TRUE(second.ready);
    EXPECT_EQ(second.Ask("virtual 10 13", "device"), "device 10 -1");
    EXPECT_EQ(second.Ask("virtual 11 13", "device"), "device 11 -1");
    // The other process's notice may reload the link here before the test
    // does: events are counted from before the change either way.
    SeenChanges changes(capture.Root(), child);
    EXPECT_EQ(second.Ask("link 11 10 6 3 4", "linked"), "linked 1");
    ASSERT_TRUE(yoreltest::WaitFor([&] { return storedParent(11) == 10; }));

    // This process saves the link it read too: wait for that before the
    // other process changes it again.
    EXPECT_FALSE(child->ModifyFlags(0xFFFFFFFFu, 0xFFFFFFFFu)) << "always false after the reload";
    ASSERT_TRUE(changes.WaitBeyond(0));
    YDKPtr<YCSDevice> linked;
    ASSERT_TRUE(child->GetParent(&linked));
    EXPECT_EQ(linked.Get(), parent.Get());
    EXPECT_EQ(child->GetRelationship(), 6u);
    YDKPtr<YOSTransform> placement;
    ASSERT_TRUE(child->GetPlacement(&placement));
    EXPECT_EQ(placement->GetDX(), 3);
    EXPECT_EQ(placement->GetDY(), 4);

    // Detached and stored there: detached here at the next reload.
    const int before = changes.Count();
    EXPECT_EQ(second.Ask("unlink 11", "unlinked"), "unlinked 1");
    ASSERT_TRUE(yoreltest::WaitFor([&] { return storedParent(11) == -1; }));
    EXPECT_FALSE(child->ModifyFlags(0xFFFFFFFFu, 0xFFFFFFFFu));
    EXPECT_FALSE(child->HasParent());
    ASSERT_TRUE(changes.WaitBeyond(before));

    // A link stored here is restored there when the device is made.
    YDKPtr<YCSDevice> third;
    ASSERT_TRUE(factory->CreateVirtualDevice(L"", L"", nullptr, 12, 0, 0x13, &third));
    ASSERT_TRUE(third->SetParent(parent, 6, nullptr));
    ASSERT_TRUE(yoreltest::WaitFor([&] { return storedParent(12) == 10; }));
    EXPECT_EQ(second.Ask("virtual 12 13", "device"), "device 12 10");
    EXPECT_EQ(second.Quit(), 0);
}
} // namespace
