/*
 * Runs the polling strip of the vote view: it shows the poll buttons, elapsed time, answer count
 * and class list, and turns clicks into calls on the manager. Create builds the windows and
 * registers with the manager last. From then on, button commands enter through OnWindowCommand,
 * while the manager's callbacks adjust a little state and call Update, which works out the buttons
 * from the manager's current state. The class list keeps two maps in step, class to item and item
 * to class, beside a placeholder item that stands for no choice. The student and self-paced
 * windows live in members that also mark them as open.
 */
#include "YVMVoteViewToolbarImpl.h"

#include <algorithm>
#include <cwctype>
#include <vector>

#include "YDKEventManager.h"
#include "YDKGlobals.h"
#include "YDKHostedToolbar.h"
#include "YDKImage.h"
#include "YDKServices.h"
#include "YDKUtils.h"
#include "YOSApplication.h"
#include "YOSXML.h"
#include "YVMManager.h"
#include "YVMMessageObject.h"
#include "YVMVoteViewGlobals.h"
#include "YVMVoteViewManagerImpl.h"
#include "YVMVoteViewResultsWindow.h"
#include "YVMVoteViewSelfPacedWindow.h"
#include "ygs/YGSGraphics.h"
#include "yws/YWSControlWindows.h"

namespace
{
constexpr uint32_t kChildStyle = 0x1002;
// Every item keeps the check state the toolbar gives it; drop-down items
// show their arrow.
constexpr uint32_t kBarStyle = kChildStyle | YWS_TOOLBAR_TOGGLE_ROW;
// _Build puts this code into the timer's event and OnEvent recognises the tick by it, so both must
// use the same value.
constexpr uint32_t kTickCode = 0x10;
// Message box: yes and no; the answer yes.
constexpr uint32_t kYesNo = 12;
constexpr uint32_t kYes = 4;

// _Build resolves these names to ids once. ItemId knows only the names listed here and gives
// YWS_ID_NONE for others, so a new button or menu item needs an entry here as well as a branch in
// OnWindowCommand.
constexpr const wchar_t* kItemNames[] = {
    L"BUTTON_ATTENDANCE",         L"BUTTON_POLLING",          L"BUTTON_ASK_POLLING",
    L"BUTTON_RESULTS",            L"BUTTON_QUESTION_RESULTS", L"BUTTON_SESSION_RESULTS",
    L"BUTTON_POLLING_SELF_PACED", L"BUTTON_QUESTIONS",        L"BUTTON_PRINT_TEST",
    L"BUTTON_SETTINGS",           L"ITEM_QUESTION_TYPE_TF",   L"ITEM_QUESTION_TYPE_AB",
    L"ITEM_QUESTION_TYPE_ABC",    L"ITEM_QUESTION_TYPE_ABCD", L"ITEM_QUESTION_TYPE_ABCDE",
    L"ITEM_QUESTION_TYPE_ALPHA",  L"ITEM_QUESTION_TYPE_NUMERIC", L"ITEM_QUESTION_TYPE_ESSAY",
};

// The ad-hoc question types of the ask menu: type and answer count.
struct QuestionType
{
    const wchar_t* item;
    int32_t type;
    uint32_t answers;
};
// OnWindowCommand searches this table after the named buttons. Choosing ITEM_QUESTION_TYPE_ABCD,
// for instance, starts a poll of type 2 with 4 answers; the last three rows carry an answer count
// of 0.
constexpr QuestionType kQuestionTypes[] = {
    {L"ITEM_QUESTION_TYPE_TF", 1, 2},    {L"ITEM_QUESTION_TYPE_AB", 2, 2},      {L"ITEM_QUESTION_TYPE_ABC", 2, 3},
    {L"ITEM_QUESTION_TYPE_ABCD", 2, 4},  {L"ITEM_QUESTION_TYPE_ABCDE", 2, 5},   {L"ITEM_QUESTION_TYPE_ALPHA", 4, 0},
    {L"ITEM_QUESTION_TYPE_NUMERIC", 5, 0}, {L"ITEM_QUESTION_TYPE_ESSAY", 6, 0},
};

// A missing string shows up as its key, so callers get null only if they pass null.
const wchar_t* ToolbarText(const wchar_t* key)
{
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? text : key;
}

// The sort key of _InsertClassItem, which lowers the new name in the same way before comparing. A
// null class or a class without a name gives an empty text, which sorts first.
std::wstring LoweredClassName(YVMClass* classObject)
{
    YDKPtr<YOSString> name;
    std::wstring text;
    if (classObject != nullptr && classObject->GetName(&name) && !name.IsNull() && name->GetBuffer() != nullptr)
        text = name->GetBuffer();
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return text;
}

std::wstring ClassNameOf(YVMClass* classObject)
{
    YDKPtr<YOSString> name;
    if (classObject != nullptr && classObject->GetName(&name) && !name.IsNull() && name->GetBuffer() != nullptr)
        return name->GetBuffer();
    return std::wstring();
}

// Only classes with at least one student are listed in the drop-down. A null class or a failed
// query counts as having none.
bool ClassHasStudents(YVMClass* classObject)
{
    YDKPtr<YOSList> students;
    return classObject != nullptr && classObject->GetStudents(&students) && !students.IsNull() &&
           students->GetCount() > 0;
}

// A failed lookup leaves the pointer empty whatever GetControl wrote, so callers need to test only
// IsNull.
YDKPtr<YWSWindow> ToolbarControl(YWSWindow* layout, const wchar_t* name)
{
    YDKPtr<YWSWindow> control;
    if (layout == nullptr || !layout->GetControl(name, 1, &control))
        control.Release();
    return control;
}

// Asks the model afresh on each call, so the answer can differ from what the drop-down shows.
// Empty when there is no vote manager or no active class.
YDKPtr<YVMClass> ModelActiveClass()
{
    YDKPtr<YVMClass> active;
    if (g_oVoteManager.IsNull() || !g_oVoteManager->GetActiveClass(&active))
        active.Release();
    return active;
}
} // namespace

YVMVoteViewToolbarImpl* YVMVoteViewToolbarImpl::Create(uint32_t flags, YWSWindow* hostDropDown,
                                                       YVMVoteViewManager* manager, YWSWindow* parent)
{
    if (manager == nullptr || parent == nullptr)
        return nullptr;
    auto* toolbar = new YVMVoteViewToolbarImpl(flags, hostDropDown, manager, parent);
    // A failed build can stop halfway. The destructor copes with that by testing each pointer and
    // the flags m_bListening and m_bRegistered, which are set only after their steps are done.
    if (!toolbar->_Build())
    {
        toolbar->Release();
        return nullptr;
    }
    return toolbar;
}

// m_pImpl stays null when the manager is of another implementation; _Build then refuses before it
// creates a window.
YVMVoteViewToolbarImpl::YVMVoteViewToolbarImpl(uint32_t flags, YWSWindow* hostDropDown, YVMVoteViewManager* manager,
                                               YWSWindow* parent)
    : m_nFlags(flags), m_pParent(parent), m_pManager(manager),
      m_pImpl(dynamic_cast<YVMVoteViewManagerImpl*>(manager)), m_hostDropDown(hostDropDown)
{
}

