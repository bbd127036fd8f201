// The wizard plug-in's tests on the test's X server: a core of the test
// process with the window system, the object view and the wizard plug-in
// of an installation holding the demo pack; the test's own copy of the
// wizard (its static library) bound to the core's repository manager and
// the staged archive; runs of the dialog driven from inside its modal loop;
// and the description of a demo activity taken along the manager's road.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "FileTestHelpers.h"
#include "WindowTestSupport.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKXMLUtils.h"
#include "YICCollectionWalk.h"
#include "YICLessonWizardGlobals.h"
#include "YICLessonWizardWindowImpl.h"
#include "YICTemplatePackage.h"
#include "YorelTestSupport.h"
#include "yom/YOMObjectModel.h"

namespace wizardui
{
inline yoreltest::WindowSystemServices Services()
{
    yoreltest::WindowSystemServices more;
    more.services = {IID_YICLessonWizardFactory, IID_YOMCanvasViewFactory};
    more.prepare = [](yoreltest::TestInstallation& installation) {
        const yoreltest::ToolResult imported = yoreltest::RunTool(
            std::string("'") + CONTENT_IMPORTER + "' --installation '" + installation.Dir() + "' '" +
            CONTENT_DEMO_PACK + "' 2>&1");
        ASSERT_EQ(imported.status, 0) << imported.output;
    };
    return more;
}

// The run's dialog while `during` runs inside its modal loop, once its
// window shows; `during` ends the run.
inline uint32_t RunWhileOpen(YICLessonWizardWindowImpl* dialog, uint32_t mode, YOSObject* description,
                             const std::function<void(YICLessonWizardWindowImpl*)>& during)
{
    struct Driver
    {
        YICLessonWizardWindowImpl* dialog;
        std::function<void(YICLessonWizardWindowImpl*)> during;
        bool ran = false;
    } driver{dialog, during};
    const guint source = g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
            Driver* self = static_cast<Driver*>(data);
            if (YICLessonWizardWindowImpl::Running() != self->dialog || self->dialog->GetDialogWindow() == nullptr ||
                !self->dialog->GetDialogWindow()->IsVisible())
                return TRUE;
            self->ran = true;
            self->during(self->dialog);
            // A failed assertion leaves `during` early: the run still ends,
            // unless `during` finished it.
            if (YICLessonWizardWindowImpl::Running() == self->dialog &&
                (self->dialog->GetManager() == nullptr ||
                 self->dialog->GetManager()->GetResult() == YIC_WIZARD_RESULT_NONE))
                self->dialog->Cancel();
            return FALSE;
        },
        &driver);
    const uint32_t result = dialog->DoModal(nullptr, mode, description);
    if (!driver.ran)
        g_source_remove(source);
    return result;
}

// The wizard's drag format, which the module start registers: the test's
// copy of the wizard has none.
inline void RegisterDragFormat()
{
    if (g_nWizardDragFormat == 0)
        g_nWizardDragFormat = g_oWindowFactory->RegisterDataFormat(YIC_WIZARD_DRAG_FORMAT_ID);
}

// The mapped top-levels of this process.
inline int MappedTopLevels()
{
    int count = 0;
    GList* all = gtk_window_list_toplevels();
    for (GList* item = all; item != nullptr; item = item->next)
        if (gtk_widget_get_mapped(GTK_WIDGET(item->data)))
            ++count;
    g_list_free(all);
    return count;
}

// A point of a window's client on the screen.
inline YOSPOINT OnScreen(YWSWindow* window, float x, float y)
{
    YOSPOINT point{x, y};
    g_oWindowSystem->ClientToScreen(window, &point);
    return point;
}

// Clicks there as a person does, with Ctrl held when asked: held until
// this process has seen the click, which asks for the key's state then.
inline void ClickAt(const YOSPOINT& point, bool ctrl = false)
{
    const std::string click =
        "xdotool mousemove " + std::to_string(int(point.x)) + " " + std::to_string(int(point.y)) + " click 1 2>&1";
    if (!ctrl)
    {
        yoreltest::RunTool(click);
        return;
    }
    yoreltest::RunTool("xdotool keydown ctrl 2>&1");
    yoreltest::PumpUntil([] { return (g_oWindowSystem->IsKeyDown(79) & YWS_KEY_HELD) != 0; },
                         std::chrono::seconds(5));
    yoreltest::RunTool(click);
    yoreltest::PumpFor(std::chrono::milliseconds(500));
    yoreltest::RunTool("xdotool keyup ctrl 2>&1");
}

// The wizard's dialog as the screen shows it, kept under the name.
inline void SaveDialogScreen(const char* name)
{
    GtkWindow* top = yoreltest::TopLevelTitled("Activity Wizard");
    ASSERT_NE(top, nullptr);
    gint left = 0, upper = 0, width = 0, height = 0;
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(top)), &left, &upper);
    gtk_window_get_size(top, &width, &height);
    yoreltest::SaveScreen(name, left, upper, width, height);
}

// The core keeps the first temporary folder it is asked for: the first
// template page is taken out here, in the process's own, and not in the
// folder of a case that goes when the case ends.
class TemplateFolderEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        YDKPtr<YOMDocument> document;
        const std::string package =
            yoreltest::Process().installation->Dir() + "/system/con_lessonwizard/templates/two_groups.ywt";
        ASSERT_TRUE(YICExtractTemplatePage(YDKFromUTF8(package.c_str()).c_str(), &document));
    }
};

class WizardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(yoreltest::BindModuleArchive(L"con_lessonwizard.yrf"));
        g_oRepositoryManager.Release();
        ASSERT_TRUE(g_oRoot->GetInterface(IID_YICRepositoryManager, g_oRepositoryManager.Receive()));
    }
    void TearDown() override
    {
        g_oRepositoryManager.Release();
        yoreltest::UnbindModuleArchive();
    }

    // The description of the scripted demo activity (SCIENCE, 8 to 10,
    // the two-group template by habitat into land and water, its pool of
    // seed 7), each text replaced by its replacement first.
    YDKPtr<YOSXMLElement> Description(const std::vector<std::pair<std::string, std::string>>& changes = {})
    {
        std::string text = yoreltest::ReadFile(std::string(WIZARD_ENGINE_DATA) + "/script_habitat_seed7.txt");
        const size_t start = text.find("<ACTIVITY");
        const size_t end = text.find("</ACTIVITY>");
        EXPECT_NE(start, std::string::npos);
        EXPECT_NE(end, std::string::npos);
        text = text.substr(start, end + 11 - start);
        for (const auto& change : changes)
        {
            const size_t at = text.find(change.first);
            EXPECT_NE(at, std::string::npos) << change.first;
            if (at != std::string::npos)
                text.replace(at, change.first.size(), change.second);
        }
        YDKPtr<YOSXMLDocument> document;
        YDKPtr<YOSXMLElement> root;
        EXPECT_TRUE(YDKStringToXML(YDKFromUTF8(text.c_str()).c_str(), &document));
        if (!document.IsNull())
            document->GetDocumentElement(&root);
        m_documents.push_back(document);
        return root;
    }

    std::vector<YDKPtr<YOSXMLDocument>> m_documents;
};
} // namespace wizardui
