/*
 * Walks through the control panels one page at a time and turns four taps on a device into a call
 * that places the current panel there. Taps enter through OnLocationPoint, which advances m_nStep
 * and lets _Evaluate judge the fourth. Button presses, timer ticks and repaint requests become
 * window commands that OnWindowCommand hands to _ChangePanel, _Tick or Invalidate. The page index,
 * step, corners, instruction and countdown start are shared between these paths and change
 * together under m_lock, while placing, removing and the owner's callback happen after the lock is
 * let go. Drawing takes part in the state too: it can move a page to the removal step and start
 * that countdown.
 */
#include "YCSControlPanelLocationWindow.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKFormat.h"
#include "YDKImage.h"
#include "YDKServices.h"
#include "YDKUtils.h"
#include "YOSIds.h"
#include "YOSObject.h"
#include "ycs/YCSDevices.h"
#include "ygs/YGSGraphics.h"

namespace
{
constexpr float kWizardWidth = 1024;
constexpr float kWizardHeight = 768;
constexpr uint32_t kWizardStyle = 2464;
constexpr uint32_t kWizardFlags = 34;
constexpr uint32_t kButtonStyle = 4098;
constexpr float kButtonSize = 64;
constexpr float kButtonTop = 243; // (565 - 15) x 0.5 - 32
// Two ticks a second, so the seconds shown lag the clock by about half a second at most.
constexpr uint32_t kTickMs = 500;
constexpr YGSCOLOR kWhite = 0xFFFFFFFF;
constexpr YGSCOLOR kBlue = 0xFF0000FF;
constexpr uint32_t kCentred = YGS_TEXT_ALIGN_VCENTER | YGS_TEXT_ALIGN_CENTER;
constexpr float kNameSize = 32;
constexpr float kTextSize = 22;
// Two values this close are equal in the mark's test.
constexpr float kNear = 0.0001f;
constexpr wchar_t kCheckRegion[] = L"CHECK";

// Indexed by m_nStep, so the order must match the step numbers 0 to 3: top left, top right, bottom
// right, bottom left.
const wchar_t* const kCornerTexts[] = {L"STR_TOP_LEFT_LOCATING_INSTRUCTIONS", L"STR_TOP_RIGHT_LOCATING_INSTRUCTIONS",
                                       L"STR_BOTTOM_RIGHT_LOCATING_INSTRUCTIONS",
                                       L"STR_BOTTOM_LEFT_LOCATING_INSTRUCTIONS"};

// A missing string becomes empty text, because the result is assigned to a std::wstring, which
// must not be given a null pointer.
const wchar_t* WizardText(const wchar_t* key)
{
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? text : L"";
}

// Without a system object this gives 0, the same value that m_nCountdownStart uses for "not
// running", so a countdown then stays at its full seconds.
uint32_t Now()
{
    return g_oSystem.IsNull() ? 0 : g_oSystem->GetTickCount();
}

std::wstring TextOf(YOSString* text)
{
    return text != nullptr && text->GetBuffer() != nullptr ? std::wstring(text->GetBuffer(), text->GetLength())
                                                          : std::wstring();
}

// Less than or equal with a little slack for rounding: 1.00005 still counts as at most 1, while
// 1.001 does not.
bool AtMost(float a, float b)
{
    return a <= b || std::fabs(a - b) < kNear;
}

// Degrees from 0 to 360 of the direction from one point to another.
double Direction(const float from[2], const float to[2])
{
    // atan2 gives -180 to 180, and negative results are moved up by a full turn: from (0,0) to
    // (0,-1) it gives -90, returned as 270.
    double degrees = std::atan2(static_cast<double>(to[1] - from[1]), static_cast<double>(to[0] - from[0])) *
                     180.0 / 3.14159265358979323846;
    return degrees < 0 ? degrees + 360.0 : degrees;
}

// Whether the point lies on the device's surface: its own shape, else its
// product's form (a device with neither takes every point).
bool OnDevice(YCSDevice* device, float x, float y)
{
    // A tap that comes without a device has no surface to be checked against and is accepted.
    if (device == nullptr)
        return true;
    YDKPtr<YOSShape> shape;
    if (!device->GetShape(&shape) || shape.IsNull())
    {
        // Let go of whatever the failed or empty first call left, so that the pointer can receive
        // the product's shape.
        shape.Release();
        YDKPtr<YCSDeviceClass> product;
        if (!device->GetOwner(&product) || product.IsNull() || !product->GetShape(&shape) || shape.IsNull())
            return true;
    }
    // Only the bounding rectangle is tested, edges included, so a point in a cut-out or beside a
    // rounded corner still counts as on the device.
    const YOSRECT bounds = shape->GetBounds();
    return AtMost(bounds.left, x) && AtMost(x, bounds.right) && AtMost(bounds.top, y) && AtMost(y, bounds.bottom);
}
} // namespace

