// The protocol engine: one YMPProtocol runs the network classroom protocol
// on one connection. It performs the handshake, keeps one handler per agreed
// protocol (management, vote, tablet), decodes received messages and hands
// them to the listeners of their protocol id, checks and encodes messages to
// send, sends keep-alives and times out a silent handshake.
//
// Threads: the connection's I/O thread runs the receive, drop and timer
// handlers, so every signal is emitted there. Any thread may start, send,
// close and connect slots. Two recursive locks: the state lock (state,
// handlers, device type, timer) before the signal lock (the slot lists).
// A message is encoded and handed to the connection under neither: every
// connection keeps messages whole and in order and never waits on its peer
// (a device that stops reading is dropped by its connection), so one stalled
// device holds up no sender. Slots may send on the same protocol; they must
// not wait for another thread that needs a lock.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <boost/enable_shared_from_this.hpp>
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/system/error_code.hpp>

#include "YMPConnection.h"
#include "YMPHandshake.h"
#include "YMPMessageElement.h"

class YMPProtocol;

// The base of the per-protocol handlers: the own protocol element, the
// peer's, the negotiated major version and what this side may send.
class YMPProtocolHandler : public boost::enable_shared_from_this<YMPProtocolHandler>
{
public:
    typedef std::map<int16_t, std::string> ValidMessages;

    // side: 1 on the server end, 0 on the client end.
    YMPProtocolHandler(int side, const YMPProtocolElementPtr& protocol) : m_nSide(side), m_protocol(protocol) {}
    virtual ~YMPProtocolHandler() {}

    // The empty message this side makes for a received type and version;
    // none for a type it does not accept.
    virtual YMPMessagePtr GetReceivedMessage(int16_t type, const std::string& version) = 0;
    // Enters what this side may send under the negotiated version.
    virtual void InitValidMessages(uint32_t version, ValidMessages& messages) = 0;

    int GetSide() const { return m_nSide; }
    YMPProtocolElementPtr GetProtocol() const { return m_protocol; }
    YMPProtocolElementPtr GetPeerProtocol() const { return m_peerProtocol; }
    void SetPeerProtocol(const YMPProtocolElementPtr& protocol) { m_peerProtocol = protocol; }
    uint32_t GetNegotiatedVersion() const { return m_nNegotiatedVersion; }
    bool HasNegotiatedVersion() const { return m_nNegotiatedVersion != 0; }
    // Drops the peer element and the negotiated version.
    void Reset();
    const ValidMessages& GetValidMessages() const { return m_validMessages; }

    // The type is in the table with the message's version; logs a
    // "PROGRAM ERROR" line otherwise.
    bool IsMessageValidToSend(const YMPMessagePtr& message);
    // The compatibility rule of the handshake; the refusal's code in `error`.
    bool ValidProtocol(boost::system::error_code& error);

protected:
    // The "Invalid message type" line and an empty pointer.
    static YMPMessagePtr RefuseMessageType(int16_t type);

private:
    int m_nSide;
    YMPProtocolElementPtr m_protocol;
    YMPProtocolElementPtr m_peerProtocol;
    uint32_t m_nNegotiatedVersion = 0;
    ValidMessages m_validMessages;
};

typedef boost::shared_ptr<YMPProtocolHandler> YMPProtocolHandlerPtr;
typedef boost::shared_ptr<YMPProtocol> YMPProtocolPtr;

// A timer of CreateTimer, running on the connection's I/O thread.
class YMPProtocolTimer
{
public:
    virtual ~YMPProtocolTimer() {}
    // The handler then runs with operation aborted, unless it already ran.
    virtual void Cancel() = 0;
};

// The version text a handshake names, as a major version; false for a text
// that is not a number, is not finite, is negative or does not fit 32 bits.
bool YMPParseMajorVersion(const std::string& text, uint32_t& major);

