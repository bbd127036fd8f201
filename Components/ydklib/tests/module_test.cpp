// The kit's binding of a live core, its module base with the facilities
// (against the facility test double) and its text-file functions.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "LogRingReader.h"
#include "YDKModule.h"
#include "YDKServices.h"
#include "YOSCoreImpl.h"
#include "YOSResource.h"
#include "YorelCounted.h"
#include "YorelFacilityDouble.h"
#include "YorelTestSupport.h"

namespace
{
namespace fs = std::filesystem;

// A module of this test process; provides the given ids with plain services.
class KitTestModule final : public YOSModuleImpl
{
public:
    // The id lists are taken by value and moved into the definition, from which CreateServices
    // later reads the provided ones.
    KitTestModule(YOSRoot* root, uint32_t flags, uint32_t mask, std::vector<YOSIID> required = {},
                  std::vector<YOSIID> provided = {})
        : YOSModuleImpl(root, {L"Kit Test", L"A module of the kit's tests.", nullptr, flags, mask,
                               std::move(required), {}, std::move(provided)})
    {
    }

protected:
    YOSBOOL CreateServices() override
    {
        // Each id gets a help manager double, whatever it names, since the tests look at the
        // registration and not at the service behind it. The first id that cannot be registered
        // ends the loop, and the 0 returned makes Initialize fail.
        for (const YOSIID& id : GetDefinition().provided)
            if (!RegisterService(id, yoreldouble::CreateFacilityService(IID_YHSHelpManager)))
                return 0;
        return 1;
    }
};

// Ids of a core list of data objects, in order.
std::vector<YOSIID> IdsOf(YOSList* list)
{
    std::vector<YOSIID> ids;
    YOSEnumeration* elements = nullptr;
    // A null list and a failed enumeration both give an empty vector.
    if (list == nullptr || !list->CreateEnumeration(&elements))
        return ids;
    while (elements->HasMore())
    {
        YOSInterface* element = nullptr;
        elements->GetNext(&element);
        YOSData* data = nullptr;
        element->QueryInterface(IID_YOSData, reinterpret_cast<void**>(&data));
        YOSIID id;
        // The data object carries the raw bytes of an id. Copying them avoids relying on the
        // alignment of the buffer.
        std::memcpy(&id, data->GetData(), sizeof(id));
        ids.push_back(id);
        data->Release();
    }
    elements->Release();
    return ids;
}

// Compares position by position, so order and duplicates count.
bool SameIds(const std::vector<YOSIID>& a, const std::vector<YOSIID>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!YOSIsEqualId(a[i], b[i]))
            return false;
    return true;
}

