// The "Devices" page made in the system window of the test process, and a
// person choosing, typing and pressing on it as the page hears it.
#pragma once

#include "CaptureTestSupport.h"
#include "WindowsTestSupport.h"
#include "YCSDeviceSettingsWindow.h"
#include "YCSLengthText.h"
#include <memory>


namespace devicespagetest
{
using namespace capturewindows;

// Plays a person on a live YCSDeviceSettingsWindow: a helper changes a control's state and then
// calls the page's own handler, so the page reacts within the call. Results are read back from the
// controls, from the page's list of devices and from the record it shows, while the static readers
// ask the device itself. The boards come from BoardTest. Work on the controls runs on the test
// (GTK) thread; when a command blocks that thread, WhilePerson moves the person to a worker.
class DevicesPage : public BoardTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_oWindowSystem->CreateSystemWindow(&m_host) && !m_host.IsNull());
        m_page = std::make_unique<YCSDeviceSettingsWindow>();
        ASSERT_TRUE(m_page->IsAdded()) << "the page is in the settings window";
        // The modified mark is cleared once the page exists, so a mark found later does not stem
        // from making the page.
        m_host->SetSettingsModified(0);
    }
    void TearDown() override
    {
        // The page goes before its host, and both before the base class disconnects the boards, so
        // no page is left to follow them leaving.
        m_page.reset();
        m_host.Release();
        BoardTest::TearDown();
    }

    YDKPtr<YWSWindow> Control(const wchar_t* name) { return ControlOf(m_page->GetPanel(), name); }
    size_t Listed() { return m_page->GetListedDevices().size(); }
    // Waits until the page lists that many boards (their events come through
    // the page's event manager on this thread).
    void WaitListed(size_t count)
    {
        capturetest::Drain();
        EXPECT_TRUE(yoreltest::PumpUntil([&] { return Listed() == count; })) << Listed() << " listed";
    }
    std::vector<std::wstring> Items(const wchar_t* list)
    {
        std::vector<std::wstring> texts;
        YDKPtr<YWSWindow> control = Control(list);
        for (uint32_t i = 0; i < control->GetItemCount(); ++i)
        {
            YDKPtr<YOSString> text;
            control->GetItemText(control->GetItemIdAt(i), &text);
            // A missing text still takes a place, so an index into the result stays the item's
            // position in the list.
            texts.push_back(text.IsNull() ? L"?" : text->GetBuffer());
        }
        return texts;
    }
    // A person's choice of the item of that text in the list.
    void Choose(const wchar_t* list, const std::wstring& text)
    {
        YDKPtr<YWSWindow> control = Control(list);
        uint16_t item = YWS_ID_NONE;
        for (uint32_t i = 0; i < control->GetItemCount(); ++i)
        {
            YDKPtr<YOSString> shown;
            control->GetItemText(control->GetItemIdAt(i), &shown);
            // The loop runs on after a match, so of items with equal texts the last is chosen:
            // with matches at 0 and 2, item 2.
            if (!shown.IsNull() && text == shown->GetBuffer())
                item = control->GetItemIdAt(i);
        }
        ASSERT_NE(item, YWS_ID_NONE) << "no item " << YDKToUTF8(text.c_str());
        // The selection is set first, so the handler finds the new choice in the control. A failed
        // ASSERT leaves only this helper; the calling test runs on.
        ASSERT_TRUE(control->SetSelection(item));
        m_page->OnWindowListSelectionChanged(control);
    }
    // A person's typing into an edit.
    void Type(const wchar_t* edit, const wchar_t* text)
    {
        YDKPtr<YWSWindow> control = Control(edit);
        // A person cannot type into a disabled edit, so the handler is not called for one.
        ASSERT_TRUE(control->IsEnabled()) << YDKToUTF8(edit);
        control->SetText(text);
        m_page->OnWindowTextChanged(control);
    }
    void Press(const wchar_t* button)
    {
        YDKPtr<YWSWindow> control = Control(button);
        ASSERT_TRUE(control->IsEnabled()) << YDKToUTF8(button);
        m_page->OnWindowCommand(control, g_oWindowTable->GetItemId(button));
    }
    // The sender is the host window here, not one of the page's controls as in Press.
    void HostCommand(uint16_t command) { m_page->OnWindowCommand(m_host, command); }
    std::wstring Text(const wchar_t* name) { return YCSWindowText(Control(name)); }
    bool Enabled(const wchar_t* name) { return Control(name)->IsEnabled() != 0; }
    static YOSRECT Bounds(YCSDevice* device)
    {
        YDKPtr<YOSShape> shape;
        EXPECT_TRUE(device->GetShape(&shape) && !shape.IsNull());
        return shape.IsNull() ? YOSRECT{0, 0, 0, 0} : shape->GetBounds();
    }
    static std::wstring Name(YCSDevice* device)
    {
        YDKPtr<YOSString> name;
        return device->GetName(&name) && !name.IsNull() ? std::wstring(name->GetBuffer()) : std::wstring();
    }
    static std::wstring StyleName(YCSDevice* device)
    {
        YDKPtr<YCSSimpleDevice> simple;
        YDKPtr<YCSMountingStyle> style;
        YDKPtr<YOSString> name;
        // The order matters: each call uses the pointer the one before it filled in. A device
        // without the simple interface yields an empty text, not a failure.
        if (!device->QueryInterface(IID_YCSSimpleDevice, simple.Receive()) || !simple->GetMountingStyle(&style) ||
            !style->GetName(&name) || name.IsNull())
            return L"";
        return name->GetBuffer();
    }
    // Reads the page's record, where StyleName reads the device, so a test can compare the two.
    std::wstring ShownStyle()
    {
        const YCSDeviceData* record = m_page->GetShownRecord();
        YDKPtr<YOSString> name;
        if (record == nullptr || record->mountingStyle.IsNull() || !record->mountingStyle->GetName(&name))
            return L"";
        return name->GetBuffer();
    }
    YOSRECT ShownBounds()
    {
        const YCSDeviceData* record = m_page->GetShownRecord();
        return record == nullptr || record->shape.IsNull() ? YOSRECT{0, 0, 0, 0} : record->shape->GetBounds();
    }
    // Runs the page's command on this (the GTK) thread while a person acts
    // on a worker.
    void WhilePerson(const std::function<void()>& run, const std::function<void()>& person)
    {
        std::atomic<bool> done{false};
        std::thread worker([&] {
            person();
            done = true;
        });
        run();
        // The person may still be waiting for this thread, as OnGtkThread does, after run()
        // returns. Joining without pumping first would then block both threads.
        yoreltest::PumpUntil([&] { return done.load(); }, std::chrono::minutes(2));
        worker.join();
    }
    // For a worker only: OnGtkThread waits for an idle callback, which could not run if the GTK
    // thread itself were waiting here.
    static bool WaitShown(const std::string& title)
    {
        return yoreltest::WaitFor([&] {
            bool shown = false;
            OnGtkThread([&] { shown = yoreltest::TopLevelTitled(title) != nullptr; });
            return shown;
        });
    }

    YDKPtr<YWSWindow> m_host;
    std::unique_ptr<YCSDeviceSettingsWindow> m_page;
};

} // namespace devicespagetest
