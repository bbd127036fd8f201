// Video nodes a test plugs in and pulls out: the nodes there at start and
// the events that follow, for the camera manager's watcher.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "YBSHardware.h"
#include "YDCNodeWatcher.h"

// A node whose USB parent has the suite's vendor and that product text.
YDC_VIDEO_NODE_INFO YDCSuiteNode(const std::string& node, const std::string& product);

class YDCNodeScript
{
public:
    YDCNodeScript();
    ~YDCNodeScript();
    YDCNodeScript(const YDCNodeScript&) = delete;
    YDCNodeScript& operator=(const YDCNodeScript&) = delete;

    // There before the watcher starts.
    void Present(const YDC_VIDEO_NODE_INFO& node);
    // Events for a running watcher.
    void Plug(const YDC_VIDEO_NODE_INFO& node) { _Push("add", node); }
    void Unplug(const std::string& node);

    // A watcher of the script, for the manager's factory (the context is
    // the script).
    static std::unique_ptr<YDCNodeWatcher> Watcher(void* script);

private:
    friend class YDCScriptedNodeWatcher;
    void _Push(const std::string& action, const YDC_VIDEO_NODE_INFO& node);

    std::mutex m_lock;
    std::vector<YDC_VIDEO_NODE_INFO> m_present;
    std::deque<std::pair<std::string, YDC_VIDEO_NODE_INFO>> m_events;
    int m_signal[2] = {-1, -1};
};
