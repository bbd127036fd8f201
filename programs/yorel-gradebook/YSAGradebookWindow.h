// The gradebook's main window: menu bar, the toolbar strip with the class,
// date and session drop-downs, the information dock, the status bar and the
// grid. It lists the vote model's classes in the class drop-down and hears
// the model's events through its event manager. One per process, on the
// GTK thread; reference counted (the count starts at 1).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <thread>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "YDKEventManager.h"
#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YSAGridCallback.h"
#include "YVMManager.h"

class YGSBitmapImage;
class YOSList;
class YSAActivityWatch;
class YSAGridWindow;
class YSAPanelSet;
class YVMSerializer;
class YWSFileDialog;
struct YVM_PROGRESS_RECORD;
struct YSA_REPORT_INFO;

// The gradebook's own clipboard format: a copied student's row id, a signed
// 32-bit value in the machine's byte order. The same in every process.
YOS_DEFINE_GUID(YSA_GRADEBOOK_CLIPBOARD_FORMAT, 0x6E1D4B27, 0x93A0, 0x4C5E, 0x8F, 0x12, 0x5B, 0xC4, 0x7A, 0x09,
                0xE3, 0x61);

// The information panel the grid's selection asks for.
enum class YSAPanelKind
{
    None,
    Class,
    Date,
    Session,
    Question,
    Student,
    StudentResponse,
    Attendance,
};

struct YSA_PANEL_REQUEST
{
    YSAPanelKind kind = YSAPanelKind::None;
    YDKPtr<YVMClass> owner;
    YOS_SYSTEM_TIME date{};
    YDKPtr<YVMSession> session;
    YDKPtr<YVMQuestion> question;
    YDKPtr<YVMStudent> student;
    // The student's grid row (Student panels), else -1.
    int32_t row = -1;
    // The question column's header (response panels).
    std::wstring columnTitle;
};

// Where the panels plug in; until then a request only hides nothing and
// shows nothing.
using YSAPanelHook = std::function<void(const YSA_PANEL_REQUEST&)>;
// The response editor of a question and/or a student (either may be null).
using YSAResponseEditorHook = std::function<void(YVMQuestion*, YVMStudent*)>;

// The vote model's service while the main window lives.
extern YDKPtr<YVMManager> g_oVoteManager;

// A child of the toolbar strip as its layout sees it.
struct YSA_STRIP_CHILD
{
    float x = 0, y = 0, width = 0, height = 0;
};

// A view described by ids, as the back and next history keep it.
struct YSA_GRADEBOOK_VIEW_DATA
{
    int32_t classId = -1;
    YOS_SYSTEM_TIME date{};
    int32_t sessionId = -1;
    int32_t selectedRowObject = -1;
    int32_t selectedColumnObject = -1;
    YOS_SYSTEM_TIME selectedColumnDate{};
    int16_t selectedColumnId = -1;
    int16_t sortColumnId = -1;
    uint8_t sortDescending = 0;
    int32_t sortColumnObject = -1;
    YOS_SYSTEM_TIME sortColumnDate{};
};

// The class's session and the session's question of that id; false when none.
bool FindSessionById(YVMClass* owner, int32_t id, YDKPtr<YVMSession>& session);
bool FindQuestionById(YVMSession* session, int32_t id, YDKPtr<YVMQuestion>& question);

// A date item of the date drop-down: one calendar day of the current class
// with its sessions, in the order they were added.
struct YSA_DATE_ITEM
{
    YOS_SYSTEM_TIME date{};
    std::vector<YDKPtr<YVMSession>> sessions;
};

// A date's text by the order value of "STR_DATE_ORDER_FORMAT" ("MDY",
// "DMY" or "YMD"); empty for any other order.
std::wstring YSAFormatDate(const std::wstring& order, const YOS_SYSTEM_TIME& date);

// Places the strip's children from x = 4, 4 apart, centred on the tallest
// from y = 1; the strip's outer size for its border (outer minus client).
void YSALayStripChildren(std::vector<YSA_STRIP_CHILD>& children, float borderWidth, float borderHeight,
                         float* width, float* height);

// The import worker's call on the GTK thread (through the event manager's
// PostCall): the class list filled again; 1.
int32_t YSAFinalizeImportClasses(void* window);

// One row of the export kind chooser: the serializers of one kind of export
// (a CSV and a text one share a row), in the registry's order.
struct YSA_EXPORT_KIND
{
    std::wstring name;
    std::wstring description;
    std::vector<YDKPtr<YVMSerializer>> serializers;
};

class YSAGradebookWindow final : public YSAGridCallback, public YDKWindow<YWSWindow>
{
public:
    // The object kinds of the three export commands.
    static constexpr uint32_t kExportClass = 16;
    static constexpr uint32_t kExportStudents = 32;
    static constexpr uint32_t kExportSession = 64;

