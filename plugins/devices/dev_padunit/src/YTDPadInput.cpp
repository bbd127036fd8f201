/*
 * Turns pad pen and button events into pointer, key and command calls. OnEvent sorts events:
 * device and screen changes refresh the pad map or the screen transform, while pen and button
 * records go to HandlePen and HandleButton, which act only when m_owner is set. HandlePen scales
 * pad units to the screen through _Map and sends the result to a YTDPadOutput, whose version here
 * forwards to the window system. Pressed state and transform share m_lock. The screen rectangle is
 * read later on the GTK main loop into a shared cache, and the next mapped pen report picks it up.
 */
#include <cwchar>

#include <glib.h>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YTDModel.h"
#include "yis/YISManager.h"
#include "yws/YWSEvents.h"
#include "yws/YWSWindowSystem.h"

namespace
{
constexpr uint32_t kPrimary = YIS_MODE_PRIMARY_BUTTON;
constexpr uint32_t kSecondary = YIS_MODE_SECONDARY_BUTTON;
// The pen state of a move that asks for a secondary click.
constexpr uint32_t kSecondaryClickState = 4;
// Buttons 10, 11 and 23 are settled in HandleButton and have no row in kButtonTable.
constexpr uint32_t kButtonPageForward = 10;
constexpr uint32_t kButtonPageBack = 11;
constexpr uint32_t kButtonHandoff = 23;
// The whole current monitor.
constexpr uint32_t kCurrentMonitor = 0xFFFF0004;

class SystemOutput final : public YTDPadOutput
{
public:
    SystemOutput()
    {
        if (!g_oRoot.IsNull())
            g_oRoot->GetInterface(&m_interactive);
    }
    ~SystemOutput() override
    {
        // The lock keeps ReadOnGtkThread from clearing source between the test and the removal.
        // g_source_remove may call DropRead right here, which deletes the source's share of
        // PendingRead; m_read still holds its own, so the locked mutex stays alive.
        std::lock_guard<std::mutex> guard(m_read->lock);
        if (m_read->source != 0)
            g_source_remove(m_read->source);
        m_read->source = 0;
    }
    bool GetScreenRect(YOSRECT* out) override
    {
        return !g_oWindowSystem.IsNull() && g_oWindowSystem->GetScreenRect(0, kCurrentMonitor, out);
    }
    // Reads waiting for the main loop are one: each answers the same cache.
    void ReadScreenLater(std::function<void(const YOSRECT&)> done) override
    {
        if (g_oWindowSystem.IsNull())
            return;
        std::lock_guard<std::mutex> guard(m_read->lock);
        // The newest callback replaces one still waiting, and a non-zero source means an idle call
        // is already queued. The id is stored under the lock because the main loop may start the
        // idle function before g_idle_add_full returns.
        m_read->done = std::move(done);
        if (m_read->source == 0)
            m_read->source = g_idle_add_full(G_PRIORITY_DEFAULT, &SystemOutput::ReadOnGtkThread,
                                             new std::shared_ptr<PendingRead>(m_read), &SystemOutput::DropRead);
    }
    void PointerDown(uint32_t code, float x, float y, uint32_t owner, uint32_t unique) override
    {
        if (!g_oWindowSystem.IsNull())
            g_oWindowSystem->SendPointerDown(code, x, y, owner, unique, 1);
    }
    void PointerMove(uint32_t code, float x, float y, uint32_t owner, uint32_t unique) override
    {
        if (!g_oWindowSystem.IsNull())
            g_oWindowSystem->SendPointerMove(code, x, y, owner, unique, 1);
    }
    void PointerUp(uint32_t code, float x, float y, uint32_t owner, uint32_t unique) override
    {
        if (!g_oWindowSystem.IsNull())
            g_oWindowSystem->SendPointerUp(code, x, y, owner, unique, 1);
    }
    void KeyDown(uint32_t code) override
    {
        if (!g_oWindowSystem.IsNull())
            g_oWindowSystem->SendKeyDown(code);
    }
    void KeyUp(uint32_t code) override
    {
        if (!g_oWindowSystem.IsNull())
            g_oWindowSystem->SendKeyUp(code);
    }
    uint8_t GetMode() override { return m_interactive.IsNull() ? uint8_t(kPrimary) : m_interactive->GetMode(); }
    void SetMode(uint8_t mode) override
    {
        if (!m_interactive.IsNull())
            m_interactive->SetMode(mode);
    }

private:
    // Owned jointly by the output and the queued GLib source, so a read already running keeps its
    // lock and callback if the output is destroyed.
    struct PendingRead
    {
        std::mutex lock;
        guint source = 0;
        std::function<void(const YOSRECT&)> done;
    };
    static gboolean ReadOnGtkThread(gpointer data)
    {
        const std::shared_ptr<PendingRead>& read = *static_cast<std::shared_ptr<PendingRead>*>(data);
        std::function<void(const YOSRECT&)> done;
        {
            // Clearing source lets a later ReadScreenLater queue a new read and tells the
            // destructor that nothing is left to remove. The callback is moved out so that it runs
            // without the lock.
            std::lock_guard<std::mutex> guard(read->lock);
            read->source = 0;
            done.swap(read->done);
        }
        YOSRECT screen = {0, 0, 0, 0};
        if (done && !g_oWindowSystem.IsNull() && g_oWindowSystem->GetScreenRect(0, kCurrentMonitor, &screen))
            done(screen);
        return G_SOURCE_REMOVE;
    }
    static void DropRead(gpointer data) { delete static_cast<std::shared_ptr<PendingRead>*>(data); }

