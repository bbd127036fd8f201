// A whole hub session as the hub device lives it, printed as text: pens
// behind a virtual hub bind, connect, send data and the last one is
// upgraded over the radio; or the same session replayed from its byte
// fixture, where the hub's frames go out only after the frames the protocol
// must have written before them. Both play the hub device the same way:
// Setup, then ReadEvent in a loop, approving every bind request it reports,
// until the stream is lost.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "YBSHubProtocol.h"
#include "YBSHubSimulator.h"

namespace ybstest
{
// One line per record: its name, its words in hex, a data record's bytes.
std::string RecordText(const YBS_HUB_RECORD* record);

struct HubSessionResult
{
    bool ok = false;
    std::string error;
    // "SETUP product device" and then one line per record.
    std::vector<std::string> lines;
    // Every frame both ways, as a fixture holds them.
    std::vector<SessionEntry> session;
    // Replay: frames the protocol wrote that the recording does not hold.
    std::vector<std::string> mismatches;
};

// The pens' product and the image the last pen is upgraded to; the caller
// writes it as the firmware file FirmwareFileName() names in the system
// folder's "dev_radiolink".
constexpr uint32_t kSessionPenProduct = 0x01020031;
constexpr uint32_t kSessionImageVersion = 0x0000C102;
constexpr uint32_t kSessionImageBlocks = 2;
std::string FirmwareFileName();
std::string FirmwareText();

// Needs the kit bound to a core whose system folder holds the firmware.
HubSessionResult RunVirtualSession(uint32_t devices);
HubSessionResult ReplaySession(const std::vector<SessionEntry>& session);
} // namespace ybstest