    YSAGradebookWindow();
    YSAGradebookWindow(const YSAGradebookWindow&) = delete;
    YSAGradebookWindow& operator=(const YSAGradebookWindow&) = delete;

    int32_t Retain();
    int32_t Release();

    bool IsValid() const { return m_pWindow != nullptr; }
    YWSWindow* GetMainWindow() const { return m_pWindow; }
    YWSWindow* GetMenuBar() const { return m_oMenu.Get(); }
    YWSWindow* GetToolbarStrip() const { return m_oToolbarLayout.Get(); }
    YWSWindow* GetToolbarDock() const { return m_oToolbarDock.Get(); }
    YWSWindow* GetInfoDock() const { return m_oInfoDock.Get(); }
    YWSWindow* GetStatusBar() const { return m_oStatusBar.Get(); }
    YWSWindow* GetClassDropDown() const { return m_oClassDropDown.Get(); }
    YWSWindow* GetNavigationToolbar() const { return m_oNavigationToolbar.Get(); }
    YWSWindow* GetEditToolbar() const { return m_oEditToolbar.Get(); }
    YSAGridWindow* GetGridWindow() const { return m_pGridWindow; }
    // The information panels in the panel container; null without one.
    YSAPanelSet* GetPanels() const { return m_pPanels; }
    uint16_t GetChooseClassItem() const { return m_nChooseClassItem; }
    const std::map<uint16_t, uint32_t>& GetCommandMap() const { return m_commandMap; }
    // The current class; in the class list the class of the focused row, else
    // of the first selected row. Not retained.
    YVMClass* GetCurrentClass() const;
    bool IsClassListEnabled() const { return m_bClassListEnabled; }
    const std::wstring& GetLastPath() const { return m_sLastPath; }
    // The attendance texts of the program's string table.
    const std::map<uint32_t, std::wstring>& GetAttendanceTexts() const { return m_attendanceTextByCode; }

    // A gradebook archive (empty: asked for in an open dialog) imported on
    // the event manager's processing thread while the window is disabled.
    // A named archive that comes while another import runs (a later launch)
    // waits and is imported after it.
    void ImportClasses(const wchar_t* path);
    size_t GetWaitingImportCount() const { return m_waitingImports.size(); }
    // A student list asked for and read into the selected class.
    void ImportStudents();
    // Fills the dialog with the file types of the serializers of those
    // object types having every capability bit and runs it; false when none
    // qualifies or the user cancels. The type is the serializer of the
    // chosen file's extension (the first listed when two share it).
    bool ChooseImportFile(YWSFileDialog* dialog, int32_t capabilities, const std::vector<int32_t>& objectTypes,
                          std::wstring* path, std::wstring* type);
    bool GetSerializerByType(const wchar_t* type, YDKPtr<YVMSerializer>& out);
    // The export command of that object kind, from the kind chooser to the
    // serializer's result.
    void Export(uint32_t objectKind);
    // The rows the kind chooser offers for the object kind and the selection.
    std::vector<YSA_EXPORT_KIND> CollectExportKinds(uint32_t objectKind);
    // One filter per serializer; after OK the serializer of the filter shown
    // and the folder and name as chosen (no extension added); false on cancel.
    bool ChooseExportFile(YWSFileDialog* dialog, const std::vector<YDKPtr<YVMSerializer>>& serializers,
                          YDKPtr<YVMSerializer>& out, std::wstring* path);
    // The selection's objects of the serializer's object type written to the
    // path: the serializer's result, -1 when there was nothing to export.
    int32_t ExportTo(YVMSerializer* serializer, const std::wstring& path);
    static bool ClassHasSessions(YVMClass* owner);
    // Tests: the kind chooser answered (the chosen row's name, empty to
    // cancel) and the save dialog made instead of the window system's.
    void SetExportDialogHooks(std::function<std::wstring(const std::vector<YSA_EXPORT_KIND>&)> kinds,
                              std::function<YDKPtr<YWSFileDialog>()> save)
    {
        m_exportKindHook = std::move(kinds);
        m_saveDialogHook = std::move(save);
    }
    // The report command of that object kind (kExportClass, kExportStudents):
    // the report written and shown, its path; empty when none was.
    std::wstring GenerateReport(uint32_t objectKind);
    // The report kinds the command offers for the selection.
    uint32_t ReportMask(uint32_t objectKind);
    // True with the serializer when exactly one has that object type.
    static bool FindReportSerializer(int32_t capabilities, int32_t objectType, YDKPtr<YVMSerializer>& out);
    // Tests: the report chosen by index among those offered (-1 cancels),
    // and the written report handed over instead of to the desktop.
    void SetReportHooks(std::function<int(const std::vector<YSA_REPORT_INFO>&)> chooser,
                        std::function<void(const std::wstring&)> open)
    {
        m_reportChooserHook = std::move(chooser);
        m_openDocumentHook = std::move(open);
    }
    // Tests: the open dialog of the imports made instead of the window system's.
    void SetOpenDialogHook(std::function<YDKPtr<YWSFileDialog>()> open) { m_openDialogHook = std::move(open); }
    // The body of the archive import (any thread); true on result 0.
    bool RunClassImport(const std::wstring& path, const std::wstring& type);
    // Both reach the window system on the GTK thread from any thread: the
    // progress without waiting, the message box waited for.
    void ShowProgress(const YVM_PROGRESS_RECORD& progress);
    void ShowSerializerError(bool isExport, int32_t result);
    // After an import that went through: how many of its texts the vote
    // model cut to what it keeps, told once in a message box.
    void ShowShortenedTexts();
    // The caption of an export or import with the message, in a box over
    // the main window (waited for).
    void ShowTransferMessage(bool isExport, const std::wstring& message);
    // On the GTK thread: the status bar's text part.
    void SetStatusText(const std::wstring& text);
    // Tests: every status text set, and message boxes answered instead of shown.
    void SetStatusTextHook(std::function<void(const std::wstring&)> hook) { m_statusHook = std::move(hook); }
    void SetMessageBoxHook(std::function<void(const std::wstring&, const std::wstring&)> hook)
    {
        m_messageBoxHook = std::move(hook);
    }
    // Tests: the question whether to replace a file answered (true: yes).
    void SetQuestionHook(std::function<bool(const std::wstring&)> hook) { m_questionHook = std::move(hook); }
    YDKEventManager* GetEventManager() const { return m_pEventManager; }
    int32_t GetProgressKind() const { return m_nProgressKind; }
    // Tests: the operation a progress text is for, as a serializer call sets it.
    void SetProgressKind(int32_t kind) { m_nProgressKind = kind; }
    // The window system's Close on the main window.
    void Close();
    // The help topic of the gradebook, and the suite's about window (both
    // nothing without their services).
    void ShowHelpTopics();
    void ShowAbout();

