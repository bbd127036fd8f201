/*
 * Turns an application's manifest into names, parameters and a program path, starts that program,
 * and follows the processes that run it. Load fills the application from the archive; StartProgram
 * and the instances' Terminate then rely on the resolved target. Self and remote instances sit in
 * the application's list and hold a plain pointer back, while a launched one stays off the list
 * and retains its application. When such a listed instance is down to its last reference, its
 * Release asks the application to unlist it, which posts the ended event. Two locks take part:
 * m_lock guards the list, s_linkLock the pointer back, and m_lock is taken first.
 */
#include "YOSApplicationImpl.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "YDKPlatform.h"
#include "YDKPtr.h"
#include "YDKWalk.h"
#include "YOSApplicationManagerImpl.h"
#include "YOSEventPosting.h"
#include "YOSFileSystem.h"
#include "YOSResource.h"
#include "YOSResourceFactoryImpl.h"
#include "YOSSystemImpl.h"
#include "YOSTryRetain.h"
#include "YOSValueObjects.h"
#include "YOSXML.h"

namespace yosapplicationimpl
{
// Guards the link from self and remote instances to their application,
// which the application cuts as it goes.
std::mutex s_linkLock;

// Folder macros of TARGET, replaced in this order.
struct TargetMacro
{
    const wchar_t* name;
    uint32_t folder;
};
const TargetMacro kTargetMacros[] = {
    {L"%SYSTEM_OS%", YOS_FOLDER_APPLICATION},
    {L"%SYSTEM_SYSTEM%", YOS_FOLDER_SYSTEM},
    {L"%SYSTEM_TOOLS%", YOS_FOLDER_TOOLS},
    {L"%SYSTEM_APPS%", YOS_FOLDER_APPS},
};

// Every occurrence, left to right; inserted text is not scanned again.
void ReplaceAll(std::wstring* text, const std::wstring& what, const std::wstring& with)
{
    // An empty search text is found at every position, so the loop below would never end.
    if (what.empty())
        return;
    size_t at = 0;
    while ((at = text->find(what, at)) != std::wstring::npos)
    {
        text->replace(at, what.size(), with);
        at += with.size();
    }
}

// Macros are followed by a separator in the target, so the folder must not bring its own:
// "/opt/apps/" becomes "/opt/apps". The root "/" becomes empty, and "%SYSTEM_APPS%/demo" still
// turns into "/demo".
void StripSeparator(std::wstring* path, wchar_t separator)
{
    if (!path->empty() && path->back() == separator)
        path->pop_back();
}

// The caller gets a new string object, so changing it leaves the application's own text as it was.
YOSBOOL HandOutText(const std::wstring& text, YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = new YOSStringImpl(text.c_str(), text.size());
    return 1;
}

void LogMissingAttribute(YOSInterface* object, const wchar_t* name)
{
    YOS_LOG(YOS_LOG_ERROR, object, L"Failed to get attribute '%ls'", name);
}

// What /proc/<pid>/status says of a process.
enum class StatusField
{
    NoProcess, // the file cannot be opened: the process is gone
    Missing,   // no line begins with the key
    Found
};

// The first line of /proc/<pid>/status that begins with `key`, without it.
// Threads share the numbers of processes, and /proc answers for a thread's
// number too: one whose thread group is another is no process of that id.
StatusField ReadStatusField(int32_t processId, const char* key, std::string* value)
{
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/%d/status", static_cast<int>(processId));
    // The "e" sets close-on-exec, so a program started by another thread meanwhile does not
    // inherit the descriptor.
    FILE* file = std::fopen(path, "re");
    if (file == nullptr)
        return StatusField::NoProcess;
    char line[4096];
    StatusField result = StatusField::Missing;
    bool leader = false;
    const size_t keyLength = std::strlen(key);
    static const char kGroup[] = "Tgid:";
    // Finding the key is not enough to stop: the thread group must have been checked as well,
    // whichever of the two lines comes first. For example, asking for 1201 when the file says
    // "Tgid: 1200" means 1201 is a thread of process 1200, and the answer is NoProcess even if the
    // key was already read.
    while ((result == StatusField::Missing || !leader) && std::fgets(line, sizeof(line), file) != nullptr)
    {
        if (std::strncmp(line, kGroup, sizeof(kGroup) - 1) == 0)
        {
            if (std::strtol(line + sizeof(kGroup) - 1, nullptr, 10) != processId)
            {
                std::fclose(file);
                return StatusField::NoProcess;
            }
            leader = true;
        }
        if (result == StatusField::Missing && std::strncmp(line, key, keyLength) == 0)
        {
            // The value keeps the blanks after the key and the line break; the callers' number and
            // character parsing skips the leading ones.
            value->assign(line + keyLength);
            result = StatusField::Found;
        }
    }
    std::fclose(file);
    return result;
}

// The real path of a program as exec would find it: a name without "/" is
// looked for in PATH.
bool RealProgramPath(const std::string& program, std::string* real)
{
    char resolved[PATH_MAX];
    // As with exec, a "/" anywhere in the name switches the PATH search off, so a relative path
    // such as "bin/demo" is resolved from the current directory.
    if (program.find('/') != std::string::npos)
    {
        if (::realpath(program.c_str(), resolved) == nullptr)
            return false;
        real->assign(resolved);
        return true;
    }
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // The comparison includes the end of the text so that a trailing colon still yields its empty
    // last entry. With "/bin:" the second turn starts at 5, equal to the size, and finds an empty
    // entry.
    while (start <= folders.size())
    {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        // An empty PATH entry stands for the current directory.
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        const std::string candidate = folder + "/" + program;
        // A candidate that is not executable by this user is passed over and the search goes on
        // with the next folder, as exec does.
        if (::access(candidate.c_str(), X_OK) == 0 && ::realpath(candidate.c_str(), resolved) != nullptr)
        {
            real->assign(resolved);
            return true;
        }
        start = end + 1;
    }
    return false;
}

// A descriptor that names the process itself, so that a signal cannot reach
// another process that took over its id after the checks; -1 where the
// kernel has none.
int OpenProcess(int32_t processId)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(processId), 0));
#else
    (void)processId;
    return -1;