    YDKPtr<YISManager> m_interactive;
    const std::shared_ptr<PendingRead> m_read = std::make_shared<PendingRead>();
};

struct ButtonEntry
{
    uint32_t button;
    const wchar_t* name;
    const wchar_t* attributes[2][2];
};

// Rows are found by the button number of the record. Button 5, for example, becomes a COMMAND
// element with NAME YOM_SEND_COMMAND and ID COPY; a number without a row, such as 9, makes
// ExecuteButtonCommand return false.
const ButtonEntry kButtonTable[] = {
    {0, L"YOM_CHANGE_TOOL", {{L"TOOL", L"SELECTION"}, {nullptr, nullptr}}},
    {1, L"YOM_CHANGE_TOOL", {{L"TOOL", L"PEN"}, {nullptr, nullptr}}},
    {2, L"YOM_CHANGE_TOOL", {{L"TOOL", L"HIGHLIGHTER"}, {nullptr, nullptr}}},
    {3, L"YOM_CHANGE_TOOL", {{L"TOOL", L"ERASER"}, {nullptr, nullptr}}},
    {4, L"YOM_SEND_COMMAND", {{L"ID", L"CUT"}, {nullptr, nullptr}}},
    {5, L"YOM_SEND_COMMAND", {{L"ID", L"COPY"}, {nullptr, nullptr}}},
    {6, L"YOM_SEND_COMMAND", {{L"ID", L"PASTE"}, {nullptr, nullptr}}},
    {7, L"YOM_SEND_COMMAND", {{L"ID", L"UNDO"}, {nullptr, nullptr}}},
    {8, L"YOM_SEND_COMMAND", {{L"ID", L"REDO"}, {nullptr, nullptr}}},
    {13, L"YOS_APPLICATION", {{L"SYSNAME", L"bus:markup"}, {L"COMMAND_LINE", L"<CLOSE>"}}},
    {14, L"YOS_APPLICATION", {{L"SYSNAME", L"bus:texttools"}, {L"COMMAND_LINE", L"<TOGGLE>"}}},
    {15, L"YOS_APPLICATION", {{L"SYSNAME", L"bus:quickvote"}, {L"COMMAND_LINE", L"<CLOSE>"}}},
    {16, L"YOS_APPLICATION", {{L"SYSNAME", L"bus:view"}, {L"COMMAND_LINE", L"<CLOSE>"}}},
    {18, L"YOS_APPLICATION", {{L"SYSNAME", L"bus:launch"}, {L"COMMAND_LINE", L"<CLOSE>"}}},
    {21, L"YOS_APPLICATION", {{L"SYSNAME", L"bus:tools"}, {L"COMMAND_LINE", L"<TOGGLE>"}}},
};
} // namespace

std::unique_ptr<YTDPadOutput> YTDCreateSystemOutput()
{
    return std::make_unique<SystemOutput>();
}

void YTDDeviceManagerImpl::_BuildButtonTable()
{
    if (g_oXMLFactory.IsNull())
        return;
    for (const ButtonEntry& entry : kButtonTable)
    {
        YDKPtr<YOSXMLElement> element;
        if (!g_oXMLFactory->CreateElement(L"COMMAND", &element) || element.IsNull())
            continue;
        element->SetAttribute(L"NAME", entry.name);
        for (const auto& attribute : entry.attributes)
            if (attribute[0] != nullptr)
                element->SetAttribute(attribute[0], attribute[1]);
        m_buttons[entry.button] = element;
    }
}