YCSControlPanelLocationWindow::YCSControlPanelLocationWindow(YCSControlPanelManager* manager,
                                                             YCSLocationWindowCallback* callback, uint32_t tickType)
    : m_manager(manager), m_pCallback(callback), m_nTickType(tickType)
{
    // The panels are collected once, here. The page order and the page count rest on this copy,
    // and _Evaluate later asks the manager whether a panel is still the listed one.
    YDKPtr<YOSList> list;
    if (!m_manager.IsNull() && m_manager->GetControlPanels(&list) && !list.IsNull())
    {
        YOSInterface* element = nullptr;
        while (list->PopHead(&element))
        {
            YDKPtr<YCSControlPanel> panel;
            if (element != nullptr)
            {
                // The query takes a reference of its own for the smart pointer, so the one that
                // came with the popped element is released right after. Elements that are not
                // control panels are dropped.
                element->QueryInterface(IID_YCSControlPanel, reinterpret_cast<void**>(panel.Receive()));
                element->Release();
            }
            if (!panel.IsNull())
                m_panels.push_back(panel);
        }
    }
    // On failure the constructor leaves early with m_pWindow null. HasWindow then reports false,
    // and Show, NextPanel and _PostRepaint test the pointer and do nothing.
    if (g_oWindowFactory.IsNull() || g_oWindowSystem.IsNull() || m_pListener == nullptr ||
        !g_oWindowFactory->CreateWindow(WizardText(L"STR_CONTROL_PANEL_LOCATION_NAME"), 0, 0, kWizardWidth,
                                        kWizardHeight, kWizardStyle, kWizardFlags, nullptr, &m_pWindow) ||
        m_pWindow == nullptr)
        return;
    m_pEvents = new YDKEventManager(m_pWindow, m_pListener);
    m_pWindow->AddCallback(m_pListener);
    // The ids must exist before the buttons are made, since each button is given its command id at
    // creation. The destructor returns them.
    for (uint16_t* id : {&m_nNextId, &m_nPreviousId, &m_nDoneId, &m_nRepaintId, &m_nTickId})
        *id = g_oWindowSystem->CreateId();
    float w = 0, h = 0;
    m_pWindow->GetClientSize(&w, &h);
    m_background = {0, 0, w, h};
    m_margin = {15, 15, w - 15, h - 15};
    // 79 is the 15 margin plus the 64-wide button, which keeps the picture clear of the buttons on
    // both sides. With a client width of 1024 the area runs from 79 to 945, 866 wide and 550 high.
    m_imageArea = {79, 15, w - 79, 565};
    m_nameArea = {15, 570, w - 15, 620};
    m_textArea = {15, 625, w - 15, h - 15};
    _SetText(kCornerTexts[YCS_LOCATION_TOP_LEFT]);
    const YDKString face = YDKGetDefaultFontName();
    if (face.GetBuffer() != nullptr)
        m_face = face.GetBuffer();
    // The rows hold the addresses of the two member pointers, so the loop below fills m_oPrevious
    // and m_oNext directly. std::addressof gives the address of the pointer object itself,
    // whatever its & operator does.
    const struct
    {
        const wchar_t* name;
        float x;
        uint16_t command;
        const wchar_t* image;
        YDKPtr<YWSWindow>* button;
    } buttons[] = {
        {L"PreviousButton", 15, m_nPreviousId, L"IMAGE_CONTROL_PANEL_PREVIOUS", std::addressof(m_oPrevious)},
        {L"NextButton", w - 15 - kButtonSize, m_nNextId, L"IMAGE_CONTROL_PANEL_NEXT", std::addressof(m_oNext)}};
    for (const auto& made : buttons)
    {
        YDKPtr<YGSBitmapImage> image;
        YDKGetImage(made.image, &image);
        if (g_oWindowFactory->CreateButtonWindow(made.name, made.x, kButtonTop, kButtonSize, kButtonSize, kButtonStyle,
                                                 0, m_pWindow, made.command, nullptr, &*made.button) &&
            !made.button->IsNull())
            (*made.button)->SetImages(image, image, image, image);
    }
    YDKGetImage(L"IMAGE_CONTROL_PANEL_LOCATION_POINT", &m_oPoint);
    YDKGetImage(L"IMAGE_CONTROL_PANEL_EXIT", &m_oExit);
    YOS_EVENT_RECORD record = {};
    record.size = YOS_EVENT_RECORD_SHORT_SIZE;
    // The zeros matter: OnEvent acts on a tick only when the low 16 bits of its id are 0.
    record.id = YOSMakeEventId(m_nTickType, 0, 0);
    YDKPtr<YOSEvent> tick;
    // The conditions run in order, and the timer starts only once its event exists and the event
    // manager listens to it. If one fails, the window still works for taps and buttons.
    if (m_pEvents->IsValid() && g_oEventFactory->CreateEvent(&record, &tick) &&
        g_oEventFactory->CreateTimerEventSource(nullptr, kTickMs, 1, tick, &m_timer) && !m_timer.IsNull() &&
        m_pEvents->AddListener(m_timer))
        m_timer->Start();
    else
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The control-panel location window has no timer: its countdowns stand still");
}

