#include "YSAStudentWindow.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKUtils.h"
#include "YOMCodes.h"
#include "YOMDocumentManager.h"
#include "YOMObjectView.h"
#include "YOSIds.h"
#include "YOSSystem.h"
#include "YSACoteachGlobals.h"
#include "YSAStudentToolsWindow.h"
#include "YSATintImage.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMInteraction.h"
#include "yom/YOMObjectModel.h"

namespace
{
constexpr uint32_t kStudentWindowStyle = 0x1005000;
constexpr uint32_t kContainerStyle = 0x5002;
constexpr uint32_t kOverlayStyle = 0x15000;
constexpr uint32_t kManagerFlags = 13;
constexpr uint32_t kUserValueCollaboration = 0xA000;
// The page view of a student: its host kind and flags, as the collaboration
// makes it.
constexpr uint32_t kViewHostKind = 4;
constexpr uint32_t kViewFlagsStudent = 0x3E4;
constexpr uint32_t kUndo = 0x1005;
constexpr uint32_t kRedo = 0x1006;
constexpr uint32_t kFrameColor = 0xFF009FE4;
constexpr uint32_t kShadeColor = 0xFFD7D7D7;
constexpr uint32_t kDimColor = 0xC8808080;
constexpr uint32_t kTextColor = 0xFFFFFFFF;
// The page area inside the window: 3 units at the left, top and right; of
// the 23 units it is lower than the window, what lies under it is the
// device name's strip.
constexpr float kMargin = 3;
constexpr float kLess = 23;

const wchar_t* const kStudentImageNames[] = {
    L"IMAGE_DEVICE_DISCONNECT",      L"IMAGE_DEVICE_AWAY",      L"IMAGE_SELECTION_TOOL",
    L"IMAGE_PEN_MASK",               L"IMAGE_HIGHLIGHTER_MASK", L"IMAGE_ERASER",
    L"IMAGE_OVERLAY_PEN_MASK",       L"IMAGE_OVERLAY_HIGHLIGHTER_MASK",
    L"IMAGE_CONTROL_ICON",           L"IMAGE_PAUSE_STATUS",
};


bool PathExists(const std::wstring& path)
{
    struct stat status{};
    return ::lstat(YDKToUTF8(path.c_str()).c_str(), &status) == 0;
}

bool IsNameCharacter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L' ' ||
           c == L'-' || c == L'_';
}

} // namespace

