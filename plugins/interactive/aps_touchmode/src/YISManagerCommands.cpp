// The host's button commands: registered commands, the user's stored
// assignments and the built-in sets, resolved into one table for the
// device-to-mouse object.
#include <cwchar>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKLog.h"
#include "YDKModule.h"
#include "YISEventTypes.h"
#include "YISManagerHost.h"
#include "YOSResource.h"
#include "YOSSystem.h"
#include "ycs/YCSDevices.h"

namespace
{
// Keys of m_builtInCommands, in the form SetOfTree returns. The 64-bit type leaves -1 free to mean
// no set, apart from any masked product ID.
constexpr int64_t kSetDefault = 0;
constexpr int64_t kSetSecond = 0x01000000;

YOSBOOL CommandString(const std::wstring& text, YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(text.c_str(), out) ? 1 : 0;
}

std::wstring TableText(const wchar_t* key)
{
    // Without a table or an entry the key itself becomes the text, so a command always has a name
    // to show.
    const wchar_t* text = g_oStringTable.IsNull() ? nullptr : g_oStringTable->GetString(key);
    return text != nullptr ? text : key;
}

// The top byte of each device's owner word; a device without owner takes
// its children's common one.
int64_t SetOfTree(YCSDevice* device, int depth)
{
    YDKPtr<YCSDeviceClass> owner;
    // An owner settles the set at once and the children are not looked at: a product ID of
    // 0x01000005 gives 0x01000000, the second set.
    if (device->GetOwner(&owner) && !owner.IsNull())
        return static_cast<int64_t>(owner->GetProductID() & 0xFF000000u);
    YDKPtr<YOSArray> children;
    // The depth limit ends the recursion on a very deep or circular tree; such a branch counts as
    // having no set.
    if (depth > 8 || !device->HasChildren() || !device->GetChildren(&children) || children.IsNull())
        return -1;
    int64_t common = -1;
    bool first = true;
    for (uint32_t i = 0; i < children->GetCount(); ++i)
    {
        YOSInterface* element = nullptr;
        YDKPtr<YCSDevice> child;
        if (!children->GetAt(i, &element) || element == nullptr)
            continue;
        YDKPtr<YOSInterface> held;
        // Takes over the reference that came with the element, so every way out of this pass gives
        // it back.
        held.Attach(element);
        if (!element->QueryInterface(IID_YCSDevice, child.Receive()) || child.IsNull())
            continue;
        const int64_t set = SetOfTree(child, depth + 1);
        // The first usable child sets the value and the rest must agree. Children with 0 and
        // 0x01000000 give -1, and so does one child without a set beside one with a set.
        if (first)
            common = set;
        else if (set != common)
            return -1;
        first = false;
    }
    return common;
}
} // namespace

int64_t YISManagerHost::CommandSetOf(YCSDevice* device)
{
    return device != nullptr ? SetOfTree(device, 0) : -1;
}

void YISManagerHost::_RegisterMouseCommands()
{
    // The two entries marked extra are registered only when the platform flags are zero; without
    // the system object they are left out too.
    const bool extraButtons = !g_oSystem.IsNull() && g_oSystem->GetPlatformFlags() == 0;
    const struct
    {
        const wchar_t* name;
        const wchar_t* id;
        bool extra;
    } mouse[] = {{L"STR_CMD_LEFT", L"YIS_CMD_0x93", false},   {L"STR_CMD_RIGHT", L"YIS_CMD_0x94", false},
                 {L"STR_CMD_MIDDLE", L"YIS_CMD_0x95", false}, {L"STR_CMD_BACK", L"YIS_CMD_0x96", true},
                 {L"STR_CMD_FORWARD", L"YIS_CMD_0x97", true}, {L"STR_CMD_HOVER", L"YIS_CMD_0x00", false}};
    for (const auto& one : mouse)
        if (!one.extra || extraButtons)
            AddCommand(TableText(one.name).c_str(), one.id, nullptr);

    // Bit 1 selects the built-in tables, bit 2 limits the write to one set and the top byte names
    // it: 0x3 is the default set, 0x01000003 the second.
    for (uint32_t flags : {0x3u, 0x01000003u})
    {
        SetPenCommand(2, L"YIS_CMD_0x93", flags);
        SetPenCommand(4, L"YIS_CMD_0x00", flags);
    }
    SetPenCommand(8, L"YIS_CMD_0x94", 0x3);
    // Never registered: the second set's pen 8 does nothing.
    SetPenCommand(8, L"TODO", 0x01000003);
    // Pen values are button bits, so 6 is 2 and 4 held together.
    SetPenCommand(6, L"YIS_CMD_0x94", 0x01000003);
    for (uint32_t colour : {0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF800000u, 0xFFFF8000u, 0xFF800080u,
                            0xFFFFFF00u})
        SetStylusCommand(colour, L"YIS_CMD_0x93", 0x3);
}

