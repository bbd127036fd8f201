/*
 * Brings up, runs and takes down the process-wide core. CreateCore builds one object whose
 * constructor fills the global service pointers, registers them with the root in two batches and
 * makes the start-up calls in between. A run stores its flags, callback and wanted ids in members,
 * then goes through the start sequence on the calling thread or on a worker, which later also
 * carries out the stop sequence once Quit sets its event. The same global pointers serve the
 * sequences and the shutdown, so the destructor must end the worker before it lets go of the
 * services. Shutdown unregisters everything, stops the managers and releases the services in table
 * order.
 */
#include "YOSCoreImpl.h"

#include <string>
#include <vector>

#include "YDKPlatform.h"
#include "YOSAppGlue.h"
#include "YOSApplicationManagerImpl.h"
#include "YOSDatabaseManagerImpl.h"
#include "YOSDebugImpl.h"
#include "YOSEncryptionFactoryImpl.h"
#include "YOSEventFactoryImpl.h"
#include "YOSEventHostRegistry.h"
#include "YOSFileSystem.h"
#include "YOSFileSystemImpl.h"
#include "YOSGeometryFactoryImpl.h"
#include "YOSIOFactoryImpl.h"
#include "YOSJSONFactoryImpl.h"
#include "YOSLoaderImpl.h"
#include "YOSMessageBusImpl.h"
#include "YOSMessageFactoryImpl.h"
#include "YOSModulePreload.h"
#include "YOSResourceFactoryImpl.h"
#include "YOSRootImpl.h"
#include "YOSServiceManagerImpl.h"
#include "YOSSocketFactoryImpl.h"
#include "YOSSystemImpl.h"
#include "YOSThreadImpl.h"
#include "YOSThreadSyncImpl.h"
#include "YOSValueObjects.h"
#include "YOSXMLFactoryImpl.h"

