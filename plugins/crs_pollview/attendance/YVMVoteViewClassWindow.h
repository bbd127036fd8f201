// The class window of the bus host: a dialog that lists the classes as tiles
// until one is started, then shows the active class's students with today's
// attendance; a click on a student toggles present and absent, the handsets
// take attendance, End class and OK close the view. Made hidden at service
// start, shown by the command "YVM_ATTENDANCE". GTK thread, except Retain
// and Release.
#pragma once

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YDKCounted.h"
#include "YOSInterface.h"
#include "YVMVoteViewStudentWindows.h"
#include "yce/YCEManagers.h"
#include "yvm/YVMVoteView.h"
#include "yvm/YVMVoteViewFactory.h"

class YGSBitmapImage;
class YVMClass;
class YVMStudent;

class YVMVoteViewClassCallback
{
public:
    virtual ~YVMVoteViewClassCallback() {}
    // The selected tile was double-clicked.
    virtual void OnClassActivated() = 0;
    // Escape was pressed in the class list.
    virtual void OnClassListEscape() {}
};

// The class tiles, one per class, sorted by name.
class YVMVoteViewClassScrollWindow final : public YDKWindow<YWSVirtualScrollWindow>, public YDKCounted<YOSInterface>
{
public:
    struct Tile
    {
        int32_t classId = 0;
        std::wstring name;
        YOSRECT tile{0, 0, 0, 0};
        YOSRECT image{0, 0, 0, 0};
        YOSRECT text{0, 0, 0, 0};
    };

    YVMVoteViewClassScrollWindow(YWSWindow* parent, YVMVoteViewClassCallback* owner);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    void AddClass(YVMClass* classObject);
    void RemoveClass(YVMClass* classObject);
    void RenameClass(YVMClass* classObject);
    int32_t GetSelectedClassId() const { return m_nSelected; }
    void Select(int32_t classId);
    YWSVirtualScrollWindow* GetWindow() const { return m_pWindow; }
    const std::vector<Tile>& GetTiles() const { return m_tiles; }
    void Layout();

    void OnWindowSize(YWSWindow* sender) override;
    void OnWindowMouseDown(YWSWindow* sender, uint8_t button, float x, float y, int32_t, int32_t, int32_t, int32_t,
                           uint32_t) override;
    void OnWindowGroup163Code4(YWSWindow* sender, uint8_t button, float x, float y, int32_t, int32_t, int32_t,
                               int32_t, uint32_t) override;
    void OnWindowKeyDown(YWSWindow* sender, uint8_t key) override;
    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;

private:
    ~YVMVoteViewClassScrollWindow() override;
    void _Sort();
    bool _Press(float x, float y);

    YVMVoteViewClassCallback* m_pOwner = nullptr;
    YDKPtr<YGSBitmapImage> m_image;
    std::vector<Tile> m_tiles;
    int32_t m_nSelected = -1;
    float m_fTileHeight = 0;
};

