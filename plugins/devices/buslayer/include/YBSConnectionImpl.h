// What the USB and HID connection plug-ins share: a connection that makes a
// new stream for every Open, and the module's four connections with the
// system shutdown event that closes them for good.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "YBSConnection.h"
#include "YBSHubProtocol.h"
#include "YDKCounted.h"
#include "YDKPtr.h"

class YBSConnectionImpl : public YDKCounted<YBSConnection>
{
public:
    // `enabled` is the plug-in's flag, cleared by the shutdown event.
    explicit YBSConnectionImpl(const std::atomic<bool>* enabled);
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // Fails with state 8 while open, 1 when the plug-in is disabled, else
    // with the stream's reason.
    YOSBOOL Open() override;
    YOSBOOL GetIO(YOSIO** out) override;
    // The stream's close result; false without a stream.
    YOSBOOL Close() override;
    YOSBOOL SetInUse(uint8_t) override { return 1; }
    int32_t GetNetID() override { return 0; }
    int32_t GetState() override;

protected:
    ~YBSConnectionImpl() override;
    // A new stream, not open yet.
    virtual YDKPtr<YBSDeviceIO> _CreateStream() = 0;
    // Why the stream did not open.
    virtual uint32_t _OpenError(YBSDeviceIO* stream) { return stream->GetLastError(); }

    std::recursive_mutex m_lock;
    YDKPtr<YBSDeviceIO> m_stream;

private:
    const std::atomic<bool>* m_enabled;
    int32_t m_state = 0;
};

// The four connections of a connection plug-in, offered to the device source
// and taken back; and the listener of the system event that ends them.
class YBSConnectionSet
{
public:
    explicit YBSConnectionSet(std::atomic<bool>* enabled) : m_enabled(enabled) {}
    ~YBSConnectionSet();
    YBSConnectionSet(const YBSConnectionSet&) = delete;
    YBSConnectionSet& operator=(const YBSConnectionSet&) = delete;

    // Listens for the system shutdown, takes the device source and offers it
    // `count` connections; true when there is one and it took all.
    template <class Make> bool Start(int count, Make make)
    {
        if (!_Begin())
            return false;
        bool all = true;
        for (int i = 0; i < count; ++i)
            all = _Offer(make()) && all;
        return all;
    }
    // Hands every connection back and stops listening.
    void Stop();
    // The shutdown event: disables the plug-in and closes every connection.
    void OnSystemShutdown();
    size_t Count();
    // The listener added to the system service.
    YOSEventListener* SystemListener() const { return m_listener.Get(); }

private:
    class Listener;
    bool _Begin();
    bool _Offer(YBSConnection* connection);

    std::atomic<bool>* m_enabled;
    std::mutex m_lock;
    std::vector<YDKPtr<YBSConnection>> m_connections;
    YDKPtr<YBSDeviceSource> m_source;
    YDKPtr<YOSEventListener> m_listener;
    uint32_t m_systemType = 0;
};
