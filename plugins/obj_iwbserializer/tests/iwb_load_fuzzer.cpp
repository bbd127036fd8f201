// Bytes as an interchange file opened through the serializer on the object
// model, from an empty current folder: whatever the bytes, nothing is
// written outside the document's unpack folder, and that folder is gone
// once the document is.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "IwbFolderTree.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YOMIWBSerializerImpl.h"
#include "YOMObjectFactoryImpl.h"
#include "YOSBECTABectaConversionFactory.h"
#include "YOSCore.h"
#include "YOSIWBObjectFactory.h"
#include "YOSIWBTables.h"

namespace
{
// Both raw pointers hold a reference from StartLoadFuzz until StopLoadFuzz gives it back at exit,
// so one core and one serializer serve every input of the process.
YOSCore* g_pCore = nullptr;
YOMSerializer* g_pSerializer = nullptr;
std::string g_root;

// Ends the process through abort, so a broken rule counts as a crash of the input being run;
// unlike assert, it also works in builds with NDEBUG.
void Check(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "iwb_load_fuzzer: %s\n", what);
        std::abort();
    }
}

// Every file below the folder, relative to it.
void Files(const std::string& folder, const std::string& prefix, std::vector<std::string>* out)
{
    // With false, folders are walked but not listed, so an empty folder does not show up in the
    // result.
    iwbtest::ListTree(folder, prefix, out, false);
}

// Takes down in reverse order of the start: the serializer first, then the bound services, and the
// core last.
void StopLoadFuzz()
{
    g_pSerializer->Release();
    YDKReleaseCoreServices();
    g_pCore->Release();
}

void StartLoadFuzz()
{
    ::setenv("YOREL_APPLICATION_DIR", "/nonexistent", 1);
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp writes the chosen name over the X's in place, so the pattern has to be a writable
    // string.
    std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/iwb-load-fuzz-XXXXXX";
    Check(::mkdtemp(&pattern[0]) != nullptr, "no folder of its own");
    g_root = pattern;
    Check(::mkdir((g_root + "/run").c_str(), 0700) == 0 && ::mkdir((g_root + "/cwd").c_str(), 0700) == 0,
          "no runtime or current folder");
    ::setenv("XDG_RUNTIME_DIR", (g_root + "/run").c_str(), 1);
    // A relative path written during a load would land in this folder, which is checked after each
    // input.
    Check(::chdir((g_root + "/cwd").c_str()) == 0, "no current folder");
    g_pCore = CreateCore(2);
    YDKPtr<YOSRoot> root;
    root.Attach(g_pCore->GetRoot());
    Check(YDKBindCoreServices(root, nullptr), "no core services");
    YDKPtr<YOMObjectFactory> objects;
    objects.Attach(new YOMObjectFactoryImpl());
    YDKPtr<YOSIWBObjectFactory> interchange;
    interchange.Attach(new YOSIWBObjectFactory());
    YDKPtr<YOSBECTABectaConversionFactory> conversion;
    conversion.Attach(new YOSBECTABectaConversionFactory(interchange));
    g_pSerializer = new YOMIWBSerializerImpl(interchange, conversion, objects);
    FillColorTable();
    // Registered last, so the handler runs only once both globals are set.
    std::atexit(&StopLoadFuzz);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        StartLoadFuzz();
        return true;
    }();
    (void)ready;
    const std::string file = g_root + "/in.iwb";
    {
        // The block closes the stream, which flushes the bytes before Load opens the file; trunc
        // drops the tail of a longer earlier input.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    YDKPtr<YOSList> list;
    g_oObjectFactory->CreateList(&list);
    const uint32_t code = g_pSerializer->Load(list, YDKFromUTF8(file.c_str()).c_str(), nullptr, nullptr, 1);
    Check(code == YOM_SERIALIZER_OK || code == YOM_SERIALIZER_FAILED || code == YOM_SERIALIZER_INVALID_FORMAT,
          "a code no load answers");
    // The list starts empty, so success must leave exactly one entry and failure must not.
    Check((code == YOM_SERIALIZER_OK) == (list->GetCount() == 1), "the list and the code disagree");
    // While the document lives, what was written lies in its one folder.
    std::vector<std::string> files;
    Files(g_root, "", &files);
    std::string folder;
    for (const std::string& name : files)
    {
        if (name == "in.iwb")
            continue;
        const std::string prefix = "run/yorel-attachments/";
        Check(name.compare(0, prefix.size(), prefix) == 0, "a file outside the unpack folder");
        // For "run/yorel-attachments/a/images/x.png" this gives "run/yorel-attachments/a"; a file
        // lying directly in yorel-attachments has no further slash and counts as its own folder.
        const std::string own = name.substr(0, name.find('/', prefix.size()));
        Check(folder.empty() || folder == own, "more than one unpack folder");
        folder = own;
    }
    Check(code == YOM_SERIALIZER_OK || folder.empty(), "a failed load left files behind");
    // Drops the list's reference to the document, so the unpack folder has to be gone by the next
    // check.
    list->RemoveAll();
    files.clear();
    Files(g_root + "/run", "", &files);
    Check(files.empty(), "the unpack folder's files outlived its document");
    // Looks for empty folders, which Files leaves out; an absent yorel-attachments passes.
    if (DIR* attachments = ::opendir((g_root + "/run/yorel-attachments").c_str()))
    {
        int entries = 0;
        while (struct dirent* entry = ::readdir(attachments))
            entries += std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0 ? 1 : 0;
        ::closedir(attachments);
        Check(entries == 0, "the unpack folder outlived its document");
    }
    std::vector<std::string> folders;
    // The walk before the release already covered this folder; this one catches what the
    // document's teardown writes.
    Files(g_root + "/cwd", "", &folders);
    Check(folders.empty(), "a file in the current folder");
    return 0;
}