class YVMVoteViewClassWindow final : public YDKWindow<YWSWindow>,
                                     public YCECommandCallback,
                                     public YVMVoteViewStudentCallback,
                                     public YVMVoteViewClassCallback,
                                     public YVMVoteViewManagerCallback,
                                     public YDKCounted<YOSInterface>
{
public:
    // The window hears `manager` (the bus host's own) from here on.
    explicit YVMVoteViewClassWindow(YVMVoteViewManager* manager);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // Unregisters from the manager and closes the dialog (service stop).
    void Close();
    // "YVM_ATTENDANCE" shows and raises the dialog; other names are ignored.
    // Safe on any thread: the showing is posted to the GTK thread.
    bool HandleCommand(const wchar_t* name);
    // The system program's command manager calls here (registered while the
    // window lives in a process that has one).
    YOSBOOL HandleCommand(const wchar_t* name, YOSXMLElement*) override { return HandleCommand(name) ? 1 : 0; }

    // The thread the last posted show ran on (the GTK thread's, or none).
    std::thread::id GetShownOnThread() const { return m_shownOn; }
    // The width every button gets for these labels.
    static float ButtonWidthFor(const std::vector<std::wstring>& labels);
    // A button face: the label rendered in the default font at size 16, in
    // black, centred and cut with an ellipsis to the face, over a fill from
    // `top` (first row) to `bottom` (last row). False without graphics.
    static bool MakeButtonFace(const wchar_t* label, float width, float height, uint32_t top, uint32_t bottom,
                               YGSBitmapImage** out);
    // The fill colours of the faces: light above dark at rest, dark above
    // light while pressed, light alone under the pointer; a disabled button
    // shows its resting face in grey.
    static constexpr uint32_t kFaceLight = 0xFF99CC00, kFaceDark = 0xFF669900;
    // Labels of the five buttons, in the order of their ids, for windows
    // made from now on in place of the archive's (the tests); empty restores
    // the archive's.
    static void SetButtonLabels(std::vector<std::wstring> labels);

    YWSWindow* GetDialog() const { return m_pWindow; }
    YVMVoteViewClassScrollWindow* GetClassList() const { return m_classes; }
    YVMVoteViewStudentScrollWindow* GetStudentList() const { return m_students; }
    // The class connection panel for mobile students, beside the student
    // list while a class is active; null when the vote view made none.
    YVMVoteViewClassConnectionWindow* GetConnectionWindow() const { return m_connection.Get(); }
    YWSWindow* GetConnectionPanel() const { return m_panel.Get(); }
    YWSWindow* GetButton(uint32_t index) const { return index < kButtons ? m_buttons[index].Get() : nullptr; }
    const std::wstring& GetTitle() const { return m_title; }

    // Buttons, in the order of their ids. Close shows with the class list,
    // which has no other way out on a desktop without window frames.
    static constexpr uint32_t kStartClass = 0, kEndClass = 1, kOk = 2, kTakeAttendance = 3, kStopAttendance = 4,
                              kClose = 5, kButtons = 6;

    // YVMVoteViewStudentCallback, YVMVoteViewClassCallback
    void OnStudentClicked(YWSWindow* window, uint32_t studentId) override;
    void OnClassActivated() override;
    void OnClassListEscape() override;
    // YVMVoteViewManagerCallback
    void OnVoteDeviceConnectionChanged(YOSInterface*) override { _UpdateAttendanceButtons(); }
    void OnClassCreated(YVMClass* classObject) override;
    void OnClassDeleted(YVMClass* classObject) override;
    void OnClassRenamed(YVMClass* classObject) override;
    void OnClassPasswordChanged(YVMClass*) override
    {
        if (!m_connection.IsNull())
            m_connection->Refresh();
        _Refresh();
    }
    void OnClassChanged(YVMClass* classObject) override;
    void OnAttendanceChanged(YVMStudent* student) override;
    void OnStudentAdded(YVMStudent* student, YVMClass* classObject) override;
    void OnStudentRemoved(YVMStudent* student, YVMClass* classObject) override;
    void OnStudentChanged(YVMStudent* student) override;
    void OnAssessmentStarting() override { _UpdateAttendanceButtons(); }
    void OnAssessmentStarted() override { _UpdateAttendanceButtons(); }
    void OnAssessmentStopping() override { _UpdateAttendanceButtons(); }
    void OnAssessmentStopped() override { _UpdateAttendanceButtons(); }

    // Window handlers
    void OnEvent(YOSEvent* event) override;
    void OnWindowSize(YWSWindow* sender) override;
    void OnWindowGroup160Code6(YWSWindow* sender) override;
    void OnWindowClose(YWSWindow* sender, uint8_t* answer) override;
    void OnWindowKeyDown(YWSWindow* sender, uint8_t key) override;
    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;

private:
    ~YVMVoteViewClassWindow() override;
    void _BuildChildren();
    void _Refresh();
    void _FillStudents();
    void _UpdateShowState();
    void _UpdateAttendanceButtons();
    void _Layout();
    // The keyboard to the list the window shows.
    void _FocusShownList();
    static std::vector<std::wstring>& LabelOverrides();
    bool _IsActive(YVMClass* classObject);
    // Today's attendance of the student in the class; 0 when none or unknown.
    int32_t _Attendance(YVMStudent* student, YVMClass* classObject);

    YDKPtr<YVMVoteViewManager> m_manager;
    YDKPtr<YWSWindow> m_content;
    YDKPtr<YVMVoteViewStudentScrollWindow> m_students;
    YDKPtr<YVMVoteViewClassScrollWindow> m_classes;
    YDKPtr<YVMVoteViewClassConnectionWindow> m_connection;
    YDKPtr<YWSWindow> m_panel;
    YDKPtr<YWSWindow> m_buttons[kButtons];
    // Each button's faces: resting, pressed, under the pointer, disabled.
    struct Faces
    {
        YDKPtr<YGSBitmapImage> normal, pressed, hover, disabled;
        bool enabled = true;
    };
    Faces m_faces[kButtons];
    void _MakeFaces(uint32_t index, const wchar_t* label);
    void _EnableButton(uint32_t index, bool enable);
    uint16_t m_nIds[kButtons] = {YWS_ID_NONE, YWS_ID_NONE, YWS_ID_NONE, YWS_ID_NONE, YWS_ID_NONE, YWS_ID_NONE};
    float m_fButtonWidth = 0;
    std::wstring m_title;
    YOSRECT m_titleRect{15, 15, 0, 51};
    class YDKEventManager* m_pEvents = nullptr;
    bool m_bRegistered = false;
    std::thread::id m_shownOn;
    YDKPtr<YCECommandManager> m_commands;
};

constexpr wchar_t YVM_ATTENDANCE_COMMAND[] = L"YVM_ATTENDANCE";
constexpr wchar_t YVM_ATTENDANCE_LAYOUT[] = L"LAYOUT_ATTENDANCE";
