// Commands other programs offer to the pen buttons through the "INTERACTIVE"
// entry of their manifests: one per application, run by starting the
// program or by sending a command line to its running instances.
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKLog.h"
#include "YISManagerHost.h"
#include "YOSApplication.h"
#include "YOSXML.h"

namespace
{
// A null string gives an empty one. The length is passed along, so the copy does not end at an
// embedded zero character.
std::wstring AppText(YOSString* text)
{
    return text != nullptr ? std::wstring(text->GetBuffer(), text->GetLength()) : std::wstring();
}

// The text of the element's first CDATA child.
bool FirstCData(YOSXMLElement* element, std::wstring* out)
{
    YDKPtr<YOSXMLNode> node;
    if (!element->GetFirstChild(&node))
        return false;
    // Walks the siblings in order and skips nodes of other types, such as white space before the
    // section. Running out of siblings gives false, and the output is then left untouched.
    while (!node.IsNull())
    {
        if (node->GetNodeType() == YOS_XML_CDATA_SECTION_NODE)
        {
            YDKPtr<YOSXMLCharacterData> data;
            YDKPtr<YOSString> text;
            // A CDATA section whose text can't be read ends the search; later sections are not
            // tried.
            if (!node->QueryInterface(IID_YOSXMLCharacterData, data.Receive()) || data.IsNull() ||
                !data->GetData(&text))
                return false;
            *out = AppText(text);
            return true;
        }
        YDKPtr<YOSXMLNode> next;
        if (!node->GetNextSibling(&next))
            break;
        node = next;
    }
    return false;
}
} // namespace

// Runs one application's command when the pen lifts or a button is pressed.
class YISApplicationCommandHandler final : public YOSInterface, public YISCommandCallback
{
public:
    // The reference count starts at 1, and that reference belongs to whoever called new: it must
    // be attached to a holder or released.
    YISApplicationCommandHandler(const std::wstring& command, YOSApplication* application)
        : m_command(command), m_application(application)
    {
    }
    int32_t Retain() override { return m_nRefCount.fetch_add(1) + 1; }
    int32_t Release() override
    {
        // fetch_sub returns the value before the subtraction, hence the extra 1. The result is
        // kept in a local because the member is gone after the delete.
        const int32_t count = m_nRefCount.fetch_sub(1) - 1;
        if (count == 0)
            delete this;
        return count;
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOSInterface>(static_cast<YOSInterface*>(this), id, out);
    }
    uint32_t OnCommand(const wchar_t*, uint32_t state, YCSPen*, uint8_t*) override
    {
        // Other states do nothing and return 0. The two handled ones return with bit 2 cleared on
        // every path, so 1 stays 1 and 3 becomes 1, whether or not a program was reached.
        if (state != 1 && state != 3)
            return 0;
        std::wstring launch;
        std::wstring running;
        // The command holds two parts: one used when no instance is running, the other sent to the
        // instances that are. A part that is "_" means nothing is done in that case.
        YISSplitApplicationCommand(m_command, &launch, &running);
        YDKPtr<YOSList> instances;
        if (m_application.IsNull() || !m_application->GetInstances(&instances) || instances.IsNull())
            return state & ~2u;
        if (instances->GetCount() == 0)
        {
            if (launch != L"_")
            {
                YDKPtr<YOSApplicationInstance> started;
                m_application->Launch((L"<" + launch + L">").c_str(), &started);
            }
            return state & ~2u;
        }
        if (running == L"_")
            return state & ~2u;
        const std::wstring line = L"<" + running + L">";
        YOSInterface* element = nullptr;
        while (instances->PopHead(&element))
        {
            // Takes over the reference that came with the popped element, so it is dropped at the
            // end of each pass, also when the element turns out not to be an application instance.
            YDKPtr<YOSInterface> held;
            held.Attach(element);
            YDKPtr<YOSApplicationInstance> instance;
            if (element != nullptr && element->QueryInterface(IID_YOSApplicationInstance, instance.Receive()) &&
                !instance.IsNull())
                instance->SendCommandLine(line.c_str());
            element = nullptr;
        }
        return state & ~2u;
    }

private:
    // Private, so that the object can only end through Release and can't be put on the stack or
    // deleted from outside.
    ~YISApplicationCommandHandler() override = default;
    std::atomic<int32_t> m_nRefCount{1};
    std::wstring m_command;
    YDKPtr<YOSApplication> m_application;
};

