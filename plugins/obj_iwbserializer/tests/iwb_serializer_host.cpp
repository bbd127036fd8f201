// A program of a test installation for the interchange plug-in: the core's
// loader brings in what the program asks for (document serializers), as it
// does for the notebook, and the program saves through the serializer
// manager. It prints one fact a line:
//   kept <module>          modules the root initialised, in order
//   multimedia <0|1>       a multimedia factory is registered
//   found <0|1>            the manager answers "iwb"
//   saved <code>           the result of the save
// Modes: "lesson FILE" saves the tests' lesson (its media beside FILE);
// "pages FILE N" saves N pages of ink and pictures, printing "page <n>"
// before each one and stopping for good before page N / 2, where the test
// kills it; "open FILE" opens it and prints
//   opened <code> pages <n>
//   media <path>           each multimedia object's media file
//   sounds <n>             objects that play a sound on a click
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "IwbLessonFixture.h"
#include "PluginHost.h"

namespace
{
class StallingProgress final : public yoreldouble::Counted<YOMProgressReceiver>
{
public:
    explicit StallingProgress(uint32_t stall) : m_stall(stall) {}
    void OnEvent(YOSEvent* event) override
    {
        const YOM_PROGRESS_RECORD* record = reinterpret_cast<const YOM_PROGRESS_RECORD*>(event->GetData());
        std::printf("page %u\n", record->current);
        std::fflush(stdout);
        // Mid-save for as long as the test wants: it kills the program.
        while (record->current == m_stall)
            ::pause();
    }

private:
    uint32_t m_stall;
};

YDKPtr<YOMDocument> ManyPages(YOMObjectFactory* factory, YGSGraphicsFactory* graphics, uint32_t count)
{
    YDKPtr<YOSList> pages;
    g_oObjectFactory->CreateList(&pages);
    YDKPtr<YGSImage> picture = iwbtest::Picture(graphics, 64, 48, 9);
    for (uint32_t i = 0; i < count; ++i)
    {
        YDKPtr<YOMObject> image;
        factory->CreateImage(nullptr, 10, 10, 74, 58, 0.0f, picture, &image);
        YDKPtr<YOMPage> page = iwbtest::LessonPage(
            factory, YOM_COLOR_NONE,
            {image.Get(), iwbtest::Stroke(factory, 100, 100, 0xFF000000u, 2, 255).Get(),
             iwbtest::Stroke(factory, 300, 300, 0xFF0000FFu, 4, 255).Get()});
        pages->AddTail(page);
    }
    YDKPtr<YOMDocument> document;
    factory->CreateDocument(nullptr, pages, &document);
    return document;
}
void Visit(YOMObject* object, int* sounds)
{
    for (uint32_t i = 0; i < object->GetChildCount(); ++i)
    {
        YDKPtr<YOMObject> child;
        object->GetChild(i, &child);
        YDKPtr<YOMMultimediaObject> media;
        YDKPtr<YOSString> path, entry;
        if (child->QueryInterface(IID_YOMMultimediaObject, media.Receive()) && media->GetMediaSource(&path, &entry))
            std::printf("media %s\n", YDKToUTF8(path->GetBuffer()).c_str());
        YDKPtr<YOSObject> sound;
        if (child->GetMetadata(L"AUDIO", &sound))
            ++*sounds;
        Visit(child, sounds);
    }
}

void Open(YOMSerializer* serializer, const std::string& file)
{
    YDKPtr<YOSList> list;
    g_oObjectFactory->CreateList(&list);
    const uint32_t code = serializer->Load(list, YDKFromUTF8(file.c_str()).c_str(), nullptr, nullptr, 1);
    YOSInterface* head = nullptr;
    YDKPtr<YOMObject> document;
    if (list->GetHead(&head) && head != nullptr)
        head->QueryInterface(IID_YOMObject, document.Receive());
    std::printf("opened %u pages %u\n", code, document.IsNull() ? 0u : document->GetChildCount());
    int sounds = 0;
    if (!document.IsNull())
        Visit(document, &sounds);
    std::printf("sounds %d\n", sounds);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string mode = argv[1];
    const std::string file = argv[2];
    const uint32_t count = argc > 3 ? uint32_t(std::atoi(argv[3])) : 0;
    return yoreltest::HostPlugins(IID_YOMSerializer, [&] {
        yoreltest::PrintKeptModules();
        YDKPtr<YOMObjectFactory> factory;
        YDKPtr<YOMSerializerManager> manager;
        YDKPtr<YMSMultimediaFactory> multimedia;
        YDKPtr<YOMSerializer> serializer;
        YDKPtr<YGSGraphicsFactory> graphics;
        g_oRoot->GetInterface(&factory);
        g_oRoot->GetInterface(&graphics);
        g_oRoot->GetInterface(&manager);
        g_oRoot->GetInterface(&multimedia);
        std::printf("multimedia %d\n", multimedia.IsNull() ? 0 : 1);
        const bool found = !manager.IsNull() && manager->FindSerializer(L"iwb", &serializer) && !serializer.IsNull();
        std::printf("found %d\n", found ? 1 : 0);
        if (!found || factory.IsNull() || graphics.IsNull())
            return;
        if (mode == "open")
        {
            Open(serializer, file);
            return;
        }
        YDKPtr<YOMDocument> lesson;
        YDKPtr<YOMProgressReceiver> progress;
        if (mode == "lesson")
            lesson = iwbtest::BuildLesson(factory, graphics, multimedia,
                                          iwbtest::WriteLessonMedia(file.substr(0, file.rfind('/'))));
        else
        {
            lesson = ManyPages(factory, graphics, count);
            progress.Attach(new StallingProgress(count / 2));
        }
        std::fflush(stdout);
        const uint32_t code = serializer->Save(iwbtest::ObjectList({lesson.Get()}), YDKFromUTF8(file.c_str()).c_str(),
                                               0, 0, nullptr, progress, 0);
        std::printf("saved %u\n", code);
    });
}
