#include "YMPProtocol.h"

#include <chrono>

#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/make_shared.hpp>
#include <boost/signals2/signal.hpp>

#include "YMPBinaryEncoder.h"
#include "YMPErrorCategory.h"
#include "YMPLog.h"
#include "YMPProtocolHandlers.h"

namespace
{
enum State
{
    CREATED = 0,
    HANDSHAKE = 1,
    TIMED_OUT = 2,
    NOT_COMPATIBLE = 3,
    VALIDATED = 4
};

constexpr int SERVER_SIDE = 1;

typedef boost::signals2::signal<void(YMPProtocolPtr, YMPMessagePtr)> MessageSignal;

class ProtocolTimer : public YMPProtocolTimer
{
public:
    explicit ProtocolTimer(boost::asio::io_context& io) : m_timer(io) {}
    void Cancel() override { m_timer.cancel(); }
    boost::asio::steady_timer m_timer;
};
} // namespace

struct YMPProtocol::Signals
{
    boost::signals2::signal<void(YMPProtocolPtr, const boost::system::error_code&, mobileprotocol::DEVICE_TYPE)>
        validated;
    boost::signals2::signal<void(YMPProtocolPtr, const boost::system::error_code&)> disconnected;
    std::map<uint8_t, boost::shared_ptr<MessageSignal>> messages;
};

struct YMPProtocol::Timer
{
    explicit Timer(boost::asio::io_context& io) : timer(io) {}
    boost::asio::steady_timer timer;
    bool armed = false;
};

YMPProtocol::YMPProtocol(const YMPConnectionPtr& connection)
    : m_connection(connection), m_bServer(connection->IsServerSide() == SERVER_SIDE),
      m_timer(new Timer(connection->GetIOService())), m_signals(new Signals)
{
}

YMPProtocol::~YMPProtocol()
{
    m_receiveSlot.disconnect();
    m_dropSlot.disconnect();
}

bool YMPProtocol::AddProtocolHandler(const YMPProtocolHandlerPtr& handler)
{
    std::lock_guard<std::recursive_mutex> state(m_stateLock);
    m_handlers.push_back(handler);
    std::lock_guard<std::recursive_mutex> signals(m_signalLock);
    m_signals->messages[handler->GetProtocol()->GetProtocolID()] = boost::make_shared<MessageSignal>();
    return true;
}

boost::signals2::connection YMPProtocol::ConnectMessageReceived(uint8_t protocolId, const MessageSlot& slot)
{
    std::lock_guard<std::recursive_mutex> signals(m_signalLock);
    auto entry = m_signals->messages.find(protocolId);
    if (entry == m_signals->messages.end())
        return boost::signals2::connection();
    return entry->second->connect(slot);
}

boost::signals2::connection YMPProtocol::ConnectValidated(const ValidatedSlot& slot)
{
    std::lock_guard<std::recursive_mutex> signals(m_signalLock);
    return m_signals->validated.connect(slot);
}

boost::signals2::connection YMPProtocol::ConnectDisconnected(const DisconnectedSlot& slot)
{
    std::lock_guard<std::recursive_mutex> signals(m_signalLock);
    return m_signals->disconnected.connect(slot);
}

void YMPProtocol::DisconnectValidated(boost::signals2::connection connection)
{
    std::lock_guard<std::recursive_mutex> signals(m_signalLock);
    connection.disconnect();
}

void YMPProtocol::DisconnectDisconnected(boost::signals2::connection connection)
{
    std::lock_guard<std::recursive_mutex> signals(m_signalLock);
    connection.disconnect();
}

void YMPProtocol::DisconnectMessageReceived(uint8_t, boost::signals2::connection connection)
{
    std::lock_guard<std::recursive_mutex> signals(m_signalLock);
    connection.disconnect();
}