YSAStudentWindow::YSAStudentWindow(YWSWindow* parent, YTDDevice* device, const wchar_t* collaborationPath,
                                   uint8_t padNumber)
    : m_collaborationPath(collaborationPath != nullptr ? collaborationPath : L""), m_nPadNumber(padNumber)
{
    if (!g_oEventFactory.IsNull())
    {
        m_nTabletType = g_oEventFactory->RegisterEventType(&YBS_EVENT_TYPE_TABLET);
        m_nDeviceType = g_oEventFactory->RegisterEventType(&YTD_EVENT_TYPE_DEVICE);
        m_nDocumentType = g_oEventFactory->RegisterEventType(&YOM_EVENT_TYPE_DOCUMENT);
    }
    if (g_oWindowFactory.IsNull() ||
        !g_oWindowFactory->CreateWindow(L"Student Window", 0, 0, 0, 0, kStudentWindowStyle, 0, parent, &m_pWindow) ||
        m_pWindow == nullptr)
        return;
    m_pEventManager = new YDKEventManager(m_pWindow, m_pListener);
    if (m_pListener != nullptr)
        m_pWindow->AddCallback(m_pListener);
    g_oWindowFactory->CreateWindow(L"Child Window Container", 0, 0, 0, 0, kContainerStyle, 0, m_pWindow,
                                   &m_container);

    YDKPtr<YOMCanvasViewFactory> views = YSACoteachViewFactory();
    if (!views.IsNull() && !m_container.IsNull())
    {
        const std::wstring title = YSACoteachString(L"STR_STUDENT_WINDOW");
        views->CreateDocumentManager(m_container, title.c_str(), kManagerFlags, &m_manager);
    }
    if (!m_manager.IsNull())
    {
        m_manager->AddUserValue(kUserValueCollaboration);
        m_manager->Open(nullptr, 0, nullptr);
        if (!m_collaborationPath.empty() && !m_manager->LoadDocument(m_collaborationPath.c_str()))
            YDK_LOG(YOS_LOG_ERROR, m_pWindow, L"The collaboration document %ls did not load",
                    m_collaborationPath.c_str());
        if (m_manager->GetDocument(&m_listenedDocument) && !m_listenedDocument.IsNull() && m_pListener != nullptr)
            m_listenedDocument->AddListener(m_pListener);
        views->CreateSinglePageView(m_manager, m_container, kViewHostKind, kViewFlagsStudent, 0xFFF6F8FC, 0xFFF6F8FC,
                                    0xFFA7BAE4, 0xFFA7BAE4, 0xFF000000, 0, 16.0f, 0xFFFFFFFF, 0xFF00FF00,
                                    0x280000FF, 0xFF0000FF, 0x285C5C5C, 0xFF5C5C5C, &m_pageView);
    }
    if (!m_pageView.IsNull())
    {
        m_pen = YSAStudentPen(m_pageView, this);
        // The view draws what the teacher's pointer does on it and hands
        // the input to the student's device.
        m_pageView->SetPenInputCallback(this, 1);
        m_manager->AddView(m_pageView);
        m_manager->SetActiveView(m_pageView);
        YDKPtr<YOMObjectFactory> factory = YSACoteachObjectFactory();
        YDKPtr<YOMToolObject> style;
        if (!factory.IsNull())
            factory->CreateInkTool(5.0f, 0xFF000000, 255, 0, 0, &style);
        SetPenStyle(style, YOM_TOOL_PEN);
    }

    if (device != nullptr)
    {
        YDKPtr<YOSString> name;
        if (device->GetName(&name) && !name.IsNull() && name->GetBuffer() != nullptr)
            m_deviceName = name->GetBuffer();
    }
    for (const wchar_t* image : kStudentImageNames)
    {
        YDKPtr<YGSBitmapImage> loaded;
        if (YSACoteachImage(image, &loaded))
            m_images[image] = loaded;
    }
    AttachDevice(device);

    g_oWindowFactory->CreateWindow(L"Disconnect Image Window", 0, 0, 0, 0, kOverlayStyle, 0, m_container,
                                   &m_disconnectWindow);
    g_oWindowFactory->CreateWindow(L"Away Image Window", 0, 0, 0, 0, kOverlayStyle, 0, m_container, &m_awayWindow);
    g_oWindowFactory->CreateWindow(L"Shade Window", 0, 0, 0, 0, kOverlayStyle, 0, m_container, &m_shadeWindow);
    for (YWSWindow* overlay : {m_disconnectWindow.Get(), m_awayWindow.Get(), m_shadeWindow.Get()})
        if (overlay != nullptr && m_pListener != nullptr)
            overlay->AddCallback(m_pListener);

    uint32_t surfaceWidth = 0, surfaceHeight = 0;
    if (!m_device.IsNull())
        m_device->GetSize(&surfaceWidth, &surfaceHeight);
    m_pTools = new YSAStudentToolsWindow(m_container, this, static_cast<float>(surfaceWidth),
                                         static_cast<float>(surfaceHeight));
    m_pTools->SelectTool(YSA_STUDENT_TOOL_SELECTION);
    _UpdateOverlays();
    if (!m_container.IsNull())
        m_container->Show(1);
    m_pWindow->Show(1);
    m_pWindow->BringToFront();
}