YCSControlPanelLocationWindow::~YCSControlPanelLocationWindow()
{
    m_bShown = false;
    if (!m_timer.IsNull())
    {
        // The timer is stopped and unhooked first, while the event manager still exists, so that
        // no new ticks are raised for a window being taken down.
        m_timer->Stop();
        if (m_pEvents != nullptr)
            m_pEvents->RemoveListener(m_timer);
        m_timer.Release();
    }
    m_oPrevious.Release();
    m_oNext.Release();
    if (m_pWindow != nullptr)
    {
        // The callback is removed before the window is destroyed, so destroying it does not report
        // back to this half-destroyed object.
        m_pWindow->RemoveCallback(m_pListener, 1);
        m_pWindow->Destroy();
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
    if (!g_oWindowSystem.IsNull())
        for (uint16_t id : {m_nNextId, m_nPreviousId, m_nDoneId, m_nRepaintId, m_nTickId})
            if (id != YWS_ID_NONE)
                g_oWindowSystem->ReleaseId(id);
    // Released after the timer has been removed from it, since RemoveListener above still needs
    // it.
    if (m_pEvents != nullptr)
        m_pEvents->Release();
    m_panels.clear();
}

void YCSControlPanelLocationWindow::Show()
{
    // Only with a panel to locate.
    YDKPtr<YOSList> list;
    if (m_pWindow == nullptr || m_manager.IsNull() || !m_manager->GetControlPanels(&list) || list.IsNull() ||
        m_panels.empty())
        return;
    m_pWindow->Show(1);
    m_pWindow->Activate();
    m_bShown = true;
}

// Posts the Next button's own command, so both ways end in _ChangePanel(1) and follow the same
// paging rules.
void YCSControlPanelLocationWindow::NextPanel()
{
    if (m_pWindow != nullptr && !g_oWindowSystem.IsNull())
        g_oWindowSystem->PostCommand(m_pWindow, m_nNextId, 0);
}

// May be called with m_lock held, as OnLocationPoint does. Only a command is posted, because
// drawing takes the same lock, which is not recursive.
void YCSControlPanelLocationWindow::_PostRepaint()
{
    if (m_pWindow != nullptr && !g_oWindowSystem.IsNull())
        g_oWindowSystem->PostCommand(m_pWindow, m_nRepaintId, 0);
}

uint16_t YCSControlPanelLocationWindow::GetStep()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nStep;
}

