// The control-panel system: packages read from the folder "dev_hotzones" of
// the system folder, the live panels with their placements on capture
// devices and their hit testing, the loaded packages that run region
// commands or hand the pen to a handler library, and the manager that keeps
// the panels by name and follows the device manager.
//
// Panels are kept in the manager's table without a reference: the release
// that takes a panel's last reference removes its entry under the table's
// lock, so a lookup under that lock never meets a panel on its way out.
#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "YCSControlPanelLocationWindow.h"
#include "YCSControlPanels.h"
#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YOSEvents.h"

class YOSXMLElement;
class YOSZipFileIO;
class YCSControlPanelCoreImpl;
class YCSControlPanelLocationWindow;
class YCSControlPanelManagerImpl;
class YDKEventManager;
class YWSWindow;

// The process's number of the capture-device event type, set at module
// initialisation (0 before).
extern uint32_t g_nYCSControlPanelDeviceEventType;
// The numbers of the location wizard's end and tick event types, likewise.
extern uint32_t g_nYCSLocationDoneEventType;
extern uint32_t g_nYCSLocationTickEventType;
// The manager the module made; null outside its initialisation.
extern YCSControlPanelManagerImpl* g_pYCSControlPanelManager;

// The name of the control-panel folder inside the system folder.
constexpr const wchar_t* kYCSControlPanelFolder = L"dev_hotzones";

// ---- packages

// A fixed location: the panel lies at this rectangle (device coordinates)
// on every device of the product.
struct YCS_CONTROL_PANEL_DEVICE_INFO
{
    uint32_t reserved[2];
    uint32_t productId;
    float left;
    float top;
    float right;
    float bottom;
};

struct YCS_CONTROL_REGION_PARSER
{
    YDKPtr<YOSShape> shape;
    std::wstring name;
    // The region's last element child, a clone; null when it has none.
    YDKPtr<YOSXMLElement> action;
};

// One package read whole: what its manifest says. A package that breaks a
// rule of the manifest gives no parser.
class YCSControlPanelParser final : public YDKCounted<YOSInterface>
{
public:
    // Opens the package at the full path; true and a parser with one
    // reference, or false and none.
    static YOSBOOL Open(const wchar_t* path, YCSControlPanelParser** out);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    const std::wstring& GetName() const { return m_name; }
    const std::wstring& GetSysName() const { return m_sysName; }
    uint32_t GetStyle() const { return m_nStyle; }
    // Not retained; null when the package has none.
    YOSObject* GetIconImage() const { return m_oIcon; }
    YOSObject* GetDisplayImage() const { return m_oDisplay; }
    YOSShape* GetForm() const { return m_oForm; }
    const std::vector<YCS_CONTROL_PANEL_DEVICE_INFO>& GetFixedLocations() const { return m_fixed; }
    const std::vector<YCS_CONTROL_REGION_PARSER>& GetRegions() const { return m_regions; }
    // The handler library's full path in the control-panel folder; empty
    // when the manifest names none.
    const std::wstring& GetHandlerPath() const { return m_handlerPath; }

private:
    YCSControlPanelParser() = default;

    bool _ParseManifest(YOSZipFileIO* package);
    bool _ParseImages(YOSXMLElement* images);
    bool _ParseForm(YOSXMLElement* form);
    bool _ParseFixed(YOSXMLElement* fixed);
    bool _ParseFixedDevice(YOSXMLElement* location);
    bool _ParseRegions(YOSXMLElement* regions);
    bool _ParseRegion(YOSXMLElement* region);
    // The picture of the entry into `out`: true when the entry is missing
    // (`out` unchanged) or loaded, false when it does not decode.
    bool _LoadImage(const std::wstring& entry, YDKPtr<YOSObject>& out);

    std::wstring m_name;
    std::wstring m_sysName;
    uint32_t m_nStyle = 0;
    YDKPtr<YOSObject> m_oIcon;
    YDKPtr<YOSObject> m_oDisplay;
    YDKPtr<YOSShape> m_oForm;
    std::vector<YCS_CONTROL_PANEL_DEVICE_INFO> m_fixed;
    std::wstring m_handlerPath;
    std::vector<YCS_CONTROL_REGION_PARSER> m_regions;
    YOSZipFileIO* m_pPackage = nullptr; // while parsing
};

