// A network classroom program for the two-program tests, driven by its
// arguments and reporting on standard output, one line per event.
//
//   netclassroom_peer server [web]    listens on 127.0.0.1 with a free port
//                                     ("port N"), runs the protocol on every
//                                     device and answers each device message;
//                                     ends when standard input closes.
//   netclassroom_peer client PORT [web]
//                                     connects as an iPad offering all three
//                                     protocols, sends messages of each, and
//                                     ends after the three answers ("done").
//
// With "web" both talk over WebSocket instead of TCP.
//
// Protocol log lines are printed as "log " and the line.
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>

#include <boost/make_shared.hpp>

#include "YMPClient.h"
#include "YMPManagementMessages.h"
#include "YMPProtocolHandlers.h"
#include "YMPServer.h"
#include "YMPServiceFactory.h"
#include "YMPTabletMessages.h"
#include "YMPVoteMessages.h"
#include "YMPWebClient.h"
#include "YMPWebServer.h"

namespace
{
// Runs one end of a classroom and prints each event as a line, for whatever program reads its
// output. RunServer wraps each accepted connection in a protocol and, once that is validated,
// hooks Answer to its messages. RunClient sends its messages when validated and counts the answers
// under a lock until three have come. Both connect their handlers before they start a protocol,
// then wait: the server on standard input, the client on a condition variable. The exit code is 0
// for success, 1 for failure and 2 for wrong arguments.
std::mutex g_outputLock;

void Print(const std::string& line)
{
    // Handlers, the log function and the main thread all print through here; the lock keeps each
    // line and its flush together.
    std::lock_guard<std::mutex> lock(g_outputLock);
    std::printf("%s\n", line.c_str());
    // Output to a pipe is buffered in blocks, so without the flush the reader would not see "port
    // N" while the server waits.
    std::fflush(stdout);
}

void PrintReceived(const YMPMessagePtr& message)
{
    Print("received " + std::to_string(message->GetProtocolID()) + " " + std::to_string(message->GetMessageType()) +
          " " + message->GetVersion());
}

// The server's answer to each device message.
void Answer(const YMPProtocolPtr& protocol, const YMPMessagePtr& message)
{
    PrintReceived(message);
    bool sent = false;
    // Chosen by message type alone, as this one function is connected for all three protocols.
    // Other types are printed as received and get no "answered" line.
    switch (message->GetMessageType())
    {
    case YMP_MSG_APP_STATE: sent = protocol->Send(YMP_PROTOCOL_MANAGEMENT, boost::make_shared<YMPShutdownMsg>()); break;
    case YMP_MSG_VOTE_VOTER_DATA:
        sent = protocol->Send(YMP_PROTOCOL_VOTE, boost::make_shared<YMPVoteVoterFeedback>(3, 85));
        break;
    case YMP_MSG_TABLET_MOUSE: sent = protocol->Send(YMP_PROTOCOL_TABLET, boost::make_shared<YMPTabletCommandMsg>(2)); break;
    default: return;
    }
    Print(std::string("answered ") + (sent ? "yes" : "no"));
}

int RunServer(bool web)
{
    boost::shared_ptr<YMPServer> server;
    // The same object as `server`, kept under its own type because the port is asked of that type
    // below.
    boost::shared_ptr<YMPTCPServer> tcp;
    boost::shared_ptr<YMPWebServer> webServer;
    if (web)
        server = webServer = boost::make_shared<YMPWebServer>(0, "127.0.0.1");
    else
        server = tcp = boost::make_shared<YMPTCPServer>(0, "127.0.0.1");
    std::mutex lock;
    // Holds every protocol past the handler that made it. Nothing is removed, so a dropped
    // device's protocol also stays until the function returns.
    std::vector<YMPProtocolPtr> protocols;
    server->ConnectNewConnection([&](boost::shared_ptr<YMPConnection> connection, const boost::system::error_code& error) {
        // A failed accept is reported here too, such as the one that stopping the TCP server
        // aborts; there is no device to serve then.
        if (error)
            return;
        YMPProtocolPtr protocol = boost::make_shared<YMPProtocol>(connection);
        protocol->ConnectValidated(
            [](YMPProtocolPtr validated, const boost::system::error_code& code, mobileprotocol::DEVICE_TYPE device) {
                Print("validated " + std::to_string(code.value()) + " device " + std::to_string(device));
                if (code)
                    return;
                // Connected only after a handshake without error, so Answer does not run for a
                // device that was turned away.
                for (uint8_t id : {YMP_PROTOCOL_MANAGEMENT, YMP_PROTOCOL_VOTE, YMP_PROTOCOL_TABLET})
                    validated->ConnectMessageReceived(id, &Answer);
            });
        protocol->ConnectDisconnected([](YMPProtocolPtr, const boost::system::error_code& code) {
            Print("dropped " + std::to_string(code.value()));
        });
        std::lock_guard<std::mutex> guard(lock);
        protocols.push_back(protocol);
        // Last, when the handlers are connected and the protocol is stored, so that no early event
        // is missed.
        protocol->Start();
    });
    boost::system::error_code error;
    if (!server->Start(error))
    {
        Print("failed " + error.message());
        return 1;
    }
    Print("port " + std::to_string(web ? webServer->GetPort() : tcp->GetPort()));
    std::string line;
    // Lines that come in are ignored; only the end of the input leaves the loop.
    while (std::getline(std::cin, line))
    {
    }
    server->Stop(error);
    return 0;
}

int RunClient(const std::string& port, bool web)
{
    boost::shared_ptr<YMPClient> client;
    if (web)
        client = boost::make_shared<YMPWebClient>();
    else
        client = boost::make_shared<YMPTCPClient>();
    // Guards answers and failed, which the handlers change and the main thread waits on.
    std::mutex lock;
    std::condition_variable changed;
    int answers = 0;
    bool failed = false;
    YMPProtocolPtr protocol;
    // Kept in a variable, unlike the other two handlers, because its negotiated version decides
    // which voter data is sent.
    auto vote = boost::make_shared<YMPVoteProtocolHandler>(0);
    const bool started = client->Connect("127.0.0.1", port, [&](boost::shared_ptr<YMPConnection> connection,
                                                               const boost::system::error_code& error) {
        std::lock_guard<std::mutex> guard(lock);
        if (error)
        {
            Print("connect failed " + error.message());
            // Lets the wait below end at once instead of running its full 30 seconds.
            failed = true;
            changed.notify_all();
            return;
        }
        protocol = boost::make_shared<YMPProtocol>(connection);
        protocol->AddProtocolHandler(boost::make_shared<YMPManagementProtocolHandler>(0));
        protocol->AddProtocolHandler(vote);
        protocol->AddProtocolHandler(boost::make_shared<YMPTabletProtocolHandler>(0));
        protocol->SetDeviceType(mobileprotocol::DEVICE_IPAD);
        for (uint8_t id : {YMP_PROTOCOL_MANAGEMENT, YMP_PROTOCOL_VOTE, YMP_PROTOCOL_TABLET})
        {
            protocol->ConnectMessageReceived(id, [&](YMPProtocolPtr, YMPMessagePtr message) {
                PrintReceived(message);
                std::lock_guard<std::mutex> guard(lock);
                ++answers;
                changed.notify_all();
            });
        }
        protocol->ConnectValidated([&](YMPProtocolPtr validated, const boost::system::error_code& code,
                                       mobileprotocol::DEVICE_TYPE) {
            Print("validated " + std::to_string(code.value()));
            if (code)
                return;
            // The second form of the voter data goes out only when version 2 was agreed; with any
            // other version the first form is sent.
            const bool versionTwo = vote->GetNegotiatedVersion() == 2;
            YMPMessagePtr data = versionTwo ? YMPMessagePtr(boost::make_shared<YMPVoteVoterDataV2>(1, 'S', 10))
                                            : YMPMessagePtr(boost::make_shared<YMPVoteVoterData>(1, 'A', 10));
            // The chain stops at the first refused Send, so "sent yes" means that all four were
            // taken. The server answers three of them: the app state, the voter data and the mouse
            // message.
            const bool sent =
                validated->Send(YMP_PROTOCOL_MANAGEMENT,
                                boost::make_shared<YMPAuthenticationMsg>("dev-1", "Pad", "17", "3.0", false, "Class",
                                                                         "secret-pass-42")) &&
                validated->Send(YMP_PROTOCOL_MANAGEMENT, boost::make_shared<YMPAppStateMsg>(1)) &&
                validated->Send(YMP_PROTOCOL_VOTE, data) &&
                validated->Send(YMP_PROTOCOL_TABLET, boost::make_shared<YMPTabletMouseMsg>(1, 2, 100, 200));
            Print(std::string("sent ") + (sent ? "yes" : "no"));
        });
        protocol->Start();
    });
    if (!started)
        return 1;
    std::unique_lock<std::mutex> guard(lock);
    // The condition is checked before waiting, so answers that came early count. A failed connect
    // ends the wait too but gives "not done", as does a time-out.
    const bool done =
        changed.wait_for(guard, std::chrono::seconds(30), [&]() { return failed || answers == 3; }) && !failed;
    Print(done ? "done" : "not done");
    if (protocol)
        protocol->Close();
    return done ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    // Set before a server or client exists, so that their first log lines are printed as well.
    YMPServiceFactory().SetLogFunction([](const char* line) { Print(std::string("log ") + line); });
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "server")
        return RunServer(argc > 2 && std::string(argv[2]) == "web");
    // "client" without a port falls through to the usage text. A last word other than "web" is
    // ignored and means TCP.
    if (mode == "client" && argc > 2)
        return RunClient(argv[2], argc > 3 && std::string(argv[3]) == "web");
    std::fprintf(stderr, "usage: netclassroom_peer server [web] | client PORT [web]\n");
    return 2;
}