namespace yoscoreimpl
{
// Holds no reference of its own: the core can be destroyed while this still points to it, which is
// why the destructor resets it.
YOSCoreImpl* s_pCore = nullptr;
YOSCoreShutdownObserver s_pfnShutdownObserver = nullptr;

// The names passed on are string literals, directly or through the tables, so an observer may keep
// the pointers after the call.
void Observe(const char* step, const char* name)
{
    if (s_pfnShutdownObserver != nullptr)
        s_pfnShutdownObserver(step, name);
}

// One registration of a core service with the root.
struct Registration
{
    // Serves only the shutdown observer; the root knows a service by its id alone.
    const char* name;
    const YOSIID* id;
    // A function and not a pointer, because the table is fixed before any service exists: the
    // global is read when the registration is made.
    YOSInterface* (*object)();
};

// Registered right after the system service is initialised.
const Registration kFirstRegistrations[] = {
    {"YOSIOFactory", &IID_YOSIOFactory, [] { return static_cast<YOSInterface*>(g_pYOSIOFactory.Get()); }},
    {"YOSSystem", &IID_YOSSystem, [] { return static_cast<YOSInterface*>(g_pYOSSystem.Get()); }},
    {"YOSXMLFactory", &IID_YOSXMLFactory, [] { return static_cast<YOSInterface*>(g_pYOSXMLFactory.Get()); }},
    {"YOSJSONFactory", &IID_YOSJSONFactory, [] { return static_cast<YOSInterface*>(g_pYOSJSONFactory.Get()); }},
    {"YOSObjectFactory", &IID_YOSObjectFactory,
     [] { return static_cast<YOSInterface*>(g_pYOSObjectFactory.Get()); }},
};

// Registered once the services have run their start-up calls.
const Registration kLaterRegistrations[] = {
    {"YOSEventFactory", &IID_YOSEventFactory, [] { return static_cast<YOSInterface*>(g_pYOSEventFactory.Get()); }},
    {"YOSThreadFactory", &IID_YOSThreadFactory,
     [] { return static_cast<YOSInterface*>(g_pYOSThreadFactory.Get()); }},
    {"YOSServiceFactory", &IID_YOSServiceFactory,
     [] { return static_cast<YOSInterface*>(g_pYOSServiceFactory.Get()); }},
    {"YOSGeometryFactory", &IID_YOSGeometryFactory,
     [] { return static_cast<YOSInterface*>(g_pYOSGeometryFactory.Get()); }},
    {"YOSResourceFactory", &IID_YOSResourceFactory,
     [] { return static_cast<YOSInterface*>(static_cast<YOSResourceFactory*>(g_pYOSResourceFactory.Get())); }},
    {"YOSResourcePropertyManager", &IID_YOSResourcePropertyManager,
     [] { return static_cast<YOSInterface*>(g_pYOSResourcePropertyManager.Get()); }},
    {"YOSSocketFactory", &IID_YOSSocketFactory,
     [] { return static_cast<YOSInterface*>(g_pYOSSocketFactory.Get()); }},
    {"YOSMessageFactory", &IID_YOSMessageFactory,
     [] { return static_cast<YOSInterface*>(g_pYOSMessageFactory.Get()); }},
    {"YOSDatabaseFactory", &IID_YOSDatabaseFactory,
     [] { return static_cast<YOSInterface*>(g_pYOSDatabaseFactory.Get()); }},
    {"YOSDatabaseManager", &IID_YOSDatabaseManager,
     [] { return static_cast<YOSInterface*>(g_pYOSDatabaseManager.Get()); }},
    {"YOSEncryptionFactory", &IID_YOSEncryptionFactory,
     [] { return static_cast<YOSInterface*>(g_pYOSEncryptionFactory.Get()); }},
    {"YOSThreadManager", &IID_YOSThreadManager,
     [] { return static_cast<YOSInterface*>(g_pYOSThreadManager.Get()); }},
    {"YOSServiceManager", &IID_YOSServiceManager,
     [] { return static_cast<YOSInterface*>(g_pYOSServiceManager.Get()); }},
    {"YOSMessageBus", &IID_YOSMessageBus, [] { return static_cast<YOSInterface*>(g_pYOSMessageBus.Get()); }},
    {"YOSApplicationManager", &IID_YOSApplicationManager,
     [] { return static_cast<YOSInterface*>(g_pYOSApplicationManager.Get()); }},
    {"YOSDebug", &IID_YOSDebug, [] { return static_cast<YOSInterface*>(g_pYOSDebug.Get()); }},
    {"YOSLoader", &IID_YOSLoader, [] { return static_cast<YOSInterface*>(g_pYOSLoader.Get()); }},
};

// Released after the modules' and services' shutdown calls, in this order.
struct Release
{
    const char* name;
    void (*clear)();
};
// The root, the loader, the system and the logger are missing here because they are released by
// hand around this loop. A service added to _CreateServices needs an entry here or a release of
// its own.
const Release kReleases[] = {
    {"YOSApplicationManager", [] { g_pYOSApplicationManager.Clear(); }},
    {"YOSMessageBus", [] { g_pYOSMessageBus.Clear(); }},
    {"YOSThreadManager", [] { g_pYOSThreadManager.Clear(); }},
    {"YOSServiceManager", [] { g_pYOSServiceManager.Clear(); }},
    {"YOSEncryptionFactory", [] { g_pYOSEncryptionFactory.Clear(); }},
    {"YOSDatabaseFactory", [] { g_pYOSDatabaseFactory.Clear(); }},
    {"YOSDatabaseManager", [] { g_pYOSDatabaseManager.Clear(); }},
    {"YOSThreadFactory", [] { g_pYOSThreadFactory.Clear(); }},
    {"YOSServiceFactory", [] { g_pYOSServiceFactory.Clear(); }},
    {"YOSEventFactory", [] { g_pYOSEventFactory.Clear(); }},
    {"YOSObjectFactory", [] { g_pYOSObjectFactory.Clear(); }},
    {"YOSIOFactory", [] { g_pYOSIOFactory.Clear(); }},
    {"YOSGeometryFactory", [] { g_pYOSGeometryFactory.Clear(); }},
    {"YOSXMLFactory", [] { g_pYOSXMLFactory.Clear(); }},
    {"YOSJSONFactory", [] { g_pYOSJSONFactory.Clear(); }},
    {"YOSResourceFactory", [] { g_pYOSResourceFactory.Clear(); }},
    {"YOSResourcePropertyManager", [] { g_pYOSResourcePropertyManager.Clear(); }},
    {"YOSSocketFactory", [] { g_pYOSSocketFactory.Clear(); }},
    {"YOSMessageFactory", [] { g_pYOSMessageFactory.Clear(); }},
    {"YOSThreadExchange", [] { g_pYOSThreadExchange.Clear(); }},
};

// Looks at the lowest bit only: flags 3 make a host, flags 2 a client. LoadAndAddModules tests the
// same bit of the root's flags, so the two must change together.
bool HostsMessageBus(int32_t flags)
{
    return (flags & 1) != 0;
}

// Host and client start and stop alike, through their shared base.
YOSMessageBusCoreImpl* MessageBus()
{
    // The cast keeps null as null, and _ShutdownServices relies on that when it tests the result.
    return static_cast<YOSMessageBusCoreImpl*>(g_pYOSMessageBus.Get());
}

// The second face of a service object, for its own process-wide pointer.
template <class Face> Face* FaceOf(YOSInterface* object)
{
    // The query must store a pointer of exactly the asked type, since the cast from void* cannot
    // adjust an address between two bases. Null stays when the face is not offered. Nothing is
    // released here; both callers put the result straight into a global pointer.
    void* face = nullptr;
    object->QueryInterface(YOSIdOf<Face>(), &face);
    return static_cast<Face*>(face);
}

// The logger is not counted: replacing or clearing it deletes it.
void DeleteLogger()
{
    // The global is emptied before the delete, so code that looks for the logger while it is being
    // destroyed does not find a half-dead object.
    YOSDebug* logger = g_pYOSDebug.Get();
    g_pYOSDebug.Set(nullptr);
    delete logger;
}
} // namespace yoscoreimpl