uint16_t YCSControlPanelLocationWindow::GetIndex()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nIndex;
}

std::wstring YCSControlPanelLocationWindow::GetInstruction()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_instruction;
}

void YCSControlPanelLocationWindow::_SetText(const wchar_t* key)
{
    m_instruction = WizardText(key);
}

void YCSControlPanelLocationWindow::_SetCountdownText(const wchar_t* key, uint32_t seconds)
{
    m_instruction = YDKFormatModuleText(key, {static_cast<int>(seconds)});
}

// Begins the current page again at its first corner. The index stays, so the user remains on the
// same panel. The caller holds m_lock.
void YCSControlPanelLocationWindow::_Restart()
{
    for (float* corner : {m_topLeft, m_topRight, m_bottomRight})
        corner[0] = corner[1] = 0;
    m_nStep = YCS_LOCATION_TOP_LEFT;
    m_nCountdownStart = 0;
    _SetText(kCornerTexts[YCS_LOCATION_TOP_LEFT]);
}

// Null on the exit page, where the index equals the number of panels: with three panels, 0 to 2
// are panels and 3 is the exit page. The pointer is borrowed from m_panels, so a caller that uses
// it beyond the lock must take a reference.
YCSControlPanel* YCSControlPanelLocationWindow::_Current()
{
    return m_nIndex < m_panels.size() ? m_panels[m_nIndex].Get() : nullptr;
}

void YCSControlPanelLocationWindow::OnLocationPoint(YCSDevice* device, float x, float y)
{
    // Doubles as the result of the locked part: it is set only when the fourth tap was accepted.
    // Its reference keeps the panel alive during the call made without the lock.
    YDKPtr<YCSControlPanel> panel;
    YOSRECT placement = {0, 0, 0, 0};
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The exit page has no panel, so taps there change nothing.
        if (m_nStep == YCS_LOCATION_EXIT)
            return;
        if (!OnDevice(device, x, y))
        {
            // Off the board: no corner of a panel on it.
            _Restart();
            _PostRepaint();
            return;
        }
        switch (m_nStep)
        {
        case YCS_LOCATION_TOP_LEFT:
        case YCS_LOCATION_REMOVING:
            m_topLeft[0] = x;
            m_topLeft[1] = y;
            // A tap on a placed panel's page counts as its first new corner and calls off the
            // removal: with the step changed and the countdown cleared, _Tick leaves the page
            // alone.
            m_nCountdownStart = 0;
            m_nStep = YCS_LOCATION_TOP_RIGHT;
            break;
        case YCS_LOCATION_TOP_RIGHT:
            m_topRight[0] = x;
            m_topRight[1] = y;
            m_nStep = YCS_LOCATION_BOTTOM_RIGHT;
            break;
        case YCS_LOCATION_BOTTOM_RIGHT:
            m_bottomRight[0] = x;
            m_bottomRight[1] = y;
            m_nStep = YCS_LOCATION_BOTTOM_LEFT;
            break;
        // Only the bottom-left step gets here, the exit step having been turned away above. A
        // refused fourth tap discards all the corners, not just the last.
        default:
            if (_Evaluate(x, y, &placement))
                panel.Assign(_Current());
            else
                _Restart();
            break;
        }
        if (panel.IsNull())
        {
            if (m_nStep <= YCS_LOCATION_BOTTOM_LEFT)
                _SetText(kCornerTexts[m_nStep]);
            _PostRepaint();
            return;
        }
    }
    // Placed outside the lock: the device system has locks of its own.
    const bool placed =
        panel->PlaceOnDevice(device, placement.left, placement.top, placement.right, placement.bottom) >= 0;
    {
        // The step is taken up again under the lock. The countdown is not started here; the first
        // draw of the removal step does that.
        std::lock_guard<std::mutex> guard(m_lock);
        if (placed)
            m_nStep = YCS_LOCATION_REMOVING;
        else
            _Restart();
    }
    _PostRepaint();
    // One successful placement finishes the wizard. The owner is told after the lock is released,
    // so its callback may call the getters without a deadlock.
    if (placed)
        _Done();
}

