// An interactive manager for tests of its callers: off, no device, the
// primary-button mode, no commands; a test overrides what it watches.
#pragma once

#include "YorelCounted.h"
#include "yis/YISManager.h"

namespace yoreldouble
{
// Every call is answered with a fixed value and nothing is stored, so no call changes what a later
// one answers. Calls with an out pointer go through None, which clears it. A test derives from
// this class and overrides the calls it cares about.
class InteractiveManager : public Counted<YISManager>
{
public:
    YOSBOOL GetDevice(YCSDevice** out) override { return None(out); }
    int32_t GetDisplay() override { return -1; }
    YOSBOOL Calibrate() override { return 0; }
    // The refusal is consistent with IsEnabled: after Enable(1) it still answers 0. A test that
    // needs the switch to work overrides both.
    YOSBOOL Enable(YOSBOOL) override { return 0; }
    YOSBOOL IsEnabled() override { return 0; }
    YOSBOOL ModifyStyle(uint32_t, uint32_t) override { return 0; }
    uint32_t GetStyle() override { return 0; }
    // The mode asked for is dropped, and GetMode goes on answering the primary-button mode.
    YOSBOOL SetMode(uint8_t) override { return 0; }
    uint8_t GetMode() override { return YIS_MODE_PRIMARY_BUTTON; }
    YOSBOOL AddCommand(const wchar_t*, const wchar_t*, YISCommandCallback*) override { return 0; }
    YOSBOOL RemoveCommand(const wchar_t*) override { return 0; }
    YOSBOOL GetCommands(YOSList** out) override { return None(out); }
    YOSBOOL GetCommandName(const wchar_t*, YOSString** out) override { return None(out); }
    YOSBOOL GetPenCommand(uint32_t, uint32_t, YOSString** out) override { return None(out); }
    YOSBOOL GetStylusCommand(uint32_t, uint32_t, YOSString** out) override { return None(out); }
    YOSBOOL GetEraserCommand(float, uint32_t, YOSString** out) override { return None(out); }
    YOSBOOL GetFunctionCommand(uint32_t, uint32_t, YOSString** out) override { return None(out); }
    YOSBOOL SetPenCommand(uint32_t, const wchar_t*, uint32_t) override { return 0; }
    YOSBOOL SetStylusCommand(uint32_t, const wchar_t*, uint32_t) override { return 0; }
    YOSBOOL SetEraserCommand(float, const wchar_t*, uint32_t) override { return 0; }
    YOSBOOL SetFunctionCommand(uint32_t, const wchar_t*, uint32_t) override { return 0; }
    YOSBOOL GetEventSource(YOSEventSource** out) override { return None(out); }

protected:
    // Clears the caller's pointer before answering 0, so a caller that ignores the result finds
    // null and not a stale value. A null `out` is accepted. It is protected so that a test's own
    // overrides can use it.
    template <class T> static YOSBOOL None(T** out)
    {
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
};
} // namespace yoreldouble
