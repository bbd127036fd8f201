// A scripted activity wizard for the object view's tests: the dialog answers
// the script's result without showing anything, and a finished run hands
// out the script's pages (green, 800 x 600, each with a rectangle and an
// activity description) in a container that also holds a layer, which is no
// page. What each run was given and what the caller did with the dialog is
// written to the log.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YorelCounted.h"
#include "yic/YICLessonWizard.h"
#include "yom/YOMObjectModel.h"

namespace scriptedwizard
{
constexpr uint32_t kPageColor = 0xFF00C000;
constexpr float kPageWidth = 800;
constexpr float kPageHeight = 600;

struct Script
{
    uint32_t result = YIC_WIZARD_FINISHED;
    uint32_t pages = 1;
};

// Lines such as "run 1 description", "pages", "release", "close".
using Log = std::function<void(const std::string&)>;

inline YDKPtr<YOMObjectFactory> ModelFactory()
{
    YDKPtr<YOMObjectFactory> factory;
    if (!g_oRoot.IsNull())
        g_oRoot->GetInterface(IID_YOMObjectFactory, factory.Receive());
    return factory;
}

// As the wizard's own dialog, it answers only YOSInterface.
class Dialog final : public YICLessonWizardWindow
{
public:
    Dialog(const Script& script, const Log& log) : m_script(script), m_log(log) {}

    int32_t Retain() override { return ++m_count; }
    int32_t Release() override
    {
        const int32_t count = --m_count;
        if (count == 0)
            delete this;
        return count;
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        if (out == nullptr)
            return 0;
        *out = nullptr;
        if (!YOSIsEqualId(id, IID_YOSInterface))
            return 0;
        Retain();
        *out = static_cast<YOSInterface*>(this);
        return 1;
    }

    uint32_t DoModal(YWSWindow*, uint32_t mode, YOSObject* description) override
    {
        m_log("run " + std::to_string(mode) + (description != nullptr ? " description" : " none"));
        m_bRan = true;
        return m_script.result;
    }
    YOSBOOL GetPages(YOMObject** out) override
    {
        if (out == nullptr)
            return 0;
        *out = nullptr;
        m_log("pages");
        YDKPtr<YOMObjectFactory> factory = ModelFactory();
        YDKPtr<YOSList> pages;
        if (!m_bRan || factory.IsNull() || g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(&pages))
            return 0;
        for (uint32_t i = 0; i < m_script.pages; ++i)
        {
            YDKPtr<YOMObject> shape, layer;
            YDKPtr<YOSList> shapes, layers;
            YDKPtr<YOMPage> page;
            YDKPtr<YOSString> text;
            if (!factory->CreateRectangle(nullptr, 100, 100, 300, 200, 0, 2, 0xFF0000FF, 0, 0xFFFF0000, 255,
                                          &shape) ||
                !g_oObjectFactory->CreateList(&shapes) || (shapes->AddTail(shape), false) ||
                !factory->CreateLayer(nullptr, shapes, &layer) || !g_oObjectFactory->CreateList(&layers) ||
                (layers->AddTail(layer), false) ||
                !factory->CreatePage(nullptr, kPageWidth, kPageHeight, kPageColor, layers, &page) ||
                !g_oObjectFactory->CreateString(L"<ACTIVITY/>", &text) ||
                !page->SetMetadata(YIC_SAVED_ACTIVITY_DATA, text, 0))
                return 0;
            pages->AddTail(page);
        }
        YDKPtr<YOMDocument> container;
        if (!factory->CreateDocument(nullptr, pages, &container) || container.IsNull())
            return 0;
        // Not a page: the caller skips it.
        YDKPtr<YOMObject> layer;
        if (factory->CreateLayer(nullptr, nullptr, &layer) && !layer.IsNull())
            container->AppendChild(layer);
        *out = container.Detach();
        return 1;
    }
    YOSBOOL GetActivityPage(YOMDocument** out) override
    {
        YDKPtr<YOMObject> pages;
        if (out == nullptr || !GetPages(&pages))
            return 0;
        return pages->QueryInterface(IID_YOMDocument, reinterpret_cast<void**>(out));
    }
    void Close() override { m_log("close"); }
    YOSBOOL ReleaseSteps() override
    {
        m_log("release");
        return 1;
    }

private:
    Script m_script;
    Log m_log;
    bool m_bRan = false;
    std::atomic<int32_t> m_count{1};
};

// Each dialog gets the script of the moment it is made.
class Factory final : public yoreldouble::Counted<YICLessonWizardFactory>
{
public:
    Factory(const std::function<Script()>& script, const Log& log) : m_script(script), m_log(log) {}
    YOSBOOL CreateWizardWindow(YICLessonWizardWindow** out) override
    {
        if (out == nullptr)
            return 0;
        *out = new Dialog(m_script(), m_log);
        return 1;
    }

private:
    std::function<Script()> m_script;
    Log m_log;
};
} // namespace scriptedwizard
