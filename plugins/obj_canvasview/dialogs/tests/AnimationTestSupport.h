// For the animation template and dialog tests: the object model and the
// object view's archive in the test's core on its X server, pages of
// 1366 x 768 in documents, template pages made in memory (a target with
// its steps and settings, triggers) and saved as lessons of the user's
// "animations" folder.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ModelTestEnvironment.h"
#include "PageDialogTestSupport.h"
#include "YDKXMLUtils.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMEvents.h"
#include "YOMPageObjects.h"
#include "YOSFileSystem.h"
#include "YOSSystem.h"
#include "YOSXML.h"
#include "YSAAnimationTemplate.h"
#include "yom/YOMFacets.h"
#include "yom/YOMObjectModel.h"

namespace animationtest
{
// Steps of a template as the sample maker writes them.
inline YOM_TRANSITION Motion(float duration = 1.0f, uint32_t set = 1)
{
    return YOM_TRANSITION{set, YOM_EFFECT_MOTION, 0, 0.0f, duration, YOMTransitionWord(0.0f), 0.0f};
}
inline YOM_TRANSITION Fade(uint32_t alpha, float duration = 1.0f)
{
    return YOM_TRANSITION{2, YOM_EFFECT_TRANSPARENCY, 0, 0.0f, duration, alpha, 0.0f};
}
inline YOM_TRANSITION Scale(float factor, uint32_t flags = 0)
{
    return YOM_TRANSITION{3, YOM_EFFECT_SCALE, flags, 0.0f, 1.0f, YOMTransitionWord(factor), factor};
}

// A template page: its name, the target's settings (the children of
// ANIMATION_DATA), steps and id, and triggers (name, listed name).
struct TemplateSpec
{
    std::wstring name = L"Template";
    std::wstring settings;
    std::vector<YOM_TRANSITION> show;
    std::vector<YOM_TRANSITION> click;
    std::wstring guid;
    std::vector<std::pair<std::wstring, std::wstring>> triggers;
    bool target = true;
};

class AnimationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pagedialogs::BindCanvasViewArchive());
        ASSERT_TRUE(YOMRegisterEventTypes());
        YOSRoot* root = yoreltest::Process().core->Root();
        YOMGlobals().objectFactory.Release();
        ASSERT_TRUE(root->GetInterface(IID_YOMObjectFactory, YOMGlobals().objectFactory.Receive()));
        ASSERT_TRUE(root->GetInterface(IID_YOMSerializerManager, YOMGlobals().serializerManager.Receive()));
        m_user = Folder(YOS_FOLDER_USER);
        m_application = Folder(YOS_FOLDER_APPLICATION);
        ASSERT_FALSE(m_user.empty());
        ASSERT_FALSE(m_application.empty());
    }
    void TearDown() override
    {
        for (const std::string& folder : {m_user, m_application})
            std::system(("rm -rf '" + folder + "/animations'").c_str());
        YOMGlobals().serializerManager.Release();
        YOMGlobals().objectFactory.Release();
    }

    static std::string Folder(uint32_t id) { return pagedialogs::StandardFolder(id); }

    static YOMObjectFactory* Factory() { return YOMGlobals().objectFactory.Get(); }
    static YDKPtr<YOSList> List(const std::vector<YOSInterface*>& items)
    {
        YDKPtr<YOSList> list = YOMNewList();
        for (YOSInterface* item : items)
            list->AddTail(item);
        return list;
    }
    static YDKPtr<YOMObject> Rect(float x1, float y1, float x2, float y2, uint32_t fill = 0xFF2060C0u,
                                  float angle = 0.0f, float pen = 2.0f, uint32_t penColor = 0xFF000000u)
    {
        YDKPtr<YOMObject> object;
        Factory()->CreateRectangle(nullptr, x1, y1, x2, y2, angle, pen, penColor, 0, fill, 255, &object);
        return object;
    }
    static YDKPtr<YOMObject> Group(const std::vector<YOSInterface*>& children)
    {
        float l = 1e9f, t = 1e9f, r = -1e9f, b = -1e9f;
        for (YOSInterface* child : children)
        {
            float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            static_cast<YOMObject*>(child)->GetBounds(&x1, &y1, &x2, &y2, nullptr);
            l = std::min(l, x1), t = std::min(t, y1), r = std::max(r, x2), b = std::max(b, y2);
        }
        YDKPtr<YOMObject> group;
        Factory()->CreateGroup(nullptr, l, t, r, b, 0.0f, List(children), &group);
        return group;
    }
    // A page of 1366 x 768 holding the objects in one layer, in a document
    // of its own (kept by the test).
    static YDKPtr<YOMPage> BarePage(const std::vector<YOSInterface*>& objects, uint32_t color = 0xFFFFFFFFu)
    {
        YDKPtr<YOMObject> layer;
        Factory()->CreateLayer(nullptr, List(objects), &layer);
        YDKPtr<YOMPage> page;
        Factory()->CreatePage(nullptr, 1366, 768, color, List({layer.Get()}), &page);
        return page;
    }
    YDKPtr<YOMPage> Page(const std::vector<YOSInterface*>& objects, uint32_t color = 0xFFFFFFFFu)
    {
        YDKPtr<YOMPage> page = BarePage(objects, color);
        YDKPtr<YOMDocument> document;
        Factory()->CreateDocument(nullptr, List({page.Get()}), &document);
        document->FinishBuild();
        document->PrepareForUse();
        m_documents.push_back(document);
        return page;
    }
    static YDKPtr<YOMDocument> DocumentOf(YOMObject* page)
    {
        YDKPtr<YOMObject> parent;
        page->GetParent(&parent);
        return YOMAs<YOMDocument>(parent);
    }
    static YDKPtr<YOMObject> Layer(YOMObject* page) { return YSAObjectLayer(page); }

    static void SetText(YOMObject* object, const wchar_t* key, const std::wstring& text)
    {
        YDKPtr<YOSString> value;
        g_oObjectFactory->CreateString(text.c_str(), &value);
        object->SetMetadata(key, value, 0);
    }
    static std::wstring Text(YOMObject* object, const wchar_t* key) { return YOMMetadataText(object, key); }
    static bool Has(YOMObject* object, const wchar_t* key)
    {
        YDKPtr<YOSObject> value;
        return object->GetMetadata(key, &value) && !value.IsNull();
    }
    static YDKPtr<YOSXMLElement> Xml(const std::wstring& text, const wchar_t* tag)
    {
        YDKPtr<YOSXMLDocument> parsed;
        YDKPtr<YOSXMLElement> element;
        if (YDKStringToXML(text.c_str(), &parsed))
            element.Attach(YDKGetChildElement(parsed, tag));
        return element;
    }
    static void SetResourceName(YOMObject* object, const std::wstring& name)
    {
        object->SetMetadata(L"ANIMATION_RESOURCE",
                            Xml(L"<ANIMATION_RESOURCE><STRING><![CDATA[" + name + L"]]></STRING></ANIMATION_RESOURCE>",
                                L"ANIMATION_RESOURCE"),
                            0);
    }
    static YDKPtr<YOMAnimation> Animation(YOMObject* object) { return YOMAs<YOMAnimation>(object); }
    static std::vector<YOM_TRANSITION> Steps(YOMObject* object, uint32_t kind)
    {
        std::vector<YOM_TRANSITION> steps;
        YDKPtr<YOMAnimation> animation = Animation(object);
        for (uint32_t i = 0; i < animation->GetCount(kind); ++i)
        {
            YOM_TRANSITION step{};
            animation->Get(kind, i, &step);
            steps.push_back(step);
        }
        return steps;
    }
    static YOSRECT Bounds(YOMObject* object)
    {
        YOSRECT r{0, 0, 0, 0};
        object->GetBounds(&r.left, &r.top, &r.right, &r.bottom, nullptr);
        return r;
    }

    // The target of a template page: a rectangle named "Target".
    static YDKPtr<YOMObject> Target(const TemplateSpec& spec)
    {
        YDKPtr<YOMObject> target = Rect(533, 284, 833, 484);
        SetText(target, L"OBJECT_NAME", spec.target ? L"Target" : L"Other");
        if (!spec.settings.empty())
            target->SetMetadata(L"ANIMATION_DATA", Xml(L"<ANIMATION_DATA>" + spec.settings + L"</ANIMATION_DATA>",
                                                       L"ANIMATION_DATA"),
                                0);
        if (!spec.guid.empty())
            SetText(target, L"ANIMATION_GUID", spec.guid);
        for (const YOM_TRANSITION& step : spec.show)
            Animation(target)->Add(YOM_ANIMATION_ON_SHOW, 99, &step);
        for (const YOM_TRANSITION& step : spec.click)
            Animation(target)->Add(YOM_ANIMATION_ON_CLICK, 99, &step);
        return target;
    }
    static YDKPtr<YOMPage> TemplatePage(const TemplateSpec& spec)
    {
        std::vector<YDKPtr<YOMObject>> objects = {Target(spec)};
        float left = 80;
        for (const auto& trigger : spec.triggers)
        {
            YDKPtr<YOMObject> object = Rect(left, 620, left + 120, 668, 0xFF5C9E3Au);
            left += 160;
            if (!trigger.first.empty())
                SetText(object, L"OBJECT_NAME", trigger.first);
            SetResourceName(object, trigger.second);
            objects.push_back(object);
        }
        std::vector<YOSInterface*> raw;
        for (const YDKPtr<YOMObject>& object : objects)
            raw.push_back(object.Get());
        YDKPtr<YOMPage> page = BarePage(raw);
        if (!spec.name.empty())
            SetResourceName(page, spec.name);
        return page;
    }
    // The pages as one lesson "<file>" of the folder's "animations".
    void SaveTemplates(const std::string& folder, const std::string& file, const std::vector<TemplateSpec>& specs)
    {
        YDKPtr<YOSList> pages = YOMNewList();
        for (const TemplateSpec& spec : specs)
        {
            YDKPtr<YOMPage> page = TemplatePage(spec);
            pages->AddTail(page);
        }
        YDKPtr<YOMDocument> document;
        ASSERT_TRUE(Factory()->CreateDocument(nullptr, pages, &document));
        document->FinishBuild();
        YDKPtr<YOMSerializer> ink;
        ASSERT_TRUE(YOMGlobals().serializerManager->FindSerializer(L"ink", &ink));
        std::system(("mkdir -p '" + folder + "/animations'").c_str());
        const std::wstring path = YDKFromUTF8((folder + "/animations/" + file).c_str());
        ASSERT_EQ(ink->Save(List({document.Get()}), path.c_str(), 1366, 768, nullptr, nullptr, 0), 0u);
    }
    // The built sample templates in the folder's "animations".
    static void InstallSamples(const std::string& folder)
    {
        std::system(("mkdir -p '" + folder + "/animations' && cp " ANIMATION_TEMPLATES_DIR "/*.ink '" + folder +
                     "/animations/'")
                        .c_str());
    }

    std::string m_user;
    std::string m_application;
    std::vector<YDKPtr<YOMDocument>> m_documents;
};

inline bool Near(float a, float b, float tolerance = 0.01f)
{
    return std::fabs(a - b) <= tolerance;
}
inline bool Near(const YOSRECT& a, const YOSRECT& b, float tolerance = 0.01f)
{
    return Near(a.left, b.left, tolerance) && Near(a.top, b.top, tolerance) && Near(a.right, b.right, tolerance) &&
           Near(a.bottom, b.bottom, tolerance);
}
inline std::string Show(const YOSRECT& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}
} // namespace animationtest
