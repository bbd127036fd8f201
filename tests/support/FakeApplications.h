// An application manager of a test's own for windows made in the test's
// process: applications from their manifests' text, in the order the test
// adds them, whose launches, terminations and the command lines sent to
// their running instances are recorded. Put in g_oApplicationManager's place.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "YDKCounted.h"
#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YDKXMLUtils.h"
#include "YOSApplication.h"
#include "YOSXML.h"

namespace yoreltest
{
// A running instance: the command lines sent to it.
class FakeInstance final : public YDKCounted<YOSApplicationInstance>
{
public:
    // The id is fixed for the life of the object and is only reported back; no process is looked
    // up or started for it.
    explicit FakeInstance(int32_t processId) : m_nProcessId(processId) {}
    std::vector<std::wstring> commandLines;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        *out = nullptr;
        // Only the instance's own id and the base interface's id are answered. For another id the
        // caller gets 0 and the null already put in *out.
        if (!YOSIsEqualId(id, IID_YOSApplicationInstance) && !YOSIsEqualId(id, IID_YOSInterface))
            return 0;
        // The caller receives a reference of its own and has to release it, besides the one the
        // application's list holds.
        Retain();
        *out = static_cast<YOSApplicationInstance*>(this);
        return 1;
    }
    // The instance keeps no link to its application, so callers always see failure and a null
    // result here.
    YOSBOOL GetApplication(YOSApplication** out) override
    {
        *out = nullptr;
        return 0;
    }
    int32_t GetProcessId() override { return m_nProcessId; }
    YOSBOOL SendCommandLine(const wchar_t* text) override
    {
        // A null text is stored as an empty line, so each call adds exactly one entry and the size
        // of commandLines is the number of calls.
        commandLines.emplace_back(text != nullptr ? text : L"");
        return 1;
    }
    // Refused and not recorded: the terminations a test can count are those of FakeApplication.
    YOSBOOL Terminate(uint8_t) override { return 0; }
    YOSBOOL Wait(uint32_t) override { return 0; }

private:
    int32_t m_nProcessId;
};

// An application from its manifest's text; Launch and Terminate recorded,
// running while launched and not terminated.
class FakeApplication final : public YDKCounted<YOSApplication>
{
public:
    FakeApplication(std::wstring sysName, const std::wstring& params) : m_sysName(std::move(sysName))
    {
        // Built from m_sysName because sysName has been moved from by now. Both parts go in
        // unescaped, so the name must suit an attribute value and params must be well-formed child
        // elements.
        const std::wstring text = L"<APPLICATION SYSNAME=\"" + m_sysName + L"\">" + params + L"</APPLICATION>";
        // If no document comes of the text, m_document is null and FindParameter answers 0 for
        // every name; the names and launches still work.
        YDKStringToXML(text.c_str(), &m_document);
    }
    std::vector<std::wstring> launches; // "-" for none
    int terminations = 0;
    // Running without instances of its own: listed with a stand-in object.
    bool running = false;
    // Running instances that record the command lines sent to them.
    std::vector<YDKPtr<FakeInstance>> instances;
    // The returned pointer is borrowed: the list holds the reference. It stays good when more
    // instances are added, since growing the list moves the pointers and not the objects.
    FakeInstance* AddInstance(int32_t processId)
    {
        instances.emplace_back();
        instances.back().Attach(new FakeInstance(processId));
        return instances.back().Get();
    }

    // The display name; the SYSNAME when empty.
    std::wstring name;

