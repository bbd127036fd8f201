// The staged core library as a program uses it: loaded by name, CreateCore
// found under its plain name. Each flag value runs in a process of its own,
// because within one process the first call's flags stay.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "YOSCore.h"
#include "YOSEncryption.h"
#include "YOSEvents.h"
#include "YOSIO.h"
#include "YorelTestSupport.h"

namespace
{
// Loads the staged yorelsys.so with dlopen, takes CreateCore from it with dlsym and drives the
// core through its interfaces. The checks run in child processes that gtest's EXPECT_EXIT starts,
// so a check reports through its exit code and stderr. CheckCore walks one core from creation to
// last release, while DigestOfAbc follows the path to the separate crypto library. What is mapped
// or created in a child does not reach the next check.
const YOSIID kRegistered[] = {
    IID_YOSIOFactory,        IID_YOSSystem,          IID_YOSXMLFactory,          IID_YOSJSONFactory,
    IID_YOSObjectFactory,    IID_YOSEventFactory,    IID_YOSThreadFactory,       IID_YOSServiceFactory,
    IID_YOSGeometryFactory,  IID_YOSResourceFactory, IID_YOSResourcePropertyManager, IID_YOSSocketFactory,
    IID_YOSMessageFactory,   IID_YOSDatabaseFactory, IID_YOSDatabaseManager,     IID_YOSEncryptionFactory,
    IID_YOSThreadManager,    IID_YOSServiceManager,  IID_YOSMessageBus,          IID_YOSApplicationManager,
    IID_YOSDebug,            IID_YOSLoader,
};

bool Answers(YOSRoot* root, const YOSIID& id)
{
    // Starts null, so a call that fails without touching it is not taken for an answer. Success
    // needs both a nonzero result and a pointer.
    void* object = nullptr;
    const bool found = root->GetInterface(id, &object) != 0 && object != nullptr;
    // A returned pointer carries a reference. It is dropped here, whatever the result was, so that
    // probing leaves the counts as they were.
    if (object != nullptr)
        static_cast<YOSInterface*>(object)->Release();
    return found;
}

// Everything a program relies on, checked in this process; answers what failed.
std::string CheckCore(int32_t flags)
{
    // Mismatches are collected rather than ending the check, so one run names them together. A
    // library that does not load or lacks CreateCore returns at once, since nothing after that
    // could run.
    std::ostringstream failures;
    const std::string path = yoreltest::StageDir() + "/yorelsys.so";
    // RTLD_NOW resolves the library's functions here, so an unresolved one fails the load with a
    // dlerror text instead of ending the process at a later call.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (library == nullptr)
        return std::string("dlopen: ") + ::dlerror();
    YOSCreateCoreFn create = reinterpret_cast<YOSCreateCoreFn>(::dlsym(library, "CreateCore"));
    if (create == nullptr)
        return "no CreateCore";

    YOSCore* core = create(flags);
    YOSRoot* root = core->GetRoot();
    if (root->GetFlags() != flags)
        failures << "flags " << root->GetFlags() << "; ";
    // The failure text gives the position in kRegistered: "service 5 missing" means
    // IID_YOSEventFactory.
    int index = 0;
    for (const YOSIID& id : kRegistered)
    {
        if (!Answers(root, id))
            failures << "service " << index << " missing; ";
        ++index;
    }
    for (const YOSIID& id : {IID_YOSThreadExchange, IID_YOSRoot, IID_YOSCore})
        if (Answers(root, id))
            failures << "answers an id it must not; ";

    YOSEventFactory* events = nullptr;
    root->GetInterface(&events);
    // A type the core does not know. The core's own types hold 0 to 6, so this one must get 7. It
    // is registered last in the condition below, after the numbers of known types were asked for.
    const YOSGUID moduleType = {0x5E1F0003, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    if (events->RegisterEventType(&YOS_EVENT_TYPE_MSGBUS) != 0 || events->RegisterEventType(&YOS_EVENT_TYPE_THREAD) != 1 ||
        events->RegisterEventType(&YOS_EVENT_TYPE_APPLICATION) != 5 ||
        events->RegisterEventType(&YOS_EVENT_TYPE_APPMANAGER) != 6 || events->RegisterEventType(&moduleType) != 7)
        failures << "event type numbers; ";
    events->Release();

    // Asks with the other flag value, 2 after 1 and 1 after 2, so the second call differs from the
    // first.
    YOSCore* again = create(flags == 1 ? 2 : 1);
    if (again != core)
        failures << "second call made another core; ";
    // Release answers the references left: two calls gave two, so the first release leaves 1 and
    // the second 0.
    if (again->Release() != 1)
        failures << "second call did not add one reference; ";
    if (core->Release() != 0)
        failures << "core outlived its last reference; ";
    // The root is still held here, so it can be asked after the core is gone.
    for (const YOSIID& id : kRegistered)
        if (Answers(root, id))
            failures << "a registration survived the core; ";
    // The root's code lies in the library, so its last release has to come before dlclose.
    if (root->Release() != 0)
        failures << "root outlived the program's reference; ";
    ::dlclose(library);
    return failures.str();
}

void RunCheckAndExit(int32_t flags)
{
    // Leaves by std::exit on both paths, because EXPECT_EXIT fails when its statement returns.
    const std::string failures = CheckCore(flags);
    if (!failures.empty())
    {
        std::fprintf(stderr, "%s\n", failures.c_str());
        std::exit(1);
    }
    std::exit(0);
}
} // namespace

// Whether a library whose name holds the text is mapped into this process.
bool Mapped(const std::string& name)
{
    // Read anew on each call, so the answer is for this moment. The text may stand anywhere in a
    // line, so "libbotan" also finds a file name with a version after it.
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(name) != std::string::npos)
            return true;
    return false;
}