#endif
}

// With a descriptor the signal goes to the process it was opened for, and fails if that process
// has ended; there is no second try by number then. The number is used only when no descriptor
// could be had.
bool SignalProcess(int descriptor, int32_t processId, int number)
{
#ifdef SYS_pidfd_send_signal
    if (descriptor >= 0)
        return ::syscall(SYS_pidfd_send_signal, descriptor, number, nullptr, 0) == 0;
#else
    (void)descriptor;
#endif
    return ::kill(static_cast<pid_t>(processId), number) == 0;
}
} // namespace yosapplicationimpl

// Answers from the process's status file instead of sending signal 0, because an ended child that
// nobody has waited for still accepts signals. When the state line is missing or cannot be read,
// the process counts as alive, since its status file did exist.
bool YOSProcessIsAlive(int32_t processId)
{
    if (processId <= 0)
        return false;
    std::string state;
    switch (yosapplicationimpl::ReadStatusField(processId, "State:", &state))
    {
    case yosapplicationimpl::StatusField::NoProcess:
        return false;
    case yosapplicationimpl::StatusField::Missing:
        return true;
    default:
        break;
    }
    // "State:\tS (sleeping)": a zombie has ended.
    char letter = 0;
    // For "\tZ (zombie)" the scan gives the letter Z and the rest "(zombie)", two fields, so the
    // process counts as ended. The width 4095 leaves room for the terminator in the buffer.
    char rest[4096];
    return std::sscanf(state.c_str(), " %c %4095s", &letter, rest) != 2 || letter != 'Z';
}

