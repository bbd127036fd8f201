/*
 * Opens the vote window, starts polls for its toolbar and afterwards takes the correct answer for
 * the question polled. Control arrives through callbacks: StartPolling makes m_question and gives
 * it a picture of the screen, OnAssessmentStopped unfolds the panel for it, and OnWindowCommand
 * writes the answer into that same question and folds the panel. Showing and hiding work out the
 * window's size afresh from the toolbar and the window frame, so no earlier size is remembered. A
 * close request passes OnWindowClose, which may refuse it or store the position, before
 * OnWindowClosed asks the program to end.
 */
#include "YSAAskWindow.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKRegistryKey.h"
#include "YDKServices.h"
#include "YDKUtils.h"
#include "YOSObject.h"
#include "YSAQuickVoteProgram.h"
#include "YSATypedAnswer.h"
#include "YVMManager.h"
#include "ygs/YGSGraphics.h"
#include "yvm/YVMVoteViewFactory.h"
#include "yws/YWSControlWindows.h"
#include "yws/YWSWindowSystem.h"

namespace
{
// A plain top-level with a title; the layout a child window.
constexpr uint32_t kWindowStyle = 0;
constexpr uint32_t kLayoutStyle = 0x1000;
// The toolbar with its ask menu and the settings, without self-paced tests.
constexpr uint32_t kToolbarFlags = 35;
// Message boxes: OK with the warning icon; yes and no, the answer yes.
constexpr uint32_t kNumberWarning = 0x40001;
constexpr uint32_t kYesNo = 12;
constexpr uint32_t kYes = 4;
constexpr float kGap = 5;
// Bounds for the question's picture, which keeps its proportions: a screen of 1366 by 768 is
// stored as 1024 by 576.
constexpr float kMaxImageWidth = 1024;
constexpr float kMaxImageHeight = 768;

// Indexed by YSA_ANSWER_CONTROL: the constructor stores the control found under name i in
// m_controls[i], so the order here must follow the enum.
constexpr const wchar_t* kControlNames[YSA_ANSWER_CONTROLS] = {
    L"TEXT_CORRECT_ANSWER", L"BUTTON_A",    L"BUTTON_B",             L"BUTTON_C",
    L"BUTTON_D",            L"BUTTON_E",    L"BUTTON_T",             L"BUTTON_F",
    L"EDIT_ANSWER",         L"BUTTON_SUBMIT_ANSWER", L"BUTTON_POLL_ANSWER", L"BUTTON_CLOSE",
};
// Position i belongs to bit i of the GetValidAnswers mask.
constexpr YSA_ANSWER_CONTROL kLetters[] = {YSA_BUTTON_A, YSA_BUTTON_B, YSA_BUTTON_C, YSA_BUTTON_D, YSA_BUTTON_E};

// Falls back to the key itself, because building a std::wstring from a null pointer is undefined.
std::wstring AskText(const wchar_t* key)
{
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? std::wstring(text) : std::wstring(key);
}

// CreateQuestion and ShowAnswerPanel both decide by this test, so a question made without choices
// is also the one that gets the edit box.
bool IsTypedAnswer(int32_t type)
{
    return type == YVM_QUESTION_ALPHA || type == YVM_QUESTION_NUMERIC || type == YVM_QUESTION_ESSAY;
}

// A missing control, a failed read and an empty box all give an empty string; callers cannot tell
// them apart.
std::wstring TextOf(YWSWindow* control)
{
    YDKPtr<YOSString> text;
    if (control == nullptr || !control->GetText(&text) || text.IsNull() || text->GetBuffer() == nullptr)
        return std::wstring();
    return text->GetBuffer();
}

// With a count of 0 the texts are not read and may be null; the result is then an empty array. The
// result is null when the factory is missing or fails.
YDKPtr<YOSArray> TextArray(const std::wstring* texts, uint32_t count)
{
    YDKPtr<YOSArray> array;
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateArray(&array) || array.IsNull())
        return array;
    for (uint32_t i = 0; i < count; ++i)
    {
        YDKPtr<YOSString> text;
        if (g_oObjectFactory->CreateString(texts[i].c_str(), &text) && !text.IsNull())
            array->Add(text);
    }
    return array;
}
} // namespace