void YOSSetCoreShutdownObserver(YOSCoreShutdownObserver observer)
{
    yoscoreimpl::s_pfnShutdownObserver = observer;
}

// Adds no reference, unlike CreateCore: the result is good only while someone else holds the core.
YOSCoreImpl* YOSCoreImpl::GetInstance()
{
    return yoscoreimpl::s_pCore;
}

YOS_EXPORT YOSCore* CreateCore(int32_t flags)
{
    YDKSetDefaultLocale();
    wchar_t applicationDirectory[4096];
    // The size is passed in characters, 4096, not in bytes.
    YDKGetApplicationDirectory(applicationDirectory, sizeof(applicationDirectory) / sizeof(wchar_t));
    // With a core already there, the flags of this call have no effect: whether the process hosts
    // the bus was settled by the first call. Each call hands out one reference that its caller
    // must release.
    if (YOSCoreImpl* core = yoscoreimpl::s_pCore)
    {
        core->Retain();
        return core;
    }
    // The pointer is set only after the constructor has returned, so GetInstance still answers
    // null to code that runs during the services' start-up calls.
    yoscoreimpl::s_pCore = new YOSCoreImpl(flags, applicationDirectory);
    return yoscoreimpl::s_pCore;
}

// The order of the steps matters: all objects exist before the first start-up call, so a service
// may reach the others through the globals, but not yet all of them through the root.
YOSCoreImpl::YOSCoreImpl(int32_t flags, const wchar_t* applicationDirectory)
{
    _CreateServices(flags);

    // The event type numbers go into globals before the system and the managers start, so that
    // nothing started below sees an unset number.
    YOSEventFactory* events = g_pYOSEventFactory.Get();
    g_nYOSEventTypeThread = events->RegisterEventType(&YOS_EVENT_TYPE_THREAD);
    g_nYOSEventTypeService = events->RegisterEventType(&YOS_EVENT_TYPE_SERVICE);
    g_nYOSEventTypeSystem = events->RegisterEventType(&YOS_EVENT_TYPE_SYSTEM);
    g_nYOSEventTypeMessage = events->RegisterEventType(&YOS_EVENT_TYPE_MESSAGE);
    g_nYOSEventTypeApplication = events->RegisterEventType(&YOS_EVENT_TYPE_APPLICATION);

    g_pYOSSystem->Initialize(applicationDirectory);
    // Only the five services of the first table can be found through the root while the start-up
    // calls below run.
    _RegisterServices(true);

    g_pYOSResourceFactory->LoadCoreStringTables();

    static_cast<YOSServiceManagerImpl*>(g_pYOSServiceManager.Get())->Initialize();
    static_cast<YOSThreadManagerImpl*>(g_pYOSThreadManager.Get())->Initialize();
    YOSEventHostRegistryInitialize();
    yoscoreimpl::MessageBus()->Start();
    g_pYOSApplicationManager->Setup();
    g_pYOSSystem->Start();

    // The remaining seventeen become visible in the root only after their start-up calls, so a
    // lookup there does not yield a service that is not yet set up.
    _RegisterServices(false);
}

