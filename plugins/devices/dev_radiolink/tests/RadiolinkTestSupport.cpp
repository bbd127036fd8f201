#include "RadiolinkTestSupport.h"

#include "YDKGlobals.h"
#include "YDKServices.h"

namespace ybstest
{
void KitTest::SetUp()
{
    m_installation = std::make_unique<yoreltest::TestInstallation>();
    PrepareInstallation();
    m_core = std::make_unique<yoreltest::TestCore>();
    ASSERT_TRUE(YDKBindCoreServices(m_core->Root(), nullptr));
    // The core's logger is not counted: putting ours in its place releases nothing.
    g_oDebug.Attach(&m_log);
}

void KitTest::TearDown()
{
    YDKReleaseCoreServices();
    m_core.reset();
    m_installation.reset();
}

HubLink::HubLink(YBSClock* clock, FakeHubProtocol* protocol, bool faulty) : m_processor(clock)
{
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
} // namespace ybstest