// Whether a manifest's HANDLER may name a library: a plain file name, not
// hidden, without "..".
bool YCSIsPlainHandlerName(const std::wstring& name);

// ---- panels

// The panels by name; shared by the manager and every panel it made, so
// that a panel outliving the manager can still leave it.
struct YCSControlPanelTable
{
    std::recursive_mutex lock;
    std::map<std::wstring, YCSControlPanelCoreImpl*> panels;
};

// The key of a location: the device's product, net id and device id; net
// and device id both 0xFFFFFFFF stand for every device of the product.
struct YCS_UNIQUE_DEVICE_INFO
{
    uint32_t productId;
    uint32_t netId;
    uint32_t deviceId;
    bool operator<(const YCS_UNIQUE_DEVICE_INFO& other) const
    {
        if (productId != other.productId)
            return productId < other.productId;
        if (netId != other.netId)
            return netId < other.netId;
        return deviceId < other.deviceId;
    }
};

class YCSControlPanelCoreImpl final : public YCSControlPanel, public YOSEventListenerCallback
{
public:
    YCSControlPanelCoreImpl(std::shared_ptr<YCSControlPanelTable> table, const wchar_t* sysName,
                            const wchar_t* name, uint32_t style, YOSObject* displayImage, YOSObject* iconImage,
                            YOSShape* form, YCSControlPanelCallback* callback);
    ~YCSControlPanelCoreImpl() override;

    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL GetSysName(YOSString** out) override;
    YOSBOOL GetName(YOSString** out) override;
    uint32_t GetStyle() override { return m_nStyle; }
    YOSBOOL GetDisplayImage(YOSObject** out) override;
    YOSBOOL GetIconImage(YOSObject** out) override;
    YOSBOOL GetForm(YOSShape** out) override;
    YOSBOOL AddRegion(const wchar_t* name, YOSShape* shape) override;
    YOSBOOL RemoveRegion(const wchar_t* name) override;
    YOSBOOL GetRegionShape(const wchar_t* name, YOSShape** out) override;
    uint32_t GetRegionCount() override;
    YOSBOOL GetRegionName(uint32_t index, YOSString** out) override;
    int32_t AttachDevice(YCSDevice* device) override;
    int32_t PlaceOnDevice(YCSDevice* device, float left, float top, float right, float bottom) override;
    YOSBOOL RemovePlacement(int32_t key) override;
    YOSBOOL DetachDevice(YCSDevice* device) override;
    uint32_t GetPlacementCount() override { return GetPlacementCount(nullptr); }
    uint32_t GetPlacementCount(YCSDevice* device) override;
    int32_t GetPlacementKey(uint32_t index) override { return GetPlacementKey(nullptr, index); }
    int32_t GetPlacementKey(YCSDevice* device, uint32_t index) override;
    int32_t SetFixedLocation(uint32_t productId, float left, float top, float right, float bottom) override;

    // Hit testing of the pen events of the panel's devices.
    void OnEvent(YOSEvent* event) override;

    const std::wstring& SysName() const { return m_sysName; }
    // Unique in the process, unlike the panel's address, which a later
    // panel may take.
    uint64_t Serial() const { return m_nSerial; }
    // Takes every placement away and calls the callback no more: for an
    // owner that goes while others may still hold the panel.
    void Abandon();

private:
    struct Region
    {
        std::wstring name;
        YDKPtr<YOSShape> shape;    // what GetRegionShape copies, under the lock
        YDKPtr<YOSShape> hitShape; // a copy only hit testing touches
        YOSRECT bounds;
    };
    typedef std::vector<Region> Regions;

    // The placement keys whose device is a child of the device (all for null).
    std::vector<int32_t> _KeysOn(YCSDevice* device);
    // The regions the next hit test walks; replaced, never changed in place.
    std::shared_ptr<const Regions> _Regions();
    void _SetRegions(std::shared_ptr<const Regions> regions);

