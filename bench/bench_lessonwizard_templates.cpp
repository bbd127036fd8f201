// The wizard's listing of 50 template packages (each package opened, its
// description read with the string and image tables of its resource index,
// its preview and disabled pictures decoded), against opening the same 50
// zips and parsing their XML documents (the description, the resource index
// and its two languages, as the shipped packages hold them) with the core
// directly, in the same run. Goal: at most 2 times the plain parse.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "BenchContent.h"
#include "BenchRatio.h"
#include "BenchWizardTemplates.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKPlatform.h"
#include "YGSModuleImpl.h"
#include "YICTemplatePackage.h"

namespace
{
using namespace benchwizard;

constexpr int kTemplates = 50;

// What the wizard does for each package it lists.
bool ListTemplates(const std::vector<std::wstring>& paths)
{
    for (const std::wstring& path : paths)
    {
        YDKPtr<YICTemplateInfo> info;
        if (!YICLoadTemplatePackage(path.c_str(), &info) || info->previewImage.IsNull() ||
            info->disabledImage.IsNull() || info->GetTopicCount() != 2)
            return false;
    }
    return true;
}

bool ParseEntry(YOSZipFileIO* zip, const wchar_t* entry)
{
    YDKPtr<YOSXMLDocument> document;
    YDKPtr<YOSXMLElement> root;
    const bool parsed = zip->OpenEntry(entry) && g_oXMLFactory->CreateDocument(&document) && document->Load(zip) &&
                        document->GetDocumentElement(&root);
    zip->CloseEntry();
    return parsed;
}

// The same packages opened and their XML documents parsed, nothing more.
bool ParseTemplates(const std::vector<std::wstring>& paths)
{
    for (const std::wstring& path : paths)
    {
        YDKPtr<YOSZipFileIO> zip;
        bool parsed = g_oIOFactory->CreateZipFileIO(&zip) && zip->Open(path.c_str(), YOS_IO_READ);
        for (const wchar_t* document : kDocuments)
            parsed = parsed && ParseEntry(zip, document);
        zip->Close();
        if (!parsed)
            return false;
    }
    return true;
}

void BM_ListingFiftyTemplates(benchmark::State& state)
{
    benchcontent::BenchInstallation installation("templates");
    if (!installation.IsReady())
    {
        state.SkipWithError("no installation");
        return;
    }
    YGSModuleImpl* graphics = new YGSModuleImpl(installation.Root());
    const bool drawing = graphics->Initialize() && LoadImageTableFacility();
    const std::string folder = std::getenv("YOREL_APPLICATION_DIR");
    std::vector<std::wstring> paths;
    for (int i = 0; drawing && i < kTemplates; ++i)
    {
        paths.push_back(YDKFromUTF8((folder + "/template" + std::to_string(i) + ".ywt").c_str()));
        if (!WritePackage(paths.back(), i, Picture(uint32_t(i)), Picture(uint32_t(i) + 128)))
            paths.clear();
    }
    if (paths.size() != size_t(kTemplates))
        state.SkipWithError("no packages");
    else
        RunRatio(
            state, [&] { return ListTemplates(paths); }, [&] { return ParseTemplates(paths); });
    UnloadImageTableFacility();
    graphics->Shutdown();
    graphics->Release();
}
} // namespace

BENCHMARK(BM_ListingFiftyTemplates)->Unit(benchmark::kMillisecond)->Iterations(30);

BENCHMARK_MAIN();
