/*
 * Puts a floating formatting bar next to an edited text and keeps it and the text editor in step.
 * Create builds the bar from a window layout, places its controls in one row and fills the size
 * and font lists. User input arrives as window commands and list selections, and each handler
 * passes the new value to the editor. The other way, the editor's style events may come on any
 * thread; they are counted and turned into one posted command, so that _Refresh reads the editor
 * and sets the controls on the window's thread. ShowAbove refreshes before it places the bar, and
 * a colour dialog still open is closed when the bar is hidden or destroyed.
 */
#include "YSATextControlWindowImpl.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <thread>
#include <vector>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKWalk.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMDocumentManager.h"
#include "YOMEvents.h"
#include "YOMObjectView.h"
#include "YOMTextEditorImpl.h"
#include "ygs/YGSGraphics.h"
#include "yws/YWSDataTransfer.h"

namespace
{
const wchar_t* const kBarLayout = L"LAYOUT_TEXT_CONTROL";
// A window floating over the anchor's top-level.
constexpr uint32_t kBarStyle = 0x4A0;
static_assert((kBarStyle & YWS_LAYOUT_FLOATING) != 0, "the bar floats");
constexpr float kBarGap = 4;
// The colour bar of the colour button's picture.
constexpr int kBarColorLeft = 2, kBarColorTop = 13, kBarColorRight = 14, kBarColorBottom = 15;

const wchar_t* const kFace = L"DROP_DOWN_FONT_FACE";
const wchar_t* const kSize = L"DROP_DOWN_FONT_SIZE";
const wchar_t* const kBold = L"BUTTON_STYLE_BOLD";
const wchar_t* const kItalic = L"BUTTON_STYLE_ITALIC";
const wchar_t* const kUnderline = L"BUTTON_STYLE_UNDERLINE";
const wchar_t* const kSuper = L"BUTTON_STYLE_SUPER_SCRIPT";
const wchar_t* const kSub = L"BUTTON_STYLE_SUB_SCRIPT";
const wchar_t* const kLeft = L"BUTTON_ALIGN_LEFT";
const wchar_t* const kCenter = L"BUTTON_ALIGN_CENTER";
const wchar_t* const kRight = L"BUTTON_ALIGN_RIGHT";
const wchar_t* const kBullet = L"BUTTON_STYLE_BULLET";
const wchar_t* const kColor = L"BUTTON_FONT_COLOR";
const wchar_t* const kBreaks[] = {L"WINDOW_BREAK_1", L"WINDOW_BREAK_2", L"WINDOW_BREAK_3", L"WINDOW_BREAK_4",
                                  L"WINDOW_BREAK_5"};

// The five style buttons with their bits, in the order of the style word.
struct BarStyleButton
{
    const wchar_t* name;
    uint32_t bit;
};
// _OnStyleButton, _Refresh and the command dispatch all walk this table. A further style button
// needs a row here and its name in the list in _Build, or _Control finds nothing for it and the
// row is passed over.
const BarStyleButton kStyleButtons[] = {
    {kBold, YWS_TEXT_BOLD},          {kItalic, YWS_TEXT_ITALIC},     {kUnderline, YWS_TEXT_UNDERLINE},
    {kSuper, YWS_TEXT_SUPERSCRIPT},  {kSub, YWS_TEXT_SUBSCRIPT},
};
// The alignment buttons with the alignment each sets (0 left, 2 centre, 1 right).
struct BarAlignmentButton
{
    const wchar_t* name;
    int32_t alignment;
};
// The numbers go to SetTextAlignment and are compared with GetTextAlignment as they are, so they
// must stay the editor's values and not the buttons' positions: centre is the second button but
// has the value 2.
const BarAlignmentButton kAlignmentButtons[] = {{kLeft, 0}, {kCenter, 2}, {kRight, 1}};
// The style bit that is no button's: kept out of the mask the bar sends.
constexpr uint32_t kBarStrikeBit = 0x8;
constexpr float kBarMaxFontPoints = 1638;

// The work area of the monitor holding the point, else of the nearest one.
YOSRECT BarWorkAreaAt(const YOSPOINT& point)
{
    // The empty rectangle is also the answer without a window system; ShowAbove tests for it and
    // then leaves out the fitting.
    YOSRECT best = {0, 0, 0, 0};
    if (g_oWindowSystem.IsNull())
        return best;
    const uint32_t count = g_oWindowSystem->GetMonitorCount();
    float bestDistance = -1;
    uint32_t chosen = 0;
    // The monitors are compared by their full rectangles, so a point on a strip outside the work
    // area still belongs to its own monitor. A point inside has distance 0; one at x 2000 beside a
    // monitor that ends at 1920, level with it, has dx 80, dy 0 and distance 6400. On a tie the
    // first monitor stays chosen.
    for (uint32_t i = 0; i < count; ++i)
    {
        YOSRECT monitor = {0, 0, 0, 0};
        if (!g_oWindowSystem->GetMonitorRect(YWS_MONITOR_FULL, i, &monitor))
            continue;
        const float dx = std::max({monitor.left - point.x, 0.0f, point.x - monitor.right});
        const float dy = std::max({monitor.top - point.y, 0.0f, point.y - monitor.bottom});
        const float distance = dx * dx + dy * dy;
        if (bestDistance < 0 || distance < bestDistance)
        {
            bestDistance = distance;
            chosen = i;
        }
    }
    // With no readable monitor, or no work area for the chosen one, the area of the whole desktop
    // is used instead.
    if (bestDistance < 0 || !g_oWindowSystem->GetMonitorRect(YWS_MONITOR_WORK_AREA, chosen, &best))
        g_oWindowSystem->GetMonitorRect(YWS_MONITOR_WORK_AREA, YWS_AREA_DESKTOP, &best);
    return best;
}

// Where the window's origin is on the screen. A child's place is read from
// its parent, since it may have been moved just now and not yet laid out.
bool BarScreenOrigin(YWSWindow* window, YOSPOINT* origin)
{
    // The position read is in the parent's client coordinates, so the parent does the conversion.
    // A window without a parent converts its own client origin instead. False means the conversion
    // failed, and the output is then not a screen position.
    YDKPtr<YWSWindow> parent;
    float x = 0, y = 0;
    if (window->GetParent(&parent) && !parent.IsNull() && window->GetPosition(&x, &y))
    {
        *origin = {x, y};
        return g_oWindowSystem->ClientToScreen(parent, origin) != 0;
    }
    *origin = {0, 0};
    return g_oWindowSystem->ClientToScreen(window, origin) != 0;
}

// The one kind of event that leads to a refresh. OnEvent tests for it before its thread check,
// since everything else is handled only on the bar's own thread.
bool BarIsStyleEvent(YOSEvent* event)
{
    const YOS_EVENT_ID id = event->GetCode();
    return YOSEventTypeNumber(id) == YOMEventType(YOM_TYPE_DOCUMENT) && YOSEventGroup(id) == 5 &&
           YOSEventCode(id) == 0;
}
} // namespace

