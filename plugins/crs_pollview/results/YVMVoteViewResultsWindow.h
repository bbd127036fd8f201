// The results window: a modal dialog showing the current question's or
// session's results through a results clip in a multimedia window. Space
// (or the edit button) toggles the clip's edit mode; the clip's display
// settings are kept in global.reg "/System/YVM\Results" under the kind's
// settings name for the next window of the same kind; Control+O loads a
// results file into the clip. GTK thread only; counted like an interface.
#pragma once

#include <string>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YOSInterface.h"

class YDKEventManager;
class YGSBitmapImage;
class YMSMultimediaClip;
class YMSMultimediaPlayer;
class YOSEventSource;

constexpr wchar_t YVM_RESULTS_LAYOUT[] = L"LAYOUT_RESULTS";
constexpr wchar_t YVM_RESULTS_AREA[] = L"WINDOW_RESULTS";
constexpr wchar_t YVM_RESULTS_KEY[] = L"YVM\\Results";
constexpr wchar_t YVM_QUESTION_RESULT_SETTINGS[] = L"Question Result Settings";
constexpr wchar_t YVM_SESSION_RESULTS_SETTINGS[] = L"Session Results Settings";
// The largest results file Control+O reads.
constexpr uint64_t YVM_RESULTS_FILE_MAX = 4u * 1024 * 1024;

// The two kinds the vote toolbar opens.
enum class YVMResultsKind
{
    kQuestion,
    kSession,
};

class YVMVoteViewResultsWindow final : public YDKWindow<YWSWindow>, public YOSInterface
{
public:
    YVMVoteViewResultsWindow(const YOSGUID& clipId, const wchar_t* title, const wchar_t* settingsName,
                             const wchar_t* propertyKey, const wchar_t* resultsText);
    // One of the two kinds, its title from the plug-in's strings.
    static YVMVoteViewResultsWindow* Create(YVMResultsKind kind, const wchar_t* resultsText);

    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // Whether the dialog exists and the window hears it.
    bool IsBuilt() const { return m_bBuilt; }
    // 2 without a dialog; else the dialog's result, once everything it
    // showed has been let go.
    uint32_t RunModal(YWSWindow* parent);

    // For tests: the dialog, its multimedia window and player, the button.
    YWSWindow* GetDialog() const { return m_pWindow; }
    YWSWindow* GetMultimediaWindow() const { return m_media; }
    YMSMultimediaPlayer* GetPlayer() const { return m_player; }
    YWSWindow* GetEditButton() const { return m_button; }
    // The results file at the path into the clip: false, and nothing
    // changed, for a file that cannot be read, under 2 bytes or over 4 MiB.
    bool LoadResultsFile(const wchar_t* path);

    void OnEvent(YOSEvent* event) override;
    void OnWindowInitialize(YWSWindow* sender) override;
    void OnWindowSize(YWSWindow* sender) override;
    void OnWindowActiveChanged(YWSWindow* sender) override;
    void OnWindowGroup160Code6(YWSWindow* sender) override;
    void OnWindowMouseDown(YWSWindow* sender, uint8_t button, float x, float y, int32_t, int32_t, int32_t, int32_t,
                           uint32_t) override;
    void OnWindowKeyDown(YWSWindow* sender, uint8_t key) override;
    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;

private:
    ~YVMVoteViewResultsWindow() override;
    void _LoadProperties();
    void _SaveProperties();
    void _SetResults(const wchar_t* text);
    void _ToggleEditMode();
    void _LoadResultsFile();
    void _Layout();
    void _SetButton(bool editing);
    void _ReleaseContent();

    int32_t m_nCount = 1; // through the kit's thread exchange
    const YOSGUID m_clipId;
    const std::wstring m_settingsName;
    const std::wstring m_propertyKey;
    const std::wstring m_resultsText;
    bool m_bBuilt = false;
    YDKEventManager* m_pEvents = nullptr;
    YDKPtr<YWSWindow> m_area;
    YDKPtr<YMSMultimediaClip> m_clip;
    YDKPtr<YWSWindow> m_media;
    YDKPtr<YMSMultimediaPlayer> m_player;
    YDKPtr<YOSEventSource> m_source;
    YDKPtr<YWSWindow> m_button;
    uint16_t m_nButtonId = 0xFFFF;
    YDKPtr<YGSBitmapImage> m_imageOn;
    YDKPtr<YGSBitmapImage> m_imageOff;
    float m_fNaturalWidth = 0, m_fNaturalHeight = 0;
};
