// Making gallery items of 500 PNG pictures, each from its file to its
// content lesson, signature, 50 x 50 preview and descriptor, beside saving
// the same 500 picture objects as lessons through the ".ink" serializer and
// writing each picture again as a PNG, in the same run. Goal: the items
// take at most twice the reference. The object model and the graphics
// plug-in are the staged ones, in a scratch installation. BENCH_GALLERY_ITEMS
// sets fewer pictures for a quick run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "YDKFacilities.h"
#include "YDKImage.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YOSCore.h"
#include "YSAGalleryDocuments.h"
#include "YSAGalleryManager.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMObjectModel.h"

namespace
{
namespace fs = std::filesystem;

int PictureCount()
{
    const char* value = std::getenv("BENCH_GALLERY_ITEMS");
    return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : 500;
}

struct ItemsWorld
{
    ItemsWorld()
    {
        std::string pattern = "/tmp/yorel-bench-gallery-items-XXXXXX";
        if (::mkdtemp(&pattern[0]) == nullptr)
            return;
        scratch = pattern;
        fs::create_symlink(fs::path(YOREL_STAGE_DIR) / "system", scratch / "system");
        fs::create_symlink(fs::path(YOREL_STAGE_DIR) / "resources", scratch / "resources");
        fs::create_directories(scratch / "home");
        fs::create_directories(scratch / "pictures");
        fs::create_directories(scratch / "lessons");
        ::setenv("HOME", (scratch / "home").c_str(), 1);
        ::setenv("YOREL_APPLICATION_DIR", scratch.c_str(), 1);
        ::setenv("LANG", "en_US.UTF-8", 1);
        core = CreateCore(2);
        YOSRoot* root = core->GetRoot();
        ready = YDKBindCoreServices(root, L"app_gallery.yrf");
        root->Release();
        const YOSIID wanted[] = {IID_YOMSerializerManager, IID_YOMObjectFactory, IID_YGSGraphicsFactory};
        ready = ready && core->RunWithArguments(
                             YOS_CORE_RUN_SERVICES, [](void*, uint32_t, void*) -> uint32_t { return 0; }, nullptr,
                             wanted, 3) &&
                LoadImageTableFacility() && !YSAGetObjectFactory().IsNull();
        if (!ready)
            return;
        g_pGalleryManager = new YSAGalleryManager();
        g_pGalleryManager->AddTopFolders();
        gallery = g_pGalleryManager->GetGalleryStorageFolder();
        // Pictures of a photograph's size, each of its own colours.
        for (int i = 0; i < PictureCount() && ready; ++i)
        {
            const uint32_t width = 320, height = 240;
            std::vector<uint32_t> pixels(width * height);
            for (uint32_t y = 0; y < height; ++y)
                for (uint32_t x = 0; x < width; ++x)
                    pixels[y * width + x] = 0xFF000000u | ((x * 7 + i) & 0xFF) << 16 | ((y * 5 + i * 3) & 0xFF) << 8 |
                                            ((x ^ y ^ i) & 0xFF);
            YDKPtr<YGSBitmapImage> picture;
            const std::wstring path = (scratch / "pictures" / ("picture " + std::to_string(i) + ".png")).wstring();
            ready = g_oGraphicsFactory->CreateBitmapImageFromData(width, height, pixels.data(), &picture) &&
                    YDKSaveImageToFile(picture, path.c_str());
            files.push_back(path);
            YDKPtr<YOMObject> object;
            ready = ready && CreateObjectFromFile(path.c_str(), 0, &object);
            objects.push_back(object);
        }
    }
    ~ItemsWorld()
    {
        if (g_pGalleryManager != nullptr)
            g_pGalleryManager->Release();
        g_pGalleryManager = nullptr;
        objects.clear();
        UnloadImageTableFacility();
        g_oStringTable.Release();
        g_oResource.Release();
        if (core != nullptr)
        {
            core->Quit();
            YDKReleaseCoreServices();
            core->Release();
        }
        std::error_code ignored;
        if (!scratch.empty())
            fs::remove_all(scratch, ignored);
    }
    // What a turn wrote goes before the next: every turn writes new files.
    void Clear()
    {
        std::error_code ignored;
        for (const fs::path& folder : {fs::path(gallery), scratch / "lessons"})
            for (const fs::directory_entry& entry : fs::directory_iterator(folder, ignored))
                fs::remove(entry.path(), ignored);
    }
    // Ours: an item of each picture file, as an insert makes one.
    bool Items()
    {
        Clear();
        for (const std::wstring& file : files)
        {
            YDKPtr<YOMObject> object;
            YDKPtr<YSAGalleryItem> item;
            if (!CreateObjectFromFile(file.c_str(), 0, &object) ||
                !YSASetMetadataText(object, L"SOURCE_FILE", file) ||
                !CreateItemFromObject(object, 0, g_pGalleryManager->GetGalleryFolderPath(), nullptr, &item))
                return false;
        }
        return true;
    }
    // The reference: each object as a lesson, and its picture as a PNG.
    bool Lessons()
    {
        Clear();
        for (size_t i = 0; i < objects.size(); ++i)
        {
            const fs::path base = scratch / "lessons" / std::to_string(i);
            YDKPtr<YGSImage> picture;
            if (SaveObjectAsInk((base.wstring() + L".ink").c_str(), 0, objects[i]) != 0 ||
                !objects[i]->GetImage(&picture) || !YDKSaveImageToFile(picture, (base.wstring() + L".png").c_str()))
                return false;
        }
        return true;
    }

    fs::path scratch;
    YOSCore* core = nullptr;
    bool ready = false;
    std::wstring gallery;
    std::vector<std::wstring> files;
    std::vector<YDKPtr<YOMObject>> objects;
};

// Made on first use, taken down before the exit: the kit's and the
// plug-ins' globals go at exit.
ItemsWorld*& Holder()
{
    static ItemsWorld* world = nullptr;
    return world;
}

ItemsWorld& TheWorld()
{
    if (Holder() == nullptr)
        Holder() = new ItemsWorld();
    return *Holder();
}

void BM_ItemsFromPicturesAgainstLessonsAndPictures(benchmark::State& state)
{
    ItemsWorld& world = TheWorld();
    if (!world.ready)
    {
        state.SkipWithError("no world to make items in");
        return;
    }
    RunRatio(state, [&] { return world.Items(); }, [&] { return world.Lessons(); });
    state.counters["pictures"] = static_cast<double>(world.files.size());
    state.counters["goal_ratio"] = 2.0;
}
BENCHMARK(BM_ItemsFromPicturesAgainstLessonsAndPictures)->Iterations(3)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete Holder();
    return 0;
}