const uint32_t YSATextControlWindowImpl::kSizes[kSizeCount] = {8,  9,  10, 11, 12, 14, 16, 18,
                                                               20, 22, 24, 26, 28, 36, 48, 72};

YSATextControlWindow* YSACreateTextControlWindow(YOMDocumentManager* manager, YWSWindow* parent, YWSWindow* anchor)
{
    // The bar reads and writes all its values through this editor, so there is no bar while the
    // globals hold none.
    YOMTextEditorImpl* editor = YOMGlobals().textEditor.Get();
    if (editor == nullptr)
        return nullptr;
    return YSATextControlWindowImpl::Create(editor, manager, parent, anchor);
}

// The constructor only stores its arguments; what can fail is in _Build. The window table and
// window system are checked here because _Build and the layout code use them without asking again.
YSATextControlWindowImpl* YSATextControlWindowImpl::Create(YOMEditor* editor, YOMDocumentManager* manager,
                                                           YWSWindow* parent, YWSWindow* anchor)
{
    if (editor == nullptr || g_oWindowTable.IsNull() || g_oWindowSystem.IsNull())
        return nullptr;
    auto* bar = new YSATextControlWindowImpl(editor, manager, parent);
    if (!bar->_Build(anchor))
    {
        bar->Release();
        return nullptr;
    }
    return bar;
}

