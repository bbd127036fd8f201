// The vote pane's tests: the fake vote view in the installation in place of
// the real vote view, a document manager of the object view on a window of its
// own (no views, so that document events may come from any thread), the
// lesson's question and result objects, and message boxes answered as a
// user would.
#pragma once

#include <gtk/gtk.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FakeMultimedia.h"
#include "NotebookTestSupport.h"
#include "NotebookWindowTestSupport.h"
#include "YDKXMLUtils.h"
#include "YVMFakeVoteView.h"
#include "YVMManager.h"
#include "YSAVoteViewWindow.h"

namespace votetest
{
// The vote view's place taken by the fake, and the fake's archive.
inline yoreltest::WindowSystemServices FakeVoteViewServices()
{
    return notebooktest::NotebookServices([](yoreltest::TestInstallation& installation) {
        ASSERT_TRUE(notebooktest::ReplaceStagedPlugin(installation, "crs_pollview.so", FAKE_VOTE_VIEW_PLUGIN));
        ::symlink(FAKE_VOTE_VIEW_ARCHIVE, (installation.ResourcesDir() + "/crs_pollview_fake.yrf").c_str());
    });
}

// A question element of the fixtures (data/vote_question_fuzzer), by name.
inline std::wstring Fixture(const std::string& name)
{
    std::ifstream file(std::string(VOTE_QUESTION_FIXTURES) + "/" + name + ".xml");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return yoreltest::Wide(text);
}

inline YDKPtr<YOSXMLElement> Element(const std::wstring& xml)
{
    YDKPtr<YOSXMLDocument> document;
    YDKPtr<YOSXMLElement> element;
    if (YDKStringToXML(xml.c_str(), &document) && !document.IsNull())
        document->GetDocumentElement(&element);
    return element;
}

// Answers every message box shown while it lives with the button
// (YWS_MB_YES or YWS_MB_NO) from the main loop, keeping their texts.
class BoxAnswer
{
public:
    explicit BoxAnswer(uint32_t button) : m_nButton(button) { m_nSource = g_timeout_add(10, &BoxAnswer::Tick, this); }
    ~BoxAnswer() { g_source_remove(m_nSource); }
    BoxAnswer(const BoxAnswer&) = delete;
    BoxAnswer& operator=(const BoxAnswer&) = delete;

    bool Answered() const { return !texts.empty(); }
    bool Asked(const std::string& text) const
    {
        for (const std::string& shown : texts)
            if (shown == text)
                return true;
        return false;
    }

    std::vector<std::string> texts;

private:
    static gboolean Tick(gpointer data)
    {
        BoxAnswer* self = static_cast<BoxAnswer*>(data);
        GtkWidget* dialog = yoreltest::ShownMessageDialog();
        if (dialog == nullptr || dialog == self->m_pLast)
            return TRUE;
        self->m_pLast = dialog;
        gchar* shown = nullptr;
        g_object_get(dialog, "text", &shown, nullptr);
        self->texts.push_back(shown != nullptr ? shown : "");
        g_free(shown);
        gtk_dialog_response(GTK_DIALOG(dialog), static_cast<gint>(self->m_nButton));
        return TRUE;
    }

