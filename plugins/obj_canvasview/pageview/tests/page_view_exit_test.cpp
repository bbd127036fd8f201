// The pen left selected when the program ends: a tool event still pending
// keeps the tool set past the tools manager and the object model's
// unloading, so the set must have let go of its tool object by then. The
// process ending cleanly is part of the test: its own executable, so that
// the model unloads after these cases exactly as the program's does.
#include "PageViewFixture.h"

namespace
{
using namespace pageviewtest;

::testing::Environment* const g_exitWindowEnvironment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true));
::testing::Environment* const g_exitModelEnvironment = ::testing::AddGlobalTestEnvironment(new ModelEnvironment());

// The input fixture's own teardown without choosing another tool first:
// what a user's exit with the pen in hand does.
class PenAtExitTest : public PageViewInputTest
{
protected:
    void TearDown() override
    {
        if (!m_manager.IsNull())
            m_manager->SetActiveView(nullptr);
        m_tools.Release();
        m_manager.Release();
        m_document.Release();
        m_view = nullptr;
        PageViewTest::TearDown();
    }
    static bool HoldsToolObject(YOMEditorTools* tools)
    {
        YDKPtr<YOMToolObject> object;
        tools->GetTool(&object);
        return !object.IsNull();
    }
};

TEST_F(PenAtExitTest, TheToolsManagersShutdownTakesTheToolObjectsOfEveryToolSet)
{
    Open(YOM_TOOL_PEN);
    Drag({{40, 40}, {80, 60}, {120, 40}});
    ASSERT_EQ(Count(), 1u);
    YDKPtr<YOMEditorTools> tools = m_tools;
    ASSERT_TRUE(HoldsToolObject(tools));
    // A tool change whose event nobody has taken yet holds the set.
    tools->SetTool(YOM_TOOL_HIGHLIGHTER);
    ASSERT_TRUE(HoldsToolObject(tools));

    YOMGlobals().editorToolsManager->Shutdown();
    EXPECT_FALSE(HoldsToolObject(tools));
    EXPECT_EQ(tools->GetTool(nullptr), YOM_TOOL_HIGHLIGHTER) << "the tool itself stays";
    // Nor is another made: a change that arrives meanwhile (the bus) or a
    // caller asking for a fresh object gets none.
    tools->SetTool(YOM_TOOL_PEN);
    EXPECT_FALSE(HoldsToolObject(tools));
    YDKPtr<YOMToolObject> fresh;
    EXPECT_EQ(tools->CreateToolObject(&fresh), YOM_TOOL_PEN);
    EXPECT_TRUE(fresh.IsNull());
}

// The plain case the program meets: the pen selected, a stroke drawn, then
// the end; the process must end without a crash after the model unloads.
TEST_F(PenAtExitTest, ThePenSelectedAtTheEndOutlivesNoModel)
{
    Open(YOM_TOOL_PEN);
    Drag({{30, 30}, {60, 90}, {150, 120}});
    EXPECT_EQ(Count(), 1u);
    m_tools->SetTool(YOM_TOOL_ERASER);
    m_tools->SetTool(YOM_TOOL_PEN);
}
} // namespace