void YOSCoreImpl::_CreateServices(int32_t flags)
{
    // A logger may already be in place before the core is made. It has to be deleted by hand, and
    // the new one comes first so that the constructors below can log.
    if (g_pYOSDebug.Get() != nullptr)
        yoscoreimpl::DeleteLogger();
    g_pYOSDebug.Set(new YOSDebugImpl());

    g_pYOSThreadExchange.Set(new YOSThreadExchangeImpl());
    g_pYOSObjectFactory.Set(new YOSObjectFactoryImpl());
    g_pYOSThreadFactory.Set(new YOSThreadFactoryImpl());
    g_pYOSEventFactory.Set(new YOSEventFactoryImpl());
    // One object stands behind two globals, here and for the databases below. The cast in the
    // FaceOf call picks the base through which the object is seen as a YOSInterface.
    YOSResourceFactoryImpl* resources = new YOSResourceFactoryImpl();
    g_pYOSResourceFactory.Set(resources);
    g_pYOSResourcePropertyManager.Set(
        yoscoreimpl::FaceOf<YOSResourcePropertyManager>(static_cast<YOSResourceFactory*>(resources)));
    g_pYOSXMLFactory.Set(new YOSXMLFactoryImpl());
    g_pYOSJSONFactory.Set(new YOSJSONFactoryImpl());
    g_pYOSIOFactory.Set(new YOSIOFactoryImpl());
    g_pYOSServiceFactory.Set(new YOSServiceFactoryImpl());
    g_pYOSGeometryFactory.Set(new YOSGeometryFactoryImpl());
    g_pYOSSocketFactory.Set(new YOSSocketFactoryImpl());
    g_pYOSMessageFactory.Set(new YOSMessageFactoryImpl());
    YOSDatabaseManagerImpl* databases = new YOSDatabaseManagerImpl();
    g_pYOSDatabaseManager.Set(databases);
    g_pYOSDatabaseFactory.Set(yoscoreimpl::FaceOf<YOSDatabaseFactory>(static_cast<YOSDatabaseManager*>(databases)));
    g_pYOSEncryptionFactory.Set(new YOSEncryptionFactoryImpl());
    g_pYOSSystem.Set(new YOSSystemImpl());
    g_pYOSLoader.Set(new YOSLoaderImpl());
    // The root keeps the flags for the whole life of the core; later decisions about the bus host
    // read them back with GetFlags.
    g_pYOSRoot.Set(new YOSRootImpl(flags));
    g_pYOSThreadManager.Set(new YOSThreadManagerImpl());
    g_pYOSServiceManager.Set(new YOSServiceManagerImpl());
    if (yoscoreimpl::HostsMessageBus(flags))
        g_pYOSMessageBus.Set(new YOSMessageBusHost());
    else
        g_pYOSMessageBus.Set(new YOSMessageBusClient());
    g_pYOSApplicationManager.Set(new YOSApplicationManagerImpl());
}

void YOSCoreImpl::_RegisterServices(bool first)
{
    YOSRoot* root = g_pYOSRoot.Get();
    if (first)
    {
        for (const yoscoreimpl::Registration& r : yoscoreimpl::kFirstRegistrations)
            root->RegisterInterface(*r.id, r.object());
    }
    else
    {
        for (const yoscoreimpl::Registration& r : yoscoreimpl::kLaterRegistrations)
            root->RegisterInterface(*r.id, r.object());
    }
}

YOSCoreImpl::~YOSCoreImpl()
{
    // Comes first because a worker still waiting for its stop event now runs the stop sequence,
    // which needs the root, the loader and the service manager.
    _StopWorker();
    // Null after a finished run call, and deleting null does nothing.
    delete[] m_pWantedIds;

    _ShutdownServices();
    // The logger outlives the shutdown because that may still log, for instance when threads are
    // slow to end.
    yoscoreimpl::DeleteLogger();
    yoscoreimpl::Observe("release", "YOSDebug");
    // A later CreateCore makes a new core rather than answering this one.
    if (yoscoreimpl::s_pCore == this)
        yoscoreimpl::s_pCore = nullptr;
}

void YOSCoreImpl::_ShutdownServices()
{
    // Everything is unregistered before anything is released, so the root does not hand out a
    // service that is already going. The order is that of registration, not its reverse.
    if (YOSRoot* root = g_pYOSRoot.Get())
    {
        for (const yoscoreimpl::Registration& r : yoscoreimpl::kFirstRegistrations)
        {
            root->UnregisterInterface(*r.id);
            yoscoreimpl::Observe("unregister", r.name);
        }
        for (const yoscoreimpl::Registration& r : yoscoreimpl::kLaterRegistrations)
        {
            root->UnregisterInterface(*r.id);
            yoscoreimpl::Observe("unregister", r.name);
        }
    }

    if (YOSSystemImpl* system = g_pYOSSystem.Get())
    {
        system->Uninitialize();
        system->Stop();
    }
    // Root, loader and system go before the managers shut down, so the Shutdown calls below must
    // not count on these three.
    g_pYOSRoot.Clear();
    yoscoreimpl::Observe("release", "YOSRoot");
    g_pYOSLoader.Clear();
    yoscoreimpl::Observe("release", "YOSLoader");
    g_pYOSSystem.Clear();
    yoscoreimpl::Observe("release", "YOSSystem");

    if (YOSApplicationManagerImpl* applications = g_pYOSApplicationManager.Get())
        applications->Shutdown();
    // The bus stops while the thread manager is still working; threads and services are shut down
    // after it.
    if (YOSMessageBusCoreImpl* bus = yoscoreimpl::MessageBus())
        bus->Stop();
    YOSEventHostRegistryShutdown();
    if (YOSThreadManager* threads = g_pYOSThreadManager.Get())
        static_cast<YOSThreadManagerImpl*>(threads)->Shutdown();
    if (YOSServiceManager* services = g_pYOSServiceManager.Get())
        static_cast<YOSServiceManagerImpl*>(services)->Shutdown();
    // A stopped thread's procedure goes on after its end event, into the
    // services released below.
    if (!YOSWaitForEndingThreads(10000))
        YOS_LOG(YOS_LOG_ERROR, nullptr, L"A thread was still ending when the core let go of its services");

    // By now the managers are shut down and ending threads have had up to the wait's limit to
    // finish, so the objects can go one after the other.
    for (const yoscoreimpl::Release& r : yoscoreimpl::kReleases)
    {
        r.clear();
        yoscoreimpl::Observe("release", r.name);
    }
}

