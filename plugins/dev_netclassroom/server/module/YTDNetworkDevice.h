// One authenticated mobile device on one connection. A student device gets
// the class list, chooses its student and is marked present; a teacher
// device needs no list. Runs on the I/O thread of its server; what a
// choice stores and makes runs on the manager's login worker.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <boost/enable_shared_from_this.hpp>
#include <boost/signals2/connection.hpp>

#include "YDKPtr.h"
#include "YMPProtocol.h"

class YHDDevice;
class YHDHub;
class YNDTabletDeviceImpl;
class YNDVoteDeviceImpl;
class YTDNetworkDeviceManager;
class YVMClass;
class YVMStudent;

// The product under which the hub and tablet layers list network devices.
constexpr uint32_t YND_NETWORK_PRODUCT_ID = 0x01060001;

class YTDNetworkDevice : public boost::enable_shared_from_this<YTDNetworkDevice>
{
public:
    YTDNetworkDevice(YTDNetworkDeviceManager* manager, const YMPProtocolPtr& protocol, const std::wstring& name,
                     uint32_t number, bool teacher, YVMClass* classObject,
                     const std::vector<YDKPtr<YVMStudent>>& students);
    ~YTDNetworkDevice();

    // Connects the message slot and, for a student, sends the class list.
    void Start();
    bool IsTeacher() const { return m_bTeacher; }
    const std::wstring& GetName() const { return m_name; }
    uint32_t GetNumber() const { return m_nNumber; }
    int32_t GetStudentID() const { return m_nStudentID; }
    int16_t GetAppState() const { return m_nAppState; }
    const YMPProtocolPtr& GetProtocol() const { return m_protocol; }
    // The device's tablet, once made; empty before.
    boost::shared_ptr<YNDTabletDeviceImpl> GetTabletDevice();

    // Ends the device's part in the suite and lets its student go; the
    // connection stays until the object ends.
    void Shutdown();
    void SendShutdown(uint16_t code);
    // The device behind the network hub, through the module's hub factory;
    // false when there is none (no factory, or no package for the product).
    bool CreateHubDevice(YHDHub* hub);
    bool HasHubDevice() const { return !m_hubDevice.IsNull(); }
    void OnMessageAvailable(YMPProtocolPtr protocol, YMPMessagePtr message);

private:
    bool SendClassroom();
    void OnStudentMessage(const YMPMessagePtr& message);
    // Replaces the vote device with a new one, listening but not attached
    // yet; none once the device is shut down (or none made).
    boost::shared_ptr<YNDVoteDeviceImpl> CreateVoteDevice(int32_t voterId);
    bool CreateTabletDevice(const std::wstring& name, int32_t studentId);

    YTDNetworkDeviceManager* m_pManager;
    YMPProtocolPtr m_protocol;
    std::wstring m_name;
    uint32_t m_nNumber;
    bool m_bTeacher;
    YDKPtr<YVMClass> m_class;
    std::vector<YDKPtr<YVMStudent>> m_students;
    // Changed on the I/O thread and let go by Shutdown, both under the
    // manager's devices' lock.
    std::atomic<int32_t> m_nStudentID{-1};
    boost::signals2::connection m_messageSlot;
    // Written on the I/O thread, read from others.
    std::atomic<int16_t> m_nAppState{0};
    // The vote device is made on the login worker and ended by Shutdown;
    // once shut down no answer still to come makes devices.
    std::mutex m_voteLock;
    std::atomic<bool> m_bShutDown{false};
    boost::shared_ptr<YNDVoteDeviceImpl> m_voteDevice;
    YDKPtr<YHDDevice> m_hubDevice;
    // Made and ended on the GTK thread.
    std::mutex m_tabletLock;
    boost::shared_ptr<YNDTabletDeviceImpl> m_tablet;
    bool m_bTabletEnded = false;
    void EndTablet();
};

typedef boost::shared_ptr<YTDNetworkDevice> YTDNetworkDevicePtr;