// Both results are the same object. Its single reference goes out through the holder; the returned
// callback carries none and is valid only while the holder keeps its reference.
YISCommandCallback* YISManagerHost::MakeApplicationCommand(const std::wstring& command, YOSApplication* application,
                                                           YOSInterface** holder)
{
    YISApplicationCommandHandler* handler = new YISApplicationCommandHandler(command, application);
    *holder = handler;
    return handler;
}

// Registers a command for each application whose manifest has a readable "INTERACTIVE" entry, then
// applies the pen and function assignments that entry lists. One unusable application is skipped
// without stopping the scan.
void YISManagerHost::ScanApplications()
{
    YDKPtr<YOSList> applications;
    YDKPtr<YOSEnumeration> elements;
    if (g_oApplicationManager.IsNull() || !g_oApplicationManager->GetApplications(&applications) ||
        applications.IsNull() || !applications->CreateEnumeration(&elements) || elements.IsNull())
        return;
    while (elements->HasMore())
    {
        YOSInterface* element = nullptr;
        elements->GetNext(&element);
        YDKPtr<YOSApplication> application;
        if (element == nullptr || !element->QueryInterface(IID_YOSApplication, application.Receive()) ||
            application.IsNull())
            continue;
        YDKPtr<YOSXMLElement> entry;
        std::wstring text;
        if (!application->FindFileType(L"INTERACTIVE", &entry) || entry.IsNull() || !FirstCData(entry, &text))
            continue;
        YISApplicationEntry parsed;
        YDKPtr<YOSString> sysName;
        YDKPtr<YOSString> name;
        application->GetSysName(&sysName);
        application->GetName(&name);
        if (!YISParseApplicationEntry(text, &parsed))
        {
            YDK_LOG(YOS_LOG_STATUS, nullptr, L"The INTERACTIVE entry of %ls has an even number of items; ignored",
                    AppText(sysName).c_str());
            continue;
        }
        // The system name in front keeps equal commands of two applications apart. The assignments
        // below refer to the command by this same id, so it has to be added first.
        const std::wstring id = AppText(sysName) + L"::" + parsed.command;
        YISApplicationCommandHandler* handler = new YISApplicationCommandHandler(parsed.command, application);
        AddCommand(AppText(name).c_str(), id.c_str(), handler);
        {
            std::lock_guard<std::recursive_mutex> guard(m_commandLock);
            YDKPtr<YOSInterface> kept;
            // Attach takes the reference from new without adding one; m_handlers then keeps the
            // handler alive for the command that calls it.
            kept.Attach(static_cast<YOSInterface*>(handler));
            m_handlers.push_back(kept);
        }
        for (const YISApplicationAssignment& assignment : parsed.assignments)
        {
            if (assignment.kind == YIS_ACTION_PEN)
                SetPenCommand(assignment.value, id.c_str(), assignment.flags);
            else if (assignment.kind == YIS_ACTION_FUNCTION)
                SetFunctionCommand(assignment.value, id.c_str(), assignment.flags);
        }
    }
}

// Removes the commands first and lets go of their handlers afterwards, so no entry in m_commands
// is left pointing at a destroyed handler.
void YISManagerHost::_ClearApplicationCommands()
{
    // Declared outside the locked block: the swapped-out references are released when the function
    // returns, after this guard has let go of m_commandLock.
    std::vector<YDKPtr<YOSInterface>> handlers;
    {
        std::lock_guard<std::recursive_mutex> guard(m_commandLock);
        // The test is the callback alone: commands without one stay. erase returns the next
        // iterator, so the loop header does not advance.
        for (auto it = m_commands.begin(); it != m_commands.end();)
            it = it->second.callback != nullptr ? m_commands.erase(it) : std::next(it);
        handlers.swap(m_handlers);
    }
}
