/*
 * Turns the tablet's hot-key events into commands of the suite. The constructor builds one XML
 * command element per button from a fixed table, then puts a listener on the event source through
 * an event host of its own. Each event goes through OnEvent, which filters by type and group, to
 * _ExecuteButtonCommand, which looks up the element and hands it to the command manager. The map
 * of elements has no lock: it is filled before listening starts and cleared after the source is
 * removed.
 */
#include "YSATabletEventListener.h"

#include "YDKGlobals.h"
#include "YSATablet.h"
#include "yce/YCEManagers.h"

namespace
{
struct ButtonEntry
{
    // Key of the button map, the same index the event carries as its data value.
    uint32_t button;
    const wchar_t* name;
    // Up to two name and value pairs; a pair with a null name is skipped when the element is
    // built.
    const wchar_t* attributes[2][2];
};

// The tablet's own table: fixed, read and stored nowhere else.
const ButtonEntry kButtonTable[] = {
    {0, L"YOM_CHANGE_TOOL", {{L"TOOL", L"SELECTION"}, {nullptr, nullptr}}},
    {1, L"YOM_CHANGE_TOOL", {{L"TOOL", L"PEN"}, {nullptr, nullptr}}},
    {2, L"YOM_CHANGE_TOOL", {{L"TOOL", L"HIGHLIGHTER"}, {nullptr, nullptr}}},
    {3, L"YOM_CHANGE_TOOL", {{L"TOOL", L"ERASER"}, {nullptr, nullptr}}},
    {4, L"YOM_SEND_COMMAND", {{L"ID", L"CUT"}, {nullptr, nullptr}}},
    {5, L"YOM_SEND_COMMAND", {{L"ID", L"COPY"}, {nullptr, nullptr}}},
    {6, L"YOM_SEND_COMMAND", {{L"ID", L"PASTE"}, {nullptr, nullptr}}},
    {7, L"YOM_SEND_COMMAND", {{L"ID", L"PAGE_NEW"}, {nullptr, nullptr}}},
    {8, L"YOM_SEND_COMMAND", {{L"ID", L"SCREEN_CAPTURE"}, {nullptr, nullptr}}},
    {9, L"YOS_APPLICATION", {{L"SYSNAME", L"bus:markup"}, {L"COMMAND_LINE", L"<CLOSE>"}}},
    {10, L"YOS_APPLICATION", {{L"SYSNAME", L"bus:texttools"}, {L"COMMAND_LINE", L"<TOGGLE>"}}},
    {11, L"YOS_APPLICATION", {{L"SYSNAME", L"bus:spotlight"}, {L"COMMAND_LINE", L"<CLOSE>"}}},
    {12, L"YOS_APPLICATION", {{L"SYSNAME", L"bus:reveal"}, {L"COMMAND_LINE", L"<CLOSE>"}}},
    {13, L"YOS_APPLICATION", {{L"SYSNAME", L"bus:notebook"}, {nullptr, nullptr}}},
    {14, L"YOS_APPLICATION", {{L"SYSNAME", L"bus:tools"}, {L"COMMAND_LINE", L"<CLOSE>"}}},
    {15, L"YOS_APPLICATION", {{L"SYSNAME", L"bus:recorder"}, {L"COMMAND_LINE", L"<TOGGLE>"}}},
};
} // namespace

YSATabletEventListener::YSATabletEventListener(YOSEventSource* source, uint32_t tabletEventType)
    : m_nTabletType(tabletEventType), m_source(source)
{
    // Built before AddSource, because an event may arrive on the host's thread as soon as the
    // source is added.
    _BuildButtonCommands();
    if (g_oEventFactory.IsNull() || m_source.IsNull() || !g_oEventFactory->CreateEventHost(&m_host) ||
        !g_oEventFactory->CreateEventListener(this, 0, &m_listener) || m_host.IsNull() || m_listener.IsNull())
        return;
    m_host->AddSource(m_source, m_listener);
}

YSATabletEventListener::~YSATabletEventListener()
{
    // The source goes first, so that no event looks up a button while the map is being cleared.
    if (!m_host.IsNull() && !m_source.IsNull() && !m_listener.IsNull())
        m_host->RemoveSource(m_source, m_listener);
    m_buttons.clear();
    m_listener.Release();
    m_host.Release();
    m_source.Release();
}

YOSBOOL YSATabletEventListener::QueryInterface(const YOSIID& id, void** out)
{
    return YDKQueryInterfaceOnly(this, id, out);
}

void YSATabletEventListener::_BuildButtonCommands()
{
    if (g_oXMLFactory.IsNull())
        return;
    for (const ButtonEntry& entry : kButtonTable)
    {
        // Button 4, for example, becomes a COMMAND element with NAME set to YOM_SEND_COMMAND and
        // ID set to CUT. An element that cannot be made leaves its button without a command, and
        // the others are still built.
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

YOSXMLElement* YSATabletEventListener::GetButtonCommand(uint32_t button) const
{
    // The pointer is borrowed: the map keeps the reference, so a caller must not release it or use
    // it after the listener is gone.
    const auto found = m_buttons.find(button);
    return found == m_buttons.end() ? nullptr : found->second.Get();
}

void YSATabletEventListener::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    const YOS_EVENT_ID id = event->GetCode();
    if (YOSEventTypeNumber(id) != m_nTabletType || YOSEventGroup(id) != YSA_TABLET_GROUP_HOT_KEY)
        return;
    const YOS_EVENT_RECORD* record = event->GetData();
    if (record == nullptr)
        return;
    _ExecuteButtonCommand(YOSEventCode(id), reinterpret_cast<uintptr_t>(YOSEventData(record)));
}

bool YSATabletEventListener::_ExecuteButtonCommand(uint32_t code, uintptr_t data)
{
    if (code != YSA_TABLET_EVENT_HOT_KEY || g_oRoot.IsNull())
        return false;
    YDKPtr<YCECommandManager> commands;
    if (!g_oRoot->GetInterface(&commands) || commands.IsNull())
        return false;
    // The range is checked at full pointer width before the cast to 32 bits; otherwise a 64-bit
    // value such as 0x100000003 would be cut down to button 3.
    YOSXMLElement* element = data < YSA_TABLET_BUTTON_COUNT ? GetButtonCommand(uint32_t(data)) : nullptr;
    YDKPtr<YOSString> name;
    if (element == nullptr || !element->GetAttribute(L"NAME", &name) || name.IsNull())
        return false;
    return commands->ExecuteCommand(name->GetBuffer(), element) != 0;
}
