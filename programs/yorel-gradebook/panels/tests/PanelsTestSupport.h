// The panel tests' process: the window system on this test's X server, the
// vote model as bus host, the gradebook's archive bound as the program
// binds it (texts and pictures); a top-level holding a "Panel Container"
// the panels fill; painting a panel into a bitmap; and what a panel holds
// read as lines.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKServices.h"
#include "YSAInformationPanel.h"
#include "YSAGradebookRoutines.h"
#include "YVMManager.h"

namespace paneltest
{
inline yoreltest::WindowSystemServices VoteModelServices()
{
    yoreltest::WindowSystemServices services;
    services.services = {IID_YVMManager};
    services.runFlags = YOS_CORE_RUN_SERVICES;
    services.coreFlags = 1;
    return services;
}

inline YDKPtr<YVMManager> Manager()
{
    YDKPtr<YVMManager> manager;
    g_oRoot->GetInterface(IID_YVMManager, reinterpret_cast<void**>(manager.Receive()));
    return manager;
}

inline YOS_SYSTEM_TIME Day(uint16_t day, uint16_t hour = 9)
{
    YOS_SYSTEM_TIME date{};
    date.year = 2026;
    date.month = 4;
    date.day = day;
    date.hour = hour;
    return date;
}

// A new class of a name no other test uses, with students (first, last)
// holding handsets 0, 1, ... in order.
inline YDKPtr<YVMClass> NewClass(const std::wstring& name,
                          std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> students = {})
{
    YDKPtr<YVMClass> owner;
    EXPECT_TRUE(Manager()->CreateClass(name.c_str(), 0, &owner));
    int32_t handset = 0;
    for (const auto& [first, last] : students)
    {
        YDKPtr<YVMStudent> student;
        EXPECT_TRUE(Manager()->CreateStudent(first, L"", last, 0, &student));
        EXPECT_TRUE(owner->AddStudent(student));
        EXPECT_TRUE(owner->SetHandsetID(student, handset++));
    }
    return owner;
}

inline YDKPtr<YVMStudent> Member(YVMClass* owner, const std::wstring& last)
{
    for (const YDKPtr<YVMStudent>& student : YSAStudentsOf(owner))
    {
        std::wstring name;
        if (YSALastName(student, &name) && name == last)
            return student;
    }
    return {};
}

class ArchiveEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(YDKBindCoreServices(yoreltest::Process().core->Root(), L"app_gradebook.yrf"));
        ASSERT_TRUE(LoadWindowSystemFacility());
        ASSERT_TRUE(LoadImageTableFacility());
        ASSERT_FALSE(g_oWindowTable.IsNull());
        ASSERT_FALSE(Manager().IsNull());
    }
    void TearDown() override
    {
        UnloadWindowSystemFacility();
        UnloadImageTableFacility();
        g_oStringTable.Release();
        g_oResource.Release();
    }
};

constexpr char kTitle[] = "Panel harness";
constexpr float kWidth = 253;
constexpr float kHeight = 420;

// A top-level with the container the panels fill.
class PanelHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Panel harness", 30, 30, kWidth, kHeight, 0x14000, 0, nullptr,
                                                   &m_top));
        ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Panel Container", 0, 0, kWidth, kHeight, 0x1002, 0, m_top,
                                                   &m_container));
        m_top->Show(1);
    }
    void TearDown() override
    {
        if (!m_container.IsNull())
            m_container->Destroy();
        if (!m_top.IsNull())
            m_top->Destroy();
    }

    // The top-level's client origin on the screen once it is viewable.
    bool Origin(int* x, int* y)
    {
        GtkWindow* top = nullptr;
        if (!yoreltest::PumpUntil([&] { return (top = yoreltest::TopLevelTitled(kTitle)) != nullptr; },
                                  std::chrono::seconds(30)))
            return false;
        GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(top));
        if (!yoreltest::PumpUntil([&] { return gdk_window_is_viewable(window) != FALSE; }, std::chrono::seconds(30)))
            return false;
        gdk_window_get_origin(window, x, y);
        return true;
    }

    YDKPtr<YWSWindow> m_top;
    YDKPtr<YWSWindow> m_container;
};

// The panel painted into a bitmap of its window's size: ARGB words, rows
// top to bottom.
inline std::vector<uint32_t> Paint(YSAInformationPanel& panel, uint32_t* width, uint32_t* height)
{
    float w = 0, h = 0;
    panel.GetWindow()->GetClientSize(&w, &h);
    *width = static_cast<uint32_t>(w);
    *height = static_cast<uint32_t>(h);
    std::vector<uint32_t> pixels(size_t(*width) * *height);
    YDKPtr<YGSGraphics> graphics;
    if (!g_oGraphicsFactory->CreateBitmapImage(*width, *height, &graphics))
        return {};
    panel.OnWindowDraw(panel.GetWindow(), graphics, 0, 0, int32_t(*width), int32_t(*height));
    YGSBitmapImage* image = nullptr;
    if (!graphics->GetImage(&image) || image == nullptr || !image->GetPixelData(pixels.data()))
        return {};
    // Blue, green, red, alpha bytes are one little-endian ARGB word.
    return pixels;
}

// What the panel holds in id order: "G:title" for a group, "-" for a
// separator, "I" for an image and the text of a line, a link's marked "*".
inline std::vector<std::wstring> Lines(const YSAInformationPanel& panel)
{
    std::vector<std::wstring> lines;
    for (const auto& [id, item] : panel.GetItems())
    {
        switch (item.kind)
        {
        case YSA_PANEL_ITEM_GROUP:
            lines.push_back(L"G:" + item.text);
            break;
        case YSA_PANEL_ITEM_SEPARATOR:
            lines.push_back(L"-");
            break;
        case YSA_PANEL_ITEM_IMAGE:
            lines.push_back(L"I");
            break;
        default:
            lines.push_back(((item.flags & YSA_PANEL_ITEM_LINK) != 0 ? L"*" : L"") + item.plain);
        }
    }
    return lines;
}

inline YDKPtr<YGSBitmapImage> SolidImage(uint32_t width, uint32_t height, uint32_t argb)
{
    std::vector<uint32_t> pixels(size_t(width) * height, argb);
    YDKPtr<YGSBitmapImage> image;
    g_oGraphicsFactory->CreateBitmapImageFromData(width, height, pixels.data(), &image);
    return image;
}
} // namespace paneltest