YSATextControlWindowImpl::YSATextControlWindowImpl(YOMEditor* editor, YOMDocumentManager* manager, YWSWindow* parent)
    : m_editor(editor), m_pManager(manager), m_parent(parent), m_thread(std::this_thread::get_id())
{
}

bool YSATextControlWindowImpl::_Build(YWSWindow* anchor)
{
    YDKPtr<YWSWindow> window;
    // The layout window has to offer the YWSLayoutWindow interface too. If it was made but lacks
    // that, it is destroyed here, since m_pWindow does not hold it and _DropWindow would not find
    // it.
    if (!g_oWindowTable->CreateLayoutWindow(kBarLayout, 0, 0, 0, 0, kBarStyle, 0, anchor, &window) ||
        window.IsNull() || !window->QueryInterface(IID_YWSLayoutWindow, reinterpret_cast<void**>(&m_pWindow)))
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YSATextControlWindow*>(this), L"The layout %ls cannot be made",
                kBarLayout);
        if (!window.IsNull())
            window->Destroy();
        return false;
    }
    // The bar places its controls itself.
    m_pWindow->SetOption(1);
    const wchar_t* const names[] = {kFace,  kSize, kBold,  kItalic, kUnderline, kSuper,
                                    kSub,   kLeft, kCenter, kRight, kBullet,    kColor};
    // A missing control is logged but does not stop the build. Code that uses a control must
    // therefore expect null from _Control and go on without it.
    for (const wchar_t* name : names)
    {
        YDKPtr<YWSWindow> control;
        if (m_pWindow->GetControl(name, 1, &control) && !control.IsNull())
            m_controls[name] = control;
        else
            YDK_LOG(YOS_LOG_ERROR, static_cast<YSATextControlWindow*>(this), L"The formatting bar has no %ls", name);
    }
    // The separators draw through the bar's OnWindowDraw, so the listener is added to each of
    // them. _DropWindow takes it off the same set again.
    for (const wchar_t* name : kBreaks)
    {
        YDKPtr<YWSWindow> control;
        if (m_pWindow->GetControl(name, 1, &control) && !control.IsNull())
        {
            m_controls[name] = control;
            if (m_pListener != nullptr)
                control->AddCallback(m_pListener);
        }
    }
    _LayOut();
    _FillLists();
    m_nRefreshId = g_oWindowSystem->CreateId();
    m_bAlive = true;
    // The window and the editor are connected last, when the controls, the lists and the refresh
    // id exist. A style event that came earlier would find no id to post its refresh with.
    if (m_pListener != nullptr)
    {
        m_pWindow->AddCallback(m_pListener);
        m_editor->AddListener(m_pListener);
    }
    return true;
}

// The editor is told to stop first, because OnEvent posts to the window with the refresh id, and
// both are given up after that.
YSATextControlWindowImpl::~YSATextControlWindowImpl()
{
    m_bAlive = false;
    _CloseColorDialog();
    if (m_pListener != nullptr)
        m_editor->RemoveListener(m_pListener);
    if (m_nRefreshId != YWS_ID_NONE && !g_oWindowSystem.IsNull())
        g_oWindowSystem->ReleaseId(m_nRefreshId);
    _DropWindow();
    m_controls.clear();
    m_colorDialog.Release();
}

