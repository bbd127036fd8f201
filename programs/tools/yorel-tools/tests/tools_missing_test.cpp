// A toolbox whose archive lacks a toolbar and a picture still opens: the
// area of the missing toolbar has no height and a level-2 line names it,
// the button without its picture shows none. The archive is the program's
// own, made again without those entries in the test's installation.
#include <dirent.h>

#include <regex>

#include "BarsTestSupport.h"
#include "ToolsTestSupport.h"

namespace
{
using namespace toolstest;
using yoreltest::PumpUntil;

// app_tools.yrf from the source folder's tables and the pictures made for
// it, without TOOLBAR_EDIT_TOOLS and the eraser's picture.
void WriteWantingArchive(yoreltest::TestInstallation& installation)
{
    yoreltest::ZipEntries entries;
    const auto add = [&](const std::string& folder, bool tables) {
        DIR* dir = ::opendir(folder.c_str());
        if (dir == nullptr)
            return;
        while (struct dirent* entry = ::readdir(dir))
        {
            const std::string name = entry->d_name;
            const bool table = name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0;
            if (table != tables || name == "eraser.png" || name == "." || name == "..")
                continue;
            std::string content = yoreltest::ReadFile(folder + "/" + name);
            if (name == "resource.xml")
                content = std::regex_replace(
                    content, std::regex("<TOOLBAR NAME=\"TOOLBAR_EDIT_TOOLS\">[^]*?</TOOLBAR>"), std::string());
            entries.emplace_back(yoreltest::Wide(name), content);
        }
        ::closedir(dir);
    };
    add(std::string(std::getenv("YOREL_SOURCE_DIR")) + "/resources/app_tools", true);
    add(TOOLS_IMAGES, false);
    const std::string archive = installation.ResourcesDir() + "/app_tools.yrf";
    ::unlink(archive.c_str());
    yoreltest::WriteZip(archive, entries);
}

yoreltest::WindowSystemServices WantingServices()
{
    yoreltest::WindowSystemServices services = ToolsServices();
    services.prepare = WriteWantingArchive;
    return services;
}

::testing::Environment* const g_windowEnvironment = ::testing::AddGlobalTestEnvironment(
    new yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", WantingServices()));
::testing::Environment* const g_archiveEnvironment =
    ::testing::AddGlobalTestEnvironment(new ToolsArchiveEnvironment());

TEST(ToolboxWithoutResources, OpensWithoutTheMissingToolbarAndPicture)
{
    YDKPtr<RecordingTools> tools;
    tools.Attach(new RecordingTools(3));
    YSAToolsWindow* toolbox = new YSAToolsWindow(tools, true);
    ASSERT_NE(toolbox->GetMainWindow(), nullptr);
    toolbox->ShowWindow(true);
    EXPECT_TRUE(toolbox->GetMainWindow()->IsVisible());
    EXPECT_FALSE(toolbox->GetEditArea()->IsVisible());
    EXPECT_EQ(yoreltest::LoggedLines(YOS_LOG_ERROR, "The toolbar TOOLBAR_EDIT_TOOLS is missing").size(), 1u);
    // The toolbox is as high as its other areas and their gaps: the missing
    // one takes no room.
    float height = 0;
    for (YWSWindow* area : {toolbox->GetTitle(), toolbox->GetSelectionArea(), toolbox->GetColorArea(),
                            toolbox->GetPanel(), toolbox->GetPropertiesExArea(), toolbox->GetApplicationsArea(),
                            toolbox->GetInteractiveArea(), toolbox->GetMarkupArea()})
    {
        float width = 0, areaHeight = 0;
        area->GetSize(&width, &areaHeight);
        height += areaHeight;
    }
    EXPECT_NEAR(toolbox->FullHeight(), height + 7, 0.0001);
    // The eraser's button is there, without a picture, and still asks for the eraser.
    GtkWidget* shell = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (shell = ToolboxShell()) != nullptr; }));
    GtkWidget* eraser = yoreltest::FindWidget(shell, [&](GtkWidget* widget) {
        return GTK_IS_TOGGLE_BUTTON(widget) &&
               reinterpret_cast<uintptr_t>(g_object_get_data(G_OBJECT(widget), "yws-bars-item-id")) ==
                   (static_cast<uintptr_t>(Item(L"TOOLBAR_ITEM_ERASER")) | 0x10000u);
    });
    ASSERT_NE(eraser, nullptr);
    EXPECT_EQ(gtk_bin_get_child(GTK_BIN(eraser)), nullptr);
    ASSERT_TRUE(PumpUntil([&] {
        GtkAllocation allocation;
        gtk_widget_get_allocation(eraser, &allocation);
        return allocation.width > 1;
    }));
    ASSERT_TRUE(yoreltest::ClickWidget(eraser));
    EXPECT_TRUE(PumpUntil([&] { return !tools->toolsAsked.empty() && tools->toolsAsked.back() == 0x100001; }));
    toolbox->Close();
    toolbox->Release();
}
} // namespace
