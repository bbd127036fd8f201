// The protocol log: every log site of the network classroom protocol and its
// servers writes one line, the operation's name, ": " and the text, to the
// log function the classroom module installs (YMPServiceFactory), or to the
// console while none is installed.
//
// The function is installed before any server or protocol exists and is read
// without a lock from any thread afterwards.
#pragma once

#include <string>

// The console a line goes to while no log function is installed.
enum class YMPConsole
{
    Error, // standard error: the usual place
    Output // standard output: the handshake, a lost connection, Print, servers' notes
};

void YMPLog(const char* operation, const std::string& text, YMPConsole console = YMPConsole::Error);
