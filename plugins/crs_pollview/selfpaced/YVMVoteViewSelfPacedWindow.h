// The self-paced test window: one full-monitor, top-most window with the
// status line, the countdown, the start/stop clip and the counters of raised
// questions and finished students. While it lives the host's top-level
// window is hidden. The vote toolbar makes it, passes the manager's events
// on, and releases it. GTK thread only; counted like an interface.
#pragma once

#include <functional>
#include <list>
#include <map>
#include <string>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YOSGeometry.h"
#include "YOSInterface.h"
#include "YVMVoteViewStudentWindows.h"
#include "YVMVoteViewTimerWindow.h"

class YDKEventManager;
class YGSBitmapImage;
class YMSMultimediaClip;
class YMSMultimediaPlayer;
class YOSEventSource;
class YVMVoteViewManagerImpl;

// What the window asks of the running test: the vote view manager's
// operations, behind an interface so that the window does not own them.
class YVMSelfPacedDriver
{
public:
    virtual ~YVMSelfPacedDriver() = default;
    // 0 idle, 1 starting, 2 running, 3 stopping.
    virtual uint32_t GetState() = 0;
    virtual bool CanStart() = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual void SendFeedback(uint32_t kind) = 0;
    virtual void EndSession() = 0;
    // The present students of the active class who have not answered.
    virtual std::list<YVM_STUDENT_DATA> GetUnansweredStudents() { return {}; }
};

// Feedback codes sent to the class's handsets.
constexpr uint32_t YVM_FEEDBACK_SCORE = 0x4000000;
constexpr uint32_t YVM_FEEDBACK_DONE = 0x2000000;
constexpr uint32_t YVM_CONFIRM_GO_ON = 4;

struct YVMSelfPacedStudent
{
    uint32_t studentId = 0;
    int32_t handsetId = -1;
    std::wstring name;
    uint32_t flag = 0;
    bool hidden = false;
};

class YVMVoteViewSelfPacedWindow final : public YDKWindow<YWSWindow>,
                                         public YVMVoteViewVoteTimerCallback,
                                         public YVMVoteViewStudentCallback,
                                         public YOSInterface
{
public:
    // The manager is not retained: the toolbar that owns it outlives the window.
    YVMVoteViewSelfPacedWindow(YWSWindow* parent, YVMVoteViewManagerImpl* manager);
    // The same over any driver; the window owns it.
    YVMVoteViewSelfPacedWindow(YWSWindow* parent, YVMSelfPacedDriver* driver);

    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // The toolbar's calls.
    void StartTimer();
    void StopTimer();
    void AddStudentQuestion(const YVMSelfPacedStudent& student);
    void RemoveStudentQuestion(uint32_t studentId);
    void SetResponseCount(uint32_t count);
    // The student answered: out of the open list of those who have not.
    void RemoveUnansweredStudent(uint32_t studentId);
    // 4 to go on and stop; asks only while a test runs.
    uint32_t ConfirmStop();
    void ToggleTest();
    // Shows the host's top-level again; once, and safe to call again.
    void RestoreHost();

    // The counters open the student lists; an opener set here is asked
    // instead (questions true for the raised questions).
    void SetListOpener(std::function<void(YVMVoteViewSelfPacedWindow*, bool questions)> opener)
    {
        m_opener = std::move(opener);
    }
    // Told once the window has gone away from the screen (exit, close): the
    // owner releases it then, never from inside the call.
    void SetOnFinished(std::function<void()> onFinished) { m_onFinished = std::move(onFinished); }
    bool IsFinished() const { return m_bFinished; }
    // The list a counter opened, while its dialog runs; else null.
    YVMVoteViewStudentWindow* GetOpenList(bool questions) const
    {
        return questions ? m_questionsList.Get() : m_unansweredList.Get();
    }

    YWSWindow* GetWindow() const { return m_pWindow; }
    YVMVoteViewTimerWindow* GetTimer() const { return m_timer; }
    YWSWindow* GetMediaWindow() const { return m_media; }
    YMSMultimediaPlayer* GetPlayer() const { return m_player; }
    YWSWindow* GetExitButton() const { return m_exit; }
    YWSWindow* GetMinimizeButton() const { return m_minimize; }
    const std::wstring& GetQuestionCount() const { return m_questionRow.count; }
    const std::wstring& GetCompletedCount() const { return m_completedRow.count; }
    const YOSRECT& GetQuestionHit() const { return m_questionRow.hit; }
    const YOSRECT& GetCompletedHit() const { return m_completedRow.hit; }
    // The status line's resource key, empty for none.
    const wchar_t* GetStatusKey();
    const std::map<uint32_t, YVMSelfPacedStudent>& GetStudentQuestions() const { return m_questions; }

    void OnTimerStopped() override;
    void OnStudentClicked(YWSWindow* window, uint32_t studentId) override;

    void OnEvent(YOSEvent* event) override;
    void OnWindowSize(YWSWindow* sender) override;
    void OnWindowGroup160Code11(YWSWindow* sender) override;
    void OnWindowGroup160Code7(YWSWindow* sender) override;
    void OnWindowMouseUp(YWSWindow* sender, uint8_t button, float x, float y, int32_t, int32_t, int32_t, int32_t,
                         uint32_t) override;
    void OnWindowKeyDown(YWSWindow* sender, uint8_t key) override;
    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;
    void OnWindowClosed(YWSWindow* sender) override;

private:
    ~YVMVoteViewSelfPacedWindow() override;
    void _Build(YWSWindow* parent);
    void _UpdateQuestionMode();
    void _PlayEndSound();
    void _Repaint();
    void _OpenList(bool questions);
    void _Finish();

    struct Row
    {
        YOSRECT image{0, 0, 0, 0};
        YDKPtr<YGSBitmapImage> picture;
        YOSRECT text{0, 0, 0, 0};
        std::wstring count = L"0";
        YOSRECT hit{0, 0, 0, 0};
    };

    int32_t m_nCount = 1; // through the kit's thread exchange
    YVMSelfPacedDriver* m_pDriver;
    YDKEventManager* m_pEvents = nullptr;
    YDKPtr<YMSMultimediaClip> m_clip;
    YDKPtr<YMSMultimediaPlayer> m_player;
    YDKPtr<YOSEventSource> m_source;
    YDKPtr<YWSWindow> m_media;
    Row m_questionRow, m_completedRow;
    std::map<uint32_t, YVMSelfPacedStudent> m_questions;
    YVMVoteViewTimerWindow* m_timer = nullptr;
    uint16_t m_nExitId = 0xFFFF, m_nMinimizeId = 0xFFFF;
    YDKPtr<YWSWindow> m_exit, m_minimize;
    bool m_bStartRequested = false;
    int32_t m_nLastState = -1;
    YDKPtr<YWSWindow> m_hiddenTopLevel;
    // Set once the closing feedback went out: a timer stop while closing sends none.
    bool m_bFeedbackSent = false;
    bool m_bStopped = false;
    std::function<void(YVMVoteViewSelfPacedWindow*, bool)> m_opener;
    std::function<void()> m_onFinished;
    bool m_bFinished = false;
    YDKPtr<YVMVoteViewStudentWindow> m_unansweredList, m_questionsList;
};
