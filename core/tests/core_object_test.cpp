// CreateCore inside the test process: the services, their registrations,
// the core's event type numbers and the shutdown order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "YOSApplicationManagerImpl.h"
#include "YOSCoreImpl.h"
#include "YOSDebugImpl.h"
#include "YOSEventFactoryImpl.h"
#include "YOSMessageBusImpl.h"
#include "YOSServiceManagerImpl.h"
#include "YOSSystemImpl.h"
#include "YOSObject.h"
#include "YOSThreadImpl.h"
#include "YorelTestSupport.h"

namespace
{
// Creates cores inside the test process and looks at them from two sides: through the root, as a
// program does, and through the global service pointers. The process has one core at a time, so a
// test gives back its references before the next test asks for a core with its own flags.
// RegisteredServices serves both as the ids to look up and as the order in which shutdown must
// unregister them. For that order, RecordShutdownStep is installed as observer and fills
// g_shutdownSteps, which the last test compares with its expected list.
struct NamedId
{
    const char* name;
    YOSIID id;
};

// The services the root answers right after CreateCore, in registration order.
const std::vector<NamedId>& RegisteredServices()
{
    // The order counts: the shutdown test builds its "unregister" steps from this list. A new
    // service needs its place here, in that test's release list and in AllServicePointersNull.
    static const std::vector<NamedId> ids = {
        {"YOSIOFactory", IID_YOSIOFactory},
        {"YOSSystem", IID_YOSSystem},
        {"YOSXMLFactory", IID_YOSXMLFactory},
        {"YOSJSONFactory", IID_YOSJSONFactory},
        {"YOSObjectFactory", IID_YOSObjectFactory},
        {"YOSEventFactory", IID_YOSEventFactory},
        {"YOSThreadFactory", IID_YOSThreadFactory},
        {"YOSServiceFactory", IID_YOSServiceFactory},
        {"YOSGeometryFactory", IID_YOSGeometryFactory},
        {"YOSResourceFactory", IID_YOSResourceFactory},
        {"YOSResourcePropertyManager", IID_YOSResourcePropertyManager},
        {"YOSSocketFactory", IID_YOSSocketFactory},
        {"YOSMessageFactory", IID_YOSMessageFactory},
        {"YOSDatabaseFactory", IID_YOSDatabaseFactory},
        {"YOSDatabaseManager", IID_YOSDatabaseManager},
        {"YOSEncryptionFactory", IID_YOSEncryptionFactory},
        {"YOSThreadManager", IID_YOSThreadManager},
        {"YOSServiceManager", IID_YOSServiceManager},
        {"YOSMessageBus", IID_YOSMessageBus},
        {"YOSApplicationManager", IID_YOSApplicationManager},
        {"YOSDebug", IID_YOSDebug},
        {"YOSLoader", IID_YOSLoader},
    };
    return ids;
}

// Global because the observer is a plain function that gets two texts and no pointer to the test's
// data.
std::vector<std::string> g_shutdownSteps;

void RecordShutdownStep(const char* step, const char* name)
{
    // Joins both texts into one entry, such as "release YOSRoot", the form the expected list uses.
    g_shutdownSteps.push_back(std::string(step) + " " + name);
}

bool AllServicePointersNull()
{
    // Covers 24 pointers: the 22 registered services, the root and the thread exchange, the last
    // two of which the root does not answer for.
    return g_pYOSDebug.Get() == nullptr && g_pYOSThreadExchange.Get() == nullptr &&
           g_pYOSObjectFactory.Get() == nullptr && g_pYOSThreadFactory.Get() == nullptr &&
           g_pYOSEventFactory.Get() == nullptr && g_pYOSResourceFactory.Get() == nullptr &&
           g_pYOSResourcePropertyManager.Get() == nullptr && g_pYOSXMLFactory.Get() == nullptr &&
           g_pYOSJSONFactory.Get() == nullptr && g_pYOSIOFactory.Get() == nullptr &&
           g_pYOSServiceFactory.Get() == nullptr && g_pYOSGeometryFactory.Get() == nullptr &&
           g_pYOSSocketFactory.Get() == nullptr && g_pYOSMessageFactory.Get() == nullptr &&
           g_pYOSDatabaseManager.Get() == nullptr && g_pYOSDatabaseFactory.Get() == nullptr &&
           g_pYOSEncryptionFactory.Get() == nullptr && g_pYOSSystem.Get() == nullptr &&
           g_pYOSLoader.Get() == nullptr && g_pYOSRoot.Get() == nullptr && g_pYOSThreadManager.Get() == nullptr &&
           g_pYOSServiceManager.Get() == nullptr && g_pYOSMessageBus.Get() == nullptr &&
           g_pYOSApplicationManager.Get() == nullptr;
}
} // namespace