// The SHA-256 digest of "abc" through the core of the library at the path,
// as text; what went wrong otherwise.
std::string DigestOfAbc(const std::string& path, bool* hashed)
{
    *hashed = false;
    // The handle stays open, so a caller can still look for mapped libraries afterwards. For a
    // path already loaded, dlopen gives the same library again.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    YOSCreateCoreFn create =
        library != nullptr ? reinterpret_cast<YOSCreateCoreFn>(::dlsym(library, "CreateCore")) : nullptr;
    if (create == nullptr)
        return "no core";
    YOSCore* core = create(2);
    YOSRoot* root = core->GetRoot();
    YOSEncryptionFactory* encryption = nullptr;
    root->GetInterface(&encryption);
    std::string result = "no hash stream";
    YOSIO* hash = nullptr;
    if (encryption != nullptr && encryption->CreateHash(L"SHA-256", &hash) && hash != nullptr)
    {
        uint32_t written = 0, read = 0;
        // SHA-256 has 32 bytes, which makes 64 hex digits, and one more element keeps the text
        // terminated.
        wchar_t text[65] = {};
        hash->Write("abc", 1, 3, &written);
        *hashed = hash->Read(text, sizeof(wchar_t), 64, &read) != 0 && read == 64;
        // Hex digits are ASCII, so narrowing them loses nothing. A short read returns its part of
        // the text with hashed left false.
        result = std::string(text, text + read);
        hash->Release();
    }
    if (encryption != nullptr)
        encryption->Release();
    root->Release();
    core->Release();
    return result;
}

// Botan is mapped only once something hashes or encrypts, from the library
// beside the core's.
void HashThroughTheCryptoLibraryAndExit()
{
    // The baseline: if Botan were mapped already, finding it later would prove nothing about the
    // hash call.
    if (Mapped("libbotan") || Mapped("yorelcrypto"))
    {
        std::fputs("Botan mapped before the core\n", stderr);
        std::exit(1);
    }
    const std::string path = yoreltest::StageDir() + "/yorelsys.so";
    void* core = ::dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (core == nullptr || Mapped("libbotan"))
    {
        std::fputs("the core brought Botan\n", stderr);
        std::exit(1);
    }
    bool hashed = false;
    const std::string digest = DigestOfAbc(path, &hashed);
    // The digest is compared as upper-case text, and both the crypto library and Botan must be
    // mapped by now.
    if (!hashed || digest != "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD" ||
        !Mapped("yorelcrypto.so") || !Mapped("libbotan"))
    {
        std::fprintf(stderr, "digest %s\n", digest.c_str());
        std::exit(1);
    }
    std::exit(0);
}

// A core whose folder lacks the library answers no hash stream.
void HashWithoutTheCryptoLibraryAndExit(const std::string& folder)
{
    // Starts true, so the exit code 0 also shows that DigestOfAbc cleared it.
    bool hashed = true;
    const std::string result = DigestOfAbc(folder + "/yorelsys.so", &hashed);
    // "no core" fails here: the copied core must load and only the hash stream be absent.
    std::exit(!hashed && result == "no hash stream" ? 0 : 1);
}

TEST(CoreLibrary, EncryptionOpensItsLibraryOnFirstUse)
{
    EXPECT_EXIT(HashThroughTheCryptoLibraryAndExit(), testing::ExitedWithCode(0), "");
    const std::filesystem::path folder = std::filesystem::path(std::getenv("HOME")) / "core-alone";
    std::filesystem::create_directories(folder);
    // Copies the core without its crypto library. Overwriting keeps a copy from an earlier run
    // from being tested in place of the staged one.
    std::filesystem::copy_file(yoreltest::StageDir() + "/yorelsys.so", folder / "yorelsys.so",
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_EXIT(HashWithoutTheCryptoLibraryAndExit(folder.string()), testing::ExitedWithCode(0), "");
}

TEST(CoreLibrary, CreateCoreForABusClient)
{
    EXPECT_EXIT(RunCheckAndExit(2), testing::ExitedWithCode(0), "");
}

TEST(CoreLibrary, CreateCoreForTheBusHost)
{
    EXPECT_EXIT(RunCheckAndExit(1), testing::ExitedWithCode(0), "");
}
