// The notebook options and the grid settings in memory. Storage and sharing
// between processes are the message manager's, which this manager calls for
// changes that did not come from it.
#pragma once

#include <functional>
#include <mutex>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YOMObjectView.h"

// The ten options in the order of SetSettings.
struct YOM_OPTIONS
{
    bool antialiasing = true;
    bool autoRecovery = true;
    bool audioFeedback = true;
    bool fullscreenBorder = true;
    bool connectOnNew = true;
    bool wakeOnWrite = true;
    bool autoDownloadInk = true;
    bool clearLocalStorage = true;
    bool trashcan = true;
    bool option10 = true;
};
bool operator==(const YOM_OPTIONS& a, const YOM_OPTIONS& b);

struct YOM_GRID_SETTINGS
{
    bool snapToGrid = true;
    bool snapToAngle = true;
    bool displayGrid = false;
    int32_t spacing = 5;
};
bool operator==(const YOM_GRID_SETTINGS& a, const YOM_GRID_SETTINGS& b);

int32_t YOMClampGridSpacing(int32_t spacing);

// Option flags as the registry and the bus carry them.
constexpr uint32_t YOM_OPTION_FLAGS_MASK = 0x10BFF;
uint32_t YOMEncodeOptions(const YOM_OPTIONS& options);
YOM_OPTIONS YOMDecodeOptions(uint32_t flags);

class YOMSettingsManagerImpl final : public YDKCounted<YOMSettingsManager>
{
public:
    YOMSettingsManagerImpl();
    ~YOMSettingsManagerImpl() override;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL GetAntialiasing() override { return Options().antialiasing; }
    YOSBOOL GetAutoRecovery() override { return Options().autoRecovery; }
    YOSBOOL GetAudioFeedback() override { return Options().audioFeedback; }
    YOSBOOL GetFullscreenBorder() override { return Options().fullscreenBorder; }
    YOSBOOL GetConnectOnNew() override { return Options().connectOnNew; }
    YOSBOOL GetWakeOnWrite() override { return Options().wakeOnWrite; }
    YOSBOOL GetAutoDownloadInk() override { return Options().autoDownloadInk; }
    YOSBOOL GetClearLocalStorage() override { return Options().clearLocalStorage; }
    YOSBOOL GetTrashcan() override { return Options().trashcan; }
    YOSBOOL GetOption10() override { return 1; }
    YOSBOOL GetSnapToGrid() override { return Grid().snapToGrid; }
    YOSBOOL GetSnapToAngle() override { return Grid().snapToAngle; }
    YOSBOOL GetDisplayGrid() override { return Grid().displayGrid; }
    int32_t GetGridSpacing() override { return Grid().spacing; }
    void SetSettings(YOSBOOL antialiasing, YOSBOOL autoRecovery, YOSBOOL audioFeedback, YOSBOOL fullscreenBorder,
                     YOSBOOL connectOnNew, YOSBOOL wakeOnWrite, YOSBOOL autoDownloadInk, YOSBOOL clearLocalStorage,
                     YOSBOOL trashcan, YOSBOOL option10, YOSInterface* source) override;
    void SetGridSettings(YOSBOOL snapToGrid, YOSBOOL snapToAngle, YOSBOOL displayGrid, int32_t spacing,
                         YOSInterface* source) override;
    YOSBOOL GetEventSource(YOSEventSource** out) override;

    // A copy of the stored values, taken under the mutex.
    YOM_OPTIONS Options();
    YOM_GRID_SETTINGS Grid();
    // Whole records: true when they changed the stored values.
    bool SetOptions(const YOM_OPTIONS& options, YOSInterface* source);
    bool SetGrid(const YOM_GRID_SETTINGS& grid, YOSInterface* source);
    // Runs after a change of the options (the recovery manager's start or
    // stop, once there is one).
    void SetRecoveryHook(std::function<void()> hook);

private:
    std::mutex m_lock;
    YOM_OPTIONS m_options;
    YOM_GRID_SETTINGS m_grid;
    std::function<void()> m_recoveryHook;
    YDKPtr<YOSEventSource> m_source;
};
