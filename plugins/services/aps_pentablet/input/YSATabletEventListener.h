// The tablet's sixteen hot keys as commands of the suite: tools of the
// object view, its commands, and the desktop tool programs started, toggled
// or closed. Tablet events reach it on its own event host's thread, which
// runs the command through the command manager.
#pragma once

#include <cstdint>
#include <map>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YOSEvents.h"
#include "YOSXML.h"

class YSATabletEventListener final : public YDKCounted<YOSInterface>, public YOSEventListenerCallback
{
public:
    // Listens to the source's tablet events of type `tabletEventType`.
    YSATabletEventListener(YOSEventSource* source, uint32_t tabletEventType);
    // Leaves the source: no command runs after.
    ~YSATabletEventListener() override;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    void OnEvent(YOSEvent* event) override;

    // The element a button runs; null for a button without one.
    YOSXMLElement* GetButtonCommand(uint32_t button) const;

private:
    void _BuildButtonCommands();
    bool _ExecuteButtonCommand(uint32_t code, uintptr_t data);

    const uint32_t m_nTabletType;
    YDKPtr<YOSEventHost> m_host;
    YDKPtr<YOSEventListener> m_listener;
    YDKPtr<YOSEventSource> m_source;
    std::map<uint32_t, YDKPtr<YOSXMLElement>> m_buttons;
};