// Accepts the taps if the fourth falls on the mark. Example: a panel of 100 x 50 from (0,0), mark
// at (0,45)-(10,50), first tap (20,10), third (220,110). The spans 200 and 100 give 2 device units
// per panel unit, so the mark measures 20 x 10 on the device and the rectangle grows to
// (0,0)-(240,120). A fourth tap at (20,110) maps back to about (8.3,45.8), on the mark, and that
// rectangle becomes the placement.
bool YCSControlPanelLocationWindow::_Evaluate(float x, float y, YOSRECT* placement)
{
    YCSControlPanel* panel = _Current();
    YDKPtr<YOSShape> form, check;
    // A panel no longer listed (replaced meanwhile), or one without an
    // outline or a mark, is not placed.
    YDKPtr<YOSString> sysName;
    YDKPtr<YCSControlPanel> listed;
    if (panel == nullptr || !panel->GetSysName(&sysName) || sysName.IsNull() ||
        !m_manager->GetControlPanel(sysName->GetBuffer(), &listed) || listed.Get() != panel ||
        !panel->GetForm(&form) || form.IsNull() || !panel->GetRegionShape(kCheckRegion, &check) || check.IsNull())
        return false;
    // The tolerance: the smaller side of the smallest region but the mark.
    float tolerance = 0;
    // -1 means no region measured yet. With regions of 20 x 10 and 30 x 30 the first has the
    // smaller area, 200, and the tolerance becomes 10. If there is no region besides the mark it
    // stays 0.
    float smallest = -1;
    const uint32_t regions = panel->GetRegionCount();
    for (uint32_t i = 0; i < regions; ++i)
    {
        YDKPtr<YOSString> name;
        YDKPtr<YOSShape> shape;
        if (!panel->GetRegionName(i, &name) || TextOf(name) == kCheckRegion ||
            !panel->GetRegionShape(TextOf(name).c_str(), &shape) || shape.IsNull())
            continue;
        const YOSRECT b = shape->GetBounds();
        const float area = (b.right - b.left) * (b.bottom - b.top);
        // A zero area held so far gives way to the next region, so a flat region early in the list
        // does not settle the tolerance.
        if (smallest < 0 || area < smallest || smallest == 0)
        {
            smallest = area;
            tolerance = std::min(b.right - b.left, b.bottom - b.top);
        }
    }
    const YOSRECT f = form->GetBounds();
    const float fw = f.right - f.left;
    const float fh = f.bottom - f.top;
    // The spans are signed: a third tap left of or above the first gives a negative one and is
    // refused below. Written as !(span > 0), the test also refuses a value that is not a number.
    const float spanX = m_bottomRight[0] - m_topLeft[0];
    const float spanY = m_bottomRight[1] - m_topLeft[1];
    // Coinciding taps or a panel without area say nothing of where it lies.
    if (!(fw > 0) || !(fh > 0) || !(spanX > 0) || !(spanY > 0))
        return false;
    const float kx = spanX / fw;
    const float ky = spanY / fh;
    const YOSRECT c = check->GetBounds();
    // The taps are taken to lie one mark's width and height inside the panel's corners, so the
    // corners are moved outwards by that much, scaled to device units.
    const float dx = (c.right - c.left) * kx;
    const float dy = (c.bottom - c.top) * ky;
    float topLeft[2] = {m_topLeft[0] - dx, m_topLeft[1] - dy};
    // The second tap serves only the logged angles. The rectangle comes from the first and third
    // taps, and the fourth is the check.
    float topRight[2] = {m_topRight[0] + dx, m_topRight[1] - dy};
    float bottomRight[2] = {m_bottomRight[0] + dx, m_bottomRight[1] + dy};
    YDK_LOG(0, nullptr, L"Angles = %f, %f", Direction(topLeft, topRight), Direction(topRight, bottomRight));
    // The fourth corner in panel units, from the panel's own origin.
    const float sx = fw / (bottomRight[0] - topLeft[0]);
    const float sy = fh / (bottomRight[1] - topLeft[1]);
    const float px = f.left + (x - topLeft[0]) * sx;
    const float py = f.top + (y - topLeft[1]) * sy;
    // The fourth tap may miss the mark by the tolerance on each side: a mark from 0 to 10 with a
    // tolerance of 5 takes -5 to 15.
    if (!std::isfinite(px) || !std::isfinite(py) || !AtMost(c.left - tolerance, px) ||
        !AtMost(px, c.right + tolerance) || !AtMost(c.top - tolerance, py) || !AtMost(py, c.bottom + tolerance))
        return false;
    *placement = {topLeft[0], topLeft[1], bottomRight[0], bottomRight[1]};
    return true;
}