// The callbacks come off before Destroy, so the window's going is not reported to a bar that is
// itself being taken down. Release then gives back the reference that QueryInterface gave in
// _Build, and the null pointer makes a second call do nothing.
void YSATextControlWindowImpl::_DropWindow()
{
    if (m_pWindow == nullptr)
        return;
    if (m_pListener != nullptr)
    {
        m_pWindow->RemoveCallback(m_pListener, 1);
        for (const wchar_t* name : kBreaks)
            if (YWSWindow* separator = _Control(name))
                separator->RemoveCallback(m_pListener, 1);
    }
    m_pWindow->Destroy();
    m_pWindow->Release();
    m_pWindow = nullptr;
}

int32_t YSATextControlWindowImpl::Release()
{
    // The decision rests on the value this very subtraction gave, not on a second read: of several
    // threads letting go at once, just one sees 0 and deletes.
    const int32_t count = m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    // Only the running colour dialog's own reference is left: end it, so
    // its call returns and lets go of the bar.
    if (count == 1 && !m_colorDialog.IsNull())
        m_colorDialog->Close();
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YSATextControlWindowImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YDKQueryInterfaceOnly(static_cast<YSATextControlWindow*>(this), id, out);
}

// The pointer is borrowed: m_controls holds the reference, and it ends when the map is cleared in
// the destructor. Null means the layout had no such control.
YWSWindow* YSATextControlWindowImpl::_Control(const wchar_t* name) const
{
    const auto found = m_controls.find(name);
    return found != m_controls.end() ? found->second.Get() : nullptr;
}

YWSWindow* YSATextControlWindowImpl::GetControlWindow(const std::wstring& name) const
{
    return _Control(name.c_str());
}

bool YSATextControlWindowImpl::_IsSeparator(YWSWindow* window) const
{
    for (const wchar_t* name : kBreaks)
        if (window != nullptr && window == _Control(name))
            return true;
    return false;
}

// The bar's thread is the one that constructed it, so Create has to be called on the thread that
// runs the windows.
bool YSATextControlWindowImpl::_OnGtkThread() const
{
    return std::this_thread::get_id() == m_thread;
}

void YSATextControlWindowImpl::_LayOut()
{
    // One row in the children's order, each centred on the tallest.
    std::vector<YDKPtr<YWSWindow>> children;
    for (uint32_t i = 0; i < m_pWindow->GetChildCount(); ++i)
    {
        YDKPtr<YWSWindow> child;
        if (m_pWindow->GetChild(i, &child) && !child.IsNull())
            children.push_back(child);
    }
    // The first pass sets x and finds the tallest child, which the second needs for y. Children 20
    // and 30 wide go to x 2 and 24 and leave x at 56, the width of the content with its margins.
    float x = 2, tallest = 0;
    for (const YDKPtr<YWSWindow>& child : children)
    {
        float cx = 0, cy = 0, w = 0, h = 0;
        child->GetPosition(&cx, &cy);
        child->GetSize(&w, &h);
        child->Move(x, cy);
        x += w + 2;
        tallest = std::max(tallest, h);
    }
    for (const YDKPtr<YWSWindow>& child : children)
    {
        float cx = 0, cy = 0, w = 0, h = 0;
        child->GetPosition(&cx, &cy);
        child->GetSize(&w, &h);
        // Half the spare height goes above the child, rounded down to a whole unit: with a tallest
        // of 24, a child 17 high goes to 4 + floor(3.5) = 7.
        child->Move(cx, h < tallest ? 4 + std::floor((tallest - h) / 2) : 4);
    }
    float outerW = 0, outerH = 0, clientW = 0, clientH = 0;
    m_pWindow->GetSize(&outerW, &outerH);
    m_pWindow->GetClientSize(&clientW, &clientH);
    // The sizes so far are of the client area. The difference between outer and client size adds
    // the frame, so that the row is not cut off. ShowAbove relies on these two totals to place the
    // bar.
    m_fWidth = x + std::max(0.0f, outerW - clientW);
    m_fHeight = tallest + 8 + std::max(0.0f, outerH - clientH);
    m_pWindow->SetSize(m_fWidth, m_fHeight);
}