    std::atomic<int32_t> m_nRefCount{1};
    const uint64_t m_nSerial;
    std::shared_ptr<YCSControlPanelTable> m_table;
    YDKPtr<YOSEventListener> m_oListener;
    YDKPtr<YOSEventHost> m_oHost;
    std::mutex m_lock;
    const std::wstring m_sysName;
    const std::wstring m_name;
    const uint32_t m_nStyle;
    YDKPtr<YOSObject> m_oDisplay;
    YDKPtr<YOSObject> m_oIcon;
    YDKPtr<YOSShape> m_oForm; // copied under the lock
    YOSRECT m_formBounds = {0, 0, 0, 0};
    YCSControlPanelCallback* m_pCallback; // under the lock
    std::shared_ptr<const Regions> m_regions;
    std::map<YCS_UNIQUE_DEVICE_INFO, YOSRECT> m_locations;
    int32_t m_nNextKey = 0;
    std::map<int32_t, YDKPtr<YCSDevice>> m_placements;
    // Registration number of a placement's device -> its key.
    std::unordered_map<uint32_t, int32_t> m_deviceIndex;
};

// ---- loaded packages

class YCSControlPanelImpl final : public YDKCounted<YOSInterface>, public YCSControlPanelCallback
{
public:
    YCSControlPanelImpl() = default;
    ~YCSControlPanelImpl() override;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    // Reads the package, loads its handler library (when it names one) and
    // makes its panel through the manager; false leaves no panel behind.
    bool Load(const wchar_t* path);

    void OnRegionPenDown(int32_t key, const wchar_t* region, int32_t pen, float x, float y, uint32_t extra) override;
    void OnRegionPenMove(int32_t key, const wchar_t* region, int32_t pen, float x, float y, uint32_t extra) override;
    void OnRegionPenUp(int32_t key, const wchar_t* region, int32_t pen, float x, float y, uint32_t extra) override;

    YCSControlPanelCoreImpl* GetControlPanel() const { return m_pPanel; }

private:
    bool _LoadHandler(const std::wstring& path);
    void _RunRegionCommands(YOSXMLElement* action);

    YCSControlPanelHandler* m_pHandler = nullptr;
    void* m_pLibrary = nullptr;
    std::map<std::wstring, YDKPtr<YOSXMLElement>> m_actions;
    YCSControlPanelCoreImpl* m_pPanel = nullptr; // one reference
};

// Whether the library at the path may be loaded as a handler: it lies
// (after every link is followed) directly in the folder, is a regular file,
// and neither it nor the folder is owned or writable by another user. Its
// real path goes to `real`; the reason for a refusal to `why`.
bool YCSCheckHandlerLibrary(const std::wstring& folder, const std::wstring& path, std::string* real,
                            std::wstring* why);

// ---- manager

