// Any bytes as a lesson file, read by the whole reader (zip stream, names,
// sizes, XML, points; images reach a codec that refuses them). Nothing may crash,
// leak or read out of bounds; a file that loads hands out one document.
// The zip stream opens paths only: each input goes to a file first.
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YOMInkSerializer.h"
#include "YOSCore.h"

namespace
{
// No graphics plug-in here: an image entry is read, then refused.
class RefusingCodec final : public yomink::ImageCodec
{
public:
    bool Encode(YGSImage*, std::string&) override { return false; }
    bool Decode(const std::string&, YGSImage** out) override
    {
        *out = nullptr;
        return false;
    }
};

char g_folder[] = "/tmp/yorel-inkfuzz-XXXXXX";
YOSCore* g_pCore = nullptr;
RefusingCodec* g_pCodec = nullptr;
YOMSerializer* g_pSerializer = nullptr;

int RemoveInkFuzzEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

void StopInkFuzz()
{
    g_pSerializer->Release();
    delete g_pCodec;
    YDKReleaseCoreServices();
    g_pCore->Release();
    ::nftw(g_folder, RemoveInkFuzzEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void StartInkFuzz()
{
    if (::mkdtemp(g_folder) == nullptr)
        std::abort();
    ::setenv("HOME", g_folder, 1);
    ::setenv("YOREL_APPLICATION_DIR", g_folder, 1);
    g_pCore = CreateCore(2);
    YDKPtr<YOSRoot> root;
    root.Attach(g_pCore->GetRoot());
    if (!YDKBindCoreServices(root, nullptr))
        std::abort();
    g_pCodec = new RefusingCodec();
    g_pSerializer = new YOMInkSerializer(g_pCodec);
    std::atexit(&StopInkFuzz);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (g_pCore == nullptr)
        StartInkFuzz();
    const std::string path = std::string(g_folder) + "/input.ink";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    YDKPtr<YOSList> list;
    g_oObjectFactory->CreateList(&list);
    const uint32_t code = g_pSerializer->Load(list, YDKFromUTF8(path.c_str()).c_str(), nullptr, nullptr, 1);
    if ((code == YOM_SERIALIZER_OK) != (list->GetCount() == 1))
        std::abort();
    return 0;
}