void YSATextControlWindowImpl::_FillLists()
{
    // A size's item id is its index in kSizes, which OnWindowListSelectionChanged uses to get the
    // size back. m_sizes holds the opposite way for _Refresh.
    if (YWSWindow* sizes = _Control(kSize))
        for (uint32_t i = 0; i < kSizeCount; ++i)
        {
            wchar_t text[16];
            std::swprintf(text, 16, L"%d", static_cast<int>(kSizes[i]));
            sizes->AppendItem(static_cast<uint16_t>(i), text, nullptr);
            m_sizes[kSizes[i]] = static_cast<uint16_t>(i);
        }
    YWSWindow* faces = _Control(kFace);
    YDKPtr<YOSList> names;
    if (faces == nullptr || !g_oWindowSystem->GetFontNames(&names) || names.IsNull())
        return;
    uint32_t id = kFirstFaceId;
    for (const std::wstring& name : ydkwalk::Texts(names))
    {
        // Item ids are 16 bits wide and end at YWS_ID_LAST; fonts beyond that are not listed. A
        // name that comes twice is listed once and uses up no id.
        if (id > YWS_ID_LAST)
            break;
        if (m_faces.count(name) != 0)
            continue;
        faces->AppendItem(static_cast<uint16_t>(id), name.c_str(), nullptr);
        m_faces[name] = static_cast<uint16_t>(id);
        m_faceNames[static_cast<uint16_t>(id)] = name;
        ++id;
    }
}

// ---- showing

void YSATextControlWindowImpl::ShowAbove(YWSWindow* anchor)
{
    if (m_pWindow == nullptr)
        return;
    // Keeps the bar alive until the end of the call, even if something called from here lets go of
    // the last outside reference.
    YDKPtr<YSATextControlWindow> hold(this);
    _Refresh();
    m_anchor = YDKPtr<YWSWindow>(anchor);
    float x = 0, y = 0;
    if (anchor != nullptr)
    {
        float anchorW = 0, anchorH = 0;
        anchor->GetSize(&anchorW, &anchorH);
        if (YOSPOINT origin = {0, 0}; BarScreenOrigin(anchor, &origin))
        {
            // Above the anchor, or below it where the monitor leaves no
            // room above; kept inside the monitor's work area.
            const YOSRECT area = BarWorkAreaAt(origin);
            x = origin.x;
            y = origin.y - m_fHeight - kBarGap;
            if (area.right > area.left && area.bottom > area.top)
            {
                // With the anchor at y 100, a bar 32 high and the gap of 4, y is 64. If the work
                // area starts at 80 that is too high, and the bar goes below the anchor, to 104
                // plus the anchor's height.
                if (y < area.top)
                    y = origin.y + anchorH + kBarGap;
                // The lower bound is applied last, so a bar larger than the area keeps its left
                // and top edges visible and runs over at the right or bottom.
                x = std::max(area.left, std::min(x, area.right - m_fWidth));
                y = std::max(area.top, std::min(y, area.bottom - m_fHeight));
            }
        }
    }
    m_pWindow->Move(std::floor(x), std::floor(y));
    m_pWindow->Show(1);
}

void YSATextControlWindowImpl::Hide()
{
    // The dialog belongs to the bar's colour button, so it must not stay open when the bar is gone
    // from the screen.
    _CloseColorDialog();
    m_anchor.Release();
    if (m_pWindow != nullptr)
        m_pWindow->Show(0);
}

void YSATextControlWindowImpl::_CloseColorDialog()
{
    if (!m_colorDialog.IsNull())
        m_colorDialog->Close();
}

// ---- events

void YSATextControlWindowImpl::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    if (BarIsStyleEvent(event))
    {
        // Any thread: counted, and one refresh posted for the lot.
        if (m_nPendingRefreshes.fetch_add(1) == 0 && m_pWindow != nullptr && m_nRefreshId != YWS_ID_NONE &&
            !g_oWindowSystem.IsNull())
            g_oWindowSystem->PostCommand(m_pWindow, m_nRefreshId, 0);
        return;
    }
    if (!_OnGtkThread())
        return;
    YDKPtr<YSATextControlWindow> hold(this);
    YDKWindow<YWSLayoutWindow>::OnEvent(event);
}

