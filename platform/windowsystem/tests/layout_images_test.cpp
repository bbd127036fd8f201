// The pictures of the staged archives, as the programs load them: every
// image a window table asks for (layouts, menus, toolbars) is in its
// archive's image table and decodes to a real picture, not a flat square;
// every other image of the tables and every PNG an archive holds decodes
// too, and none of a usable size is one flat colour.
#include <cstdint>
#include <set>
#include <vector>

#include "LayoutTestSupport.h"
#include "YDKWalk.h"
#include "YOSZipFileIOImpl.h"
#include "ygs/YGSGraphics.h"

namespace
{
using namespace yoreltest;

// A flat square, even with a frame and a transparent rim, has no more.
constexpr size_t kFewestColours = 4;

// The distinct colours of the picture's visible pixels.
size_t VisibleColours(YGSBitmapImage* image)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(image->GetWidth()) * image->GetHeight());
    if (pixels.empty() || !image->GetPixelData(pixels.data()))
        return 0;
    std::set<uint32_t> colours;
    for (uint32_t pixel : pixels)
        if ((pixel >> 24) != 0)
            colours.insert(pixel);
    return colours.size();
}

struct ArchivePictures
{
    std::set<std::wstring> asked;  // IMAGE attributes of the window table
    std::set<std::wstring> names;  // the image table's names
};

void CollectAsked(YOSXMLNode* node, std::set<std::wstring>& asked)
{
    for (const YDKPtr<YOSXMLNode>& child : ydkwalk::Children(node))
    {
        std::wstring image;
        if (YDKPtr<YOSXMLElement> element = ydkwalk::AsElement(child))
            if (ydkwalk::AttributeOf(element, L"IMAGE", &image))
                asked.insert(image);
        CollectAsked(child, asked);
    }
}

ArchivePictures PicturesOf(YOSResource* resource)
{
    ArchivePictures pictures;
    YDKPtr<YOSXMLDocument> document;
    if (!resource->GetDocument(&document) || document.IsNull())
        return pictures;
    for (const YDKPtr<YOSXMLNode>& top : ydkwalk::Children(document))
    {
        if (ydkwalk::TagOf(top) != L"RESOURCE")
            continue;
        for (const YDKPtr<YOSXMLNode>& part : ydkwalk::Children(top))
        {
            if (ydkwalk::TagOf(part) == L"WINDOWTABLE")
                CollectAsked(part, pictures.asked);
            if (ydkwalk::TagOf(part) != L"IMAGETABLE")
                continue;
            for (const YDKPtr<YOSXMLNode>& image : ydkwalk::Children(part))
            {
                std::wstring name;
                if (YDKPtr<YOSXMLElement> element = ydkwalk::AsElement(image))
                    if (ydkwalk::AttributeOf(element, L"NAME", &name))
                        pictures.names.insert(name);
            }
        }
    }
    return pictures;
}

std::vector<std::wstring> PngEntries(const std::string& path)
{
    std::vector<std::wstring> pngs;
    YDKPtr<YOSZipFileIO> zip;
    zip.Attach(new YOSZipFileIOImpl());
    YDKPtr<YOSArray> names;
    if (!zip->Open(Wide(path).c_str(), YOS_IO_READ) || !zip->GetEntryNames(&names) || names.IsNull())
        return pngs;
    for (const std::wstring& entry : ydkwalk::Texts(names))
        if (entry.size() > 4 && entry.compare(entry.size() - 4, 4, L".png") == 0)
            pngs.push_back(entry);
    zip->Close();
    return pngs;
}

TEST(LayoutImages, EveryPictureOfEveryStagedArchiveIsThereAndIsNoFlatSquare)
{
    const std::vector<std::string> archives = StagedArchives();
    ASSERT_FALSE(archives.empty());
    std::string problems;
    std::set<std::string> checked;
    size_t pngs = 0;
    for (const std::string& path : archives)
    {
        YDKPtr<YOSResource> resource;
        ASSERT_TRUE(g_oResourceFactory->OpenResource(Wide(path).c_str(), L"resource.xml", &resource)) << path;
        const std::string archive = path.substr(path.rfind('/') + 1);
        const ArchivePictures pictures = PicturesOf(resource);
        std::set<std::wstring> all = pictures.names;
        all.insert(pictures.asked.begin(), pictures.asked.end());
        for (const std::wstring& name : all)
        {
            const std::string where = archive + " " + YDKToUTF8(name.c_str());
            const bool asked = pictures.asked.count(name) != 0;
            YDKPtr<YGSBitmapImage> image = TableImage(resource, name.c_str());
            if (image.IsNull())
            {
                problems += where + (pictures.names.count(name) != 0 ? ": does not load\n" : ": not in the image table\n");
                continue;
            }
            if (asked)
                checked.insert(where);
            const size_t colours = VisibleColours(image);
            if (asked && colours < kFewestColours)
                problems += where + ": " + std::to_string(colours) + " colours, a flat square\n";
        }
        // Pictures taken by file name (the tray's) and the rest of the entries.
        for (const std::wstring& entry : PngEntries(path))
        {
            ++pngs;
            const std::string where = archive + " " + YDKToUTF8(entry.c_str());
            YDKPtr<YOSIO> stream;
            YDKPtr<YGSBitmapImage> image;
            if (!resource->OpenStream(entry.c_str(), &stream) || stream.IsNull() ||
                !g_oGraphicsFactory->LoadImage(stream, L"image/png", &image) || image.IsNull())
            {
                problems += where + ": does not decode\n";
                continue;
            }
            // Bars and separators a few pixels across may well be one colour.
            const size_t colours = VisibleColours(image);
            if (image->GetWidth() >= 16 && image->GetHeight() >= 16 && colours < kFewestColours)
                problems += where + ": " + std::to_string(colours) + " colours, a flat square\n";
        }
    }
    EXPECT_EQ(problems, "");
    // The pictures the notebook's toolbar and menus ask for are among them.
    for (const char* expected : {"app_notebook.yrf IMAGE_OPEN", "app_notebook.yrf IMAGE_MENU_SAVE",
                                 "app_notebook.yrf IMAGE_EXIT", "app_notebook.yrf IMAGE_FULLSCREEN"})
        EXPECT_EQ(checked.count(expected), 1u) << expected;
    EXPECT_GT(pngs, 50u);
    std::string list;
    for (const std::string& where : checked)
        list += where + "\n";
    RecordProperty("pictures", list);
}
} // namespace
