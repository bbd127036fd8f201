// Questions to a peer program of the bus tests: a command line, then its
// answer line, with the generous deadline of programs on a busy bus.
#pragma once

#include <chrono>
#include <string>

#include "ProcessPeer.h"
#include "YorelTestSupport.h"

namespace canvastest
{
constexpr std::chrono::seconds kPeerDeadline(120);

// The first line after the command that starts with `answer`; empty when
// none came in time.
inline std::string Ask(yoreltest::ProcessPeer& peer, const std::string& command, const std::string& answer)
{
    const size_t from = peer.LineCount();
    peer.Command(command);
    return peer.WaitLine(answer, from, kPeerDeadline);
}

// Asks until the answer is the expected one; the last answer otherwise
// (empty: the program stopped answering).
inline std::string AskUntil(yoreltest::ProcessPeer& peer, const std::string& command, const std::string& expected)
{
    std::string last;
    yoreltest::WaitFor(
        [&] {
            last = Ask(peer, command, expected.substr(0, expected.find(' ')));
            return last == expected;
        },
        kPeerDeadline);
    return last;
}
} // namespace canvastest
