/*
 * Runs a self-paced test from one window that hides the host's top-level window meanwhile. _Build
 * creates the window, its timer, the clip and two buttons, and the test's state is asked of the
 * driver each time it is needed. Starting goes from the clip or the space key through ToggleTest
 * to the driver. Stopping goes through the timer, whose OnTimerStopped callback then stops the
 * driver. Exit and close both bring the host back and end in _Finish. The destructor sends the
 * closing feedback, ends the session and undoes what _Build registered.
 */
#include "YVMVoteViewSelfPacedWindow.h"

#include <memory>

#include "YDKEventManager.h"
#include "YVMWindowCount.h"
#include "YDKFacilities.h"
#include "YDKGeometry.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKResource.h"
#include "YDKServices.h"
#include "YDKUtils.h"
#include "YVMClipIds.h"
#include "YVMNativeClip.h"
#include "YVMManager.h"
#include "YVMVoteViewGlobals.h"
#include "YVMVoteViewManagerImpl.h"
#include "ygs/YGSGraphics.h"
#include "yms/YMSMultimedia.h"

namespace
{
constexpr uint32_t kSelfPacedStyle = 0x5BA0;
constexpr uint32_t kSelfPacedMediaStyle = 0x5002;
constexpr uint32_t kSelfPacedButtonStyle = 0x1002;
constexpr uint32_t kSelfPacedTextFlags = 18;
// Used to size the timer window, to centre it on the monitor and to place the clip 5 below its
// lower edge.
constexpr float kTimerWidth = 850, kTimerHeight = 300;
constexpr uint32_t kMinimized = YWS_SHOW_MINIMIZED;

const wchar_t* SelfPacedText(const wchar_t* key)
{
    // A key without a string stands in for its own text, so callers can pass the result straight
    // to DrawText, message boxes and dialogs without a null check.
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? text : key;
}

std::wstring StringText(YOSString* string)
{
    // Both the object and its buffer are tested because building a std::wstring from a null
    // pointer is undefined.
    return string != nullptr && string->GetBuffer() != nullptr ? std::wstring(string->GetBuffer()) : std::wstring();
}

std::wstring TwoDigits(size_t count)
{
    // Pads to at least two digits and never cuts: 7 gives "07", 12 gives "12" and 123 gives "123".
    // A row shows its initial "0" until the first update comes through here.
    const std::wstring text = std::to_wstring(count);
    return text.size() < 2 ? L"0" + text : text;
}

// The vote view manager as the window's driver.
class ManagerDriver final : public YVMSelfPacedDriver
{
public:
    // A null manager is allowed: the state then reads 0, starting is refused, the list is empty
    // and the other calls do nothing.
    explicit ManagerDriver(YVMVoteViewManagerImpl* manager) : m_manager(manager) {}
    uint32_t GetState() override { return m_manager != nullptr ? m_manager->GetAssessmentState() : 0; }
    bool CanStart() override { return m_manager != nullptr && m_manager->CanStartActivity(true, true); }
    void Start() override
    {
        if (m_manager != nullptr)
            m_manager->StartSelfPacedTest();
    }
    void Stop() override
    {
        if (m_manager != nullptr)
            m_manager->StopActivity();
    }
    void SendFeedback(uint32_t kind) override
    {
        if (m_manager != nullptr)
            m_manager->SendStudentFeedback(kind);
    }
    void EndSession() override
    {
        if (m_manager != nullptr)
            m_manager->EndSession();
    }
    std::list<YVM_STUDENT_DATA> GetUnansweredStudents() override
    {
        YDKPtr<YOSList> students;
        YDKPtr<YVMClass> active;
        // The tiles need the active class as well as the students, so without one the list is
        // empty and _OpenList opens no dialog.
        if (m_manager == nullptr || g_oVoteManager.IsNull() || !g_oVoteManager->GetActiveClass(&active))
            return {};
        m_manager->GetUnansweredStudents(&students);
        return YVMStudentTiles(students, active, true);
    }

private:
    YVMVoteViewManagerImpl* m_manager; // not retained
};
} // namespace

