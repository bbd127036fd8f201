/*
 * Shows vote results in a modal dialog whose content is a multimedia clip that draws the results
 * itself. The constructor makes the bare dialog, OnWindowInitialize fills it with the clip and the
 * edit button, and RunModal takes that content down again when the dialog ends. Results, display
 * settings and edit mode all travel as named string properties of the clip's player, so most
 * methods do nothing without one. Player events come back through OnEvent, which stores changed
 * settings in the registry. The dialog itself lives until the last Release.
 */
#include "YVMVoteViewResultsWindow.h"

#include <vector>

#include "YDKEventManager.h"
#include "YVMWindowCount.h"
#include "YDKFacilities.h"
#include "YDKGeometry.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKRegistryKey.h"
#include "YDKServices.h"
#include "YDKUtils.h"
#include "YOSIO.h"
#include "YVMClipIds.h"
#include "YVMNativeClip.h"
#include "ygs/YGSGraphics.h"
#include "yms/YMSMultimedia.h"
#include "yws/YWSDataTransfer.h"

namespace
{
constexpr uint32_t kDialogStyle = 17316;
constexpr uint32_t kDialogFlags = 34;
constexpr uint32_t kButtonStyle = 16781314;
constexpr uint32_t kMediaStyle = 20482;
// Scope and root are shared by _LoadProperties and _SaveProperties; both must use the same pair,
// or settings would be stored where the next window does not look.
constexpr uint32_t kGlobalScope = 2;
constexpr uint32_t kSystemRoot = 1;
constexpr wchar_t kImageOn[] = L"IMAGE_EDIT_MODE_ON";
constexpr wchar_t kImageOff[] = L"IMAGE_EDIT_MODE_OFF";
constexpr wchar_t kEdit[] = L"STR_EDIT";
constexpr wchar_t kSave[] = L"STR_SAVE";
constexpr wchar_t kProperties[] = L"YM_VOTE_RESULT_PROPERTIES";
constexpr wchar_t kEditMode[] = L"YM_EDIT_MODE";

// A missing string shows its key, so a button or title is not left blank.
const wchar_t* ModuleText(const wchar_t* key)
{
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? text : key;
}

std::wstring ResultsText(YOSString* string)
{
    return string != nullptr && string->GetBuffer() != nullptr ? std::wstring(string->GetBuffer()) : std::wstring();
}

// The size of the file, or -1 when it cannot be opened.
int64_t FileSize(const wchar_t* path)
{
    YDKPtr<YOSIO> io;
    if (g_oIOFactory.IsNull() || !g_oIOFactory->CreateFileIO(&io) || io.IsNull() || !io->Open(path, YOS_IO_READ))
        return -1;
    uint32_t size = 0;
    const bool known = io->GetSize(&size) != 0;
    // The file is closed before returning, as LoadResultsFile opens the same path again to read
    // it.
    io->Close();
    // The 32-bit size is widened to 64 bits so that -1 stays distinct from every real size. A size
    // that cannot be read also gives -1.
    return known ? static_cast<int64_t>(size) : -1;
}
} // namespace

// Null strings become empty ones, which later switch off the settings or the results property. The
// results text is copied because it is not used until OnWindowInitialize.
YVMVoteViewResultsWindow::YVMVoteViewResultsWindow(const YOSGUID& clipId, const wchar_t* title,
                                                   const wchar_t* settingsName, const wchar_t* propertyKey,
                                                   const wchar_t* resultsText)
    : m_clipId(clipId), m_settingsName(settingsName != nullptr ? settingsName : L""),
      m_propertyKey(propertyKey != nullptr ? propertyKey : L""), m_resultsText(resultsText != nullptr ? resultsText : L"")
{
    YDKGetImage(kImageOn, &m_imageOn);
    YDKGetImage(kImageOff, &m_imageOff);
    // On failure the object still exists, but IsBuilt stays false and RunModal returns 2, so a
    // caller need not handle an exception.
    if (g_oWindowTable.IsNull() || m_pListener == nullptr ||
        !g_oWindowTable->CreateDialog(YVM_RESULTS_LAYOUT, 0, 0, 800, 600, kDialogStyle, kDialogFlags, nullptr,
                                      &m_pWindow) ||
        m_pWindow == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The results dialog cannot be made");
        return;
    }
    m_pWindow->SetText(title != nullptr ? title : L"");
    // Built means that the listener is attached too: without it no handler would run and the
    // dialog would stay empty.
    m_bBuilt = m_pWindow->AddCallback(m_pListener) != 0;
}