    // The class drop-down.
    void FillClassList();
    void AddClassToList(YVMClass* owner);
    void RemoveClassFromList(YVMClass* owner);
    // Takes the members off the class (deleting those in no other class),
    // then the class off the list and out of the model.
    void DeleteClass(YVMClass* owner);
    // Removes the membership; a student left in no class is deleted.
    void RemoveStudentFromClass(YVMStudent* student, YVMClass* owner);
    // The listed classes' names in drop-down order (the placeholder left out).
    std::vector<std::wstring> ListedClassNames();

    // The current view's objects and its grid columns' model objects, as
    // the views set them.
    void SetCurrentView(YVMClass* owner, const YOS_SYSTEM_TIME* date, YVMSession* session);
    void SetDateColumn(uint16_t column, const YOS_SYSTEM_TIME& date);
    void SetSessionColumn(uint16_t column, YVMSession* session);
    void SetQuestionColumn(uint16_t column, YVMQuestion* question);

    // The views. The level follows from the current objects: 1 no class,
    // 2 a class, 3 a class and a date, 4 with a session as well.
    int32_t GetViewLevel() const;
    void SelectView(YVMClass* owner, const YOS_SYSTEM_TIME* date, YVMSession* session, bool recordHistory,
                    bool datesLoaded);
    void UpdateView(bool rebuildStudentRows);
    YWSWindow* GetDateDropDown() const { return m_oDateDropDown.Get(); }
    YWSWindow* GetSessionDropDown() const { return m_oSessionDropDown.Get(); }
    const YOS_SYSTEM_TIME& GetCurrentDate() const { return m_oDate; }
    YVMSession* GetCurrentSession() const { return m_oSession.Get(); }
    uint16_t GetColumnId(uint32_t index) const { return index < 7 ? m_columns[index] : YWS_ID_NONE; }
    // The date drop-down: a session's day or a bare date, kept in date order.
    void AddSessionDate(YVMSession* session, const YOS_SYSTEM_TIME* date);
    void LoadClassDates(YVMClass* owner);
    void RemoveAllDateItems();
    const YSA_DATE_ITEM* FindDateItem(const YOS_SYSTEM_TIME& date, uint16_t* id = nullptr) const;
    // The session drop-down: the sessions of a date by name.
    void AddSessionItem(YVMSession* session);
    void LoadDateSessions(const YOS_SYSTEM_TIME& date);
    void RemoveAllSessionItems();
    // The grid's rows and columns of each view.
    void BuildClassListView();
    void AddClassRow(YVMClass* owner);
    void RemoveAllClassRows();
    void BuildStudentRows();
    // The class's students without a handset number get the lowest free
    // ones in one transaction of the vote model, unless an activity runs.
    void CompleteHandsets(YVMClass* owner);
    // Whether the vote settings name an activity owner: this process's own
    // copy with the vote view, else the answer of the settings' owner
    // process; tests answer it through the hook.
    bool ActivityRuns();
    void SetActivityHook(std::function<bool()> hook) { m_activityHook = std::move(hook); }
    void AddStudentRow(YVMStudent* student);
    void RemoveAllStudentRows();
    void AddClassAverageColumn(YVMClass* owner);
    void AddDateColumn(const YSA_DATE_ITEM& item);
    void AddAttendanceColumn(const YOS_SYSTEM_TIME& day);
    void AddDateAverageColumn(const YSA_DATE_ITEM& item);
    void AddSessionColumn(YVMSession* session);
    void AddSessionAverageColumn(YVMSession* session);
    void AddQuestionColumn(YVMQuestion* question, const std::wstring& title);
    // One cell or one summary of the shown view, rewritten from the model;
    // nothing when the view has no row or column for it.
    void UpdateStudentClassAverage(YVMStudent* student, YVMClass* owner);
    void UpdateClassAverageSummary(YVMClass* owner);
    void UpdateDateScoreCell(YVMStudent* student, const YSA_DATE_ITEM& item);
    void UpdateDateSummary(const YSA_DATE_ITEM& item);
    void UpdateAttendanceCell(YVMStudent* student, const YOS_SYSTEM_TIME& day);
    void UpdateStudentDateAverage(YVMStudent* student, const YSA_DATE_ITEM& item);
    void UpdateDateAverageSummary(const YSA_DATE_ITEM& item);
    void UpdateSessionScoreCell(YVMStudent* student, YVMSession* session);
    void UpdateSessionSummary(YVMSession* session);
    void UpdateStudentSessionAverage(YVMStudent* student, YVMSession* session);
    void UpdateSessionAverageSummary(YVMSession* session);
    void UpdateResponseCell(YVMStudent* student, YVMQuestion* question);
    void UpdateQuestionSummary(YVMQuestion* question);
    // Whole rows and columns of the shown view rewritten from the model, in
    // place: nothing when the view has no such row or column.
    void UpdateClassRow(YVMClass* owner);
    void FillClassAverageColumn(YVMClass* owner);
    void FillDateColumn(const YSA_DATE_ITEM& item);
    void FillDateAverageColumn(const YSA_DATE_ITEM& item);
    void FillSessionColumn(YVMSession* session);
    void UpdateSessionHeader(YVMSession* session);
    void FillSessionAverageColumn(YVMSession* session);
    void UpdateQuestionColumn(YVMQuestion* question);
    void RemoveQuestionColumn(YVMQuestion* question);
    // Every cell of the student's row in the shown view.
    void UpdateStudentRow(YVMStudent* student);
    // Every cell and total of the shown view, without building it again.
    void RefreshCells();
    // Whether a model change waits for the open cell editor to close.
    size_t GetHeldSessionChangeCount() const { return m_pendingSessionEvents.size(); }
    bool HasPendingChanges() const
    {
        return m_bCellsPending || m_bBuildPending || !m_pendingSessionEvents.empty();
    }
    // The summary row of the shown view.
    void RefreshTotals();
    uint16_t GetDateColumn(const YOS_SYSTEM_TIME& date) const;
    uint16_t GetSessionColumn(YVMSession* session) const;
    uint16_t GetQuestionColumn(YVMQuestion* question) const;
    // Tests: how often a view was built (UpdateView).
    uint32_t GetViewBuildCount() const { return m_nViewBuilds; }
    void FillResponseCell(YVMQuestion* question, YVMStudentResponse* response, uint16_t row, uint16_t column,
                          bool attended);
    static uint32_t GetResponseImage(YVMQuestion* question, YVMStudentResponse* response);
    // Present or tardy on the current date in the current class.
    bool StudentAttended(YVMStudent* student) const;
    void RemoveViewColumns();
    std::vector<std::wstring> BuildAttendanceChoices() const;
    // The grid row of a class or student; YWS_ID_NONE for none.
    uint16_t GetClassRow(YVMClass* owner) const;
    uint16_t GetStudentRow(YVMStudent* student) const;
    void OnWindowListSelectionChanged(YWSWindow* window) override;