    YOSBOOL QueryInterface(const YOSIID&, void** out) override
    {
        *out = nullptr;
        return 0;
    }
    // Listeners are accepted but not kept, so no event reaches them and HasListener still answers
    // 0 after a successful call.
    YOSBOOL AddListener(YOSEventListener*) override { return 1; }
    YOSBOOL RemoveListener(YOSEventListener*) override { return 1; }
    YOSBOOL HasListener(YOSEventListener*) override { return 0; }
    uint32_t GetFlags() override { return 0; }
    YOSBOOL GetSysName(YOSString** out) override { return g_oObjectFactory->CreateString(m_sysName.c_str(), out); }
    YOSBOOL GetName(YOSString** out) override
    {
        return g_oObjectFactory->CreateString(name.empty() ? m_sysName.c_str() : name.c_str(), out);
    }
    YOSBOOL GetArchivePath(YOSString** out) override { return g_oObjectFactory->CreateString(L"", out); }
    YOSBOOL GetTarget(YOSString** out) override { return g_oObjectFactory->CreateString(L"", out); }
    YOSBOOL FindParameter(const wchar_t* name, YOSXMLElement** out) override
    {
        *out = nullptr;
        YDKPtr<YOSXMLElement> root;
        YDKPtr<YOSList> params;
        if (m_document.IsNull() || !m_document->GetDocumentElement(&root) ||
            !YDKGetChildElements(root, L"PARAM", &params))
            return 0;
        YOSInterface* element = nullptr;
        // The list is emptied to its end even after a match. Each popped element is attached to
        // param, which drops the list's reference when the pass ends.
        while (params->PopHead(&element))
        {
            YDKPtr<YOSXMLElement> param;
            param.Attach(static_cast<YOSXMLElement*>(element));
            YDKPtr<YOSString> value;
            // The null test makes the first of several parameters with the same name win. The
            // comparison is exact, case included.
            if (*out == nullptr && param->GetAttribute(L"NAME", &value) && std::wstring(value->GetBuffer()) == name)
            {
                *out = param.Get();
                (*out)->Retain();
            }
        }
        return *out != nullptr;
    }
    YOSBOOL FindInstance(int32_t, YOSApplicationInstance** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL GetInstances(YOSList** out) override
    {
        // On success the caller owns the new list, which may be empty: having no instances is not
        // a failure.
        if (!g_oObjectFactory->CreateList(out))
            return 0;
        for (const YDKPtr<FakeInstance>& instance : instances)
            (*out)->AddTail(static_cast<YOSApplicationInstance*>(instance.Get()));
        if (running && instances.empty())
            (*out)->AddTail(g_oObjectFactory.Get());
        return 1;
    }
    YOSBOOL Terminate(uint8_t) override
    {
        // Just counted: running and instances stay as the test set them, so a test that wants the
        // application gone must change them itself.
        ++terminations;
        return 1;
    }
    YOSBOOL Launch(const wchar_t* commandLine, YOSApplicationInstance** out) override
    {
        // As the real manager: no launch without a place for the instance.
        if (out == nullptr)
            return 0;
        // Recorded only once the check on out has passed, so a refused launch leaves no trace. A
        // null command line gives "-", which a launch with the text "-" would give too.
        launches.push_back(commandLine != nullptr ? commandLine : L"-");
        *out = nullptr;
        // Success comes with a null instance, so callers must test the pointer as well as the
        // result. A launch adds nothing to instances.
        return 1;
    }

private:
    std::wstring m_sysName;
    YDKPtr<YOSXMLDocument> m_document;
};

// The list and the lookup by name read the same vector, so an application added between two calls
// shows up in the next one. Everything about the current process or current application answers
// with failure.
class FakeApplications final : public YDKCounted<YOSApplicationManager>
{
public:
    std::vector<YDKPtr<FakeApplication>> applications; // the list order
    // The manager holds the reference and the caller gets a borrowed pointer, through which a test
    // sets running, name or instances and later reads what was recorded.
    FakeApplication* Add(const std::wstring& sysName, const std::wstring& params)
    {
        applications.emplace_back();
        applications.back().Attach(new FakeApplication(sysName, params));
        return applications.back().Get();
    }
    YOSBOOL QueryInterface(const YOSIID&, void** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL AddListener(YOSEventListener*) override { return 1; }
    YOSBOOL RemoveListener(YOSEventListener*) override { return 1; }
    YOSBOOL HasListener(YOSEventListener*) override { return 0; }
    YOSBOOL GetApplications(YOSList** out) override
    {
        if (!g_oObjectFactory->CreateList(out))
            return 0;
        // Entries follow the order of the Add calls, so a test can rely on positions in the list.
        for (const YDKPtr<FakeApplication>& application : applications)
            (*out)->AddTail(static_cast<YOSApplication*>(application.Get()));
        return 1;
    }
    YOSBOOL FindApplication(const wchar_t* sysName, YOSApplication** out) override
    {
        *out = nullptr;
        for (const YDKPtr<FakeApplication>& application : applications)
        {
            YDKPtr<YOSString> name;
            // Compares the SYSNAME and not the display name, exactly and with case. The caller
            // gets a retained reference to the very object Add returned.
            if (application->GetSysName(&name) && std::wstring(name->GetBuffer()) == sysName)
            {
                *out = application.Get();
                (*out)->Retain();
            }
        }
        return *out != nullptr;
    }
    YOSBOOL GetCurrentApplication(YOSApplicationInstance** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL FindApplicationByProcess(int32_t, YOSApplicationInstance** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL TerminateAll(uint8_t) override { return 0; }
};

} // namespace yoreltest
