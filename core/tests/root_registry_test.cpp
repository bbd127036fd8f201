// The root registry: interface registrations and the ordering, adding and
// removal of modules.
#include <gtest/gtest.h>

#include <map>

#include "FakeModule.h"
#include "YOSLoaderImpl.h"
#include "YOSRootImpl.h"
#include "YorelTestSupport.h"

namespace
{
using yoreltest::FakeModule;
using yoreltest::LetterId;

std::vector<std::string> NamesIn(YOSList* list)
{
    std::vector<std::string> names;
    YOSEnumeration* enumeration = nullptr;
    list->CreateEnumeration(&enumeration);
    while (enumeration->HasMore())
    {
        // The element is not released here. AModuleIsAddedOnce counts references after calling
        // this function and finds none added by GetNext.
        YOSInterface* element = nullptr;
        enumeration->GetNext(&element);
        // The cast is unchecked, so the list may hold nothing but FakeModule objects. They are
        // added as YOSModule pointers, and the casts go back through the same type.
        names.push_back(static_cast<FakeModule*>(static_cast<YOSModule*>(element))->Name());
    }
    enumeration->Release();
    return names;
}

// The list from GetModules belongs to the caller and must be released. The names come in the order
// in which the root took the modules.
std::vector<std::string> RootModules(YOSRoot* root)
{
    YOSList* modules = nullptr;
    EXPECT_TRUE(root->GetModules(&modules, 1));
    std::vector<std::string> names = NamesIn(modules);
    modules->Release();
    return names;
}

// A list of new fake modules; the list holds the only references.
YOSList* ModuleList(const std::vector<FakeModule::Spec>& specs, std::vector<std::string>* journal, YOSRoot* root)
{
    YOSList* list = new YOSListImpl();
    for (const FakeModule::Spec& spec : specs)
    {
        FakeModule* module = new FakeModule(spec, journal, root);
        list->AddTail(static_cast<YOSModule*>(module));
        module->Release();
    }
    return list;
}

// The content does not matter; the tests need just an object with a reference count. It starts
// with one reference, which the caller has to release.
YOSInterface* NewService()
{
    const uint32_t marker = 7;
    return static_cast<YOSData*>(new YOSDataImpl(&marker, sizeof(marker), 0));
}
} // namespace

TEST(RootRegistry, SpineObjectsKeepTheInterfaceContract)
{
    YOSRoot* root = new YOSRootImpl(2);
    YOSLoader* loader = new YOSLoaderImpl();
    yoreltest::ExpectInterfaceContract(root, {IID_YOSRoot});
    yoreltest::ExpectInterfaceContract(loader, {IID_YOSLoader});
    // A non-null start value lets the check below tell a failed query that clears the pointer from
    // one that leaves it untouched.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_FALSE(loader->QueryInterface(IID_YOSRoot, &out)) << "ids are per class, not per library";
    EXPECT_EQ(out, nullptr);
    // A result of 0 shows that the contract check left no reference behind.
    EXPECT_EQ(root->Release(), 0);
    EXPECT_EQ(loader->Release(), 0);
}

TEST(RootRegistry, FirstRegistrationStaysAndTheMapHoldsAReference)
{
    YOSRoot* root = new YOSRootImpl(1);
    EXPECT_EQ(root->GetFlags(), 1);
    const YOSIID id = LetterId('S');

    void* out = reinterpret_cast<void*>(1);
    EXPECT_FALSE(root->GetInterface(id, &out));
    EXPECT_EQ(out, nullptr);

    YOSInterface* first = NewService();
    YOSInterface* second = NewService();
    EXPECT_TRUE(root->RegisterInterface(id, first));
    EXPECT_FALSE(root->RegisterInterface(id, second));
    EXPECT_FALSE(root->RegisterInterface(LetterId('T'), nullptr));
    // Retain returns the new count, so 2 means that one reference, the test's own, existed before
    // the call.
    EXPECT_EQ(second->Retain(), 2) << "a refused registration keeps no reference";
    second->Release();

    ASSERT_TRUE(root->GetInterface(id, &out));
    EXPECT_EQ(out, first);
    // GetInterface handed out a reference of its own. With the test's and the map's that makes
    // three, and giving one back leaves 2.
    EXPECT_EQ(first->Release(), 2) << "ours and the map's remain";

    EXPECT_TRUE(root->UnregisterInterface(id));
    EXPECT_FALSE(root->UnregisterInterface(id));
    EXPECT_FALSE(root->GetInterface(id, &out));
    EXPECT_EQ(first->Retain(), 2) << "unregistering dropped the map's reference: only ours is left";
    first->Release();

    // Whatever is still registered is released with the root.
    EXPECT_TRUE(root->RegisterInterface(id, first));
    root->Release();
    // Releasing the root also dropped the reference held by its map, so this last one brings the
    // count to 0.
    EXPECT_EQ(first->Release(), 0);
    second->Release();
}

struct OrderCase
{
    const char* title;
    // A Spec gives the name, the required ids, the optional ids and the provided ids, one letter
    // for each id. Two optional flags follow: whether initialisation succeeds and whether shutdown
    // succeeds.
    std::vector<FakeModule::Spec> modules;
    std::string registered; // ids the core registered before the modules came
    // The exact sequence of calls expected, including an initialisation that fails. A module
    // refused for a missing requirement leaves no entry.
    std::vector<std::string> journal;
    std::vector<std::string> refused;
};