// The caller owns the one reference the new object starts with and must give it back with Release,
// as the destructor is private. The kind picks the clip, title, settings name and results property
// together.
YVMVoteViewResultsWindow* YVMVoteViewResultsWindow::Create(YVMResultsKind kind, const wchar_t* resultsText)
{
    if (kind == YVMResultsKind::kSession)
        return new YVMVoteViewResultsWindow(YVM_CLIP_SESSION_RESULTS, ModuleText(L"STR_SESSION_RESULTS"),
                                            YVM_SESSION_RESULTS_SETTINGS, L"YM_VOTE_SESSION_RESULT", resultsText);
    return new YVMVoteViewResultsWindow(YVM_CLIP_QUESTION_RESULTS, ModuleText(L"STR_QUESTION_RESULTS"),
                                        YVM_QUESTION_RESULT_SETTINGS, L"YM_VOTE_QUESTION_RESULT", resultsText);
}

YVMVoteViewResultsWindow::~YVMVoteViewResultsWindow()
{
    // The content goes before the dialog, since the event manager and the child windows were built
    // on it.
    _ReleaseContent();
    if (m_pWindow != nullptr)
    {
        // The listener is taken off before Destroy, so that closing the window does not call into
        // an object that is being destroyed.
        m_pWindow->RemoveCallback(m_pListener, 1);
        m_pWindow->Destroy();
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
}

int32_t YVMVoteViewResultsWindow::Retain()
{
    return YVMCountUp(&m_nCount);
}

int32_t YVMVoteViewResultsWindow::Release()
{
    // The result is held in a local because the member no longer exists after the delete.
    const int32_t count = YVMCountDown(&m_nCount);
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YVMVoteViewResultsWindow::QueryInterface(const YOSIID& id, void** out)
{
    return YDKQueryInterfaceOnly(static_cast<YOSInterface*>(this), id, out);
}

uint32_t YVMVoteViewResultsWindow::RunModal(YWSWindow* parent)
{
    if (m_pWindow == nullptr || !m_bBuilt)
        return 2;
    const uint32_t result = m_pWindow->DoModal(parent);
    // The content is released as soon as the dialog ends, while the dialog window stays until the
    // destructor. With m_media null again, a later run can build the content anew.
    _ReleaseContent();
    return result;
}

// Runs after the modal loop and again from the destructor, so each part is tested or reset and a
// second pass does no harm. Listeners and callbacks are removed while the source and the window
// they hang on are still held.
void YVMVoteViewResultsWindow::_ReleaseContent()
{
    if (m_pEvents != nullptr)
    {
        if (!m_source.IsNull())
            m_pEvents->RemoveListener(m_source);
        m_pEvents->Release();
        m_pEvents = nullptr;
    }
    m_source.Release();
    m_player.Release();
    if (!m_media.IsNull())
    {
        m_media->RemoveCallback(m_pListener, 1);
        m_media.Release();
    }
    m_clip.Release();
    m_button.Release();
    m_area.Release();
    // The id was taken from the window system and goes back to it; resetting it stops the second
    // pass from returning it twice.
    if (m_nButtonId != YWS_ID_NONE && !g_oWindowSystem.IsNull())
        g_oWindowSystem->ReleaseId(m_nButtonId);
    m_nButtonId = YWS_ID_NONE;
}

void YVMVoteViewResultsWindow::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    // The event manager has the first say, and an event it handles goes no further.
    if (m_pEvents != nullptr && m_pEvents->DispatchEvent(event))
        return;
    std::wstring changed;
    // Every event recognised as a player's ends here, but just a change of the settings property
    // is saved; changes of other properties are dropped.
    if (YVMReadPlayerEvent(event->GetData(), &changed))
    {
        if (changed == kProperties)
            _SaveProperties();
        return;
    }
    YDKWindow<YWSWindow>::OnEvent(event);
}

void YVMVoteViewResultsWindow::OnWindowInitialize(YWSWindow* sender)
{
    // A media window that already exists means the content is built, so a repeated call does not
    // build it twice.
    if (sender != m_pWindow || !m_media.IsNull() || g_oWindowFactory.IsNull() || g_oWindowSystem.IsNull())
        return;
    // The children go in the dialog's drawing area.
    if (!m_pWindow->GetControl(YVM_RESULTS_AREA, 1, &m_area) || m_area.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, m_pWindow, L"The results dialog has no %ls", YVM_RESULTS_AREA);
        return;
    }
    m_nButtonId = g_oWindowSystem->CreateId();
    // The button takes the size of the "on" picture, or 32 by 32 without one.
    const float buttonWidth = m_imageOn.IsNull() ? 32.0f : static_cast<float>(m_imageOn->GetWidth());
    const float buttonHeight = m_imageOn.IsNull() ? 32.0f : static_cast<float>(m_imageOn->GetHeight());
    // A button that cannot be made is not fatal: the space key still toggles the edit mode.
    if (g_oWindowFactory->CreateButtonWindow(L"BUTTON_EXIT", 0, 0, buttonWidth, buttonHeight, kButtonStyle, 0, m_area,
                                             m_nButtonId, ModuleText(kEdit), &m_button) &&
        !m_button.IsNull())
        _SetButton(false);
    float width = 800, height = 600;
    m_pWindow->GetClientSize(&width, &height);
    // The clip must come first because the multimedia window is created around it. If either
    // fails, the dialog still opens, just without a player.
    if (YVMCreateClip(m_clipId, &m_clip) &&
        g_oWindowFactory->CreateMultimediaWindow(L"RESULTS_FLASH_WINDOW", 0, 0, width, height, kMediaStyle, 0, m_area,
                                                 m_clip, &m_media) &&
        !m_media.IsNull())
    {
        // The same listener serves the dialog and the multimedia window, which is why the handlers
        // compare the sender.
        m_media->AddCallback(m_pListener);
        m_media->GetPlayer(&m_player);
    }
    if (!m_player.IsNull())
    {
        m_player->SetProperty(L"YM_BACKGROUND", L"FALSE");
        // The natural size gives the proportions for the dialog and for _Layout; it stays 0 by 0
        // without a player.
        m_player->GetSize(&m_fNaturalWidth, &m_fNaturalHeight);
    }
    // Stored settings are applied before the player's events are listened to below, so this first
    // load is not taken for a change to save.
    _LoadProperties();
    m_pEvents = new YDKEventManager(m_pWindow, m_pListener);
    if (!m_player.IsNull() && m_player->GetEventSource(&m_source) && !m_source.IsNull())
        m_pEvents->AddListener(m_source);
    _SetResults(m_resultsText.c_str());

    // These values serve as a fallback if the monitor's rectangle is not filled in.
    YOSRECT monitor{0, 0, 1024, 768};
    g_oWindowSystem->GetMonitorRect(YWS_MONITOR_FULL, YWS_AREA_CURRENT_MONITOR, &monitor);
    const float monitorWidth = monitor.right - monitor.left, monitorHeight = monitor.bottom - monitor.top;
    width = 0.8f * monitorWidth;
    height = 0.8f * monitorHeight;
    // Scales the clip to fit 80 percent of the monitor. On 1920 by 1080 the space is 1536 by 864;
    // an 800 by 600 clip gets the smaller factor, 1.44 rather than 1.92, and the dialog becomes
    // 1152 by 864. The test avoids a division by zero, and without a natural size the full 1536 by
    // 864 is used.
    if (m_fNaturalWidth != 0 && m_fNaturalHeight != 0)
    {
        const float factor = std::min(height / m_fNaturalHeight, width / m_fNaturalWidth);
        width = m_fNaturalWidth * factor;
        height = m_fNaturalHeight * factor;
    }
    m_pWindow->SetSize(width, height);
    m_pWindow->SetMinimumSize(width / 3, height / 3);
    _Layout();
    // The centre is the middle of the edges and not half the width, so it also holds on a second
    // monitor: edges 1920 and 3840 give 2880.
    YDKCenterWindowOnScreen(m_pWindow, (monitor.left + monitor.right) / 2, (monitor.top + monitor.bottom) / 2);
    if (!m_media.IsNull())
        m_media->SetFocus();
}