YOSBOOL YISManagerHost::AddCommand(const wchar_t* name, const wchar_t* id, YISCommandCallback* callback)
{
    if (id == nullptr)
        return 0;
    {
        std::lock_guard<std::recursive_mutex> guard(m_commandLock);
        YIS_COMMAND command;
        command.name = name != nullptr ? name : L"";
        command.id = id;
        command.callback = callback;
        m_commands[id] = command;
        // The map is sorted by id, so this list keeps the order of registration for GetCommands.
        m_commandIds.push_back(id);
    }
    _Notify(YIS_GROUP_STATE, YIS_NOTIFY_COMMANDS);
    return 1;
}

YOSBOOL YISManagerHost::RemoveCommand(const wchar_t* id)
{
    if (id == nullptr)
        return 0;
    {
        std::lock_guard<std::recursive_mutex> guard(m_commandLock);
        // Assignments to the id stay in their tables, but GetCommandInfo no longer finds the
        // command, so they drop out of the effective result. An unknown id is not an error.
        m_commands.erase(id);
        for (auto it = m_commandIds.begin(); it != m_commandIds.end(); ++it)
            if (*it == id)
            {
                m_commandIds.erase(it);
                break;
            }
    }
    _Notify(YIS_GROUP_STATE, YIS_NOTIFY_COMMANDS);
    return 1;
}