YOSBOOL YOSCoreImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSCore>(this, id, out);
}

// The caller gets a reference of its own and must release it; null when there is no root.
YOSRoot* YOSCoreImpl::GetRoot()
{
    YOSRoot* root = g_pYOSRoot.Get();
    if (root != nullptr)
        root->Retain();
    return root;
}

YOSBOOL YOSCoreImpl::LoadSystemModules(uint32_t flags)
{
    // Bit 0 asks for every module. Without it no ids are passed, so a bus host loads just the
    // set-up modules and a client loads none. The answer is 1 in either case, whatever was loaded.
    LoadAndAddModules((flags & 1) != 0, nullptr, 0);
    return 1;
}

namespace yoscoreimpl
{
// The file names of the chosen modules that lie in the system folder, in
// their order, for the next start's preload.
std::vector<std::string> PreloadNames(YOSList* modules, const std::string& systemFolder)
{
    std::vector<std::string> names;
    YOSEnumeration* elements = nullptr;
    if (modules == nullptr || !modules->CreateEnumeration(&elements) || elements == nullptr)
        return names;
    // The closing slash keeps a sibling folder out: with the system folder "/a/sys", the file
    // "/a/sys2/x.so" does not match, while "/a/sys/x.so" gives "x.so".
    const std::string prefix = systemFolder + "/";
    while (elements->HasMore())
    {
        YOSInterface* element = nullptr;
        elements->GetNext(&element);
        YOS_MODULE_INFO* info = nullptr;
        // A module without a record has no path to note and is passed over; the others keep their
        // order.
        if (element == nullptr || !static_cast<YOSModule*>(element)->GetInfo(&info) || info == nullptr)
            continue;
        const std::string path = YOSPathToOS(info->path);
        if (path.compare(0, prefix.size(), prefix) == 0 &&
            yosmodulepreload::AcceptableName(path.substr(prefix.size())))
            names.push_back(path.substr(prefix.size()));
    }
    elements->Release();
    return names;
}

// The early handles go once the loader holds what it kept.
struct PreloadEnd
{
    // Being a destructor, this runs on every way out of LoadAndAddModules, the early returns
    // included.
    ~PreloadEnd() { yosmodulepreload::Finish(); }
};
} // namespace yoscoreimpl