    // The history's support: whether each side has a view, the buttons that
    // follow, a recorded view made live again, and the model key of a column.
    std::vector<YSA_GRADEBOOK_VIEW_DATA>& GetBackHistory() { return m_backHistory; }
    std::vector<YSA_GRADEBOOK_VIEW_DATA>& GetForwardHistory() { return m_forwardHistory; }
    bool HasBackHistory() const { return !m_backHistory.empty(); }
    bool HasForwardHistory() const { return !m_forwardHistory.empty(); }
    void UpdateHistoryButtons();
    bool ResolveViewData(const YSA_GRADEBOOK_VIEW_DATA& view, YDKPtr<YVMClass>& owner, YDKPtr<YVMSession>& session);
    bool GetColumnSortKey(uint16_t column, int32_t* objectId, YOS_SYSTEM_TIME* date);

    // The "Last Path" value of the user registry; an empty text removes it.
    void SaveLastPath(const std::wstring& path);

    // Navigation and history.
    YSA_GRADEBOOK_VIEW_DATA CaptureViewState();
    // The current view onto the back list (at most 100), the forward list emptied.
    void RecordHistory();
    void NavigateHistory(bool forward);
    void RestoreSortColumn(int16_t columnId, int32_t objectId, const YOS_SYSTEM_TIME& date, bool descending);
    void RefreshAfterImport();
    // What the import worker has the GTK thread run when it is done.
    int32_t FinalizeImportClasses();
    void ClearGridSelection();
    void EndCellEdit();