// Both conditions must hold: the process's real user is this process's real user, and its
// executable is the file the program name leads to. Whatever cannot be read or resolved answers
// false, so doubt never leads to a signal in Terminate.
bool YOSProcessRunsProgram(int32_t processId, const std::wstring& program)
{
    // Zero and negative ids have to stop here: kill would take them for process groups or for
    // every process it may signal. An empty program, as from an application without a target,
    // matches nothing.
    if (processId <= 0 || program.empty())
        return false;
    std::string uids;
    if (yosapplicationimpl::ReadStatusField(processId, "Uid:", &uids) != yosapplicationimpl::StatusField::Found)
        return false;
    char* end = nullptr;
    // The line lists real, effective, saved and file system ids; the conversion stops after the
    // first, the real one. An unmoved end pointer means there were no digits, which must not pass
    // as user 0.
    const unsigned long realUid = std::strtoul(uids.c_str(), &end, 10);
    if (end == uids.c_str() || realUid != static_cast<unsigned long>(::getuid()))
        return false;
    char link[64];
    std::snprintf(link, sizeof(link), "/proc/%d/exe", static_cast<int>(processId));
    char executable[PATH_MAX];
    // readlink writes no terminator, so one byte is held back for the one set below.
    const ssize_t length = ::readlink(link, executable, sizeof(executable) - 1);
    if (length <= 0)
        return false;
    executable[length] = 0;
    std::string real;
    // The kernel's link already names the real file, so the program's symbolic links must be
    // resolved before the two can be compared. A script does not match its process, because the
    // link names the interpreter.
    return yosapplicationimpl::RealProgramPath(YDKToUTF8(program.c_str()), &real) && real == executable;
}

// ---- YOSApplicationInstanceImpl

YOSApplicationInstanceImpl::YOSApplicationInstanceImpl(YOSApplicationImpl* application, int32_t kind,
                                                       int32_t processId)
    : m_pApplication(application), m_nKind(kind), m_nProcessId(processId)
{
    // A launched instance keeps its application alive. The other kinds are held by the
    // application's list, and a reference back would form a cycle that keeps both alive for good.
    if (m_nKind == YOS_INSTANCE_LAUNCHED && m_pApplication != nullptr)
        m_pApplication->Retain();
}

YOSApplicationInstanceImpl::~YOSApplicationInstanceImpl()
{
    if (m_nKind == YOS_INSTANCE_LAUNCHED && m_pApplication != nullptr)
        m_pApplication->Release();
}

int32_t YOSApplicationInstanceImpl::Retain()
{
    return YOSAtomicIncrement(&m_nRefCount);
}

int32_t YOSApplicationInstanceImpl::Release()
{
    // The local count is what the rest of the method works with; the member may change at once
    // when other threads hold references.
    const int32_t count = YOSAtomicDecrement(&m_nRefCount);
    if (count == 0)
    {
        delete this;
        return 0;
    }
    // One reference left on a self or remote instance usually means that the last outside user has
    // gone, which is how such an instance ends. Launched instances are never listed and simply
    // live until zero.
    if (count == 1 && m_nKind != YOS_INSTANCE_LAUNCHED)
    {
        // Perhaps only the application's list holds it now.
        YOSApplicationImpl* application = nullptr;
        {
            // The application's destructor needs this lock to detach its instances, so the object
            // behind the pointer still exists while the lock is held. The retain then keeps it
            // through the call below, or fails when the application is already on its way out.
            std::lock_guard<std::mutex> guard(yosapplicationimpl::s_linkLock);
            if (m_pApplication != nullptr && m_pApplication->TryRetain())
                application = m_pApplication;
        }
        // The link lock is released by now, and must be: RemoveInstance ends in DetachApplication,
        // which takes the same non-recursive mutex. RemoveInstance may also drop the list's
        // reference and delete this object, so no member may be touched after it.
        if (application != nullptr)
        {
            application->RemoveInstance(this);
            application->Release();
        }
    }
    return count;
}

YOSBOOL YOSApplicationInstanceImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSApplicationInstance>(this, id, out);
}

void YOSApplicationInstanceImpl::DetachApplication()
{
    std::lock_guard<std::mutex> guard(yosapplicationimpl::s_linkLock);
    m_pApplication = nullptr;
}

YOSBOOL YOSApplicationInstanceImpl::GetApplication(YOSApplication** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    // The application comes back retained, or not at all: once it has detached this instance, or
    // can no longer be retained, the answer is 0 and null.
    std::lock_guard<std::mutex> guard(yosapplicationimpl::s_linkLock);
    if (m_pApplication == nullptr || !m_pApplication->TryRetain())
        return 0;
    *out = m_pApplication;
    return 1;
}

bool YOSApplicationInstanceImpl::IsAlive()
{
    return m_nKind == YOS_INSTANCE_SELF || YOSProcessIsAlive(m_nProcessId);
}

