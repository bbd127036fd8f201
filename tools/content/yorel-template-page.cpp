// yorel-template-page: turns an activity template's page description into
// its template page, a one-page lesson. Each line of the description is one
// object, in page order (the numbers the template's OBJECT_INDEX names):
//
//     # kind   left top right bottom   fill       [text]
//     page     0    0   1024  768      FFFFFFFF
//     rect     40   500 984   720      FFE8F0FA
//     ellipse  40   40  200   200      FFFFE0A0
//     text     40   10  984   40       FFFFFFFF   Sort the pictures
//
// "page" (at most once, before the objects) gives the page's size and
// colour, by default 1024 x 768 and white. Colours are ARGB in eight
// hexadecimal digits; FFFFFFFF fills nothing. The wizard takes the objects
// off the page once it knows their places, so they are also drawn into the
// page's background picture, which stays.
//
// Usage: yorel-template-page page.txt out.ink
// Loads the object model and the graphics plug-in through the core's loader
// from the installation (YOREL_APPLICATION_DIR); needs no display. The
// lesson is written whole or not at all. Exit 0, else 1 with one line on
// standard error (2 for a wrong command line).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ContentToolCore.h"
#include "YDKPlatform.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMObjectModel.h"

namespace
{
constexpr float kTextSize = 20;
constexpr float kLineWidth = 2;
constexpr uint32_t kLineColor = 0xFF5A6B7Cu;
constexpr uint32_t kTextColor = 0xFF202020u;
constexpr float kMaxSide = 8192;
constexpr size_t kMaxObjects = 1000;

struct PageLine
{
    std::string kind;
    float left = 0, top = 0, right = 0, bottom = 0;
    uint32_t fill = YOM_COLOR_NONE;
    std::string text;
};

struct PageDescription
{
    float width = YOM_DEFAULT_PAGE_WIDTH;
    float height = YOM_DEFAULT_PAGE_HEIGHT;
    uint32_t color = 0xFFFFFFFFu;
    std::vector<PageLine> objects;
};

bool ReadNumber(const std::string& word, float& value)
{
    char* end = nullptr;
    const double number = std::strtod(word.c_str(), &end);
    if (word.empty() || *end != '\0' || !(number >= 0 && number <= kMaxSide))
        return false;
    value = float(number);
    return true;
}

bool ReadColor(const std::string& word, uint32_t& value)
{
    if (word.size() != 8 || word.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    value = uint32_t(std::strtoul(word.c_str(), nullptr, 16));
    return true;
}

// The description; an empty text when it reads, else why not.
std::string ReadDescription(const std::string& path, PageDescription& page)
{
    std::ifstream in(path);
    if (!in)
        return "cannot read " + path;
    std::string line;
    bool sawPage = false;
    for (int number = 1; std::getline(in, line); ++number)
    {
        const std::string where = path + ":" + std::to_string(number) + ": ";
        const size_t comment = line.find('#');
        std::istringstream words(line.substr(0, comment));
        PageLine object;
        std::string left, top, right, bottom, fill;
        if (!(words >> object.kind))
            continue;
        if (!(words >> left >> top >> right >> bottom >> fill))
            return where + "a line is: kind left top right bottom fill [text]";
        std::getline(words >> std::ws, object.text);
        if (!ReadNumber(left, object.left) || !ReadNumber(top, object.top) || !ReadNumber(right, object.right) ||
            !ReadNumber(bottom, object.bottom))
            return where + "corners are numbers from 0 to 8192";
        if (object.right <= object.left || object.bottom <= object.top)
            return where + "the rectangle is empty";
        if (!ReadColor(fill, object.fill))
            return where + "the fill " + fill + " is no ARGB colour of eight hexadecimal digits";
        if (object.kind == "page")
        {
            if (sawPage || !page.objects.empty() || object.left != 0 || object.top != 0 || !object.text.empty())
                return where + "one page line, first, from 0 0, without text";
            sawPage = true;
            page.width = object.right;
            page.height = object.bottom;
            page.color = object.fill;
            continue;
        }
        if (object.kind != "rect" && object.kind != "ellipse" && object.kind != "text")
            return where + "the kind " + object.kind + " is none of page, rect, ellipse, text";
        if (object.kind == "text" ? object.text.empty() : !object.text.empty())
            return where + "text objects and only they have a text";
        if (page.objects.size() == kMaxObjects)
            return where + "a page holds at most " + std::to_string(kMaxObjects) + " objects";
        page.objects.push_back(object);
    }
    if (page.objects.empty())
        return path + ": no objects";
    return std::string();
}

YDKPtr<YOSList> NewList()
{
    YDKPtr<YOSList> list;
    g_oObjectFactory->CreateList(&list);
    return list;
}

std::string MakeObject(const PageLine& line, YOMObjectFactory* objects, YGSGraphicsFactory* graphics,
                       YDKPtr<YOMObject>& object)
{
    if (line.kind == "rect")
        objects->CreateRectangle(nullptr, line.left, line.top, line.right, line.bottom, 0, kLineWidth, kLineColor, 0,
                                 line.fill, 255, &object);
    else if (line.kind == "ellipse")
        objects->CreateEllipse(nullptr, line.left, line.top, line.right, line.bottom, 0, kLineWidth, kLineColor, 0,
                               line.fill, 255, &object);
    else
    {
        YDKPtr<YOSString> rtf;
        const YDKString face = YDKGetDefaultFontName();
        if (!graphics->ConvertRichText(YDKFromUTF8(line.text.c_str()).c_str(), face.GetBuffer(), kTextSize,
                                       kTextColor, 0, 16, &rtf) ||
            rtf.IsNull())
            return "the text \"" + line.text + "\" makes no rich text";
        objects->CreateText(nullptr, line.left, line.top, line.right, line.bottom, 0, 0, 0, line.fill, 255,
                            rtf->GetBuffer(), &object);
    }
    return object.IsNull() ? "no " + line.kind + " object" : std::string();
}

// The page's look with its objects, as a picture of the page's size.
std::string DrawBackground(const PageDescription& page, const std::vector<YDKPtr<YOMObject>>& drawn,
                           YGSGraphicsFactory* graphics, YDKPtr<YGSBitmapImage>& picture)
{
    YDKPtr<YGSGraphics> canvas;
    if (!graphics->CreateBitmapImageFromData(uint32_t(page.width), uint32_t(page.height), nullptr, &picture) ||
        picture.IsNull() || !graphics->CreateImageGraphics(picture, &canvas) || canvas.IsNull())
        return "no picture for the page's background";
    for (const YDKPtr<YOMObject>& object : drawn)
        object->Draw(canvas, 0);
    // The drawing reaches the picture as the graphics goes.
    canvas.Release();
    return std::string();
}

std::string WritePage(const std::string& source, const std::string& output, YOMObjectFactory* objects,
                      YOMSerializerManager* serializers, YGSGraphicsFactory* graphics)
{
    PageDescription page;
    std::string failure = ReadDescription(source, page);
    if (!failure.empty())
        return failure;
    std::vector<YDKPtr<YOMObject>> made;
    YDKPtr<YOSList> children = NewList();
    for (const PageLine& line : page.objects)
    {
        YDKPtr<YOMObject> object;
        failure = MakeObject(line, objects, graphics, object);
        if (!failure.empty())
            return failure;
        made.push_back(object);
        children->AddTail(object.Get());
    }
    YDKPtr<YGSBitmapImage> picture;
    failure = DrawBackground(page, made, graphics, picture);
    if (!failure.empty())
        return failure;
    YDKPtr<YOMObject> background, layer;
    YDKPtr<YOMPage> built;
    if (!objects->CreateImageAt(nullptr, 0, 0, picture.Get(), &background) || background.IsNull() ||
        !objects->CreateLayer(nullptr, children.Get(), &layer) || layer.IsNull())
        return "the objects make no layer";
    YDKPtr<YOSList> layers = NewList();
    layers->AddTail(layer.Get());
    if (!objects->CreatePage(nullptr, page.width, page.height, page.color, layers.Get(), &built) || built.IsNull() ||
        !built->SetBackground(background, YOM_BACKGROUND_PLACE))
        return "the objects make no page";
    return contenttool::SaveLesson(objects, serializers, built, page.width, page.height, output);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || argv[1][0] == '-' || argv[2][0] == '-')
    {
        std::fprintf(stderr, "usage: yorel-template-page page.txt out.ink\n");
        return 2;
    }
    const YOSIID wanted[] = {IID_YOMSerializerManager, IID_YOMObjectFactory, IID_YGSGraphicsFactory};
    return contenttool::RunTool("yorel-template-page", wanted, [&](YOSRoot* root) {
        YDKPtr<YOMObjectFactory> objects;
        YDKPtr<YOMSerializerManager> serializers;
        YDKPtr<YGSGraphicsFactory> graphics;
        if (!root->GetInterface(&objects) || !root->GetInterface(&serializers) || !root->GetInterface(&graphics))
            return std::string("the installation has no object model or graphics");
        return WritePage(argv[1], argv[2], objects.Get(), serializers.Get(), graphics.Get());
    });
}