void YVMVoteViewResultsWindow::_Layout()
{
    if (m_pWindow == nullptr)
        return;
    float cw = 0, ch = 0, bw = 0, bh = 0;
    m_pWindow->GetClientSize(&cw, &ch);
    if (!m_button.IsNull())
        m_button->GetSize(&bw, &bh);
    // The 30 is twice the 15 pixel margin used for the button. A client area of 1152 by 864 with a
    // 32 by 32 button leaves 1090 by 802; very small windows stop at 0 instead of going negative.
    float width = std::max(0.0f, cw - bw - 30), height = std::max(0.0f, ch - bh - 30);
    YDKFitAspectRatio(m_fNaturalWidth, m_fNaturalHeight, width, height);
    if (!m_player.IsNull())
        m_player->SetSize(width, height);
    // The clip is centred in the whole client area, not in the space left beside the button.
    if (!m_media.IsNull())
        m_media->SetBounds((cw - width) * 0.5f, (ch - height) * 0.5f, width, height);
    // The button sits 15 pixels from the lower right corner: at 1105, 817 in the same example.
    if (!m_button.IsNull())
        m_button->Move(cw - bw - 15, ch - bh - 15);
}

void YVMVoteViewResultsWindow::OnWindowSize(YWSWindow* sender)
{
    if (sender == m_pWindow)
        _Layout();
}