// For this process the text is delivered directly and the result tells whether that worked. For
// another process it is handed to the manager for posting, and 1 does not confirm that the process
// received it.
YOSBOOL YOSApplicationInstanceImpl::SendCommandLine(const wchar_t* text)
{
    YOSApplicationManagerImpl* manager = g_pYOSApplicationManager.Get();
    if (manager == nullptr)
        return 0;
    if (m_nKind == YOS_INSTANCE_SELF)
        return manager->DeliverCommandLine(text) ? 1 : 0;
    manager->PostCommandLine(m_nProcessId, text);
    return 1;
}

YOSBOOL YOSApplicationInstanceImpl::Terminate(uint8_t)
{
    if (m_nKind == YOS_INSTANCE_SELF)
    {
        YOSSystemImpl* system = g_pYOSSystem.Get();
        return system != nullptr ? system->Shutdown(0) : 0;
    }
    // A record from another process names the process id: signal it only
    // when it is this user's process running this application's program.
    std::wstring target;
    {
        // Both pointers go before the process is touched. If the application is already gone, the
        // target stays empty, which YOSProcessRunsProgram refuses.
        YDKPtr<YOSApplication> application;
        YDKPtr<YOSString> text;
        if (GetApplication(&application) && application->GetTarget(&text) && !text.IsNull())
            target.assign(text->GetBuffer(), text->GetLength());
    }
    // The descriptor has to be opened before the check. If the process ends and its id is taken
    // over after this point, the check may look at the newcomer, but the signal still goes to the
    // old process and fails.
    const int descriptor = yosapplicationimpl::OpenProcess(m_nProcessId);
    if (YOSProcessRunsProgram(m_nProcessId, target))
        yosapplicationimpl::SignalProcess(descriptor, m_nProcessId, SIGUSR1);
    else
        YOS_LOG(YOS_LOG_ERROR, static_cast<YOSApplicationInstance*>(this),
                L"Process %d does not run '%ls' as this user: not signalled", m_nProcessId, target.c_str());
    if (descriptor >= 0)
        ::close(descriptor);
    return 0;
}

// Polls until the process has ended; 0 milliseconds means no limit. The process cannot wait for
// its own end, so a self instance answers 0 at once.
YOSBOOL YOSApplicationInstanceImpl::Wait(uint32_t milliseconds)
{
    if (m_nKind == YOS_INSTANCE_SELF)
        return 0;
    YOSSystemImpl* system = g_pYOSSystem.Get();
    uint32_t left = milliseconds;
    while (YOSProcessIsAlive(m_nProcessId))
    {
        if (milliseconds != 0 && left == 0)
            return 0;
        const uint32_t before = system != nullptr ? system->GetTickCount() : 0;
        // Naps last at most 100 ms and are cut to what is left: a wait of 250 ms sleeps about 100,
        // 100 and 50.
        const uint32_t nap = milliseconds != 0 && left < 100 ? left : 100;
        ::usleep(nap * 1000u);
        // The time really spent is charged, not the nap asked for, so late wake-ups do not add up:
        // after a nap of 103 ms, 147 of 250 are left. Unsigned subtraction stays right when the
        // tick counter wraps. Without the system service the nap itself is charged.
        const uint32_t elapsed = system != nullptr ? system->GetTickCount() - before : nap;
        if (milliseconds != 0)
            left = elapsed >= left ? 0 : left - elapsed;
    }
    return 1;
}

// ---- YOSApplicationImpl

YOSApplicationImpl::~YOSApplicationImpl()
{
    // The list is emptied under the lock, but the instances are released outside it. Detaching
    // comes before Release: an instance that others still hold drops to a lower count here, and
    // must no longer find a pointer to the application being destroyed.
    std::vector<YOSApplicationInstanceImpl*> instances;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        instances.swap(m_instances);
    }
    for (YOSApplicationInstanceImpl* instance : instances)
    {
        instance->DetachApplication();
        instance->Release();
    }
    for (auto& param : m_params)
        param.second->Release();
}

bool YOSApplicationImpl::TryRetain()
{
    return YOSTryRetainCount(&m_nRefCount);
}

YOSBOOL YOSApplicationImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSApplication, YOSEventCaster>(this, id, out);
}