bool YMPProtocol::Start()
{
    std::lock_guard<std::recursive_mutex> state(m_stateLock);
    if (m_nState != CREATED)
        return false;
    if (m_bServer != m_handlers.empty())
        return false;
    // Weak: the connection's handlers must not keep a dropped protocol alive.
    boost::weak_ptr<YMPProtocol> weak = shared_from_this();
    m_receiveSlot = m_connection->ConnectReceiveHandler([weak](boost::asio::const_buffer& message) {
        if (YMPProtocolPtr protocol = weak.lock())
            protocol->OnReceive(static_cast<const uint8_t*>(message.data()), message.size());
    });
    m_dropSlot = m_connection->ConnectErrorHandler([weak](const boost::system::error_code& error) {
        if (YMPProtocolPtr protocol = weak.lock())
            protocol->OnDropConnection(error);
    });
    m_connection->Start();
    m_nState = HANDSHAKE;
    if (!m_bServer && !_SendClientHandshake())
        return false;
    StartTimer(HANDSHAKE_TIMEOUT_MS);
    return true;
}

bool YMPProtocol::Send(uint8_t protocolId, const YMPMessagePtr& message)
{
    std::unique_lock<std::recursive_mutex> state(m_stateLock);
    if (m_nState != VALIDATED || !message)
        return false;
    YMPProtocolHandlerPtr handler = _FindHandler(protocolId);
    if (!handler || !handler->HasNegotiatedVersion() || !handler->IsMessageValidToSend(message))
    {
        YMPLog("Send", "Message not valid to send: protocol=" + std::to_string(protocolId) +
                           " type=" + std::to_string(message->GetMessageType()) + " version=" + message->GetVersion());
        return false;
    }
    message->SetProtocolID(protocolId);
    // Once validated the state stays; the message goes out under no lock.
    state.unlock();
    return _SendElement(*message);
}

void YMPProtocol::Close()
{
    std::lock_guard<std::recursive_mutex> state(m_stateLock);
    m_connection->Disconnect();
    CancelTimer();
}

void YMPProtocol::SetDeviceType(mobileprotocol::DEVICE_TYPE type)
{
    std::lock_guard<std::recursive_mutex> state(m_stateLock);
    m_deviceType = type;
}

mobileprotocol::DEVICE_TYPE YMPProtocol::GetDeviceType()
{
    std::lock_guard<std::recursive_mutex> state(m_stateLock);
    return m_deviceType;
}

int YMPProtocol::GetState()
{
    std::lock_guard<std::recursive_mutex> state(m_stateLock);
    return m_nState;
}

YMPProtocolHandlerPtr YMPProtocol::GetProtocolHandler(uint8_t protocolId)
{
    std::lock_guard<std::recursive_mutex> state(m_stateLock);
    return _FindHandler(protocolId);
}

boost::shared_ptr<YMPProtocolTimer> YMPProtocol::CreateTimer(int milliseconds, const TimerHandler& handler)
{
    boost::shared_ptr<ProtocolTimer> timer = boost::make_shared<ProtocolTimer>(m_connection->GetIOService());
    timer->m_timer.expires_after(std::chrono::milliseconds(milliseconds));
    timer->m_timer.async_wait(handler);
    return timer;
}

void YMPProtocol::OnReceive(const uint8_t* data, size_t size)
{
    std::unique_lock<std::recursive_mutex> state(m_stateLock);
    if (m_nState == HANDSHAKE)
    {
        ProcessHandshake(data, size);
        return;
    }
    if (m_nState != VALIDATED)
        return;
    YMPMessagePtr message = _ReadMessage(data, size);
    state.unlock();
    if (!message)
        return;
    boost::shared_ptr<MessageSignal> signal;
    std::lock_guard<std::recursive_mutex> signals(m_signalLock);
    auto entry = m_signals->messages.find(message->GetProtocolID());
    if (entry == m_signals->messages.end())
        return;
    signal = entry->second;
    (*signal)(shared_from_this(), message);
}

void YMPProtocol::OnDropConnection(const boost::system::error_code& error)
{
    {
        std::lock_guard<std::recursive_mutex> state(m_stateLock);
        YMPLog("OnDropConnection", YMPErrorCodeText(error), YMPConsole::Output);
        CancelTimer();
    }
    std::lock_guard<std::recursive_mutex> signals(m_signalLock);
    m_signals->disconnected(shared_from_this(), error);
}

