// Any bytes as the reports of two tablets: each report is a length byte
// (taken modulo 9: 0 to 8 bytes) and that many bytes, the next byte's low
// bit naming the tablet. The pointer only gets no button or the left or
// right one at points right of and below the screen's corner, only the four keys and releases are
// injected, every tablet event names a button that has a command, and once
// both tablets end no button is held.
#include <glib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "FuzzCore.h"
#include "YDKCounted.h"
#include "YDKGlobals.h"
#include "YSAFakeKeyLibrary.h"
#include "YSATabletEventListener.h"
#include "YSATabletManagerImpl.h"
#include "YSATickQueue.h"
#include "yws/YWSEvents.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

class CheckingOutput final : public YSATabletOutput
{
public:
    bool ReadScreen(YOSRECT* out) override
    {
        *out = {100, 50, 1380, 770};
        return true;
    }
    void PointerDown(uint32_t button, float x, float y) override
    {
        Point(button, x, y);
        Check(button != 0);
        ++held;
    }
    void PointerMove(uint32_t button, float x, float y) override { Point(button, x, y); }
    void PointerUp(uint32_t button, float x, float y) override
    {
        Point(button, x, y);
        Check(button != 0 && held > 0);
        --held;
    }
    void InjectKey(bool pressed, uint8_t key) override
    {
        Check(pressed ? YSATabletKeySymbol(key) != 0 : key == 0);
    }

    int held = 0;

private:
    static void Point(uint32_t button, float x, float y)
    {
        Check(button == 0 || button == YWS_BUTTON_LEFT || button == YWS_BUTTON_RIGHT);
        // Tablet units beyond the surface land beyond the screen, where the
        // window system clamps them.
        Check(std::isfinite(x) && std::isfinite(y) && x >= 100 && y >= 50);
    }
};

// Sees each tablet event as it is posted.
struct Posted
{
    uint32_t type;
    YSATabletEventListener* commands;
};

void CheckPosted(void* context, YOSEvent* event)
{
    const Posted& posted = *static_cast<const Posted*>(context);
    const YOS_EVENT_ID id = event->GetCode();
    Check(YOSEventTypeNumber(id) == posted.type && YOSEventGroup(id) == YSA_TABLET_GROUP_HOT_KEY &&
          YOSEventCode(id) == YSA_TABLET_EVENT_HOT_KEY);
    const uintptr_t button = reinterpret_cast<uintptr_t>(YOSEventData(event->GetData()));
    Check(button < YSA_TABLET_BUTTON_COUNT && posted.commands->GetButtonCommand(uint32_t(button)) != nullptr);
}

struct Target
{
    CheckingOutput* output = nullptr;
    YSATabletManagerImpl* manager = nullptr;
};

Target& TheTarget()
{
    static Target* target = [] {
        yorelfuzz::FuzzCore::Get("tabletfuzz");
        auto* made = new Target();
        const uint32_t type = g_oEventFactory->RegisterEventType(&YSA_EVENT_TYPE_TABLET);
        auto output = std::make_unique<CheckingOutput>();
        made->output = output.get();
        // No USB buses: the manager reads nothing but what it is given.
        made->manager = new YSATabletManagerImpl(type, std::move(output), 0);
        YDKPtr<YOSEventSource> source;
        Check(made->manager->IsReady() && made->manager->GetEventSource(&source));
        auto* commands = new YSATabletEventListener(source, type);
        source->AddListener(new YSATickQueue(&CheckPosted, new Posted{type, commands}));
        return made;
    }();
    return *target;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Target& target = TheTarget();
    size_t at = 0;
    while (at < size)
    {
        const uint32_t length = data[at++] % (YSA_TABLET_REPORT_SIZE + 1);
        uint8_t report[YSA_TABLET_REPORT_SIZE] = {};
        const size_t taken = std::min<size_t>(length, size - at);
        std::memcpy(report, data + at, taken);
        at += taken;
        const uint32_t tablet = at < size ? data[at] & 1 : 0;
        target.manager->OnTabletReport(tablet, report, uint32_t(taken));
    }
    // The keys queued for the main loop.
    while (g_main_context_iteration(nullptr, FALSE))
        ;
    target.manager->OnTabletEnded(0);
    target.manager->OnTabletEnded(1);
    Check(target.output->held == 0);
    return 0;
}