TEST(CoreObject, RootAnswersEveryCoreServiceButTheExchangeTheRootAndTheCore)
{
    YOSCore* core = CreateCore(2);
    ASSERT_NE(core, nullptr);
    YOSRoot* root = core->GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetFlags(), 2);
    for (const NamedId& service : RegisteredServices())
    {
        // Names the service in a failure message, since the lines below are the same for every id.
        SCOPED_TRACE(service.name);
        void* object = nullptr;
        EXPECT_TRUE(root->GetInterface(service.id, &object));
        // Ends the test on null, because the next lines call through the pointer.
        ASSERT_NE(object, nullptr);
        // Each registration is the object's own face for that id.
        void* face = nullptr;
        EXPECT_TRUE(static_cast<YOSInterface*>(object)->QueryInterface(service.id, &face));
        EXPECT_EQ(face, object);
        // The lookup and the query each gave a reference, so two releases are needed although both
        // pointers are equal.
        static_cast<YOSInterface*>(face)->Release();
        static_cast<YOSInterface*>(object)->Release();
    }
    for (const YOSIID& absent : {IID_YOSThreadExchange, IID_YOSRoot, IID_YOSCore})
    {
        // Starts non-null, so finding null afterwards proves that a failed lookup clears the
        // pointer.
        void* object = reinterpret_cast<void*>(1);
        EXPECT_FALSE(root->GetInterface(absent, &object));
        EXPECT_EQ(object, nullptr);
    }
    YOSList* modules = nullptr;
    root->GetModules(&modules, 1);
    EXPECT_TRUE(modules->IsEmpty()) << "no module is loaded before a run";
    modules->Release();
    root->Release();
    // Zero shows that the lookups above left no reference on the core.
    EXPECT_EQ(core->Release(), 0);
}

TEST(CoreObject, ServiceObjectsKeepTheInterfaceContract)
{
    YOSCore* core = CreateCore(2);
    yoreltest::ExpectInterfaceContract(core, {IID_YOSCore});
    // The debug service is the one object here passed as NotCounted; the others go with the
    // helper's default. The global pointers are borrowed, so the test releases only the core, the
    // thread and the host.
    yoreltest::ExpectInterfaceContract(g_pYOSDebug.Get(), {IID_YOSDebug}, yoreltest::Counting::NotCounted);
    yoreltest::ExpectInterfaceContract(g_pYOSThreadFactory.Get(), {IID_YOSThreadFactory});
    yoreltest::ExpectInterfaceContract(g_pYOSThreadManager.Get(), {IID_YOSThreadManager});
    yoreltest::ExpectInterfaceContract(g_pYOSEventFactory.Get(), {IID_YOSEventFactory});
    yoreltest::ExpectInterfaceContract(g_pYOSServiceFactory.Get(), {IID_YOSServiceFactory});
    yoreltest::ExpectInterfaceContract(g_pYOSServiceManager.Get(), {IID_YOSServiceManager});
    yoreltest::ExpectInterfaceContract(g_pYOSMessageBus.Get(), {IID_YOSMessageBus});
    YOSThread* thread = nullptr;
    g_pYOSThreadFactory->CreateThread(nullptr, L"Contract", 3, 0, &thread);
    yoreltest::ExpectInterfaceContract(thread, {IID_YOSThread});
    thread->Release();
    // A core made with flags 2 has the client as its bus, so the host is made directly to check
    // that class too.
    YOSMessageBus* host = new YOSMessageBusHost();
    yoreltest::ExpectInterfaceContract(host, {IID_YOSMessageBus});
    host->Release();
    core->Release();
}

TEST(CoreObject, SecondCallAnswersTheSameCoreAndIgnoresItsFlags)
{
    YOSCore* core = CreateCore(2);
    YOSCore* again = CreateCore(1);
    EXPECT_EQ(again, core);
    YOSRoot* root = core->GetRoot();
    EXPECT_EQ(root->GetFlags(), 2);
    // The bus object's class shows which flags took effect: still the client, although the second
    // call asked with 1.
    EXPECT_NE(dynamic_cast<YOSMessageBusClient*>(g_pYOSMessageBus.Get()), nullptr);
    root->Release();
    // The two CreateCore calls share one object and hold a reference each, so the count goes from
    // 2 to 1 and then to 0.
    EXPECT_EQ(again->Release(), 1);
    EXPECT_EQ(core->Release(), 0);
}

TEST(CoreObject, CreateCoreAfterTheLastReleaseMakesANewCore)
{
    YOSCore* client = CreateCore(2);
    EXPECT_EQ(YOSCoreImpl::GetInstance(), client);
    // Must reach zero, or the CreateCore(1) below would answer this core again with flags 2.
    EXPECT_EQ(client->Release(), 0);
    EXPECT_EQ(YOSCoreImpl::GetInstance(), nullptr) << "no dangling core is handed out";

    YOSCore* host = CreateCore(1);
    ASSERT_NE(host, nullptr);
    YOSRoot* root = host->GetRoot();
    EXPECT_EQ(root->GetFlags(), 1);
    EXPECT_NE(dynamic_cast<YOSMessageBusHost*>(g_pYOSMessageBus.Get()), nullptr) << "flag bit 0 hosts the bus";
    // A lookup in the second core shows that the services are registered anew after a full
    // shutdown.
    void* system = nullptr;
    EXPECT_TRUE(root->GetInterface(IID_YOSSystem, &system));
    static_cast<YOSInterface*>(system)->Release();
    root->Release();
    EXPECT_EQ(host->Release(), 0);
}

