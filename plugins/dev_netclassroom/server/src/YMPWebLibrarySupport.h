// What the web server and the web client do alike with the WebSocket
// library. Included only by the two sources that instantiate it; `Endpoint`
// is the library's server or client endpoint.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <websocketpp/close.hpp>
#include <websocketpp/connection.hpp>
#include <websocketpp/error.hpp>
#include <websocketpp/frame.hpp>

#include "YMPWebSupport.h"

// What one WebSocket may have queued for sending: a device that stops
// reading would otherwise grow the sender's memory for ever.
constexpr size_t YMP_WEB_SEND_QUEUE_CAPACITY = 4 * 1024 * 1024;

// Before the opening handshake: classroom traffic is small interactive
// messages, so no Nagle delay. A failure is logged and the WebSocket goes on.
// `note` false leaves out the note of the call.
inline void YMPWebSocketNoDelay(const YMPWebHandle& handle, boost::asio::ip::tcp::socket& socket, bool note)
{
    if (note)
        YMPLog("OnSocketInit", "OnSocketInit: " + YMPHandleText(handle), YMPConsole::Output);
    boost::system::error_code error;
    socket.set_option(boost::asio::ip::tcp::no_delay(true), error);
    if (error)
        YMPLog("OnSocketInit", "Exception: set_option: " + error.message());
}

// One binary message; the library copies the bytes into its queue and writes
// them on its I/O thread. False, with the library's reason logged, when the
// WebSocket is gone or not open. A message that would take the queue past
// its capacity closes the WebSocket with 1008 instead (logged once: the
// sends that follow find it closing).
template <class Endpoint>
bool YMPWebSend(Endpoint& endpoint, const YMPWebHandle& handle, const boost::asio::const_buffer& message)
{
    std::error_code error;
    auto library = endpoint.get_con_from_hdl(handle, error);
    if (!error && library->get_state() == websocketpp::session::state::open &&
        library->get_buffered_amount() + message.size() > YMP_WEB_SEND_QUEUE_CAPACITY)
    {
        YMPLog("Send", "Send queue over " + std::to_string(YMP_WEB_SEND_QUEUE_CAPACITY) +
                           " bytes: the WebSocket is closed with 1008");
        library->close(websocketpp::close::status::policy_violation, "Send queue full", error);
        return false;
    }
    if (!error)
    {
        const void* bytes = message.size() ? message.data() : "";
        error = library->send(bytes, message.size(), websocketpp::frame::opcode::binary);
    }
    if (!error)
        return true;
    YMPLog("Send", "Exception: " + error.message());
    return false;
}

// What the library holds unsent for the WebSocket; 0 when it is gone.
template <class Endpoint> size_t YMPWebQueuedBytes(Endpoint& endpoint, const YMPWebHandle& handle)
{
    std::error_code error;
    auto library = endpoint.get_con_from_hdl(handle, error);
    return error ? 0 : library->get_buffered_amount();
}

// Close with 1001 (going away) and an empty reason.
template <class Endpoint> bool YMPWebClose(Endpoint& endpoint, const YMPWebHandle& handle)
{
    std::error_code error;
    auto library = endpoint.get_con_from_hdl(handle, error);
    if (!error)
        library->close(websocketpp::close::status::going_away, "", error);
    if (!error)
        return true;
    YMPLog("Disconnect", "Exception: " + error.message());
    return false;
}

// True while the handle names a WebSocket that is open.
template <class Endpoint> bool YMPWebIsOpen(Endpoint& endpoint, const YMPWebHandle& handle)
{
    std::error_code error;
    auto library = endpoint.get_con_from_hdl(handle, error);
    return !error && library->get_state() == websocketpp::session::state::open;
}

// "address:port" as the library writes it; empty, with `goneText` logged,
// when the WebSocket is gone or closed (a closed one may linger a moment in
// the library without its socket).
template <class Endpoint>
std::string YMPWebPeerAddress(Endpoint& endpoint, const YMPWebHandle& handle, const std::string& goneText)
{
    std::error_code error;
    auto library = endpoint.get_con_from_hdl(handle, error);
    if (error || library->get_state() == websocketpp::session::state::closed)
    {
        YMPLog("GetPeerAddress", goneText);
        return std::string();
    }
    std::string text;
    YMPLogExceptions("GetPeerAddress", [&]() { text = library->get_remote_endpoint(); });
    return text;
}

// The six lines that tell how a WebSocket ended.
template <class Connection> void YMPLogCloseReport(const char* operation, const Connection& connection)
{
    YMPLog(operation, "Connection State: " + std::to_string(static_cast<int>(connection->get_state())));
    YMPLog(operation, "Local Close Code: " + std::to_string(static_cast<unsigned>(connection->get_local_close_code())));
    YMPLog(operation, "Local Close Reason: " + connection->get_local_close_reason());
    YMPLog(operation,
           "Remote Close Code: " + std::to_string(static_cast<unsigned>(connection->get_remote_close_code())));
    YMPLog(operation, "Remote Close Reason: " + connection->get_remote_close_reason());
    const std::error_code error = connection->get_ec();
    YMPLog(operation, std::string("Error Code: ") + error.category().name() + ":" + std::to_string(error.value()) +
                          " - " + error.message());
}