// Each early return leaves a partly built object. The destructor copes with it by testing
// m_pWindow, m_bRegistered and m_bListening, so these must be set only once their step is done.
YSAAskWindow::YSAAskWindow()
{
    if (g_oWindowFactory.IsNull() || g_oWindowSystem.IsNull() || g_oWindowTable.IsNull() || g_pVoteViewFactory.IsNull())
        return;
    const std::wstring title = AskText(L"STR_ASK_APPLICATION");
    // The 100 by 100 size is provisional; HideAnswerPanel below fits the window to the toolbar.
    if (!g_oWindowFactory->CreateWindow(title.c_str(), 0, 0, 100, 100, kWindowStyle, 0, nullptr, &m_pWindow) ||
        m_pWindow == nullptr)
        return;
    if (!g_pVoteViewFactory->CreateManager(m_pWindow, &m_manager) || m_manager.IsNull())
        return;
    m_manager->AddCallback(this);
    m_manager->SetUICallback(this);
    m_bRegistered = true;
    // A missing toolbar does not stop the window from opening, but ShowAnswerPanel then returns
    // without unfolding anything.
    if (!g_pVoteViewFactory->CreateToolbar(kToolbarFlags, nullptr, m_manager, m_pWindow, &m_toolbar))
        m_toolbar.Release();
    if (g_oWindowTable->CreateLayoutWindow(L"LAYOUT_ANSWERS", 0, 0, 0, 0, kLayoutStyle, 0, m_pWindow, &m_layout) &&
        !m_layout.IsNull())
    {
        // A name the layout lacks leaves a null entry, so code using m_controls has to test for
        // null first.
        for (uint32_t i = 0; i < YSA_ANSWER_CONTROLS; ++i)
            if (!m_layout->GetControl(kControlNames[i], 1, &m_controls[i]))
                m_controls[i].Release();
        // The window places the panel's controls itself.
        YDKPtr<YWSLayoutWindow> placed;
        if (m_layout->QueryInterface(IID_YWSLayoutWindow, reinterpret_cast<void**>(placed.Receive())) &&
            !placed.IsNull())
            placed->SetLayoutFlag(1);
        // Fixes the panel's height and each control's vertical place; ShowAnswerPanel later
        // changes only the horizontal layout.
        _PlaceRows();
        m_layout->AddCallback(m_pListener);
    }
    YDKPtr<YGSBitmapImage> icon;
    if (YDKGetImage(L"IMAGE_QUICKVOTE", &icon))
        m_pWindow->SetIcon(icon);
    m_pWindow->AddCallback(m_pListener);
    m_bListening = true;
    // The toolbar alone shows until a poll has stopped.
    HideAnswerPanel();
    // Comes after HideAnswerPanel because both the centring and the test of a stored place use the
    // window's final size.
    RestorePosition();
    m_pWindow->Show(1);
    m_pWindow->BringToFront();
    m_pWindow->SetFocus();
}

YSAAskWindow::~YSAAskWindow()
{
    // The listener comes off before Close, so that closing from here does not reach OnWindowClosed
    // and ask for the program's end again.
    if (m_pWindow != nullptr && m_bListening)
    {
        m_pWindow->RemoveCallback(m_pListener, 1);
        if (!m_layout.IsNull())
            m_layout->RemoveCallback(m_pListener, 1);
    }
    if (m_pWindow != nullptr && !m_pWindow->IsDestroyed())
        m_pWindow->Close();
    m_toolbar.Release();
    // The manager was given this object's address twice. Both registrations are withdrawn before
    // the object goes, since the manager may be held elsewhere and live on.
    if (m_bRegistered)
    {
        m_manager->SetUICallback(nullptr);
        m_manager->RemoveCallback(this);
    }
    m_manager.Release();
    for (YDKPtr<YWSWindow>& control : m_controls)
        control.Release();
    m_layout.Release();
    m_question.Release();
    if (m_pWindow != nullptr)
        m_pWindow->Release();
    m_pWindow = nullptr;
}

int32_t YSAAskWindow::Retain()
{
    return m_nRefCount.fetch_add(1) + 1;
}

// The count starts at 1 for the creator, whose Release deletes the object if nobody else retained
// it. The result is kept in a local because members may not be read after the delete.
int32_t YSAAskWindow::Release()
{
    const int32_t count = m_nRefCount.fetch_sub(1) - 1;
    if (count <= 0)
        delete this;
    return count;
}