TEST(CoreObject, CoreEventTypesAreNumberedTheSameInEveryProcess)
{
    YOSCore* core = CreateCore(2);
    // Borrowed from the global pointer, so it is not released, and it must not be used after the
    // core's release.
    YOSEventFactory* events = g_pYOSEventFactory.Get();
    struct Expected
    {
        const YOSGUID* type;
        uint32_t number;
    };
    const Expected expected[] = {{&YOS_EVENT_TYPE_MSGBUS, 0},     {&YOS_EVENT_TYPE_THREAD, 1},
                                 {&YOS_EVENT_TYPE_SERVICE, 2},    {&YOS_EVENT_TYPE_SYSTEM, 3},
                                 {&YOS_EVENT_TYPE_MESSAGE, 4},    {&YOS_EVENT_TYPE_APPLICATION, 5},
                                 {&YOS_EVENT_TYPE_APPMANAGER, 6}};
    // Registering a type that already has a number answers that number, so this loop reads the
    // core's numbering without changing it.
    for (const Expected& e : expected)
        EXPECT_EQ(events->RegisterEventType(e.type), e.number);
    EXPECT_EQ(g_nYOSEventTypeThread, 1u);
    EXPECT_EQ(g_nYOSEventTypeApplication, 5u);
    // The cast holds because flags 2 makes the bus a client.
    EXPECT_EQ(static_cast<YOSMessageBusClient*>(g_pYOSMessageBus.Get())->GetEventType(), 0u);

    // A module's type comes next; asking again, from any thread, answers the same.
    const YOSGUID moduleType = {0x5E1F0001, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    EXPECT_EQ(events->RegisterEventType(&moduleType), 7u);
    // Zero is not the expected answer, so a thread that never wrote its result would fail the
    // check. The join below makes the value safe to read.
    uint32_t fromOtherThread = 0;
    std::thread other([&] { fromOtherThread = events->RegisterEventType(&moduleType); });
    other.join();
    EXPECT_EQ(fromOtherThread, 7u);
    const YOSGUID nextType = {0x5E1F0002, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    // Getting 8 and not 9 shows that the second request for moduleType used up no number. The two
    // types differ only in the first field of their GUIDs.
    EXPECT_EQ(events->RegisterEventType(&nextType), 8u);
    core->Release();
}

TEST(CoreObject, LastReleaseUnregistersInOrderAndReleasesTheLoggerLast)
{
    YOSCore* core = CreateCore(2);
    // Taken before the release, so the root can still be asked once the core is gone.
    YOSRoot* root = core->GetRoot();
    // The observer only appends, so steps from an earlier recording would spoil the comparison.
    g_shutdownSteps.clear();
    YOSSetCoreShutdownObserver(RecordShutdownStep);
    EXPECT_EQ(core->Release(), 0);
    // Removed at once, so that cores released later record nothing.
    YOSSetCoreShutdownObserver(nullptr);

    std::vector<std::string> expected;
    for (const NamedId& service : RegisteredServices())
        expected.push_back(std::string("unregister ") + service.name);
    // The releases follow after the last unregistering and in another order than registration.
    // YOSThreadExchange and YOSRoot appear only here, as they are not registered.
    for (const char* name :
         {"YOSRoot", "YOSLoader", "YOSSystem", "YOSApplicationManager", "YOSMessageBus", "YOSThreadManager",
          "YOSServiceManager", "YOSEncryptionFactory", "YOSDatabaseFactory", "YOSDatabaseManager",
          "YOSThreadFactory", "YOSServiceFactory", "YOSEventFactory", "YOSObjectFactory", "YOSIOFactory",
          "YOSGeometryFactory", "YOSXMLFactory", "YOSJSONFactory", "YOSResourceFactory",
          "YOSResourcePropertyManager", "YOSSocketFactory", "YOSMessageFactory", "YOSThreadExchange", "YOSDebug"})
        expected.push_back(std::string("release ") + name);
    // Compares content, order and length at once: 22 unregister steps and 24 release steps make
    // 46.
    EXPECT_EQ(g_shutdownSteps, expected);
    EXPECT_TRUE(AllServicePointersNull());

    // The program's own root reference outlives the core, with nothing left in it.
    for (const NamedId& service : RegisteredServices())
    {
        void* object = nullptr;
        EXPECT_FALSE(root->GetInterface(service.id, &object)) << service.name;
    }
    // The core has dropped its own root reference, so the test's is the last one.
    EXPECT_EQ(root->Release(), 0);
}