YSAStudentWindow::~YSAStudentWindow()
{
    {
        std::lock_guard<std::mutex> guard(m_pathLock);
        if (!m_ownPath.empty() && ::unlink(YDKToUTF8(m_ownPath.c_str()).c_str()) == 0)
            YDK_LOG(YOS_LOG_STATUS, m_pWindow, L"Removed temp file %ls", m_ownPath.c_str());
    }
    AttachDevice(nullptr);
    if (m_pTools != nullptr)
        m_pTools->Release();
    m_pTools = nullptr;
    if (!m_listenedDocument.IsNull() && m_pListener != nullptr)
        m_listenedDocument->RemoveListener(m_pListener);
    m_listenedDocument.Release();
    for (YWSWindow* overlay : {m_disconnectWindow.Get(), m_awayWindow.Get(), m_shadeWindow.Get()})
        if (overlay != nullptr && m_pListener != nullptr)
            overlay->RemoveCallback(m_pListener, 1);
    if (m_pWindow != nullptr && m_pListener != nullptr)
        m_pWindow->RemoveCallback(m_pListener, 1);
    if (m_pEventManager != nullptr)
        m_pEventManager->Release();
    m_pEventManager = nullptr;
    if (!m_manager.IsNull())
    {
        m_manager->SetActiveView(nullptr);
        if (!m_pageView.IsNull())
            m_manager->RemoveView(m_pageView);
    }
    if (!m_pageView.IsNull())
        m_pageView->SetPenInputCallback(nullptr, 0);
    m_pageView.Release();
    m_manager.Release();
    m_penStyle.Release();
    m_disconnectWindow.Release();
    m_awayWindow.Release();
    m_shadeWindow.Release();
    m_container.Release();
    if (m_pWindow != nullptr)
    {
        m_pWindow->Destroy();
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
}

YOSBOOL YSAStudentWindow::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSInterface>(this, id, out);
}

int32_t YSAStudentWindow::Retain()
{
    return ++m_nRefCount;
}

int32_t YSAStudentWindow::Release()
{
    const int32_t count = --m_nRefCount;
    if (count == 0)
        delete this;
    return count;
}

YGSBitmapImage* YSAStudentWindow::_Image(const wchar_t* name) const
{
    const auto found = m_images.find(name);
    return found != m_images.end() ? found->second.Get() : nullptr;
}

YOSBOOL YSAStudentWindow::GetDevice(YTDDevice** out)
{
    return YDKHandOut(m_device.Get(), out);
}

YOSBOOL YSAStudentWindow::GetDocument(YOMDocument** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return !m_manager.IsNull() && m_manager->GetDocument(out) ? 1 : 0;
}

bool YSAStudentWindow::_IsNetworkDevice()
{
    return !m_device.IsNull() && m_device->GetProductID() == YTD_PRODUCT_MOBILE;
}

void YSAStudentWindow::AttachDevice(YTDDevice* device)
{
    if (!m_device.IsNull())
    {
        if (!m_deviceSource.IsNull() && m_pEventManager != nullptr)
            m_pEventManager->RemoveListener(m_deviceSource);
        m_pen.ReleasePen();
        m_device->SetDocumentSync(nullptr, nullptr, 0);
        m_device.Release();
        m_deviceSource.Release();
        m_deviceTransform.Release();
    }
    m_pen.Reset();
    m_pen.SetTransform(nullptr);
    if (device == nullptr)
        return;
    m_device = YDKPtr<YTDDevice>(device);
    m_device->SetDocumentSync(this, m_listenedDocument, 1);
    if (m_device->GetEventSource(&m_deviceSource) && !m_deviceSource.IsNull() && m_pEventManager != nullptr)
        m_pEventManager->AddListener(m_deviceSource);
    _UpdateDeviceTransform();
}

void YSAStudentWindow::_UpdateDeviceTransform()
{
    m_deviceTransform.Release();
    m_pen.SetTransform(nullptr);
    if (m_device.IsNull() || _IsNetworkDevice() || g_oGeometryFactory.IsNull())
        return;
    YDKPtr<YOMDocument> document;
    YDKPtr<YOMPage> page;
    if (!GetDocument(&document) || document.IsNull() || !document->GetCurrentPage(&page) || page.IsNull())
        return;
    YOSPOINT first = {0, 0}, second = {0, 0};
    float angle = 0;
    uint32_t width = 0, height = 0;
    m_device->GetSize(&width, &height);
    if (!page->GetGeometry(&first, &second, &angle) || width == 0 || height == 0)
        return;
    g_oGeometryFactory->CreateScaling((second.x - first.x) / width, (second.y - first.y) / height,
                                      &m_deviceTransform);
    m_pen.SetTransform(m_deviceTransform);
}

bool YSAStudentWindow::_Shows(YWSWindow* window)
{
    return window != nullptr && window->IsVisible();
}

bool YSAStudentWindow::IsPageShown()
{
    YDKPtr<YWSWindow> page;
    return GetPageViewWindow(&page) && _Shows(page);
}