void YSATextControlWindowImpl::OnWindowClose(YWSWindow* window, uint8_t* answer)
{
    if (window != m_pWindow || !m_bAlive)
        return;
    // A close by the window manager only hides the bar: the next editor shows it.
    if (answer != nullptr)
        *answer = 1;
    Hide();
}

void YSATextControlWindowImpl::OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t, int32_t, int32_t,
                                            int32_t)
{
    if (graphics == nullptr || window == nullptr)
        return;
    const bool bar = window == m_pWindow;
    if (!bar && !_IsSeparator(window))
        return;
    float w = 0, h = 0;
    window->GetSize(&w, &h);
    graphics->FillRectangle(0, 0, w, h, g_oWindowSystem->GetSystemColor(YWS_COLOR_PANEL));
    if (bar)
        return;
    // The half puts a line of width 1 on the middle of a pixel column: at width 5 it is drawn at
    // 2.5 and covers 2 to 3, where a whole number would straddle two columns.
    const float middle = std::floor(w / 2) + 0.5f;
    const YOSPOINT line[] = {{middle, 0}, {middle, h}};
    graphics->DrawLines(line, 2, g_oWindowSystem->GetSystemColor(YWS_COLOR_SEPARATOR), 1, YGS_LINE_STYLE_SOLID,
                        YGS_LINE_CAP_STYLE_FLAT, YGS_LINE_CAP_STYLE_FLAT, YGS_LINE_JOIN_STYLE_MITER);
}

void YSATextControlWindowImpl::OnWindowCommand(YWSWindow* window, uint16_t id)
{
    if (window == nullptr || m_pWindow == nullptr)
        return;
    if (window == m_pWindow && id == m_nRefreshId)
    {
        // The count is set to 0 before the refresh, not after it. An event that comes while
        // _Refresh reads the editor then finds 0 and posts again; cleared afterwards, its change
        // would go unshown.
        if (m_nPendingRefreshes.exchange(0) > 0)
            _Refresh();
        return;
    }
    for (const BarStyleButton& button : kStyleButtons)
        if (window == _Control(button.name))
            return _OnStyleButton(window);
    for (const BarAlignmentButton& button : kAlignmentButtons)
        if (window == _Control(button.name))
            return _OnAlignmentButton(window);
    if (window == _Control(kBullet))
    {
        // The click has flipped the button: that is the new state.
        m_bApplying = true;
        m_editor->SetBullet(window->GetCheck() != 0 ? 1 : 0);
        m_bApplying = false;
        return;
    }
    if (window == _Control(kColor))
        _OnColorButton();
}

// Sends the state of all five buttons with a mask of the bits that count. With superscript on, a
// press on subscript unchecks the superscript button, leaves only the subscript bit in the values
// and puts both script bits in the mask.
void YSATextControlWindowImpl::_OnStyleButton(YWSWindow* pressed)
{
    // The click has flipped the pressed button; the two script buttons
    // exclude each other.
    uint32_t values = 0, bit = 0;
    const bool on = pressed->GetCheck() != 0;
    for (const BarStyleButton& button : kStyleButtons)
    {
        YWSWindow* control = _Control(button.name);
        if (control == nullptr)
            continue;
        if (control == pressed)
            bit = button.bit;
        bool state = control->GetCheck() != 0;
        const bool other = (button.bit == YWS_TEXT_SUPERSCRIPT && pressed == _Control(kSub)) ||
                           (button.bit == YWS_TEXT_SUBSCRIPT && pressed == _Control(kSuper));
        if (other && on && state)
        {
            control->SetCheck(0);
            state = false;
        }
        if (state)
            values |= button.bit;
    }
    // Both script bits go in together, so that the one just switched off is sent as off and not
    // left out.
    if ((bit & (YWS_TEXT_SUPERSCRIPT | YWS_TEXT_SUBSCRIPT)) != 0)
        bit = YWS_TEXT_SUPERSCRIPT | YWS_TEXT_SUBSCRIPT;
    // _Refresh shows a style outside the editor's mask as off, though that is not its real state.
    // Such a bit stays out of the mask unless its button was pressed. Strike-out has no button and
    // is never in the values, so in the mask it would be sent as off.
    const uint32_t mask = (m_editor->GetTextStyleMask() & ~kBarStrikeBit) | bit;
    // While this flag is set _Refresh returns at once, so a refresh reached from inside the setter
    // does not change the controls halfway through. The other handlers set it around their setters
    // for the same reason.
    m_bApplying = true;
    m_editor->SetTextStyle(values, mask);
    m_bApplying = false;
}