// The wrapper made here belongs to the window just like a driver passed to the other constructor;
// the destructor deletes either.
YVMVoteViewSelfPacedWindow::YVMVoteViewSelfPacedWindow(YWSWindow* parent, YVMVoteViewManagerImpl* manager)
    : m_pDriver(new ManagerDriver(manager))
{
    _Build(parent);
}

YVMVoteViewSelfPacedWindow::YVMVoteViewSelfPacedWindow(YWSWindow* parent, YVMSelfPacedDriver* driver)
    : m_pDriver(driver)
{
    _Build(parent);
}

// After an early return the object still exists, with a null m_pWindow, no timer, no clip and no
// hidden host. The other methods therefore test these pointers before they use them.
void YVMVoteViewSelfPacedWindow::_Build(YWSWindow* parent)
{
    if (g_oWindowFactory.IsNull() || g_oWindowSystem.IsNull())
        return;
    // The preset size stands if the query leaves the rectangle unwritten.
    YOSRECT monitor{0, 0, 1024, 768};
    g_oWindowSystem->GetMonitorRect(YWS_MONITOR_WORK_AREA, YWS_AREA_CURRENT_MONITOR, &monitor);
    // A top-level of its own: a child would go with the host's window it hides.
    if (!g_oWindowFactory->CreateWindow(L"Self Paced Window", monitor.left, monitor.top, monitor.right - monitor.left,
                                        monitor.bottom - monitor.top, kSelfPacedStyle, 0, nullptr, &m_pWindow) ||
        m_pWindow == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, parent, L"The self-paced test window cannot be made");
        return;
    }
    // The ids are taken at run time, so OnWindowCommand compares with these members and not with
    // constants. The destructor gives them back.
    m_nExitId = g_oWindowSystem->CreateId();
    m_nMinimizeId = g_oWindowSystem->CreateId();

    // Passing this object as the timer's callback is what brings OnTimerStopped here.
    m_timer = new YVMVoteViewTimerWindow(this, m_pWindow);
    YOSRECT full{0, 0, 1024, 768};
    g_oWindowSystem->GetMonitorRect(YWS_MONITOR_FULL, YWS_AREA_CURRENT_MONITOR, &full);
    const float w0 = full.right - full.left, h0 = full.bottom - full.top;
    // The layout is worked out from the full monitor. On 1920 x 1080 the timer sits at 535, 390
    // and ends at 690, so the clip starts at 695.
    const float timerTop = h0 * 0.5f - kTimerHeight * 0.5f;
    if (m_timer->GetWindow() != nullptr)
    {
        m_timer->GetWindow()->SetSize(kTimerWidth, kTimerHeight);
        m_timer->GetWindow()->Move(w0 * 0.5f - kTimerWidth * 0.5f, timerTop);
        m_timer->GetWindow()->SetVisible(1);
        m_timer->GetWindow()->AddCallback(m_pListener);
    }

    // Two rows of 64 x 64 squares stand in the lower left corner, 5 apart. With a height of 1080
    // the completed row runs from 996 to 1060 and the question row above it from 927 to 991.
    m_completedRow.image = YOSRECT{20, h0 - 84, 84, h0 - 20};
    m_completedRow.text = YOSRECT{89, h0 - 84, 153, h0 - 20};
    m_questionRow.image = YOSRECT{20, h0 - 153, 84, h0 - 89};
    m_questionRow.text = YOSRECT{89, h0 - 153, 153, h0 - 89};
    // The click area joins picture and count, including the gap between them, so it runs from x 20
    // to 153.
    for (Row* row : {&m_completedRow, &m_questionRow})
        row->hit = YDKUnionRect(row->image, row->text);
    YDKGetImage(L"IMAGE_STUDENT_COMPLETED_TEST", &m_completedRow.picture);
    YDKGetImage(L"IMAGE_STUDENT_QUESTION", &m_questionRow.picture);

    // Without a clip or a media window the rest still works: m_player stays null and every later
    // use of it is guarded. The media window is made with no size and gets the player's size
    // below.
    if (YVMCreateClip(YVM_CLIP_SELF_PACED, &m_clip) &&
        g_oWindowFactory->CreateMultimediaWindow(L"RESULTS_FLASH_WINDOW", 0, 0, 0, 0, kSelfPacedMediaStyle, 0, m_pWindow,
                                                 m_clip, &m_media) &&
        !m_media.IsNull())
    {
        m_media->GetPlayer(&m_player);
        m_media->AddCallback(m_pListener);
    }
    float mediaWidth = 0, mediaHeight = 0;
    if (!m_player.IsNull())
    {
        m_player->GetSize(&mediaWidth, &mediaHeight);
        m_media->SetSize(mediaWidth, mediaHeight);
        m_player->SetProperty(L"YM_VOTE_DEVICE_CONNECTED", L"TRUE");
    }
    m_pEvents = new YDKEventManager(m_pWindow, m_pListener);
    // The source is kept in m_source because the destructor must remove the same one from the
    // event manager. Through it the clip's property changes reach OnEvent.
    if (!m_player.IsNull() && m_player->GetEventSource(&m_source) && !m_source.IsNull())
        m_pEvents->AddListener(m_source);
    if (!m_media.IsNull())
    {
        // Centring needs the clip's width, so the move comes after the player's size was read.
        m_media->Move(w0 * 0.5f - mediaWidth * 0.5f, timerTop + kTimerHeight + 5);
        m_media->SetVisible(1);
    }

    struct ButtonMade
    {
        const wchar_t* prefix;
        const wchar_t* name;
        uint16_t id;
        YDKPtr<YWSWindow>* out;
    };
    // std::addressof gives the address of the smart pointer itself even if its operator & is
    // overloaded. The &*made.out below then applies the pointer's own operator & to get the out
    // parameter.
    const ButtonMade buttons[] = {{L"BUTTON_EXIT", L"BUTTON_EXIT", m_nExitId, std::addressof(m_exit)},
                                  {L"BUTTON_MINIMIZE", L"BUTTON_MINIMIZE", m_nMinimizeId, std::addressof(m_minimize)}};
    for (const ButtonMade& made : buttons)
    {
        const std::wstring prefix = made.prefix;
        YDKPtr<YGSBitmapImage> up, down, hover;
        YDKGetImage((prefix + L"_UP").c_str(), &up);
        YDKGetImage((prefix + L"_DOWN").c_str(), &down);
        YDKGetImage((prefix + L"_HOVER").c_str(), &hover);
        // A missing picture still leaves a button of 32 x 32 that can be clicked. If only the down
        // or hover picture is missing, the up picture takes its place.
        const float bw = up.IsNull() ? 32.0f : float(up->GetWidth()), bh = up.IsNull() ? 32.0f : float(up->GetHeight());
        if (g_oWindowFactory->CreateButtonWindow(made.name, 0, 0, bw, bh, kSelfPacedButtonStyle, 0, m_pWindow, made.id, L"",
                                                 &*made.out) &&
            !made.out->IsNull())
        {
            if (!up.IsNull())
                (*made.out)->SetImages(up, down.IsNull() ? up : down, hover.IsNull() ? up : hover,
                                       hover.IsNull() ? up : hover);
            (*made.out)->SetVisible(1);
        }
    }
    _UpdateQuestionMode();
    m_pWindow->AddCallback(m_pListener);
    m_pWindow->SetVisible(0);

    // The host's top-level, hidden while this window lives. The holder
    // retains the parent itself: a second reference would keep the host,
    // and with it the window system, for ever.
    YDKPtr<YWSWindow> top(parent);
    // Climbs to the outermost ancestor. up is released after each step so that GetParent writes
    // into an empty pointer. A null parent ends the walk at once and no host is hidden.
    for (YDKPtr<YWSWindow> up; !top.IsNull() && top->GetParent(&up) && !up.IsNull(); up.Release())
        top = up;
    if (!top.IsNull())
    {
        // From here on a non-null m_hiddenTopLevel means that the host is hidden and has to be
        // shown again; RestoreHost relies on that.
        m_hiddenTopLevel = top;
        m_hiddenTopLevel->SetVisible(0);
    }
    m_pWindow->SetTopMost(1, YWS_AREA_CURRENT_MONITOR);
    // The buttons were created at 0, 0; calling the handler directly puts them in their corner
    // without waiting for a size change.
    OnWindowSize(m_pWindow);
}