// Keeps the order of the arguments, which matters because SameIds compares by position.
std::vector<YOSIID> Concat(std::initializer_list<std::vector<YOSIID>> parts)
{
    std::vector<YOSIID> all;
    for (const std::vector<YOSIID>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A live core made in this process, its root and the facility doubles a case
// registers.
class LiveCoreTest : public ::testing::Test
{
protected:
    // The flag decides the role of the core: 2 is used here, and KitBusHostModuleTest replaces it
    // with 1 to get the bus host.
    void SetUp() override { MakeCore(2); }
    // The doubles are taken out while the root is still held. The root's reference goes next and
    // the core last.
    void TearDown() override
    {
        yoreldouble::UnregisterFacilities(m_pRoot, m_doubles);
        if (m_pRoot != nullptr)
            m_pRoot->Release();
        if (m_pCore != nullptr)
            m_pCore->Release();
    }
    void MakeCore(int32_t flags)
    {
        m_pCore = CreateCore(flags);
        // GetRoot hands over a reference, which TearDown gives back.
        m_pRoot = m_pCore->GetRoot();
    }
    void RegisterDoubles(uint32_t mask)
    {
        const std::vector<YOSIID> ids = yoreldouble::RegisterFacilities(m_pRoot, mask);
        // Appended rather than assigned, so a case may register facilities in several calls and
        // TearDown still removes them together.
        m_doubles.insert(m_doubles.end(), ids.begin(), ids.end());
    }

    YOSCore* m_pCore = nullptr;
    YOSRoot* m_pRoot = nullptr;
    std::vector<YOSIID> m_doubles;
};

// ---- binding

using KitBindingTest = LiveCoreTest;

// LC_ALL and LC_CTYPE would override LANG, so they are removed from the environment and LANG alone
// decides which character encoding the binding selects.
TEST_F(KitBindingTest, BindsEveryCoreServiceAndSetsTheLocale)
{
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_CTYPE");
    ::setenv("LANG", "C.UTF-8", 1);
    // Set to something other than "C" beforehand, so that finding "C" afterwards proves the
    // binding set the number format itself.
    std::setlocale(LC_NUMERIC, "C.UTF-8");

    ASSERT_TRUE(YDKBindCoreServices(m_pRoot, nullptr));
    const YOSInterface* bound[] = {g_oRoot,          g_oObjectFactory, g_oEventFactory,    g_oThreadFactory,
                                   g_oServiceFactory, g_oIOFactory,    g_oResourceFactory, g_oGeometryFactory,
                                   g_oXMLFactory,     g_oJSONFactory,  g_oSocketFactory,   g_oMessageFactory,
                                   g_oSystem,         g_oThreadManager, g_oServiceManager, g_oMessageBus,
                                   g_oApplicationManager, g_oDebug,    g_oThreadExchange};
    // The index in the message tells which entry of the array stayed null.
    for (size_t i = 0; i < std::size(bound); ++i)
        EXPECT_NE(nullptr, bound[i]) << i;
    // No archive name was given, so there is no resource to open, and the binding succeeds without
    // one.
    EXPECT_EQ(nullptr, g_oResource.Get());
    EXPECT_STREQ("C", std::setlocale(LC_NUMERIC, nullptr));
    EXPECT_STREQ("C.UTF-8", std::setlocale(LC_CTYPE, nullptr));

    // A second binding replaces what the first bound.
    EXPECT_TRUE(YDKBindCoreServices(m_pRoot, nullptr));
    // One release is enough after two bindings, because the second did not stack on the first.
    YDKReleaseCoreServices();
    for (const YOSInterface* global : {static_cast<YOSInterface*>(g_oRoot), static_cast<YOSInterface*>(g_oSystem),
                                       static_cast<YOSInterface*>(g_oDebug),
                                       static_cast<YOSInterface*>(g_oThreadExchange)})
        EXPECT_EQ(nullptr, global);
}

TEST_F(KitBindingTest, RefusesWhatIsNotACompleteRoot)
{
    EXPECT_FALSE(YDKBindCoreServices(nullptr, nullptr));
    // A live object of the core that is not a root: it has to be refused just like a null pointer.
    EXPECT_FALSE(YDKBindCoreServices(g_pYOSObjectFactory.Get(), nullptr));
    EXPECT_EQ(nullptr, g_oRoot.Get());

    // Without the logger the binding fails, though the rest is bound.
    YOSDebug* logger = g_pYOSDebug.Get();
    // The logger was looked up before this line, so that the same object can be registered again
    // at the end of the case.
    ASSERT_TRUE(m_pRoot->UnregisterInterface(IID_YOSDebug));
    EXPECT_FALSE(YDKBindCoreServices(m_pRoot, nullptr));
    EXPECT_NE(nullptr, g_oObjectFactory.Get());
    EXPECT_EQ(nullptr, g_oDebug.Get());
    // A failed binding keeps what it had bound up to then, so the caller has to release it, as is
    // done here.
    YDKReleaseCoreServices();
    m_pRoot->RegisterInterface(IID_YOSDebug, logger);
}

// A resource factory whose one archive holds a string table, or none.
class FakeStringTable final : public yoreldouble::Counted<YOSStringTable, YOSResourceProperty>
{
public:
    YOSBOOL GetPropertyName(YOSString** out) override
    {
        *out = nullptr;
        return 0;
    }
    // One key is known. Others give null, which YDKGetModuleString hands on unchanged.
    const wchar_t* GetString(const wchar_t* key) override
    {
        return std::wcscmp(key, L"STR_GREETING") == 0 ? L"Hello" : nullptr;
    }
};

class FakeResource final : public yoreldouble::Counted<YOSResource>
{
public:
    explicit FakeResource(bool withTable) : m_bWithTable(withTable) {}
    // The caller owns the new table. Another property name, or a resource made without a table,
    // gives null and a false answer.
    YOSBOOL GetProperty(const wchar_t* name, YOSResourceProperty** out) override
    {
        *out = m_bWithTable && std::wcscmp(name, L"STRINGTABLE") == 0 ? new FakeStringTable() : nullptr;
        return *out != nullptr;
    }
    YOSBOOL GetDocument(YOSXMLDocument** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL OpenStream(const wchar_t*, YOSIO** out) override
    {
        *out = nullptr;
        return 0;
    }

private:
    const bool m_bWithTable;
};

class FakeResourceFactory final : public yoreldouble::Counted<YOSResourceFactory>
{
public:
    // Knows two archive names and the single entry resource.xml. The result is cleared first, so
    // each way out without a match leaves null.
    YOSBOOL OpenResource(const wchar_t* archive, const wchar_t* entry, YOSResource** out) override
    {
        *out = nullptr;
        if (std::wcscmp(entry, L"resource.xml") != 0)
            return 0;
        if (std::wcscmp(archive, L"with_table.yrf") == 0)
            *out = new FakeResource(true);
        else if (std::wcscmp(archive, L"without_table.yrf") == 0)
            *out = new FakeResource(false);
        return *out != nullptr;
    }
};

TEST_F(KitBindingTest, AnArchiveMustOpenWithItsStringTable)
{
    // Asked of the real factory, before the fake one takes its place.
    EXPECT_FALSE(YDKBindCoreServices(m_pRoot, L"missing.yrf"));
    YDKReleaseCoreServices();

    YOSInterface* real = nullptr;
    // The reference obtained here keeps the real factory alive while it is not registered. It is
    // released at the end, once the root has the factory back.
    m_pRoot->GetInterface(IID_YOSResourceFactory, reinterpret_cast<void**>(&real));
    m_pRoot->UnregisterInterface(IID_YOSResourceFactory);
    FakeResourceFactory* fake = new FakeResourceFactory();
    m_pRoot->RegisterInterface(IID_YOSResourceFactory, fake);

    // The archive opens, but without a string table the binding counts as failed.
    EXPECT_FALSE(YDKBindCoreServices(m_pRoot, L"without_table.yrf"));
    YDKReleaseCoreServices();
    ASSERT_TRUE(YDKBindCoreServices(m_pRoot, L"with_table.yrf"));
    EXPECT_NE(nullptr, g_oResource.Get());
    EXPECT_STREQ(L"Hello", YDKGetModuleString(L"STR_GREETING"));
    EXPECT_EQ(nullptr, YDKGetModuleString(L"STR_MISSING"));
    YDKPtr<YOSString> name;
    EXPECT_TRUE(YDKGetModuleName(L"STR_GREETING", &name));
    EXPECT_STREQ(L"Hello", name->GetBuffer());
    // The pointer still held "Hello" from the call before, so finding null afterwards shows that a
    // failed lookup clears it.
    EXPECT_FALSE(YDKGetModuleDescription(L"STR_MISSING", &name));
    EXPECT_EQ(nullptr, name.Get());
    YDKReleaseCoreServices();
    // After the release a lookup answers null, even for a key that was found before.
    EXPECT_EQ(nullptr, YDKGetModuleString(L"STR_GREETING"));

    // The fake leaves the root before its own reference is dropped, and the real factory then
    // takes back the free id.
    m_pRoot->UnregisterInterface(IID_YOSResourceFactory);
    fake->Release();
    m_pRoot->RegisterInterface(IID_YOSResourceFactory, real);
    real->Release();
}

// The first three fields are numbers and change with the byte order: 0x01020304 is stored as 1 2 3
// 4 in big-endian and as 4 3 2 1 in little-endian form. The last eight values are single bytes and
// keep their order in both.
TEST_F(KitBindingTest, InterfaceIdsInWireOrder)
{
    const YOSGUID id = {0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
    const uint8_t big[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const uint8_t little[16] = {4, 3, 2, 1, 6, 5, 8, 7, 9, 10, 11, 12, 13, 14, 15, 16};
    const YOSGUID toBig = YDKGuidToBigEndian(id);
    const YOSGUID toLittle = YDKGuidToLittleEndian(id);
    EXPECT_EQ(0, std::memcmp(big, &toBig, 16));
    EXPECT_EQ(0, std::memcmp(little, &toLittle, 16));
    EXPECT_TRUE(YOSIsEqualId(id, YDKGuidFromBigEndian(toBig)));
}

// ---- module base

class KitModuleTest : public LiveCoreTest
{
protected:
    // A module of this process, dropped at the end of the case.
    KitTestModule* Make(uint32_t flags, uint32_t mask, std::vector<YOSIID> required = {},
                        std::vector<YOSIID> provided = {})
    {
        // TearDown releases this one pointer, so a case calls Make at most once and handles
        // further modules itself.
        m_pModule = new KitTestModule(m_pRoot, flags, mask, std::move(required), std::move(provided));
        return m_pModule;
    }
    // The module goes first, while the root still exists. The two checks then show that its end
    // cleared the module global and released the bound core services.
    void TearDown() override
    {
        if (m_pModule != nullptr)
            m_pModule->Release();
        EXPECT_EQ(nullptr, g_pModule);
        EXPECT_EQ(nullptr, g_oRoot.Get());
        LiveCoreTest::TearDown();
    }
    std::vector<YOSIID> Required(YOSModule* module)
    {
        YDKPtr<YOSList> list;
        EXPECT_TRUE(module->GetRequiredInterfaces(&list, 1));
        return IdsOf(list);
    }
    std::vector<YOSIID> Optional(YOSModule* module)
    {
        YDKPtr<YOSList> list;
        EXPECT_TRUE(module->GetOptionalInterfaces(&list, 1));
        return IdsOf(list);
    }

    KitTestModule* m_pModule = nullptr;
};

// With an empty mask and no ids the module asks for nothing and initialises on the bare core.
// Constructing it is enough to set g_pModule.
TEST_F(KitModuleTest, ModuleWithoutFacilitiesInitialises)
{
    KitTestModule* module = Make(0, 0);
    yoreltest::ExpectInterfaceContract(module, {IID_YOSModule});
    EXPECT_EQ(module, g_pModule);
    EXPECT_TRUE(Required(module).empty());
    EXPECT_TRUE(Optional(module).empty());
    EXPECT_TRUE(module->Initialize());
    YDKPtr<YOSString> name;
    EXPECT_TRUE(module->GetName(&name));
    EXPECT_STREQ(L"Kit Test", name->GetBuffer());
    EXPECT_TRUE(module->Shutdown());
}

TEST_F(KitModuleTest, OptionalFacilitiesMayBeMissing)
{
    // 0xB000B has bits 0, 1 and 3 set in its lower and in its upper half. The facilities named
    // this way turn up in the optional list, and the required list stays empty.
    KitTestModule* module = Make(0, 0xB000B);
    EXPECT_TRUE(Required(module).empty());
    EXPECT_TRUE(SameIds(Concat({yoreldouble::FacilityIds(0), yoreldouble::FacilityIds(1),
                                {IID_YHSHelpManager}}),
                        Optional(module)));
    // The window system is left out on purpose: its globals stay null below, while Initialize
    // still succeeds.
    RegisterDoubles(YDK_FACILITY_GRAPHICS | YDK_FACILITY_HELP);
    ASSERT_TRUE(module->Initialize());
    EXPECT_NE(nullptr, g_oGraphicsFactory.Get());
    EXPECT_NE(nullptr, g_oGraphicsManager.Get());
    EXPECT_NE(nullptr, g_oHelp.Get());
    EXPECT_EQ(nullptr, g_oWindowFactory.Get());
    EXPECT_EQ(nullptr, g_oWindowSystem.Get());
    // A missing optional facility is no error, so the log has no line about it either.
    EXPECT_TRUE(yoreltest::TextsFrom(yoreltest::ReadLogRing(), "InitializeImpl").empty());
    module->Shutdown();
    EXPECT_EQ(nullptr, g_oGraphicsFactory.Get());
    EXPECT_EQ(nullptr, g_oHelp.Get());
}

// The core was made with flag 2, so it is not the bus host. All four ids are registered by the
// doubles, yet the factories stay unbound because the module does not ask for them in this role.
TEST_F(KitModuleTest, DeviceSystemOutsideTheBusHostBindsOnlyTheManagers)
{
    KitTestModule* module = Make(0, YDK_FACILITY_DEVICE_SYSTEM);
    EXPECT_TRUE(SameIds({IID_YCSDeviceManager, IID_YCSPenManager}, Required(module)));
    RegisterDoubles(YDK_FACILITY_DEVICE_SYSTEM);
    ASSERT_TRUE(module->Initialize());
    EXPECT_NE(nullptr, g_oDeviceManager.Get());
    EXPECT_NE(nullptr, g_oPenManager.Get());
    EXPECT_EQ(nullptr, g_oDeviceFactory.Get());
    EXPECT_EQ(nullptr, g_oPenFactory.Get());
    module->Shutdown();
}

class KitBusHostModuleTest : public KitModuleTest
{
protected:
    // Replaces the base set-up instead of extending it, because calling that as well would create
    // a second core.
    void SetUp() override { MakeCore(1); }
};

TEST_F(KitBusHostModuleTest, DeviceSystemInTheBusHostBindsTheFactoriesToo)
{
    KitTestModule* module = Make(0, YDK_FACILITY_DEVICE_SYSTEM);
    // The required list is longer than in the case before, although mask and module are the same.
    // The core's flag makes the difference.
    EXPECT_TRUE(SameIds(yoreldouble::FacilityIds(4), Required(module)));
    RegisterDoubles(YDK_FACILITY_DEVICE_SYSTEM);
    ASSERT_TRUE(module->Initialize());
    EXPECT_NE(nullptr, g_oDeviceFactory.Get());
    EXPECT_NE(nullptr, g_oPenFactory.Get());
    module->Shutdown();
}

TEST_F(KitModuleTest, MissingRequiredFacilityFailsAndUndoesEverything)
{
    // Graphics present, multimedia incomplete (no media manager): the failure
    // is logged once, later facilities still load, then everything is undone.
    KitTestModule* module = Make(0, YDK_FACILITY_GRAPHICS | YDK_FACILITY_MULTIMEDIA | YDK_FACILITY_HELP);
    RegisterDoubles(YDK_FACILITY_GRAPHICS | YDK_FACILITY_MULTIMEDIA | YDK_FACILITY_HELP);
    // Taken out after a complete registration, so exactly one service of the multimedia facility
    // is missing.
    m_pRoot->UnregisterInterface(IID_YMSMultimediaManager);
    EXPECT_FALSE(module->Initialize());
    // Comparing the whole list proves that there is one message and no second one for a later
    // facility.
    EXPECT_EQ(std::vector<std::string>{"Module initialization failed (Failed loading multimedia system)"},
              yoreltest::TextsFrom(yoreltest::ReadLogRing(), "InitializeImpl"));
    // Graphics loaded before the failure and help after it. Both must be null again, along with
    // the part of multimedia that was found.
    for (const YOSInterface* global :
         {static_cast<YOSInterface*>(g_oGraphicsFactory), static_cast<YOSInterface*>(g_oMultimediaFactory),
          static_cast<YOSInterface*>(g_oMultimediaSystem), static_cast<YOSInterface*>(g_pAudioPlayer),
          static_cast<YOSInterface*>(g_oHelp)})
        EXPECT_EQ(nullptr, global);
    // Not ready any more: a second attempt fails at once.
    EXPECT_FALSE(module->IsReady());
    EXPECT_FALSE(module->InitializeImpl(nullptr));
}

TEST_F(KitModuleTest, MultimediaBindsTheAudioPlayer)
{
    KitTestModule* module = Make(0, YDK_FACILITY_MULTIMEDIA);
    // The list holds what the module asks for by id. That Initialize also fills the device and
    // player globals is checked separately below.
    EXPECT_TRUE(SameIds({IID_YMSMultimediaFactory, IID_YMSMultimediaSystem, IID_YMSAudioManager},
                        Required(module)));
    RegisterDoubles(YDK_FACILITY_MULTIMEDIA);
    ASSERT_TRUE(module->Initialize());
    EXPECT_NE(nullptr, g_oMultimediaDevices.Get());
    EXPECT_NE(nullptr, g_pAudioPlayer.Get());
    module->Shutdown();
    EXPECT_EQ(nullptr, g_pAudioPlayer.Get());
}

TEST_F(KitModuleTest, ChoosingByIds)
{
    // Only the set-up capability: answered exactly when the module takes
    // part in the set-up run.
    for (uint32_t flags : {0u, YDK_MODULE_FLAG_SETUP})
    {
        // Made directly and released inside the loop, because Make keeps a single pointer and is
        // needed for the second half of the case.
        KitTestModule* module = new KitTestModule(m_pRoot, flags, 0, {}, {IID_YHSHelpManager});
        YDKPtr<YOSList> setup;
        YDKCreateList(&setup);
        YDKAddIdToList(setup, YOS_MODULE_CAPABILITY_SETUP);
        EXPECT_EQ(flags != 0, module->HasAnyInterface(setup, 1) != 0);
        YDKPtr<YOSList> provided;
        YDKCreateList(&provided);
        YDKAddIdToList(provided, IID_YOSSystem);
        // The system is a core service that this module does not provide. Once the help manager's
        // id joins the list, one match is enough for a true answer.
        EXPECT_FALSE(module->HasAnyInterface(provided, 1));
        YDKAddIdToList(provided, IID_YHSHelpManager);
        EXPECT_TRUE(module->HasAnyInterface(provided, 1));
        module->Release();
    }

    // Merging appends the required ids a list lacks, once.
    KitTestModule* module = Make(0, YDK_FACILITY_GRAPHICS, {IID_YOSSystem});
    YDKPtr<YOSList> wanted;
    YDKCreateList(&wanted);
    YDKAddIdToList(wanted, IID_YOSSystem);
    // The list starts with the system's id, which the module requires too. The two graphics ids
    // are added, giving 3 in order. The second call finds nothing to add, so it answers false and
    // the count stays 3.
    EXPECT_TRUE(module->MergeInterfaces(wanted, 1));
    EXPECT_TRUE(SameIds(Concat({{IID_YOSSystem}, yoreldouble::FacilityIds(0)}), IdsOf(wanted)));
    EXPECT_FALSE(module->MergeInterfaces(wanted, 1));
    EXPECT_EQ(3u, wanted->GetCount());
}

TEST_F(KitModuleTest, ProgramModuleHasNoOwnerToHandOut)
{
    // Lives on the stack and ends with the test body, before TearDown checks that the module
    // global is null.
    YDKModule program(m_pRoot, nullptr);
    EXPECT_TRUE(program.IsReady());
    // Any non-null value will do: the refused query has to overwrite it with null.
    void* out = &program;
    EXPECT_FALSE(program.QueryInterface(IID_YOSModule, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_TRUE(program.InitializeImpl(nullptr));
}

TEST_F(KitModuleTest, ServicesLiveFromInitializeToShutdown)
{
    KitTestModule* module = Make(0, 0, {}, {IID_YOSEventHost});
    ASSERT_TRUE(module->Initialize());
    YOSInterface* service = nullptr;
    EXPECT_TRUE(m_pRoot->GetInterface(IID_YOSEventHost, reinterpret_cast<void**>(&service)));
    service->Release();
    module->Shutdown();
    // Shutdown takes the service out of the root, which also frees the id for the next part.
    EXPECT_FALSE(m_pRoot->GetInterface(IID_YOSEventHost, reinterpret_cast<void**>(&service)));

    // An id someone else registered: initialisation fails and the other
    // registration stays.
    YOSInterface* other = yoreldouble::CreateFacilityService(IID_YHSHelpManager);
    m_pRoot->RegisterInterface(IID_YOSEventHost, other);
    // The same module initialised before and was shut down properly, so this failure comes from
    // the occupied id alone.
    EXPECT_FALSE(module->Initialize());
    EXPECT_TRUE(m_pRoot->GetInterface(IID_YOSEventHost, reinterpret_cast<void**>(&service)));
    // The failed attempt undoes its own work, and that must not include a registration which
    // belongs to someone else.
    EXPECT_EQ(other, service);
    service->Release();
    // The root lets go of the object first, then the reference from its creation is dropped.
    m_pRoot->UnregisterInterface(IID_YOSEventHost);
    other->Release();
}

// AddModule initialises the module and RemoveModule shuts it down, as the window manager global
// shows, so the case makes no such calls itself. A refused module can be added later, once its
// facility is there.
TEST_F(KitModuleTest, TheRootRefusesAModuleWhoseFacilityIsMissing)
{
    KitTestModule* module = Make(0, YDK_FACILITY_WINDOW_SYSTEM);
    EXPECT_FALSE(m_pRoot->AddModule(module));
    RegisterDoubles(YDK_FACILITY_WINDOW_SYSTEM);
    EXPECT_TRUE(m_pRoot->AddModule(module));
    EXPECT_NE(nullptr, g_oWindowManager.Get());
    EXPECT_TRUE(m_pRoot->RemoveModule(module));
    EXPECT_EQ(nullptr, g_oWindowManager.Get());
}

// ---- text files

class KitTextFileTest : public LiveCoreTest
{
protected:
    void SetUp() override
    {
        LiveCoreTest::SetUp();
        // No module is created in these cases, so the fixture binds the core services itself and
        // has to release them before the root goes.
        ASSERT_TRUE(YDKBindCoreServices(m_pRoot, nullptr));
        m_folder = fs::path(std::getenv("HOME")) / "text";
        fs::create_directories(m_folder);
    }
    void TearDown() override
    {
        YDKReleaseCoreServices();
        LiveCoreTest::TearDown();
    }
    std::string PathOf(const char* name) const { return (m_folder / name).string(); }
    void WriteBytes(const char* name, const std::string& bytes) const
    {
        // The stream is a temporary and closes at the end of the statement, so the bytes are in
        // the file before the kit reads it.
        std::ofstream(PathOf(name), std::ios::binary) << bytes;
    }
    std::string ReadBytes(const std::string& path) const
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Widens byte by byte, which is right for ASCII paths alone.
    static std::wstring Wide(const std::string& path) { return std::wstring(path.begin(), path.end()); }
    // Names in the folder; a replaced file leaves no temporary behind.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_folder))
            names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path m_folder;
};

// Two rows are easy to confuse. Bytes that are not valid UTF-8 count as a successful read with
// empty text. A UTF-16 file with half a unit at its end, 3 bytes after the mark, is a failure and
// leaves the caller's text as it was.
TEST_F(KitTextFileTest, ReadsByByteOrderMark)
{
    std::string longUTF16("\xFF\xFE", 2);
    for (int i = 0; i < 4095; ++i)
        longUTF16 += std::string("a\0", 2);
    // The character is the pair D83D DE00, stored as 3D D8 00 DE. After 4095 letters its first
    // half is unit 4096 and its second half is unit 4097, so a reader that works in blocks of that
    // size has to join them.
    longUTF16 += std::string("\x3D\xD8\x00\xDE", 4); // U+1F600 across the 4096-unit mark
    const struct
    {
        const char* name;
        std::string bytes;
        bool ok;
        std::wstring text;
        // Tells that no UTF-16 mark was found. The UTF-8 mark does not count as one and stays in
        // the text as U+FEFF, as the utf8_mark row shows.
        bool noMark;
    } cases[] = {
        {"one_byte", "x", true, L"x", true},
        {"empty", "", true, L"", true},
        {"utf8", "caf\xC3\xA9", true, L"caf\u00e9", true},
        {"utf8_mark", "\xEF\xBB\xBFok", true, L"\uFEFFok", true},
        {"not_utf8", "\xC3\x28", true, L"", true},
        {"mark_only", std::string("\xFF\xFE", 2), true, L"", false},
        {"utf16le", std::string("\xFF\xFEh\0i\0", 6), true, L"hi", false},
        {"utf16be", std::string("\xFE\xFF\0h\0i", 6), true, L"hi", false},
        {"long_utf16", longUTF16, true, std::wstring(4095, L'a') + L"\U0001F600", false},
        {"odd_utf16", std::string("\xFF\xFEh\0i", 5), false, L"kept", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteBytes(c.name, c.bytes);
        YDKString text(L"kept");
        // Starts as the opposite of the expected value, so a read that leaves the flag alone is
        // noticed.
        bool noMark = !c.noMark;
        EXPECT_EQ(c.ok, YDKReadTextFile(Wide(PathOf(c.name)).c_str(), text, &noMark));
        // Built from buffer and length, so a null character inside the text would not cut the
        // comparison short.
        EXPECT_EQ(c.text, std::wstring(text.GetBuffer(), text.GetLength()));
        if (c.ok)
        {
            EXPECT_EQ(c.noMark, noMark);
        }
    }
    YDKString text(L"kept");
    EXPECT_FALSE(YDKReadTextFile(Wide(PathOf("missing")).c_str(), text));
    EXPECT_TRUE(text == L"kept");
}

TEST_F(KitTextFileTest, WritesInThreeEncodings)
{
    const YDKString text(L"h\u00e9 \U0001F600");
    ASSERT_TRUE(YDKWriteTextFile(Wide(PathOf("utf16")).c_str(), text, false, false));
    // 12 bytes: the mark, "h", the accented letter and the space take 2 each, and the last
    // character takes 4 as a pair.
    EXPECT_EQ(std::string("\xFF\xFEh\0\xE9\0 \0\x3D\xD8\x00\xDE", 12), ReadBytes(PathOf("utf16")));
    ASSERT_TRUE(YDKWriteTextFile(Wide(PathOf("utf8")).c_str(), text, true, false));
    EXPECT_EQ("h\xC3\xA9 \xF0\x9F\x98\x80", ReadBytes(PathOf("utf8")));

    // Both flags: the locale's encoding wins. Under "C" nothing beyond ASCII
    // converts, and that is reported instead of writing something else.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "C");
    EXPECT_FALSE(YDKWriteTextFile(Wide(PathOf("local")).c_str(), text, true, true));
    // The conversion has to fail before a file is created, since not even an empty one may remain.
    EXPECT_FALSE(fs::exists(PathOf("local")));
    EXPECT_TRUE(YDKWriteTextFile(Wide(PathOf("local")).c_str(), YDKString(L"plain"), true, true));
    EXPECT_EQ("plain", ReadBytes(PathOf("local")));
    // The saved name is a copy, because the pointer setlocale returned may no longer hold it after
    // later calls.
    std::setlocale(LC_CTYPE, saved.c_str());

    // Empty text: only the mark, or nothing.
    ASSERT_TRUE(YDKWriteTextFile(Wide(PathOf("empty16")).c_str(), YDKString(), false, false));
    EXPECT_EQ("\xFF\xFE", ReadBytes(PathOf("empty16")));
    ASSERT_TRUE(YDKWriteTextFile(Wide(PathOf("empty8")).c_str(), YDKString(), true, false));
    EXPECT_EQ("", ReadBytes(PathOf("empty8")));

    // What was written reads back the same.
    YDKString back;
    bool noMark = true;
    ASSERT_TRUE(YDKReadTextFile(Wide(PathOf("utf16")).c_str(), back, &noMark));
    EXPECT_TRUE(back == text);
    EXPECT_FALSE(noMark);
}

TEST_F(KitTextFileTest, ReplacesTheFileWhole)
{
    const std::string target = PathOf("target");
    WriteBytes("target", "old");
    ::chmod(target.c_str(), 0640);
    // The link's target is relative, so it is looked up in the folder of the link.
    fs::create_symlink("target", m_folder / "link");

    // Writing through the link must replace the file behind it. Renaming a new file over the given
    // path would turn the link itself into a plain file.
    ASSERT_TRUE(YDKWriteTextFile(Wide(PathOf("link")).c_str(), YDKString(L"new"), true, false));
    EXPECT_TRUE(fs::is_symlink(m_folder / "link"));
    EXPECT_EQ("new", ReadBytes(target));
    struct stat info;
    ASSERT_EQ(0, ::stat(target.c_str(), &info));
    // The mask drops the file type bits. The replacement is a new file, so the old mode has to be
    // carried over to it.
    EXPECT_EQ(0640u, info.st_mode & 07777);
    std::vector<std::string> names = Entries();
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"link", "target"}), names);

    // A folder that does not exist: nothing is written.
    EXPECT_FALSE(YDKWriteTextFile(Wide(PathOf("none/file")).c_str(), YDKString(L"x"), true, false));
    // The path names an existing folder, which cannot be replaced by a file.
    EXPECT_FALSE(YDKWriteTextFile(Wide(m_folder.string()).c_str(), YDKString(L"x"), true, false));

    // A folder nobody may write: the old file stays whole.
    if (::geteuid() != 0)
    {
        ::chmod(m_folder.c_str(), 0500);
        // Mode 0500 forbids new entries in the folder, so the write cannot begin. The superuser is
        // not bound by modes, hence the check around this part.
        EXPECT_FALSE(YDKWriteTextFile(Wide(target).c_str(), YDKString(L"lost"), true, false));
        ::chmod(m_folder.c_str(), 0700);
        EXPECT_EQ("new", ReadBytes(target));
    }
}
} // namespace

namespace
{
// Begin opens a temporary beside the target and fills in the structure. The caller writes to its
// descriptor and ends with either Abandon or Commit, and until Commit the target keeps its old
// content.
TEST_F(KitTextFileTest, AnAtomicFileReplacesTheTargetOnlyWhenCommitted)
{
    const std::string target = PathOf("lesson");
    WriteBytes("lesson", "old");
    ::chmod(target.c_str(), 0640);

    YDKAtomicFile file;
    ASSERT_TRUE(YDKBeginAtomicFile(Wide(target).c_str(), file));
    EXPECT_EQ(target, file.target);
    // For a process with id 1234 the name starts with ".lesson.1234.", so the temporary shows
    // which file and which process it belongs to.
    const std::string prefix = (m_folder / (".lesson." + std::to_string(::getpid()) + ".")).string();
    EXPECT_EQ(prefix, file.temporary.substr(0, prefix.size()));
    EXPECT_EQ(".tmp", file.temporary.substr(file.temporary.size() - 4));
    ASSERT_EQ(3, ::write(file.fd, "new", 3));
    YDKAbandonAtomicFile(file);
    EXPECT_EQ("old", ReadBytes(target));
    EXPECT_EQ(1u, Entries().size()) << "the abandoned file is gone";

    // The structure can be used for a new start after the abandoned one.
    ASSERT_TRUE(YDKBeginAtomicFile(Wide(target).c_str(), file));
    struct stat info;
    ASSERT_EQ(0, ::stat(file.temporary.c_str(), &info));
    EXPECT_EQ(0640u, info.st_mode & 07777) << "the old file's mode from the start";
    ASSERT_EQ(3, ::write(file.fd, "new", 3));
    ASSERT_TRUE(YDKCommitAtomicFile(file));
    EXPECT_EQ("new", ReadBytes(target));
    EXPECT_EQ(1u, Entries().size());
    // A commit uses the structure up, so a second one fails instead of touching the target again.
    EXPECT_FALSE(YDKCommitAtomicFile(file)) << "once only";
}
} // namespace

namespace
{
// What a save killed half way leaves: removed once its process is gone,
// whether the lesson is named or its whole folder.
TEST_F(KitTextFileTest, TemporariesOfEndedProcessesAreRemoved)
{
    // Above the kernel's limit of process ids, so no process has it.
    const std::string dead = std::to_string(4194304 + 7);
    // The parent process stands for one that is still running, so its temporary must survive.
    const std::string alive = std::to_string(::getppid());
    const std::string random = ".0123456789abcdef.tmp";
    const auto write = [this](const std::string& name, const char* bytes) { WriteBytes(name.c_str(), bytes); };
    write("a.ink", "lesson");
    write(".a.ink." + dead + random, "stale");
    write(".a.ink." + alive + random, "being written");
    write(".b.ink." + dead + random, "stale too");
    // Contains "a.ink" but belongs to x.a.ink, so the name has to match from the leading dot on.
    write(".x.a.ink." + dead + random, "another file's");
    // The process has ended, but the part before ".tmp" lacks the 16 hex digits of the others, so
    // the file stays in both runs.
    write(".a.ink." + dead + ".short.tmp", "not one of ours");

    // Compared as sets: how the names sort depends on the two ids' digits.
    using Names = std::set<std::string>;
    const auto entries = [this] {
        const std::vector<std::string> names = Entries();
        return Names(names.begin(), names.end());
    };
    // Given a file, it removes that file's own leftovers: one of the six entries goes and five
    // stay.
    YDKRemoveStaleTemporaries(Wide(PathOf("a.ink")).c_str());
    EXPECT_EQ((Names{".a.ink." + alive + random, ".a.ink." + dead + ".short.tmp", ".b.ink." + dead + random,
                     ".x.a.ink." + dead + random, "a.ink"}),
              entries());

    // Given the folder, it clears leftovers of any file in it, so those of b.ink and x.a.ink go
    // too. The running process's temporary, the ill-formed name and the lesson remain.
    YDKRemoveStaleTemporaries(Wide(m_folder.string()).c_str());
    EXPECT_EQ((Names{".a.ink." + alive + random, ".a.ink." + dead + ".short.tmp", "a.ink"}), entries());
}
} // namespace