void YSATextControlWindowImpl::_OnAlignmentButton(YWSWindow* pressed)
{
    int32_t alignment = 0;
    for (const BarAlignmentButton& button : kAlignmentButtons)
        if (_Control(button.name) == pressed)
            alignment = button.alignment;
    // The click has flipped the button: off means it showed this choice
    // already, which stays as it is.
    if (pressed->GetCheck() == 0)
    {
        pressed->SetCheck(1);
        return;
    }
    // The alignment buttons act as one choice. With left shown, a click on centre has checked
    // centre; left and right are unchecked here and 2 is sent.
    for (const BarAlignmentButton& button : kAlignmentButtons)
        if (YWSWindow* control = _Control(button.name))
            if (control != pressed)
                control->SetCheck(0);
    m_bApplying = true;
    m_editor->SetTextAlignment(alignment);
    m_bApplying = false;
}

void YSATextControlWindowImpl::_OnColorButton()
{
    // A dialog held in m_colorDialog is still running, so a second click on the button is ignored.
    if (!m_colorDialog.IsNull() || g_oWindowFactory.IsNull())
        return;
    YDKPtr<YSATextControlWindow> hold(this);
    YDKPtr<YWSColorDialog> dialog;
    if (!g_oWindowFactory->CreateColorDialog(m_editor->GetTextColor(), &dialog) || dialog.IsNull())
        return;
    YDKPtr<YWSWindow> owner;
    if (m_pManager != nullptr)
        m_pManager->GetParentWindow(&owner);
    else
        owner = m_parent;
    // The member is set only while the modal call runs, so that Hide, Release and the destructor
    // can reach the dialog and close it. The local pointer keeps the dialog for GetColor after the
    // member is let go.
    m_colorDialog = dialog;
    const uint32_t result = dialog->DoModal(owner);
    m_colorDialog.Release();
    if (result == YWS_RESULT_OK && m_bAlive)
    {
        m_bApplying = true;
        m_editor->SetTextColor(dialog->GetColor());
        m_bApplying = false;
    }
}

void YSATextControlWindowImpl::OnWindowListSelectionChanged(YWSWindow* window)
{
    if (window == nullptr)
        return;
    const uint16_t item = window->GetSelection();
    // No item is selected, as after _Refresh found nothing to show; there is no value to send.
    if (item == YWS_ID_NONE)
        return;
    // The range check comes before the id is used as an index: item 5 gives 14 points.
    if (window == _Control(kSize) && item < kSizeCount)
    {
        m_bApplying = true;
        m_editor->SetFontSize(static_cast<float>(kSizes[item]));
        m_bApplying = false;
    }
    else if (window == _Control(kFace))
    {
        const auto found = m_faceNames.find(item);
        if (found == m_faceNames.end())
            return;
        m_bApplying = true;
        m_editor->SetFontFace(found->second.c_str());
        m_bApplying = false;
    }
}

// ---- showing the text editor's style

