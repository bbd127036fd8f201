// What a test asks of the fake vote devices (fake_vote_devices, never
// staged): its device manager answers this id too. The one master device
// connects and disconnects when told, and counts the assessments started
// and stopped on it.
#pragma once

#include <cstdint>

#include "YOSIds.h"
#include "YOSInterface.h"

YOS_DEFINE_IID(YVDFakeVoteDevices, 0x08BE97A3, 0x6612, 0x4786, 0x93, 0xB1, 0x4F, 0x49, 0x82, 0x92, 0xEE, 0x0A);

class YVDFakeVoteDevices : public YOSInterface
{
public:
    // The master's receivers are there (or gone); the manager's listeners
    // hear the master's attach change.
    virtual void SetConnected(bool connected) = 0;
    virtual uint32_t GetStartCount() = 0;
    virtual uint32_t GetStopCount() = 0;
    virtual uint32_t GetFeedbackCount() = 0;
};