void YCSControlPanelLocationWindow::_Done()
{
    // exchange lets exactly one caller through, even when a tap, a tick and a window close finish
    // the wizard at the same moment on different threads.
    if (!m_bDone.exchange(true) && m_pCallback != nullptr)
        m_pCallback->OnLocationDone();
}

// With three panels, Next from index 2 gives 3, the exit page, and Next from there gives 4, which
// comes round to 0. Previous from 0 gives -1 and also opens the exit page; Previous from there
// gives 2, the last panel.
void YCSControlPanelLocationWindow::_ChangePanel(int32_t delta)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_nCountdownStart = 0;
        const int32_t count = static_cast<int32_t>(m_panels.size());
        const int32_t n = static_cast<int32_t>(m_nIndex) + delta;
        if (n < 0 || n == count)
        {
            m_nIndex = static_cast<uint16_t>(count);
            m_nStep = YCS_LOCATION_EXIT;
            _SetCountdownText(L"STR_EXIT_INSTRUCTIONS", YCS_LOCATION_COUNTDOWN);
            // The exit countdown starts at once, unlike the removal countdown, which waits for its
            // page to be drawn.
            m_nCountdownStart = Now();
        }
        else
        {
            // Next on the last page comes round to the first panel.
            m_nIndex = static_cast<uint16_t>(n > count ? 0 : n);
            _Restart();
        }
    }
    if (m_pWindow != nullptr)
        m_pWindow->Invalidate(1, nullptr);
}