    // The panels: the hook the information panels plug into, and the last
    // request (kept for tests).
    void SetPanelHook(YSAPanelHook hook) { m_panelHook = std::move(hook); }
    void ShowPanel(const YSA_PANEL_REQUEST& request);
    const YSA_PANEL_REQUEST& GetLastPanelRequest() const { return m_lastPanel; }
    void SetResponseEditorHook(YSAResponseEditorHook hook) { m_responseEditorHook = std::move(hook); }
    void EditStudentResponses(YVMQuestion* question, YVMStudent* student);
    int16_t GetSelectedStudentRow() const { return m_nSelectedStudentRow; }

    // Selection queries: none (null) when nothing qualifies.
    YDKPtr<YVMClass> GetSelectedClass();
    YDKPtr<YVMStudent> GetSelectedStudent();
    bool GetSelectedDate(YOS_SYSTEM_TIME* date);
    YDKPtr<YVMSession> GetSelectedSession();
    YDKPtr<YVMQuestion> GetSelectedQuestion();
    bool HasSelectedColumns();
    bool HasSelectedStudentRows();
    std::vector<YDKPtr<YVMStudent>> GetSelectedClassStudents();
    bool HasCurrentClass() const { return GetCurrentClass() != nullptr; }
    // Every student of the class gets no attendance for the day.
    void ClearAttendance(YVMClass* owner, const YOS_SYSTEM_TIME& day);
    bool SelectedClassHasStudents();
    // Collections for exports and reports, appended in order.
    void CollectStudents(std::vector<YDKPtr<YVMStudent>>& list, bool wholeClass);
    void CollectClasses(std::vector<YDKPtr<YVMClass>>& list);
    void CollectSessions(std::vector<YDKPtr<YVMSession>>& list);
    void CollectColumnSessions(std::vector<YDKPtr<YVMSession>>& list);
    void CollectClassSessions(YVMClass* owner, std::vector<YDKPtr<YVMSession>>& list);

    // Command states of the menu and the edit toolbar.
    void UpdateAddCommands();
    void UpdateEditCommands();
    void UpdatePasteCommands();
    void UpdateFileCommands();
    void UpdateReportCommands();
    // Whether a menu item (by name) is enabled now.
    bool IsMenuItemEnabled(const wchar_t* name);
    bool IsToolbarItemEnabled(const wchar_t* name);

    // The clipboard: text in the cell's edit box, students between classes.
    std::wstring GetEditorSelection();
    bool HasEditorSelection() { return !GetEditorSelection().empty(); }
    bool CanCut() { return HasEditorSelection(); }
    bool CanCopy();
    bool CanPaste();
    bool CanDelete();
    bool CanPasteStudent();
    bool ClipboardHasText();
    YDKPtr<YVMStudent> GetClipboardStudent();
    void Cut();
    void Copy();
    void Paste();
    // Delete: the edit box's selected text while it is open, else what the
    // view has selected, after the typed confirmation.
    void DeleteSelection();
    // The add flows; each checks its own condition first.
    void AddClass();
    // The class's drop-down entry shows its current name.
    void RefreshClassItem(YVMClass* owner);
    // One command number's action.
    void RunCommand(uint32_t command);
    void AddStudent();
    void AddSession();
    // 1 when the teacher typed the delete word, else 2.
    uint32_t ConfirmDelete(const wchar_t* messageKey);
    // Tests answer the confirmation and the same-name warning themselves.
    void SetConfirmDeleteHook(std::function<uint32_t(const std::wstring&)> hook) { m_confirmDeleteHook = std::move(hook); }
    void SetStudentExistsHook(std::function<uint32_t()> hook) { m_studentExistsHook = std::move(hook); }
    // The response dialog over the grid's questions or students.
    void DefaultEditStudentResponses(YVMQuestion* question, YVMStudent* student);
    uint32_t GetClipboardFormat() const { return m_nClipboardFormat; }
    YWSWindow* GetOpenCellEditor() const { return m_oCellEditor.Get(); }
    YWSWindow* GetOpenCellListEditor() const { return m_oCellListEditor.Get(); }

