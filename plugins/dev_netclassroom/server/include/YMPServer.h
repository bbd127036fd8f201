// The servers devices connect to, behind one interface: the device manager
// makes one for a port, connects its new-connection handler, starts it and
// stops it when the service is switched off. Always owned through a shared
// pointer made for the concrete class. Results are booleans with Boost error
// codes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <boost/enable_shared_from_this.hpp>
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/system/error_code.hpp>

#include "YMPConnection.h"

class YMPConnectionGate;

class YMPServer
{
public:
    // Called on the server's I/O thread for every completed accept, failed
    // ones included (then with an unconnected connection).
    typedef boost::function<void(boost::shared_ptr<YMPConnection>, const boost::system::error_code&)>
        NewConnectionHandler;

    virtual ~YMPServer() {}
    // Opens the listener and begins serving; the attempt's error in `error`.
    virtual bool Start(boost::system::error_code& error) = 0;
    // Closes the listener and ends the I/O thread; not from that thread.
    virtual bool Stop(boost::system::error_code& error) = 0;
    // The running flag; the last start error in `error`.
    virtual bool IsRunning(boost::system::error_code& error) = 0;
    virtual void ConnectNewConnection(const NewConnectionHandler& handler) = 0;
    // Queues `function` on the I/O thread; false (and dropped) when stopped.
    virtual bool Post(const boost::function<void()>& function) = 0;
    // Before Start: new connections beyond the gate's rate are closed at
    // accept, before any handshake, and never reach the handlers.
    virtual void SetConnectionGate(const std::shared_ptr<YMPConnectionGate>& gate) = 0;
};

// The plain TCP server: one I/O thread of its own carries accepting and all
// traffic of the connections it accepts. A stopped server is not started
// again; destroying a running one stops it first.
class YMPTCPServer : public YMPServer, public boost::enable_shared_from_this<YMPTCPServer>
{
public:
    // Listens on `address` (every address by default); port 0 takes a free
    // port, readable with GetPort after Start.
    explicit YMPTCPServer(uint16_t port, const std::string& address = "0.0.0.0");
    ~YMPTCPServer() override;

    bool Start(boost::system::error_code& error) override;
    bool Stop(boost::system::error_code& error) override;
    bool IsRunning(boost::system::error_code& error) override;
    void ConnectNewConnection(const NewConnectionHandler& handler) override;
    bool Post(const boost::function<void()>& function) override;
    void SetConnectionGate(const std::shared_ptr<YMPConnectionGate>& gate) override;

    uint16_t GetPort();

private:
    struct Impl;
    void StartAccept();
    std::unique_ptr<Impl> m;
};
