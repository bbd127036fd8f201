// The tablet windows in this process on its X server: the window system
// loaded as a program loads it, the plug-in's archive as the kit's tables,
// and a tablet device manager of the test's own (pad input recorded) whose
// tablets the test makes. The test thread is the GTK thread.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "BoundArchive.h"
#include "LogRingReader.h"
#include "PadPen.h"
#include "PadTestSupport.h"
#include "WindowTestSupport.h"
#include "YTDDeviceSettingsDlg.h"
#include "YTDDevicesWindow.h"

namespace tabletwindows
{
// A product that is neither a pad nor a mobile device.
constexpr uint32_t kOtherProduct = 0x1070009;

class TabletWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_archive.IsBound());
        // The first numbered pad is the teacher's, whatever an earlier test left.
        YDKRegistryKey(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM, L"YTD").SetBool(L"HasTeacher", true);
        output = new padtest::RecordingOutput();
        manager = new YTDDeviceManagerImpl(true, std::unique_ptr<YTDPadOutput>(output));
        ASSERT_TRUE(manager->IsReady());
        g_pYTDDeviceManager = manager;
        m_carriedBefore = Carried();
    }
    void TearDown() override
    {
        // Every window call of the tablet windows ran on the GTK thread.
        EXPECT_EQ(Carried(), m_carriedBefore);
        if (manager != nullptr)
            manager->SetHandoffTarget(nullptr);
        page.reset();
        window.reset();
        for (YTDDevice* device : m_devices)
            device->Release();
        m_devices.clear();
        if (manager != nullptr)
        {
            manager->RemoveAllDevices();
            g_pYTDDeviceManager = nullptr;
            manager->Release();
        }
    }

    static size_t Carried()
    {
        return yoreltest::LoggedLines(YOS_LOG_TRACE, "carried to the GTK thread").size();
    }

    void MakeWindow()
    {
        window = std::make_unique<YTDDevicesWindow>(manager);
        ASSERT_TRUE(window->IsBuilt());
    }

    // A tablet the test holds until tear-down (numbered pads count against
    // the manager's pad numbers; mobile devices keep the mode they came with).
    YTDDevice* Tablet(const std::wstring& name, uint32_t product, uint32_t id, uint32_t mode, bool numbered)
    {
        YTDDevice* device = nullptr;
        EXPECT_TRUE(manager->CreateDevice(name.c_str(), product, id, 1000, 800, mode, numbered, &device));
        if (device != nullptr)
            m_devices.push_back(device);
        return device;
    }
    YTDDevice* Student(const std::wstring& name, uint32_t id)
    {
        return Tablet(name, YTD_PRODUCT_MOBILE, id, 0, false);
    }
    YTDDevice* Teacher(const std::wstring& name, uint32_t id)
    {
        return Tablet(name, YTD_PRODUCT_MOBILE, id, 1, false);
    }
    // Lets go of a tablet as its transport does: the manager removes it.
    void Remove(YTDDevice* device)
    {
        for (auto it = m_devices.begin(); it != m_devices.end(); ++it)
            if (*it == device)
            {
                m_devices.erase(it);
                device->Release();
                return;
            }
    }

    // The popup shown and mapped on the screen.
    bool PopupShows()
    {
        return yoreltest::PumpUntil([&] {
            return window->IsPopupVisible() && yoreltest::TopLevelTitled("Tablets") != nullptr;
        });
    }
    bool PopupHidden()
    {
        return yoreltest::PumpUntil([&] { return !window->IsPopupVisible(); });
    }
    // The popup's top-left corner on the screen.
    YOSPOINT PopupOrigin()
    {
        float x = 0, y = 0;
        window->GetPopup()->GetPosition(&x, &y);
        return {x, y};
    }
    // The middle of an icon's picture on the screen.
    GdkPoint IconPoint(size_t index)
    {
        const YOSPOINT origin = PopupOrigin();
        const YOSRECT& box = window->GetIcons()[index]->GetImageBox();
        return {static_cast<gint>(origin.x + (box.left + box.right) / 2),
                static_cast<gint>(origin.y + (box.top + box.bottom) / 2)};
    }
    GdkPoint ArrowPoint(YWSWindow* arrow)
    {
        const YOSPOINT origin = PopupOrigin();
        float x = 0, y = 0, w = 0, h = 0;
        arrow->GetPosition(&x, &y);
        arrow->GetSize(&w, &h);
        return {static_cast<gint>(origin.x + x + w / 2), static_cast<gint>(origin.y + y + h / 2)};
    }

    padtest::RecordingOutput* output = nullptr;
    YTDDeviceManagerImpl* manager = nullptr;
    std::unique_ptr<YTDDevicesWindow> window;
    std::unique_ptr<YTDDeviceSettingsDlg> page;

private:
    yoreltest::BoundArchive m_archive{L"dev_padunit.yrf"};
    std::vector<YTDDevice*> m_devices;
    size_t m_carriedBefore = 0;
};
} // namespace tabletwindows