void YOSCoreImpl::LoadAndAddModules(bool loadAll, const YOSIID* wantedIds, uint32_t idCount)
{
    // Declared first and so destroyed last: the early handles stay open until the refused modules
    // have been unloaded.
    const yoscoreimpl::PreloadEnd preloadEnd;
    YOSRoot* root = g_pYOSRoot.Get();
    YOSLoader* loader = g_pYOSLoader.Get();
    YOSFileSystem* files = nullptr;
    // The file system comes with a reference, which is released as soon as the folder is known.
    // Without root, loader, system or folder the call ends quietly with nothing loaded.
    if (root == nullptr || loader == nullptr || g_pYOSSystem.Get() == nullptr ||
        !g_pYOSSystem->GetFileSystem(&files) || files == nullptr)
        return;
    YOSString* folder = nullptr;
    if (files->ChangeDirectory(YOS_FOLDER_SYSTEM))
        files->GetCurrentDirectory(&folder);
    files->Release();
    if (folder == nullptr)
        return;

    YOSList* modules = nullptr;
    if (loadAll)
    {
        // The wanted ids play no part here. The loader hands back a list even when no file loads,
        // which is the empty case handled further down.
        loader->LoadModules(folder->GetBuffer(), L"so", &modules, 1);
    }
    else
    {
        // The bus host also wants the modules that take part in the set-up run.
        YOSListImpl* wanted = new YOSListImpl();
        // The list takes its own reference to each datum, so the one from new is dropped at once.
        // The datum holds the raw bytes of the id, the form in which the loader compares and
        // records it.
        auto want = [wanted](const YOSIID& id) {
            YOSData* data = new YOSDataImpl(&id, sizeof(id), 1);
            wanted->AddTail(data);
            data->Release();
        };
        if ((root->GetFlags() & 1) != 0)
            want(YOS_MODULE_CAPABILITY_SETUP);
        // A null array counts as no ids, whatever the count says.
        for (uint32_t i = 0; wantedIds != nullptr && i < idCount; ++i)
            want(wantedIds[i]);
        // With nothing wanted the loader is not asked at all: it might otherwise open every file
        // of the folder just to find that none fits.
        if (!wanted->IsEmpty())
            loader->LoadModulesByCapability(folder->GetBuffer(), L"so", wanted, &modules, 1);
        wanted->Release();
    }
    // A program that preloads keeps the hint of its next start; only a choice
    // counts, and only from the folder the preload opens.
    const std::string systemFolder = YOSPathToOS(folder->GetBuffer());
    folder->Release();
    if (!loadAll && yosmodulepreload::Asked() && systemFolder == yosmodulepreload::SystemFolder())
        yosmodulepreload::NoteHint(yosmodulepreload::HintPath(yosmodulepreload::UserFolder(),
                                                              yosmodulepreload::ProgramFile(), systemFolder),
                                   yoscoreimpl::PreloadNames(modules, systemFolder));
    // An empty list is treated like no list; the test after it depends on YOSSafeRelease setting
    // the pointer to null.
    if (modules != nullptr && modules->IsEmpty())
        YOSSafeRelease(modules);
    if (modules == nullptr)
        return;
    // The root keeps what it initialises and hands back the refused modules.
    root->AddModules(modules, 1);
    // What the list still holds after AddModules is released here. The loader closes a library
    // only when no one else holds its module.
    loader->UnloadModules(modules, 1);
    modules->Release();
}

YOSBOOL YOSCoreImpl::UnloadAllModules()
{
    YOSRoot* root = g_pYOSRoot.Get();
    YOSLoader* loader = g_pYOSLoader.Get();
    if (root == nullptr || loader == nullptr)
        return 1;
    YOSList* toShutDown = nullptr;
    YOSList* toUnload = nullptr;
    // Two lists of the same modules: the first is for the root to shut them down, the second keeps
    // a reference to each, so that the modules survive the removal and the loader can make the
    // last release. A library is closed only by the release that brings the count to zero.
    root->GetModules(&toShutDown, 1);
    root->GetModules(&toUnload, 1);
    if (toShutDown != nullptr)
        root->RemoveModules(toShutDown, 1);
    if (toUnload != nullptr)
        loader->UnloadModules(toUnload, 1);
    YOSSafeRelease(toShutDown);
    YOSSafeRelease(toUnload);
    return 1;
}

namespace yoscoreimpl
{
// Every registered service, from the head (start) or the tail (stop).
void ForEachService(bool fromHead, YOSBOOL (YOSService::*operation)())
{
    // Works on the list that the manager hands out and takes it apart, each pop passing one
    // reference on to this loop. Services A, B, C start in that order and stop as C, B, A. The
    // result of an operation is dropped, so one failing service does not hold up the rest, and
    // StartServices and StopServices answer 1 regardless.
    YOSServiceManager* manager = g_pYOSServiceManager.Get();
    YOSList* services = nullptr;
    if (manager == nullptr || !manager->GetServices(0, 0, &services) || services == nullptr)
        return;
    YOSInterface* element = nullptr;
    while (fromHead ? services->PopHead(&element) : services->PopTail(&element))
    {
        if (element == nullptr)
            continue;
        (static_cast<YOSService*>(element)->*operation)();
        element->Release();
    }
    services->Release();
}
} // namespace yoscoreimpl

YOSBOOL YOSCoreImpl::StartServices()
{
    yoscoreimpl::ForEachService(true, &YOSService::Start);
    return 1;
}

YOSBOOL YOSCoreImpl::StopServices()
{
    yoscoreimpl::ForEachService(false, &YOSService::Stop);
    return 1;
}

YOSBOOL YOSCoreImpl::Run(uint32_t runFlags, YOSCoreCallback callback, void* user)
{
    // No ids means no choice beyond the set-up modules: a client run started this way loads no
    // plug-ins.
    return RunWithArguments(runFlags, callback, user, nullptr, 0);
}

