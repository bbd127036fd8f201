// The message manager: keeps the recent files, the notebook options and the
// grid, which document manager holds which capture device, and the order of
// the document managers the same in every process, through the message
// object "YOMDocumentManager" (owner side in the bus host), and stores the
// recent files and the settings in the user registry.
//
// Threads: document managers call from the GTK thread, the message object
// from its own thread and the application manager from its tick thread; the
// message object's lock serialises them (GetLock lets a caller make several
// calls one step).
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YOSMessage.h"
#include "YOMMessageData.h"
#include "YOMSharedList.h"

class YCSDevice;

// The device's key in the device table: its owner's product id (0 without
// an owner), its device id and its net id.
YOM_DEVICE_INFO YOMDeviceInfoOf(YCSDevice* device);

class YOMMessageManager final : public YDKCounted<YOSInterface>,
                                public YOSMessageObjectCallback,
                                public YOSEventListenerCallback
{
public:
    // Loads the registry (the owner rewrites it), then joins the message
    // object; `client` on every process but the bus host.
    explicit YOMMessageManager(bool client);
    ~YOMMessageManager() override;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL GetEventSource(YOSEventSource** out);
    // No reference; null when the object could not be made.
    YOSMessageObject* GetLock() { return m_object.Get(); }
    bool IsOwner() const { return m_bOwner; }

    // Copies, most recent first.
    std::vector<std::wstring> GetRecentFiles();
    // Appends new strings to the array (made when null).
    void GetRecentFiles(YOSArray** inOut);
    void AddRecentFile(const wchar_t* path);
    void RemoveRecentFile(const wchar_t* path);

    // `manager` null: held by anyone.
    bool IsDeviceAssigned(YOMDocumentManager* manager, YCSDevice* device);
    void AssignDevice(YOMDocumentManager* manager, YCSDevice* device);
    void ReleaseDevice(YOMDocumentManager* manager, YCSDevice* device);
    // The same by the records (manager id 0 with `anyManager`: held by anyone).
    bool IsDeviceAssigned(uint32_t managerId, bool anyManager, const YOM_DEVICE_INFO& device);
    void SetDeviceOwner(uint32_t managerId, const YOM_DEVICE_INFO& device, bool claim);
    std::vector<YOM_DEVICE_HOLDER> GetDevices();

    void SetCurrentManager(YOMDocumentManager* manager);
    void RemoveManager(YOMDocumentManager* manager);
    bool IsCurrentManager(YOMDocumentManager* manager);
    bool AcceptsCommand(YOMDocumentManager* manager, uint32_t command);
    // The same by manager number, with the pass-on codes given.
    void SetCurrentManager(uint32_t managerId, const std::set<uint32_t>& passOn);
    void RemoveManager(uint32_t managerId);
    bool IsCurrentManager(uint32_t managerId);
    bool AcceptsCommand(uint32_t managerId, uint32_t command);
    std::vector<YOM_MANAGER_ENTRY> GetManagers();

    // Called by the settings manager for changes that did not come from here,
    // inside a hold of GetLock() that also covers storing the change.
    void OnSettingsChanged();
    void OnGridSettingsChanged();

    // The message object's callback.
    void ApplyData(int32_t kind, const uint8_t* bytes, uint32_t length) override;
    YOSBOOL GetData(int32_t kind, YOSData** out) override;
    void OnDisconnected() override {}
    void OnResynced() override;
    YOSBOOL SerializeEvent(YOSEvent*, YOSData** out) override;
    YOSBOOL DeserializeEvent(const uint8_t*, uint32_t, YOSEvent** out) override;
    // Application events (owner side).
    void OnEvent(YOSEvent* event) override;

    // The names the object view's documents use.
    void OnMessageData(int32_t kind, const uint8_t* bytes, uint32_t length) { ApplyData(kind, bytes, length); }
    YOSBOOL GetVariableData(int32_t kind, YOSData** out) { return GetData(kind, out); }

private:
    class Guard;

    void _UpdateRecentFiles(const wchar_t* path, bool add);
    std::vector<std::wstring> _ReadRecentFiles();
    void _SaveRecentFiles();
    void _LoadSettings();
    void _SaveSettings();
    void _LoadGridSettings();
    void _SaveGridSettings();
    void _PostDevicesChanged();
    void _PurgeDocumentManagers();
    void _Publish(int32_t kind);
    void _ChangeDevices(const YOMSharedList<YOM_DEVICE_HOLDER>::Change& change);
    void _ChangeManagers(const YOMSharedList<YOM_MANAGER_ENTRY>::Change& change);
    // A client notes the settings value it sends; whether a value of that
    // kind from the owner is to be taken: not while one sent from here has
    // not come back, as the owner made it before it took ours.
    void _NoteSentSettings(int32_t kind);
    bool _TakesSettings(int32_t kind, const uint8_t* bytes, uint32_t length);
    uint32_t _ProcessId() const { return m_nProcessId; }

    bool m_bOwner;
    uint32_t m_nProcessId = 0;
    std::recursive_mutex m_stateLock;
    YDKPtr<YOSMessageObject> m_object;
    YDKPtr<YOSEventSource> m_source;
    YDKPtr<YOSEventListener> m_appListener;
    std::vector<std::wstring> m_recentFiles;
    YOMSharedList<YOM_DEVICE_HOLDER> m_devices;
    YOMSharedList<YOM_MANAGER_ENTRY> m_managers;
    // Processes the application manager reported ended.
    std::set<uint32_t> m_endedProcesses;
    // A client's options and grid values sent and not yet back, oldest first.
    std::map<int32_t, std::deque<std::vector<uint8_t>>> m_sentSettings;
};