// The stored element serves twice: its NAME attribute selects the command, and the element itself
// goes along as the command's data.
bool YTDDeviceManagerImpl::ExecuteButtonCommand(uint32_t button)
{
    auto at = m_buttons.find(button);
    if (m_commands.IsNull() || at == m_buttons.end())
        return false;
    YDKPtr<YOSString> name;
    if (!at->second->GetAttribute(L"NAME", &name) || name.IsNull())
        return false;
    return m_commands->ExecuteCommand(name->GetBuffer(), at->second) != 0;
}

bool YTDDeviceManagerImpl::HasTransform()
{
    std::lock_guard<std::recursive_mutex> guard(*m_lock);
    return m_hasTransform;
}

void YTDDeviceManagerImpl::Remap()
{
    if (m_output != nullptr)
    {
        // The callback holds the cache and not the manager, so a read that finishes after the
        // manager is gone still has a valid place to write.
        std::shared_ptr<YTDScreenCache> cache = m_screen;
        m_output->ReadScreenLater([cache](const YOSRECT& screen) { cache->Store(screen); });
    }
    std::lock_guard<std::recursive_mutex> guard(*m_lock);
    _RebuildTransform();
}

// Needs m_lock held. The first interactive device that is not being removed sets the scale for
// all; if its width or height is zero, the previous transform stays. A screen from 100 to 2020 and
// a pad 1000 units wide give m_scaleX 1.92 and m_offsetX 100, so x 500 maps to 100 + 960 = 1060.
void YTDDeviceManagerImpl::_RebuildTransform()
{
    const YOSRECT screen = m_screen->Read(&m_mappedScreen);
    for (YTDDeviceImpl* device : m_devices)
        if (!device->IsRemoving() && device->IsInteractive())
        {
            uint32_t width = 0, height = 0;
            device->GetSize(&width, &height);
            if (width != 0 && height != 0)
            {
                m_scaleX = (screen.right - screen.left) / float(width);
                m_scaleY = (screen.bottom - screen.top) / float(height);
                m_offsetX = screen.left;
                m_offsetY = screen.top;
                m_hasTransform = true;
            }
            return;
        }
}

bool YTDDeviceManagerImpl::_Map(float x, float y, float* outX, float* outY)
{
    // A read that came in since the last remap.
    if (m_screen->Generation() != m_mappedScreen)
        _RebuildTransform();
    // No transform exists until an interactive device with a size has been seen; the outputs are
    // then left untouched.
    if (!m_hasTransform)
        return false;
    *outX = m_offsetX + x * m_scaleX;
    *outY = m_offsetY + y * m_scaleY;
    return true;
}

bool YTDDeviceManagerImpl::IsPenPressed()
{
    std::lock_guard<std::recursive_mutex> guard(*m_lock);
    return m_penPressed;
}

void YTDDeviceManagerImpl::ReleasePressedPointer(YTDDeviceImpl* device)
{
    std::lock_guard<std::recursive_mutex> guard(*m_lock);
    if (!m_penPressed)
        return;
    // Cleared before the up is sent, so a second call sends nothing. The last mapped point is used
    // because no pen report supplies one here.
    m_penPressed = false;
    if (m_output != nullptr)
        m_output->PointerUp(kPrimary, m_lastX, m_lastY, device->GetProductID(), device->GetDeviceID());
}

