// Any bytes as tablet traffic against a pad map: the first byte sets up one
// to four pads (numbered or not, teacher or student), then each 8-byte
// record is a pen report, a pad button, a mode, number or enabling change,
// or a screen change, for one of the pads or for a pointer that is none.
// The pointer only ever gets the two button codes, at most one pad is
// interactive, and removing the pads ends any press.
#include <sys/stat.h>

#include <cmath>
#include <mutex>
#include <cstdlib>
#include <cstring>

#include "YDKServices.h"
#include "YOSCore.h"
#include "YTDModel.h"

namespace
{
char g_home[] = "/tmp/yorel-padfuzz-XXXXXX";
YOSCore* g_pCore = nullptr;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

class CheckingOutput final : public YTDPadOutput
{
public:
    bool GetScreenRect(YOSRECT* out) override
    {
        std::lock_guard<std::mutex> guard(lock);
        *out = screen;
        return true;
    }
    void PointerDown(uint32_t code, float x, float y, uint32_t, uint32_t) override { Point(code, x, y); }
    void PointerMove(uint32_t code, float x, float y, uint32_t, uint32_t) override { Point(code, x, y); }
    void PointerUp(uint32_t code, float x, float y, uint32_t, uint32_t) override { Point(code, x, y); }
    void KeyDown(uint32_t code) override { Check(code == 0x5A || code == 0x5B); }
    void KeyUp(uint32_t code) override { Check(code == 0x5A || code == 0x5B); }
    uint8_t GetMode() override
    {
        std::lock_guard<std::mutex> guard(lock);
        return mode;
    }
    void SetMode(uint8_t value) override
    {
        Check(value == 0x93);
        std::lock_guard<std::mutex> guard(lock);
        mode = value;
    }

    // Set by the input's records while the manager's event thread reads them.
    std::mutex lock;
    YOSRECT screen = {0, 0, 1920, 1080};
    uint8_t mode = 0x93;

private:
    static void Point(uint32_t code, float x, float y)
    {
        Check(code == 0x93 || code == 0x94);
        Check(!std::isnan(x) && !std::isnan(y));
    }
};

// At exit, before the core's own statics go: a core left to the exit
// handlers outlives the event hosts' registry.
void Stop()
{
    YDKReleaseCoreServices();
    g_pCore->StopServices();
    g_pCore->Release();
    g_pCore = nullptr;
}

void Start()
{
    if (::mkdtemp(g_home) == nullptr)
        std::abort();
    ::setenv("HOME", g_home, 1);
    ::setenv("YOREL_APPLICATION_DIR", g_home, 1);
    g_pCore = CreateCore(1);
    Check(g_pCore != nullptr && g_pCore->StartServices());
    YDKPtr<YOSRoot> root;
    root.Attach(g_pCore->GetRoot());
    Check(YDKBindCoreServices(root, nullptr));
    std::atexit(&Stop);
}

float Coordinate(const uint8_t* bytes)
{
    int16_t value = 0;
    std::memcpy(&value, bytes, sizeof(value));
    return float(value);
}

YOS_EVENT_RECORD* Fill(YTD_TABLET_PEN_RECORD* pen, uint32_t type, uint32_t code, YTDDevice* device, float x,
                       float y, uint32_t state)
{
    *pen = {};
    pen->header.size = sizeof(*pen);
    pen->header.id = YOSMakeEventId(type, YTD_GROUP_PEN, code);
    pen->device = device;
    pen->deviceAccessor = YOSEventValueAccessor;
    pen->x = x;
    pen->y = y;
    pen->buttons = state;
    return &pen->header;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (g_pCore == nullptr)
        Start();
    if (size == 0)
        return 0;
    auto owned = std::make_unique<CheckingOutput>();
    CheckingOutput* output = owned.get();
    auto* manager = new YTDDeviceManagerImpl(true, std::move(owned));
    g_pYTDDeviceManager = manager;
    const uint32_t padCount = 1 + data[0] % 4;
    std::vector<YTDDevice*> pads;
    for (uint32_t i = 0; i < padCount; ++i)
    {
        YTDDevice* pad = nullptr;
        const bool numbered = (data[0] >> (2 + i)) & 1;
        if (manager->CreateDevice(L"pad", YTD_PRODUCT_WIRELESS_PAD, 100 + i, 1 + 100 * i, 2000 - 100 * i,
                                  numbered ? 0 : (i == 0 ? 1 : 0), numbered, &pad))
            pads.push_back(pad);
    }
    for (size_t at = 1; at + 8 <= size; at += 8)
    {
        const uint8_t* record = data + at;
        const uint32_t which = record[1] % (pads.size() + 1);
        YTDDevice* pad = which < pads.size() ? pads[which] : reinterpret_cast<YTDDevice*>(uintptr_t(16));
        const float x = Coordinate(record + 2);
        const float y = Coordinate(record + 4);
        switch (record[0] % 10)
        {
        case 0:
        case 1:
        case 2:
        {
            YTD_TABLET_PEN_RECORD pen;
            YDKPtr<YOSEvent> event;
            if (g_oEventFactory->CreateEvent(
                    Fill(&pen, manager->TabletEventType(), record[0] % 3, pad, x, y, record[6] % 8), &event))
                manager->OnEvent(event);
            break;
        }
        case 3:
            manager->HandleButton(pad, record[6]);
            break;
        case 4:
            if (which < pads.size())
                pad->SetEnabled(record[6] & 1, (record[6] >> 1) & 1, record[7], 1u << (record[6] % 5));
            break;
        case 5:
            if (which < pads.size())
                pad->SetMode(record[6] % 3);
            break;
        case 6:
            if (which < pads.size())
                pad->SetPadNumber(record[6]);
            break;
        case 7:
            {
                std::lock_guard<std::mutex> guard(output->lock);
                output->screen = {x, y, x + record[6] * 8.0f, y + record[7] * 8.0f};
            }
            manager->Remap();
            break;
        case 8:
            {
                std::lock_guard<std::mutex> guard(output->lock);
                output->mode = record[6] & 1 ? 0x94 : 0x93;
            }
            break;
        default:
            manager->HandlePen(record[6] % 4, pad, x, y, record[7]);
            break;
        }
        uint32_t interactive = 0;
        for (YTDDevice* listed : pads)
            interactive += listed->IsInteractive() ? 1 : 0;
        Check(interactive <= 1);
    }
    for (YTDDevice* pad : pads)
        pad->Release();
    Check(!manager->IsPenPressed());
    manager->RemoveAllDevices();
    g_pYTDDeviceManager = nullptr;
    manager->Release();
    return 0;
}