YOSBOOL YOSCoreImpl::RunWithArguments(uint32_t runFlags, YOSCoreCallback callback, void* user,
                                      const YOSIID* wantedIds, uint32_t idCount)
{
    // One run at a time: a second call is refused until Quit, or a failed start, has cleared the
    // mark.
    if (m_bRunning)
        return 0;
    // The bus host's set-up run loads every module; every other run chooses.
    YOSRoot* root = g_pYOSRoot.Get();
    const bool hostsBus = root != nullptr && yoscoreimpl::HostsMessageBus(root->GetFlags());
    // The bit is only ever added, so a caller that sets it itself gets a choice even in the host's
    // "-install" run.
    if (!(hostsBus && (m_nCommandLineFlags & YOS_RUN_FLAG_INSTALL) != 0))
        runFlags |= YOS_CORE_RUN_SELECT_MODULES;

    m_bRunning = 1;
    // The worker of an earlier run may still be in its stop sequence, which ends by clearing the
    // run's members. It must be gone before they are filled below, or it would wipe the new run's
    // values.
    _StopWorker();
    if (YOSSystemImpl* system = g_pYOSSystem.Get())
        system->SetCallback(callback, user);
    m_nRunFlags = runFlags;
    m_pfnCallback = callback;
    m_pCallbackData = user;
    m_nWantedIdCount = wantedIds != nullptr ? idCount : 0;
    // At least one element, so the pointer is not null even when the count is 0; the spare element
    // is not read.
    m_pWantedIds = new YOSIID[m_nWantedIdCount > 0 ? m_nWantedIdCount : 1];
    for (uint32_t i = 0; i < m_nWantedIdCount; ++i)
        m_pWantedIds[i] = wantedIds[i];

    if ((runFlags & YOS_CORE_RUN_THREAD) != 0)
    {
        YOSThreadFactory* threads = g_pYOSThreadFactory.Get();
        threads->CreateThreadEvent(0, 0, &m_pStartEvent);
        threads->CreateThreadEvent(0, 0, &m_pStopEvent);
        threads->CreateThread(this, nullptr, 3, YOS_THREAD_FLAG_SYSTEM, &m_pWorker);
        // The worker sets the start event once it has its own copy of the ids.
        YOSThreadEvent* started = m_pStartEvent;
        // The worker takes over the member's reference and releases it right after setting the
        // event. This second reference keeps the event alive for the wait below.
        started->Retain();
        // Without a thread nobody would ever set the start event.
        if (!m_pWorker->Start() || !m_pWorker->IsRunning())
        {
            // Gives back only the extra reference; the member's own one is released by
            // _AbandonRun.
            started->Release();
            _AbandonRun();
            return 0;
        }
        // Waits for the copy of the ids, not for the start itself: the call may return while the
        // worker is still loading modules. The callback's YOS_CORE_STARTED tells when it is done.
        started->Wait(0);
        started->Release();
    }
    else
    {
        // Without a worker the whole start sequence, callbacks included, is over before the call
        // returns.
        _RunStartSequence(m_nRunFlags, m_pfnCallback, m_pCallbackData, m_pWantedIds, m_nWantedIdCount);
    }
    delete[] m_pWantedIds;
    m_pWantedIds = nullptr;
    m_nWantedIdCount = 0;
    return 1;
}

YOSBOOL YOSCoreImpl::Quit()
{
    // Reading and clearing in one step lets exactly one of several callers go on; the others get
    // 0, as does a call without a run.
    if (__atomic_exchange_n(&m_bRunning, 0, __ATOMIC_ACQ_REL) == 0)
        return 0;
    if (m_pWorker != nullptr)
    {
        // Only wakes the worker: the stop sequence runs on its thread and may go on after this
        // call has returned. The worker object stays until _StopWorker lets it go.
        m_pStopEvent->Set();
    }
    else
    {
        // The stored flags are those of the start, so services are stopped only if this run was to
        // start them. They must be used before _ClearRun resets them.
        _RunStopSequence(m_nRunFlags, m_pfnCallback, m_pCallbackData);
        _ClearRun();
    }
    return 1;
}

YOSBOOL YOSCoreImpl::RunApplication(const wchar_t* applicationId, uint32_t applicationFlags,
                                    YOSCoreCallback callback, void* user, const YOSIID* wantedIds, uint32_t idCount,
                                    const wchar_t* commandLine)
{
    return YOSRunApplication(this, applicationId, applicationFlags, callback, user, wantedIds, idCount, commandLine);
}

void YOSCoreImpl::Run()
{
    // The locale CreateCore set is the process's, so this thread has it too;
    // setting it again here would race with the threads already running.
    // The ids are copied before the run call may return and free its copy.
    YOSThreadEvent* started = m_pStartEvent;
    // The event now belongs to this thread, which sets and releases it below.
    m_pStartEvent = nullptr;
    const uint32_t count = m_nWantedIdCount;
    YOSIID* ids = new YOSIID[count > 0 ? count : 1];
    for (uint32_t i = 0; i < count; ++i)
        ids[i] = m_pWantedIds[i];
    const uint32_t flags = m_nRunFlags;
    const YOSCoreCallback callback = m_pfnCallback;
    void* user = m_pCallbackData;
    // Everything needed from the members has been copied by now. From here the waiting run call
    // may free the ids and zero the count, so neither may be read after this line.
    started->Set();
    started->Release();

    _RunStartSequence(flags, callback, user, ids, count);
    delete[] ids;
    // The worker stays alive here for the length of the run; Quit or _StopWorker ends the wait.
    m_pStopEvent->Wait(0);
    _RunStopSequence(flags, callback, user);
    _ClearRun();
}