void YCSControlPanelLocationWindow::_Tick()
{
    // Filled under the lock and used after it, so that the removal calls run without m_lock, as
    // placing does.
    YDKPtr<YCSControlPanel> removing;
    bool finished = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_nStep != YCS_LOCATION_REMOVING && m_nStep != YCS_LOCATION_EXIT)
            return;
        const wchar_t* key = m_nStep == YCS_LOCATION_REMOVING ? L"STR_REMOVING_INSTRUCTIONS" : L"STR_EXIT_INSTRUCTIONS";
        uint32_t elapsed = 0;
        // Whole seconds, rounded down: 3700 ms count as 3 and the text shows 7. The unsigned
        // subtraction stays right when the tick counter wraps between start and now.
        if (m_nCountdownStart != 0)
            elapsed = (Now() - m_nCountdownStart) / 1000;
        // Held at 0 once the time is up, since the unsigned difference would otherwise wrap to a
        // huge number.
        _SetCountdownText(key, elapsed < YCS_LOCATION_COUNTDOWN ? YCS_LOCATION_COUNTDOWN - elapsed : 0);
        if (m_nCountdownStart != 0 && elapsed >= YCS_LOCATION_COUNTDOWN)
        {
            finished = true;
            if (m_nStep == YCS_LOCATION_REMOVING)
                removing.Assign(_Current());
        }
    }
    if (m_pWindow != nullptr)
        m_pWindow->Invalidate(1, nullptr);
    if (!finished)
        return;
    // Takes the first placement again and again until a negative key says none is left. A refused
    // removal must end the loop, or the same key would come back for ever.
    if (!removing.IsNull())
        for (int32_t key = removing->GetPlacementKey(0u); key >= 0; key = removing->GetPlacementKey(0u))
            if (!removing->RemovePlacement(key))
                break;
    // Both countdowns end here. The countdown is not cleared, so later ticks arrive here again,
    // and m_bDone keeps the owner from being told twice.
    _Done();
}

void YCSControlPanelLocationWindow::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    // The event manager gets the first chance at an event. What it does not handle is checked for
    // the wizard's tick, and the rest goes to the base window.
    if (m_pEvents != nullptr && m_pEvents->DispatchEvent(event))
        return;
    const YOS_EVENT_ID id = event->GetCode();
    if (m_nTickType != 0 && YOSEventTypeNumber(id) == m_nTickType)
    {
        // The tick is passed on as a posted command, so _Tick runs from OnWindowCommand like the
        // button actions.
        if ((id & 0xFFFFu) == 0 && m_pWindow != nullptr && !g_oWindowSystem.IsNull())
            g_oWindowSystem->PostCommand(m_pWindow, m_nTickId, 0);
        return;
    }
    YDKWindow<YWSWindow>::OnEvent(event);
}

void YCSControlPanelLocationWindow::OnWindowClose(YWSWindow*, uint8_t* answer)
{
    // The manager destroys the window with the wizard.
    if (answer != nullptr)
        *answer = 1;
    // Closing counts as finishing: the owner is told, and the window itself is left standing for
    // it.
    _Done();
}

void YCSControlPanelLocationWindow::OnWindowCommand(YWSWindow*, uint16_t id)
{
    // An id that was never allocated still holds YWS_ID_NONE, so without this test such a command
    // would match the first unset one and turn the page.
    if (id == YWS_ID_NONE)
        return;
    if (id == m_nNextId)
        _ChangePanel(1);
    else if (id == m_nPreviousId)
        _ChangePanel(-1);
    else if (id == m_nDoneId)
        _Done();
    else if (id == m_nRepaintId)
    {
        if (m_pWindow != nullptr)
            m_pWindow->Invalidate(1, nullptr);
    }
    else if (id == m_nTickId)
        _Tick();
}

