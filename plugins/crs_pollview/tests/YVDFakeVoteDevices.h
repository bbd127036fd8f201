// What a test asks of the fake vote devices (fake_vote_devices, never
// staged): its device manager answers this id too. The one master device
// connects and disconnects when told, counts the assessments started and
// stopped on it, keeps the last assessment and every feedback sent, and
// posts the reports and responses a test scripts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "YOSIds.h"
#include "YOSInterface.h"

YOS_DEFINE_IID(YVDFakeVoteDevices, 0x08BE97A3, 0x6612, 0x4786, 0x93, 0xB1, 0x4F, 0x49, 0x82, 0x92, 0xEE, 0x0A);

class YVDAssessment;

struct YVDFakeFeedback
{
    int32_t studentId;
    int32_t unit;
    uint32_t kind;
    int32_t value;
    uint32_t batch; // which SendFeedback call, from 1
};

class YVDFakeVoteDevices : public YOSInterface
{
public:
    // The master's receivers are there (or gone); the manager's listeners
    // hear the master's attach change.
    virtual void SetConnected(bool connected) = 0;
    virtual uint32_t GetStartCount() = 0;
    virtual uint32_t GetStopCount() = 0;
    virtual uint32_t GetFeedbackCount() = 0;
    // When on, starting and stopping post the started and stopped reports
    // as a receiver does (off: the test posts them).
    virtual void SetReportsItself(bool on) = 0;
    virtual void PostStarted() = 0;
    virtual void PostStopped() = 0;
    // One response of a handset (unit), as the receiver posts it; texts
    // make a text response.
    virtual void PostResponse(int32_t unit, int32_t studentId, int32_t questionId, uint32_t bits, int32_t time,
                              const std::vector<std::wstring>& texts = {}) = 0;
    // The last assessment started (one reference), false before any.
    virtual bool GetLastAssessment(YVDAssessment** out) = 0;
    virtual std::vector<YVDFakeFeedback> GetFeedback() = 0;
    // When on, the master refuses every start (it still counts it).
    virtual void SetRefusesStart(bool on) = 0;
};