// Compares ids rather than pointers, so the answer does not depend on which interface pointer an
// event carries.
bool YSAAskWindow::_IsMain(YWSWindow* window) const
{
    return window != nullptr && m_pWindow != nullptr && window->GetId() == m_pWindow->GetId();
}

bool YSAAskWindow::_IsLayout(YWSWindow* window) const
{
    return window != nullptr && !m_layout.IsNull() && window->GetId() == m_layout->GetId();
}

// Null when there is no toolbar or it has no window; otherwise the caller holds a reference of its
// own.
YDKPtr<YWSWindow> YSAAskWindow::_ToolbarWindow() const
{
    YDKPtr<YWSWindow> window;
    if (m_toolbar.IsNull() || !m_toolbar->GetWindow(&window))
        window.Release();
    return window;
}

// The label on a row of its own above the answer controls, which keep the
// natural sizes the layout's boxes gave them.
void YSAAskWindow::_PlaceRows()
{
    // Two passes: the tallest control must be known before any can be centred in the row.
    float labelHeight = 0, rowHeight = 0;
    for (uint32_t i = 0; i < YSA_ANSWER_CONTROLS; ++i)
    {
        float w = 0, h = 0;
        if (m_controls[i].IsNull() || !m_controls[i]->GetSize(&w, &h))
            continue;
        if (i == YSA_TEXT_CORRECT_ANSWER)
            labelHeight = h;
        else
            rowHeight = std::max(rowHeight, h);
    }
    const float rowY = kGap + labelHeight + kGap;
    float x = kGap;
    for (uint32_t i = 0; i < YSA_ANSWER_CONTROLS; ++i)
    {
        float w = 0, h = 0;
        if (m_controls[i].IsNull() || !m_controls[i]->GetSize(&w, &h))
            continue;
        if (i == YSA_TEXT_CORRECT_ANSWER)
            m_controls[i]->Move(kGap, kGap);
        else
        {
            // Centres each control vertically: in a row 30 high, one 20 high starts 5 below the
            // row's top.
            m_controls[i]->Move(x, rowY + (rowHeight - h) * 0.5f);
            x += w + kGap;
        }
    }
    // x already includes the gap after the last control, which serves as the right margin.
    m_layout->SetSize(x, rowY + rowHeight + kGap);
}

// ---- the vote view's callbacks

void YSAAskWindow::StartPolling(YOSBOOL selfPaced, uint32_t type, uint32_t count)
{
    if (selfPaced || m_pWindow == nullptr || m_manager.IsNull())
        return;
    // Folds away the panel of the previous question, which must not be answered once a new poll
    // begins.
    HideAnswerPanel();
    YDKPtr<YVMSession> session;
    if (!m_manager->GetSession(&session) || session.IsNull())
        return;
    // The old question is dropped before the new one is made. If that fails, m_question stays null
    // and OnAssessmentStopped shows no panel.
    m_question.Release();
    m_question = CreateQuestion(session, static_cast<int32_t>(type), count);
    YDKPtr<YOSList> list;
    if (m_question.IsNull() || g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(&list) || list.IsNull())
        return;
    list->AddTail(m_question);
    // A poll that does not start keeps its question in the session, unpictured.
    if (!m_manager->StartAssessment(list, 0) || !m_manager->GetCaptureImage() || g_oWindowSystem.IsNull())
        return;
    YOSRECT monitor = {0, 0, 0, 0};
    YDKPtr<YGSBitmapImage> screen, fitted;
    // The capture takes a corner and a size, so the extents are differences: a monitor from 1366
    // to 2732 is 1366 wide.
    if (!g_oWindowSystem->GetMonitorRect(YWS_MONITOR_FULL, YWS_AREA_CURRENT_MONITOR, &monitor) ||
        !g_oWindowSystem->CaptureScreen(monitor.left, monitor.top, monitor.right - monitor.left,
                                        monitor.bottom - monitor.top, &screen) ||
        screen.IsNull() || !YDKScaleImageToFit(screen, kMaxImageWidth, kMaxImageHeight, &fitted) || fitted.IsNull())
    {
        // The poll is already running here, so it goes on and its question merely lacks a picture.
        YDK_LOG(YOS_LOG_ERROR, m_pWindow, L"The quick vote's question gets no picture of the screen");
        return;
    }
    // The list's first question is the one made here.
    m_question->SetImage(fitted);
}

YOSBOOL YSAAskWindow::HasQuestions(YOSBOOL wholeDocument)
{
    return wholeDocument ? 0 : 1;
}

