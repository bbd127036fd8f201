// A report package's descriptor ("report.xml") from outside, parsed as the
// core parses it and read into the listed reports under every mask the
// gradebook uses, with and without a string table. Nothing may crash or
// leak; every listed report has its texts and a subject and data bit.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YOSCore.h"
#include "YOSIO.h"
#include "YOSResource.h"
#include "YOSXML.h"
#include "YSAReportPackages.h"
#include "YorelCounted.h"

namespace
{
// Answers a key that begins with 'S' with the key itself and any other key with null, so one run
// meets both texts that are found and texts that are missing.
class Strings final : public yoreldouble::Counted<YOSStringTable, YOSResourceProperty>
{
public:
    YOSBOOL GetPropertyName(YOSString** out) override { return g_oObjectFactory->CreateString(L"STRINGTABLE", out); }
    const wchar_t* GetString(const wchar_t* key) override
    {
        return key != nullptr && key[0] == L'S' ? key : nullptr;
    }
};

// Holds the core and its bound services for the whole run. Built at the first input and kept, so
// later inputs pay only for their own parse.
struct DescriptorFuzz
{
    DescriptorFuzz()
    {
        core = CreateCore(2);
        root = core->GetRoot();
        if (!YDKBindCoreServices(root, nullptr))
            std::abort();
        strings.Attach(new Strings());
    }
    // Undoes the constructor in reverse: the string table and the bound services go before the
    // root and core they were made from.
    static void TakeDown(DescriptorFuzz* fuzz)
    {
        fuzz->strings = nullptr;
        YDKReleaseCoreServices();
        fuzz->root->Release();
        fuzz->core->Release();
        delete fuzz;
    }
    YOSCore* core = nullptr;
    YOSRoot* root = nullptr;
    YDKPtr<YOSStringTable> strings;
};

DescriptorFuzz* g_pFuzz = nullptr;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (g_pFuzz == nullptr)
    {
        g_pFuzz = new DescriptorFuzz();
        // The handler captures nothing, because atexit takes a plain function pointer; it reads
        // the global when it runs.
        std::atexit([] { DescriptorFuzz::TakeDown(g_pFuzz); });
    }
    if (size > YSA_REPORT_MAX_DESCRIPTOR)
        return 0;
    YDKPtr<YOSIO> memory;
    YDKPtr<YOSXMLDocument> document;
    YDKPtr<YOSXMLElement> root;
    uint32_t written = 0;
    // Each step runs only if the one before it succeeded. An empty input skips the write, and the
    // position goes back to 0 so that Load reads from the first byte.
    if (!g_oIOFactory->CreateMemoryIO(&memory) || !memory->Open(nullptr, 7) ||
        (size > 0 && !memory->Write(data, 1, static_cast<uint32_t>(size), &written)) || !memory->SetPosition(0) ||
        !g_oXMLFactory->CreateDocument(&document) || !document->Load(memory) ||
        !document->GetDocumentElement(&root) || root.IsNull())
        return 0;
    for (const uint32_t mask : {0x210u, 0x610u, 0x120u, 0x520u, 0x7F0u})
        for (YOSStringTable* table : {static_cast<YOSStringTable*>(nullptr), g_pFuzz->strings.Get()})
            for (const YSA_REPORT_INFO& report : YSAReadReportDescriptor(root, table, mask, L"/reports/fuzz"))
            {
                // A type of 0x210 under mask 0x610 gives subject 0x10 and listed 0x200, and both
                // meet the mask. Under 0x120 neither would, and the run would abort.
                const uint32_t subject = report.objectType & 0xF0;
                const uint32_t listed = report.objectType & 0xF00;
                if (report.name.empty() || report.description.empty() || (subject & mask) == 0 ||
                    (listed & mask) == 0 || report.path != L"/reports/fuzz")
                    std::abort();
            }
    return 0;
}