    // The grid's context menu "MENU_GRID" for a click, with the items the
    // click leaves (null when it cannot be made); the caller releases it.
    YDKPtr<YWSWindow> BuildGridMenu(bool onCell, uint16_t rowId, uint16_t columnId);

    // YSAGridCallback.
    void OnColumnHeaderDoubleClick(YWSWindow* window, uint16_t columnId) override;
    void OnRowHeaderDoubleClick(YWSWindow* window, uint16_t rowId) override;
    void OnColumnSelected(YWSWindow* window, uint16_t columnId) override;
    void OnRowSelected(YWSWindow* window, uint16_t rowId) override;
    void OnSelectionCleared(YWSWindow* window) override;
    void OnCellSelected(YWSWindow* window, uint16_t rowId, uint16_t columnId) override;
    void OnCellDoubleClick(YWSWindow* window, uint16_t rowId, uint16_t columnId) override;
    // An average cell starts its editor with the earned points alone.
    bool GetCellEditText(YWSWindow* window, uint16_t rowId, uint16_t columnId, std::wstring* text) override;
    void OnCellEdited(YWSWindow* window, uint16_t rowId, uint16_t columnId, const wchar_t* text) override;
    void OnCellEditStateChanged(YWSWindow* window, bool editing, uint16_t rowId, uint16_t columnId) override;
    void OnGridContextMenu(YWSWindow* window, bool onCell, uint16_t rowId, uint16_t columnId, float x,
                           float y) override;
    // The edit box's text or selection moved.
    void OnWindowTextChanged(YWSWindow* window) override;
    void OnWindowGroup176Code1(YWSWindow* window) override;
    int32_t CompareCells(YWSWindow* window, uint16_t columnId, const wchar_t* first, const wchar_t* second,
                         bool descending) override;

    // The event manager's messages and the vote model's events first.
    void OnEvent(YOSEvent* event) override;
    // The window's own background, the list separators and the strip.
    void OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) override;
    void OnWindowGroup160Code2(YWSWindow* window) override; // focus
    void OnWindowSize(YWSWindow* window) override;
    void OnWindowClosed(YWSWindow* window) override;
    void OnWindowCommand(YWSWindow* window, uint16_t id) override;