void YSAAskWindow::OnAssessmentStopped()
{
    // Other activities of the manager also stop through this callback; the panel is only for
    // questions, and only when one was made here.
    if (!m_question.IsNull() && !m_manager.IsNull() && m_manager->GetActivityKind() == YVM_ASSESSMENT_QUESTIONS)
        ShowAnswerPanel();
    else
        HideAnswerPanel();
}

YDKPtr<YVMQuestion> YSAAskWindow::CreateQuestion(YVMSession* session, int32_t type, uint32_t count)
{
    YDKPtr<YVMQuestion> question;
    if (session == nullptr || !session->CreateQuestion(type, &question) || question.IsNull())
        return YDKPtr<YVMQuestion>();
    const std::wstring empty[5];
    if (!IsTypedAnswer(type))
    {
        // The range test also keeps TextArray within the five strings above: a count of 4 gives
        // four blank answers, a count of 6 gives none.
        YDKPtr<YOSArray> answers = TextArray(empty, count >= 2 && count <= 5 ? count : 0);
        question->SetAnswers(answers, 0);
    }
    question->SetWeight(1.0f);
    return question;
}

// ---- the answers panel

uint32_t YSAAskWindow::GetValidAnswers()
{
    // Builds a mask with one bit for each answer that can be marked, or 0 when there is nothing to
    // choose from, as for typed answers.
    if (m_question.IsNull())
        return 0;
    const int32_t type = m_question->GetType();
    // Bit 0 stands for true and bit 1 for false, so both together make 3.
    if (type == YVM_QUESTION_TRUE_FALSE)
        return 3;
    if (type != YVM_QUESTION_MULTIPLE_CHOICE)
        return 0;
    YDKPtr<YOSArray> answers;
    const uint32_t count = m_question->GetAnswers(&answers) && !answers.IsNull() ? answers->GetCount() : 0;
    // Sets the lowest count bits: four answers give (1 << 4) - 1 = 15, the letters A to D.
    return count >= 2 && count <= 5 ? (1u << count) - 1 : 0;
}

// False when the control is missing or its Show fails.
bool YSAAskWindow::_Show(YSA_ANSWER_CONTROL control, bool show)
{
    return !m_controls[control].IsNull() && m_controls[control]->Show(show ? 1 : 0);
}

