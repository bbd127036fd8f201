// A progress receiver of loads and saves that notes every record's event
// id and its percentage, kind, total and current page, and sets `cancel`
// at the page asked for (0: never).
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "YorelCounted.h"
#include "yom/YOMObjectModel.h"

namespace yoreldouble
{
class RecordingProgress final : public Counted<YOMProgressReceiver>
{
public:
    explicit RecordingProgress(uint32_t cancelAt = 0) : m_cancelAt(cancelAt) {}
    void OnEvent(YOSEvent* event) override
    {
        YOM_PROGRESS_RECORD* record =
            reinterpret_cast<YOM_PROGRESS_RECORD*>(const_cast<YOS_EVENT_RECORD*>(event->GetData()));
        ASSERT_GE(record->header.size, sizeof(YOM_PROGRESS_RECORD));
        ids.push_back(record->header.id);
        steps.push_back({record->percentage, record->kind, record->total, record->current});
        if (m_cancelAt != 0 && record->current == m_cancelAt)
            record->cancel = 1;
    }
    std::vector<uint32_t> ids;
    std::vector<std::vector<uint32_t>> steps; // percentage, kind, total, current

private:
    uint32_t m_cancelAt;
};
} // namespace yoreldouble