void YMPProtocol::OnTimer(const boost::system::error_code& error)
{
    if (error)
        return;
    std::unique_lock<std::recursive_mutex> state(m_stateLock);
    m_timer->armed = false;
    if (m_nState == HANDSHAKE)
    {
        m_nState = TIMED_OUT;
        Close();
        const boost::system::error_code code =
            YMPMakeErrorCode((m_bServer ? YMP_SERVER_ERROR : YMP_CLIENT_ERROR) | YMP_REQUEST_TIMEOUT);
        const mobileprotocol::DEVICE_TYPE device = m_deviceType;
        state.unlock();
        std::lock_guard<std::recursive_mutex> signals(m_signalLock);
        m_signals->validated(shared_from_this(), code, device);
        return;
    }
    // A failed keep-alive ends the keep-alives; the drop reports the loss.
    if (m_nState == VALIDATED && m_connection->IsKeepAliveEnabled() && _SendKeepAlive())
        StartTimer(KEEP_ALIVE_MS);
}

void YMPProtocol::ProcessHandshake(const uint8_t* data, size_t size)
{
    std::lock_guard<std::recursive_mutex> state(m_stateLock);
    if (m_bServer)
        _ProcessServerHandshake(data, size);
    else
        _ProcessClientHandshake(data, size);
}

void YMPProtocol::_ProcessServerHandshake(const uint8_t* data, size_t size)
{
    YMPByteStream stream(data, size);
    YMPBinaryEncoder encoder(&stream);
    YMPClientHandshakeMessage handshake;
    int result = YMP_NO_ERROR;
    if (!handshake.Read(encoder))
    {
        // An unreadable handshake names no protocol we could serve.
        result = YMP_SERVER_ERROR | YMP_INVALID_PROTOCOL;
    }
    else
    {
        handshake.Print();
        const uint8_t device = handshake.GetDeviceType();
        YMPLog("ProcessHandshake", mobileprotocol::DeviceTypeText(device), YMPConsole::Output);
        const bool known = device >= mobileprotocol::DEVICE_IPAD && device <= mobileprotocol::DEVICE_WEB_BROWSER;
        m_deviceType = known ? static_cast<mobileprotocol::DEVICE_TYPE>(device) : mobileprotocol::DEVICE_NONE;
        if (!known)
            result = YMP_SERVER_ERROR | YMP_UNKNOWN_DEVICE;
        if (result == YMP_NO_ERROR)
        {
            for (const YMPProtocolElementPtr& element : handshake.GetProtocols())
            {
                YMPProtocolHandlerPtr handler = YMPCreateProtocolHandler(element->GetProtocolID(), SERVER_SIDE);
                if (!handler)
                {
                    result = YMP_SERVER_ERROR | YMP_INVALID_PROTOCOL;
                    break;
                }
                handler->SetPeerProtocol(element);
                boost::system::error_code error;
                if (!handler->ValidProtocol(error))
                {
                    result = error.value();
                    break;
                }
                AddProtocolHandler(handler);
            }
        }
    }
    _SendServerHandshake(result);
    _HandshakeOutcome(result);
}

void YMPProtocol::_ProcessClientHandshake(const uint8_t* data, size_t size)
{
    YMPByteStream stream(data, size);
    YMPBinaryEncoder encoder(&stream);
    YMPServerHandshakeMessage handshake;
    int result = YMP_NO_ERROR;
    if (!handshake.Read(encoder))
    {
        result = YMP_CLIENT_ERROR | YMP_INVALID_PROTOCOL;
        _HandshakeOutcome(result);
        return;
    }
    handshake.Print();
    const int code = static_cast<uint16_t>(handshake.GetErrorCode().GetErrorCode());
    if (code != YMP_NO_ERROR)
    {
        // A refusal numbered 0 would read as success to the listeners.
        _HandshakeOutcome(code != 0 ? code : (YMP_CLIENT_ERROR | YMP_INVALID_PROTOCOL));
        return;
    }
    for (const YMPProtocolElementPtr& element : handshake.GetProtocols())
    {
        for (const YMPProtocolHandlerPtr& handler : m_handlers)
        {
            if (handler->GetProtocol()->GetProtocolID() != element->GetProtocolID())
                continue;
            handler->SetPeerProtocol(element);
            boost::system::error_code error;
            if (!handler->ValidProtocol(error))
            {
                _HandshakeOutcome(error.value());
                return;
            }
        }
    }
    _HandshakeOutcome(result);
}

