// yorel-gallery-pack: makes a gallery content pack of pictures, the way a
// teacher's gallery would export it: each picture becomes an item of the
// gallery store (a picture item, or a background item whose page shows it
// as its background) in one folder below the gallery folder, and the store
// exports that folder.
//
// Usage: yorel-gallery-pack LIST PICTURES FOLDER out.ycf
//   LIST      lines "picture|background drawing Name|keyword;keyword"
//             ("#" starts a comment line)
//   PICTURES  the folder of the drawings as drawing.png
//   FOLDER    the folder's name below the gallery folder
// Loads the object model and the graphics plug-in through the core's loader
// from the installation (YOREL_APPLICATION_DIR) and keeps its store in
// HOME, which should be a folder of its own; needs no display. Exit 0, else
// 1 with one line on standard error (2 for a wrong command line).
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ContentToolCore.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YOSCore.h"
#include "YSAGalleryDocuments.h"
#include "YSAGalleryManager.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMObjectModel.h"

namespace
{
struct PackLine
{
    bool background = false;
    std::string drawing;
    std::wstring name;
    YSAStringSet keywords;
};

bool ReadList(const std::string& path, std::vector<PackLine>& lines, std::string& failure)
{
    std::ifstream in(path);
    if (!in)
    {
        failure = "cannot read " + path;
        return false;
    }
    std::string text;
    for (int number = 1; std::getline(in, text); ++number)
    {
        if (text.empty() || text[0] == '#')
            continue;
        const size_t first = text.find(' ');
        const size_t second = first == std::string::npos ? first : text.find(' ', first + 1);
        const size_t bar = second == std::string::npos ? second : text.find('|', second + 1);
        PackLine line;
        const std::string kind = text.substr(0, first);
        if (bar == std::string::npos || (kind != "picture" && kind != "background"))
        {
            failure = path + ":" + std::to_string(number) + ": not \"kind drawing Name|keywords\"";
            return false;
        }
        line.background = kind == "background";
        line.drawing = text.substr(first + 1, second - first - 1);
        line.name = YDKFromUTF8(text.substr(second + 1, bar - second - 1).c_str());
        YSAStringSet keywords;
        const std::string words = text.substr(bar + 1);
        for (size_t start = 0; start < words.size();)
        {
            size_t end = words.find(';', start);
            if (end == std::string::npos)
                end = words.size();
            if (end > start)
                line.keywords.insert(YDKFromUTF8(words.substr(start, end - start).c_str()));
            start = end + 1;
        }
        lines.push_back(std::move(line));
    }
    return true;
}

// The picture as an image object; a background: a page of the picture's
// size that shows it as its background.
YDKPtr<YOMObject> ObjectOf(const PackLine& line, const std::string& pictures, YOMObjectFactory* objects)
{
    YDKPtr<YOMObject> image;
    const std::wstring path = YDKFromUTF8((pictures + "/" + line.drawing + ".png").c_str());
    if (!CreateObjectFromFile(path.c_str(), YSA_IMAGE_KEEP_SIZE, &image) || image.IsNull() || !line.background)
        return image;
    float left = 0, top = 0, right = 0, bottom = 0;
    YDKPtr<YOMObject> layer;
    YDKPtr<YOSList> layers;
    YDKPtr<YOMPage> page;
    if (!image->GetBounds(&left, &top, &right, &bottom, nullptr) || !objects->CreateLayer(nullptr, nullptr, &layer) ||
        !g_oObjectFactory->CreateList(&layers))
        return YDKPtr<YOMObject>();
    layers->AddTail(layer);
    if (!objects->CreatePage(nullptr, right - left, bottom - top, 0xFFFFFFFFu, layers, &page) || page.IsNull() ||
        !page->SetBackground(image, YOM_BACKGROUND_STRETCH))
        return YDKPtr<YOMObject>();
    return YDKPtr<YOMObject>(page.Get());
}

std::string MakePack(const std::vector<PackLine>& lines, const std::string& pictures, const std::wstring& folder,
                     const std::wstring& pack, YOMObjectFactory* objects)
{
    g_pGalleryManager = new YSAGalleryManager();
    g_pGalleryManager->AddTopFolders();
    const std::wstring path = g_pGalleryManager->GetGalleryFolderPath() + L"\\" + folder;
    g_pGalleryManager->_EnsureFolderPath(path);
    std::string failure;
    for (const PackLine& line : lines)
    {
        YDKPtr<YOMObject> object = ObjectOf(line, pictures, objects);
        YDKPtr<YSAGalleryItem> item;
        if (object.IsNull() || !YSASetMetadataText(object, L"NAME", line.name) ||
            !CreateItemFromObject(object, 0, path, nullptr, &item))
        {
            failure = "the drawing " + line.drawing + " makes no item";
            break;
        }
        item->SetKeywords(line.keywords);
        g_pGalleryManager->AddItem(item, true);
        if (!item->Save())
        {
            failure = "the item of " + line.drawing + " cannot be saved";
            break;
        }
    }
    if (failure.empty())
    {
        // The folder first, then its items as the store lists them.
        YSA_GALLERY_EXPORT* request = new YSA_GALLERY_EXPORT{pack, g_pGalleryManager->GetGalleryFolderPath(), {}};
        g_pGalleryManager->GetItems(path.c_str(), request->items, true, true, false);
        const size_t count = request->items.size();
        if (count != lines.size() + 1)
            failure = "the store holds " + std::to_string(count) + " items of the folder";
        else if (g_pGalleryManager->_ExportContentFiles(request) == 0)
            failure = "the pack cannot be written";
        else
            request = nullptr;
        delete request;
    }
    g_pGalleryManager->Release();
    g_pGalleryManager = nullptr;
    return failure;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf(stderr, "usage: yorel-gallery-pack LIST PICTURES FOLDER out.ycf\n");
        return 2;
    }
    std::vector<PackLine> lines;
    std::string failure;
    if (!ReadList(argv[1], lines, failure))
    {
        std::fprintf(stderr, "yorel-gallery-pack: %s\n", failure.c_str());
        return 1;
    }
    const YOSIID wanted[] = {IID_YOMSerializerManager, IID_YOMObjectFactory, IID_YGSGraphicsFactory};
    {
        contenttool::ToolCore core(wanted, L"app_gallery.yrf");
        failure = core.Failure();
        YDKPtr<YOMObjectFactory> objects;
        if (failure.empty() && (!core.Root()->GetInterface(&objects) || objects.IsNull()))
            failure = "the installation has no object model";
        if (failure.empty())
            failure = MakePack(lines, argv[2], YDKFromUTF8(argv[3]), YDKFromUTF8(argv[4]), objects);
    }
    if (!failure.empty())
    {
        std::fprintf(stderr, "yorel-gallery-pack: %s\n", failure.c_str());
        return 1;
    }
    return 0;
}
