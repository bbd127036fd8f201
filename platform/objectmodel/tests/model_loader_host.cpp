// A small program for the object model's loader test. Copied with
// yorelsys.so and the plug-ins the test names into a temporary
// installation tree, it asks the core's loader for the client module,
// which requires the object model's three services, and prints one fact a
// line:
//   kept <module>                   modules the root initialised, in order
//   registered <f> <s> <r> <i>      factory, serializers, recognizers, ink recognizers
//   same <0|1>                      both recognizer names answer one object
//   document <pages> <layers>       a document made through the factory
//   recognizers <0|1>               the recognizer list is there and empty
//   ink <description> <caps> <read kinds> <write kinds>   the native serializer
#include <cstdio>

#include "ModelClientIds.h"
#include "PluginHost.h"
#include "yom/YOMObjectModel.h"

namespace
{
void Report()
{
    yoreltest::PrintKeptModules();
    YDKPtr<YOMObjectFactory> factory;
    YDKPtr<YOMSerializerManager> serializers;
    YDKPtr<YOMRecognizerManager> recognizers;
    YDKPtr<YOMInkRecognizerManager> ink;
    g_oRoot->GetInterface(IID_YOMObjectFactory, factory.Receive());
    g_oRoot->GetInterface(IID_YOMSerializerManager, serializers.Receive());
    g_oRoot->GetInterface(IID_YOMRecognizerManager, recognizers.Receive());
    g_oRoot->GetInterface(IID_YOMInkRecognizerManager, ink.Receive());
    std::printf("registered %d %d %d %d\n", factory.IsNull() ? 0 : 1, serializers.IsNull() ? 0 : 1,
                recognizers.IsNull() ? 0 : 1, ink.IsNull() ? 0 : 1);
    std::printf("same %d\n", !ink.IsNull() && static_cast<YOMRecognizerManager*>(ink.Get()) == recognizers.Get());
    if (!factory.IsNull())
    {
        YDKPtr<YOMPage> page;
        YDKPtr<YOMDocument> document;
        YDKPtr<YOSList> pages;
        YDKCreateList(&pages);
        if (factory->CreatePage(nullptr, 1024, 768, YOM_COLOR_NONE, nullptr, &page))
            pages->AddTail(page);
        if (factory->CreateDocument(nullptr, pages, &document))
            std::printf("document %u %u\n", document->GetPageCount(), page->GetChildCount());
        else
            std::printf("document none\n");
    }
    YDKPtr<YOMSerializer> lessons;
    if (!serializers.IsNull() && serializers->FindSerializer(L".INK", &lessons) && !lessons.IsNull())
        std::printf("ink %ls %u %u %u\n", lessons->GetDescription(), lessons->GetCapabilities(), lessons->GetFlags(1),
                    lessons->GetFlags(2));
    if (!recognizers.IsNull())
    {
        YDKPtr<YOSList> list;
        std::printf("recognizers %d\n", recognizers->GetRecognizers(YOM_RECOGNIZER_SHAPE, &list) && list->IsEmpty());
    }
}
} // namespace

int main()
{
    return yoreltest::HostPlugins(IID_YOMTestModelClient, Report);
}