TEST(RootRegistry, AddModulesOrdersByRequiredAndOptionalIds)
{
    // In the chain case C needs B and B needs A, so the given order C, B, A becomes A, B, C. An
    // optional id affects the order but is no condition: A names Y as optional, its provider B
    // lacks Q and is refused, and A is still initialised.
    const OrderCase cases[] = {
        {"a required provider goes first", {{"M2", "X", "", "Y"}, {"M1", "", "", "X"}}, "", {"init M1", "init M2"}, {}},
        {"an optional provider goes first", {{"M3", "", "Y", "Z"}, {"M4", "", "", "Y"}}, "", {"init M4", "init M3"}, {}},
        {"mutual optional ids keep the given order",
         {{"M3", "", "Z", "Y"}, {"M4", "", "Y", "Z"}},
         "",
         {"init M3", "init M4"},
         {}},
        {"a chain is unwound",
         {{"C", "B", "", "C"}, {"B", "A", "", "B"}, {"A", "", "", "A"}},
         "",
         {"init A", "init B", "init C"},
         {}},
        {"an earlier module of the pass satisfies a later one",
         {{"A", "", "", "X"}, {"B", "X", "", ""}},
         "",
         {"init A", "init B"},
         {}},
        {"an id the core registered satisfies a requirement", {{"A", "R", "", ""}}, "R", {"init A"}, {}},
        {"a missing requirement is refused without initialisation",
         {{"A", "Q", "", ""}, {"B", "", "", ""}},
         "",
         {"init B"},
         {"A"}},
        {"an optional provider that cannot come does not hold a module back",
         {{"A", "", "Y", ""}, {"B", "Q", "", "Y"}},
         "",
         {"init A"},
         {"B"}},
        {"a failed initialisation is refused", {{"A", "", "", "", false}}, "", {"init A"}, {"A"}},
    };
    for (const OrderCase& c : cases)
    {
        SCOPED_TRACE(c.title);
        YOSRoot* root = new YOSRootImpl(2);
        YOSInterface* service = NewService();
        for (char letter : c.registered)
            root->RegisterInterface(LetterId(letter), service);
        // The map keeps its own references to the service. When no ids are registered, this
        // release destroys it.
        service->Release();

        std::vector<std::string> journal;
        YOSList* list = ModuleList(c.modules, &journal, root);
        // The result is 1 when the whole list was taken. One refused module makes it 0, although
        // the others are added all the same.
        EXPECT_EQ(root->AddModules(list, 1), c.refused.empty() ? 1 : 0);
        EXPECT_EQ(journal, c.journal);
        EXPECT_EQ(NamesIn(list), c.refused) << "the caller's list keeps exactly the refused modules";

        std::vector<std::string> added;
        // Cutting the five characters of "init " from an entry leaves the module name. Without the
        // refused ones, this gives the modules in order of initialisation, which is the order the
        // root must report, not that of the caller's list.
        for (const std::string& entry : c.journal)
            if (std::find(c.refused.begin(), c.refused.end(), entry.substr(5)) == c.refused.end())
                added.push_back(entry.substr(5));
        EXPECT_EQ(RootModules(root), added);
        list->Release();
        root->Release();
    }
}

TEST(RootRegistry, AModuleIsAddedOnce)
{
    YOSRoot* root = new YOSRootImpl(2);
    std::vector<std::string> journal;
    FakeModule* module = new FakeModule({"A", "", "", "A"}, &journal);
    YOSList* list = new YOSListImpl();
    list->AddTail(static_cast<YOSModule*>(module));
    list->AddTail(static_cast<YOSModule*>(module));

    // The first entry is initialised and taken. The second is the same object, so it is refused
    // without another initialisation and stays in the list, which makes the result 0.
    EXPECT_EQ(root->AddModules(list, 1), 0);
    EXPECT_EQ(journal, std::vector<std::string>({"init A"}));
    EXPECT_EQ(NamesIn(list), std::vector<std::string>({"A"}));
    EXPECT_FALSE(root->AddModule(module));
    EXPECT_EQ(module->Count(), 3) << "ours, the refused copy in the list, the root's";

    // The list and the root give up their references first, so the test's own is the last and its
    // release must return 0.
    list->Release();
    root->Release();
    EXPECT_EQ(module->Release(), 0);
}

TEST(RootRegistry, RemoveModulesShutsDownLastAddedFirst)
{
    YOSRoot* root = new YOSRootImpl(2);
    std::vector<std::string> journal;
    // M2 is set to initialise but to fail its shutdown, as its last flag is false. It stands in
    // the middle to show that the failure does not keep M1 from being shut down.
    YOSList* list =
        ModuleList({{"M1", "", "", ""}, {"M2", "", "", "", true, false}, {"M3", "", "", ""}}, &journal, root);
    ASSERT_TRUE(root->AddModules(list, 1));
    // Drops the three init entries, so that the journal compared below holds shutdowns alone.
    journal.clear();

    YOSList* modules = nullptr;
    root->GetModules(&modules, 1);
    // The list runs M1, M2, M3 and is worked through from the end. M3 and M1 leave both the list
    // and the root; M2 stays in both, hence the result 0.
    EXPECT_EQ(root->RemoveModules(modules, 1), 0);
    EXPECT_EQ(journal, std::vector<std::string>({"shutdown M3", "shutdown M2", "shutdown M1"}));
    EXPECT_EQ(NamesIn(modules), std::vector<std::string>({"M2"})) << "a module that did not shut down comes back";
    EXPECT_EQ(RootModules(root), std::vector<std::string>({"M2"})) << "and stays with the root";
    modules->Release();
    list->Release();
    root->Release();
}