YOSBOOL YISManagerHost::GetCommands(YOSList** out)
{
    if (!YDKCreateList(out) || *out == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(m_commandLock);
    for (const std::wstring& id : m_commandIds)
    {
        YDKPtr<YOSString> text;
        if (CommandString(id, &text))
            (*out)->AddTail(text);
    }
    return 1;
}

YOSBOOL YISManagerHost::GetCommandName(const wchar_t* id, YOSString** out)
{
    if (out != nullptr)
        *out = nullptr;
    if (id == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(m_commandLock);
    const auto found = m_commands.find(id);
    return found != m_commands.end() ? CommandString(found->second.name, out) : 0;
}

bool YISManagerHost::GetCommandNameOrUnassigned(const std::wstring& id, std::wstring* name)
{
    // An empty id is a deliberate "no command" and succeeds, while an id that was never registered
    // fails. LoadCommands relies on this to skip unknown commands, so registration must come
    // before loading.
    if (id.empty())
    {
        *name = L"STR_CMD_UNASSIGNED";
        return true;
    }
    std::lock_guard<std::recursive_mutex> guard(m_commandLock);
    const auto found = m_commands.find(id);
    if (found == m_commands.end())
        return false;
    *name = found->second.name;
    return true;
}

// Flag bits choose what is kept: 1 the name, 2 the id, 4 the callback; 8 also parses the id as
// keys. The record is built in a local copy, so on failure the caller's record is unchanged.
bool YISManagerHost::GetCommandInfo(const std::wstring& id, YIS_COMMAND* record, uint32_t flags)
{
    YIS_COMMAND out;
    if (id.empty())
    {
        out.name = L"STR_CMD_UNASSIGNED";
        out.key = 0;
        *record = out;
        return true;
    }
    {
        std::lock_guard<std::recursive_mutex> guard(m_commandLock);
        const auto found = m_commands.find(id);
        if (found == m_commands.end())
            return false;
        out.name = found->second.name;
        out.id = found->second.id;
        out.callback = found->second.callback;
    }
    bool parsed = false;
    if ((flags & 8) != 0)
        parsed = YISParseKeyCommand(&out);
    if ((flags & 1) == 0)
        out.name.clear();
    // The id goes only when its keys were parsed. With flags 8 a key command returns just its
    // keys, while any other command keeps its id, which the caller needs to run it.
    if ((flags & 2) == 0 && parsed)
        out.id.clear();
    if ((flags & 4) == 0)
        out.callback = nullptr;
    *record = out;
    return true;
}

YOSBOOL YISManagerHost::SetCommand(int32_t kind, int32_t value, const wchar_t* id, uint32_t flags)
{
    {
        // The tables are the command mutex's alone: the settings page writes
        // here on the GTK thread, where the state mutex must not be waited for.
        std::lock_guard<std::recursive_mutex> commands(m_commandLock);
        const YIS_ACTION action{kind, value};
        auto apply = [&](std::map<YIS_ACTION, std::wstring>& table) {
            // A null id removes the assignment; an empty one is stored and means that the action
            // does nothing.
            if (id != nullptr)
                table[action] = id;
            else
                table.erase(action);
        };
        // With bit 1 clear the user's table is changed and saved. With bits 1 and 2 the top byte
        // picks one built-in set, and an unknown top byte changes nothing. With bit 1 alone both
        // built-in sets change.
        if ((flags & 1) == 0)
        {
            apply(m_userCommands);
            // Saving takes the command mutex again through GetEffectiveCommands, which works
            // because the mutex is recursive. During LoadCommands this call returns at once.
            SaveCommands();
        }
        else if ((flags & 2) != 0)
        {
            if ((flags & 0xFF000000u) == 0)
                apply(m_builtInCommands[kSetDefault]);
            else if ((flags & 0xFF000000u) == 0x01000000u)
                apply(m_builtInCommands[kSetSecond]);
        }
        else
        {
            apply(m_builtInCommands[kSetDefault]);
            apply(m_builtInCommands[kSetSecond]);
        }
    }
    _Notify(YIS_GROUP_STATE, YIS_NOTIFY_ASSIGNMENTS);
    return 1;
}

YOSBOOL YISManagerHost::SetPenCommand(uint32_t value, const wchar_t* id, uint32_t flags)
{
    return SetCommand(YIS_ACTION_PEN, static_cast<int32_t>(value), id, flags);
}

YOSBOOL YISManagerHost::SetStylusCommand(uint32_t value, const wchar_t* id, uint32_t flags)
{
    // Colours with the top bit set become negative keys. The getter makes the same cast, so both
    // reach the same entry.
    return SetCommand(YIS_ACTION_STYLUS, static_cast<int32_t>(value), id, flags);
}

YOSBOOL YISManagerHost::SetEraserCommand(float value, const wchar_t* id, uint32_t flags)
{
    // The float is turned into an integer key by the same function that GetEraserCommand uses, so
    // lookups do not compare floats.
    return SetCommand(YIS_ACTION_ERASER, YISEraserValue(value), id, flags);
}

YOSBOOL YISManagerHost::SetFunctionCommand(uint32_t value, const wchar_t* id, uint32_t flags)
{
    return SetCommand(YIS_ACTION_FUNCTION, static_cast<int32_t>(value), id, flags);
}

YOSBOOL YISManagerHost::_UserCommand(int32_t kind, int32_t value, YOSString** out)
{
    if (out != nullptr)
        *out = nullptr;
    std::lock_guard<std::recursive_mutex> guard(m_commandLock);
    // Only the user's own assignments are searched; an action covered by a built-in set alone
    // gives 0 and a null string.
    const auto found = m_userCommands.find({kind, value});
    return found != m_userCommands.end() ? CommandString(found->second, out) : 0;
}

YOSBOOL YISManagerHost::GetPenCommand(uint32_t value, uint32_t, YOSString** out)
{
    return _UserCommand(YIS_ACTION_PEN, static_cast<int32_t>(value), out);
}

YOSBOOL YISManagerHost::GetStylusCommand(uint32_t value, uint32_t, YOSString** out)
{
    return _UserCommand(YIS_ACTION_STYLUS, static_cast<int32_t>(value), out);
}

YOSBOOL YISManagerHost::GetEraserCommand(float value, uint32_t, YOSString** out)
{
    return _UserCommand(YIS_ACTION_ERASER, YISEraserValue(value), out);
}

YOSBOOL YISManagerHost::GetFunctionCommand(uint32_t value, uint32_t, YOSString** out)
{
    return _UserCommand(YIS_ACTION_FUNCTION, static_cast<int32_t>(value), out);
}

void YISManagerHost::GetEffectiveCommandsOf(YCSDevice* device, std::map<YIS_ACTION, YIS_COMMAND>* out,
                                            uint32_t flags)
{
    out->clear();
    std::lock_guard<std::recursive_mutex> guard(m_commandLock);
    // Writers hold the command mutex too, so the state mutex is not taken:
    // the device-to-mouse thread reads here while the host, holding the
    // state mutex, may be waiting for that thread to end.
    const std::map<YIS_ACTION, std::wstring> user = m_userCommands;
    std::map<YIS_ACTION, std::wstring> builtIn;
    // A null device, or one whose children disagree, has no built-in set and gets the user's
    // assignments alone.
    const int64_t set = device != nullptr ? CommandSetOf(device) : -1;
    const auto found = m_builtInCommands.find(set);
    if (device != nullptr && found != m_builtInCommands.end())
        builtIn = found->second;
    std::vector<YIS_ACTION> marked;
    for (const auto& entry : user)
    {
        YIS_COMMAND record;
        if (GetCommandInfo(entry.second, &record, flags))
            (*out)[entry.first] = record;
        // Marked even when its command is unknown, so the built-in entry for the same action stays
        // hidden instead of coming back.
        marked.push_back(entry.first);
        // A user's pen button hides the built-in combinations holding it.
        if (entry.first.kind == YIS_ACTION_PEN)
        {
            // A user's pen 2 marks 2, 6, 10 and 14, so the built-in 4 and 8 still apply. A user's
            // pen 6 holds bits 2 and 4 and therefore marks 12 as well.
            const int32_t value = entry.first.value;
            if ((value & 2) != 0)
                for (int32_t v : {6, 10, 14})
                    marked.push_back({YIS_ACTION_PEN, v});
            if ((value & 4) != 0)
                for (int32_t v : {6, 12, 14})
                    marked.push_back({YIS_ACTION_PEN, v});
            if ((value & 8) != 0)
                for (int32_t v : {10, 12, 14})
                    marked.push_back({YIS_ACTION_PEN, v});
        }
    }
    // The built-in entries come second and fill only the actions left unmarked, so they never
    // overwrite a user's entry.
    for (const auto& entry : builtIn)
    {
        bool hidden = false;
        for (const YIS_ACTION& action : marked)
            hidden = hidden || action == entry.first;
        YIS_COMMAND record;
        if (!hidden && GetCommandInfo(entry.second, &record, flags))
            (*out)[entry.first] = record;
    }
}

YOSBOOL YISManagerHost::GetEffectiveCommands(std::map<YIS_ACTION, YIS_COMMAND>* out, uint32_t flags)
{
    if (out == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(m_commandLock);
    YDKPtr<YCSDevice> device;
    GetDevice(&device);
    GetEffectiveCommandsOf(device, out, flags);
    return 1;
}

uint32_t YISManagerHost::RunCommand(const std::wstring& id, uint32_t state, YCSPen* pen, uint8_t* result)
{
    std::lock_guard<std::recursive_mutex> guard(m_commandLock);
    const auto found = m_commands.find(id);
    if (found == m_commands.end() || found->second.callback == nullptr)
        return 0;
    // The callback runs with the command mutex held, so RemoveCommand on another thread waits
    // until it returns. The mutex is recursive, so the callback may look up commands itself.
    // Commands registered without a callback, such as the mouse ones, give 0 above.
    return found->second.callback->OnCommand(id.c_str(), state, pen, result);
}

void YISManagerHost::LoadCommands()
{
    // Keeps SaveCommands from writing while assignments are added one by one; otherwise the first
    // SetCommand would replace the stored list with a partial one.
    m_bLoadingCommands.store(true);
    if (!m_settings.Exists())
    {
        // Cleared before the save, which would otherwise return without writing anything.
        m_bLoadingCommands.store(false);
        SaveCommands();
        return;
    }
    const uint32_t version = m_settings.ReadVersion();
    std::vector<std::pair<std::wstring, std::vector<uint8_t>>> stored;
    const bool folder = m_settings.ReadCommands(&stored);
    std::map<YIS_ACTION, std::wstring> defaults;
    {
        std::lock_guard<std::recursive_mutex> guard(m_commandLock);
        // Copied so the loop can compare without the lock. The built-in assignments must already
        // be in place, or nothing would be recognised as a default.
        defaults = m_builtInCommands[kSetDefault];
    }
    for (const auto& value : stored)
    {
        std::wstring id;
        std::wstring name;
        if (!YISDecodeStoredCommand(value.second.data(), value.second.size(), &id))
        {
            YDK_LOG(YOS_LOG_STATUS, nullptr, L"Stored command \"%ls\" has no terminating zero; skipped",
                    value.first.c_str());
            continue;
        }
        if (!GetCommandNameOrUnassigned(id, &name))
            continue;
        YIS_ACTION action;
        if (!YISParseActionValueName(value.first, &action))
            continue;
        bool rewrite = false;
        // Values stored under version 1 or lower use other numbers for three actions. The else
        // chain moves each value just once: pen 3 becomes 4 and is not carried on to 8.
        if (version <= 1)
        {
            const YIS_ACTION before = action;
            if (action == YIS_ACTION{YIS_ACTION_PEN, 3})
                action = {YIS_ACTION_PEN, 4};
            else if (action == YIS_ACTION{YIS_ACTION_PEN, 4})
                action = {YIS_ACTION_PEN, 8};
            else if (action == YIS_ACTION{YIS_ACTION_FUNCTION, 0x2000})
                action = {YIS_ACTION_FUNCTION, 0x20000};
            rewrite = !(before == action);
        }
        const auto builtIn = defaults.find(action);
        // SaveCommands writes built-in entries along with the user's, so those equal to the
        // default set are sorted out here. Pen 2 with YIS_CMD_0x93, for example, is not taken as a
        // user's choice, which would hide built-in combinations such as 6.
        const bool dropped = builtIn != defaults.end() && builtIn->second == id;
        if (dropped)
            rewrite = true;
        if (rewrite)
        {
            // The old name goes in both cases; a renumbered value is written again under its new
            // name, a dropped one is not.
            m_settings.RemoveCommand(value.first);
            if (!dropped)
                m_settings.WriteCommand(YISActionValueName(action), value.second);
        }
        if (!dropped)
            SetCommand(action.kind, action.value, id.c_str(), 0);
    }
    // Written after the loop, so the next load does not renumber the values a second time.
    if (version <= 1)
        m_settings.WriteVersion();
    m_bLoadingCommands.store(false);
    // When no stored commands could be read, the effective table is written out now that saving is
    // allowed again.
    if (!folder)
        SaveCommands();
}

void YISManagerHost::SaveCommands()
{
    if (m_bLoadingCommands.load())
        return;
    std::map<YIS_ACTION, YIS_COMMAND> effective;
    // Flags 3 keep the name and the id without parsing keys; the id is what gets encoded below.
    GetEffectiveCommands(&effective, 3);
    std::vector<std::pair<std::wstring, std::vector<uint8_t>>> values;
    for (const auto& entry : effective)
        values.emplace_back(YISActionValueName(entry.first), YISEncodeStoredCommand(entry.second.id));
    // The whole stored list is replaced, so an assignment that has been removed also disappears
    // from the settings.
    m_settings.ReplaceCommands(values);
}

YISDeviceToMouse* YISManagerHost::GetMouse()
{
    // The lock covers only the read. The pointer is returned without a reference of its own, so it
    // is good only while the object is kept alive elsewhere.
    std::lock_guard<std::recursive_mutex> guard(m_state);
    return m_mouse.Get();
}