YOSBOOL YOSApplicationImpl::GetSysName(YOSString** out)
{
    return yosapplicationimpl::HandOutText(m_sysName, out);
}

YOSBOOL YOSApplicationImpl::GetName(YOSString** out)
{
    return yosapplicationimpl::HandOutText(m_name, out);
}

YOSBOOL YOSApplicationImpl::GetArchivePath(YOSString** out)
{
    return yosapplicationimpl::HandOutText(m_archivePath, out);
}

YOSBOOL YOSApplicationImpl::GetTarget(YOSString** out)
{
    return yosapplicationimpl::HandOutText(m_target, out);
}

YOSBOOL YOSApplicationImpl::FindParameter(const wchar_t* name, YOSXMLElement** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (name == nullptr)
        return 0;
    // The map is read without a lock. Here only _ParseParams, called from Load, changes it, so
    // loading has to be finished before other threads use the application.
    auto found = m_params.find(name);
    if (found == m_params.end())
        return 0;
    found->second->Retain();
    *out = found->second;
    return 1;
}

YOSBOOL YOSApplicationImpl::FindInstance(int32_t processId, YOSApplicationInstance** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    // The reference is taken under the lock that RemoveInstance also holds, so an instance is
    // either found and kept or already unlisted. Launched instances are not in the list and are
    // not found here.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (YOSApplicationInstanceImpl* instance : m_instances)
    {
        if (instance->GetProcessId() == processId)
        {
            instance->Retain();
            *out = instance;
            return 1;
        }
    }
    return 0;
}

YOSBOOL YOSApplicationImpl::GetInstances(YOSList** out)
{
    if (out == nullptr)
        return 0;
    YOSListImpl* list = new YOSListImpl();
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        for (YOSApplicationInstanceImpl* instance : m_instances)
        {
            // Instances whose process has ended are left out of the answer but stay in the
            // application's list; their entry goes when their last outside reference does.
            if (instance->IsAlive())
                list->AddTail(static_cast<YOSApplicationInstance*>(instance));
        }
    }
    *out = list;
    return 1;
}

YOSBOOL YOSApplicationImpl::Terminate(uint8_t flag)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // A copy: terminating the self instance may end instances meanwhile.
    std::vector<YDKPtr<YOSApplicationInstanceImpl>> instances;
    for (YOSApplicationInstanceImpl* instance : m_instances)
        instances.emplace_back(instance);
    // An application without instances answers 1. One instance answering 0 makes the whole result
    // 0, but the others are still asked to end.
    YOSBOOL result = 1;
    for (const YDKPtr<YOSApplicationInstanceImpl>& instance : instances)
    {
        if (!instance->Terminate(flag))
            result = 0;
    }
    return result;
}

YOSBOOL YOSApplicationImpl::Launch(const wchar_t* commandLine, YOSApplicationInstance** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    int32_t processId = -1;
    // The program is started before the flag is looked at. Without YOS_APPFLAG_SYSINSTANCE it runs
    // all the same, and the caller gets 0 and no instance.
    if (!StartProgram(commandLine, &processId) || (m_nFlags & YOS_APPFLAG_SYSINSTANCE) == 0)
        return 0;
    *out = new YOSApplicationInstanceImpl(this, YOS_INSTANCE_LAUNCHED, processId);
    return 1;
}

bool YOSApplicationImpl::StartProgram(const wchar_t* commandLine, int32_t* processId)
{
    *processId = -1;
    // No shell: the target is the program and the command line its arguments.
    return YDKExecuteShellProcess(m_target.c_str(), commandLine, 2, processId, g_pYOSDebug.Get()) && *processId > 0;
}

// The instance carries two references: the list's, and the one returned to the caller. When the
// caller's and any later ones are released, the count falls to 1 and Release has the instance
// unlisted.
YOSApplicationInstanceImpl* YOSApplicationImpl::_AddInstance(int32_t kind, int32_t processId)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    YOSApplicationInstanceImpl* instance = new YOSApplicationInstanceImpl(this, kind, processId);
    instance->Retain(); // the list's reference
    m_instances.push_back(instance);
    YOSPostApplicationEvent(m_pCaster, YOS_APPLICATION_EVENT_STARTED, static_cast<YOSApplicationInstance*>(instance));
    return instance;
}

