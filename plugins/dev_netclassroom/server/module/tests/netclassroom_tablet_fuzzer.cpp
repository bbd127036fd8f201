// Tablet messages of every type with arbitrary fields, and mode changes,
// fed to a tablet device without a tablet device system or connection;
// typing and the synchronizer are recorders that fail the run when reached
// in a mode that must refuse them.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <boost/make_shared.hpp>

#include "YMPTabletMessages.h"
#include "YNDTabletDeviceImpl.h"

namespace
{
// Turns the fuzz input into fields. Reading past the end yields zeros rather than failing, so a
// short input still builds complete messages.
class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_at < m_size; }
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    // First byte is the most significant. Input that runs out fills the rest with zeros: a final
    // 01 02 reads as 0x01020000.
    uint32_t Word()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | Byte();
        return value;
    }
    // One length byte counts for two characters, so a 5 asks for 10 and the largest request is
    // 510.
    std::string Text()
    {
        const size_t length = std::min<size_t>(Byte() * 2u, m_size - std::min(m_at, m_size));
        std::string text(reinterpret_cast<const char*>(m_data + m_at), length);
        m_at += length;
        return text;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// The op byte doubles as the kind. Message ops run from 0 to 229, which gives each of the ten
// kinds 23 op values; op 47, for example, lands in case 7.
YMPMessagePtr MakeMessage(uint8_t kind, Reader& in)
{
    switch (kind % 10)
    {
    case 0: return boost::make_shared<YMPTabletInteractiveMsg>(int16_t(in.Word()), in.Text(), int32_t(in.Word()), in.Byte() & 1);
    case 1:
    {
        auto request = boost::make_shared<YMPTabletFramebufferUpdateRequestMsg>();
        request->SetTimestamp(double(in.Word()));
        return request;
    }
    case 2: return boost::make_shared<YMPTabletMouseMsg>(in.Byte() % 6, in.Byte() % 5, int32_t(in.Word()), int32_t(in.Word()));
    case 3: return boost::make_shared<YMPTabletKeyMsg>(in.Text());
    case 4: return boost::make_shared<YMPTabletCommandMsg>(char(in.Byte()));
    case 5:
    {
        // The bit pattern is copied, not converted, so the width can also be negative, infinite or
        // NaN (0x7FC00000).
        uint32_t bits = in.Word();
        float width = 0;
        std::memcpy(&width, &bits, sizeof width);
        return boost::make_shared<YMPTabletPropertyMsg>(width, in.Word(), in.Word(), in.Word(), in.Word(), char(in.Byte()));
    }
    case 6: return boost::make_shared<YMPTabletSyncDataMsg>();
    case 7: return boost::make_shared<YMPFileTransferMsg>();
    case 8: return boost::make_shared<YMPTabletFramebufferUpdateMsg>();
    // Case 4 hits this command for one byte value in 256; a kind of its own makes it frequent.
    default: return boost::make_shared<YMPTabletCommandMsg>(char(17));
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in(data, size);
    const bool teacher = (in.Byte() & 1) != 0;
    YNDTabletDevicePtr device;
    YNDTabletDeviceImpl::Hooks hooks;
    // The hooks capture the variable, not its value, because they must exist before the device
    // they are passed to. They dereference it, so it has to be assigned before a hook runs.
    hooks.typeText = [&device](const std::wstring& text) {
        if (device->GetInteractiveMode() != 1 || text.size() > YNDTabletDeviceImpl::kMostTypedCharacters)
            std::abort();
    };
    hooks.applySync = [&device](const YMPTabletSyncDataMsgPtr&) {
        const int32_t mode = device->GetInteractiveMode();
        if ((mode != 1 && mode != 4) || !device->IsDocumentSyncEnabled())
            std::abort();
    };
    device = boost::make_shared<YNDTabletDeviceImpl>(YMPProtocolPtr(), hooks);
    device->Start(teacher, L"Fuzz", teacher ? -1 : 3);
    // Every pass consumes at least the op byte, so the loop ends with the input.
    while (in.More())
    {
        const uint8_t op = in.Byte();
        if (op >= 240)
        {
            // The tablet device system changes the mode or the document.
            const uint8_t bits = in.Byte();
            if (op == 255)
                device->SetDocument(nullptr, nullptr, (bits & 1) != 0);
            else
                device->SetEnabled(bits & 1, (bits >> 1) & 1, (bits >> 2) & 3);
            continue;
        }
        if (op >= 230)
        {
            device->OnPenInputDown(in.Byte(), float(in.Word()), float(in.Word()), in.Byte() % 6, 1.0f, in.Word(), 0, 0,
                                   0, in.Byte());
            continue;
        }
        device->OnMessageReceived(YMPProtocolPtr(), MakeMessage(op, in));
    }
    // Stop comes before the reset, while the hooks can still reach the device through the
    // variable.
    device->Stop();
    device.reset();
    return 0;
}
