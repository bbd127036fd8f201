// A transport that records what a vote device hands it, and can refuse,
// or take its time over, set-up and starts.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "YDKPtr.h"
#include "YVDDevices.h"
#include "YVDForms.h"
#include "YVDConvert.h"

namespace votetest
{
// Stands in for a transport under a vote device: each call is counted or stored, then answered as
// the test has chosen. Counters are atomic and the feedback list is locked, so a test may read
// them while another thread calls in.
class FakeTransport final : public YVDDeviceCallback
{
public:
    YOSBOOL SetUnitBase(int32_t firstUnit) override
    {
        unitBase = firstUnit;
        return 1;
    }
    YOSBOOL Reset() override
    {
        ++resets;
        if (resetDelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(resetDelayMs));
        return 1;
    }
    YOSBOOL StartAssessment(YVDAssessment*, YOSBOOL resume) override
    {
        ++starts;
        resumed = resume != 0;
        return refuseStart ? 0 : 1;
    }
    YOSBOOL StopAssessment() override
    {
        ++stops;
        return 0;
    }
    YOSBOOL SendFeedback(YOSList* feedback, uint32_t) override
    {
        // Converted before the lock is taken, which then covers only the append; forms from
        // successive calls pile up in order.
        std::vector<YVDFeedbackForm> forms;
        YVDFeedbackToForms(feedback, &forms);
        std::lock_guard<std::mutex> guard(lock);
        sent.insert(sent.end(), forms.begin(), forms.end());
        return 1;
    }
    std::vector<YVDFeedbackForm> Sent()
    {
        std::lock_guard<std::mutex> guard(lock);
        return sent;
    }

    // Stays -1 until SetUnitBase is called.
    std::atomic<int32_t> unitBase{-1};
    std::atomic<int> resets{0};
    std::atomic<int> starts{0};
    std::atomic<int> stops{0};
    std::atomic<bool> resumed{false};
    // Plain fields, unlike the counters, so set them before another thread can call in. Starts are
    // refused unless a test clears this.
    bool refuseStart = true;
    int resetDelayMs = 0;
    std::mutex lock;
    std::vector<YVDFeedbackForm> sent;
};
} // namespace votetest
