// The build-time makers of the page dialogs' sample lessons (transitions,
// animation templates): a core of their own in a scratch home, the object
// model's factory and lesson serializer, and a description read line by
// line ("#" comments, fields separated by "|"). Each line that fails is
// named on stderr and makes the run fail.
#pragma once

#include <ftw.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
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
#include "yom/YOMObjectModel.h"

namespace samplebuilder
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

inline int RemoveScratch(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

inline std::vector<std::string> SplitLine(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, '|'))
        fields.push_back(field);
    return fields;
}

inline std::wstring WideOf(const std::string& text)
{
    return YDKFromUTF8(text.c_str());
}

inline std::wstring XmlEscaped(const std::wstring& text)
{
    std::wstring out;
    for (wchar_t c : text)
        out += c == L'<' ? L"&lt;" : c == L'>' ? L"&gt;" : c == L'&' ? L"&amp;" : c == L'"' ? L"&quot;" : std::wstring(1, c);
    return out;
}

// The document element of the XML text, for metadata; null when it does
// not parse.
inline YDKPtr<YOSXMLElement> XmlElement(const std::wstring& xml, const wchar_t* tag)
{
    YDKPtr<YOSXMLDocument> parsed;
    YDKPtr<YOSXMLElement> element;
    if (YDKStringToXML(xml.c_str(), &parsed))
        element.Attach(YDKGetChildElement(parsed, tag));
    return element;
}

inline YDKPtr<YOSList> NewList()
{
    YDKPtr<YOSList> list;
    g_oObjectFactory->CreateList(&list);
    return list;
}

// One page of the objects as a lesson file of the folder.
inline bool SaveLesson(YOMObjectFactory* factory, YOMSerializer* serializer, YOMPage* page, const std::string& path)
{
    YDKPtr<YOSList> pages = NewList();
    YDKPtr<YOSList> documents = NewList();
    pages->AddTail(page);
    YDKPtr<YOMDocument> document;
    if (!factory->CreateDocument(nullptr, pages, &document))
        return false;
    document->FinishBuild();
    documents->AddTail(document);
    return serializer->Save(documents, WideOf(path).c_str(), 1366, 768, nullptr, nullptr, 0) == 0;
}

// A page of 1366 x 768 in the colour holding the objects in one layer.
inline YDKPtr<YOMPage> MakePage(YOMObjectFactory* factory, uint32_t color, const std::vector<YDKPtr<YOMObject>>& objects)
{
    YDKPtr<YOSList> children = NewList();
    YDKPtr<YOSList> layers = NewList();
    for (const YDKPtr<YOMObject>& object : objects)
        children->AddTail(object);
    YDKPtr<YOMObject> layer;
    YDKPtr<YOMPage> page;
    if (factory->CreateLayer(nullptr, children, &layer))
    {
        layers->AddTail(layer);
        factory->CreatePage(nullptr, 1366, 768, color, layers, &page);
    }
    return page;
}

using SampleMaker = std::function<bool(YOMObjectFactory* factory, YOMSerializer* serializer,
                                      const std::vector<std::string>& fields, const std::string& folder)>;

// Usage: <program> DESCRIPTION FOLDER. Each description line with `count`
// fields is made by `make`; 0 when every line was made.
inline int Run(int argc, char** argv, size_t count, const SampleMaker& make)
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
            const std::vector<std::string> fields = SplitLine(line);
            bool made = false;
            try
            {
                made = fields.size() == count && make(factory, serializer, fields, argv[2]);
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
    ::nftw(scratch, RemoveScratch, 16, FTW_DEPTH | FTW_PHYS);
    return failures == 0 ? 0 : 1;
}
} // namespace samplebuilder
