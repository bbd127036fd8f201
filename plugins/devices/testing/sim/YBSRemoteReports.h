// What the remote device protocols' tests compare: the reports one packet
// gives (its own, then those it queued), with points equal to a thousandth.
#pragma once

#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

#include "YBSRemotePacket.h"
#include "YOSGeometry.h"

namespace ybstest
{
struct RemoteReport
{
    int32_t code;
    uint32_t index;
    uint32_t value;
    float x;
    float y;
    bool operator==(const RemoteReport& o) const
    {
        return code == o.code && index == o.index && value == o.value && std::fabs(x - o.x) < 1e-3f &&
               std::fabs(y - o.y) < 1e-3f;
    }
};
inline std::ostream& operator<<(std::ostream& out, const RemoteReport& r)
{
    return out << "{" << r.code << ", " << r.index << ", " << r.value << ", " << r.x << ", " << r.y << "}";
}

// Dispatches the packet's bytes, then reads what it queued.
template <class Protocol> std::vector<RemoteReport> DispatchReports(Protocol* protocol, const std::vector<uint8_t>& bytes)
{
    YBSPacket packet;
    packet.bytes = bytes;
    std::vector<RemoteReport> reports;
    uint32_t index = 0, value = 0;
    YOSPOINT point{0, 0};
    int32_t code = protocol->Dispatch(packet, &index, &value, &point);
    if (code != 0)
        reports.push_back(RemoteReport{code, index, value, point.x, point.y});
    while (protocol->Pending() != 0)
    {
        point = YOSPOINT{0, 0};
        code = protocol->ReadEvent(&index, &value, &point);
        reports.push_back(RemoteReport{code, index, value, point.x, point.y});
    }
    return reports;
}
} // namespace ybstest
