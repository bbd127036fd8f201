// The vote toolbar: the strip through which the teacher runs votes from a
// host window (the notebook's vote pane, the quick vote program). It keeps
// its buttons in step with its vote view manager's activity and with the
// vote model's classes. GTK thread only; counted like an interface.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YVMVoteViewStudentWindows.h"
#include "YVMVoteViewToolbarDetails.h"
#include "yvm/YVMVoteView.h"

class YDKEventManager;
class YGSBitmapImage;
class YOSTimerEventSource;
class YVMClass;
class YVMVoteViewManagerImpl;
class YVMVoteViewSelfPacedWindow;

// Creation flags (a host passes 25 or 35).
constexpr uint32_t YVM_TOOLBAR_OWN_DROP_DOWN = 0x01;
constexpr uint32_t YVM_TOOLBAR_ASK_POLLING = 0x02;
constexpr uint32_t YVM_TOOLBAR_SELF_PACED = 0x08;
constexpr uint32_t YVM_TOOLBAR_PRINT_TEST = 0x10;
constexpr uint32_t YVM_TOOLBAR_SETTINGS = 0x20;

// The elapsed time stops there (99:59).
constexpr uint32_t YVM_TOOLBAR_MAX_SECONDS = 5999;

class YVMVoteViewToolbarImpl final : public YVMVoteViewToolbar,
                                     public YVMVoteViewToolbarDetails,
                                     public YDKWindow<YWSWindow>,
                                     public YVMVoteViewManagerCallback,
                                     public YVMVoteViewStudentCallback
{
public:
    // Null when the strip cannot be made; else the one reference.
    static YVMVoteViewToolbarImpl* Create(uint32_t flags, YWSWindow* hostDropDown, YVMVoteViewManager* manager,
                                          YWSWindow* parent);

    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    // The plain child holding the strip, sized to it.
    YOSBOOL GetWindow(YWSWindow** out) override;
    void Refresh() override { Update(); }
    void Update();

    // The manager's news.
    void OnActivityOwnerChanged() override { Update(); }
    void OnVoteDeviceConnectionChanged(YOSInterface*) override { Update(); }
    void OnClassCreated(YVMClass* classObject) override;
    void OnClassDeleted(YVMClass* classObject) override;
    void OnClassRenamed(YVMClass* classObject) override;
    void OnClassChanged(YVMClass* classObject) override;
    void OnSessionChanged() override { Update(); }
    void OnStudentFlagsChanged() override;
    void OnStudentResponded(YVMStudent* student) override;
    void OnResponseCountChanged(uint32_t count) override;
    void OnStudentAdded(YVMStudent* student, YVMClass* classObject) override;
    void OnStudentRemoved(YVMStudent* student, YVMClass* classObject) override;
    void OnAssessmentStarting() override;
    void OnAssessmentStarted() override;
    void OnAssessmentStopping() override { Update(); }
    void OnAssessmentStopped() override;

    // A click in a student window: in the raised questions, the student's
    // flag goes in every process.
    void OnStudentClicked(YWSWindow* window, uint32_t studentId) override;

    // The window's events.
    void OnEvent(YOSEvent* event) override;
    void OnWindowMouseDown(YWSWindow* sender, uint8_t, float, float, int32_t, int32_t, int32_t, int32_t,
                           uint32_t) override;
    void OnWindowListSelectionChanged(YWSWindow* sender) override;
    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;

    // What the strip shows (YVMVoteViewToolbarDetails).
    uint32_t GetElapsedSeconds() override { return m_nElapsed; }
    uint32_t GetResponseCount() override { return m_nResponses; }
    YOSBOOL IsTimerRunning() override;
    void Tick(uint32_t seconds) override { _AddElapsedSeconds(seconds); }
    YWSWindow* GetPart(uint32_t which) override;
    uint16_t GetItem(const wchar_t* name) override { return ItemId(name); }
    uint16_t GetPlaceholder() override { return m_nPlaceholder; }
    void Press(const wchar_t* name) override;
    YOSInterface* GetOpenWindow(uint32_t which) override;
    uint32_t GetLastDialogResult() override { return m_nLastDialogResult; }
    // "00:07" and "03" as the digit strip draws them.
    static std::wstring ElapsedText(uint32_t seconds);
    static std::wstring CountText(uint32_t count);
    uint16_t ItemId(const wchar_t* name) const;

private:
    YVMVoteViewToolbarImpl(uint32_t flags, YWSWindow* hostDropDown, YVMVoteViewManager* manager, YWSWindow* parent);
    ~YVMVoteViewToolbarImpl() override;
    bool _Build();
    YDKPtr<YWSWindow> _CreateBar(const wchar_t* name, YWSWindow* host);
    void _LayOut();
    void _ToggleActivity(bool selfPaced, int32_t questionType, uint32_t answerCount);
    void _ShowResultsWindow(bool session);
    void _ShowResponses();
    void _ShowStudentQuestions();
    void _SyncStudentQuestions();
    uint32_t _RunStudentWindow(YDKPtr<YVMVoteViewStudentWindow>& window);
    void _OpenSelfPaced();
    void _ReleaseSelfPaced();
    static uint32_t _SelfPacedFinished(void* toolbar);
    void _InsertClassItem(uint16_t id, const wchar_t* name);
    void _RemoveChooseItem();
    void _RestoreChooseItem();
    void _RemoveClassItem(YVMClass* classObject);
    void _RemoveAllClasses();
    void _Launch(const wchar_t* application, const wchar_t* words);
    void _AddElapsedSeconds(uint32_t seconds);
    void _StartElapsedTime();
    void _StopElapsedTime();
    void _DrawDigit(YGSGraphics* graphics, uint32_t glyph, float x, float y);
    uint16_t _ItemOf(YVMClass* classObject) const;
    bool _Ask(const wchar_t* question);

    int32_t m_nRefCount = 1;
    uint32_t m_nFlags;
    YWSWindow* m_pParent;
    YVMVoteViewManager* m_pManager;
    YVMVoteViewManagerImpl* m_pImpl;
    bool m_bRegistered = false;
    bool m_bListening = false;
    YDKPtr<YWSWindow> m_hostDropDown;
    // The plain child the strip lies in: what hosts dock.
    YDKPtr<YWSWindow> m_host;
    YDKPtr<YWSWindow> m_dropDown, m_pollingHost, m_timer, m_responses, m_questionsHost;
    YDKPtr<YWSWindow> m_pollingBar, m_questionsBar, m_topLevel;
    std::map<std::wstring, uint16_t> m_ids;
    // The items each bar was given.
    std::map<const YWSWindow*, std::set<uint16_t>> m_barItems;
    uint16_t m_nPlaceholder = YWS_ID_NONE;
    // A class deleted while it was the model's active one (the model keeps it active).
    int32_t m_nDeletedActive = -1;
    bool m_bPlaceholderRemoved = false;
    uint32_t m_nElapsed = 0;
    uint32_t m_nResponses = 0;
    YDKPtr<YGSBitmapImage> m_numbers, m_startImage, m_stopImage;
    std::map<YVMClass*, uint16_t> m_classItems;
    std::map<uint16_t, YDKPtr<YVMClass>> m_itemClasses;
    YDKEventManager* m_pEventManager = nullptr;
    YDKPtr<YOSTimerEventSource> m_tickTimer;
    YDKPtr<YVMVoteViewStudentWindow> m_responsesWindow, m_questionsWindow;
    // Counted through its own Retain and Release.
    YVMVoteViewSelfPacedWindow* m_selfPaced = nullptr;
    uint32_t m_nLastDialogResult = 2;
};
