// Builds the sample lessons of the page transition dialog from their
// description (resources/transitions/samples.txt) with the object model and
// its lesson serializer: one page each, its transition step, its name in the
// TRANSITION metadata. Usage: make_transition_samples DESCRIPTION FOLDER.
#include "YSASampleBuilder.h"
#include "yom/YOMFacets.h"

namespace
{
using namespace samplebuilder;

bool MakeSample(YOMObjectFactory* factory, YOMSerializer* serializer, const std::vector<std::string>& f,
                const std::string& folder)
{
    const uint32_t pageColor = uint32_t(std::stoul(f[5], nullptr, 16));
    const uint32_t shapeColor = uint32_t(std::stoul(f[6], nullptr, 16));
    YDKPtr<YOMObject> shape;
    YDKPtr<YOMObject> bar;
    factory->CreateRectangle(nullptr, 183, 134, 1183, 634, 0, 8, 0xFF333333u, 0, shapeColor, 255, &shape);
    factory->CreateRectangle(nullptr, 0, 0, 1366, 80, 0, 0, shapeColor, 0, shapeColor, 255, &bar);
    YDKPtr<YOMPage> page = MakePage(factory, pageColor, {shape, bar});
    if (page.IsNull())
        return false;
    YDKPtr<YOSXMLElement> name =
        XmlElement(L"<TRANSITION><STRING>" + XmlEscaped(WideOf(f[1])) + L"</STRING></TRANSITION>", L"TRANSITION");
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
    return SaveLesson(factory, serializer, page, folder + "/" + f[0]);
}
} // namespace

int main(int argc, char** argv)
{
    return samplebuilder::Run(argc, argv, 7, MakeSample);
}
