// The component manager (IID_YCMComponentManager): the suite's components
// read from their descriptors (".ycd"), the builds and dependencies of each,
// and the events the manager posts. Every process that loads the plug-in has
// one manager; only the one in the process hosting the message bus checks
// for updates and installs.
#pragma once

#include "YOSEvents.h"
#include "YOSSystem.h"

class YOSList;
class YOSString;

// A version read from "a,b,c,d", stored as (a, b, d, c). Comparisons use the
// first three stored words, unsigned; the third number of the text never
// counts.
struct YCMVersion
{
    uint32_t major;
    uint32_t minor;
    uint32_t build;
    uint32_t release;
};

// Component status bits, combined into the masks of GetComponents.
constexpr uint32_t YCM_STATUS_INSTALLED = 1;
constexpr uint32_t YCM_STATUS_UPDATE = 2;
constexpr uint32_t YCM_STATUS_NEW = 4;
constexpr uint32_t YCM_STATUS_OFFERED = YCM_STATUS_UPDATE | YCM_STATUS_NEW;

// Dependency actions.
constexpr uint32_t YCM_ACTION_NONE = 0;
constexpr uint32_t YCM_ACTION_INSTALL = 1;
constexpr uint32_t YCM_ACTION_GROUP = 2;

class YCMDependency;
class YCMImplementation;

// One component as its descriptor describes it. Getters hand out new
// copies; a component is read-only once made and may be shared by threads.
class YCMComponent : public YOSInterface
{
public:
    virtual YOSBOOL GetFileName(YOSString** out) = 0;
    virtual YOSBOOL GetName(YOSString** out) = 0;
    virtual YOSBOOL GetTitle(YOSString** out) = 0;
    virtual YOSBOOL GetAbstract(YOSString** out) = 0;
    virtual YOSBOOL GetWebPage(YOSString** out) = 0;
    virtual YCMVersion GetVersion() = 0;
    // False and null when the key is not there.
    virtual YOSBOOL GetPackageInfo(const wchar_t* key, YOSString** out) = 0;
    virtual YOSBOOL GetLicense(YOSString** out) = 0;
    virtual uint32_t GetStatus() = 0;
    // The first build that fits this system, or false and null.
    virtual YOSBOOL GetImplementation(YCMImplementation** out) = 0;
    // A new list of every build in document order.
    virtual YOSBOOL GetImplementations(YOSList** out) = 0;
    virtual YOSBOOL HasImplementation() = 0;
};

// One build of a component. List getters answer new lists (of YOSString, or
// of YCMDependency).
class YCMImplementation : public YOSInterface
{
public:
    virtual YOSBOOL GetOperatingSystems(YOSList** out) = 0;
    // The version texts of one of "WinNT", "Win9X", "MacOSX", "Linux".
    virtual YOSBOOL GetOSVersions(const wchar_t* os, YOSList** out) = 0;
    virtual YOSBOOL GetProcessors(YOSList** out) = 0;
    virtual YOSBOOL GetLanguages(YOSList** out) = 0;
    virtual YOSBOOL GetType(YOSString** out) = 0;
    virtual YOSBOOL GetCodeBases(YOSList** out) = 0;
    virtual YOSBOOL GetDependencies(YOSList** out) = 0;
    virtual int32_t GetDiskSize() = 0;
    virtual int32_t GetMemorySize() = 0;
};

class YCMDependency : public YOSInterface
{
public:
    virtual uint32_t GetAction() = 0;
    // A new list of the components that met the requirements at the last
    // resolution; empty before it.
    virtual YOSBOOL GetComponents(YOSList** out) = 0;
};

// Any thread. Operations that only read answer from the process's own list;
// the others queue work for the thread "Component Manager" in the bus host
// and return at once.
class YCMComponentManager : public YOSInterface
{
public:
    // In a client process the request travels to the bus host.
    virtual void CheckForUpdates() = 0;
    // A new list of the known components whose status shares a bit with the mask.
    virtual YOSBOOL GetComponents(uint32_t statusMask, YOSList** out) = 0;
    // False in a client process; in the bus host false (and status 4) for a
    // user who is not an administrator.
    virtual YOSBOOL InstallComponents(YOSList* components) = 0;
    virtual YOSBOOL InstallComponent(YCMComponent* component) = 0;
    virtual YOSBOOL CancelOperation() = 0;
    // 0 (no periodic check) or the recurrence kind 2..6 of the update task.
    virtual uint32_t GetUpdateCheckInterval() = 0;
    virtual YOSBOOL SetUpdateCheckInterval(uint32_t kind) = 0;
    virtual YOS_SYSTEM_TIME GetLastCheckTime() = 0;
    virtual YOSBOOL GetEventSource(YOSEventSource** out) = 0;
    // Windows: nothing happens without a window system.
    virtual void ShowAboutWindow(void* parent, const wchar_t* componentName) = 0;
    virtual void ShowSplashWindow(int32_t screen) = 0;
};

// Event groups and codes of the component-manager event type
// (YCM_EVENT_TYPE_COMPONENT_MANAGER).
constexpr uint32_t YCM_EVENT_CHECK_STARTED = 0x000;
constexpr uint32_t YCM_EVENT_CHECK_FINISHED = 0x001;
constexpr uint32_t YCM_EVENT_UPDATES_FOUND = 0x002;
constexpr uint32_t YCM_EVENT_INSTALL_STARTED = 0x100;
constexpr uint32_t YCM_EVENT_INSTALL_CONFIRM = 0x101;
constexpr uint32_t YCM_EVENT_PROGRESS = 0x102;
constexpr uint32_t YCM_EVENT_INSTALLING = 0x103;
constexpr uint32_t YCM_EVENT_INSTALL_FINISHED = 0x104;
constexpr uint32_t YCM_EVENT_STATUS = 0x200;

// Codes of YCM_EVENT_STATUS.
constexpr uint32_t YCM_STATUS_ALREADY_INSTALLED = 0;
constexpr uint32_t YCM_STATUS_SOURCE_UNREADABLE = 1;
constexpr uint32_t YCM_STATUS_DOWNLOAD_FAILED = 2;
constexpr uint32_t YCM_STATUS_NO_SITE = 3;
constexpr uint32_t YCM_STATUS_NOT_ADMINISTRATOR = 4;

// Records of the events, each posted with its own size in the size field
// (16, 20 and 28 bytes in a 32-bit build).
struct YCM_EVENT_RECORD
{
    uint32_t size;
    YOS_EVENT_ID id;
    void* sender;
    YOSEventAccessor senderAccessor;
};
// YCM_EVENT_CHECK_FINISHED (byte), YCM_EVENT_INSTALL_FINISHED (byte) and
// YCM_EVENT_STATUS (word).
struct YCM_EVENT_VALUE_RECORD
{
    YCM_EVENT_RECORD header;
    uint32_t value;
};
// YCM_EVENT_INSTALL_CONFIRM: the installation set and its total DISKSIZE.
struct YCM_EVENT_CONFIRM_RECORD
{
    YCM_EVENT_RECORD header;
    YOSList* components;
    YOSEventAccessor componentsAccessor;
    int32_t totalSize;
};
// YCM_EVENT_PROGRESS: bytes so far and the component being fetched.
struct YCM_EVENT_PROGRESS_RECORD
{
    YCM_EVENT_RECORD header;
    uint32_t bytes;
    YCMComponent* component;
    YOSEventAccessor componentAccessor;
};

// The one record of the message object "YCMMessageManager": a little-endian
// word, client to host.
constexpr uint32_t YCM_MESSAGE_CHECK_FOR_UPDATES = 1;