void YOSCoreImpl::_StopWorker()
{
    if (m_pWorker == nullptr)
        return;
    // Set again even if Quit has done so. Without it, a worker whose run was not quit would go on
    // waiting and could not be stopped in order.
    if (m_pStopEvent != nullptr)
        m_pStopEvent->Set();
    m_pWorker->Stop();
    // The null pointers left behind matter: Quit looks at m_pWorker to tell a threaded run from
    // one on the calling thread.
    YOSSafeRelease(m_pWorker);
    YOSSafeRelease(m_pStopEvent);
}

void YOSCoreImpl::_AbandonRun()
{
    // The core has two bases, and the cast says as which of them it signs the log entry.
    YOS_LOG(YOS_LOG_ERROR, static_cast<YOSCore*>(this), L"The system thread could not be started: the run ends");
    YOSSafeRelease(m_pWorker);
    YOSSafeRelease(m_pStartEvent);
    YOSSafeRelease(m_pStopEvent);
    // The run call returns right after this, before its own clean-up of the ids, so they are freed
    // here.
    delete[] m_pWantedIds;
    m_pWantedIds = nullptr;
    m_nWantedIdCount = 0;
    if (YOSSystemImpl* system = g_pYOSSystem.Get())
        system->SetCallback(nullptr, nullptr);
    _ClearRun();
    // Last, so that a new run is accepted only once nothing of this one is left.
    m_bRunning = 0;
}

// Leaves the running mark, the ids and the worker alone; its callers deal with those.
void YOSCoreImpl::_ClearRun()
{
    m_nRunFlags = 0;
    m_pfnCallback = nullptr;
    m_pCallbackData = nullptr;
}

namespace yoscoreimpl
{
void Report(YOSCoreCallback callback, void* user, uint32_t code)
{
    if (callback == nullptr)
        return;
    // The record lives on the stack, so a callback must copy what it wants to keep. It is called
    // on the thread that runs the sequence, which is the worker in a threaded run.
    YOS_CALLBACK_EVENT record = {code, 0, 0, nullptr};
    callback(user, YOS_CALLBACK_CORE, &record);
}
} // namespace yoscoreimpl

void YOSCoreImpl::_RunStartSequence(uint32_t flags, YOSCoreCallback callback, void* user, const YOSIID* ids,
                                    uint32_t count)
{
    yoscoreimpl::Report(callback, user, YOS_CORE_STARTING);
    yoscoreimpl::Report(callback, user, YOS_CORE_LOADING_MODULES);
    // A clear selection bit means every module. The next code is reported even when nothing could
    // be loaded, so it marks the end of the step and not its success.
    LoadAndAddModules((flags & YOS_CORE_RUN_SELECT_MODULES) == 0, ids, count);
    yoscoreimpl::Report(callback, user, YOS_CORE_MODULES_LOADED);
    // Services come after the modules, so one that a module has registered while being initialised
    // is among those started.
    if ((flags & YOS_CORE_RUN_SERVICES) != 0)
    {
        yoscoreimpl::Report(callback, user, YOS_CORE_STARTING_SERVICES);
        StartServices();
        yoscoreimpl::Report(callback, user, YOS_CORE_SERVICES_STARTED);
    }
    yoscoreimpl::Report(callback, user, YOS_CORE_STARTED);
}

void YOSCoreImpl::_RunStopSequence(uint32_t flags, YOSCoreCallback callback, void* user)
{
    yoscoreimpl::Report(callback, user, YOS_CORE_STOPPING);
    // Services stop while the modules are still loaded: the code of a service that came from a
    // plug-in would be gone once its library is closed.
    if ((flags & YOS_CORE_RUN_SERVICES) != 0)
    {
        yoscoreimpl::Report(callback, user, YOS_CORE_STOPPING_SERVICES);
        StopServices();
        yoscoreimpl::Report(callback, user, YOS_CORE_SERVICES_STOPPED);
    }
    yoscoreimpl::Report(callback, user, YOS_CORE_UNLOADING_MODULES);
    UnloadAllModules();
    yoscoreimpl::Report(callback, user, YOS_CORE_MODULES_UNLOADED);
    yoscoreimpl::Report(callback, user, YOS_CORE_STOPPED);
}
