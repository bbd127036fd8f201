// The USB connection: a new USB stream for every Open; its protocol type
// follows the receive packet size of the device it claimed.
#pragma once

#include <atomic>

#include "YBSConnectionImpl.h"

class YBSUSBConnection final : public YBSConnectionImpl
{
public:
    explicit YBSUSBConnection(const std::atomic<bool>* enabled) : YBSConnectionImpl(enabled) {}
    // -1 unless open on a device of 8- or 64-byte packets.
    uint32_t GetProtocolType() override;

private:
    ~YBSUSBConnection() override = default;
    YDKPtr<YBSDeviceIO> _CreateStream() override;
};