void YTDDeviceManagerImpl::HandlePen(uint32_t code, YTDDevice* device, float x, float y, uint32_t state)
{
    if (!m_owner || m_output == nullptr || device == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> guard(*m_lock);
    // Only devices of this manager: the payload's pointer is not trusted.
    YTDDeviceImpl* own = nullptr;
    for (YTDDeviceImpl* listed : m_devices)
        if (static_cast<YTDDevice*>(listed) == device && !listed->IsRemoving())
            own = listed;
    if (own == nullptr)
        return;
    const uint32_t mode = m_output->GetMode();
    const bool interactive = own->IsInteractive() != 0;
    const uint32_t owner = own->GetProductID();
    const uint32_t unique = own->GetDeviceID();
    float px = 0, py = 0;
    switch (code)
    {
    case YTD_PEN_DOWN:
        if (!interactive || !_Map(x, y, &px, &py))
            return;
        // The mode at contact is remembered, so the later up names the same button even if the
        // mode has changed in the meantime.
        m_pressedCode = mode;
        m_output->PointerDown(mode, px, py, owner, unique);
        m_penPressed = true;
        m_lastX = px;
        m_lastY = py;
        return;
    case YTD_PEN_UP:
        if (interactive && _Map(x, y, &px, &py))
        {
            m_output->PointerUp(m_pressedCode, px, py, owner, unique);
            // A chosen mode lasts for one press: the lift puts it back to primary, and SetMode is
            // skipped when it is there already.
            if (m_output->GetMode() != kPrimary)
                m_output->SetMode(kPrimary);
        }
        m_penPressed = false;
        return;
    case YTD_PEN_MOVE:
        if (!interactive || !_Map(x, y, &px, &py))
            return;
        m_lastX = px;
        m_lastY = py;
        if (state == kSecondaryClickState)
        {
            // The click is a down and an up at one point. It changes neither m_penPressed nor
            // m_pressedCode, so a press that is being held goes on with its own button at the next
            // ordinary move.
            if (m_pressedCode != kSecondary)
            {
                m_output->PointerDown(kSecondary, px, py, owner, unique);
                m_output->PointerUp(kSecondary, px, py, owner, unique);
            }
        }
        else if (m_penPressed)
        {
            // The mode changed during the stroke. With primary pressed and secondary now set, this
            // sends primary up, secondary down, then the move as secondary, so the old button is
            // not left down.
            if (mode != m_pressedCode)
            {
                m_output->PointerUp(m_pressedCode, px, py, owner, unique);
                m_output->PointerDown(mode, px, py, owner, unique);
                m_pressedCode = mode;
            }
            m_output->PointerMove(mode, px, py, owner, unique);
        }
        else
            m_output->PointerMove(kPrimary, px, py, owner, unique);
        return;
    default:
        return;
    }
}

void YTDDeviceManagerImpl::HandleButton(YTDDevice* device, uint32_t button)
{
    if (!m_owner || device == nullptr)
        return;
    bool interactive = false, teacher = false;
    {
        // What the later steps need is copied into locals under the lock, because the device may
        // be removed once it is released and must not be touched then.
        std::lock_guard<std::recursive_mutex> guard(*m_lock);
        bool known = false;
        for (YTDDeviceImpl* listed : m_devices)
            if (static_cast<YTDDevice*>(listed) == device && !listed->IsRemoving())
            {
                known = true;
                interactive = listed->IsInteractive() != 0;
                teacher = listed->GetMode() == 1;
            }
        if (!known)
            return;
        if (button == kButtonPageForward || button == kButtonPageBack)
        {
            const uint32_t key = button == kButtonPageForward ? YWS_KEY_PAGE_DOWN : YWS_KEY_PAGE_UP;
            if (interactive && m_output != nullptr)
            {
                m_output->KeyDown(key);
                m_output->KeyUp(key);
            }
            return;
        }
    }
    // Commands run without the lock: their handlers may call back.
    if (button == kButtonHandoff)
    {
        // This rests on the device's mode being 1 and not on interactive, so a teacher's pad that
        // is not interactive can still call for the hand-off.
        if (teacher)
            HandleCommand(L"YTD_HANDOFF_CONTROL", nullptr);
        return;
    }
    if (interactive)
        ExecuteButtonCommand(button);
}

void YTDDeviceManagerImpl::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    const YOS_EVENT_ID id = event->GetCode();
    const uint32_t type = YOSEventTypeNumber(id);
    const uint32_t group = YOSEventGroup(id);
    const uint32_t code = YOSEventCode(id);
    if (type == m_deviceType && group == YTD_GROUP_CHANGED)
    {
        if (code == YTD_DEVICE_CHANGED_PAD_NUMBER)
            RebuildPadMap();
        else if (code == YTD_DEVICE_CHANGED_ENABLED)
            Remap();
        return;
    }
    if (type == m_kitType && group == YWS_GROUP_SCREEN && code <= 1)
    {
        Remap();
        return;
    }
    if (type != m_tabletType || group != YTD_GROUP_PEN || !m_owner)
        return;
    const YOS_EVENT_RECORD* record = event->GetData();
    if (record == nullptr)
        return;
    // Button and pen records share a group but differ in layout, so the code picks the type. Each
    // size check has to come before its cast, or a short record would be read past its end.
    if (code == YTD_PAD_BUTTON)
    {
        if (record->size < sizeof(YTD_TABLET_BUTTON_RECORD))
            return;
        const auto* button = reinterpret_cast<const YTD_TABLET_BUTTON_RECORD*>(record);
        HandleButton(button->device, button->value);
        return;
    }
    if (record->size < sizeof(YTD_TABLET_PEN_RECORD))
        return;
    const auto* pen = reinterpret_cast<const YTD_TABLET_PEN_RECORD*>(record);
    HandlePen(code, pen->device, pen->x, pen->y, pen->buttons);
}
