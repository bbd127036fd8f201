#include "YCMSplashWindow.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "YCMComponentManager.h"
#include "YCMWindowTexts.h"
#include "YDKFacilities.h"
#include "YDKImage.h"
#include "YDKModule.h"
#include "YDKServices.h"
#include "ygs/YGSGraphics.h"

namespace
{
constexpr wchar_t kSplashImage[] = L"IMAGE_SPLASH";
constexpr wchar_t kSplashTitle[] = L"yorel Splash Window";
constexpr uint32_t kSplashStyle = 0x14000;
// Where the picture is missing: the size of the one the archive ships.
constexpr uint32_t kDefaultWidth = 400;
constexpr uint32_t kDefaultHeight = 300;
constexpr float kNoticeMargin = 5;
constexpr float kNoticeHeight = 45;
// Centred at the bottom of the box.
constexpr uint32_t kNoticeAlignment = 20;
constexpr YGSCOLOR kNoticeColor = 0xFF5C5C5C;
constexpr uint32_t kLargestNoticeSize = 8;

} // namespace

// The open splash windows of the module. A window still open when the
// module stops keeps the list (and its close command) alive until it goes.
struct YCMSplashList
{
    std::mutex lock;
    std::condition_variable emptied;
    std::vector<YWSWindow*> windows;
    YDKPtr<YWSWindowSystem> system;
    // The command that asks a splash to close, delivered on the GTK thread.
    uint16_t closeCommand = YWS_ID_NONE;
    // The picture decoded ahead by PreparePicture's thread: set by the
    // thread, read once it has been joined.
    std::mutex pictureGuard;
    std::thread pictureThread;
    YDKPtr<YGSBitmapImage> picture;
    bool pictureTaken = true;

    ~YCMSplashList()
    {
        EndPicture();
        if (!system.IsNull() && closeCommand != YWS_ID_NONE)
            system->ReleaseId(closeCommand);
    }

    void EndPicture()
    {
        std::lock_guard<std::mutex> guard(pictureGuard);
        if (pictureThread.joinable())
            pictureThread.join();
        picture.Release();
        pictureTaken = true;
    }

    // The prepared picture (null when its decode failed); false when none
    // was prepared or a splash took it already.
    bool TakePicture(YDKPtr<YGSBitmapImage>& out)
    {
        std::lock_guard<std::mutex> guard(pictureGuard);
        if (pictureThread.joinable())
            pictureThread.join();
        if (pictureTaken)
            return false;
        pictureTaken = true;
        out = picture;
        picture.Release();
        return true;
    }
};

namespace
{
std::mutex g_splashGuard;
std::shared_ptr<YCMSplashList> g_splashList;

std::shared_ptr<YCMSplashList> CurrentList()
{
    std::lock_guard<std::mutex> guard(g_splashGuard);
    return g_splashList;
}
} // namespace

void YCMSplashWindow::InitializeList()
{
    auto list = std::make_shared<YCMSplashList>();
    list->system = g_oWindowSystem;
    if (!list->system.IsNull())
        list->closeCommand = list->system->CreateId();
    std::lock_guard<std::mutex> guard(g_splashGuard);
    g_splashList = std::move(list);
}

void YCMSplashWindow::PreparePicture()
{
    std::shared_ptr<YCMSplashList> list = CurrentList();
    if (list == nullptr)
        return;
    std::lock_guard<std::mutex> guard(list->pictureGuard);
    if (list->pictureThread.joinable() || !list->pictureTaken)
        return;
    // The list joins the thread before it goes, so the thread may use it.
    YCMSplashList* target = list.get();
    try
    {
        list->pictureThread = std::thread([target] {
            YDKPtr<YGSBitmapImage> picture;
            if (YDKGetImage(kSplashImage, &picture))
                target->picture = picture;
        });
    }
    catch (const std::system_error&)
    {
        // No thread: the splash decodes its picture when it opens.
        return;
    }
    list->pictureTaken = false;
}

