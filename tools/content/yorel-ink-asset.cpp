// yorel-ink-asset: turns a PNG picture into the lesson a content asset
// holds: one page the size of the picture whose layer holds the picture at
// (0, 0), or a group of N of them, and optionally its 64 x 64 thumbnail.
//
// Usage: yorel-ink-asset in.png out.ink [--group N] [--thumb out.png]
// Loads the object model and the graphics plug-in through the core's loader
// from the installation (YOREL_APPLICATION_DIR); needs no display. Exit 0,
// else 1 with one line on standard error (2 for a wrong command line).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "ContentToolCore.h"
#include "YDKImage.h"
#include "YDKPlatform.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMObjectModel.h"

namespace
{
constexpr float kThumbnailSide = 64;
constexpr long kMaxGroup = 64;

struct Options
{
    std::string input;
    std::string output;
    std::string thumbnail;
    long group = 0;
};

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--group" && i + 1 < argc)
        {
            char* end = nullptr;
            options.group = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || options.group < 1 || options.group > kMaxGroup)
                return false;
        }
        else if (argument == "--thumb" && i + 1 < argc)
            options.thumbnail = argv[++i];
        else if (options.input.empty())
            options.input = argument;
        else if (options.output.empty())
            options.output = argument;
        else
            return false;
    }
    return !options.input.empty() && !options.output.empty();
}

YDKPtr<YOSList> NewList()
{
    YDKPtr<YOSList> list;
    g_oObjectFactory->CreateList(&list);
    return list;
}

// The lesson; an empty text when it was written, else why not.
std::string WriteLesson(const Options& options, YOMObjectFactory* objects, YOMSerializerManager* serializers)
{
    std::ifstream in(options.input, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof())
        return "cannot read " + options.input;
    YDKPtr<YGSBitmapImage> picture;
    if (bytes.empty() || !YDKDecodeImage(bytes.data(), bytes.size(), L"image/png", &picture) || picture.IsNull())
        return options.input + " is no PNG picture";
    const float width = float(picture->GetWidth());
    const float height = float(picture->GetHeight());

    YDKPtr<YOSList> children = NewList();
    const long count = options.group > 0 ? options.group : 1;
    for (long i = 0; i < count; ++i)
    {
        YDKPtr<YOMObject> image;
        if (!objects->CreateImageAt(nullptr, 0, 0, picture.Get(), &image) || image.IsNull())
            return "the picture makes no image object";
        children->AddTail(image.Get());
    }
    YDKPtr<YOSList> layerChildren = children;
    if (options.group > 0)
    {
        YDKPtr<YOMObject> group;
        if (!objects->CreateContainer(nullptr, children.Get(), &group) || group.IsNull())
            return "the pictures make no group";
        layerChildren = NewList();
        layerChildren->AddTail(group.Get());
    }
    YDKPtr<YOMObject> layer;
    if (!objects->CreateLayer(nullptr, layerChildren.Get(), &layer) || layer.IsNull())
        return "no layer";
    YDKPtr<YOSList> layers = NewList();
    layers->AddTail(layer.Get());
    YDKPtr<YOMPage> page;
    if (!objects->CreatePage(nullptr, width, height, 0xFFFFFFFFu, layers.Get(), &page) || page.IsNull())
        return "no page";
    const std::string failure = contenttool::SaveLesson(objects, serializers, page, width, height, options.output);
    if (!failure.empty())
        return failure;

    if (!options.thumbnail.empty())
    {
        YDKPtr<YGSBitmapImage> thumbnail;
        if (!YDKScaleImageToFit(picture.Get(), kThumbnailSide, kThumbnailSide, &thumbnail) || thumbnail.IsNull() ||
            !YDKSaveImageToFile(thumbnail.Get(), YDKFromUTF8(options.thumbnail.c_str()).c_str()))
            return "cannot write the thumbnail " + options.thumbnail;
    }
    return std::string();
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options))
    {
        std::fprintf(stderr, "usage: yorel-ink-asset in.png out.ink [--group N] [--thumb out.png]\n");
        return 2;
    }
    const YOSIID wanted[] = {IID_YOMSerializerManager, IID_YOMObjectFactory, IID_YGSGraphicsFactory};
    return contenttool::RunTool("yorel-ink-asset", wanted, [&](YOSRoot* root) {
        YDKPtr<YOMObjectFactory> objects;
        YDKPtr<YOMSerializerManager> serializers;
        if (!root->GetInterface(&objects) || !root->GetInterface(&serializers))
            return std::string("the installation has no object model");
        return WriteLesson(options, objects.Get(), serializers.Get());
    });
}