void YSAAskWindow::ShowAnswerPanel()
{
    YDKPtr<YWSWindow> bar = _ToolbarWindow();
    if (m_pWindow == nullptr || m_layout.IsNull() || bar.IsNull() || m_question.IsNull())
        return;
    // Sizes of the window outside (o) and inside its frame (c), and of the layout (l) and the
    // toolbar (t).
    float ow = 0, oh = 0, cw = 0, ch = 0, lx = 0, ly = 0, lw = 0, lh = 0, tw = 0, th = 0;
    m_pWindow->GetSize(&ow, &oh);
    m_pWindow->GetClientSize(&cw, &ch);
    m_layout->GetPosition(&lx, &ly);
    m_layout->GetSize(&lw, &lh);
    bar->GetSize(&tw, &th);

    const int32_t type = m_question->GetType();
    const uint32_t mask = GetValidAnswers();
    const bool typed = IsTypedAnswer(type);
    // A question with three answers has the mask 7, so A, B and C show while D and E stay hidden.
    for (uint32_t i = 0; i < 5; ++i)
        _Show(kLetters[i], type == YVM_QUESTION_MULTIPLE_CHOICE && (mask & (1u << i)) != 0);
    _Show(YSA_BUTTON_T, type == YVM_QUESTION_TRUE_FALSE && (mask & 1) != 0);
    _Show(YSA_BUTTON_F, type == YVM_QUESTION_TRUE_FALSE && (mask & 2) != 0);
    _Show(YSA_EDIT_ANSWER, typed);
    _Show(YSA_BUTTON_POLL_ANSWER, typed);
    // OnWindowTextChanged brings this button in, in place of the poll answer button, once the box
    // holds text.
    _Show(YSA_BUTTON_SUBMIT_ANSWER, false);
    _Show(YSA_BUTTON_CLOSE, !typed);

    // The row of visible controls from x = 5, 5 apart.
    float x = kGap;
    const uint32_t children = m_layout->GetChildCount();
    // Child 0 is the label, which is centred separately below. Hidden children take no room, so
    // the row closes up without holes.
    for (uint32_t i = 1; i < children; ++i)
    {
        YDKPtr<YWSWindow> child;
        if (!m_layout->GetChild(i, &child) || child.IsNull() || !child->IsVisible())
            continue;
        float cx = 0, cy = 0, w = 0, h = 0;
        child->GetPosition(&cx, &cy);
        child->GetSize(&w, &h);
        // Keeps the y that _PlaceRows chose. Two visible controls 40 and 60 wide land at 5 and 50
        // and leave x at 115, the row's width with its right margin.
        child->Move(x, cy);
        x += w + kGap;
    }
    const float rowWidth = x;
    YWSWindow* label = m_controls[YSA_TEXT_CORRECT_ANSWER].Get();
    float labelX = 0, labelY = 0, labelWidth = 0, labelHeight = 0;
    // A label 80 wide over a row of 200 moves to x = 60.
    if (label != nullptr && label->GetPosition(&labelX, &labelY) && label->GetSize(&labelWidth, &labelHeight) &&
        rowWidth > labelWidth)
        label->Move((rowWidth - labelWidth) * 0.5f, labelY);

    m_layout->SetSize(rowWidth, lh);
    // Starts 2 below the toolbar, which leaves room for the separator OnWindowDraw paints at 1
    // below it. A row of 200 under a toolbar of 300 is centred at x = 50.
    m_layout->Move(tw > rowWidth ? (tw - rowWidth) * 0.5f : lx, th + 2);
    // SetSize takes the outer size, so the frame is added back as outer minus client: a window of
    // 300 with a client width of 290 adds 10 to the toolbar's width.
    m_pWindow->SetSize(std::max(ow - cw + tw, rowWidth), lh + th + (oh - ch) + 1);
    m_layout->Show(1);
    // Must follow the Show calls, because _LogPanel leaves out controls that are not visible.
    _LogPanel();
    if (!m_controls[YSA_EDIT_ANSWER].IsNull() && typed)
    {
        m_controls[YSA_EDIT_ANSWER]->BringToFront();
        m_controls[YSA_EDIT_ANSWER]->SetFocus();
    }
}

// Where each control of the open panel lies in the window.
void YSAAskWindow::_LogPanel()
{
    // Control positions are relative to the layout, so its own position is added to get places in
    // the window.
    float lx = 0, ly = 0;
    m_layout->GetPosition(&lx, &ly);
    for (uint32_t i = 1; i < YSA_ANSWER_CONTROLS; ++i)
    {
        float x = 0, y = 0, w = 0, h = 0;
        if (m_controls[i].IsNull() || !m_controls[i]->IsVisible() || !m_controls[i]->GetPosition(&x, &y) ||
            !m_controls[i]->GetSize(&w, &h))
            continue;
        // The program test parses this text to find where to click; its wording and the order of
        // the numbers must stay in step with PanelControls there.
        YDK_LOG(YOS_LOG_STATUS, m_pWindow, L"The answers panel shows %ls at %d,%d, %d by %d", kControlNames[i],
                static_cast<int>(lx + x), static_cast<int>(ly + y), static_cast<int>(w), static_cast<int>(h));
    }
}

void YSAAskWindow::HideAnswerPanel()
{
    if (m_pWindow == nullptr)
        return;
    YDKPtr<YWSWindow> bar = _ToolbarWindow();
    float ow = 0, oh = 0, cw = 0, ch = 0, tw = 0, th = 0;
    m_pWindow->GetSize(&ow, &oh);
    m_pWindow->GetClientSize(&cw, &ch);
    // Shrinks the window to the toolbar plus its frame. As the frame is measured anew, calling
    // this with the panel already hidden changes nothing.
    if (!bar.IsNull() && bar->GetSize(&tw, &th))
        m_pWindow->SetSize(ow - cw + tw, oh - ch + th);
    if (!m_layout.IsNull())
        m_layout->Show(0);
    // Clears the pressed state, so the next question does not open with the last answer still
    // marked.
    for (YSA_ANSWER_CONTROL control : {YSA_BUTTON_A, YSA_BUTTON_B, YSA_BUTTON_C, YSA_BUTTON_D, YSA_BUTTON_E,
                                       YSA_BUTTON_T, YSA_BUTTON_F})
        if (!m_controls[control].IsNull())
            m_controls[control]->SetCheck(0);
}

// ---- the window's events