bool YSAStudentWindow::IsDisconnectShown()
{
    return _Shows(m_disconnectWindow);
}

bool YSAStudentWindow::IsAwayShown()
{
    return _Shows(m_awayWindow);
}

bool YSAStudentWindow::IsShadeShown()
{
    return _Shows(m_shadeWindow);
}

void YSAStudentWindow::_UpdateOverlays()
{
    YDKPtr<YWSWindow> page;
    GetPageViewWindow(&page);
    auto show = [](YWSWindow* window, bool on) {
        if (window != nullptr)
            window->Show(on ? 1 : 0);
    };
    // Disconnected before away, away before shaded.
    const bool disconnected = m_bDisconnected;
    const bool away = !disconnected && m_nAwayState == 1;
    const bool shaded = !disconnected && !away && m_bShaded;
    const bool paletteOpen = m_pTools != nullptr && m_pTools->IsVisible();
    if (disconnected && paletteOpen)
        m_pTools->ToggleVisible();
    show(m_disconnectWindow, disconnected);
    show(m_awayWindow, away);
    show(m_shadeWindow, shaded);
    // The open palette keeps the page view hidden under it.
    const bool pageOn = !disconnected && !away && !shaded && !(m_pTools != nullptr && m_pTools->IsVisible());
    show(page, pageOn);
}

void YSAStudentWindow::SetConnected(bool connected)
{
    if (m_pWindow != nullptr)
        m_pWindow->Enable(connected ? 1 : 0);
    m_bDisconnected = !connected;
    _UpdateOverlays();
    if (connected && !m_pageView.IsNull())
        m_pageView->Redraw();
    if ((m_pTools == nullptr || !m_pTools->IsVisible()) && !m_container.IsNull())
        m_container->Enable(connected ? 1 : 0);
    if (connected)
        return;
    std::lock_guard<std::mutex> guard(m_pathLock);
    if (m_ownPath.empty() && !m_collaborationPath.empty())
        m_ownPath = OwnDocumentPath(m_collaborationPath, m_deviceName);
    if (!m_ownPath.empty() && !m_manager.IsNull() && !m_manager->Save(m_ownPath.c_str()))
        YDK_LOG(YOS_LOG_ERROR, m_pWindow, L"The student's page was not saved to %ls", m_ownPath.c_str());
}

void YSAStudentWindow::SetShade(bool on)
{
    m_bShaded = on;
    _UpdateOverlays();
    if (m_nAwayState == 1 && !m_awayWindow.IsNull())
        m_awayWindow->Invalidate(0, nullptr);
    if (m_bDisconnected && !m_disconnectWindow.IsNull())
        m_disconnectWindow->Invalidate(0, nullptr);
}

void YSAStudentWindow::SetAwayState(uint32_t state)
{
    m_nAwayState = state;
    _UpdateOverlays();
}

void YSAStudentWindow::SetPaused(bool on)
{
    m_bPaused = on;
    Invalidate();
}

void YSAStudentWindow::SetPenStyle(YOMToolObject* style, uint32_t toolCode)
{
    m_penStyle = YDKPtr<YOMToolObject>(style);
    m_nPenToolCode = toolCode;
    if (!m_pageView.IsNull())
        m_pageView->SetTabletTool(style, toolCode);
}

void YSAStudentWindow::ClearPageSelection()
{
    if (!m_pageView.IsNull())
        m_pageView->DeselectAll();
}

YOSBOOL YSAStudentWindow::GetPageViewWindow(YWSWindow** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return !m_pageView.IsNull() && m_pageView->GetWindow(out) ? 1 : 0;
}

void YSAStudentWindow::Invalidate()
{
    if (m_pWindow != nullptr)
        m_pWindow->Invalidate(0, nullptr);
    // The overlays are drawn with the page: all of it again.
    if (!m_pageView.IsNull())
        m_pageView->Invalidate();
    if (!m_shadeWindow.IsNull() && m_shadeWindow->IsVisible())
        m_shadeWindow->Invalidate(0, nullptr);
}

void YSAStudentWindow::ToggleStudentTools()
{
    if (m_device.IsNull() || _IsNetworkDevice() || m_pTools == nullptr)
        return;
    m_pen.ReleasePen();
    if (!m_pageView.IsNull())
        m_pageView->OnTabletMove(YOSPOINT{-100, -100}, YSATickCount(), nullptr, 0);
    m_pTools->ToggleVisible();
}

