// The collaboration's launch command: reading APS_COTEACH_LAUNCH, deciding
// whether a collaboration can start (a student tablet is known, none is
// open) and disposing of the temporary documents the command hands over.
// The one teacher window of the process is g_pCollaborateWindow.
//
// Threads: the command may come on any thread, with the command manager's
// lock held (a pad button's command runs on its device's thread), so the
// launcher never waits for the GTK thread: it copies the paths and posts
// the work to its hidden window. Everything else here is GTK-thread work.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "YDKPtr.h"
#include "yce/YCEManagers.h"

class YDKEventManager;
class YOSEventListener;
class YOSXMLElement;
class YSACollaborateWindow;
class YWSWindow;

// The open collaboration's teacher window, or null. GTK thread.
extern YSACollaborateWindow* g_pCollaborateWindow;

constexpr const wchar_t* YSA_COTEACH_LAUNCH = L"APS_COTEACH_LAUNCH";

struct YSA_LAUNCH_FILES
{
    std::wstring file1;
    std::wstring file2;
};

// The two paths of a launch: false for any other name (compared exactly);
// a missing element or attribute gives an empty path.
bool YSAReadLaunchCommand(const wchar_t* name, YOSXMLElement* command, YSA_LAUNCH_FILES* files);

// The launch on the GTK thread: opens the teacher window when a student
// tablet is known and none is open; otherwise says so when only the
// teacher's pad is known and deletes the command's temporary files. True
// when a collaboration opened.
bool YSALaunchCollaboration(const YSA_LAUNCH_FILES& files);
// Destroys the open teacher window, if any. GTK thread.
void YSACloseCollaboration();

// Shows the box of a launch without a student tablet (no parent, modal);
// a test may answer instead.
void YSASetCoteachNoDevicesBox(void (*show)(const wchar_t* text, const wchar_t* caption, uint32_t flags));

// The module's command handler, with the hidden window that carries a
// launch from another thread to the GTK thread. Made on the GTK thread.
class YSACoteachLauncher final : public YCECommandCallback
{
public:
    YSACoteachLauncher();
    ~YSACoteachLauncher() override;
    YSACoteachLauncher(const YSACoteachLauncher&) = delete;
    YSACoteachLauncher& operator=(const YSACoteachLauncher&) = delete;

    // Whether a launch from another thread can be carried.
    bool CanPost() const { return m_pEvents != nullptr; }
    YOSBOOL HandleCommand(const wchar_t* name, YOSXMLElement* command) override;

private:
    static uint32_t _RunPosted(void* launcher);

    class Events;
    Events* m_pCallback = nullptr;
    YOSEventListener* m_pListener = nullptr;
    YWSWindow* m_pWindow = nullptr;
    YDKEventManager* m_pEvents = nullptr;
    std::mutex m_lock;
    std::deque<YSA_LAUNCH_FILES> m_pending;
};
