// What the dialogs that take a board's pen share: the kit's modal dialog
// made from a layout of the module's window table, the split of what its
// listener hears (the hooked boards' events on their posting threads, its
// own window's events on the GTK thread), and a command posted to it from
// any thread, the one thing a posting thread may ask of the window system
// (a waiting call there could wait for a GTK thread that is taking a hook
// off, which waits for that posting thread).
#pragma once

#include <atomic>
#include <functional>
#include <mutex>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "yws/YWSModalDialog.h"

class YCSPenDialog : public YDKWindow<YWSModalDialogWindow>
{
public:
    // For tests, any thread: whether the dialog runs (from its
    // initialisation to the end of its modal run), and its window, retained.
    bool IsRunning() const { return m_bRunning.load(); }
    YDKPtr<YWSWindow> GetDialog();

    void OnEvent(YOSEvent* event) override;

protected:
    YCSPenDialog() = default;
    ~YCSPenDialog() override = default;

    // GTK thread. Makes the dialog of the layout and runs it modally over the
    // parent; once it has ended, `ended` takes the hooks off and lets go of
    // the controls, and the dialog goes. 1 OK, 2 otherwise (also when no
    // dialog can be made).
    uint32_t RunDialog(const wchar_t* layout, YWSWindow* parent, const std::function<void()>& ended);
    // The events of the device event type, on the thread that posted them.
    virtual void OnDeviceEvent(YOSEvent* event) = 0;
    // Any thread, never waiting; nothing once the dialog is gone.
    void PostCommand(uint16_t command);
    // GTK thread: ends the modal run with the result; the first end counts
    // (a disconnection posted after the pen's lift must not undo its size).
    void End(uint32_t result);

    std::atomic<bool> m_bRunning{false};

private:
    bool m_bEnded = false;
    // Guards the dialog for the posting threads.
    std::mutex m_dialogLock;
};
