// The pen projector: a camera that sees an infrared pen on the projected
// picture in a 2560 x 1920 frame. It is calibrated by the interactive
// system's manual calibration, which its uncalibrated points feed as pen
// events, and once calibrated its contact 0 drives the desktop pointer. Its
// camera resynchronises after every pause in the reports, whose next 60
// point reports it then drops.
#pragma once

#include <atomic>

#include "YIPDeviceImpl.h"

constexpr uint32_t YIP_PEN_FRAME_WIDTH = 2560;
constexpr uint32_t YIP_PEN_FRAME_HEIGHT = 1920;
// Point reports dropped after every resynchronisation.
constexpr uint32_t YIP_PEN_SKIPPED_REPORTS = 60;

class YIPDevicePenImpl final : public YIPDeviceImpl
{
public:
    YIPDevicePenImpl(const wchar_t* name, uint16_t vendorId, uint16_t usbProductId, int32_t interfaceNumber,
                     uint32_t productId);

    uint32_t GetExposure() const { return m_exposure.load(); }
    void LoadSettings() override;

protected:
    bool InitializeDevice() override;
    void ProcessMessage(const uint8_t* report, size_t length) override;
    void OnReadTimeout() override;
    void BeginCalibration() override;
    void ReportContacts(const YIP_CONTACT* contacts, uint32_t screenWidth, uint32_t screenHeight) override;

private:
    ~YIPDevicePenImpl() override;
    void SendCommand(uint8_t command);
    // Commands 0x20, 0x24, 0x20, and the next 60 point reports dropped.
    void Resynchronise();
    void LoadExposure();

    // Reader thread only.
    uint32_t m_skip = YIP_PEN_SKIPPED_REPORTS;
    const uint32_t m_commandValue = 512;
    std::atomic<uint32_t> m_exposure{23};
};