void YSAAskWindow::OnWindowCommand(YWSWindow*, uint16_t id)
{
    // _MarkCorrect and _SubmitTypedAnswer use m_question without a test of their own and rely on
    // this one.
    if (m_question.IsNull() || id == YWS_ID_NONE)
        return;
    // One past the last control means no match and ends in the default case.
    uint32_t control = YSA_ANSWER_CONTROLS;
    for (uint32_t i = 0; i < YSA_ANSWER_CONTROLS; ++i)
        if (!m_controls[i].IsNull() && m_controls[i]->GetId() == id)
            control = i;
    switch (control)
    {
    // Each answer has its own bit, numbered as in GetValidAnswers. The letters and true/false can
    // share bits because a question shows only one of the two sets; marking false stores 2.
    case YSA_BUTTON_A:
    case YSA_BUTTON_T:
        _MarkCorrect(1);
        break;
    case YSA_BUTTON_B:
    case YSA_BUTTON_F:
        _MarkCorrect(2);
        break;
    case YSA_BUTTON_C:
        _MarkCorrect(4);
        break;
    case YSA_BUTTON_D:
        _MarkCorrect(8);
        break;
    case YSA_BUTTON_E:
        _MarkCorrect(16);
        break;
    case YSA_BUTTON_SUBMIT_ANSWER:
        _SubmitTypedAnswer();
        break;
    case YSA_BUTTON_POLL_ANSWER:
    {
        // The question stays without a correct answer.
        m_question->SetAnswers(TextArray(nullptr, 0), 0);
        HideAnswerPanel();
        break;
    }
    // Folds the panel and leaves the question as it is.
    case YSA_BUTTON_CLOSE:
        HideAnswerPanel();
        break;
    default:
        break;
    }
}

void YSAAskWindow::_MarkCorrect(int32_t mask)
{
    m_question->SetCorrectAnswer(mask);
    HideAnswerPanel();
    if (!m_toolbar.IsNull())
        m_toolbar->Refresh();
}

void YSAAskWindow::_SubmitTypedAnswer()
{
    YWSWindow* box = m_controls[YSA_EDIT_ANSWER].Get();
    if (box == nullptr)
        return;
    const std::wstring text = TextOf(box);
    // Only numeric questions are checked: "12.5" passes, while "12a" brings the warning, empties
    // the box and leaves the panel open for another try.
    if (m_question->GetType() == YVM_QUESTION_NUMERIC && !YSAIsNumericAnswer(text))
    {
        const std::wstring title = AskText(L"STR_ASK_APPLICATION"), warning = AskText(L"STR_INPUT_NUMBER_WARNING");
        YDKMessageBox(m_pWindow, warning.c_str(), title.c_str(), kNumberWarning);
        box->SetText(L"");
        return;
    }
    // An answer the vote model refuses (too long) stays in the box to be
    // shortened.
    if (!m_question->SetAnswers(TextArray(&text, 1), 1))
    {
        YDK_LOG(YOS_LOG_ERROR, m_pWindow, L"The vote model refuses the typed correct answer");
        return;
    }
    // Emptied before hiding, so the next typed question does not start with this answer.
    box->SetText(L"");
    HideAnswerPanel();
}

void YSAAskWindow::OnWindowTextChanged(YWSWindow* window)
{
    // Text events of other controls are ignored.
    YWSWindow* box = m_controls[YSA_EDIT_ANSWER].Get();
    if (window == nullptr || box == nullptr || window->GetId() != box->GetId())
        return;
    const bool empty = TextOf(box).empty();
    // The two take turns in one place of the row.
    YWSWindow* shown = m_controls[empty ? YSA_BUTTON_POLL_ANSWER : YSA_BUTTON_SUBMIT_ANSWER].Get();
    YWSWindow* hidden = m_controls[empty ? YSA_BUTTON_SUBMIT_ANSWER : YSA_BUTTON_POLL_ANSWER].Get();
    float x = 0, y = 0;
    // The place is taken over only while the other button is still visible, that is, when the text
    // turns from empty to filled or back. Going from "1" to "12" moves nothing.
    if (shown != nullptr && hidden != nullptr && hidden->IsVisible() && hidden->GetPosition(&x, &y))
        shown->Move(x, y);
    _Show(YSA_BUTTON_SUBMIT_ANSWER, !empty);
    _Show(YSA_BUTTON_POLL_ANSWER, empty);
}