YOSBOOL YOSApplicationImpl::CreateSelfInstance(YOSApplicationInstance** out)
{
    if (out == nullptr)
        return 0;
    const int32_t processId = static_cast<int32_t>(::getpid());
    YOSApplicationInstanceImpl* instance = _AddInstance(YOS_INSTANCE_SELF, processId);
    // Outside the application's lock: the manager takes its own lock and
    // then an application's when it looks up an instance.
    if (YOSApplicationManagerImpl* manager = g_pYOSApplicationManager.Get())
        manager->SetOwnRecord(m_sysName.c_str(), processId);
    *out = instance;
    return 1;
}

// Neither duplicates nor a running process are checked for. Adding the same id twice lists two
// instances, of which FindInstance answers the first.
YOSBOOL YOSApplicationImpl::AddRemoteInstance(int32_t processId, YOSApplicationInstanceImpl** out)
{
    if (out == nullptr)
        return 0;
    *out = _AddInstance(YOS_INSTANCE_REMOTE, processId);
    return 1;
}

void YOSApplicationImpl::RemoveInstance(YOSApplicationInstanceImpl* instance)
{
    // The search, the check that nobody else holds the instance and the removal form one step
    // under this lock; FindInstance cannot hand the instance out in between.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto found = std::find(m_instances.begin(), m_instances.end(), instance);
    // Someone may have found it again since; then it stays listed.
    if (found == m_instances.end() || !instance->IsOnlyListed())
        return;
    // Out of the list first: a listener of the ended event that takes and
    // drops a reference must not end it a second time. The list's reference
    // keeps it alive through the event.
    m_instances.erase(found);
    YOSPostApplicationEvent(m_pCaster, YOS_APPLICATION_EVENT_ENDED, static_cast<YOSApplicationInstance*>(instance));
    // Detached before the last step, so that if someone took a reference during the event, the
    // later Release finds no application and does not come back here.
    instance->DetachApplication();
    instance->Release();
}

// ---- manifest

bool YOSApplicationImpl::Load(const wchar_t* archivePath)
{
    // SYSNAME, NAME and TARGET are required; instance flag, parameters and file types are
    // optional. A failure part way leaves the fields read so far filled, while the archive path is
    // set only on success. The name is read before the file types, whose log lines show it.
    YOSResourceFactoryImpl* resources = g_pYOSResourceFactory.Get();
    if (archivePath == nullptr || resources == nullptr)
        return false;
    YDKPtr<YOSResource> resource;
    YDKPtr<YOSXMLDocument> document;
    YDKPtr<YOSXMLElement> element;
    if (!resources->OpenResource(archivePath, L"manifest.xml", &resource) || resource.IsNull() ||
        !resource->GetDocument(&document) || document.IsNull() || !document->GetDocumentElement(&element) ||
        element.IsNull())
        return false;
    if (ydkwalk::TagOf(element) != L"APPLICATION")
        return false;
    if (!_ParseSysName(element) || !_ParseName(element, resource))
        return false;
    _ParseInstance(element);
    _ParseParams(element);
    if (!_ParseTarget(element))
        return false;
    _ParseFileTypes(element);
    m_archivePath = archivePath;
    return true;
}

bool YOSApplicationImpl::_ParseSysName(YOSXMLElement* element)
{
    if (ydkwalk::AttributeOf(element, L"SYSNAME", &m_sysName))
        return true;
    yosapplicationimpl::LogMissingAttribute(static_cast<YOSApplication*>(this), L"SYSNAME");
    return false;
}

bool YOSApplicationImpl::_ParseName(YOSXMLElement* element, YOSResource* resource)
{
    std::wstring key;
    if (!ydkwalk::AttributeOf(element, L"NAME", &key))
    {
        yosapplicationimpl::LogMissingAttribute(static_cast<YOSApplication*>(this), L"NAME");
        return false;
    }
    // NAME is first of all a key into the archive's string table. If the table or the key is
    // missing, the key itself stays as the name: "APP_TITLE" shows as "APP_TITLE". The table owns
    // its text, so it is copied into the member before the table is let go.
    m_name = key;
    YDKPtr<YOSResourceProperty> property;
    YDKPtr<YOSStringTable> table;
    if (resource->GetProperty(L"STRINGTABLE", &property) && !property.IsNull() && property.QueryInterface(table))
    {
        if (const wchar_t* text = table->GetString(key.c_str()))
            m_name = text;
    }
    return true;
}

