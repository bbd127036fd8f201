/*
 * Plays scripted nodes and events to whoever watches for cameras. The script queues each event and
 * writes one byte into a pipe for it, so the pipe's read end turns readable as a real monitor's
 * descriptor would. One lock guards the nodes and the queue, as test and watcher may run on
 * different threads.
 */
#include "YDCScriptedNodeWatcher.h"

#include <fcntl.h>
#include <unistd.h>

YDC_VIDEO_NODE_INFO YDCSuiteNode(const std::string& node, const std::string& product)
{
    YDC_VIDEO_NODE_INFO info;
    char vendor[5];
    YBSHardwareVendorText(vendor);
    info.node = node;
    info.hasVendor = info.hasProduct = true;
    info.vendor = vendor;
    info.product = product;
    return info;
}

class YDCScriptedNodeWatcher final : public YDCNodeWatcher
{
public:
    explicit YDCScriptedNodeWatcher(YDCNodeScript& script) : m_script(script) {}
    bool Enumerate(std::vector<YDC_VIDEO_NODE_INFO>* out) override
    {
        std::lock_guard<std::mutex> guard(m_script.m_lock);
        *out = m_script.m_present;
        return true;
    }
    int MonitorFd() override { return m_script.m_signal[0]; }
    bool Receive(std::string* action, YDC_VIDEO_NODE_INFO* node) override
    {
        uint8_t signal = 0;
        // Takes the one byte written for one event. The pipe is blocking, so a call with no event
        // waiting stays here until one comes.
        if (::read(m_script.m_signal[0], &signal, 1) != 1)
            return false;
        std::lock_guard<std::mutex> guard(m_script.m_lock);
        if (m_script.m_events.empty())
            return false;
        *action = m_script.m_events.front().first;
        *node = m_script.m_events.front().second;
        m_script.m_events.pop_front();
        return true;
    }

private:
    // Not owned: the script must outlive its watchers.
    YDCNodeScript& m_script;
};

YDCNodeScript::YDCNodeScript()
{
    if (::pipe2(m_signal, O_CLOEXEC) != 0)
        m_signal[0] = m_signal[1] = -1;
}

YDCNodeScript::~YDCNodeScript()
{
    for (int end : m_signal)
        if (end >= 0)
            ::close(end);
}

void YDCNodeScript::Present(const YDC_VIDEO_NODE_INFO& node)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Sends no event; Plug and Unplug in turn leave this list as it is.
    m_present.push_back(node);
}

void YDCNodeScript::Unplug(const std::string& node)
{
    YDC_VIDEO_NODE_INFO info;
    info.node = node;
    // The ids are empty and their flags clear, so a removed node is known by its path alone.
    _Push("remove", info);
}

void YDCNodeScript::_Push(const std::string& action, const YDC_VIDEO_NODE_INFO& node)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_events.emplace_back(action, node);
    }
    // Written after the event is queued, so a watcher woken by the byte finds it.
    const uint8_t one = 1;
    if (::write(m_signal[1], &one, 1) != 1)
        return;
}

std::unique_ptr<YDCNodeWatcher> YDCNodeScript::Watcher(void* script)
{
    return std::unique_ptr<YDCNodeWatcher>(new YDCScriptedNodeWatcher(*static_cast<YDCNodeScript*>(script)));
}
