// One application archive and the running instances of its program.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "YOSApplication.h"
#include "YOSCoreGlobals.h"

class YOSApplicationImpl;
class YOSResource;
class YOSXMLElement;

// The application's list holds one reference to each self and remote
// instance; when a release leaves only that one, the instance takes itself
// out of the list (ended event) and goes. A launched instance is in no list
// and holds a reference to its application instead.
class YOSApplicationInstanceImpl final : public YOSApplicationInstance
{
public:
    YOSApplicationInstanceImpl(YOSApplicationImpl* application, int32_t kind, int32_t processId);
    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL GetApplication(YOSApplication** out) override;
    int32_t GetProcessId() override { return m_nProcessId; }
    YOSBOOL SendCommandLine(const wchar_t* text) override;
    YOSBOOL Terminate(uint8_t flag) override;
    YOSBOOL Wait(uint32_t milliseconds) override;

    int32_t GetKind() const { return m_nKind; }
    // A self instance is alive; any other while its process exists and is
    // not a zombie.
    bool IsAlive();
    // Whether the application's list holds the only reference.
    bool IsOnlyListed() const { return __atomic_load_n(&m_nRefCount, __ATOMIC_ACQUIRE) == 1; }
    // Called by the application as it goes, for the instances of its list.
    void DetachApplication();

private:
    ~YOSApplicationInstanceImpl() override;

    int32_t m_nRefCount = 1;
    YOSApplicationImpl* m_pApplication; // retained only for a launched instance
    const int32_t m_nKind;
    const int32_t m_nProcessId;
};

// The caster operations of an interface, answered by a caster of its own
// through which the object casts its events.
template <class Interface> class YOSCasterForwarder : public Interface
{
public:
    YOSBOOL AddListener(YOSEventListener* listener) override
    {
        return m_pCaster != nullptr ? m_pCaster->AddListener(listener) : 0;
    }
    YOSBOOL RemoveListener(YOSEventListener* listener) override
    {
        return m_pCaster != nullptr ? m_pCaster->RemoveListener(listener) : 0;
    }
    YOSBOOL HasListener(YOSEventListener* listener) override
    {
        return m_pCaster != nullptr ? m_pCaster->HasListener(listener) : 0;
    }

protected:
    YOSCasterForwarder()
    {
        if (YOSEventFactory* events = g_pYOSEventFactory.Get())
            events->CreateEventCasterControl(&m_pCaster);
    }
    ~YOSCasterForwarder() override { YOSSafeRelease(m_pCaster); }

    YOSEventCasterControl* m_pCaster = nullptr;
};

class YOSApplicationImpl final : public YOSCasterForwarder<YOSApplication>
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    // Retains unless the last reference has already gone.
    bool TryRetain();

    uint32_t GetFlags() override { return m_nFlags; }
    YOSBOOL GetSysName(YOSString** out) override;
    YOSBOOL GetName(YOSString** out) override;
    YOSBOOL GetArchivePath(YOSString** out) override;
    YOSBOOL GetTarget(YOSString** out) override;
    YOSBOOL FindParameter(const wchar_t* name, YOSXMLElement** out) override;
    YOSBOOL FindInstance(int32_t processId, YOSApplicationInstance** out) override;
    YOSBOOL GetInstances(YOSList** out) override;
    YOSBOOL Terminate(uint8_t flag) override;
    YOSBOOL Launch(const wchar_t* commandLine, YOSApplicationInstance** out) override;

    // Starts TARGET with the command line, detached and without a shell;
    // true with the process id when the program was started.
    bool StartProgram(const wchar_t* commandLine, int32_t* processId);
    // Reads the archive's manifest; false when it is not an application
    // archive (the reason is logged). Called once, before anyone shares it.
    bool Load(const wchar_t* archivePath);
    // The instance of the current process, recorded with the manager as the
    // process's own program.
    YOSBOOL CreateSelfInstance(YOSApplicationInstance** out);
    // An instance of another program's process, from the shared list.
    YOSBOOL AddRemoteInstance(int32_t processId, YOSApplicationInstanceImpl** out);
    // Called by an instance whose last outside reference went.
    void RemoveInstance(YOSApplicationInstanceImpl* instance);

    // Fixed once Load has succeeded.
    const std::wstring& SysName() const { return m_sysName; }
    const std::wstring& Target() const { return m_target; }

private:
    ~YOSApplicationImpl() override;
    YOSApplicationInstanceImpl* _AddInstance(int32_t kind, int32_t processId);

    bool _ParseSysName(YOSXMLElement* element);
    bool _ParseName(YOSXMLElement* element, YOSResource* resource);
    void _ParseInstance(YOSXMLElement* element);
    void _ParseParams(YOSXMLElement* element);
    bool _ParseTarget(YOSXMLElement* element);
    void _ParseFileTypes(YOSXMLElement* element);

    uint32_t m_nFlags = 0;
    std::recursive_mutex m_lock; // guards the instance list
    std::wstring m_sysName;
    std::wstring m_name;
    std::wstring m_archivePath;
    std::wstring m_target;
    std::map<std::wstring, YOSXMLElement*> m_params; // one reference each
    std::vector<YOSApplicationInstanceImpl*> m_instances; // one reference each
};

// Whether the process runs `program` (a path, or a name looked for in PATH)
// under the caller's real user id: its real uid is ours and its executable
// is the program's real path.
bool YOSProcessRunsProgram(int32_t processId, const std::wstring& program);
// Whether the process exists and is not a zombie.
bool YOSProcessIsAlive(int32_t processId);