void YOSApplicationImpl::_ParseInstance(YOSXMLElement* element)
{
    std::wstring value;
    // The comparison is exact: "Yes" or "1" leaves the flag unset.
    if (ydkwalk::AttributeOf(element, L"SYSINSTANCE", &value) && value == L"yes")
        m_nFlags |= YOS_APPFLAG_SYSINSTANCE;
}

void YOSApplicationImpl::_ParseParams(YOSXMLElement* element)
{
    for (const YDKPtr<YOSXMLNode>& child : ydkwalk::Children(element))
    {
        if (ydkwalk::TagOf(child) != L"PARAM")
            continue;
        YDKPtr<YOSXMLElement> param = ydkwalk::AsElement(child);
        std::wstring name;
        if (!ydkwalk::AttributeOf(param, L"NAME", &name))
            continue;
        // A repeated name replaces the earlier element, whose reference is dropped first; a new
        // name starts with a null slot. Detach hands the pointer's reference to the map, and the
        // destructor releases it.
        YOSXMLElement*& slot = m_params[name];
        if (slot != nullptr)
            slot->Release();
        slot = param.Detach();
    }
}

bool YOSApplicationImpl::_ParseTarget(YOSXMLElement* element)
{
    std::wstring target;
    if (!ydkwalk::AttributeOf(element, L"TARGET", &target))
    {
        yosapplicationimpl::LogMissingAttribute(static_cast<YOSApplication*>(this), L"TARGET");
        return false;
    }
    YOSSystemImpl* system = g_pYOSSystem.Get();
    const wchar_t separator = system != nullptr ? system->GetPathSeparator() : L'/';
    // Level marks are replaced before the macros, so that folder paths put in later are not
    // altered by this step. With the apps folder at "/opt/apps", "%SYSTEM_APPS%::demo" becomes
    // "%SYSTEM_APPS%/demo" and then "/opt/apps/demo".
    yosapplicationimpl::ReplaceAll(&target, L"::", std::wstring(1, separator));
    YDKPtr<YOSFileSystem> files;
    // Without the system service or its file system the macros stay in the target as written, and
    // the load still succeeds.
    if (system != nullptr && system->GetFileSystem(&files) && !files.IsNull())
    {
        // A folder's path is learned by entering it and asking for the current directory, so the
        // file system object's position moves with every macro, even those the target does not
        // contain.
        for (const yosapplicationimpl::TargetMacro& macro : yosapplicationimpl::kTargetMacros)
        {
            // A folder that cannot be entered leaves the installation folder.
            if (!files->ChangeDirectory(macro.folder))
                files->ChangeDirectory(YOS_FOLDER_APPLICATION);
            YDKPtr<YOSString> folder;
            if (!files->GetCurrentDirectory(&folder) || folder.IsNull())
                continue;
            std::wstring path(folder->GetBuffer(), folder->GetLength());
            yosapplicationimpl::StripSeparator(&path, separator);
            yosapplicationimpl::ReplaceAll(&target, macro.name, path);
        }
    }
    m_target = target;
    return true;
}

void YOSApplicationImpl::_ParseFileTypes(YOSXMLElement* element)
{
    std::wstring list;
    if (!ydkwalk::AttributeOf(element, L"FILETYPE", &list))
        return;
    size_t start = 0;
    // Items are split at commas, and an empty one counts too: "txt:1,htm" gives "txt" and "htm",
    // while "txt," gives "txt" and an empty item.
    while (start <= list.size())
    {
        size_t end = list.find(L',', start);
        if (end == std::wstring::npos)
            end = list.size();
        std::wstring item = list.substr(start, end - start);
        // "ext:number": the number is read by nobody.
        const size_t colon = item.find(L':');
        if (colon != std::wstring::npos)
            item.resize(colon);
        YOS_LOG(YOS_LOG_STATUS, static_cast<YOSApplication*>(this), L"App: '%ls' Ext: '%ls'", m_name.c_str(),
                item.c_str());
        start = end + 1;
    }
}