bool YVMVoteViewToolbarImpl::_Build()
{
    if (m_pListener == nullptr || m_pImpl == nullptr || g_oWindowTable.IsNull() || g_oWindowSystem.IsNull() ||
        g_oWindowFactory.IsNull() || g_oEventFactory.IsNull())
        return false;
    // The image results are not checked. Without the number image _DrawDigit draws nothing, and
    // the strip is still built.
    YDKGetImage(L"IMAGE_NUMBERS", &m_numbers);
    YDKGetImage(L"IMAGE_START_POLLING", &m_startImage);
    YDKGetImage(L"IMAGE_STOP_POLLING", &m_stopImage);
    // A dock takes a plain child as its client: the strip lies in one.
    if (!g_oWindowFactory->CreateWindow(L"", 0, 0, 1, 1, kChildStyle, 0, m_pParent, &m_host) || m_host.IsNull() ||
        !g_oWindowTable->CreateLayoutWindow(L"LAYOUT_VOTE_VIEW_TOOLBAR", 0, 0, 0, 0, kChildStyle, 0, m_host,
                                            &m_pWindow) ||
        m_pWindow == nullptr)
        return false;
    YDKPtr<YWSLayoutWindow> layout;
    if (m_pWindow->QueryInterface(IID_YWSLayoutWindow, reinterpret_cast<void**>(layout.Receive())) && !layout.IsNull())
        layout->SetLayoutFlag(1);
    m_dropDown = ToolbarControl(m_pWindow, L"DROP_DOWN_CLASS_NAME");
    m_pollingHost = ToolbarControl(m_pWindow, L"WINDOW_TOOLBAR_POLLING");
    m_timer = ToolbarControl(m_pWindow, L"WINDOW_TIMER");
    m_responses = ToolbarControl(m_pWindow, L"WINDOW_RESPONSES");
    m_questionsHost = ToolbarControl(m_pWindow, L"WINDOW_TOOLBAR_QUESTIONS");
    // The drop-down is not among the required controls, so code that uses m_dropDown has to test
    // it for null.
    if (m_pollingHost.IsNull() || m_questionsHost.IsNull() || m_timer.IsNull() || m_responses.IsNull())
        return false;
    // Must come before _CreateBar, which looks up the ids of the items to leave out through
    // ItemId.
    for (const wchar_t* name : kItemNames)
        m_ids[name] = g_oWindowTable->GetItemId(name);

    m_pollingBar = _CreateBar(L"TOOLBAR_POLLING", m_pollingHost);
    m_questionsBar = _CreateBar(L"TOOLBAR_QUESTIONS", m_questionsHost);
    if (m_pollingBar.IsNull() || m_questionsBar.IsNull())
        return false;

    // Without this flag the host's drop-down, which may be null, takes the place of the strip's
    // own. The own one is hidden before _LayOut runs, since _LayOut skips invisible children and
    // so leaves no gap for it.
    if ((m_nFlags & YVM_TOOLBAR_OWN_DROP_DOWN) == 0)
    {
        if (!m_dropDown.IsNull())
            m_dropDown->Show(0);
        m_dropDown = m_hostDropDown;
    }
    _LayOut();

    if (!m_dropDown.IsNull())
    {
        // The placeholder gets an id of its own, which is kept even while the item is out of the
        // list, so that _RestoreChooseItem can put it back under the same id.
        m_nPlaceholder = g_oWindowSystem->CreateId();
        m_dropDown->InsertItem(0, m_nPlaceholder, ToolbarText(L"STR_CHOOSE_CLASS"), nullptr);
        m_dropDown->SetSelection(m_nPlaceholder);
    }

    m_pEventManager = new YDKEventManager(m_pWindow, m_pListener);
    if (!m_pEventManager->IsValid())
        return false;
    YOS_EVENT_RECORD record{};
    record.size = YOS_EVENT_RECORD_SHORT_SIZE;
    record.id = YOSMakeEventId(0, 0, kTickCode);
    record.senderAccessor = &YOSEventValueAccessor;
    YDKPtr<YOSEvent> tick;
    if (!g_oEventFactory->CreateEvent(&record, &tick) ||
        !g_oEventFactory->CreateTimerEventSource(nullptr, 1000, 1, tick, &m_tickTimer) || m_tickTimer.IsNull())
        return false;
    // The clock must stand still until a poll starts; _StartElapsedTime is what sets it going.
    m_tickTimer->Stop();
    m_pEventManager->AddListener(m_tickTimer);

    // The strip's own windows, and the bars whose commands go to the
    // parent's top-level with the bar as the sender.
    for (YWSWindow* window : {m_host.Get(), m_pWindow, m_timer.Get(), m_responses.Get(), m_dropDown.Get()})
        if (window != nullptr)
            window->AddCallback(m_pListener);
    // Climbs from the parent to the window that has no parent. The pointer is released between
    // steps so that each GetParent call fills an empty one.
    YDKPtr<YWSWindow> top(m_pParent);
    for (YDKPtr<YWSWindow> up; top->GetParent(&up) && !up.IsNull(); up.Release())
        top = up;
    m_topLevel = top;
    m_topLevel->AddCallback(m_pListener);
    // Tells the destructor that the window callbacks are in place and have to be removed.
    m_bListening = true;
    m_pWindow->Show(1);
    m_host->Show(1);
    // Registered last, so the manager's notifications meet a strip whose bars, ids and timer
    // exist. The Update below then shows the state the manager is already in.
    m_pManager->AddCallback(this);
    m_bRegistered = true;
    Update();
    return true;
}

// The window table's toolbars dock on their top-level: inside the strip
// each bar is a toolbar of its own holding the table's items, less those
// the creation flags take out (with the separator before some of them).
YDKPtr<YWSWindow> YVMVoteViewToolbarImpl::_CreateBar(const wchar_t* name, YWSWindow* host)
{
    std::vector<YDK_TOOLBAR_ITEM> all;
    YDKPtr<YWSWindow> source, bar;
    if (!YDKReadToolbarItems(name, m_pParent, &all, source) ||
        !g_oWindowFactory->CreateToolbar(name, kBarStyle, 0, 0, host, &bar) || bar.IsNull())
        return YDKPtr<YWSWindow>();
    // Items out, and whether the separator before goes with each.
    std::vector<std::pair<uint16_t, bool>> out;
    // Exactly one of the two poll buttons is taken out: the ask button with its menu stays when
    // the flag is set, the plain one otherwise.
    out.emplace_back(ItemId((m_nFlags & YVM_TOOLBAR_ASK_POLLING) != 0 ? L"BUTTON_POLLING" : L"BUTTON_ASK_POLLING"),
                     false);
    if ((m_nFlags & YVM_TOOLBAR_SELF_PACED) == 0)
        out.emplace_back(ItemId(L"BUTTON_POLLING_SELF_PACED"), true);
    if ((m_nFlags & YVM_TOOLBAR_PRINT_TEST) == 0)
        out.emplace_back(ItemId(L"BUTTON_PRINT_TEST"), false);
    if ((m_nFlags & YVM_TOOLBAR_SETTINGS) == 0)
        out.emplace_back(ItemId(L"BUTTON_SETTINGS"), true);

    // Copies the table's items except those taken out. With a list of A, separator,
    // BUTTON_SETTINGS and no settings flag, the separator is already in the new list when the
    // button is met; it is popped, and only A remains.
    std::vector<YDK_TOOLBAR_ITEM> items;
    for (YDK_TOOLBAR_ITEM& entry : all)
    {
        const auto gone = std::find_if(out.begin(), out.end(), [&](const auto& o) { return o.first == entry.id; });
        if (!entry.separator && gone != out.end())
        {
            if (gone->second && !items.empty() && items.back().separator)
                items.pop_back();
            continue;
        }
        items.push_back(std::move(entry));
    }
    // The ids that really went into the bar are noted in m_barItems, which Update consults before
    // it touches an item.
    YDKAddToolbarItems(bar, items, source, true);
    for (const YDK_TOOLBAR_ITEM& entry : items)
        if (!entry.separator)
            m_barItems[bar.Get()].insert(entry.id);
    // The host control takes the bar's ideal size here because _LayOut later places the children
    // by their current sizes.
    YOSSIZE ideal{};
    if (bar->GetIdealSize(&ideal))
        host->SetSize(ideal.width, ideal.height);
    return bar;
}

