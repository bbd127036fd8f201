// Builds the animation dialog's templates from their description
// (resources/animations/templates.txt) with the object model and its lesson
// serializer: one lesson a template, its page named in ANIMATION_RESOURCE,
// holding the target ("Target") with its steps for both ways of playing
// (kinds 2 and 4), its settings in ANIMATION_DATA and its template id, and
// the trigger objects a click template may place beside the animated
// object. Usage: make_animation_templates DESCRIPTION FOLDER.
#include <cmath>

#include "YSASampleBuilder.h"
#include "yom/YOMFacets.h"

namespace
{
using namespace samplebuilder;

// The target's place on its page.
constexpr float kTargetLeft = 533, kTargetTop = 284, kTargetRight = 833, kTargetBottom = 484;
// The steps' set ids by look.
constexpr uint32_t kMotionSet = 1, kFadeSet = 2, kScaleSet = 3;

std::wstring Hex(const std::string& field)
{
    wchar_t text[16];
    std::swprintf(text, 16, L"%X", static_cast<unsigned>(std::stoul(field, nullptr, 16)));
    return text;
}

// "<![CDATA[...]]>" names read by the dialog.
YDKPtr<YOSXMLElement> ResourceName(const std::wstring& name)
{
    if (name.find(L"]]>") != std::wstring::npos)
        return YDKPtr<YOSXMLElement>();
    return XmlElement(L"<ANIMATION_RESOURCE><STRING><![CDATA[" + name + L"]]></STRING></ANIMATION_RESOURCE>",
                      L"ANIMATION_RESOURCE");
}

bool SetText(YOMObject* object, const wchar_t* key, const std::wstring& text)
{
    YDKPtr<YOSString> value;
    return g_oObjectFactory->CreateString(text.c_str(), &value) && object->SetMetadata(key, value, 0);
}

// A trigger of the template's page: its shape and its name.
YDKPtr<YOMObject> MakeTrigger(YOMObjectFactory* factory, const std::string& shape, size_t index)
{
    const float left = 80 + 160 * float(index);
    const float top = 620;
    YDKPtr<YOMObject> trigger;
    std::wstring own, name;
    if (shape == "button")
    {
        factory->CreateRectangle(nullptr, left, top, left + 120, top + 48, 0, 2, 0xFF2F5E1Cu, 0, 0xFF5C9E3Au, 255,
                                 &trigger);
        own = L"Trigger_Button";
        name = L"Button";
    }
    else if (shape == "circle")
    {
        factory->CreateEllipse(nullptr, left, top, left + 64, top + 64, 0, 2, 0xFF8A5A12u, 0, 0xFFE3A33Bu, 255,
                               &trigger);
        own = L"Trigger_Circle";
        name = L"Circle";
    }
    else if (shape == "star")
    {
        YOSPOINT points[10];
        const float cx = left + 36, cy = top + 36;
        for (int i = 0; i < 10; ++i)
        {
            const float radius = i % 2 == 0 ? 36.0f : 15.0f;
            const float angle = float(M_PI) * (float(i) / 5.0f - 0.5f);
            points[i] = YOSPOINT{cx + radius * std::cos(angle), cy + radius * std::sin(angle)};
        }
        factory->CreatePolygon(nullptr, left, top, left + 72, top + 72, 0, points, 10, 2, 0xFF7A5C00u, 0,
                               0xFFF2C80Fu, 255, &trigger);
        own = L"Trigger_Star";
        name = L"Star";
    }
    if (trigger.IsNull() || !SetText(trigger, L"OBJECT_NAME", own))
        return YDKPtr<YOMObject>();
    YDKPtr<YOSXMLElement> resource = ResourceName(name);
    if (resource.IsNull() || !trigger->SetMetadata(L"ANIMATION_RESOURCE", resource, 0))
        return YDKPtr<YOMObject>();
    return trigger;
}

// The steps of the look (the same for both ways of playing) and the
// settings that fit them to an object.
bool AddLook(YOMAnimation* animation, const std::string& look, float duration, std::wstring* settings)
{
    std::vector<YOM_TRANSITION> steps;
    if (look.compare(0, 4, "fly:") == 0)
    {
        // Off the page, then back to where the object was: a click template
        // moves the object to the first and back by the second.
        const std::wstring location = WideOf(look.substr(4));
        steps.push_back({kMotionSet, YOM_EFFECT_MOTION, 0, 0.0f, duration, YOMTransitionWord(kTargetLeft), kTargetTop});
        steps.push_back({kMotionSet, YOM_EFFECT_MOTION, 0, 0.0f, 0.0f, YOMTransitionWord(kTargetLeft), kTargetTop});
        *settings += L"<POSITION SET=\"1\" INDEX=\"0\" LOCATION=\"" + XmlEscaped(location) + L"\"/>";
        *settings += L"<POSITION SET=\"1\" INDEX=\"1\" LOCATION=\"ORIGIN\"/>";
    }
    else if (look == "fade")
    {
        // From invisible to the opacity the object had.
        steps.push_back({kFadeSet, YOM_EFFECT_TRANSPARENCY, 0, 0.0f, duration, 0, 0.0f});
        steps.push_back({kFadeSet, YOM_EFFECT_TRANSPARENCY, 0, 0.0f, 0.0f, 255, 0.0f});
        *settings += L"<TRANSPARENCY SET=\"2\" INDEX=\"1\" TRANSPARENCY=\"ORIGIN\"/>";
    }
    else if (look.compare(0, 5, "grow:") == 0)
    {
        const float factor = std::stof(look.substr(5));
        wchar_t text[32];
        std::swprintf(text, 32, L"%f", static_cast<double>(factor));
        steps.push_back({kScaleSet, YOM_EFFECT_SCALE, 0, 0.0f, duration, YOMTransitionWord(factor), factor});
        *settings += L"<SCALE SET=\"3\" INDEX=\"0\" SCALE=\"" + std::wstring(text) + L"\"/>";
    }
    else
        return false;
    for (uint32_t kind : {YOM_ANIMATION_ON_SHOW, YOM_ANIMATION_ON_CLICK})
        for (size_t i = 0; i < steps.size(); ++i)
            if (!animation->Add(kind, uint32_t(i), &steps[i]))
                return false;
    return true;
}

// file | name | template id | look | duration | FLAGS | PERMISSIONS |
// POSITION | triggers
bool MakeTemplate(YOMObjectFactory* factory, YOMSerializer* serializer, const std::vector<std::string>& f,
                  const std::string& folder)
{
    YDKPtr<YOMObject> target;
    factory->CreateRectangle(nullptr, kTargetLeft, kTargetTop, kTargetRight, kTargetBottom, 0, 4, 0xFF1F3F6Fu, 0,
                             0xFF8197C5u, 255, &target);
    YDKPtr<YOMAnimation> animation;
    if (target.IsNull() || !target->QueryInterface(IID_YOMAnimation, animation.Receive()))
        return false;
    std::wstring settings;
    if (f[5] != "-")
        settings += L"<ANIMATION_FLAGS FLAGS=\"" + Hex(f[5]) + L"\"/>";
    if (f[6] != "-")
        settings += L"<TRIGGER PERMISSIONS=\"" + Hex(f[6]) + L"\"" +
                    (f[7] != "-" ? L" POSITION=\"" + Hex(f[7]) + L"\"" : std::wstring()) + L"/>";
    if (!AddLook(animation, f[3], std::stof(f[4]), &settings))
        return false;
    YDKPtr<YOSXMLElement> data = XmlElement(L"<ANIMATION_DATA>" + settings + L"</ANIMATION_DATA>", L"ANIMATION_DATA");
    if (data.IsNull() || !target->SetMetadata(L"ANIMATION_DATA", data, 0) || !SetText(target, L"OBJECT_NAME", L"Target") ||
        !SetText(target, L"ANIMATION_GUID", WideOf(f[2])) || !SetText(target, L"ANIMATION_INK_VERSION", L"1"))
        return false;
    std::vector<YDKPtr<YOMObject>> objects = {target};
    if (f[8] != "-")
    {
        const std::vector<std::string> shapes = [&] {
            std::vector<std::string> parts;
            std::stringstream stream(f[8]);
            std::string part;
            while (std::getline(stream, part, ','))
                parts.push_back(part);
            return parts;
        }();
        for (size_t i = 0; i < shapes.size(); ++i)
        {
            YDKPtr<YOMObject> trigger = MakeTrigger(factory, shapes[i], i);
            if (trigger.IsNull())
                return false;
            objects.push_back(trigger);
        }
    }
    YDKPtr<YOMPage> page = MakePage(factory, 0xFFFFFFFFu, objects);
    YDKPtr<YOSXMLElement> name = ResourceName(WideOf(f[1]));
    if (page.IsNull() || name.IsNull() || !page->SetMetadata(L"ANIMATION_RESOURCE", name, 0))
        return false;
    return SaveLesson(factory, serializer, page, folder + "/" + f[0]);
}
} // namespace

int main(int argc, char** argv)
{
    return samplebuilder::Run(argc, argv, 9, MakeTemplate);
}
