// The quick vote window: the vote toolbar on top, and under it, once a poll
// of a question made here has stopped, a panel in which the teacher marks
// the correct answer or types it. It owns the vote view manager the toolbar
// drives and answers its callbacks; it remembers its position in the user
// registry and ends the program when it goes. GTK thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "yvm/YVMVoteView.h"

class YVMQuestion;
class YVMSession;

// The panel's controls, in the layout's order after its label.
enum YSA_ANSWER_CONTROL : uint32_t
{
    YSA_TEXT_CORRECT_ANSWER,
    YSA_BUTTON_A,
    YSA_BUTTON_B,
    YSA_BUTTON_C,
    YSA_BUTTON_D,
    YSA_BUTTON_E,
    YSA_BUTTON_T,
    YSA_BUTTON_F,
    YSA_EDIT_ANSWER,
    YSA_BUTTON_SUBMIT_ANSWER,
    YSA_BUTTON_POLL_ANSWER,
    YSA_BUTTON_CLOSE,
    YSA_ANSWER_CONTROLS
};

// The registry folder under the applications root and its value: x and y as
// two 32-bit floats.
constexpr const wchar_t* YSA_QUICKVOTE_FOLDER = L"QuickVote";
constexpr const wchar_t* YSA_QUICKVOTE_POSITION = L"Window Position";

class YSAAskWindow final : public YDKWindow<YWSWindow>,
                           public YVMVoteViewManagerCallback,
                           public YVMVoteViewManagerUICallback
{
public:
    // Builds and shows the window; GetWindow is null when that failed.
    YSAAskWindow();
    ~YSAAskWindow() override;

    int32_t Retain();
    int32_t Release();

    // The toolbar asks for a poll of a question of the type with the count
    // of answers; self-paced tests are not offered here.
    void StartPolling(YOSBOOL selfPaced, uint32_t type, uint32_t count) override;
    void OnPollingStopped() override {}
    // A poll may start; a self-paced test may not.
    YOSBOOL HasQuestions(YOSBOOL wholeDocument) override;
    void OnAssessmentStopped() override;

    void OnWindowClose(YWSWindow* window, uint8_t* answer) override;
    void OnWindowClosed(YWSWindow* window) override; // destroyed
    void OnWindowTextChanged(YWSWindow* window) override;
    void OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;

    void ShowAnswerPanel();
    void HideAnswerPanel();
    // The masks that may be marked correct for the last question.
    uint32_t GetValidAnswers();
    // A new question of the session with `count` empty answers (2 to 5) for
    // the types that have answers to choose from, and weight 1.
    YDKPtr<YVMQuestion> CreateQuestion(YVMSession* session, int32_t type, uint32_t count);
    void RestorePosition();
    void SavePosition();

    YWSWindow* GetWindow() const { return m_pWindow; }
    YWSWindow* GetAnswersLayout() const { return m_layout.Get(); }
    YWSWindow* GetControl(YSA_ANSWER_CONTROL control) const { return m_controls[control].Get(); }
    YVMVoteViewManager* GetManager() const { return m_manager.Get(); }
    YVMVoteViewToolbar* GetToolbar() const { return m_toolbar.Get(); }
    YVMQuestion* GetQuestion() const { return m_question.Get(); }

private:
    bool _IsMain(YWSWindow* window) const;
    bool _IsLayout(YWSWindow* window) const;
    YDKPtr<YWSWindow> _ToolbarWindow() const;
    void _PlaceRows();
    void _LogPanel();
    void _MarkCorrect(int32_t mask);
    void _SubmitTypedAnswer();
    bool _Show(YSA_ANSWER_CONTROL control, bool show);

    std::atomic<int32_t> m_nRefCount{1};
    YDKPtr<YVMVoteViewManager> m_manager;
    YDKPtr<YVMVoteViewToolbar> m_toolbar;
    YDKPtr<YWSWindow> m_layout;
    std::array<YDKPtr<YWSWindow>, YSA_ANSWER_CONTROLS> m_controls;
    YDKPtr<YVMQuestion> m_question;
    bool m_bListening = false;
    bool m_bRegistered = false;
};
