/*
 * Presents one handle of a WebSocket endpoint as a connection with its own receive and error
 * signals. Calls go down to the endpoint with the handle; messages and errors come up through the
 * registrations made by Start and are passed to the subscribers. Subscribe before Start, or early
 * messages find no one listening.
 */
#include "YMPWebConnection.h"

#include <boost/weak_ptr.hpp>

boost::shared_ptr<YMPWebConnection> YMPWebConnection::Create(boost::asio::io_service& io, int serverSide,
                                                             const boost::shared_ptr<YMPWebSocketEndpoint>& endpoint,
                                                             const YMPWebHandle& handle)
{
    return boost::shared_ptr<YMPWebConnection>(new YMPWebConnection(io, serverSide, endpoint, handle));
}

YMPWebConnection::YMPWebConnection(boost::asio::io_service& io, int serverSide,
                                   const boost::shared_ptr<YMPWebSocketEndpoint>& endpoint, const YMPWebHandle& handle)
    : m_io(&io), m_nServerSide(serverSide), m_endpoint(endpoint), m_handle(handle)
{
}

// Start's callbacks no longer reach the connection by now, since their weak pointer has expired;
// this takes their registrations out of the endpoint.
YMPWebConnection::~YMPWebConnection()
{
    if (m_receiveRegistration.connected())
        m_endpoint->DisconnectReceiveHandler(m_receiveRegistration);
    if (m_errorRegistration.connected())
        m_endpoint->DisconnectErrorHandler(m_errorRegistration);
}

bool YMPWebConnection::Send(const boost::asio::const_buffer& message)
{
    std::lock_guard<std::recursive_mutex> lock(m_callLock);
    return m_endpoint->Send(m_handle, message);
}

size_t YMPWebConnection::GetQueuedBytes()
{
    std::lock_guard<std::recursive_mutex> lock(m_callLock);
    return m_endpoint->GetQueuedBytes(m_handle);
}

bool YMPWebConnection::Disconnect()
{
    std::lock_guard<std::recursive_mutex> lock(m_callLock);
    // Both registrations go before the close, so a close asked for here is not reported to the
    // connection's own error subscribers.
    if (m_receiveRegistration.connected())
        m_endpoint->DisconnectReceiveHandler(m_receiveRegistration);
    if (m_errorRegistration.connected())
        m_endpoint->DisconnectErrorHandler(m_errorRegistration);
    return m_endpoint->Disconnect(m_handle);
}

// Subscribes to this connection's signal, not to the endpoint, so it works before Start and
// outlasts Disconnect.
boost::signals2::connection YMPWebConnection::ConnectReceiveHandler(const ReceiveHandler& handler)
{
    return m_messageSignal.connect(handler);
}

void YMPWebConnection::DisconnectReceiveHandler(boost::signals2::connection connection)
{
    connection.disconnect();
}

boost::signals2::connection YMPWebConnection::ConnectErrorHandler(const ErrorHandler& handler)
{
    return m_errorSignal.connect(handler);
}

void YMPWebConnection::DisconnectErrorHandler(boost::signals2::connection connection)
{
    connection.disconnect();
}

// Separate from construction because shared_from_this needs an owner first. A second call changes
// nothing while both registrations are connected.
void YMPWebConnection::Start()
{
    // The registrations hold the connection weakly: a connection released on
    // another thread while the endpoint delivers is then skipped, not called.
    boost::weak_ptr<YMPWebConnection> self = shared_from_this();
    if (!m_receiveRegistration.connected())
        m_receiveRegistration = m_endpoint->ConnectReceiveHandler(m_handle, [self](boost::asio::const_buffer& message) {
            // The locked pointer also keeps the connection alive until the callback returns, even
            // if a subscriber releases it.
            if (boost::shared_ptr<YMPWebConnection> connection = self.lock())
                connection->OnDataReceived(message);
        });
    if (!m_errorRegistration.connected())
        m_errorRegistration = m_endpoint->ConnectErrorHandler(m_handle, [self](const boost::system::error_code& error) {
            if (boost::shared_ptr<YMPWebConnection> connection = self.lock())
                connection->OnDisconnected(error);
        });
}

std::string YMPWebConnection::GetPeerAddress()
{
    return m_endpoint->GetPeerAddress(m_handle);
}

void YMPWebConnection::OnDataReceived(boost::asio::const_buffer& message)
{
    // Without subscribers the message is lost; nothing is stored for later.
    m_messageSignal(message);
}

void YMPWebConnection::OnDisconnected(const boost::system::error_code& error)
{
    m_errorSignal(error);
}