std::wstring YSAStudentWindow::OwnNamePart(const std::wstring& deviceName)
{
    std::wstring part = deviceName.substr(0, YSA_OWN_NAME_MAX);
    for (wchar_t& c : part)
        if (!IsNameCharacter(c))
            c = L'_';
    return part;
}

std::wstring YSAStudentWindow::OwnDocumentPath(const std::wstring& collaborationPath, const std::wstring& deviceName)
{
    if (collaborationPath.empty())
        return std::wstring();
    const size_t slash = collaborationPath.rfind(L'/');
    const size_t nameStart = slash == std::wstring::npos ? 0 : slash + 1;
    size_t dot = collaborationPath.rfind(L'.');
    if (dot == std::wstring::npos || dot < nameStart)
        dot = collaborationPath.size();
    const std::wstring stem = collaborationPath.substr(0, dot) + OwnNamePart(deviceName);
    const std::wstring extension = collaborationPath.substr(dot);
    std::wstring path = stem + extension;
    // Never over another file: the collaboration document itself when the
    // name part is empty, another student's copy of the same name.
    for (uint32_t n = 2; PathExists(path) && n < 10000; ++n)
        path = stem + L"_" + std::to_wstring(n) + extension;
    return PathExists(path) ? std::wstring() : path;
}

bool YSAStudentWindow::GetDocumentPath(std::wstring& path)
{
    std::lock_guard<std::mutex> guard(m_pathLock);
    path = m_ownPath.empty() ? m_collaborationPath : m_ownPath;
    return true;
}

void YSAStudentWindow::OnPenInputDown(uint32_t button, float x, float y, uint32_t toolCode, float lineWidth,
                                      uint32_t lineColor, uint32_t lineStyle, uint32_t lineEnds, uint32_t fillColor,
                                      uint32_t transparency)
{
    if (m_device.IsNull())
        return;
    uint32_t pen = 0;
    switch (toolCode)
    {
    case YOM_TOOL_PEN:
        pen = 1;
        break;
    case YOM_TOOL_HIGHLIGHTER:
        pen = 2;
        break;
    case YOM_TOOL_ERASER:
        pen = 3;
        break;
    case YOM_TOOL_SELECTION:
        pen = 0;
        break;
    default:
        YDK_LOG(YOS_LOG_ERROR, m_pWindow, L"Invalid Pen Type %d", static_cast<int>(toolCode));
        return;
    }
    m_device->SendPenDown(static_cast<uint8_t>(button), x, y, pen, lineWidth, lineColor, lineStyle, lineEnds,
                          fillColor, static_cast<uint8_t>(std::min<uint32_t>(transparency, 255)));
}

void YSAStudentWindow::OnPenInputMove(uint32_t button, float x, float y)
{
    if (!m_device.IsNull())
        m_device->SendPenMove(static_cast<uint8_t>(button), x, y);
}

void YSAStudentWindow::OnPenInputUp(uint32_t button, float x, float y)
{
    if (!m_device.IsNull())
        m_device->SendPenUp(static_cast<uint8_t>(button), x, y);
}

void YSAStudentWindow::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    if (m_pEventManager != nullptr && m_pEventManager->DispatchEvent(event))
        return;
    const YOS_EVENT_ID id = event->GetCode();
    const uint32_t type = YOSEventTypeNumber(id);
    if (type != 0 && type == m_nDocumentType)
        _OnDocumentEvent(event, (YOSEventGroup(id) << 8) | YOSEventCode(id));
    else if (type != 0 && (type == m_nTabletType || type == m_nDeviceType))
        _OnTabletEvent(event, type);
    YDKWindow<YWSWindow>::OnEvent(event);
}

