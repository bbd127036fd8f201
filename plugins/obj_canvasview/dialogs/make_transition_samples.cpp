// Builds the sample lessons of the page transition dialog from their
// description (resources/transitions/samples.txt) with the object model and
// its lesson serializer: one page each, its transition step, its name in the
// TRANSITION metadata. Usage: make_transition_samples DESCRIPTION FOLDER.
#include <ftw.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YDKXMLUtils.h"
#include "YOMObjectFactoryImpl.h"
#include "YOSCore.h"
#include "ink/YOMInkSerializer.h"
#include "yom/YOMFacets.h"
#include "yom/YOMObjectModel.h"

namespace
{
// The samples hold no pictures.
class NoPictures final : public yomink::ImageCodec
{
public:
    bool Encode(YGSImage*, std::string&) override { return false; }
    bool Decode(const std::string&, YGSImage** out) override
    {
        *out = nullptr;
        return false;
    }
};

int RemoveSampleScratch(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

std::vector<std::string> SplitSampleLine(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, '|'))
        fields.push_back(field);
    return fields;
}

std::wstring WideOf(const std::string& text)
{
    return YDKFromUTF8(text.c_str());
}

std::wstring XmlEscaped(const std::wstring& text)
{
    std::wstring out;
    for (wchar_t c : text)
        out += c == L'<' ? L"&lt;" : c == L'>' ? L"&gt;" : c == L'&' ? L"&amp;" : std::wstring(1, c);
    return out;
}

bool MakeSample(YOMObjectFactory* factory, YOMSerializer* serializer, const std::vector<std::string>& f,
                const std::string& folder)
{
    const uint32_t pageColor = uint32_t(std::stoul(f[5], nullptr, 16));
    const uint32_t shapeColor = uint32_t(std::stoul(f[6], nullptr, 16));
    YDKPtr<YOMObject> shape;
    YDKPtr<YOMObject> bar;
    factory->CreateRectangle(nullptr, 183, 134, 1183, 634, 0, 8, 0xFF333333u, 0, shapeColor, 255, &shape);
    factory->CreateRectangle(nullptr, 0, 0, 1366, 80, 0, 0, shapeColor, 0, shapeColor, 255, &bar);
    YDKPtr<YOSList> objects, layers, pages, documents;
    g_oObjectFactory->CreateList(&objects);
    g_oObjectFactory->CreateList(&layers);
    g_oObjectFactory->CreateList(&pages);
    g_oObjectFactory->CreateList(&documents);
    objects->AddTail(shape);
    objects->AddTail(bar);
    YDKPtr<YOMObject> layer;
    YDKPtr<YOMPage> page;
    if (!factory->CreateLayer(nullptr, objects, &layer))
        return false;
    layers->AddTail(layer);
    if (!factory->CreatePage(nullptr, 1366, 768, pageColor, layers, &page))
        return false;
    const std::wstring xml = L"<TRANSITION><STRING>" + XmlEscaped(WideOf(f[1])) + L"</STRING></TRANSITION>";
    YDKPtr<YOSXMLDocument> parsed;
    if (!YDKStringToXML(xml.c_str(), &parsed))
        return false;
    YDKPtr<YOSXMLElement> name;
    name.Attach(YDKGetChildElement(parsed, L"TRANSITION"));
    if (name.IsNull() || !page->SetMetadata(L"TRANSITION", name, 0))
        return false;
    if (f[2] != "-")
    {
        YDKPtr<YOMAnimation> animation;
        page->QueryInterface(IID_YOMAnimation, animation.Receive());
        const YOM_TRANSITION step{1, uint32_t(std::stoul(f[2])), 0, 0.0f, std::stof(f[4]), uint32_t(std::stoul(f[3])),
                                  0.0f};
        if (animation.IsNull() || !animation->Add(YOM_ANIMATION_TRANSITION, 0, &step))
            return false;
    }
    pages->AddTail(page);
    YDKPtr<YOMDocument> document;
    if (!factory->CreateDocument(nullptr, pages, &document))
        return false;
    document->FinishBuild();
    documents->AddTail(document);
    const std::wstring path = WideOf(folder + "/" + f[0]);
    return serializer->Save(documents, path.c_str(), 1366, 768, nullptr, nullptr, 0) == 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s DESCRIPTION FOLDER\n", argv[0]);
        return 2;
    }
    std::ifstream description(argv[1]);
    if (!description)
    {
        std::fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    ::mkdir(argv[2], 0755);
    // A core of our own in a scratch home: nothing of the user's is touched.
    char scratch[] = "/tmp/yorel-samples-XXXXXX";
    if (::mkdtemp(scratch) == nullptr)
        return 1;
    ::setenv("HOME", scratch, 1);
    ::setenv("YOREL_APPLICATION_DIR", scratch, 1);
    YOSCore* core = CreateCore(2);
    int failures = 0;
    {
        YDKPtr<YOSRoot> root;
        root.Attach(core->GetRoot());
        if (!YDKBindCoreServices(root, nullptr))
            return 1;
        NoPictures pictures;
        YDKPtr<YOMObjectFactory> factory;
        factory.Attach(new YOMObjectFactoryImpl());
        YDKPtr<YOMSerializer> serializer;
        serializer.Attach(new YOMInkSerializer(&pictures));
        std::string line;
        int number = 0;
        while (std::getline(description, line))
        {
            ++number;
            if (line.empty() || line[0] == '#')
                continue;
            const std::vector<std::string> fields = SplitSampleLine(line);
            bool made = false;
            try
            {
                made = fields.size() == 7 && MakeSample(factory, serializer, fields, argv[2]);
            }
            catch (const std::exception&)
            {
                made = false;
            }
            if (!made)
            {
                std::fprintf(stderr, "%s:%d: sample not made\n", argv[1], number);
                ++failures;
            }
        }
        factory.Release();
        serializer.Release();
        YDKReleaseCoreServices();
    }
    core->Release();
    ::nftw(scratch, RemoveSampleScratch, 16, FTW_DEPTH | FTW_PHYS);
    return failures == 0 ? 0 : 1;
}
