// The pen events a tablet of the tablet device system posts, as the host
// tests hear them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "VoteDeviceTestSupport.h"
#include "YDKGlobals.h"
#include "YTDTablet.h"

namespace pentest
{
struct PenSeen
{
    uint32_t code;
    uint32_t buttons;
    float x;
    float y;
    YTDDevice* device;
    std::chrono::steady_clock::time_point at{}; // when the event was heard
};

// The pen events a tablet of the tablet device system posts.
class PenEvents final : public votetest::HostedListener
{
public:
    PenEvents() : m_type(g_oEventFactory->RegisterEventType(&YBS_EVENT_TYPE_TABLET)) {}
    ~PenEvents() override { StopAll(); }
    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_ID id = event->GetCode();
        const YOS_EVENT_RECORD* record = event->GetData();
        if (YOSEventTypeNumber(id) != m_type || YOSEventGroup(id) != YTD_GROUP_PEN || record == nullptr)
            return;
        std::lock_guard<std::mutex> guard(m_lock);
        if (YOSEventCode(id) <= YTD_PEN_MOVE && record->size >= sizeof(YTD_TABLET_PEN_RECORD))
        {
            const auto* pen = reinterpret_cast<const YTD_TABLET_PEN_RECORD*>(record);
            m_seen.push_back({YOSEventCode(id), pen->buttons, pen->x, pen->y, pen->device, std::chrono::steady_clock::now()});
        }
        else if (YOSEventCode(id) == YTD_PAD_BUTTON && record->size >= sizeof(YTD_TABLET_BUTTON_RECORD))
        {
            // A command's button: its number in `buttons`.
            const auto* button = reinterpret_cast<const YTD_TABLET_BUTTON_RECORD*>(record);
            m_buttons.push_back({YTD_PAD_BUTTON, button->value, 0, 0, button->device});
        }
    }
    std::vector<PenSeen> Buttons()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_buttons;
    }
    std::vector<PenSeen> All()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_seen;
    }

private:
    uint32_t m_type;
    std::mutex m_lock;
    std::vector<PenSeen> m_seen;
    std::vector<PenSeen> m_buttons;
};

// A stroke of `count` points as one tablet posts it: down, moves, up, each
// on `tablet` at the place `at(k)` gives for point k.
inline void ExpectStroke(const std::vector<PenSeen>& seen, int count, YTDDevice* tablet,
                         const std::function<std::pair<float, float>(int)>& at)
{
    ASSERT_EQ(seen.size(), size_t(count));
    for (int k = 0; k < count; ++k)
    {
        const uint32_t code = k == 0 ? YTD_PEN_DOWN : k == count - 1 ? YTD_PEN_UP : YTD_PEN_MOVE;
        ASSERT_EQ(seen[k].code, code) << k;
        ASSERT_EQ(seen[k].device, tablet) << k;
        ASSERT_EQ(seen[k].x, at(k).first) << k;
        ASSERT_EQ(seen[k].y, at(k).second) << k;
    }
}
} // namespace pentest