void YVMVoteViewResultsWindow::OnWindowActiveChanged(YWSWindow* sender)
{
    // Handing the focus to the clip on activation lets the keyboard work there without a click.
    if (sender == m_pWindow && m_pWindow->IsActive() && !m_media.IsNull())
        m_media->SetFocus();
}

void YVMVoteViewResultsWindow::OnWindowGroup160Code6(YWSWindow* sender)
{
    // Reads the settings again while the dialog is visible, so values stored since it was built
    // reach the clip.
    if (sender == m_pWindow && m_pWindow->IsVisible())
        _LoadProperties();
}

void YVMVoteViewResultsWindow::OnWindowMouseDown(YWSWindow* sender, uint8_t, float, float, int32_t, int32_t, int32_t,
                                                 int32_t, uint32_t)
{
    if (!m_media.IsNull() && sender == m_media)
        m_media->SetFocus();
}

void YVMVoteViewResultsWindow::OnWindowKeyDown(YWSWindow* sender, uint8_t key)
{
    // Keys count from the dialog or the clip; a key sent by the button is left alone here.
    if (sender != m_pWindow && (m_media.IsNull() || sender != m_media))
        return;
    // The O key is reckoned as 14 places after A, which relies on letter key codes being
    // consecutive. Control must be held at that moment.
    if (key == YWS_KEY_SPACE)
        _ToggleEditMode();
    else if (key == YWS_KEY_A + (L'O' - L'A') && !g_oWindowSystem.IsNull() &&
             (g_oWindowSystem->IsKeyDown(YWS_KEY_CONTROL) & YWS_KEY_HELD) != 0)
        _LoadResultsFile();
}

void YVMVoteViewResultsWindow::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t,
                                            int32_t)
{
    if (graphics == nullptr || g_oWindowSystem.IsNull() ||
        (sender != m_pWindow && (m_media.IsNull() || sender != m_media)))
        return;
    float width = 0, height = 0;
    sender->GetClientSize(&width, &height);
    // The background is painted in the system's panel colour, for the dialog and the multimedia
    // window alike.
    graphics->FillRectangle(0, 0, width, height, g_oWindowSystem->GetSystemColor(YWS_COLOR_PANEL));
}

void YVMVoteViewResultsWindow::OnWindowCommand(YWSWindow* sender, uint16_t id)
{
    // The button tells every window above it: the dialog acts once.
    if (id == m_nButtonId && m_nButtonId != YWS_ID_NONE && !m_button.IsNull() && sender == m_button)
        _ToggleEditMode();
}

void YVMVoteViewResultsWindow::_SetButton(bool editing)
{
    if (m_button.IsNull())
        return;
    YGSBitmapImage* image = editing ? m_imageOn.Get() : m_imageOff.Get();
    // The same picture is given for all four image arguments, so it changes with the edit mode
    // alone. The caption names what the next press does: Save while editing, Edit otherwise.
    m_button->SetImages(image, image, image, image);
    m_button->SetText(ModuleText(editing ? kSave : kEdit));
}

