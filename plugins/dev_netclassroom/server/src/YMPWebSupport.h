// What the web server and the web client share, without the WebSocket
// library: the per-WebSocket signal table, error codes of the library's
// standard categories as Boost error codes, and log texts.
#pragma once

#include <exception>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include <boost/asio/buffer.hpp>
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/signal.hpp>
#include <boost/system/error_code.hpp>

#include "YMPLog.h"
#include "YMPWebSocketEndpoint.h"

// One error signal and one receive signal per open WebSocket, keyed by handle.
// Not locked: the endpoint guards it with the lock its handlers run under.
class YMPWebHandleSignals
{
public:
    typedef boost::signals2::signal<void(const boost::system::error_code&)> ErrorSignal;
    typedef boost::signals2::signal<void(boost::asio::const_buffer&)> ReceiveSignal;

    // Fresh signals for a WebSocket that opened, replacing any old entry.
    void Open(const YMPWebHandle& handle);
    boost::signals2::connection ConnectError(const YMPWebHandle& handle, const YMPConnection::ErrorHandler& handler);
    boost::signals2::connection ConnectReceive(const YMPWebHandle& handle,
                                               const YMPConnection::ReceiveHandler& handler);
    // A non-empty message to the handle's receive signal, if it has one.
    void Deliver(const YMPWebHandle& handle, boost::asio::const_buffer& message);
    // Error 0 to the handle's error signal, then drops both signals; false
    // when the handle had no entry.
    bool Close(const YMPWebHandle& handle);
    std::vector<YMPWebHandle> Handles() const;
    size_t Size() const { return m_entries.size(); }

private:
    struct Entry
    {
        boost::shared_ptr<ErrorSignal> error;
        boost::shared_ptr<ReceiveSignal> receive;
    };
    std::map<YMPWebHandle, Entry, std::owner_less<YMPWebHandle>> m_entries;
};

// A standard error code (the WebSocket library's own) as a Boost one with the
// same number, category name and text.
boost::system::error_code YMPFromStdError(const std::error_code& error);

// "category:number:text", as the protocol log writes error codes.
std::string YMPStdErrorCodeText(const std::error_code& error);

// A WebSocket in log lines: the address of the library's connection in
// hexadecimal, "0" when it is gone.
std::string YMPHandleText(const YMPWebHandle& handle);

// Runs `body`; what it throws is logged as "`operation`: Exception: ..." so
// that an owner's handler cannot end the I/O thread.
template <class Body> void YMPLogExceptions(const char* operation, Body body)
{
    try
    {
        body();
    }
    catch (const std::exception& exception)
    {
        YMPLog(operation, std::string("Exception: ") + exception.what());
    }
}
