// What the vote view's parts share in one process: the services the module
// binds, the event type numbers, the vote settings object and whether this
// process hosts the message bus. Set by the module on the core's start and
// stop thread; read on the GTK thread while the services run.
#pragma once

#include <cstdint>

#include "YDKPtr.h"
#include "YVDDevices.h"
#include "YVMManager.h"

class YOSString;
class YVMMessageObject;
class YVMVoteViewFactory;
class YVMVoteViewManager;

extern YDKPtr<YVMVoteViewFactory> g_oVoteViewFactory;
extern YDKPtr<YVMManager> g_oVoteManager;
extern YDKPtr<YVDDeviceManager> g_oVoteDeviceManager;
extern YDKPtr<YVDDeviceFactory> g_oVoteDeviceFactory;
extern YDKPtr<YVMMessageObject> g_oVoteSettings;
// The bus host's own manager.
extern YDKPtr<YVMVoteViewManager> g_oVoteViewManager;
extern bool g_bMessageBusHost;

extern uint32_t g_nVoteModelEventType;
extern uint32_t g_nVoteDeviceEventType;
extern uint32_t g_nMultimediaEventType;
extern uint32_t g_nVoteSettingsEventType;
extern uint32_t g_nApplicationEventType;

// Registers the five event types with the process's event factory.
void YVMRegisterEventTypes();

// A student's name as every vote window shows it, in a new string: a hidden
// student through the "STR_ANONYMOUS_STUDENT" format with the first name,
// else the first name, a blank only after a non-empty first name, and the
// last name.
bool GetStudentDisplayName(YVMStudent* student, YOSString** out);
