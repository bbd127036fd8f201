// The network classroom module's process-wide state: the services of other
// plug-ins it uses and the event type numbers, written only while the module
// initialises, starts, stops and shuts down (before any server runs and after
// all have stopped), read without a lock elsewhere.
#pragma once

#include <cstdint>

#include "YDKPtr.h"

class YBSConnectionManager;
class YHDHubFactory;
class YTDDeviceFactory;
class YVDDeviceFactory;
class YVDDeviceManager;
class YVMManager;
class YVMVoteViewFactory;
class YOSInterface;
class YTDNetworkDeviceManager;
class YNDNetworkSettingsDlg;

struct YNDGlobals
{
    YDKPtr<YBSConnectionManager> connectionManager;
    YDKPtr<YHDHubFactory> hubFactory;
    YDKPtr<YTDDeviceFactory> tabletFactory;
    YDKPtr<YVDDeviceFactory> voteFactory;
    YDKPtr<YVDDeviceManager> voteManager;
    YDKPtr<YVMManager> voteModel;
    // Either may be missing: no settings page and no document sync then.
    YDKPtr<YVMVoteViewFactory> voteView;
    YDKPtr<YOSInterface> objectFactory;
    uint32_t deviceSourceEventType = 0;
    uint32_t voteDeviceEventType = 0;
    uint32_t tabletDeviceEventType = 0;
    uint32_t voteModelEventType = 0;
    // Set while the services run.
    YTDNetworkDeviceManager* manager = nullptr;
    // The bus host's "Mobile devices" page while the services run, or null.
    YNDNetworkSettingsDlg* settingsPage = nullptr;
};

YNDGlobals& YNDGlobal();

// The protocol log function the module installs: one core log record per
// line, "%hs" of the line.
void LogToDebugLog(const char* text);

// Colours of the manager's log records.
constexpr uint32_t YND_COLOUR_STATE = 0xFF008080;
constexpr uint32_t YND_COLOUR_START = 0xFF0000FF;
constexpr uint32_t YND_COLOUR_STOP = 0xFFFF0000;
constexpr uint32_t YND_COLOUR_FORCED = 0xFF00FF00;

#define YND_LOG(level, colour, object, ...)                                                            \
    do                                                                                                 \
    {                                                                                                  \
        if (YOSDebug* yndLogger_ = g_oDebug.Get())                                                     \
            yndLogger_->LogFormat(YOSSourceBaseName(__FILE__), __LINE__, __FUNCTION__, (level),        \
                                  YOS_LOG_FLAG_SHARED, (colour), (object), __VA_ARGS__);               \
    } while (0)
