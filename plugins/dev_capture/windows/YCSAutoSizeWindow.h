// The small modal dialog that measures a board's writing surface with the
// pen: it draws the surface of the pending record with a target at the
// corner away from the mounting alignment, and the point where the pen is
// lifted gives the width and height, counted from the aligned edges. While
// it runs the board's pen input is the dialog's alone (the exclusive hook)
// and the board passes points outside its shape, so that a surface larger
// than the one set can be measured.
//
// Threads: made, run and destroyed on the GTK thread. The board's events
// reach the dialog on the thread that posts them; there it only reads the
// device, writes the measured size under its lock and posts a command
// (YCSPenDialog.h).
#pragma once

#include <mutex>

#include "YCSDeviceData.h"
#include "YCSPenDialog.h"

class YCSExclusiveEventHook;

class YCSAutoSizeWindow final : public YCSPenDialog
{
public:
    // The record is borrowed and outlives the dialog. Lets the record's
    // device pass points outside its shape (YCS_DEVICE_UNCLIPPED).
    explicit YCSAutoSizeWindow(const YCSDeviceData& record);
    // Takes YCS_DEVICE_UNCLIPPED back when the device did not have it before.
    ~YCSAutoSizeWindow() override;
    YCSAutoSizeWindow(const YCSAutoSizeWindow&) = delete;
    YCSAutoSizeWindow& operator=(const YCSAutoSizeWindow&) = delete;

    // Runs the dialog modally over the parent: 1 when a size was measured,
    // 2 otherwise (cancelled, the device gone or unreadable, no dialog).
    uint32_t DoModal(YWSWindow* parent);
    // In the units of the record's shape (inches); valid after DoModal
    // answered 1.
    void GetMeasuredSize(float* width, float* height);

    void OnWindowInitialize(YWSWindow* sender) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;
    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;

private:
    void OnDeviceEvent(YOSEvent* event) override;
    void _Measure(float x, float y);
    void _Paint(YGSGraphics* graphics, float width, float height);

    const YCSDeviceData& m_record;
    YCSExclusiveEventHook* m_pHook = nullptr;
    YWSWindow* m_pDisplay = nullptr;
    uint32_t m_nSavedFlags = 0;
    // Guards the measured size.
    std::mutex m_lock;
    float m_fWidth = 0;
    float m_fHeight = 0;
};