// Callbacks and listeners are removed before the windows they hang on are let go, since
// m_pListener must not be called for an object that is gone. The steps also hold after a _Build
// that returned early.
YVMVoteViewSelfPacedWindow::~YVMVoteViewSelfPacedWindow()
{
    if (!m_bFeedbackSent && m_pDriver != nullptr)
    {
        // Set before the driver is called, so that an OnTimerStopped arriving during the rest of
        // the teardown does not send the score feedback after the closing one.
        m_bFeedbackSent = true;
        m_pDriver->SendFeedback(YVM_FEEDBACK_DONE);
        m_pDriver->EndSession();
    }
    if (m_pEvents != nullptr)
    {
        if (!m_source.IsNull())
            m_pEvents->RemoveListener(m_source);
        m_pEvents->Release();
        m_pEvents = nullptr;
    }
    if (m_timer != nullptr)
    {
        if (m_timer->GetWindow() != nullptr)
            m_timer->GetWindow()->RemoveCallback(m_pListener, 1);
        m_timer->Release();
        m_timer = nullptr;
    }
    if (!g_oWindowSystem.IsNull())
    {
        if (m_nExitId != YWS_ID_NONE)
            g_oWindowSystem->ReleaseId(m_nExitId);
        if (m_nMinimizeId != YWS_ID_NONE)
            g_oWindowSystem->ReleaseId(m_nMinimizeId);
    }
    if (!m_media.IsNull())
        m_media->RemoveCallback(m_pListener, 1);
    // Does nothing if exit or close has already brought the host back.
    RestoreHost();
    m_exit.Release();
    m_minimize.Release();
    m_source.Release();
    m_player.Release();
    m_media.Release();
    m_clip.Release();
    if (m_pWindow != nullptr)
    {
        m_pWindow->RemoveCallback(m_pListener, 1);
        m_pWindow->Destroy();
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
    // The driver goes last because handlers that run during the teardown may still ask it for the
    // state.
    delete m_pDriver;
}

int32_t YVMVoteViewSelfPacedWindow::Retain()
{
    return YVMCountUp(&m_nCount);
}

int32_t YVMVoteViewSelfPacedWindow::Release()
{
    // The count is kept in a local because the member is gone after the delete.
    const int32_t count = YVMCountDown(&m_nCount);
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YVMVoteViewSelfPacedWindow::QueryInterface(const YOSIID& id, void** out)
{
    return YDKQueryInterfaceOnly(static_cast<YOSInterface*>(this), id, out);
}

void YVMVoteViewSelfPacedWindow::RestoreHost()
{
    if (m_hiddenTopLevel.IsNull())
        return;
    // The member is emptied before the host is touched, so a nested call caused by SetVisible or
    // Activate finds nothing left to do. The local reference keeps the host alive meanwhile.
    YDKPtr<YWSWindow> host = m_hiddenTopLevel;
    m_hiddenTopLevel.Release();
    host->SetVisible(1);
    host->Activate();
}

void YVMVoteViewSelfPacedWindow::_Repaint()
{
    if (m_pWindow != nullptr)
        m_pWindow->Invalidate(1, nullptr);
}

// Starts the countdown only. ToggleTest asks the driver to start the test but does not call this,
// so whoever learns that the test runs must do so.
void YVMVoteViewSelfPacedWindow::StartTimer()
{
    if (m_timer != nullptr)
        m_timer->Start();
    _Repaint();
}

// Leaves the driver alone: the test itself is stopped in OnTimerStopped, the timer's callback. A
// stop by hand and the end of the countdown thus share one path.
void YVMVoteViewSelfPacedWindow::StopTimer()
{
    if (m_timer != nullptr)
        m_timer->Stop();
    _UpdateQuestionMode();
}

void YVMVoteViewSelfPacedWindow::AddStudentQuestion(const YVMSelfPacedStudent& student)
{
    // Keyed by student, so a second question from the same student replaces the first and the
    // count stays at "01". A list that is open gets the student at the same time.
    m_questions[student.studentId] = student;
    m_questionRow.count = TwoDigits(m_questions.size());
    if (!m_questionsList.IsNull())
        m_questionsList->AddStudent(student.studentId, student.handsetId, student.name.c_str(), student.flag != 0,
                                    student.hidden);
    _Repaint();
}

void YVMVoteViewSelfPacedWindow::RemoveStudentQuestion(uint32_t studentId)
{
    m_questions.erase(studentId);
    m_questionRow.count = TwoDigits(m_questions.size());
    if (!m_questionsList.IsNull())
        m_questionsList->RemoveStudent(studentId);
    _Repaint();
}

void YVMVoteViewSelfPacedWindow::RemoveUnansweredStudent(uint32_t studentId)
{
    if (!m_unansweredList.IsNull())
        m_unansweredList->RemoveStudent(studentId);
}

// Raised questions come from m_questions, unanswered students from the driver at the moment of
// opening. With nobody to show, no dialog appears.
void YVMVoteViewSelfPacedWindow::_OpenList(bool questions)
{
    std::list<YVM_STUDENT_DATA> tiles;
    if (questions)
        for (const auto& entry : m_questions)
            tiles.push_back(YVMMakeStudentData(entry.second.studentId, entry.second.handsetId,
                                               entry.second.name.c_str(), entry.second.flag != 0,
                                               entry.second.hidden));
    else if (m_pDriver != nullptr)
        tiles = m_pDriver->GetUnansweredStudents();
    if (tiles.empty())
        return;
    YDKPtr<YGSBitmapImage> image;
    YDKGetImage(questions ? L"IMAGE_STUDENT_QUESTION" : L"IMAGE_STUDENT_UNANSWERED", &image);
    YDKPtr<YVMVoteViewStudentWindow> list;
    list.Attach(new YVMVoteViewStudentWindow(
        SelfPacedText(questions ? L"STR_STUDENT_QUESTIONS" : L"STR_UNANSWERED_STUDENTS"), image, nullptr, this, 0));
    for (const YVM_STUDENT_DATA& tile : tiles)
        list->AddStudent(tile);
    // The window outlives the dialog it runs.
    YDKPtr<YOSInterface> hold(static_cast<YOSInterface*>(this));
    (questions ? m_questionsList : m_unansweredList) = list;
    // While the dialog runs, the list member lets AddStudentQuestion, RemoveStudentQuestion and
    // RemoveUnansweredStudent update it. It is emptied right after, so GetOpenList gives null
    // again.
    list->RunModal(m_pWindow);
    (questions ? m_questionsList : m_unansweredList).Release();
}

// Both lists report here, but only a click in the raised-questions dialog acts; one in the
// unanswered list fails the comparison.
void YVMVoteViewSelfPacedWindow::OnStudentClicked(YWSWindow* window, uint32_t studentId)
{
    // The flag goes in every process; the list follows RemoveStudentQuestion.
    if (!m_questionsList.IsNull() && window == m_questionsList->GetDialog())
        YVMClearStudentQuestion(studentId);
}

void YVMVoteViewSelfPacedWindow::_Finish()
{
    if (m_bFinished)
        return;
    // Set before the callback, so the owner is told once even if exit is followed by a close or
    // the callback leads back here.
    m_bFinished = true;
    if (m_onFinished)
        m_onFinished();
}

void YVMVoteViewSelfPacedWindow::SetResponseCount(uint32_t count)
{
    m_completedRow.count = TwoDigits(count);
    _Repaint();
}

uint32_t YVMVoteViewSelfPacedWindow::ConfirmStop()
{
    // Without a running test there is nothing to lose, so the answer is yes without a question.
    // Otherwise the box's own result is returned, and callers take anything but YVM_CONFIRM_GO_ON
    // as a no.
    if (m_pDriver == nullptr || m_pDriver->GetState() == 0)
        return YVM_CONFIRM_GO_ON;
    return YDKMessageBox(m_pWindow, SelfPacedText(L"STR_CONFIRM_STOP_SELF_PACED_TEST"), SelfPacedText(L"STR_VOTE_VIEW_TOOLBAR"),
                         YWS_MB_YES | YWS_MB_NO);
}

void YVMVoteViewSelfPacedWindow::ToggleTest()
{
    // OnTimerStopped disables the timer window, so this check also keeps a finished window from
    // starting a second test.
    if (m_timer == nullptr || m_timer->GetWindow() == nullptr || !m_timer->GetWindow()->IsEnabled() ||
        m_pDriver == nullptr)
        return;
    if (m_pDriver->CanStart())
    {
        // Set and repainted before the driver starts, so the status line reads as starting even
        // while the driver still reports state 0.
        m_bStartRequested = true;
        _Repaint();
        m_pDriver->Start();
        _UpdateQuestionMode();
    }
    else if (m_pDriver->GetState() != 0 && ConfirmStop() == YVM_CONFIRM_GO_ON)
        StopTimer();
}

void YVMVoteViewSelfPacedWindow::_UpdateQuestionMode()
{
    // Any state but 0 counts as polling, so the clip shows a test that is starting or stopping as
    // a running one.
    if (!m_player.IsNull())
        m_player->SetProperty(L"YM_VOTE_QUESTION_MODE",
                              m_pDriver != nullptr && m_pDriver->GetState() != 0 ? L"POLLING" : L"START");
    if (!m_media.IsNull())
        m_media->Invalidate(1, nullptr);
}

// The sound is optional: a missing player, a missing clip or a refusal is logged, and the caller
// goes on stopping the test.
void YVMVoteViewSelfPacedWindow::_PlayEndSound()
{
    YDKPtr<YMSAudioClip> clip;
    if (g_pAudioPlayer.IsNull())
    {
        YDK_LOG(YOS_LOG_STATUS, m_pWindow, L"No audio player: the test ends without its sound AUDIO_SPT_ENDED");
        return;
    }
    if (!YDKGetTableItem<&YMSAudioClipTable::GetClip>(L"AUDIO_SPT_ENDED", g_pAudioClipTable, &clip))
    {
        YDK_LOG(YOS_LOG_STATUS, m_pWindow, L"No AUDIO_SPT_ENDED in the sound table%ls: the test ends without its sound",
                g_pAudioClipTable.IsNull() ? L" (there is none)" : L"");
        return;
    }
    // The player says whether it took the clip.
    if (g_pAudioPlayer->Play(clip, 0))
        YDK_LOG(YOS_LOG_STATUS, m_pWindow, L"The end-of-test sound AUDIO_SPT_ENDED went to the audio player");
    else
        YDK_LOG(YOS_LOG_STATUS, m_pWindow, L"The audio player refused AUDIO_SPT_ENDED: the test ends silent");
}

// Carries out the end of the test once, whether the countdown ran out or StopTimer was called;
// m_bStopped turns later calls away.
void YVMVoteViewSelfPacedWindow::OnTimerStopped()
{
    if (m_bStopped)
        return;
    m_bStopped = true;
    // The disabled timer window also serves as the mark of a finished test, which GetStatusKey and
    // ToggleTest read.
    if (m_timer != nullptr && m_timer->GetWindow() != nullptr)
        m_timer->GetWindow()->Enable(0);
    if (!m_media.IsNull())
        m_media->Enable(0);
    // The clip draws itself: it greys its control on its own word.
    if (!m_player.IsNull())
        m_player->SetProperty(L"YM_ENABLED", L"FALSE");
    _PlayEndSound();
    if (m_pDriver != nullptr)
    {
        m_pDriver->Stop();
        // The closing feedback already went: a stop while closing sends none.
        if (!m_bFeedbackSent)
            m_pDriver->SendFeedback(YVM_FEEDBACK_SCORE);
    }
    _UpdateQuestionMode();
    _Repaint();
}

const wchar_t* YVMVoteViewSelfPacedWindow::GetStatusKey()
{
    if (m_timer == nullptr || m_timer->GetWindow() == nullptr)
        return L"";
    // Tested before the driver's state, so a finished test reads as complete even while the driver
    // still reports 3 for stopping.
    if (!m_timer->GetWindow()->IsEnabled())
        return L"STR_TEST_COMPLETE";
    const uint32_t state = m_pDriver != nullptr ? m_pDriver->GetState() : 0;
    if (state == 2 || state == 3)
        return L"STR_TEST_IN_PROGRESS";
    if (state == 1 || m_bStartRequested)
        return L"STR_TEST_STARTING";
    return L"";
}

void YVMVoteViewSelfPacedWindow::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    // The event manager gets the first look, then player events are picked out, and what remains
    // goes to the base class.
    if (m_pEvents != nullptr && m_pEvents->DispatchEvent(event))
        return;
    std::wstring changed;
    if (YVMReadPlayerEvent(event->GetData(), &changed))
    {
        // Other properties are the clip's own business.
        if (changed != L"YM_QUESTION_CHANGE_MODE")
            return;
        YDKPtr<YOSString> mode;
        const std::wstring asked =
            !m_player.IsNull() && m_player->GetProperty(L"YM_QUESTION_CHANGE_MODE", &mode) ? StringText(mode) : L"";
        // Both modes lead to the same toggle: the driver's state, not the word the clip sent,
        // decides between start and stop.
        if (asked == L"START" || asked == L"POLLING")
            ToggleTest();
        else
            YDK_LOG(YOS_LOG_ERROR, m_pWindow, L"The clip asked for an unknown mode \"%ls\"", asked.c_str());
        return;
    }
    YDKWindow<YWSWindow>::OnEvent(event);
}

void YVMVoteViewSelfPacedWindow::OnWindowSize(YWSWindow* sender)
{
    if (sender != m_pWindow || m_pWindow == nullptr)
        return;
    // Sizes start at 0, so a missing button takes up no width. With a client width of 1920 and
    // buttons 32 wide, exit goes to x 1883 and minimize to 1846.
    float cw = 0, ch = 0, ew = 0, eh = 0, mw = 0, mh = 0;
    m_pWindow->GetClientSize(&cw, &ch);
    if (!m_exit.IsNull())
    {
        m_exit->GetSize(&ew, &eh);
        m_exit->Move(cw - ew - 5, 5);
    }
    if (!m_minimize.IsNull())
    {
        m_minimize->GetSize(&mw, &mh);
        m_minimize->Move(cw - mw - 5 - ew - 5, 5);
    }
}

void YVMVoteViewSelfPacedWindow::OnWindowGroup160Code11(YWSWindow* sender)
{
    if (sender != m_pWindow)
        return;
    const int32_t state = int32_t(m_pWindow->GetShowState());
    // The minimize command gives up the top-most place; leaving the minimized state takes it back
    // here.
    if (m_nLastState == int32_t(kMinimized) && state != int32_t(kMinimized))
        m_pWindow->SetTopMost(1, YWS_AREA_CURRENT_MONITOR);
    m_nLastState = state;
}

void YVMVoteViewSelfPacedWindow::OnWindowGroup160Code7(YWSWindow* sender)
{
    // The status line depends on the timer window's position and enabled state, yet is drawn by
    // this window, so this window has to repaint.
    if (m_timer != nullptr && sender == m_timer->GetWindow())
        _Repaint();
}

void YVMVoteViewSelfPacedWindow::OnWindowMouseUp(YWSWindow* sender, uint8_t, float x, float y, int32_t, int32_t,
                                                 int32_t, int32_t, uint32_t)
{
    if (sender != m_pWindow)
        return;
    const auto open = [this](bool questions) {
        if (m_opener)
            m_opener(this, questions);
        else
            _OpenList(questions);
    };
    // The completed row opens the list of those who have not answered. It asks even when nobody is
    // left, since only the driver knows; the question row can check m_questions itself.
    if (YDKPointInRect(x, y, m_completedRow.hit))
        open(false);
    else if (YDKPointInRect(x, y, m_questionRow.hit) && !m_questions.empty())
        open(true);
}

void YVMVoteViewSelfPacedWindow::OnWindowKeyDown(YWSWindow* sender, uint8_t key)
{
    // Keys count from the clip's window too, as it may hold the focus.
    if (sender != m_pWindow && (m_media.IsNull() || sender != m_media))
        return;
    // Passing m_exit as the sender meets the button check in OnWindowCommand, so Escape takes the
    // same confirmation and shutdown as a click.
    if (key == YWS_KEY_ESCAPE)
        OnWindowCommand(m_exit, m_nExitId);
    else if (key == YWS_KEY_SPACE)
        ToggleTest();
}

void YVMVoteViewSelfPacedWindow::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t x0, int32_t y0,
                                              int32_t x1, int32_t y1)
{
    if (graphics == nullptr || sender != m_pWindow)
        return;
    graphics->FillRectangle(float(x0), float(y0), float(x1), float(y1), 0xFFFFFFFF);
    // Kept in a local so that the buffer handed to the DrawText calls stays valid until the end.
    const YDKString face = YDKGetDefaultFontName();
    float cw = 0, ch = 0;
    m_pWindow->GetClientSize(&cw, &ch);
    graphics->SetAntialias(1);
    const wchar_t* key = GetStatusKey();
    if (*key != 0 && m_timer != nullptr && m_timer->GetWindow() != nullptr)
    {
        float tx = 0, ty = 0;
        // The status text gets the full client width from the top down to the timer's upper edge.
        m_timer->GetWindow()->GetPosition(&tx, &ty);
        graphics->DrawText(SelfPacedText(key), 0, 0, cw, ty, face.GetBuffer(), 25, 0, 0, kSelfPacedTextFlags, 0xFF000000);
    }
    for (const Row* row : {&m_questionRow, &m_completedRow})
        if (!row->picture.IsNull())
            YDKDrawImageFitted(row->picture, row->image.left, row->image.top, row->image.right, row->image.bottom,
                               graphics);
    for (const Row* row : {&m_questionRow, &m_completedRow})
        graphics->DrawText(row->count.c_str(), row->text.left, row->text.top, row->text.right, row->text.bottom,
                           face.GetBuffer(), 25, 0, 0, kSelfPacedTextFlags, 0xFF000000);
}

