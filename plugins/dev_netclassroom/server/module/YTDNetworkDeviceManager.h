// The classroom service behind YNDNetworkDeviceManager: the settings (ports,
// automatic starts, bind address), the teacher pass code, the two servers
// started and stopped on the GTK main thread, and every accepted connection
// followed through its handshake. Authentication and the devices it makes
// come on top of the pending connections kept here.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <boost/signals2/connection.hpp>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YOSEvents.h"
#include "YMPProtocol.h"
#include "YMPServer.h"
#include "YNDManagerProbe.h"
#include "YNDNetworkDeviceManager.h"

class YDKEventManager;
class YVMClass;
class YWSWindow;

class YTDNetworkDeviceManager final : public YDKCounted<YNDNetworkDeviceManager>,
                                      public YNDNetworkDeviceManagerProbe,
                                      public YOSEventListenerCallback
{
public:
    static constexpr uint32_t DEFAULT_PORTS[2] = {59710, 59711};
    // Beyond these a new connection is closed at accept.
    static constexpr size_t MAX_CONNECTIONS = 256;
    static constexpr size_t MAX_PENDING_PER_ADDRESS = 64;
    static constexpr uint32_t CODE_DIGITS = 8;
    static constexpr size_t MIN_CODE = 6;
    static constexpr size_t MAX_CODE = 20;

    // Reads the settings and starts the services whose automatic start is on.
    YTDNetworkDeviceManager();

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL StartService(uint32_t kind) override;
    YOSBOOL StopService(uint32_t kind) override;
    YOSBOOL IsServiceRunning(uint32_t kind) override;
    YOSBOOL GetPort(uint32_t kind, uint32_t* port) override;
    void SetPort(uint32_t kind, uint32_t port) override;
    YOSBOOL GetTeacherPassword(YOSString** out) override;
    YOSBOOL SetTeacherPassword(const wchar_t* code) override;
    YOSBOOL SetServiceAutoStart(uint32_t kind, YOSBOOL start) override;

    uint32_t GetPendingCount(uint32_t kind) override;
    void HoldRemovalJobs(bool hold) override;
    uint32_t GetClassChanges() override;
    unsigned long GetClassChangeThread() override;
    int32_t GetActiveClassId() override;

    // The vote model's events, on the GTK thread through the hidden window.
    void OnEvent(YOSEvent* event) override;

private:
    ~YTDNetworkDeviceManager() override;

    struct Pending
    {
        uint32_t kind;
        std::string address;
        boost::signals2::connection validated;
        boost::signals2::connection message;
        boost::signals2::connection disconnected;
    };

    bool _StartNetworkService(uint32_t kind);
    bool _StopNetworkService(uint32_t kind);
    // Runs the member on the main thread and waits.
    bool _OnMainThread(bool (YTDNetworkDeviceManager::*member)(uint32_t), uint32_t kind);
    void _ReadSettings();
    void _ReadTeacherCode();
    bool _StoreTeacherCode(const std::wstring& code);
    void _ForgetSharedCode();

    void OnNewConnection(uint32_t kind, boost::shared_ptr<YMPConnection> connection,
                         const boost::system::error_code& error);
    void OnConnectionValidated(uint32_t kind, YMPProtocolPtr protocol, const boost::system::error_code& error,
                               mobileprotocol::DEVICE_TYPE type);
    void OnMessageAvailable(uint32_t kind, YMPProtocolPtr protocol, YMPMessagePtr message);
    void OnConnectionDropped(uint32_t kind, YMPProtocolPtr protocol, const boost::system::error_code& error);
    void DisconnectProtocolSlots(const YMPProtocolPtr& protocol, bool all);
    // Closes and forgets the kind's pending connections (its server stopped).
    void _DropPending(uint32_t kind);

    void RemoveDevices(uint32_t kind, bool stopping, uint16_t code);
    void DisconnectDevicesIOServiceThread(uint32_t kind, uint16_t code);
    void WhackDevicesIOServiceThread(uint32_t kind);
    void _EndRemoval();
    void _ListenToVoteModel();
    void _StopListening();
    void OnActiveClassChanged(YVMClass* classObject);
    void SetActiveClass(YVMClass* classObject);

    std::recursive_mutex m_devicesLock;
    boost::shared_ptr<YMPServer> m_servers[2];
    uint32_t m_ports[2] = {DEFAULT_PORTS[0], DEFAULT_PORTS[1]};
    // The address the servers listen on; empty: every address.
    std::string m_bindAddress;
    std::wstring m_teacherCode;
    std::map<YMPProtocolPtr, Pending> m_pending;

    std::mutex m_waitLock;
    std::condition_variable m_removal;
    bool m_bRemoving = false;
    bool m_bStopping = false;
    bool m_bHold = false;

    YOSEventListener* m_pListener = nullptr;
    YWSWindow* m_pDummyWindow = nullptr;
    YDKEventManager* m_pEvents = nullptr;
    YDKPtr<YOSEventSource> m_voteSource;
    bool m_bListening = false;
    // Guards the active class (and later the voters' records).
    std::recursive_mutex m_voterLock;
    YDKPtr<YVMClass> m_activeClass;
    uint32_t m_nClassChanges = 0;
    unsigned long m_nClassChangeThread = 0;
    std::condition_variable m_holdChanged;
};