// The manager also opens the location wizard when a pen reports the
// location button: the wizard is made, shown and destroyed on the GTK thread
// through the manager's kit event manager (bound to a hidden window of its
// own while the services run); while it is open the manager's hook on the
// located device's source takes that device's pen and button events on its
// posting thread, so no ink is drawn meanwhile. The wizard's pointer is read
// under the wizard lock; every wizard call made there returns without
// waiting for the GTK thread.
class YCSControlPanelManagerImpl final : public YCSControlPanelManager,
                                         public YCSControlPanelFactory,
                                         public YOSEventListenerCallback,
                                         public YOSEventHook,
                                         public YCSLocationWindowCallback
{
public:
    YCSControlPanelManagerImpl();
    ~YCSControlPanelManagerImpl() override;

    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL GetControlPanels(YOSList** out) override;
    YOSBOOL GetControlPanel(const wchar_t* sysName, YCSControlPanel** out) override;
    YOSBOOL CreateControlPanel(const wchar_t* sysName, const wchar_t* name, uint32_t style, YOSObject* displayImage,
                               YOSObject* iconImage, YOSShape* form, YCSControlPanelCallback* callback,
                               YCSControlPanel** out) override;
    void OnEvent(YOSEvent* event) override;
    // The located device's events on its posting thread: pen and button
    // events go to OnEvent and no further.
    YOSBOOL HookEvent(YOSEvent* event) override;
    // The wizard is finished: its end is posted on the manager's own source.
    void OnLocationDone() override;

    // The wizard's host while the services run: made and taken down on the
    // GTK thread (waiting for it from another thread).
    void StartWizardHost();
    void StopWizardHost();
    // What tests read: the open wizard (GTK thread), whether the hook is in
    // and whether the manager hears the device's events.
    YCSControlPanelLocationWindow* GetWizard() const { return m_pWizard; }
    bool IsHooked();
    bool IsFollowing(YCSDevice* device);

    // The panel made for a package of this plug-in, with one reference.
    YCSControlPanelCoreImpl* MakePanel(const wchar_t* sysName, const wchar_t* name, uint32_t style,
                                       YOSObject* displayImage, YOSObject* iconImage, YOSShape* form,
                                       YCSControlPanelCallback* callback);
    // Loads every "*.zip" of the control-panel folder (none when there is no
    // such folder); answers how many loaded.
    size_t LoadPackages();
    // Follows the device manager's devices: the eligible ones (usable,
    // connected, top level) get the panels, the others lose them. A followed
    // device also gets the panels made since it was last given them: a
    // device change can reach the manager before its packages are loaded.
    // On the manager's own event host only, where device changes arrive.
    void RefreshDevices();
    // Has the manager's host refresh the devices (the devices known before
    // the module started).
    void RequestRefresh();
    // Detaches every device and lets go of the packages; called once before
    // the last release.
    void Shutdown();

    size_t PackageCount();
    const std::shared_ptr<YCSControlPanelTable>& Table() const { return m_table; }

private:
    struct WizardRequest
    {
        // The location button's toggle on the device, or the end of the
        // wizard of that generation.
        bool toggle;
        YDKPtr<YCSDevice> device;
        uint32_t generation;
    };

    struct TablePanel
    {
        uint64_t serial;
        YDKPtr<YCSControlPanel> panel;
    };
    // A followed device: its source and the serials of the panels it was given.
    struct Followed
    {
        YDKPtr<YOSEventSource> source;
        std::set<uint64_t> given;
    };

    std::vector<YDKPtr<YCSControlPanel>> _Panels();
    std::vector<TablePanel> _TablePanels();
    void _OnPenEvent(const YOS_EVENT_RECORD* header, YCSDevice* device);
    // Any thread: the request runs on the GTK thread later.
    void _PostWizardRequest(WizardRequest request);
    // On the GTK thread.
    static uint32_t _RunWizardRequests(void* manager);
    static YOSBOOL _StartHost(void* manager);
    static YOSBOOL _StopHost(void* manager);
    void _OpenWizard(YCSDevice* device);
    void _CloseWizard();
    // The wizard of a located device that is gone or unusable now ends.
    void _CheckLocatedDevice();

    std::atomic<int32_t> m_nRefCount{1};
    std::shared_ptr<YCSControlPanelTable> m_table;
    YDKPtr<YOSEventListener> m_oListener;
    YDKPtr<YOSEventHost> m_oHost;
    YDKPtr<YOSEventSource> m_oOwnSource;
    YDKPtr<YOSEventSource> m_oDeviceSource;
    // Under the refresh lock: registration number -> the followed device.
    std::mutex m_refreshLock;
    std::map<uint32_t, Followed> m_attached;
    std::mutex m_packagesLock;
    std::vector<YDKPtr<YCSControlPanelImpl>> m_packages;
    bool m_bShutDown = false;

    // The wizard's host: a hidden window that the manager's listener hears
    // (GTK thread).
    YDKPtr<YWSWindow> m_oHostWindow;
    // Guarded by the wizard lock: the wizard, the device it locates, the
    // processor the hook is in, the requests waiting and the host's events.
    std::mutex m_wizardLock;
    YCSControlPanelLocationWindow* m_pWizard = nullptr;
    YDKPtr<YCSDevice> m_oLocated;
    YDKPtr<YOSEventProcessor> m_oHooked;
    std::deque<WizardRequest> m_requests;
    YDKEventManager* m_pHostEvents = nullptr;
    std::atomic<uint32_t> m_nGeneration{0};
};