void YVMVoteViewResultsWindow::_LoadProperties()
{
    if (m_settingsName.empty() || m_player.IsNull())
        return;
    YDKRegistryKey key(kGlobalScope, kSystemRoot, YVM_RESULTS_KEY);
    YDKPtr<YOSString> value;
    // With nothing stored yet, the player keeps the settings it started with.
    if (key.GetString(m_settingsName.c_str(), &value) && !value.IsNull())
        m_player->SetProperty(kProperties, value->GetBuffer());
}

void YVMVoteViewResultsWindow::_SaveProperties()
{
    if (m_settingsName.empty() || m_player.IsNull())
        return;
    YDKPtr<YOSString> value;
    // The settings are stored as the string the player returns, without being parsed, so their
    // format is a matter for the clip.
    if (!m_player->GetProperty(kProperties, &value) || value.IsNull())
        return;
    YDKRegistryKey key(kGlobalScope, kSystemRoot, YVM_RESULTS_KEY);
    if (!key.SetString(m_settingsName.c_str(), value->GetBuffer()))
        YDK_LOG(YOS_LOG_ERROR, m_pWindow, L"The results settings cannot be stored under %ls", m_settingsName.c_str());
}

void YVMVoteViewResultsWindow::_SetResults(const wchar_t* text)
{
    // The property name set by the kind tells the clip which results it receives; null text is
    // passed as empty, which replaces earlier results.
    if (!m_player.IsNull() && !m_propertyKey.empty())
        m_player->SetProperty(m_propertyKey.c_str(), text != nullptr ? text : L"");
    if (!m_media.IsNull())
        m_media->Invalidate(1, nullptr);
}

void YVMVoteViewResultsWindow::_ToggleEditMode()
{
    if (m_player.IsNull())
        return;
    YDKPtr<YOSString> mode;
    if (!m_player->GetProperty(kEditMode, &mode) || mode.IsNull())
        return;
    // The mode is read from the clip and not kept here, so the two cannot drift apart. "TRUE"
    // turns to "FALSE" and brings back the Edit caption; other text, also an empty one, turns
    // editing on.
    const bool editing = ResultsText(mode) != L"TRUE";
    m_player->SetProperty(kEditMode, editing ? L"TRUE" : L"FALSE");
    _SetButton(editing);
    if (!m_media.IsNull())
        m_media->Invalidate(1, nullptr);
}

bool YVMVoteViewResultsWindow::LoadResultsFile(const wchar_t* path)
{
    // A file under two bytes has no text; one over the cap is no results file.
    const int64_t size = path != nullptr ? FileSize(path) : -1;
    YDKString text;
    // The lower bound is tested first, because -1 for a null or unreadable path would become a
    // huge number in the unsigned comparison. 4194304 bytes still pass, 4194305 do not.
    if (size < 2 || static_cast<uint64_t>(size) > YVM_RESULTS_FILE_MAX || !YDKReadTextFile(path, text))
        return false;
    // The text goes straight to the clip; m_resultsText keeps the results the window was made
    // with.
    _SetResults(text.GetBuffer());
    return true;
}

void YVMVoteViewResultsWindow::_LoadResultsFile()
{
    YDKPtr<YWSFileDialog> dialog;
    if (g_oWindowFactory.IsNull() || !g_oWindowFactory->CreateFileDialog(nullptr, m_media, &dialog) ||
        dialog.IsNull())
        return;
    const uint32_t filter = dialog->AddFilter(0, L"Results XML File");
    dialog->AddFilterPattern(filter, L"xml");
    // A result other than 1 ends here without a message, since no file was chosen.
    if (dialog->DoModal(m_media) != 1)
        return;
    YDKPtr<YOSString> folder, name;
    if (!dialog->GetFolder(&folder) || !dialog->GetFileName(&name))
        return;
    // The two parts are joined as they come, so the folder must already end with its separator.
    const std::wstring path = ResultsText(folder) + ResultsText(name);
    if (LoadResultsFile(path.c_str()))
        return;
    // A file that is unreadable, too short or too large gets the same warning, and the clip goes
    // on showing its earlier results.
    YDKPtr<YWSWindow> box;
    if (g_oWindowFactory->CreateMessageBox(ModuleText(L"STR_QUESTION_RESULTS"), ModuleText(L"STR_RESULTS_FILE_BAD"),
                                           YWS_MB_OK | YWS_MB_ICON_WARNING, &box) &&
        !box.IsNull())
        box->DoModal(m_pWindow);
}