bool YCMSplashWindow::CloseAll()
{
    std::shared_ptr<YCMSplashList> list;
    {
        std::lock_guard<std::mutex> guard(g_splashGuard);
        list.swap(g_splashList);
    }
    if (list == nullptr)
        return true;
    // The decode ahead ends before the module lets go of the image table.
    list->EndPicture();
    std::unique_lock<std::mutex> lock(list->lock);
    // Sent, not closed here: a window call from this thread would wait for
    // the GTK thread, which may itself be waiting for this stop. On the GTK
    // thread the close happens before SendCommand returns.
    const std::vector<YWSWindow*> windows = list->windows;
    for (YWSWindow* window : windows)
        window->Retain();
    lock.unlock();
    for (YWSWindow* window : windows)
    {
        if (!list->system.IsNull() && list->closeCommand != YWS_ID_NONE)
            list->system->SendCommand(window, list->closeCommand, 0);
        window->Release();
    }
    lock.lock();
    const bool closed = list->emptied.wait_for(lock, std::chrono::milliseconds(kCloseAllMilliseconds),
                                               [&] { return list->windows.empty(); });
    if (!closed)
        YDK_LOG(YOS_LOG_ERROR, nullptr,
                L"%u splash windows were still open %u ms after the module stopped; they close when the GTK thread "
                L"runs again",
                static_cast<unsigned>(list->windows.size()), static_cast<unsigned>(kCloseAllMilliseconds));
    return closed;
}

size_t YCMSplashWindow::OpenCount()
{
    std::shared_ptr<YCMSplashList> list = CurrentList();
    if (list == nullptr)
        return 0;
    std::lock_guard<std::mutex> lock(list->lock);
    return list->windows.size();
}

YOSRECT YCMSplashWindow::NoticeBox(uint32_t width, uint32_t height)
{
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    return {kNoticeMargin, h - kNoticeHeight - kNoticeMargin, w - kNoticeMargin, h - kNoticeMargin};
}

uint32_t YCMSplashWindow::NoticeSize(YGSGraphics* graphics, const wchar_t* notice)
{
    if (graphics == nullptr || notice == nullptr || *notice == 0)
        return 0;
    const YDKString font = YDKGetDefaultFontName();
    for (uint32_t size = kLargestNoticeSize; size >= 1; --size)
    {
        float width = 0;
        float height = 0;
        graphics->MeasureText(notice, font.GetBuffer(), static_cast<float>(size), 0, 0, kNoticeAlignment, &width,
                              &height);
        if (height <= kNoticeHeight)
            return size;
    }
    return 0;
}

void YCMSplashWindow::Show(uint32_t selector, const wchar_t* notice)
{
    YCMSplashWindow* splash = new YCMSplashWindow(selector, notice);
    if (!splash->_Open(selector))
        delete splash;
}

YCMSplashWindow::YCMSplashWindow(uint32_t, const wchar_t* notice)
{
    if (notice != nullptr)
    {
        m_notice = notice;
    }
    else if (!g_oObjectFactory.IsNull())
    {
        YDKPtr<YOSString> text;
        if (g_oObjectFactory->GetMacroValue(L"%COPYRIGHTS%", &text))
            m_notice = YCMStringText(text);
    }
    if (!g_oEventFactory.IsNull())
        m_nComponentEventType = g_oEventFactory->RegisterEventType(&YCM_EVENT_TYPE_COMPONENT_MANAGER);
}

bool YCMSplashWindow::_Open(uint32_t selector)
{
    m_list = CurrentList();
    if (m_list == nullptr || g_oWindowFactory.IsNull() || g_oWindowSystem.IsNull() || m_pListener == nullptr ||
        g_oEventFactory.IsNull())
        return false;
    if (!m_list->TakePicture(m_picture))
        YDKGetImage(kSplashImage, &m_picture);
    if (m_picture.IsNull())
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The picture %ls is missing: the splash window shows the panel colour",
                kSplashImage);
    m_nWidth = m_picture.IsNull() ? kDefaultWidth : m_picture->GetWidth();
    m_nHeight = m_picture.IsNull() ? kDefaultHeight : m_picture->GetHeight();
    if (!g_oWindowFactory->CreateWindow(kSplashTitle, 0, 0, static_cast<float>(m_nWidth),
                                        static_cast<float>(m_nHeight), kSplashStyle, 0, nullptr, &m_pWindow) ||
        m_pWindow == nullptr)
        return false;
    YOSRECT monitor{};
    if (g_oWindowSystem->GetMonitorRect(YWS_MONITOR_WORK_AREA, selector, &monitor))
        m_pWindow->SetPosition(
            std::ceil((monitor.right - monitor.left) * 0.5f - static_cast<float>(m_nWidth) * 0.5f) + monitor.left,
            std::ceil((monitor.bottom - monitor.top) * 0.5f - static_cast<float>(m_nHeight) * 0.5f) + monitor.top);
    m_pEventManager = new YDKEventManager(m_pWindow, m_pListener);
    YOS_EVENT_RECORD record{};
    record.size = YOS_EVENT_RECORD_SHORT_SIZE;
    record.id = YOSMakeEventId(m_nComponentEventType, 0, 0);
    YDKPtr<YOSEvent> end;
    if (!m_pEventManager->IsValid() || !g_oEventFactory->CreateEvent(&record, &end) ||
        !g_oEventFactory->CreateTimerEventSource(nullptr, kLifetimeMilliseconds, 0, end, &m_timer) ||
        m_timer.IsNull() || !m_pEventManager->AddListener(m_timer))
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The splash window's timer cannot be made: no splash window");
        return false;
    }
    m_pWindow->AddCallback(m_pListener);
    m_pWindow->SetVisible(1);
    // Painted now: the program's start that follows may hold the GTK thread
    // for most of the splash's time.
    m_pWindow->Invalidate(2, nullptr);
    m_pWindow->Update();
    {
        std::lock_guard<std::mutex> lock(m_list->lock);
        m_list->windows.push_back(m_pWindow);
    }
    m_bListed = true;
    m_pModule = g_pModule;
    if (m_pModule != nullptr)
        m_pModule->Retain();
    m_timer->Start();
    return true;
}