void YSAStudentWindow::_OnDocumentEvent(YOSEvent* event, uint32_t code)
{
    if (code == YOM_EVENT_OBJECT_DRAW)
    {
        const YOM_DRAW_EVENT_RECORD* draw = YOMDrawEventRecord(event);
        YOMObject* object = static_cast<YOMObject*>(YOMEventValue(event, 1));
        YGSGraphics* graphics = static_cast<YGSGraphics*>(YOMEventValue(event, 2));
        if (draw != nullptr && draw->pass == YOM_DRAW_PASS_PAGE_OVER && object != nullptr && graphics != nullptr &&
            object->GetType() == YOM_OBJECT_PAGE)
            _DrawPageOverlays(object, graphics);
        return;
    }
    // Changes a network tablet received, posted on the device's source.
    const YOS_EVENT_RECORD* record = event->GetData();
    if (record == nullptr || m_deviceSource.IsNull() || YOSEventSender(record) != m_deviceSource.Get() ||
        m_pageView.IsNull())
        return;
    YOMObject* first = static_cast<YOMObject*>(YOMEventValue(event, 1));
    void* second = YOMEventValue(event, 2);
    const uint32_t number = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(second));
    if (first == nullptr && code != YOM_EVENT_CHILD_ADDED && code != YOM_EVENT_CHILD_REMOVED)
        return;
    switch (code)
    {
    case YOM_EVENT_OBJECT_CHANGED:
        m_pageView->ApplyRemoteObjectChanged(first);
        break;
    case YOM_EVENT_METADATA_CHANGED:
        if (second != nullptr)
            m_pageView->ApplyRemoteMetadataChanged(first, static_cast<const wchar_t*>(second));
        break;
    case YOM_EVENT_ANIMATION_STARTED:
        m_pageView->ApplyRemoteAnimation(first, number);
        break;
    case YOM_EVENT_CHILD_ADDED:
        if (second != nullptr)
            m_pageView->ApplyRemoteObjectAdded(
                first, static_cast<YOMObject*>(second),
                static_cast<uint32_t>(reinterpret_cast<uintptr_t>(YOMEventValue(event, 3))));
        break;
    case YOM_EVENT_CHILD_REMOVED:
        if (second != nullptr)
            m_pageView->ApplyRemoteObjectRemoved(static_cast<YOMObject*>(second), first);
        break;
    case YOM_EVENT_SELECTION_SYNC:
        // The view's list parameter carries the group of the selected
        // objects, which it asks for its object interface.
        m_pageView->ApplyRemoteSelection(reinterpret_cast<YOSList*>(static_cast<YOSInterface*>(first)), number);
        break;
    default:
        break;
    }
}

bool YSAStudentWindow::_IsEditingEnabled()
{
    return !m_container.IsNull() && m_container->IsEnabled();
}

void YSAStudentWindow::_OnTabletEvent(YOSEvent* event, uint32_t type)
{
    const YOS_EVENT_RECORD* record = event->GetData();
    if (record == nullptr || m_pageView.IsNull() || m_manager.IsNull() || m_device.IsNull() ||
        m_deviceSource.IsNull() || YOSEventSender(record) != m_deviceSource.Get())
        return;
    if (!_IsNetworkDevice() && m_deviceTransform.IsNull())
        return;
    if (!_IsEditingEnabled())
        return;
    const uint32_t group = YOSEventGroup(record->id), code = YOSEventCode(record->id);
    if (type == m_nDeviceType)
    {
        if (group == YTD_GROUP_CHANGED && code == YTD_DEVICE_CHANGED_ENABLED)
        {
            if (m_pTools != nullptr && m_pTools->IsVisible())
                ToggleStudentTools();
            Invalidate();
        }
        return;
    }
    if (group == YTD_GROUP_PEN)
        m_pen.OnEvent(code, record);
}

void YSAStudentWindow::OnWindowSize(YWSWindow* window)
{
    if (window == nullptr || window != m_pWindow)
        return;
    float width = 0, height = 0;
    m_pWindow->GetClientSize(&width, &height);
    m_pageWidth = std::max(width - 2 * kMargin, 0.0f);
    m_pageHeight = std::max(height - kLess, 0.0f);
    if (!m_container.IsNull())
        m_container->SetBounds(kMargin, kMargin, m_pageWidth, m_pageHeight);
    YDKPtr<YWSWindow> page;
    GetPageViewWindow(&page);
    for (YWSWindow* part : {page.Get(), m_disconnectWindow.Get(), m_awayWindow.Get(), m_shadeWindow.Get()})
        if (part != nullptr)
            part->SetBounds(0, 0, m_pageWidth, m_pageHeight);
    if (m_pTools != nullptr)
        m_pTools->Resize(m_pageWidth, m_pageHeight);
    // 15 per cent, without the float error of 0.15 (15, not 16, of 100).
    const float e = static_cast<float>(std::min(std::ceil(std::min(m_pageWidth, m_pageHeight) * 15.0 / 100.0), 50.0));
    m_pauseSquare = {m_pageWidth - e, 0, m_pageWidth, e};
    m_toolSquare = {m_pageWidth - e, m_pageHeight - e, m_pageWidth, m_pageHeight};
    _UpdateDeviceTransform();
    Invalidate();
}

