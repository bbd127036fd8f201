// Student tiles: a picture, the handset number over its lower half and the
// name under it. The scroll window keeps them sorted by name (hidden
// students last) and wraps them into rows; the student window is a modal
// dialog holding one, which ends itself when its last tile goes. GTK thread
// only; counted like an interface.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <string>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YDKCounted.h"
#include "YOSInterface.h"

class YGSBitmapImage;
class YVMClass;
class YVMStudent;

struct YVM_STUDENT_DATA
{
    uint32_t studentId = 0;
    int32_t handsetId = -1; // zero-based; -1: no number drawn
    std::wstring name;
    uint8_t flag = 0; // non-zero: the first image
    float left = 0, top = 0, right = 0, bottom = 0;
    uint8_t hidden = 0;
};

// A tile's data, its rectangle not yet laid out.
inline YVM_STUDENT_DATA YVMMakeStudentData(uint32_t id, int32_t handset, const wchar_t* name, bool flag, bool hidden)
{
    YVM_STUDENT_DATA data;
    data.studentId = id;
    data.handsetId = handset;
    data.name = name != nullptr ? name : L"";
    data.flag = flag ? 1 : 0;
    data.hidden = hidden ? 1 : 0;
    return data;
}

// The tile of a student as the vote windows list it: the handset in the
// class (-1 without one), the display name and the hidden flag.
YVM_STUDENT_DATA YVMStudentTile(YVMStudent* student, YVMClass* classObject, bool flag);
// The tiles of the students who have not answered, in the manager's order.
std::list<YVM_STUDENT_DATA> YVMStudentTiles(YOSList* students, YVMClass* classObject, bool flag);
// Clears the student's raised question in every process; false when the
// vote model does not know the student.
bool YVMClearStudentQuestion(uint32_t studentId);

class YVMVoteViewStudentCallback
{
public:
    virtual ~YVMVoteViewStudentCallback() {}
    virtual void OnStudentClicked(YWSWindow* window, uint32_t studentId) = 0;
};

class YVMVoteViewStudentScrollWindow final : public YDKWindow<YWSVirtualScrollWindow>, public YDKCounted<YOSInterface>
{
public:
    // Without a second image the grey copy of the first stands for it.
    YVMVoteViewStudentScrollWindow(YWSWindow* parent, YGSBitmapImage* first, YGSBitmapImage* second,
                                   YVMVoteViewStudentCallback* callback);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    void AddStudent(uint32_t id, int32_t handset, const wchar_t* name, bool flag, bool hidden);
    void RemoveStudent(uint32_t id);
    void RemoveAllStudents();
    void SetStudentFlag(uint32_t id, bool flag);
    void SetStudentName(uint32_t id, const wchar_t* name);
    void SetHandsetId(uint32_t id, int32_t handset);
    uint32_t GetStudentCount() const { return static_cast<uint32_t>(m_tiles.size()); }

    YWSVirtualScrollWindow* GetWindow() const { return m_pWindow; }
    float GetTileWidth() const { return m_fTileWidth; }
    float GetTileHeight() const { return m_fTileHeight; }
    // For tests: the tile of the id (null without one), the ids in display order.
    const YVM_STUDENT_DATA* GetStudent(uint32_t id) const;
    std::list<uint32_t> GetOrder() const;
    // Lays the tiles out in the window's client size (also on every size change).
    void Layout();

    void OnWindowSize(YWSWindow* sender) override;
    void OnWindowMouseUp(YWSWindow* sender, uint8_t button, float x, float y, int32_t, int32_t, int32_t, int32_t,
                         uint32_t) override;
    void OnWindowKeyDown(YWSWindow* sender, uint8_t key) override;
    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;

    // What Escape in the list does (the dialogs close on it).
    void SetOnEscape(std::function<void()> onEscape) { m_onEscape = std::move(onEscape); }

private:
    ~YVMVoteViewStudentScrollWindow() override;
    void _Repaint();

    YVMVoteViewStudentCallback* m_pCallback = nullptr;
    YDKPtr<YGSBitmapImage> m_first;
    YDKPtr<YGSBitmapImage> m_second;
    std::map<uint32_t, YVM_STUDENT_DATA> m_tiles;
    std::list<YVM_STUDENT_DATA> m_order;
    float m_fTileWidth = 0;
    float m_fTileHeight = 0;
    std::function<void()> m_onEscape;
};

// The modal dialog of student tiles (students who have not answered, raised
// questions). Used once: construct, add, RunModal, release.
class YVMVoteViewStudentWindow final : public YDKWindow<YWSWindow>,
                                       public YVMVoteViewStudentCallback,
                                       public YDKCounted<YOSInterface>
{
public:
    YVMVoteViewStudentWindow(const wchar_t* title, YGSBitmapImage* first, YGSBitmapImage* second,
                             YVMVoteViewStudentCallback* owner, uint32_t flags);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    void AddStudent(uint32_t id, int32_t handset, const wchar_t* name, bool flag, bool hidden);
    void AddStudent(const YVM_STUDENT_DATA& tile)
    {
        AddStudent(tile.studentId, tile.handsetId, tile.name.c_str(), tile.flag != 0, tile.hidden != 0);
    }
    void RemoveStudent(uint32_t id);
    // The tiles, shown or still waiting for the dialog.
    uint32_t GetStudentCount() const;
    // Ends a running dialog with the result; nothing otherwise.
    void End(uint32_t result);
    // 2 without a dialog; else the dialog's result.
    uint32_t RunModal(YWSWindow* parent);

    YWSWindow* GetDialog() const { return m_pWindow; }
    YVMVoteViewStudentScrollWindow* GetScrollWindow() const { return m_scroll; }

    void OnStudentClicked(YWSWindow* window, uint32_t studentId) override;
    void OnWindowInitialize(YWSWindow* sender) override;
    void OnWindowSize(YWSWindow* sender) override;
    void OnWindowKeyDown(YWSWindow* sender, uint8_t key) override;
    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;

private:
    ~YVMVoteViewStudentWindow() override;
    void _ReleaseScroll();

    YDKPtr<YGSBitmapImage> m_first;
    YDKPtr<YGSBitmapImage> m_second;
    YDKPtr<YWSWindow> m_area;
    YDKPtr<YVMVoteViewStudentScrollWindow> m_scroll;
    std::list<YVM_STUDENT_DATA> m_pending;
    YVMVoteViewStudentCallback* m_pOwner = nullptr;
    uint32_t m_nFlags = 0;
    bool m_bRunning = false;
};

// A dialog key that ends the student dialogs.
constexpr uint8_t YVM_STUDENT_KEY_CLOSE = 71;