private:
    ~YSAGradebookWindow() override;

    void _CreateToolbarStrip();
    YDKPtr<YWSWindow> _CreateHostedToolbar(const wchar_t* name, YWSWindow* host);
    void _LayOutStrip();
    void _FitToolbarDock();
    // Hears the window's events until the destructor.
    void _Listen(YWSWindow* window);
    void _CreateInfoDock();
    void _CreateMenu();
    void _CreateStatusBar();
    void _InsertPlaceholders();
    void _ReadLastPath();
    void _ListenToDatabase();
    void _StopListeningToDatabase();
    // The first waiting archive, once no import runs.
    void _ImportWaiting();
    void _OnVoteModelEvent(YOSEvent* event);
    void _OnStudentEvent(uint32_t code, YOS_EVENT_RECORD* record, YVMStudent* student, YVMClass* current,
                         int32_t level);
    // True (and logged) while a cell editor is open.
    bool _EditBlocksCells();
    void _CellsChanged();
    // What waited for the cell editor, shown now that it is closed.
    void _ShowPendingChanges();
    // A session made in the shown class: its day, column and list entry in
    // place; false when the view must be built instead.
    bool _AddCreatedSession(YVMClass* owner, YVMSession* session, int32_t level);
    // A session deleted in the shown class: its column and list entries go
    // in place; false when the view must be built instead.
    bool _RemoveDeletedSession(YVMClass* owner, YVMSession* session, int32_t level);
    // The class view's date columns after days were deleted (drop-downs read).
    void _FollowClassDates(YVMClass* owner);
    // The date and session drop-downs read again, the shown ones still chosen.
    void _ReloadDropDownItems(YVMClass* owner);
    // A class's row of the class list (level 1) added, rewritten or removed.
    void _ClassRowChanged(YVMClass* owner, bool removed);
    // A session made or deleted (class events 5 and 6).
    void _OnSessionListEvent(uint32_t code, YVMSession* session, YVMClass* current, int32_t level);
    void _HoldSessionEvent(uint32_t code, YVMSession* session);
    // The edited row and the totals after the teacher's own write.
    void _ShowOwnEdit(YVMStudent* student);
    // After a stored session score: the status bar says when it lies above
    // the session's points (and clears that word at the next score).
    void _TellExtraCredit(YVMSession* session, YVMStudent* student);
    // Whether the teacher lets an export replace the file of that name.
    bool _ConfirmReplace(const std::wstring& name);
    // A session's scores, or its questions, changed: the cells that show them.
    void _SessionScoresChanged(uint32_t group, uint32_t code, YVMSession* session, YVMQuestion* question,
                               YVMClass* owner, int32_t level);
    // "Q1".."Qn" over the question columns in the grid's order.
    void _NumberQuestionColumns();
    void _UpdateCommandStates();
    bool _IsOwnGrid(YWSWindow* window) const;
    // The one selected column of a view's map; YWS_ID_NONE for none or several.
    template <class Map> uint16_t _OneSelectedColumn(const Map& columns) const;
    YDKPtr<YVMSession> _DropDownSession();
    // A class (not the placeholder) is chosen in the class drop-down.
    bool _ClassChosen() const;
    bool _ResponseCell(uint16_t rowId, uint16_t columnId, YDKPtr<YVMQuestion>& question,
                       YDKPtr<YVMStudent>& student) const;
    void _RefreshView(bool rows);
    void _RemoveStudentRow(YVMStudent* student);
    bool _RenameAllowed(YVMStudent* student, const std::wstring& first, const std::wstring& last);
    void _EnableCommand(const wchar_t* menuItem, uint16_t button, bool enable);
    void _ListenToEditor(YWSWindow* editor);
    std::wstring _DateText(const YOS_SYSTEM_TIME& date);
    void _SelectDropDownItem(YWSWindow* dropDown, uint16_t id);

    std::atomic<int32_t> m_nRefCount{1};
    YDKEventManager* m_pEventManager = nullptr;
    YDKPtr<YOSEventSource> m_oModelEvents;
    YDKPtr<YWSWindow> m_oMenu;
    std::map<uint16_t, uint32_t> m_commandMap;
    uint16_t m_nButtonBack = YWS_ID_NONE, m_nButtonNext = YWS_ID_NONE, m_nButtonAddClass = YWS_ID_NONE,
             m_nButtonAddStudent = YWS_ID_NONE, m_nButtonAddSession = YWS_ID_NONE, m_nButtonCut = YWS_ID_NONE,
             m_nButtonCopy = YWS_ID_NONE, m_nButtonPaste = YWS_ID_NONE, m_nButtonDelete = YWS_ID_NONE;
    uint16_t m_nMenuExit = YWS_ID_NONE;
    uint16_t m_nStatusPartId = YWS_ID_NONE;
    int16_t m_nContextColumn = -1;
    YDKPtr<YWSWindow> m_oToolbarLayout;
    YDKPtr<YWSWindow> m_oToolbarDock;
    YDKPtr<YWSWindow> m_oToolbarHost;
    // The strip's laid-out size, which the dock's client must hold.
    float m_fStripWidth = 0, m_fStripHeight = 0;
    YDKPtr<YWSWindow> m_oNavigationHost;
    YDKPtr<YWSWindow> m_oNavigationToolbar;
    YDKPtr<YWSWindow> m_oEditHost;
    YDKPtr<YWSWindow> m_oEditToolbar;
    YDKPtr<YWSWindow> m_oListSeparator1, m_oListSeparator2;
    YDKPtr<YWSWindow> m_oStatusBar;
    YDKPtr<YGSBitmapImage> m_oNavigationSeparatorImage;
    YDKPtr<YWSWindow> m_oClassDropDown, m_oDateDropDown, m_oSessionDropDown;
    uint16_t m_nChooseClassItem = YWS_ID_NONE, m_nChooseDateItem = YWS_ID_NONE,
             m_nChooseSessionItem = YWS_ID_NONE;
    int16_t m_nSelectedStudentRow = -1;
    bool m_bClassListEnabled = false;
    // Drop-down item to class, and class id to item.
    std::map<uint16_t, YDKPtr<YVMClass>> m_classByItem;
    std::map<int32_t, uint16_t> m_itemByClass;
    YDKPtr<YWSWindow> m_oInfoDock;
    YDKPtr<YWSWindow> m_oPanelContainer;
    YSAPanelSet* m_pPanels = nullptr;
    YSAGridWindow* m_pGridWindow = nullptr;
    // Class name, number of students, class score, last name, first name,
    // average, attendance.
    uint16_t m_columns[7] = {YWS_ID_NONE, YWS_ID_NONE, YWS_ID_NONE, YWS_ID_NONE,
                             YWS_ID_NONE, YWS_ID_NONE, YWS_ID_NONE};
    std::map<uint32_t, std::wstring> m_attendanceTextByCode;
    std::map<std::wstring, uint32_t> m_attendanceCodeByText;
    int32_t m_nNewStudentId = -1;
    std::wstring m_sLastPath;
    std::deque<std::wstring> m_waitingImports;
    uint32_t m_nClipboardFormat = 0;
    YDKPtr<YWSWindow> m_oCellEditor, m_oCellListEditor;
    YSAPanelHook m_panelHook;
    YSA_PANEL_REQUEST m_lastPanel;
    YSAResponseEditorHook m_responseEditorHook;
    std::function<uint32_t(const std::wstring&)> m_confirmDeleteHook;
    std::function<uint32_t()> m_studentExistsHook;
    // Set while a model change refreshes the grid: the panel shown stays.
    bool m_bKeepPanel = false;
    YDKPtr<YVMClass> m_oClass;
    YDKPtr<YVMSession> m_oSession;
    YOS_SYSTEM_TIME m_oDate{};
    std::map<uint16_t, YOS_SYSTEM_TIME> m_dateByColumn;
    std::map<uint16_t, YDKPtr<YVMSession>> m_sessionByColumn;
    std::map<uint16_t, YDKPtr<YVMQuestion>> m_questionByColumn;
    // Drop-down items of the dates and sessions; grid rows of the classes
    // (level 1) and the students (levels 2-4), keyed by row id and model id.
    std::map<uint16_t, YSA_DATE_ITEM> m_dateByItem;
    std::map<uint16_t, YDKPtr<YVMSession>> m_sessionByItem;
    std::map<uint16_t, YDKPtr<YVMClass>> m_classByRow;
    std::map<int32_t, uint16_t> m_rowByClass;
    std::map<uint16_t, YDKPtr<YVMStudent>> m_studentByRow;
    std::map<int32_t, uint16_t> m_rowByStudent;
    // Set while the window itself changes a drop-down's selection.
    bool m_bSelecting = false;
    std::vector<YSA_GRADEBOOK_VIEW_DATA> m_forwardHistory, m_backHistory;
    uint32_t m_nVoteEventType = 0;
    bool m_bShutdownAsked = false;
    std::vector<YDKPtr<YWSWindow>> m_listened;
    // What a running serializer does: 0 nothing, 1 classes, 2 students, 3 a report.
    std::atomic<int32_t> m_nProgressKind{0};
    // The vote model's notice of the running import: texts cut, and the
    // lengths it keeps of names and of texts.
    std::atomic<int32_t> m_nShortenedTexts{0}, m_nNameLimit{0}, m_nTextLimit{0};
    std::thread::id m_gtkThread = std::this_thread::get_id();
    std::function<std::wstring(const std::vector<YSA_EXPORT_KIND>&)> m_exportKindHook;
    std::function<YDKPtr<YWSFileDialog>()> m_saveDialogHook;
    std::function<YDKPtr<YWSFileDialog>()> m_openDialogHook;
    std::function<bool()> m_activityHook;
    // The status bar tells of the extra credit just typed.
    bool m_bExtraCreditShown = false;
    // Made at the first question, released with the window.
    std::unique_ptr<YSAActivityWatch> m_pActivityWatch;
    std::function<int(const std::vector<YSA_REPORT_INFO>&)> m_reportChooserHook;
    std::function<void(const std::wstring&)> m_openDocumentHook;
    // Attendance read once per student while one UpdateView runs.
    mutable std::map<int32_t, bool> m_attendedByStudent;
    bool m_bCacheAttendance = false;
    uint32_t m_nViewBuilds = 0;
    // Model changes that arrived while a cell was edited: its cells, or a
    // new build of the view.
    bool m_bCellsPending = false, m_bBuildPending = false;
    // Sessions made or deleted meanwhile (the model's code and the session),
    // in order, applied in place once the editor closes.
    std::vector<std::pair<uint32_t, YDKPtr<YVMSession>>> m_pendingSessionEvents;
    // While LoadClassDates runs: the sessions whose date cannot be read.
    std::vector<int32_t>* m_pUndatedSessions = nullptr;
    std::mutex m_progressMutex;
    std::wstring m_lastProgressText;
    std::function<void(const std::wstring&)> m_statusHook;
    std::function<void(const std::wstring&, const std::wstring&)> m_messageBoxHook;
    std::function<bool(const std::wstring&)> m_questionHook;
};