void YSAStudentWindow::OnWindowClose(YWSWindow* window, uint8_t* answer)
{
    if (window == nullptr || window != m_pWindow || answer == nullptr)
        return;
    if (!g_oSystem.IsNull() && !g_oSystem->IsIdle())
        *answer = 1;
}

void YSAStudentWindow::_DrawPageOverlays(YOMObject* page, YGSGraphics* graphics)
{
    // The squares are of the page area's units; the page is drawn in its
    // own, at whatever zoom, into the view or an image of it: they go into
    // the page's corners at the scale the page is drawn with.
    YDKPtr<YOSTransform> transform;
    double scale = 1;
    if (graphics->GetTransform(&transform) && !transform.IsNull())
    {
        YOSMATRIX m{};
        transform->GetMatrix(m);
        scale = std::sqrt(m.M11 * m.M11 + m.M12 * m.M12);
    }
    YOSPOINT first = {0, 0}, second = {0, 0};
    float angle = 0;
    if (!(scale > 0) || !std::isfinite(scale) || !page->GetGeometry(&first, &second, &angle))
        return;
    const float side = static_cast<float>((m_toolSquare.right - m_toolSquare.left) / scale);
    const YOSRECT pause = {second.x - side, first.y, second.x, first.y + side};
    const YOSRECT tool = {second.x - side, second.y - side, second.x, second.y};
    _DrawOverlays(graphics, pause, tool);
}

void YSAStudentWindow::_DrawOverlays(YGSGraphics* graphics, const YOSRECT& pause, const YOSRECT& tool)
{
    const YOSBOOL antialias = graphics->GetAntialias();
    graphics->SetAntialias(1);
    if (m_bPaused)
        YSADrawImageIn(graphics, _Image(L"IMAGE_PAUSE_STATUS"), pause);
    _DrawToolCursor(graphics, tool);
    graphics->SetAntialias(antialias);
}

void YSAStudentWindow::_DrawToolCursor(YGSGraphics* graphics, const YOSRECT& square)
{
    if (m_device.IsNull())
        return;
    if (m_device->IsInteractive())
    {
        YSADrawImageIn(graphics, _Image(L"IMAGE_CONTROL_ICON"), square);
        return;
    }
    if (_IsNetworkDevice() || m_pTools == nullptr)
        return;
    switch (m_pTools->GetCurrentTool())
    {
    case YSA_STUDENT_TOOL_SELECTION:
        YSADrawImageIn(graphics, _Image(L"IMAGE_SELECTION_TOOL"), square);
        break;
    case YSA_STUDENT_TOOL_HIGHLIGHTER:
        YSADrawImageIn(graphics, YSATintImage(_Image(L"IMAGE_HIGHLIGHTER_MASK"), m_pTools->GetCurrentColor()),
                   square);
        YSADrawImageIn(graphics, _Image(L"IMAGE_OVERLAY_HIGHLIGHTER_MASK"), square);
        break;
    case YSA_STUDENT_TOOL_ERASER:
        YSADrawImageIn(graphics, _Image(L"IMAGE_ERASER"), square);
        break;
    default:
        YSADrawImageIn(graphics, YSATintImage(_Image(L"IMAGE_PEN_MASK"), m_pTools->GetCurrentColor()), square);
        YSADrawImageIn(graphics, _Image(L"IMAGE_OVERLAY_PEN_MASK"), square);
        break;
    }
}

