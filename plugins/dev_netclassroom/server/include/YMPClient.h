// The device side's way in: a client makes one outgoing connection at a time
// and hands it to a result handler on its own I/O thread, which then also
// runs every handler of the connections it made, so a client outlives them.
#pragma once

#include <memory>
#include <string>

#include <boost/enable_shared_from_this.hpp>
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/system/error_code.hpp>

#include "YMPConnection.h"

class YMPClient
{
public:
    typedef boost::function<void(boost::shared_ptr<YMPConnection>, const boost::system::error_code&)> ResultHandler;

    virtual ~YMPClient() {}
    // Starts resolving and connecting; the result arrives exactly once. False
    // (and the handler never called) while another attempt runs.
    virtual bool Connect(const std::string& host, const std::string& port, const ResultHandler& handler) = 0;
    // Cancels the running attempt, whose handler then gets operation aborted;
    // false when idle or already cancelling.
    virtual bool Cancel() = 0;
};

// The TCP client. Its I/O thread starts with it and ends with it; a client
// released on that thread (from inside its own result handler) ends the
// thread without waiting for it.
class YMPTCPClient : public YMPClient, public boost::enable_shared_from_this<YMPTCPClient>
{
public:
    YMPTCPClient();
    ~YMPTCPClient() override;

    bool Connect(const std::string& host, const std::string& port, const ResultHandler& handler) override;
    bool Cancel() override;

private:
    struct Impl;
    std::shared_ptr<Impl> m;
};
