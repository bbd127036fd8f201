// The base of the gradebook's information panels: a child window of the
// main window's "Panel Container" showing a scrollable stack of boxed
// groups of rich text lines (with an optional icon), separators and
// images. Link lines highlight under the pointer and, when clicked, reach
// OnItemClicked with their id. A panel is filled by RemoveAllItems, adds
// in reading order (each item naming in afterId the one before it in its
// pass) and UpdateLayout. Reference counted (the count starts at 1); GTK
// thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "ygs/YGSGraphics.h"

constexpr int32_t YSA_PANEL_ITEM_GROUP = 0;
constexpr int32_t YSA_PANEL_ITEM_TEXT = 1;
constexpr int32_t YSA_PANEL_ITEM_SEPARATOR = 2;
constexpr int32_t YSA_PANEL_ITEM_IMAGE = 3;

constexpr uint32_t YSA_PANEL_ITEM_LINK = 0x1;
constexpr uint32_t YSA_PANEL_ITEM_NO_BORDER = 0x2;

// A line's text longer than this is cut: names come from other teachers'
// archives.
constexpr size_t YSA_PANEL_LINE_LIMIT = 4096;

// The panel's colours and measures.
constexpr YGSCOLOR YSA_PANEL_BACKGROUND = 0xFFC0C0C0;
constexpr YGSCOLOR YSA_PANEL_GROUP_FILL = 0xFFD0EBFF;
constexpr YGSCOLOR YSA_PANEL_GROUP_FRAME = 0xFF005195;
constexpr float YSA_PANEL_MARGIN = 5.0f;
constexpr float YSA_PANEL_INDENT = 15.0f;
constexpr float YSA_PANEL_GROUP_GAP = 15.0f;
constexpr float YSA_PANEL_TITLE_HEIGHT = 24.0f;

struct YSA_PANEL_ITEM
{
    int32_t kind = YSA_PANEL_ITEM_TEXT;
    int32_t id = -1;
    int32_t parentId = -1;
    int32_t afterId = -1;
    float left = 0, top = 0, right = 0, bottom = 0;
    uint32_t flags = 0;
    // A group's plain title; a text item's rich text.
    std::wstring text;
    // A text item's line as given (cut to the limit), for readers and tests.
    std::wstring plain;
    YDKPtr<YGSBitmapImage> image;
    uint8_t opacity = 0;
};

class YSAInformationPanel : public YOSInterface, public YDKWindow<YWSWindow>
{
public:
    // The owner (not counted) is the window the panel fills and follows.
    explicit YSAInformationPanel(YWSWindow* owner);
    YSAInformationPanel(const YSAInformationPanel&) = delete;
    YSAInformationPanel& operator=(const YSAInformationPanel&) = delete;

    int32_t Retain() override;
    int32_t Release() override;
    // Answers only the YOSInterface id.
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    bool IsValid() const { return m_pWindow != nullptr; }
    YWSWindow* GetWindow() const { return m_pWindow; }
    YWSWindow* GetOwner() const { return m_pOwner; }

    void RemoveAllItems();
    int32_t AddGroup(int32_t parentId, int32_t afterId, const wchar_t* title);
    // The plain text becomes rich text once, here, in the default font.
    int32_t AddText(int32_t parentId, int32_t afterId, const wchar_t* text, float pointSize, YGSCOLOR colour,
                    YGSBitmapImage* icon, uint8_t opacity, uint32_t flags);
    int32_t AddSeparator(int32_t parentId, int32_t afterId);
    int32_t AddImage(int32_t parentId, int32_t afterId, YGSBitmapImage* image, uint8_t opacity, uint32_t flags);

    // Places every item, sets up the scroll bar (back at the top) and repaints.
    void UpdateLayout();
    // The first non-group item containing the point (window coordinates); -1 for none.
    int32_t HitTest(float x, float y);
    // 0 without a visible vertical bar.
    int32_t GetScrollPosition();

    // What layout and hover left, for the main window and tests.
    const std::map<int32_t, YSA_PANEL_ITEM>& GetItems() const { return m_oItems; }
    int32_t GetHotItem() const { return m_nHotItem; }
    float GetContentHeight() const { return m_fContentHeight; }
    // The area the last hover change repainted (content less the scroll
    // position, grown by one pixel); all zero before any.
    const YOSRECT& GetLastInvalidation() const { return m_lastInvalidation; }

    void OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;
    void OnWindowMouseMove(YWSWindow* window, uint8_t, float x, float y, int32_t, int32_t, int32_t, int32_t,
                           uint32_t) override;
    void OnWindowMouseDown(YWSWindow* window, uint8_t, float, float, int32_t, int32_t, int32_t, int32_t,
                           uint32_t) override;
    void OnWindowMouseUp(YWSWindow* window, uint8_t, float x, float y, int32_t, int32_t, int32_t, int32_t,
                         uint32_t) override;
    void OnWindowSize(YWSWindow* window) override;
    // The bar moves itself; the panel paints again at its new position.
    void OnWindowPositionChanging(YWSWindow* window, int32_t) override;
    void OnWindowPositionChanged(YWSWindow* window, int32_t) override;

protected:
    ~YSAInformationPanel() override;

    // A link line was clicked; the panels map their ids to actions.
    virtual void OnItemClicked(int32_t /*itemId*/) {}
    // The pointer moved (release false) or the button was let go over (x, y).
    void TrackPointer(bool release, float x, float y);

private:
    int32_t _Add(YSA_PANEL_ITEM item);
    YDKPtr<YWSScrollBar> _VerticalBar();
    void _LayOutPass(int32_t pass, float width, YGSGraphics* surface, bool barShown);
    void _PlaceItem(YSA_PANEL_ITEM& item, int32_t pass, float width, YGSGraphics* surface, bool barShown);
    void _PaintItem(YGSGraphics* graphics, const YSA_PANEL_ITEM& item);

    std::atomic<int32_t> m_nRefCount{1};
    int32_t m_nNextItemId = -1;
    std::map<int32_t, YSA_PANEL_ITEM> m_oItems;
    int32_t m_nHotItem = -1;
    YWSWindow* m_pOwner = nullptr;
    std::wstring m_sFont;
    float m_fContentHeight = 0;
    YOSRECT m_lastInvalidation{};
    // The pass state of the layout running.
    float m_fNextY = 0;
    int32_t m_nCurrentGroup = -1;
    std::map<int32_t, bool> m_groupsStarted;
};
