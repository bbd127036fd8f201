// The teacher's side of one collaborating device's lesson: hands the
// device's tablet the lesson document and file (its network tablet then
// sends the file in collaborate mode and lets the device change the lesson
// when `sync` is set), and applies the changes the device sends to the page
// view showing the lesson, on the GTK thread, as remote changes (no undo
// entry, nothing sent back).
//
// Made, used and released on the GTK thread; the device's changes arrive
// through a hidden window's event manager.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "YDKPtr.h"
#include "YOSEvents.h"
#include "YTDTablet.h"

class YDKEventManager;
class YOMDocument;
class YOMView;
class YWSWindow;

class YNDCollaborateView final : public YTDDevicePropertyCallback, public YOSEventListenerCallback
{
public:
    YNDCollaborateView(YTDDevice* device, YOMView* view, YOMDocument* document, const std::wstring& lessonPath,
                       bool sync);
    ~YNDCollaborateView() override;
    YNDCollaborateView(const YNDCollaborateView&) = delete;
    YNDCollaborateView& operator=(const YNDCollaborateView&) = delete;

    // Whether the device's changes are heard and the tablet took the lesson.
    bool IsAttached() const { return m_bAttached; }
    // Changes applied to the view so far.
    uint32_t GetApplied() const { return m_nApplied.load(); }

    // YTDDevicePropertyCallback: any thread.
    bool GetDocumentPath(std::wstring& path) override;
    // The hidden window's events and, through them, the device's.
    void OnEvent(YOSEvent* event) override;

private:
    void _Apply(YOSEvent* event);

    YDKPtr<YTDDevice> m_device;
    YDKPtr<YOMView> m_view;
    YDKPtr<YOMDocument> m_document;
    YDKPtr<YOSEventSource> m_source;
    YOSEventListener* m_pListener = nullptr;
    YWSWindow* m_pWindow = nullptr;
    YDKEventManager* m_pEvents = nullptr;
    bool m_bListening = false;
    bool m_bAttached = false;
    uint32_t m_nObjectType = 0;
    std::mutex m_pathLock;
    std::wstring m_path;
    std::atomic<uint32_t> m_nApplied{0};
};