void YVMVoteViewSelfPacedWindow::OnWindowCommand(YWSWindow* sender, uint16_t id)
{
    if (m_pWindow == nullptr)
        return;
    // A button tells every window above it: act for the button alone.
    if (id == m_nExitId && (sender == m_exit || sender == m_pWindow))
    {
        // While a test runs the teacher confirms; an idle window just closes.
        if (ConfirmStop() != YVM_CONFIRM_GO_ON)
            return;
        // The state is read again because the test may have ended while the confirmation box was
        // open.
        if (m_pDriver != nullptr && m_pDriver->GetState() != 0)
            StopTimer();
        // The host comes back before this window is hidden, and _Finish runs last, when the screen
        // is already handed over.
        RestoreHost();
        m_pWindow->SetVisible(0);
        _Finish();
    }
    else if (id == m_nMinimizeId && sender == m_minimize)
    {
        // A minimized window gives up its top-most place; OnWindowGroup160Code11 restores it.
        m_pWindow->SetTopMost(0, YWS_AREA_WINDOW_MONITOR);
        m_pWindow->Minimize();
    }
}

void YVMVoteViewSelfPacedWindow::OnWindowClosed(YWSWindow* sender)
{
    if (sender != m_pWindow)
        return;
    // Nothing is asked here, as the window is already closed. Both calls do nothing if the exit
    // command ran first.
    RestoreHost();
    _Finish();
}
