/*
 * Joins a message processor and the hub simulator over a socket pair, and makes the bytes and
 * Intel HEX text that tests feed in. The reader thread takes accepted frames from the processor
 * and stores them under m_lock, where Received and WaitForReceived find them, so StartReading has
 * to run first. Send goes the other way, through the processor.
 */
#include "RadiolinkTestSupport.h"

#include <algorithm>
#include <cstdio>

#include "YDKGlobals.h"
#include "YDKServices.h"

namespace ybstest
{
HubLink::HubLink(YBSClock* clock, FakeHubProtocol* protocol, bool faulty) : m_processor(clock)
{
    // m_stream stays the bare socket even when FaultyIO wraps it, since the destructor closes the
    // link through it.
    m_stream.Attach(new SocketIO(m_pair.TakeHost()));
    YOSIO* stream = m_stream.Get();
    if (faulty)
    {
        m_faulty.Attach(new FaultyIO(m_stream));
        stream = m_faulty.Get();
    }
    m_connection.Attach(new StreamConnection(stream));
    m_simulator = std::make_unique<HubSimulator>(m_pair.TakeFar());
    m_started = m_processor.Start(m_connection, protocol);
}

HubLink::~HubLink()
{
    m_stop = true;
    // Shutting the stream down ends a read that waits for data.
    m_stream->Close();
    if (m_reader.joinable())
        m_reader.join();
    // The reader calls into the processor, so it is joined before the processor stops.
    m_processor.Stop();
    m_simulator.reset();
}

void HubLink::StartReading()
{
    m_reader = std::thread([this] {
        while (!m_stop)
        {
            YDKPtr<YBSMessage> frame;
            const uint32_t result = m_processor.ReceiveFrame(&frame, false);
            if (result == YBS_RECEIVE_FAILED)
                break;
            // Other results bring no frame; going round again also rechecks m_stop.
            if (result != YBS_RECEIVE_FRAME)
                continue;
            Frame bytes;
            std::copy(frame->GetData(), frame->GetData() + bytes.size(), bytes.begin());
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_received.push_back(bytes);
            }
            m_changed.notify_all();
        }
    });
}

std::vector<Frame> HubLink::Received()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_received;
}

bool HubLink::WaitForReceived(size_t count, std::chrono::milliseconds deadline)
{
    std::unique_lock<std::mutex> guard(m_lock);
    // The count is the total since reading began, not the number of new frames, so frames that
    // came before the call satisfy it at once.
    return m_changed.wait_for(guard, deadline, [&] { return m_received.size() >= count; });
}

bool HubLink::Send(uint16_t destination, uint8_t group, uint8_t identifier, const std::vector<uint8_t>& payload,
                   uint32_t options)
{
    uint8_t buffer[YBS_FRAME_BUFFER_SIZE];
    if (!YBSComposeFrame(buffer, destination, group, identifier, payload.data(),
                         static_cast<uint32_t>(payload.size())))
        return false;
    return m_processor.Send(buffer, options);
}

std::string HexText(const std::vector<uint8_t>& data, size_t perRecord, bool extended)
{
    auto record = [](uint8_t type, uint16_t address, const uint8_t* bytes, size_t count) {
        std::vector<uint8_t> fields = {static_cast<uint8_t>(count), static_cast<uint8_t>(address >> 8),
                                       static_cast<uint8_t>(address), type};
        fields.insert(fields.end(), bytes, bytes + count);
        uint8_t sum = 0;
        for (uint8_t b : fields)
            sum = static_cast<uint8_t>(sum + b);
        // The checksum brings the sum of all record bytes to 0 modulo 256: the end record's 00 00
        // 00 01 add up to 1, which gives FF.
        fields.push_back(static_cast<uint8_t>(0x100 - sum));
        std::string text = ":";
        char digits[3];
        for (uint8_t b : fields)
        {
            std::snprintf(digits, sizeof(digits), "%02X", b);
            text += digits;
        }
        return text + "\r\n";
    };
    std::string text;
    for (size_t at = 0; at < data.size(); at += perRecord)
    {
        if (extended)
        {
            // The upper address half is the record's number, so addresses jump: with 16 bytes a
            // record, the third one gets upper half 2 and address 0020.
            const uint8_t upper[] = {0x00, static_cast<uint8_t>(at / perRecord)};
            text += record(0x04, 0, upper, 2);
        }
        text += record(0x00, static_cast<uint16_t>(at), data.data() + at, std::min(perRecord, data.size() - at));
    }
    return text + record(0x01, 0, nullptr, 0);
}

std::vector<uint8_t> Bytes(size_t count, uint8_t first)
{
    std::vector<uint8_t> bytes(count);
    // The value wraps after 255: counting from 1, the byte at index 255 is 0.
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
}
} // namespace ybstest