    uint32_t m_nButton;
    guint m_nSource = 0;
    GtkWidget* m_pLast = nullptr;
};

// A pane on a document manager of a window of its own; the manager's
// document is the lesson.
class VotePaneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Vote Pane", 20, 20, 800, 600, 0x14000, 0, nullptr, &m_host));
        m_host->Show(1);
        YDKPtr<YOMCanvasViewFactory> views;
        ASSERT_TRUE(g_oRoot->GetInterface(IID_YOMCanvasViewFactory, views.Receive()));
        ASSERT_TRUE(views->CreateDocumentManager(m_host, L"Notebook", 1023, &m_manager));
        ASSERT_TRUE(m_manager->GetDocument(&m_document));
        ASSERT_TRUE(g_oRoot->GetInterface(IID_YOMObjectFactory, m_model.Receive()));
        YDKPtr<YVMVoteViewFactory> factory;
        ASSERT_TRUE(g_oRoot->GetInterface(IID_YVMVoteViewFactory, factory.Receive()));
        ASSERT_TRUE(factory->QueryInterface(IID_YVMFakeVoteView, m_fake.Receive()));
        m_fake->SetDevice(true);
        m_fake->SetPollingTaken(false);
        m_fake->SetButtonsMode(0);
        m_fake->SetResults(nullptr, nullptr);
    }
    void TearDown() override
    {
        if (m_pane != nullptr)
            m_pane->Release();
        m_pane = nullptr;
        m_document.Release();
        m_manager.Release();
        if (!m_host.IsNull())
            m_host->Destroy();
        m_fake->ClearCalls();
    }

    YSAVoteViewWindow* MakePane()
    {
        m_pane = new YSAVoteViewWindow(m_manager, m_host);
        EXPECT_TRUE(m_pane->IsValid());
        m_fake->ClearCalls();
        return m_pane;
    }
    // The lesson has `count` pages, its first current.
    void Pages(uint32_t count)
    {
        while (m_document->GetPageCount() < count)
        {
            YDKPtr<YOMPage> page;
            ASSERT_TRUE(m_model->CreatePage(nullptr, 1000, 750, 0xFFFFFFFFu, nullptr, &page));
            ASSERT_TRUE(m_document->InsertPage(page, m_document->GetPageCount()));
        }
        m_document->SetCurrentPageIndex(0);
    }
    // A multimedia object with the metadata, none for an empty key.
    YDKPtr<YOMObject> Media(const wchar_t* key, const std::wstring& xml)
    {
        YDKPtr<YOMObject> object;
        YDKPtr<fakemultimedia::FakeClip> clip;
        clip.Attach(new fakemultimedia::FakeClip());
        EXPECT_TRUE(m_model->CreateMultimediaObject(100, 100, clip, nullptr, 255, &object));
        if (key != nullptr && !object.IsNull())
            object->SetMetadata(key, Element(xml), 0);
        return object;
    }
    YDKPtr<YOMObject> Question(const std::string& fixture) { return Media(L"YM_VOTE_QUESTION", Fixture(fixture)); }
    YDKPtr<YOMObject> Layer(uint32_t page)
    {
        YDKPtr<YOMPage> found;
        YDKPtr<YOMObject> layer;
        if (m_document->GetPage(page, &found))
            found->GetActiveChild(&layer);
        return layer;
    }
    void Put(YOMObject* object, uint32_t page) { ASSERT_TRUE(Layer(page)->AppendChild(object)); }
    void Take(YOMObject* object, uint32_t page) { ASSERT_TRUE(Layer(page)->RemoveChild(object)); }
    static std::wstring Meta(YOMObject* object, const wchar_t* key)
    {
        YDKPtr<YOSObject> value;
        YDKPtr<YOSString> text;
        if (!object->GetMetadata(key, &value) || value.IsNull())
            return L"<none>";
        if (value->QueryInterface(IID_YOSString, text.Receive()))
            return text->GetBuffer();
        YDKPtr<YOSXMLElement> element;
        YDKPtr<YOSString> tag;
        if (value->QueryInterface(IID_YOSXMLElement, element.Receive()) && element->GetTagName(&tag))
            return L"<" + std::wstring(tag->GetBuffer()) + L">";
        return L"<value>";
    }
    // Writes a change-mode request as a question object does.
    static void Ask(YOMObject* question, const wchar_t* mode, uint32_t flags = 0)
    {
        YDKPtr<YOSString> value;
        g_oObjectFactory->CreateString(mode, &value);
        question->SetMetadata(L"YM_QUESTION_CHANGE_MODE", value, flags);
    }
    // How many recorded calls begin with the text.
    size_t Count(const std::wstring& call)
    {
        size_t count = 0;
        for (const std::wstring& made : m_fake->Calls())
            count += made.compare(0, call.size(), call) == 0 ? 1 : 0;
        return count;
    }
    bool Shown() { return m_pane->GetWindow()->IsVisible() != 0; }

    YDKPtr<YWSWindow> m_host;
    YDKPtr<YOMDocumentManager> m_manager;
    YDKPtr<YOMDocument> m_document;
    YDKPtr<YOMObjectFactory> m_model;
    YDKPtr<YVMFakeVoteView> m_fake;
    YSAVoteViewWindow* m_pane = nullptr;
};
} // namespace votetest