void YVMVoteViewToolbarImpl::_LayOut()
{
    // Sets the visible children side by side and fits both windows around them. If either size
    // cannot be read, the strip stays as it was.
    float outerWidth = 0, outerHeight = 0, clientWidth = 0, clientHeight = 0;
    if (!m_pWindow->GetSize(&outerWidth, &outerHeight) || !m_pWindow->GetClientSize(&clientWidth, &clientHeight))
        return;
    std::vector<YDKPtr<YWSWindow>> children;
    const uint32_t count = m_pWindow->GetChildCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        YDKPtr<YWSWindow> child;
        if (m_pWindow->GetChild(i, &child) && !child.IsNull() && child->IsVisible())
            children.push_back(child);
    }
    // The first pass sets the horizontal places and finds the tallest child. With widths 50, 40
    // (the timer) and 30 the children start at 6, 56 and 98, and x ends at 128; the timer has 2
    // extra behind it.
    float x = 6, tallest = 0;
    for (const auto& child : children)
    {
        float cx = 0, cy = 0, w = 0, h = 0;
        child->GetPosition(&cx, &cy);
        child->GetSize(&w, &h);
        child->Move(x, cy);
        x += w + (child.Get() == m_timer.Get() ? 2 : 0);
        tallest = std::max(tallest, h);
    }
    // The second pass needs the final tallest height. If that is 30, a child 20 high goes to (30 -
    // 20) * 0.5 + 1 = 6, and the tallest itself to 1.
    for (const auto& child : children)
    {
        float cx = 0, cy = 0, w = 0, h = 0;
        child->GetPosition(&cx, &cy);
        child->GetSize(&w, &h);
        child->Move(cx, h < tallest ? (tallest - h) * 0.5f + 1 : 1);
    }
    // Outer size less client size is the window's frame, added so that the client area holds the
    // children. The 2 in the height leaves 1 above and 1 below the tallest child.
    const float width = outerWidth - clientWidth + x, height = outerHeight - clientHeight + 2 + tallest;
    m_pWindow->SetSize(width, height);
    m_host->SetSize(width, height);
}

