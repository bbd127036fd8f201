// The notebook's vote pane: a dock at the bottom of the main window holding
// the vote toolbar, and the link between the vote view manager and the
// question and result objects on the lesson's pages. It keeps which page's
// question is which, writes the state of a poll and its results into those
// objects' metadata, obeys the requests question objects write into their
// own, and shows itself while the lesson holds questions and a vote device
// is there.
//
// Threads: everything runs on the GTK thread. Document events cast on
// another thread are carried there through the kit's event manager; events
// of the GTK thread are handled at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YOMDocumentManager.h"
#include "yom/YOMObjectModel.h"
#include "yvm/YVMVoteView.h"

class YDKEventManager;
class YGSBitmapImage;
class YVMQuestion;
class YVMSession;
class YVMVoteViewFactory;

// The print-self-paced-test command, which the pane executes.
constexpr uint32_t YSA_COMMAND_PRINT_SELF_PACED_TEST = 0x40000009;

// The transform that fits the source rectangle (page units) into the target
// (pixels), centred across the longer side. False, and nothing set, for an
// empty or inverted source.
bool YSAFitTransform(const YOSRECT& source, const YOSRECT& target, double* scale, double* dx, double* dy);

class YSAVoteViewWindow final : public YVMVoteViewManagerCallback,
                                public YVMVoteViewManagerUICallback,
                                public YOMControl,
                                public YDKWindow<YWSWindow>
{
public:
    // Both retained. IsValid tells whether the dock and the vote view
    // manager could be made; a pane that is not valid does nothing.
    YSAVoteViewWindow(YOMDocumentManager* manager, YWSWindow* parent);
    ~YSAVoteViewWindow() override;
    YSAVoteViewWindow(const YSAVoteViewWindow&) = delete;
    YSAVoteViewWindow& operator=(const YSAVoteViewWindow&) = delete;

    bool IsValid() const { return m_pWindow != nullptr && !m_oManager.IsNull(); }
    int32_t Retain();
    int32_t Release();

    // For the main window: whether it may close (asks while a poll runs),
    // whether the lesson holds questions, and a new state of the print
    // command.
    bool CanClose();
    bool HasQuestions() const { return !m_questionByPage.empty(); }
    void UpdateCommandState();

    YWSWindow* GetWindow() const { return m_pWindow; }
    YVMVoteViewManager* GetManager() const { return m_oManager.Get(); }
    YVMVoteViewToolbar* GetToolbar() const { return m_oToolbar.Get(); }
    // The page of a question number, 0 when none.
    uint32_t GetPageOfNumber(uint32_t number) const;

    // YVMVoteViewManagerCallback
    void OnVoteDeviceConnectionChanged(YOSInterface* device) override;
    void OnSessionChanged() override;
    void OnAssessmentStarting() override {}
    void OnAssessmentStarted() override;
    void OnAssessmentStopping() override {}
    void OnAssessmentStopped() override;

    // YVMVoteViewManagerUICallback
    void StartPolling(YOSBOOL selfPaced, uint32_t first, uint32_t second) override;
    void OnPollingStopped() override {}
    YOSBOOL HasQuestions(YOSBOOL wholeDocument) override;
    YOSBOOL GetQuestions(YOSList** out) override;
    YOSBOOL GetQuestionImage(uint32_t number, YGSBitmapImage** image) override;
    void OnVoteSettingsChanged() override;

    // YOMControl
    void OnCommandStates(const YOM_COMMAND_STATE*, uint32_t) override {}
    YOSBOOL ExecuteCommand(uint32_t code) override;
    void OnLoadBegin() override {}
    void OnLoadEnd() override {}
    void OnLoadProgress(uint32_t, uint32_t, uint32_t) override {}
    void OnSaveBegin() override {}
    void OnSaveEnd() override {}
    void OnSaveProgress(uint32_t, uint32_t, uint32_t) override {}
    void OnConvertBegin() override {}
    void OnConvertEnd() override {}
    void OnConvertProgress(uint32_t) override {}
    void OnDeviceConnected(YCSDevice*) override {}
    void OnDeviceDisconnected() override {}
    void OnDeviceConnection(YCSDevice*) override {}
    void OnDocumentChanged(YOMDocument* document) override;
    void UpdateTitle(YOSBOOL) override {}
    void UpdatePageNumber(int32_t, uint32_t) override {}
    YOSBOOL OnOpenRequest(const wchar_t*, uint32_t, YOSBOOL, uint32_t*) override { return 0; }
    void OnClosing() override {}

    // The window's and the document's events.
    void OnEvent(YOSEvent* event) override;
    void OnWindowSize(YWSWindow* window) override;

    // A picture of the page, 480 x 360; false for a page without an area.
    static bool RenderPageImage(YOMObject* page, YGSBitmapImage** out);

private:
    // A document event kept for the GTK thread.
    struct Posted
    {
        uint32_t group;
        uint32_t code;
        YDKPtr<YOMObject> object;
        std::wstring key;
    };

    void _Handle(uint32_t group, uint32_t code, YOMObject* object, const wchar_t* key);
    static uint32_t _RunPosted(void* pane);
    void _Dispatch(YOMObject* object, bool added, bool top);
    void _OnObjectAdded(YOMObject* object);
    void _OnObjectRemoved(YOMObject* object);
    void _OnCurrentPageChanged(YOMObject* page);
    void _OnObjectPropertyChanged(YOMObject* object, const wchar_t* key);
    void _Unregister(uint32_t id);
    void _RenumberQuestions();
    void _UpdateQuestionMode();
    void _UpdateDeviceConnected();
    void _UpdateRainbow();
    void _UpdateVisibility();
    void _UpdateQuestionResults();
    void _UpdateSessionResults();
    void _RefreshToolbar();
    // Makes the toolbar and puts it in the dock, once; whether there is one.
    bool _EnsureToolbar();
    void _FitToolbarDock();
    // The question object of the current page, or null.
    YDKPtr<YOMObject> _CurrentQuestion();
    uint32_t _CurrentPageId();
    YDKPtr<YOMObject> _FindPage(uint32_t id);
    bool _CreateAssessmentQuestion(YOMObject* page, YVMSession* session, YOMObject* question, YVMQuestion** out);
    void _CollectAllQuestions(YVMSession* session);
    bool _Ask(const wchar_t* text);

    std::atomic<int32_t> m_nRefCount{1};
    std::thread::id m_gtkThread;
    YDKPtr<YOMDocumentManager> m_oManagerOfDocuments;
    YDKPtr<YVMVoteViewManager> m_oManager;
    YDKPtr<YVMVoteViewToolbar> m_oToolbar;
    // Kept until the toolbar is made.
    YDKPtr<YVMVoteViewFactory> m_oFactory;
    YDKPtr<YWSWindow> m_oToolbarWindow;
    YDKEventManager* m_pEventManager = nullptr;
    YDKPtr<YOMDocument> m_oDocument;
    uint32_t m_nDocumentType = 0;
    uint32_t m_nQuietType = 0;
    bool m_bControlAdded = false;
    // The toolbar's strip, as made.
    float m_fStripHeight = 0;

    // Objects by their ids, pages by theirs; a registered object is held
    // until it is taken out.
    std::map<uint32_t, YDKPtr<YOMObject>> m_questionByPage;
    std::map<uint32_t, uint32_t> m_pageByQuestion;
    std::map<uint32_t, uint32_t> m_pageByNumber;
    std::map<uint32_t, YDKPtr<YOMObject>> m_questionResults;
    std::map<uint32_t, YDKPtr<YOMObject>> m_sessionResults;
    std::map<uint32_t, YDKPtr<YVMQuestion>> m_asked;
    std::vector<YDKPtr<YVMQuestion>> m_pollList;
    bool m_bChangingMode = false;

    std::mutex m_postedLock;
    std::vector<Posted> m_posted;
};