void YMPProtocol::_HandshakeOutcome(int result)
{
    boost::system::error_code code;
    if (result == YMP_NO_ERROR)
    {
        YMPLog("ProcessHandshake", "Protocol compatible", YMPConsole::Output);
        m_nState = VALIDATED;
    }
    else
    {
        YMPLog("ProcessHandshake", "Protocol NOT compatible", YMPConsole::Output);
        m_nState = NOT_COMPATIBLE;
        Close();
        code = YMPMakeErrorCode(result);
    }
    // Still under the state lock: a validation slot may send at once.
    std::lock_guard<std::recursive_mutex> signals(m_signalLock);
    m_signals->validated(shared_from_this(), code, m_deviceType);
}

YMPMessagePtr YMPProtocol::_ReadMessage(const uint8_t* data, size_t size)
{
    YMPByteStream stream(data, size);
    YMPBinaryEncoder encoder(&stream);
    YMPMessageBase header;
    if (!header.Read(encoder))
        return YMPMessagePtr();
    YMPProtocolHandlerPtr handler = _FindHandler(header.GetProtocolID());
    if (!handler)
        return YMPMessagePtr();
    YMPMessagePtr message = handler->GetReceivedMessage(header.GetMessageType(), header.GetVersion());
    if (!message)
        return YMPMessagePtr();
    message->SetVersion(header.GetVersion());
    message->SetProtocolID(header.GetProtocolID());
    if (!message->Read(encoder))
        return YMPMessagePtr();
    return message;
}

bool YMPProtocol::_SendData(const uint8_t* data, size_t size)
{
    // Every connection has written or copied the bytes when Send returns,
    // and keeps each message whole and in the order sent.
    return m_connection->Send(boost::asio::const_buffer(data, size));
}

bool YMPProtocol::_SendKeepAlive()
{
    // Runs on the I/O thread; no connection's Send waits on its peer.
    return m_connection->Send(boost::asio::const_buffer(nullptr, 0));
}

bool YMPProtocol::_SendClientHandshake()
{
    YMPClientHandshakeMessage handshake(_OwnProtocols(), m_deviceType);
    return _SendElement(handshake);
}

bool YMPProtocol::_SendServerHandshake(int result)
{
    YMPServerHandshakeMessage handshake(_OwnProtocols(), YMPErrorCode::FromCategory(static_cast<int16_t>(result)));
    return _SendElement(handshake);
}

YMPProtocolList YMPProtocol::_OwnProtocols()
{
    YMPProtocolList protocols;
    for (const YMPProtocolHandlerPtr& handler : m_handlers)
        protocols.push_back(handler->GetProtocol());
    return protocols;
}

bool YMPProtocol::_SendElement(YMPMessageElement& element)
{
    // No engine lock over the write: a device that stops reading must not
    // hold up another thread's message to it, nor that thread's next device.
    YMPByteStream stream;
    YMPBinaryEncoder encoder(&stream);
    return element.Write(encoder) && _SendData(stream.Data(), stream.Size());
}

YMPProtocolHandlerPtr YMPProtocol::_FindHandler(uint8_t protocolId)
{
    for (const YMPProtocolHandlerPtr& handler : m_handlers)
    {
        if (handler->GetProtocol()->GetProtocolID() == protocolId)
            return handler;
    }
    return YMPProtocolHandlerPtr();
}

void YMPProtocol::StartTimer(int milliseconds)
{
    m_timer->timer.expires_after(std::chrono::milliseconds(milliseconds));
    YMPProtocolPtr self = shared_from_this();
    m_timer->timer.async_wait([self](const boost::system::error_code& error) { self->OnTimer(error); });
    m_timer->armed = true;
}

void YMPProtocol::CancelTimer()
{
    if (!m_timer->armed)
        return;
    m_timer->timer.cancel();
    m_timer->armed = false;
}