void YCSControlPanelLocationWindow::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t,
                                                 int32_t)
{
    if (graphics == nullptr || sender == nullptr || m_pWindow == nullptr || sender->GetId() != m_pWindow->GetId())
        return;
    graphics->FillRectangle(m_background.left, m_background.top, m_background.right, m_background.bottom, kWhite);
    const float managed = g_oGraphicsManager.IsNull() ? 0.0f : g_oGraphicsManager->GetScreenScale();
    // Text sizes are divided by the screen scale: at 1.5 the name's 32 becomes about 21.3. A
    // missing or non-positive scale counts as 1, which also avoids a division by zero.
    const float scale = managed > 0 ? managed : 1.0f;
    YDKPtr<YGSImage> picture;
    std::wstring name;
    uint16_t step = 0;
    // Picture, name, step and text are gathered under the lock and drawn after it, so a tap on
    // another thread does not wait for the painting and cannot change the page halfway through.
    std::wstring text;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        YCSControlPanel* panel = _Current();
        if (panel != nullptr)
        {
            // A placed panel's page offers its removal, unless its corners
            // are being tapped anew.
            if (panel->GetPlacementCount() > 0 && m_nStep == YCS_LOCATION_TOP_LEFT)
                m_nStep = YCS_LOCATION_REMOVING;
            YOSObject* display = nullptr;
            if (panel->GetDisplayImage(&display) && display != nullptr)
                display->QueryInterface(IID_YGSImage, reinterpret_cast<void**>(picture.Receive()));
            YDKPtr<YOSString> title;
            panel->GetName(&title);
            name = TextOf(title);
        }
        else if (!m_oExit.IsNull())
            m_oExit->QueryInterface(IID_YGSImage, reinterpret_cast<void**>(picture.Receive()));
        // The removal countdown starts with the first draw of its page. The test for 0 keeps later
        // repaints from starting it over.
        if (m_nStep == YCS_LOCATION_REMOVING && m_nCountdownStart == 0)
        {
            _SetCountdownText(L"STR_REMOVING_INSTRUCTIONS", YCS_LOCATION_COUNTDOWN);
            m_nCountdownStart = Now();
        }
        step = m_nStep;
        text = m_instruction;
    }
    if (!name.empty())
        graphics->DrawText(name.c_str(), m_nameArea.left, m_nameArea.top, m_nameArea.right, m_nameArea.bottom,
                           m_face.c_str(), kNameSize / scale, 0, 0, kCentred, kBlue);
    const float areaW = m_imageArea.right - m_imageArea.left;
    const float areaH = m_imageArea.bottom - m_imageArea.top;
    // Without a picture the size is 0 and the block below is skipped, which also keeps the scale
    // from dividing by zero.
    const float pw = picture.IsNull() ? 0 : static_cast<float>(picture->GetWidth());
    const float ph = picture.IsNull() ? 0 : static_cast<float>(picture->GetHeight());
    if (pw > 0 && ph > 0)
    {
        // The largest scale at which the whole picture fits, centred in what is left. In an area
        // of 866 x 550 a picture of 1732 x 550 gets 0.5 and is drawn 866 x 275, with 137.5 free
        // above and below.
        const float g = std::min(areaW / pw, areaH / ph);
        const float left = m_imageArea.left + (areaW - pw * g) / 2;
        const float top = m_imageArea.top + (areaH - ph * g) / 2;
        const float right = left + pw * g;
        const float bottom = top + ph * g;
        graphics->DrawImageScaled(picture, left, top, right, bottom);
        // The corner to tap, inside the picture's corner.
        if (step <= YCS_LOCATION_BOTTOM_LEFT && !m_oPoint.IsNull())
        {
            // The marker shrinks with the picture but is not enlarged: a picture scale of 0.5
            // halves it, while a scale of 2 leaves it at its own size.
            const float s = std::min(g, 1.0f);
            const float w = static_cast<float>(m_oPoint->GetWidth()) * s;
            const float h = static_cast<float>(m_oPoint->GetHeight()) * s;
            const bool atRight = step == YCS_LOCATION_TOP_RIGHT || step == YCS_LOCATION_BOTTOM_RIGHT;
            const bool atBottom = step == YCS_LOCATION_BOTTOM_RIGHT || step == YCS_LOCATION_BOTTOM_LEFT;
            const float x = atRight ? right - w : left;
            const float y = atBottom ? bottom - h : top;
            graphics->DrawImageScaled(m_oPoint, x, y, x + w, y + h);
        }
    }
    graphics->DrawText(text.c_str(), m_textArea.left, m_textArea.top, m_textArea.right, m_textArea.bottom,
                       m_face.c_str(), kTextSize / scale, 0, 0, kCentred, kBlue);
}
