// The vote view on real vote devices, as the handset tests and the class
// poll benchmark run it: this process hosts the bus and loads the vote
// model, the vote view and the vote device system from its installation;
// the device source, the hub device system, the hub protocol and the
// handset protocol are built in; a simulated receiver sits behind the
// virtual hub on a socketpair.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>

#include "PackageFixtures.h"
#include "PluggedHubSupport.h"
#include "VoteViewTestSupport.h"
#include "YBSByteSourceModule.h"
#include "YBSHubProtocolModule.h"
#include "YBSSimVote.h"
#include "YBSVoteProtocolModule.h"
#include "YOSModuleDeviceImpl.h"

namespace pollviewtest
{
constexpr uint32_t kReceiverProduct = 0x01030010;
constexpr uint32_t kReceiverId = 0xC1;

inline yoreltest::WindowSystemServices HandsetsHost()
{
    yoreltest::WindowSystemServices services;
    services.services = {IID_YVMVoteViewFactory};
    services.coreFlags = 1;
    services.runFlags = YOS_CORE_RUN_SERVICES;
    services.prepare = [](yoreltest::TestInstallation& installation) {
        CoreHome() = std::getenv("HOME");
        const std::string devices = installation.Dir() + "/devices";
        ::mkdir(devices.c_str(), 0755);
        ASSERT_TRUE(capturetest::WriteDevicePackages(devices));
        // The bus host would load every staged set-up module of the device
        // stack; this process builds its own, beside the vote device system.
        ASSERT_TRUE(yoreltest::LeaveStagedPlugins(installation, [](const std::string& name) {
            return name.rfind("dev_", 0) == 0 && name != "dev_pollunit.so";
        }));
    };
    return services;
}

// The byte-stream side of the device stack in this process, beside the vote
// device system the installation loaded; a radio hub on the virtual hub
// whose bind requests are granted, as the devices page would.
class DeviceStack
{
public:
    DeviceStack()
    {
        YOSRoot* root = g_oRoot.Get();
        m_root = YDKPtr<YOSRoot>(root);
        m_modules.push_back(new YOSModuleDeviceImpl(root));
        EXPECT_TRUE(m_modules.back()->Initialize());
        g_nYHDEventType = g_oEventFactory->RegisterEventType(&YHD_EVENT_TYPE);
        m_hubManager.Attach(new YHDHubManagerImpl());
        EXPECT_TRUE(m_hubManager->IsReady());
        g_pYHDHubManager = m_hubManager.Get();
        m_hubFactory.Attach(new YHDHubFactoryImpl());
        EXPECT_TRUE(root->RegisterInterface(IID_YHDHubManager, static_cast<YHDHubManager*>(m_hubManager.Get())));
        EXPECT_TRUE(root->RegisterInterface(IID_YHDHubFactory, static_cast<YHDHubFactory*>(m_hubFactory.Get())));
        for (YOSModuleImpl* module : std::initializer_list<YOSModuleImpl*>{
                 new YBSByteSourceModule(root), new YBSHubProtocolModule(root), new YBSVoteProtocolModule(root)})
        {
            m_modules.push_back(module);
            EXPECT_TRUE(module->Initialize()) << m_modules.size();
        }
        m_source = Service<YBSDeviceSource>(IID_YBSDeviceSource);
        EXPECT_FALSE(m_source.IsNull());
        EXPECT_TRUE(m_modules[1]->OnServiceStart());
    }
    ~DeviceStack()
    {
        m_hub.Unplug();
        m_modules[1]->OnServiceStop();
        m_hub.Release();
        m_source.Release();
        for (auto it = m_modules.rbegin(); it != m_modules.rend(); ++it)
        {
            (*it)->Shutdown();
            (*it)->Release();
        }
        // A module's end releases the kit's bindings of this process.
        YDKBindCoreServices(m_root, nullptr);
        m_hubManager->RemoveAllHubs();
        g_pYHDHubManager = nullptr;
        m_root->UnregisterInterface(IID_YHDHubFactory);
        m_root->UnregisterInterface(IID_YHDHubManager);
        m_hubFactory.Release();
        m_hubManager.Release();
    }

    void PlugHub() { ASSERT_TRUE(m_hub.Plug(m_source, m_hubManager)); }
    // Bound behind the hub until the vote device system has an attached
    // device of the receiver's number.
    void PlugReceiver(ybstest::SimVoteReceiver* receiver)
    {
        ASSERT_NE(0, m_hub.Bind(kReceiverProduct, kReceiverId, receiver));
    }
    void Send(const std::vector<ybstest::Packet>& packets) { m_hub.Virtual().SendPackets(kReceiverId, packets); }
    // The hub and the receiver behind it leave together.
    void Unplug() { m_hub.Unplug(); }

private:
    YDKPtr<YOSRoot> m_root;
    std::vector<YOSModuleImpl*> m_modules;
    YDKPtr<YHDHubManagerImpl> m_hubManager;
    YDKPtr<YHDHubFactoryImpl> m_hubFactory;
    YDKPtr<YBSDeviceSource> m_source;
    hubtest::PluggedHub m_hub{[](const std::function<bool()>& done) { return Pump(done); }};
};

// The attached vote device of the receiver, as the vote device system lists it.
inline YDKPtr<YVDDevice> Receiver()
{
    YDKPtr<YVDDeviceManager> devices = Service<YVDDeviceManager>(IID_YVDDeviceManager);
    YDKPtr<YOSList> list;
    YDKPtr<YVDDevice> found;
    if (devices.IsNull() || !devices->GetDevices(&list) || list.IsNull())
        return found;
    for (YVDDevice* each : Items<YVDDevice>(list))
        if (each->GetDeviceID() == int32_t(kReceiverId) && each->IsAttached())
            found = YDKPtr<YVDDevice>(each);
    return found;
}

// An active class of 30 on handsets 0-29; their student ids by handset.
inline std::vector<int32_t> ActivateThirty(const wchar_t* name, YVMClass** made)
{
    std::vector<int32_t> studentIds;
    YDKPtr<YVMManager> model = VoteModel();
    EXPECT_TRUE(model->CreateClass(name, 0, made));
    for (int32_t n = 0; n < 30; ++n)
    {
        YDKPtr<YVMStudent> member;
        EXPECT_TRUE(model->CreateStudent((L"S" + std::to_wstring(n)).c_str(), L"", L"", 0, &member));
        EXPECT_TRUE((*made)->AddStudent(member));
        EXPECT_TRUE((*made)->SetHandsetID(member, n));
        studentIds.push_back(member->GetID());
    }
    Activate(*made);
    return studentIds;
}

// A new session's question of five answers, A correct, weight 1.
inline YDKPtr<YVMQuestion> FiveAnswerQuestion(YVMVoteViewManager* manager)
{
    YDKPtr<YVMSession> session;
    YDKPtr<YVMQuestion> question;
    if (!manager->StartSession(YVM_SESSION_TEST) || !manager->GetSession(&session) ||
        !session->CreateQuestion(YVM_QUESTION_MULTIPLE_CHOICE, &question))
        return question;
    EXPECT_TRUE(question->SetAnswers(Texts({L"A", L"B", L"C", L"D", L"E"}), 0));
    EXPECT_TRUE(question->SetCorrectAnswer(0x1));
    EXPECT_TRUE(question->SetWeight(1));
    return question;
}

inline YDKPtr<YOSList> ListOf(YVMQuestion* question)
{
    YDKPtr<YOSList> list;
    g_oObjectFactory->CreateList(&list);
    list->AddTail(question);
    return list;
}

} // namespace pollviewtest
