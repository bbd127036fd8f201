// The HID connection: one buffered HID stream per Open, of the hub protocol
// type whether open or not.
#pragma once

#include <atomic>

#include "YBSConnectionImpl.h"

class YBSHIDConnection final : public YBSConnectionImpl
{
public:
    explicit YBSHIDConnection(const std::atomic<bool>* enabled) : YBSConnectionImpl(enabled) {}
    uint32_t GetProtocolType() override;

private:
    ~YBSHIDConnection() override = default;
    YDKPtr<YBSDeviceIO> _CreateStream() override;
    // The buffered stream's own error stays 0 when the inner one did not
    // open: the reason is the inner stream's.
    uint32_t _OpenError(YBSDeviceIO* stream) override;
};
