// The object that turns the active device's pen into the desktop pointer
// while interactive mode is on. For now it only keeps what the host gave it:
// the pointer does not follow the pen yet.
#pragma once

#include <atomic>

#include "YDKPtr.h"
#include "YISCalibration.h"
#include "YOSEvents.h"
#include "ycs/YCSDevices.h"

class YISDeviceToMouse
{
public:
    YISDeviceToMouse(YCSDevice* device, const YISCalibrationMatrix& matrix, int32_t monitor, const YOSRECT& area,
                     YOSEventQueue* hostQueue)
        : m_device(device), m_matrix(matrix.copy()), m_nMonitor(monitor), m_area(area), m_queue(hostQueue)
    {
        s_nMade.fetch_add(1);
    }
    YISDeviceToMouse(const YISDeviceToMouse&) = delete;
    YISDeviceToMouse& operator=(const YISDeviceToMouse&) = delete;

    YCSDevice* GetDevice() const { return m_device.Get(); }
    const YISCalibrationMatrix& GetMatrix() const { return m_matrix; }
    int32_t GetMonitor() const { return m_nMonitor; }
    const YOSRECT& GetArea() const { return m_area; }
    // How many were made in this process: a replaced one shows as one more.
    static uint32_t MadeCount() { return s_nMade.load(); }

private:
    YDKPtr<YCSDevice> m_device;
    YISCalibrationMatrix m_matrix;
    int32_t m_nMonitor;
    YOSRECT m_area;
    YDKPtr<YOSEventQueue> m_queue;
    static inline std::atomic<uint32_t> s_nMade{0};
};