void YSAAskWindow::OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t)
{
    // The window and the layout both get the panel colour; only the window goes on to the
    // separator under the toolbar.
    const bool main = _IsMain(window);
    if (graphics == nullptr || g_oWindowSystem.IsNull() || (!main && !_IsLayout(window)))
        return;
    float w = 0, h = 0;
    window->GetClientSize(&w, &h);
    graphics->FillRectangle(0, 0, w, h, g_oWindowSystem->GetSystemColor(YWS_COLOR_PANEL));
    YDKPtr<YWSWindow> bar = _ToolbarWindow();
    float tw = 0, th = 0;
    if (!main || bar.IsNull() || !bar->GetSize(&tw, &th))
        return;
    const YOSPOINT line[2] = {{0, th + 1.0f}, {w, th + 1.0f}};
    graphics->DrawLines(line, 2, g_oWindowSystem->GetSystemColor(YWS_COLOR_SEPARATOR), 1.0f, 0, 2, 2, 2);
}

void YSAAskWindow::OnWindowClose(YWSWindow* window, uint8_t* answer)
{
    if (!_IsMain(window) || answer == nullptr)
        return;
    // An answer of 1 keeps the window open. While the system is busy the request is refused
    // without asking.
    if (!g_oSystem.IsNull() && !g_oSystem->IsIdle())
    {
        *answer = 1;
        return;
    }
    // A running activity is only given up after a yes; any other reply keeps the window.
    if (!m_manager.IsNull() && m_manager->GetActivityState() != YVM_ASSESSMENT_IDLE)
    {
        const std::wstring title = AskText(L"STR_ASK_APPLICATION"), text = AskText(L"STR_STOP_POLLING_CLOSE");
        if (YDKMessageBox(m_pWindow, text.c_str(), title.c_str(), kYesNo) != kYes)
        {
            *answer = 1;
            return;
        }
    }
    // Stored now, while the window still exists to report its position.
    SavePosition();
}

void YSAAskWindow::OnWindowClosed(YWSWindow* window)
{
    // The layout reports to the same listener, and its end must not end the program.
    if (_IsMain(window))
        YSAShutdownQuickVote();
}

// ---- where the window stands

void YSAAskWindow::RestorePosition()
{
    if (m_pWindow == nullptr || g_oWindowSystem.IsNull())
        return;
    YOSRECT area = {0, 0, 0, 0};
    float w = 0, h = 0;
    if (!g_oWindowSystem->GetMonitorRect(YWS_MONITOR_WORK_AREA, YWS_AREA_CURRENT_MONITOR, &area) ||
        !m_pWindow->GetSize(&w, &h))
        return;
    // Rounds up to a whole pixel: a window 301 wide in an area 1024 wide gives 361.5, so 362. The
    // area's own offset is added because it need not start at 0.
    float x = std::ceil((area.right - area.left) * 0.5f - w * 0.5f) + area.left;
    float y = std::ceil((area.bottom - area.top) * 0.5f - h * 0.5f) + area.top;
    // Only a place wholly inside the work area: anything else would leave the
    // window out of the teacher's reach.
    YDKRegistryKey key(1, 2, YSA_QUICKVOTE_FOLDER, false);
    float storedX = 0, storedY = 0;
    // The stored place is tested with the present size: at a width of 300 in an area ending at
    // 1024, x = 724 is taken and 725 falls back to the centre. Values that are not finite are
    // refused too.
    if (!key.IsNull() && key.GetFloatPair(YSA_QUICKVOTE_POSITION, &storedX, &storedY) && std::isfinite(storedX) &&
        std::isfinite(storedY) && storedX >= area.left && storedY >= area.top && storedX + w <= area.right &&
        storedY + h <= area.bottom)
    {
        x = storedX;
        y = storedY;
    }
    m_pWindow->Move(x, y);
}

void YSAAskWindow::SavePosition()
{
    float x = 0, y = 0;
    if (m_pWindow == nullptr || !m_pWindow->GetPosition(&x, &y))
        return;
    YDKRegistryKey key(1, 2, YSA_QUICKVOTE_FOLDER, true);
    // A failed store is only logged, so it does not hold up the closing.
    if (key.IsNull() || !key.SetFloatPair(YSA_QUICKVOTE_POSITION, x, y))
        YDK_LOG(YOS_LOG_ERROR, m_pWindow, L"The quick vote's window position is not stored");
}
