// Application archives, running instances and the application manager.
//
// Every program of the suite is described by an application archive in the
// installation's apps folder: a zip file ("*.ymf") whose "manifest.xml" has
// the document element APPLICATION with the attributes SYSNAME (the
// application identifier, such as "bus:notebook"), NAME (a key of the
// archive's string table, or the display name itself), TARGET (the program,
// with "::" for the path separator and the folder macros %SYSTEM_OS%,
// %SYSTEM_SYSTEM%, %SYSTEM_TOOLS% and %SYSTEM_APPS%), optionally SYSINSTANCE
// ("yes") and FILETYPE, and PARAM children named by their NAME attribute.
//
// The manager reads every archive at core start. While the services run, the
// process that hosts the message bus keeps the list of running programs and
// shares it with every other process through the message object
// "YOSApplicationManager", so each process knows the others' processes as
// remote instances and can hand them command lines.
//
// Threads: every operation may be called from any thread. Application events
// are cast on the thread that adds or removes the instance (for remote
// instances: the manager's message-object or tick thread).
#pragma once

#include "YOSEvents.h"

class YOSString;
class YOSList;
class YOSXMLElement;
class YOSApplication;

// Application flags (YOSApplication::GetFlags).
// SYSINSTANCE="yes": Launch hands the started process back as an instance.
constexpr uint32_t YOS_APPFLAG_SYSINSTANCE = 0x2;

// Codes of the application events (type YOS_EVENT_TYPE_APPLICATION, group 0),
// cast by an application and passed on by the manager. The event's data is
// the instance (as YOSInterface; ask it for YOSApplicationInstance), valid
// during the call.
constexpr uint32_t YOS_APPLICATION_EVENT_STARTED = 0;
constexpr uint32_t YOS_APPLICATION_EVENT_ENDED = 1;

// Kinds of instances.
constexpr int32_t YOS_INSTANCE_REMOTE = 0;   // a process of another program, from the shared list
constexpr int32_t YOS_INSTANCE_SELF = 1;     // the current process
constexpr int32_t YOS_INSTANCE_LAUNCHED = 2; // started by Launch in this process

// One running process of an application.
class YOSApplicationInstance : public YOSInterface
{
public:
    // Retained; 0 once the application is gone.
    virtual YOSBOOL GetApplication(YOSApplication** out) = 0;
    virtual int32_t GetProcessId() = 0;
    // Hands the whole text to the program as one command word: at once on
    // the calling thread for the self instance, through the manager's message
    // object for others (1 without confirmation; lost when the process has
    // ended or the bus is down).
    virtual YOSBOOL SendCommandLine(const wchar_t* text) = 0;
    // The self instance asks its own process to shut down (the result of
    // YOSSystem::Shutdown). Any other sends SIGUSR1, but only to a process of
    // this user that runs the application's program, and answers 0.
    virtual YOSBOOL Terminate(uint8_t flag) = 0;
    // Waits until the process has ended (0 ms: no limit), checking every
    // 100 ms; 1 when it has ended, 0 on time-out and at once for the self
    // instance.
    virtual YOSBOOL Wait(uint32_t milliseconds) = 0;
};

class YOSApplication : public YOSEventCaster
{
public:
    // AddListener, RemoveListener, HasListener: the application's events.
    virtual uint32_t GetFlags() = 0;
    // New copies of the SYSNAME, the display name, the archive's full path
    // and the expanded TARGET.
    virtual YOSBOOL GetSysName(YOSString** out) = 0;
    virtual YOSBOOL GetName(YOSString** out) = 0;
    virtual YOSBOOL GetArchivePath(YOSString** out) = 0;
    virtual YOSBOOL GetTarget(YOSString** out) = 0;
    // The PARAM element with that NAME (exact), retained.
    virtual YOSBOOL FindParameter(const wchar_t* name, YOSXMLElement** out) = 0;
    // The first self or remote instance of the process, retained.
    virtual YOSBOOL FindInstance(int32_t processId, YOSApplicationInstance** out) = 0;
    // A new list of the self and remote instances whose processes are alive.
    virtual YOSBOOL GetInstances(YOSList** out) = 0;
    // Terminate of every instance; 1 when there is none or every one gave 1.
    virtual YOSBOOL Terminate(uint8_t flag) = 0;
    // Starts TARGET detached, without a shell; the command line (or null) is
    // split into arguments at blanks, quotes grouping. 1 with a launched
    // instance only for SYSINSTANCE applications; the program runs either way.
    virtual YOSBOOL Launch(const wchar_t* commandLine, YOSApplicationInstance** out) = 0;

    // Other names some callers use.
    YOSBOOL GetParameters(YOSString** out) { return GetArchivePath(out); }
    YOSBOOL FindFileType(const wchar_t* name, YOSXMLElement** out) { return FindParameter(name, out); }
};

class YOSApplicationManager : public YOSEventCaster
{
public:
    // AddListener, RemoveListener, HasListener: the events of every application.
    // A new list of every application, ordered by SYSNAME.
    virtual YOSBOOL GetApplications(YOSList** out) = 0;
    // Exact lookup (letter case counts), retained.
    virtual YOSBOOL FindApplication(const wchar_t* sysName, YOSApplication** out) = 0;
    // The self instance of this process, once the program has made it.
    virtual YOSBOOL GetCurrentApplication(YOSApplicationInstance** out) = 0;
    // The first instance of the process among the applications, retained.
    virtual YOSBOOL FindApplicationByProcess(int32_t processId, YOSApplicationInstance** out) = 0;
    // Terminate of every application: SIGUSR1 to the other programs' processes,
    // and the calling process shuts down. 1 when every application gave 1.
    virtual YOSBOOL TerminateAll(uint8_t flag) = 0;
};

// What the manager's message object shares (little-endian).
constexpr uint32_t YOS_APPLICATION_SYSNAME_UNITS = 128;
// One running program: SYSNAME as UTF-32LE code units, NUL-terminated, the
// rest zero; then the process id.
struct YOS_APPLICATION_RECORD
{
    uint32_t sysName[YOS_APPLICATION_SYSNAME_UNITS];
    int32_t processId;
};
static_assert(sizeof(YOS_APPLICATION_RECORD) == 516, "an application record is 516 bytes");

// A command line for one process: the process id, the number of UTF-32LE
// units including the terminator, then the units.
struct YOS_APPLICATION_COMMAND
{
    int32_t processId;
    uint32_t count;
};
static_assert(sizeof(YOS_APPLICATION_COMMAND) == 8, "a command header is 8 bytes");