YCMSplashWindow::~YCMSplashWindow()
{
    if (!m_timer.IsNull())
    {
        m_timer->Stop();
        if (m_pEventManager != nullptr)
            m_pEventManager->RemoveListener(m_timer);
        m_timer.Release();
    }
    // Only a window that never opened is left here; an opened one is gone.
    if (m_pWindow != nullptr && !m_bDestroyed)
        m_pWindow->Destroy();
    if (m_pEventManager != nullptr)
        m_pEventManager->Release();
    m_picture.Release();
    // The list this window joined, even when the module has let go of it.
    if (m_bListed)
    {
        std::lock_guard<std::mutex> lock(m_list->lock);
        m_list->windows.erase(std::remove(m_list->windows.begin(), m_list->windows.end(), m_pWindow),
                              m_list->windows.end());
        m_list->emptied.notify_all();
    }
    if (m_pWindow != nullptr)
        m_pWindow->Release();
    m_list.reset();
    if (m_pModule != nullptr)
        m_pModule->Release();
}

void YCMSplashWindow::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    ++m_nDispatchDepth;
    if (m_pEventManager == nullptr || !m_pEventManager->DispatchEvent(event))
    {
        const uint32_t type = YOSEventTypeNumber(event->GetCode());
        if (type == m_nWindowEventType)
            YDKWindow<YWSWindow>::OnEvent(event);
        else if (type == m_nComponentEventType && m_pWindow != nullptr && !m_bDestroyed)
            m_pWindow->Close();
    }
    // Deleted only once no handler of this object runs any more.
    if (--m_nDispatchDepth == 0 && m_bDestroyed)
        delete this;
}

void YCMSplashWindow::OnWindowClosed(YWSWindow* sender)
{
    if (m_pWindow != nullptr && sender != nullptr && sender->GetId() == m_pWindow->GetId())
        m_bDestroyed = true;
}

void YCMSplashWindow::OnWindowCommand(YWSWindow* sender, uint16_t id)
{
    if (m_pWindow != nullptr && sender == m_pWindow && !m_bDestroyed && m_list != nullptr &&
        id == m_list->closeCommand)
        m_pWindow->Close();
}

void YCMSplashWindow::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t)
{
    if (graphics == nullptr || m_pWindow == nullptr || sender == nullptr || sender->GetId() != m_pWindow->GetId())
        return;
    if (!m_picture.IsNull())
        graphics->DrawImage(m_picture, 0, 0);
    else if (!g_oWindowSystem.IsNull())
        graphics->FillRectangle(0, 0, static_cast<float>(m_nWidth), static_cast<float>(m_nHeight),
                                g_oWindowSystem->GetSystemColor(YWS_COLOR_PANEL));
    const uint32_t size = NoticeSize(graphics, m_notice.c_str());
    if (size == 0)
        return;
    const YOSRECT box = NoticeBox(m_nWidth, m_nHeight);
    const YDKString font = YDKGetDefaultFontName();
    graphics->DrawText(m_notice.c_str(), box.left, box.top, box.right, box.bottom, font.GetBuffer(),
                       static_cast<float>(size), 0, 0, kNoticeAlignment, kNoticeColor);
}
