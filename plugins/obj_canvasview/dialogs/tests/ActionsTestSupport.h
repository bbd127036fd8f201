// For the actions dialog's tests: the object view's archive and globals as
// the module binds them, multimedia services of the tests' own (".wav" and
// ".mp3" are audio, ".mp4" video), the clipboard manager, lessons built
// through the object model, and typing into an edit as a person types.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "FakeMultimedia.h"
#include "ModelTestEnvironment.h"
#include "PageDialogTestSupport.h"
#include "WindowTestSupport.h"
#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMClipboardManagerImpl.h"
#include "YOMPageObjects.h"
#include "YSAPageDialogBase.h"
#include "YorelTestSupport.h"
#include "yom/YOMFacets.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSDataTransfer.h"

namespace actionstest
{
using pagedialogs::FocusedEntry;
using pagedialogs::TypeKeys;
using pagedialogs::Utf8;

inline YOSRoot* CoreRoot()
{
    return yoreltest::Process().core->Root();
}

inline std::string Text(const wchar_t* key)
{
    return Utf8(YSAModuleText(key));
}

// The object's metadata under the key as text; "<none>" without a value,
// "<other>" for a value that is no string.
inline std::string Meta(YOMObject* object, const wchar_t* key)
{
    YDKPtr<YOSObject> value;
    if (object == nullptr || !object->GetMetadata(key, &value) || value.IsNull())
        return "<none>";
    YDKPtr<YOSString> text = YOMAs<YOSString>(value);
    return text.IsNull() ? "<other>" : YDKToUTF8(text->GetBuffer());
}

inline YDKPtr<YOSObject> String(const wchar_t* text)
{
    YDKPtr<YOSString> string;
    g_oObjectFactory->CreateString(text, &string);
    return YDKPtr<YOSObject>(string.Get());
}

inline YDKPtr<YOSObject> Bytes(std::vector<uint8_t> bytes)
{
    YDKPtr<YOSData> data;
    g_oObjectFactory->CreateData(bytes.data(), static_cast<uint32_t>(bytes.size()), 0, &data);
    return YDKPtr<YOSObject>(data.Get());
}

inline std::string TextOf(YWSWindow* window)
{
    YDKPtr<YOSString> text;
    if (window == nullptr || !window->GetText(&text) || text.IsNull())
        return "<none>";
    return YDKToUTF8(text->GetBuffer());
}

// The whole text put into the edit at once, as a paste puts it.
inline bool Paste(YWSWindow* edit, const std::string& text)
{
    GtkWidget* top = edit != nullptr && edit->SetFocus() && FocusedEntry() != nullptr
                         ? gtk_widget_get_toplevel(GTK_WIDGET(FocusedEntry()))
                         : nullptr;
    return top != nullptr && GTK_IS_WINDOW(top) && pagedialogs::Type(GTK_WINDOW(top), edit, text);
}

inline YDKPtr<YWSWindow> ControlOf(YWSWindow* window, const wchar_t* name)
{
    YDKPtr<YWSWindow> control;
    if (window != nullptr)
        window->GetControl(name, 1, &control);
    return control;
}

// The object view's globals, archive, multimedia fakes and clipboard for a
// case; a case without multimedia clears the fakes itself.
class ActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(YOMRegisterEventTypes());
        ASSERT_TRUE(YDKEventManager::InitializeMessages());
        YOMGlobals().objectFactory.Release();
        ASSERT_TRUE(CoreRoot()->GetInterface(IID_YOMObjectFactory, YOMGlobals().objectFactory.Receive()));
        ASSERT_TRUE(pagedialogs::BindCanvasViewArchive());
        m_keptFactory = g_oMultimediaFactory;
        m_keptDevices = g_oMultimediaDevices;
        m_media.Attach(new fakemultimedia::FakeMultimediaFactory());
        m_media->clipsOfFiles = true;
        m_devices.Attach(new fakemultimedia::FakeMultimediaManager());
        m_devices->patterns[YMS_MEDIA_AUDIO] = {L"*.wav", L"*.mp3"};
        m_devices->patterns[YMS_MEDIA_VIDEO] = {L"*.mp4"};
        g_oMultimediaFactory = YDKPtr<YMSMultimediaFactory>(m_media.Get());
        g_oMultimediaDevices = YDKPtr<YMSMultimediaManager>(m_devices.Get());
        const uint32_t format = g_oWindowFactory->RegisterDataFormat(YOM_OBJECT_DATA_FORMAT_ID);
        YOMGlobals().clipboardManager.Attach(new YOMClipboardManagerImpl(format));
    }
    void TearDown() override
    {
        if (!m_host.IsNull())
            m_host->Destroy();
        m_host.Release();
        YOMGlobals().clipboardManager.Release();
        g_oMultimediaFactory = m_keptFactory;
        g_oMultimediaDevices = m_keptDevices;
        m_media.Release();
        m_devices.Release();
        g_oWindowTable.Release();
        g_oStringTable.Release();
        g_oResource.Release();
        YOMGlobals().objectFactory.Release();
        YDKEventManager::UninitializeMessages();
    }
    // No multimedia system at all, as in a notebook without its plug-in.
    void WithoutMultimedia()
    {
        g_oMultimediaFactory.Release();
        g_oMultimediaDevices.Release();
    }

    YOMObjectFactory* Factory() { return YOMGlobals().objectFactory.Get(); }
    YDKPtr<YOMPage> Page(const wchar_t* name = nullptr)
    {
        YDKPtr<YOMObject> layer;
        Factory()->CreateLayer(nullptr, nullptr, &layer);
        YDKPtr<YOSList> layers = YOMNewList();
        layers->AddTail(layer);
        YDKPtr<YOMPage> page;
        EXPECT_TRUE(Factory()->CreatePage(nullptr, 1024, 768, 0xFFFFFFFFu, layers, &page));
        if (name != nullptr)
            page->SetMetadata(L"NAME", String(name), 0);
        return page;
    }
    YDKPtr<YOMDocument> Document(const std::vector<YDKPtr<YOMPage>>& pages)
    {
        YDKPtr<YOSList> list = YOMNewList();
        for (const YDKPtr<YOMPage>& page : pages)
            list->AddTail(page);
        YDKPtr<YOMDocument> document;
        EXPECT_TRUE(Factory()->CreateDocument(nullptr, list, &document));
        document->FinishBuild();
        document->PrepareForUse();
        return document;
    }
    // A rectangle on the document's first page.
    YDKPtr<YOMObject> Rectangle(YOMDocument* document)
    {
        YDKPtr<YOMObject> page, layer, box;
        document->GetChild(0, &page);
        YOMAs<YOMPage>(page)->GetObjectLayer(&layer);
        Factory()->CreateRectangle(nullptr, 10, 10, 60, 50, 0.0f, 1.0f, 0xFF000000u, 0, 0xFF3366CCu, 255, &box);
        layer->AppendChild(box);
        return box;
    }
    // A clip of the file with the extension as its type.
    YDKPtr<YMSMultimediaClip> Clip(const std::wstring& file, const wchar_t* type)
    {
        YDKPtr<YMSMultimediaClip> clip;
        m_media->CreateClip(file.c_str(), nullptr, type, 1, &clip);
        return clip;
    }
    // A shown top-level of its own for panels.
    YWSWindow* Host()
    {
        if (m_host.IsNull())
        {
            EXPECT_TRUE(g_oWindowFactory->CreateWindow(L"Panel host", 40, 40, 600, 400, 0, 0, nullptr, &m_host));
        }
        return m_host;
    }
    void ShowHost()
    {
        m_host->Show(1);
        EXPECT_TRUE(yoreltest::PumpUntil([] { return yoreltest::TopLevelTitled("Panel host") != nullptr; }));
    }

    YDKPtr<fakemultimedia::FakeMultimediaFactory> m_media;
    YDKPtr<fakemultimedia::FakeMultimediaManager> m_devices;
    YDKPtr<YMSMultimediaFactory> m_keptFactory;
    YDKPtr<YMSMultimediaManager> m_keptDevices;
    YDKPtr<YWSWindow> m_host;
};
} // namespace actionstest