void YSAStudentWindow::_PaintOverlay(YWSWindow* window, YGSGraphics* graphics, YGSBitmapImage* image)
{
    float width = 0, height = 0;
    window->GetClientSize(&width, &height);
    if (m_bShaded)
        graphics->FillRectangle(0, 0, width, height, kShadeColor);
    else
    {
        YDKPtr<YGSGraphics> rendered;
        if (!m_pageView.IsNull() && width >= 1 && height >= 1 && m_pageView->RenderPage(width, height, &rendered) &&
            !rendered.IsNull())
            static_cast<YGSOffScreenGraphics*>(rendered.Get())->CopyFromGraphics(graphics, 0, 0);
        graphics->FillRectangle(0, 0, width, height, kDimColor);
    }
    const float side = 0.3f * width;
    YSADrawImageIn(graphics, image,
               YOSRECT{(width - side) / 2, (height - side) / 2, (width + side) / 2, (height + side) / 2});
}

void YSAStudentWindow::OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t)
{
    if (window == nullptr || graphics == nullptr)
        return;
    if (window == m_pWindow)
    {
        float width = 0, height = 0;
        m_pWindow->GetClientSize(&width, &height);
        graphics->FillRectangle(0, 0, width, height, kFrameColor);
        const YOSBOOL antialias = graphics->GetAntialias();
        graphics->SetAntialias(1);
        graphics->DrawText(m_deviceName.c_str(), 0, m_pageHeight + kMargin, width, height, L"%DEFAULT_FONT%", 12, 0,
                           YGS_TEXT_ELLIPSIS, YGS_TEXT_ALIGN_CENTER, kTextColor);
        graphics->SetAntialias(antialias);
    }
    else if (window == m_disconnectWindow.Get())
        _PaintOverlay(window, graphics, _Image(L"IMAGE_DEVICE_DISCONNECT"));
    else if (window == m_awayWindow.Get())
        _PaintOverlay(window, graphics, _Image(L"IMAGE_DEVICE_AWAY"));
    else if (window == m_shadeWindow.Get())
    {
        float width = 0, height = 0;
        window->GetClientSize(&width, &height);
        graphics->FillRectangle(0, 0, width, height, kShadeColor);
        _DrawOverlays(graphics, m_pauseSquare, m_toolSquare);
    }
}

bool YSAStudentWindow::IsPaletteVisible()
{
    return m_pTools != nullptr && m_pTools->IsVisible();
}

void YSAStudentWindow::OnPalettePen(uint32_t code, const YTD_TABLET_PEN_RECORD& pen)
{
    if (m_pTools != nullptr)
        m_pTools->OnPenEvent(code, pen);
}

void YSAStudentWindow::OnPadCommand(uint32_t command)
{
    if (command <= YSA_PAD_COMMAND_LAST_TOOL)
    {
        if (m_pTools != nullptr)
            m_pTools->SelectTool(command + 1);
    }
    else if (command == YSA_PAD_COMMAND_UNDO)
        m_manager->ExecuteCommand(kUndo, nullptr);
    else if (command == YSA_PAD_COMMAND_REDO)
        m_manager->ExecuteCommand(kRedo, nullptr);
    else if (command == YSA_PAD_COMMAND_PALETTE)
        ToggleStudentTools();
    Invalidate();
}

void YSAStudentWindow::OnToolSettings(const YSA_STUDENT_TOOL_SETTINGS& settings)
{
    if (m_pTools == nullptr)
        return;
    if (settings.tool != 0)
        m_pTools->SelectTool(settings.tool);
    if (settings.hasWidth)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &settings.width, sizeof(bits));
        m_pTools->SetToolProperty(0, bits);
    }
    m_pTools->SetToolProperty(1, settings.color);
    // The selection tool has no style to change; a new one, as the page
    // view may hold the old one for a stroke.
    YDKPtr<YOMObjectFactory> factory = YSACoteachObjectFactory();
    YDKPtr<YOMToolObject> style;
    if (m_penStyle.IsNull() || factory.IsNull() ||
        !factory->CreateInkTool(settings.hasWidth ? settings.width : m_penStyle->GetLineWidth(), settings.color,
                                settings.transparency, settings.lineStyle, 0, &style) ||
        style.IsNull())
        return;
    style->SetLineStyle(settings.lineStyle);
    style->SetFillColor(settings.fillColor);
    SetPenStyle(style, m_nPenToolCode);
}