class YMPProtocol : public boost::enable_shared_from_this<YMPProtocol>
{
public:
    typedef boost::function<void(YMPProtocolPtr, const boost::system::error_code&, mobileprotocol::DEVICE_TYPE)>
        ValidatedSlot;
    typedef boost::function<void(YMPProtocolPtr, const boost::system::error_code&)> DisconnectedSlot;
    typedef boost::function<void(YMPProtocolPtr, YMPMessagePtr)> MessageSlot;
    typedef boost::function<void(const boost::system::error_code&)> TimerHandler;

    // Handshake time-out and keep-alive period, in milliseconds.
    static constexpr int HANDSHAKE_TIMEOUT_MS = 5000;
    static constexpr int KEEP_ALIVE_MS = 3000;

    explicit YMPProtocol(const YMPConnectionPtr& connection);
    virtual ~YMPProtocol();

    YMPConnectionPtr GetConnection() const { return m_connection; }
    bool IsServerSide() const { return m_bServer; }

    // Appends the handler and gives its protocol id a new message signal.
    bool AddProtocolHandler(const YMPProtocolHandlerPtr& handler);
    // An empty connection when no handler of that id has been added.
    boost::signals2::connection ConnectMessageReceived(uint8_t protocolId, const MessageSlot& slot);
    boost::signals2::connection ConnectValidated(const ValidatedSlot& slot);
    boost::signals2::connection ConnectDisconnected(const DisconnectedSlot& slot);
    void DisconnectValidated(boost::signals2::connection connection);
    void DisconnectDisconnected(boost::signals2::connection connection);
    void DisconnectMessageReceived(uint8_t protocolId, boost::signals2::connection connection);

    bool Start();
    bool Send(uint8_t protocolId, const YMPMessagePtr& message);
    // Disconnects the connection and cancels the timer; the state stays.
    void Close();

    void SetDeviceType(mobileprotocol::DEVICE_TYPE type);
    mobileprotocol::DEVICE_TYPE GetDeviceType();
    // 0 created, 1 handshake, 2 timed out, 3 not compatible, 4 validated.
    int GetState();
    // The handler of a protocol id, if added.
    YMPProtocolHandlerPtr GetProtocolHandler(uint8_t protocolId);

    // A separate timer on the connection's I/O service, already waiting.
    boost::shared_ptr<YMPProtocolTimer> CreateTimer(int milliseconds, const TimerHandler& handler);

    // The connection's slots and the timer's handler.
    void OnReceive(const uint8_t* data, size_t size);
    void OnDropConnection(const boost::system::error_code& error);
    void OnTimer(const boost::system::error_code& error);

    // The handshake: run on the first payload in state 1.
    void ProcessHandshake(const uint8_t* data, size_t size);

private:
    struct Signals;
    struct Timer;

    YMPMessagePtr _ReadMessage(const uint8_t* data, size_t size);
    bool _SendData(const uint8_t* data, size_t size);
    bool _SendKeepAlive();
    bool _SendClientHandshake();
    bool _SendServerHandshake(int result);
    // The own elements of the handlers, in the order added.
    YMPProtocolList _OwnProtocols();
    // Encodes one element into a fresh stream and sends it.
    bool _SendElement(YMPMessageElement& element);
    void _ProcessServerHandshake(const uint8_t* data, size_t size);
    void _ProcessClientHandshake(const uint8_t* data, size_t size);
    void _HandshakeOutcome(int result);
    YMPProtocolHandlerPtr _FindHandler(uint8_t protocolId);
    void StartTimer(int milliseconds);
    void CancelTimer();

    YMPConnectionPtr m_connection;
    bool m_bServer;
    int m_nState = 0;
    boost::signals2::connection m_receiveSlot;
    boost::signals2::connection m_dropSlot;
    std::recursive_mutex m_signalLock;
    std::recursive_mutex m_stateLock;
    mobileprotocol::DEVICE_TYPE m_deviceType = mobileprotocol::DEVICE_NONE;
    std::unique_ptr<Timer> m_timer;
    std::unique_ptr<Signals> m_signals;
    std::list<YMPProtocolHandlerPtr> m_handlers;
};