void YSATextControlWindowImpl::_Refresh()
{
    if (m_bApplying || m_pWindow == nullptr)
        return;
    const uint32_t flags = m_editor->GetStyleFlags();
    if (YWSWindow* sizes = _Control(kSize))
    {
        uint16_t item = YWS_ID_NONE;
        const float size = m_editor->GetFontSize();
        // The range is checked before the conversion, since turning a NaN or a value too large
        // into an integer is undefined in C++.
        if ((flags & YOM_TEXT_PROPERTY_SIZE) != 0 && std::isfinite(size) && size >= 1 && size <= kBarMaxFontPoints)
        {
            // Sizes are rounded up to whole points before the lookup: 10.5 shows as 11, while 12.5
            // becomes 13, which is not in the list, and leaves it without a selection.
            const auto found = m_sizes.find(static_cast<uint32_t>(std::ceil(size)));
            if (found != m_sizes.end())
                item = found->second;
        }
        sizes->SetSelection(item);
    }
    if (YWSWindow* faces = _Control(kFace))
    {
        uint16_t item = YWS_ID_NONE;
        YDKPtr<YOSString> face;
        if ((flags & YOM_TEXT_PROPERTY_FACE) != 0 && m_editor->GetFontFace(&face) && !face.IsNull())
        {
            const auto found = m_faces.find(face->GetBuffer());
            if (found != m_faces.end())
                item = found->second;
        }
        faces->SetSelection(item);
    }
    const bool styled = (flags & YOM_TEXT_PROPERTY_STYLE) != 0;
    const uint32_t shown = styled ? m_editor->GetTextStyle() & m_editor->GetTextStyleMask() : 0;
    for (const BarStyleButton& button : kStyleButtons)
        if (YWSWindow* control = _Control(button.name))
            control->SetCheck((shown & button.bit) != 0 ? 1 : 0);
    // No alignment button has the value -1, so all three are unchecked when the flag is off.
    const int32_t alignment =
        (flags & YOM_TEXT_PROPERTY_ALIGNMENT) != 0 ? m_editor->GetTextAlignment() : -1;
    for (const BarAlignmentButton& button : kAlignmentButtons)
        if (YWSWindow* control = _Control(button.name))
            control->SetCheck(button.alignment == alignment ? 1 : 0);
    if (YWSWindow* bullet = _Control(kBullet))
        bullet->SetCheck(styled && (flags & YOM_TEXT_PROPERTY_BULLET) != 0 && m_editor->GetBullet() == 1 ? 1 : 0);
    _RefreshColor((flags & YOM_TEXT_PROPERTY_COLOR) != 0 ? m_editor->GetTextColor() : 0);
}

void YSATextControlWindowImpl::_RefreshColor(uint32_t color)
{
    YWSWindow* button = _Control(kColor);
    // An unchanged colour needs no new picture. m_bColorShown is needed besides the colour because
    // before the first picture m_nShownColor says nothing about what the button shows.
    if (button == nullptr || (m_bColorShown && color == m_nShownColor))
        return;
    YDKPtr<YGSBitmapImage> picture;
    if (!YDKGetImage(L"IMAGE_FONT_COLOR", &picture) || picture.IsNull() || g_oGraphicsFactory.IsNull())
        return;
    // A copy of the table's picture with the colour bar painted in.
    const uint32_t w = picture->GetWidth(), h = picture->GetHeight();
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    if (pixels.empty() || !picture->GetPixelData(pixels.data()))
        return;
    // Right and bottom are exclusive, so the bar covers columns 2 to 13 of rows 13 and 14, 24
    // pixels. The limits by w and h keep the writes inside the buffer when the picture is smaller.
    for (int y = kBarColorTop; y < std::min<int>(kBarColorBottom, static_cast<int>(h)); ++y)
        for (int x = kBarColorLeft; x < std::min<int>(kBarColorRight, static_cast<int>(w)); ++x)
            pixels[static_cast<size_t>(y) * w + x] = color;
    YDKPtr<YGSBitmapImage> shown;
    if (!g_oGraphicsFactory->CreateBitmapImageFromData(w, h, pixels.data(), &shown) || shown.IsNull())
        return;
    button->SetImage(shown);
    // Recorded only after the picture was made and set. After a failure above, the old values
    // stay, and the next refresh with this colour tries again.
    m_colorPicture = shown;
    m_nShownColor = color;
    m_bColorShown = true;
}