YVMVoteViewToolbarImpl::~YVMVoteViewToolbarImpl()
{
    // Comes first, so that the manager no longer calls into a toolbar that is being taken apart.
    if (m_bRegistered)
        m_pManager->RemoveCallback(this);
    // The notebook comes back even when someone still holds the window.
    _ReleaseSelfPaced();
    m_responsesWindow.Release();
    m_questionsWindow.Release();
    // The class items go while the drop-down is still held. A drop-down supplied by the host can
    // outlive the strip, so the strip's items must not stay behind in it.
    _RemoveAllClasses();
    if (!m_dropDown.IsNull() && m_nPlaceholder != YWS_ID_NONE)
    {
        if (!m_dropDown->IsDestroyed())
            m_dropDown->RemoveItem(m_nPlaceholder);
        // The id is given back even if the drop-down window is already destroyed, because it
        // belongs to the window system and not to the list.
        g_oWindowSystem->ReleaseId(m_nPlaceholder);
    }
    // The timer leaves the event manager before that manager is released below.
    if (!m_tickTimer.IsNull())
    {
        if (m_pEventManager != nullptr)
            m_pEventManager->RemoveListener(m_tickTimer);
        m_tickTimer->Stop();
        m_tickTimer.Release();
    }
    if (m_pEventManager != nullptr)
        m_pEventManager->Release();
    if (m_bListening)
    {
        // The same windows as in _Build, plus the top-level. The listener must not stay attached
        // to the parent's windows, which live on after the strip.
        for (YWSWindow* window :
             {m_host.Get(), m_pWindow, m_timer.Get(), m_responses.Get(), m_dropDown.Get(), m_topLevel.Get()})
            if (window != nullptr)
                window->RemoveCallback(m_pListener, 1);
    }
    m_pollingBar.Release();
    m_questionsBar.Release();
    if (m_pWindow != nullptr)
    {
        // The parent may have destroyed the window already, so it is closed only if it still
        // exists. The reference is released in either case.
        if (!m_pWindow->IsDestroyed())
            m_pWindow->Close();
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
    if (!m_host.IsNull() && !m_host->IsDestroyed())
        m_host->Close();
}

int32_t YVMVoteViewToolbarImpl::Retain()
{
    // Counts through the thread exchange service when there is one and with a plain increment
    // otherwise. Release makes the same choice.
    return !g_oThreadExchange.IsNull() ? g_oThreadExchange->Increment(&m_nRefCount) : ++m_nRefCount;
}

int32_t YVMVoteViewToolbarImpl::Release()
{
    const int32_t count =
        !g_oThreadExchange.IsNull() ? g_oThreadExchange->Decrement(&m_nRefCount) : --m_nRefCount;
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YVMVoteViewToolbarImpl::QueryInterface(const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    // The class has more than one interface base, so each id needs its own cast to get the right
    // pointer. IID_YOSInterface goes through YVMVoteViewToolbar, which gives one fixed identity
    // pointer.
    if (YOSIsEqualId(id, IID_YVMVoteViewToolbarDetails))
        *out = static_cast<YVMVoteViewToolbarDetails*>(this);
    else if (YOSIsEqualId(id, IID_YOSInterface) || YOSIsEqualId(id, IID_YVMVoteViewToolbar))
        *out = static_cast<YVMVoteViewToolbar*>(this);
    else
        return 0;
    Retain();
    return 1;
}

// Hands out the outer host window, not the strip inside it, with a reference that the caller must
// release.
YOSBOOL YVMVoteViewToolbarImpl::GetWindow(YWSWindow** out)
{
    if (out == nullptr)
        return 0;
    *out = m_host.Get();
    if (*out == nullptr)
        return 0;
    m_host->Retain();
    return 1;
}

// The answer for an unknown name, YWS_ID_NONE, matches no command, because OnWindowCommand turns
// that id away first.
uint16_t YVMVoteViewToolbarImpl::ItemId(const wchar_t* name) const
{
    const auto found = m_ids.find(name);
    return found != m_ids.end() ? found->second : YWS_ID_NONE;
}

YOSBOOL YVMVoteViewToolbarImpl::IsTimerRunning()
{
    return !m_tickTimer.IsNull() && m_tickTimer->IsRunning() ? 1 : 0;
}

YWSWindow* YVMVoteViewToolbarImpl::GetPart(uint32_t which)
{
    // The order of this array is the meaning of the index: 0 is the polling bar and 4 the timer,
    // while 5 and above give null. No reference is added, so the pointers are borrowed.
    YWSWindow* const parts[] = {m_pollingBar.Get(), m_questionsBar.Get(), m_dropDown.Get(), m_responses.Get(),
                                m_timer.Get()};
    return which < 5 ? parts[which] : nullptr;
}

// Gives borrowed pointers too: 0 for the responses dialog, 1 for the student questions, 2 for the
// self-paced window, and null for one that is not open.
YOSInterface* YVMVoteViewToolbarImpl::GetOpenWindow(uint32_t which)
{
    if (which == 0 && !m_responsesWindow.IsNull())
        return static_cast<YOSInterface*>(m_responsesWindow.Get());
    if (which == 1 && !m_questionsWindow.IsNull())
        return static_cast<YOSInterface*>(m_questionsWindow.Get());
    if (which == 2 && m_selfPaced != nullptr)
        return static_cast<YOSInterface*>(m_selfPaced);
    return nullptr;
}

// Acts as a click would, through the same handlers. An item that is disabled in both bars is not
// pressed, so the rules set by Update hold here as well.
void YVMVoteViewToolbarImpl::Press(const wchar_t* name)
{
    if (name != nullptr && std::wstring(name) == L"WINDOW_RESPONSES")
    {
        if (!m_responses.IsNull())
            OnWindowMouseDown(m_responses, 1, 1, 1, 0, 0, 0, 0, 0);
        return;
    }
    const uint16_t id = ItemId(name);
    for (YWSWindow* bar : {m_pollingBar.Get(), m_questionsBar.Get()})
        if (bar->IsItemEnabled(id))
        {
            OnWindowCommand(bar, id);
            return;
        }
}

// YWS_ID_NONE means that the class is not in the list, for example because it has no students or
// was deleted.
uint16_t YVMVoteViewToolbarImpl::_ItemOf(YVMClass* classObject) const
{
    const auto found = m_classItems.find(classObject);
    return found != m_classItems.end() ? found->second : YWS_ID_NONE;
}

// ---- the buttons

void YVMVoteViewToolbarImpl::Update()
{
    // Can be called at any time and by any handler: it reads the manager's state anew and sets the
    // buttons from it, so repeated calls do no harm to the result.
    if (m_pWindow == nullptr)
        return;
    YDKPtr<YVMClass> active = ModelActiveClass();
    // The model can keep a deleted class active. Such a class is treated as no choice: it is not
    // selected in the list and cannot start anything.
    const bool activeDeleted = !active.IsNull() && active->GetID() == m_nDeletedActive;
    if (!active.IsNull() && !activeDeleted && !m_dropDown.IsNull())
        m_dropDown->SetSelection(_ItemOf(active));
    const uint32_t state = m_pManager->GetAssessmentState();
    const uint32_t mode = m_pManager->GetAssessmentType();
    const bool running = state != YVM_ASSESSMENT_IDLE;
    // A running activity keeps the button usable whatever the class, because the same button stops
    // it.
    const bool canStart = running || (!activeDeleted && m_pImpl->CanStartActivity(true, false));
    const bool canStartSelfPaced = !running && !activeDeleted && m_pImpl->CanStartActivity(true, true);

    YWSWindow* polling = m_pollingBar;
    YWSWindow* questions = m_questionsBar;
    // The creation flags leave some items out of the bars: those are not
    // asked for (a bar logs every item it lacks).
    const auto has = [this](YWSWindow* bar, uint16_t id) {
        const auto found = m_barItems.find(bar);
        return bar != nullptr && found != m_barItems.end() && found->second.count(id) != 0;
    };
    const auto enable = [&](YWSWindow* bar, uint16_t id, bool on) {
        if (has(bar, id))
            bar->EnableItem(id, on ? 1 : 0);
    };
    const auto check = [&](YWSWindow* bar, uint16_t id, bool on) {
        if (has(bar, id))
            bar->CheckItem(id, on ? 1 : 0);
    };
    check(polling, ItemId(L"BUTTON_ATTENDANCE"), mode == YVM_ASSESSMENT_ATTENDANCE);
    // During attendance the poll buttons are disabled even though something is running, so a poll
    // button cannot stop an attendance round.
    const bool pollable = canStart && mode != YVM_ASSESSMENT_ATTENDANCE;
    for (const wchar_t* button : {L"BUTTON_POLLING", L"BUTTON_ASK_POLLING"})
    {
        const uint16_t id = ItemId(button);
        if (!has(polling, id))
            continue;
        polling->EnableItem(id, pollable ? 1 : 0);
        polling->SetItemImage(id, running ? m_stopImage.Get() : m_startImage.Get());
        polling->SetItemText(id, ToolbarText(running ? L"STR_STOP_POLLING" : L"STR_START_POLLING"));
        polling->CheckItem(id, running && mode == YVM_ASSESSMENT_QUESTIONS ? 1 : 0);
    }
    enable(questions, ItemId(L"BUTTON_POLLING_SELF_PACED"), canStartSelfPaced && !running);
    // Update thus also stops the clock when an activity ended without OnAssessmentStopped being
    // called. _StopElapsedTime returns early if the clock already stands.
    if (!running)
        _StopElapsedTime();
    const bool questionResults = m_pImpl->HasQuestionResults();
    const bool sessionResults = m_pImpl->HasSessionResults();
    enable(polling, ItemId(L"BUTTON_QUESTION_RESULTS"), questionResults);
    enable(polling, ItemId(L"BUTTON_SESSION_RESULTS"), sessionResults);
    enable(polling, ItemId(L"BUTTON_RESULTS"), questionResults || sessionResults);
    enable(questions, ItemId(L"BUTTON_QUESTIONS"), m_pImpl->HasStudentQuestions());

    const bool ready = m_pImpl->CanStartAssessment() != 0;
    // The responses dialog belongs to a running poll and ends with it. The question list further
    // down outlives polls and ends only when no assessment can be started at all.
    if (!m_responsesWindow.IsNull() && (!running || !ready))
        m_responsesWindow->End(2);
    if (!ready)
    {
        if (!m_questionsWindow.IsNull())
            m_questionsWindow->End(2);
        if (m_selfPaced != nullptr)
            m_selfPaced->StopTimer();
    }
}

void YVMVoteViewToolbarImpl::OnWindowCommand(YWSWindow* sender, uint16_t id)
{
    // Commands of other windows of the top-level are not ours.
    if (id == YWS_ID_NONE || (sender != m_pollingBar.Get() && sender != m_questionsBar.Get()))
        return;
    if (id == ItemId(L"BUTTON_ATTENDANCE"))
        _Launch(L"bus:attendance", L"\"<COMMAND NAME=\"YVM_ATTENDANCE\" />\"");
    else if (id == ItemId(L"BUTTON_POLLING") || id == ItemId(L"BUTTON_ASK_POLLING"))
        _ToggleActivity(false, -1, 0);
    else if (id == ItemId(L"BUTTON_POLLING_SELF_PACED"))
        _ToggleActivity(true, -1, 0);
    else if (id == ItemId(L"BUTTON_QUESTION_RESULTS"))
        _ShowResultsWindow(false);
    else if (id == ItemId(L"BUTTON_SESSION_RESULTS"))
        _ShowResultsWindow(true);
    else if (id == ItemId(L"BUTTON_QUESTIONS"))
        _ShowStudentQuestions();
    else if (id == ItemId(L"BUTTON_PRINT_TEST"))
        m_pManager->PrintSelfPacedTest();
    else if (id == ItemId(L"BUTTON_SETTINGS"))
        _Launch(L"bus:settings", L"\"<SETTINGS PROPERTY_VOTE_SETTINGS_WINDOW>\"");
    else
        for (const QuestionType& type : kQuestionTypes)
            if (id == ItemId(type.item))
            {
                // The same path as the poll button, so choosing a type while an activity is
                // running stops that activity instead of starting another.
                _ToggleActivity(false, type.type, type.answers);
                break;
            }
}

void YVMVoteViewToolbarImpl::_Launch(const wchar_t* application, const wchar_t* words)
{
    YDKPtr<YOSApplication> found;
    if (g_oApplicationManager.IsNull() || !g_oApplicationManager->FindApplication(application, &found) ||
        found.IsNull())
        return;
    YDKPtr<YOSApplicationInstance> instance;
    // The instance is not kept: the launched application goes on by itself when the pointer is
    // released here.
    found->Launch(words, &instance);
}

void YVMVoteViewToolbarImpl::_ToggleActivity(bool selfPaced, int32_t questionType, uint32_t answerCount)
{
    // A class another program made active just now, before its event came:
    // the session and the start are of that class. A running poll is of
    // the old class: the press stops it as the event would.
    if (m_pManager->GetAssessmentState() == YVM_ASSESSMENT_IDLE)
        m_pImpl->FollowActiveClass();
    // An earlier test window ends its own session when it goes: before the
    // new session starts.
    if (selfPaced && m_pManager->GetAssessmentState() == YVM_ASSESSMENT_IDLE)
        _ReleaseSelfPaced();
    YDKPtr<YVMSession> session;
    const bool hasSession = m_pManager->GetSession(&session) && !session.IsNull();
    // Polls reuse an open session, so several polls in a row fall into one. A self-paced test gets
    // a new session, and the open one is ended first.
    if (!hasSession || selfPaced)
    {
        if (hasSession)
            m_pManager->EndSession();
        m_pManager->StartSession(0);
    }
    // Emptied before it is filled again: the session fetched above may have just been ended. If no
    // session can be had, nothing starts.
    session.Release();
    if (!m_pManager->GetSession(&session) || session.IsNull())
        return;
    // One press toggles. The session is in place at this point, and an activity that is still
    // running is stopped rather than followed by a new one.
    if (m_pManager->GetAssessmentState() != YVM_ASSESSMENT_IDLE)
    {
        m_pImpl->StopActivity();
        return;
    }
    if (selfPaced)
        _OpenSelfPaced();
    else
        m_pImpl->StartPolling(false, static_cast<uint32_t>(questionType), answerCount);
}

void YVMVoteViewToolbarImpl::_OpenSelfPaced()
{
    _ReleaseSelfPaced();
    auto* window = new YVMVoteViewSelfPacedWindow(m_pWindow, m_pImpl);
    // Without a window the object is of no use. RestoreHost is still called before the release, as
    // in _ReleaseSelfPaced.
    if (window->GetWindow() == nullptr)
    {
        window->RestoreHost();
        window->Release();
        return;
    }
    // Set before _SyncStudentQuestions runs, which passes the raised questions to the window
    // through this member.
    m_selfPaced = window;
    // Released from the toolbar's own queue, never inside the window's handler.
    window->SetOnFinished([this] {
        if (m_pEventManager == nullptr || m_pEventManager->PostCall(&YVMVoteViewToolbarImpl::_SelfPacedFinished, this) < 0)
            YDK_LOG(YOS_LOG_ERROR, m_pWindow, L"The finished self-paced window cannot be let go at once");
    });
    // Fills in the questions that were raised before the window existed; later ones come through
    // OnStudentFlagsChanged.
    _SyncStudentQuestions();
    window->GetWindow()->Show(1);
    Update();
}

uint32_t YVMVoteViewToolbarImpl::_SelfPacedFinished(void* toolbar)
{
    auto* self = static_cast<YVMVoteViewToolbarImpl*>(toolbar);
    // The call arrives later from the queue. By then the window may be gone or replaced by a new
    // one, so only a window that reports itself finished is released.
    if (self->m_selfPaced != nullptr && self->m_selfPaced->IsFinished())
    {
        self->_ReleaseSelfPaced();
        self->Update();
    }
    return 0;
}

void YVMVoteViewToolbarImpl::_ReleaseSelfPaced()
{
    if (m_selfPaced == nullptr)
        return;
    YVMVoteViewSelfPacedWindow* window = m_selfPaced;
    // Cleared before the window is touched, so that code called during the steps below finds no
    // self-paced window and does not release it twice.
    m_selfPaced = nullptr;
    // The finish handler holds a plain pointer to this toolbar. It is taken away so that a window
    // still held elsewhere cannot call a toolbar that is gone.
    window->SetOnFinished(nullptr);
    window->RestoreHost();
    window->Release();
}

void YVMVoteViewToolbarImpl::_ShowResultsWindow(bool sessionKind)
{
    YDKPtr<YOSXMLElement> element;
    // The results travel as an XML element, which is put into a document and saved to text for the
    // window. If a step fails, no window opens and no message is shown.
    const YOSBOOL got = sessionKind ? m_pManager->GetSessionResults(nullptr, &element)
                                    : m_pManager->GetQuestionResults(nullptr, &element);
    YDKPtr<YOSXMLDocument> document;
    YDKPtr<YOSString> text;
    if (!got || element.IsNull() || g_oXMLFactory.IsNull() || !g_oXMLFactory->CreateDocument(&document) ||
        document.IsNull() || !document->AppendChild(element) || !document->SaveToString(&text) || text.IsNull())
        return;
    YVMVoteViewResultsWindow* window = YVMVoteViewResultsWindow::Create(
        sessionKind ? YVMResultsKind::kSession : YVMResultsKind::kQuestion, text->GetBuffer());
    if (window == nullptr)
        return;
    window->RunModal(m_pWindow);
    window->Release();
}

// The student dialogs run modally over the strip; a close request just
// ends the dialog (the toolbar does not listen to them).
uint32_t YVMVoteViewToolbarImpl::_RunStudentWindow(YDKPtr<YVMVoteViewStudentWindow>& window)
{
    // The parameter is the member itself, which _ShowResponses may release while the dialog runs.
    // This second pointer keeps the dialog alive until RunModal returns.
    YDKPtr<YVMVoteViewStudentWindow> held = window;
    // Keeps the toolbar alive as well. If its last outside reference goes during the modal loop,
    // the members used below still exist.
    YDKPtr<YOSInterface> self(static_cast<YVMVoteViewToolbar*>(this));
    const uint32_t result = held->RunModal(m_pWindow);
    // Clears the member only if it still refers to this dialog, so a newer one is not dropped.
    if (window.Get() == held.Get())
        window.Release();
    m_nLastDialogResult = result;
    return result;
}

void YVMVoteViewToolbarImpl::_ShowResponses()
{
    // The count shown after a poll is that of the past poll, so a click on it then opens nothing
    // and only lets go of the member.
    if (m_pManager->GetAssessmentState() == YVM_ASSESSMENT_IDLE)
    {
        m_responsesWindow.Release();
        return;
    }
    // One dialog at a time: a second click while it runs opens nothing.
    if (!m_responsesWindow.IsNull())
        return;
    YDKPtr<YOSList> students;
    m_pImpl->GetUnansweredStudents(&students);
    // One tile for each student who has yet to answer. If there are none, the dialog is not
    // created.
    const std::list<YVM_STUDENT_DATA> tiles = YVMStudentTiles(students, ModelActiveClass(), true);
    if (tiles.empty())
        return;
    YDKPtr<YGSBitmapImage> image;
    YDKGetImage(L"IMAGE_STUDENT_UNANSWERED", &image);
    m_responsesWindow.Attach(new YVMVoteViewStudentWindow(ToolbarText(L"STR_RESPONSES"), image, nullptr, this, 0));
    for (const YVM_STUDENT_DATA& tile : tiles)
        m_responsesWindow->AddStudent(tile);
    _RunStudentWindow(m_responsesWindow);
}

void YVMVoteViewToolbarImpl::_ShowStudentQuestions()
{
    if (!m_questionsWindow.IsNull())
        return;
    YDKPtr<YGSBitmapImage> image;
    YDKGetImage(L"IMAGE_STUDENT_QUESTION", &image);
    m_questionsWindow.Attach(
        new YVMVoteViewStudentWindow(ToolbarText(L"STR_STUDENT_QUESTIONS"), image, nullptr, this, 0));
    // Works through m_questionsWindow, so the member has to be set first. The dialog is filled
    // before it runs, and an empty one is dropped without being shown.
    _SyncStudentQuestions();
    if (m_questionsWindow->GetStudentCount() == 0)
    {
        m_questionsWindow.Release();
        return;
    }
    _RunStudentWindow(m_questionsWindow);
}

void YVMVoteViewToolbarImpl::_SyncStudentQuestions()
{
    if ((m_questionsWindow.IsNull() && m_selfPaced == nullptr) || g_oVoteSettings.IsNull() || g_oVoteManager.IsNull())
        return;
    // The flags map a student id to a flag: nonzero adds the question to the open windows, 0 takes
    // it out. The whole map is passed on each time, so a window can be handed a student it already
    // shows.
    const YVMStudentFlags flags = g_oVoteSettings->GetStudentFlags();
    YDKPtr<YVMClass> active = ModelActiveClass();
    for (const auto& entry : flags)
    {
        YDKPtr<YVMStudent> student;
        // A flag can belong to a student the model does not have; such an entry is skipped and the
        // rest go on.
        if (!g_oVoteManager->GetStudent(entry.first, &student) || student.IsNull())
            continue;
        const uint32_t id = static_cast<uint32_t>(entry.first);
        if (entry.second != 0)
        {
            const YVM_STUDENT_DATA tile = YVMStudentTile(student, active, true);
            if (!m_questionsWindow.IsNull())
                m_questionsWindow->AddStudent(tile);
            if (m_selfPaced != nullptr)
                m_selfPaced->AddStudentQuestion({tile.studentId, tile.handsetId, tile.name, tile.flag, tile.hidden != 0});
        }
        else
        {
            if (!m_questionsWindow.IsNull())
                m_questionsWindow->RemoveStudent(id);
            if (m_selfPaced != nullptr)
                m_selfPaced->RemoveStudentQuestion(id);
        }
    }
}

void YVMVoteViewToolbarImpl::OnStudentClicked(YWSWindow* window, uint32_t studentId)
{
    // Only the raised questions take clicks; the list follows the flag's event.
    if (!m_questionsWindow.IsNull() && window != nullptr && window == m_questionsWindow->GetDialog())
        YVMClearStudentQuestion(studentId);
}

void YVMVoteViewToolbarImpl::OnStudentFlagsChanged()
{
    _SyncStudentQuestions();
    Update();
}

void YVMVoteViewToolbarImpl::OnStudentResponded(YVMStudent* student)
{
    if (student != nullptr)
    {
        const uint32_t id = static_cast<uint32_t>(student->GetID());
        // An answer takes the student off both lists of those still to answer, if they are open.
        // The count itself arrives separately through OnResponseCountChanged.
        if (!m_responsesWindow.IsNull())
            m_responsesWindow->RemoveStudent(id);
        if (m_selfPaced != nullptr)
            m_selfPaced->RemoveUnansweredStudent(id);
    }
    Update();
}

void YVMVoteViewToolbarImpl::OnResponseCountChanged(uint32_t count)
{
    // The manager clears its count once a poll has ended: the strip keeps
    // the last poll's count until the next one starts.
    if (count == 0 && m_pManager->GetAssessmentState() == YVM_ASSESSMENT_IDLE)
        return;
    // After a poll with 7 answers the idle manager's 0 is turned away above and the strip still
    // shows 07. A 0 that arrives during a running poll is taken.
    m_nResponses = count;
    if (!m_responses.IsNull())
        m_responses->Invalidate(0, nullptr);
    if (m_selfPaced != nullptr)
        m_selfPaced->SetResponseCount(count);
}

void YVMVoteViewToolbarImpl::OnAssessmentStarting()
{
    // The place where the count of the last poll is cleared, since OnResponseCountChanged ignores
    // a zero while idle.
    m_nResponses = 0;
    if (!m_responses.IsNull())
        m_responses->Invalidate(0, nullptr);
    Update();
}

void YVMVoteViewToolbarImpl::OnAssessmentStarted()
{
    _StartElapsedTime();
    Update();
}

void YVMVoteViewToolbarImpl::OnAssessmentStopped()
{
    _StopElapsedTime();
    Update();
}

// ---- the class list

void YVMVoteViewToolbarImpl::OnClassCreated(YVMClass* classObject)
{
    // A class is listed once and only if it has students. OnStudentAdded relies on both tests: it
    // calls this for each added student, and only the first one of a class creates the item.
    if (m_dropDown.IsNull() || classObject == nullptr || !ClassHasStudents(classObject) ||
        m_classItems.count(classObject) != 0)
        return;
    const uint16_t id = g_oWindowSystem->CreateId();
    _InsertClassItem(id, ClassNameOf(classObject).c_str());
    m_classItems[classObject] = id;
    // Holds a reference to the class, so the bare pointer used as the key in m_classItems stays
    // valid as long as the item exists.
    m_itemClasses[id] = YDKPtr<YVMClass>(classObject);
}

void YVMVoteViewToolbarImpl::OnStudentAdded(YVMStudent*, YVMClass* classObject)
{
    OnClassCreated(classObject);
}

void YVMVoteViewToolbarImpl::OnStudentRemoved(YVMStudent*, YVMClass* classObject)
{
    // The counterpart of OnStudentAdded: the item goes when the last student has left, and comes
    // back when one is added.
    if (classObject != nullptr && !ClassHasStudents(classObject))
        _RemoveClassItem(classObject);
}

void YVMVoteViewToolbarImpl::OnClassDeleted(YVMClass* classObject)
{
    _RemoveClassItem(classObject);
    // The model keeps a deleted class active; polling it would write
    // sessions of a class that no longer exists, so the toolbar shows the
    // placeholder and offers no new activity until a class is chosen.
    YDKPtr<YVMClass> active = ModelActiveClass();
    // Compares ids, not pointers, so two objects for the same class still match. If another class
    // is active, removing the item was all there was to do.
    if (classObject == nullptr || active.IsNull() || active->GetID() != classObject->GetID())
        return;
    m_nDeletedActive = classObject->GetID();
    if (!m_dropDown.IsNull() && !m_dropDown->IsDestroyed())
    {
        // The placeholder may have been taken out when a class was chosen, and it has to be in the
        // list before it can be selected.
        _RestoreChooseItem();
        m_dropDown->SetSelection(m_nPlaceholder);
    }
    Update();
}

void YVMVoteViewToolbarImpl::_RemoveClassItem(YVMClass* classObject)
{
    const uint16_t id = _ItemOf(classObject);
    if (m_dropDown.IsNull() || id == YWS_ID_NONE)
        return;
    // Both maps lose the entry together. The id is released last, after the list and the maps have
    // stopped using it, because the window system may then give it out again.
    m_classItems.erase(classObject);
    m_itemClasses.erase(id);
    if (!m_dropDown->IsDestroyed())
        m_dropDown->RemoveItem(id);
    g_oWindowSystem->ReleaseId(id);
}

void YVMVoteViewToolbarImpl::OnClassRenamed(YVMClass* classObject)
{
    const uint16_t id = _ItemOf(classObject);
    if (m_dropDown.IsNull() || id == YWS_ID_NONE)
        return;
    // The item is removed and inserted again to reach its new sorted place, and a removed item
    // cannot stay selected. The selection is therefore noted first and set again at the end.
    const bool selected = m_dropDown->GetSelection() == id;
    m_dropDown->RemoveItem(id);
    _InsertClassItem(id, ClassNameOf(classObject).c_str());
    if (selected)
        m_dropDown->SetSelection(id);
}

void YVMVoteViewToolbarImpl::_InsertClassItem(uint16_t id, const wchar_t* name)
{
    std::wstring lowered = name != nullptr ? name : L"";
    for (wchar_t& c : lowered)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    const uint32_t count = m_dropDown->GetItemCount();
    // Skips the placeholder at index 0 while it is in the list, so classes are sorted behind it.
    const uint32_t first = m_bPlaceholderRemoved || m_nPlaceholder == YWS_ID_NONE ? 0 : 1;
    for (uint32_t at = first; at < count; ++at)
    {
        const auto found = m_itemClasses.find(m_dropDown->GetItemIdAt(at));
        if (found == m_itemClasses.end())
            continue;
        // Goes before the first name that is not smaller. With the placeholder, Art and Music in
        // the list, Biology passes Art at 1 and is inserted at 2, ahead of Music. A name equal to
        // an existing one lands before it.
        if (LoweredClassName(found->second) >= lowered)
        {
            m_dropDown->InsertItem(at, id, name, nullptr);
            return;
        }
    }
    m_dropDown->AddItem(id, name, nullptr);
}

void YVMVoteViewToolbarImpl::_RemoveChooseItem()
{
    // The flag makes this and _RestoreChooseItem harmless to repeat: the placeholder is neither
    // removed nor inserted twice. Both expect a drop-down, which their callers have tested.
    if (m_bPlaceholderRemoved || m_nPlaceholder == YWS_ID_NONE)
        return;
    m_dropDown->RemoveItem(m_nPlaceholder);
    m_bPlaceholderRemoved = true;
}

void YVMVoteViewToolbarImpl::_RestoreChooseItem()
{
    if (!m_bPlaceholderRemoved)
        return;
    m_dropDown->InsertItem(0, m_nPlaceholder, ToolbarText(L"STR_CHOOSE_CLASS"), nullptr);
    m_bPlaceholderRemoved = false;
}

void YVMVoteViewToolbarImpl::_RemoveAllClasses()
{
    // Starts from the beginning on each pass, because removing an item erases it from the map and
    // would invalidate an iterator.
    while (!m_classItems.empty())
    {
        YVMClass* first = m_classItems.begin()->first;
        _RemoveClassItem(first);
        // Without a drop-down nothing was listed; never loop on it.
        if (m_classItems.count(first) != 0)
            m_classItems.erase(first);
    }
}

void YVMVoteViewToolbarImpl::OnClassChanged(YVMClass*)
{
    YDKPtr<YVMClass> current = ModelActiveClass();
    // The mark of a deleted class falls as soon as another class, or none, is active. If the model
    // still reports the deleted class, the mark stays and new activities remain blocked.
    if (current.IsNull() || current->GetID() != m_nDeletedActive)
        m_nDeletedActive = -1;
    if (!m_dropDown.IsNull())
    {
        YDKPtr<YVMClass> active = ModelActiveClass();
        if (active.IsNull())
        {
            _RestoreChooseItem();
            m_dropDown->SetSelection(m_nPlaceholder);
        }
        else if (_ItemOf(active) != YWS_ID_NONE)
        {
            // The class is selected before the placeholder is removed, so the item taken out is
            // not the selected one. An active class that is not listed leaves the list as it was.
            m_dropDown->SetSelection(_ItemOf(active));
            _RemoveChooseItem();
        }
    }
    Update();
}

bool YVMVoteViewToolbarImpl::_Ask(const wchar_t* question)
{
    return YDKMessageBox(m_pWindow, ToolbarText(question), ToolbarText(L"STR_VOTE_VIEW_TOOLBAR"), kYesNo) == kYes;
}

void YVMVoteViewToolbarImpl::OnWindowListSelectionChanged(YWSWindow* sender)
{
    if (m_dropDown.IsNull() || sender != m_dropDown.Get())
        return;
    const uint16_t chosen = m_dropDown->GetSelection();
    // The placeholder is not a class to switch to. Update puts the selection back on the active
    // class if there is one that has not been deleted.
    if (chosen == YWS_ID_NONE || chosen == m_nPlaceholder)
    {
        Update();
        return;
    }
    YDKPtr<YVMClass> active = ModelActiveClass();
    // Leaving the active class needs a yes; otherwise the old item is selected again and the model
    // is not touched. Without an active class there is nothing to confirm.
    if (!active.IsNull() && chosen != _ItemOf(active) && !_Ask(L"STR_CONFIRM_END_CLASS"))
    {
        m_dropDown->SetSelection(_ItemOf(active));
        return;
    }
    YDKPtr<YVMSession> session;
    if (m_pManager->GetSession(&session) && !session.IsNull())
    {
        YDKPtr<YVMClass> sessionClass;
        session->GetClass(&sessionClass);
        // A session can belong to a class other than the active one, so it is asked about on its
        // own. If the session has no listed class, this is YWS_ID_NONE, which differs from the
        // choice, and the question is asked.
        const uint16_t sessionItem = _ItemOf(sessionClass);
        if (chosen != sessionItem && !_Ask(L"STR_CONFIRM_STOP_ACTIVITY"))
        {
            m_dropDown->SetSelection(sessionItem);
            return;
        }
    }
    // Reads the selection as it stands after the questions, not the value from before them. An
    // item without a class makes the active class null.
    const auto found = m_itemClasses.find(m_dropDown->GetSelection());
    if (!g_oVoteManager.IsNull())
        g_oVoteManager->SetActiveClass(found != m_itemClasses.end() ? found->second.Get() : nullptr);
    Update();
}

// ---- the elapsed time and the count

void YVMVoteViewToolbarImpl::OnEvent(YOSEvent* event)
{
    // Posted calls and queued events end in the event manager.
    if (event != nullptr && m_pEventManager != nullptr && m_pEventManager->DispatchEvent(event))
        return;
    // Must come after the event manager has had its turn, since the posted calls, such as
    // _SelfPacedFinished, are run there. Events that are neither go to the base class.
    if (event != nullptr && YOSEventTypeNumber(event->GetCode()) == 0 && YOSEventCode(event->GetCode()) == kTickCode)
    {
        _AddElapsedSeconds(1);
        return;
    }
    YDKWindow<YWSWindow>::OnEvent(event);
}

void YVMVoteViewToolbarImpl::_StartElapsedTime()
{
    // Each poll counts from zero. The self-paced window has a clock of its own, which is started
    // together with this one.
    m_nElapsed = 0;
    if (!m_tickTimer.IsNull())
        m_tickTimer->Start();
    if (!m_timer.IsNull())
        m_timer->Invalidate(0, nullptr);
    if (m_selfPaced != nullptr)
        m_selfPaced->StartTimer();
}

void YVMVoteViewToolbarImpl::_StopElapsedTime()
{
    m_nElapsed = 0;
    // The early return makes the call cheap for Update, which comes here on each refresh while
    // idle. The repaint and the stop of the self-paced clock happen only when the timer was really
    // running.
    if (m_tickTimer.IsNull() || !m_tickTimer->IsRunning())
        return;
    m_tickTimer->Stop();
    if (!m_timer.IsNull())
        m_timer->Invalidate(0, nullptr);
    if (m_selfPaced != nullptr)
        m_selfPaced->StopTimer();
}

void YVMVoteViewToolbarImpl::_AddElapsedSeconds(uint32_t seconds)
{
    // The time stops at the maximum instead of starting over, so the four digits of ElapsedText
    // stay enough.
    m_nElapsed = std::min<uint32_t>(m_nElapsed + seconds, YVM_TOOLBAR_MAX_SECONDS);
    if (!m_timer.IsNull())
        m_timer->Invalidate(0, nullptr);
}

std::wstring YVMVoteViewToolbarImpl::ElapsedText(uint32_t seconds)
{
    const uint32_t s = std::min(seconds, YVM_TOOLBAR_MAX_SECONDS);
    // For 754 seconds the digits are 754 / 600 = 1, (754 / 60) % 10 = 2, 34 / 10 = 3 and 34 % 10 =
    // 4, which gives 12:34. The first digit is not reduced, so it relies on the cap above.
    const wchar_t text[] = {wchar_t(L'0' + s / 600), wchar_t(L'0' + (s / 60) % 10), L':',
                            wchar_t(L'0' + (s % 60) / 10), wchar_t(L'0' + (s % 60) % 10), 0};
    return text;
}

std::wstring YVMVoteViewToolbarImpl::CountText(uint32_t count)
{
    // Two digits: more than 99 answers show 99.
    const uint32_t n = std::min<uint32_t>(count, 99);
    const wchar_t text[] = {wchar_t(L'0' + n / 10), wchar_t(L'0' + n % 10), 0};
    return text;
}

void YVMVoteViewToolbarImpl::_DrawDigit(YGSGraphics* graphics, uint32_t glyph, float x, float y)
{
    if (m_numbers.IsNull())
        return;
    // The glyphs lie below each other in one image, 16 apart: 1 to 9 first, then 0 at 144 and the
    // colon, glyph 11, at 160. Glyph 7 is cut from 96 to 112. Other numbers draw nothing.
    if (glyph >= 1 && glyph <= 9)
        graphics->DrawImagePart(m_numbers, 0, float((glyph - 1) * 16), 9, float(glyph * 16), x, y);
    else if (glyph == 0)
        graphics->DrawImagePart(m_numbers, 0, 144, 9, 161, x, y);
    else if (glyph == 11)
        graphics->DrawImagePart(m_numbers, 0, 160, 9, 177, x, y);
}

void YVMVoteViewToolbarImpl::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t left, int32_t top,
                                          int32_t right, int32_t bottom)
{
    if (graphics == nullptr)
        return;
    const YGSCOLOR background = g_oWindowSystem->GetSystemColor(YWS_COLOR_PANEL);
    if (sender == m_pWindow || sender == m_host.Get())
    {
        graphics->FillRectangle(float(left), float(top), float(right), float(bottom), background);
        return;
    }
    // The listener is also attached to the drop-down and the parent's top-level, whose drawing
    // must be left alone.
    if (sender != m_timer.Get() && sender != m_responses.Get())
        return;
    float w = 0, h = 0;
    sender->GetClientSize(&w, &h);
    graphics->FillRectangle(0, 0, w, h, background);
    // Centres glyphs 16 high: a control with a client height of 24 draws them at 4.
    const float y = (h - 16) * 0.5f;
    if (sender == m_timer.Get())
    {
        const std::wstring text = ElapsedText(m_nElapsed);
        // One place for each character of the elapsed time; the third, at 23, is the colon. The
        // loop of 5 matches the length of ElapsedText.
        const float xs[] = {4, 14, 23, 32, 42};
        for (size_t n = 0; n < 5; ++n)
            _DrawDigit(graphics, text[n] == L':' ? 11 : uint32_t(text[n] - L'0'), xs[n], y);
        return;
    }
    const std::wstring count = CountText(m_nResponses);
    _DrawDigit(graphics, uint32_t(count[0] - L'0'), 4, y);
    _DrawDigit(graphics, uint32_t(count[1] - L'0'), 15, y);
}

void YVMVoteViewToolbarImpl::OnWindowMouseDown(YWSWindow* sender, uint8_t, float, float, int32_t, int32_t, int32_t,
                                               int32_t, uint32_t)
{
    // A click on the bare strip only takes the focus, while one on the answer count opens the list
    // of students still to answer. Press uses this same way in for WINDOW_RESPONSES.
    if (sender == m_pWindow)
        m_pWindow->SetFocus();
    else if (sender == m_responses.Get())
        _ShowResponses();
}
