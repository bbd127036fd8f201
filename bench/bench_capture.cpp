// The capture devices' pre-filter per point: a simple device that maps and
// clips, and a board of an extended surface of two boards (the board, the
// surface and the other board's refusal), each beside posting the same
// point record on a plain event source with one listener (every device's
// source has the device manager's) in the same run. Goal: a routed point
// costs at most 3 times a plain post.
#include <benchmark/benchmark.h>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "PackageFixtures.h"
#include "YCSCaptureGlobals.h"
#include "YCSDeviceManagerImpl.h"
#include "YDKServices.h"
#include "YOSCore.h"
#include "YOSModuleDeviceImpl.h"

namespace
{
constexpr int kPoints = 1000;

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

// An owner's capture device system in a temporary HOME and installation
// holding the device packages.
class Capture
{
public:
    Capture()
    {
        char pattern[] = "/tmp/yorel-benchcapture-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            std::abort();
        m_dir = pattern;
        ::mkdir((m_dir + "/home").c_str(), 0700);
        ::mkdir((m_dir + "/app").c_str(), 0755);
        ::mkdir((m_dir + "/app/devices").c_str(), 0755);
        ::setenv("HOME", (m_dir + "/home").c_str(), 1);
        ::setenv("YOREL_APPLICATION_DIR", (m_dir + "/app").c_str(), 1);
        if (!capturetest::WriteDevicePackages(m_dir + "/app/devices"))
            std::abort();
        m_pCore = CreateCore(2);
        m_pRoot = m_pCore->GetRoot();
        if (!YDKBindCoreServices(m_pRoot, nullptr) || !YCSCreateCaptureSystem(true))
            std::abort();
        m_pCore->StartServices();
    }
    ~Capture()
    {
        m_pCore->StopServices();
        YCSReleaseCaptureSystem();
        YDKReleaseCoreServices();
        m_pRoot->Release();
        m_pCore->Release();
        ::nftw(m_dir.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

private:
    std::string m_dir;
    YOSCore* m_pCore = nullptr;
    YOSRoot* m_pRoot = nullptr;
};

Capture& Get()
{
    static Capture capture;
    return capture;
}

// A stroke of kPoints points within (0, 0, 1000, 500) posted on the source,
// about `device`.
bool PostStroke(YOSEventSource* source, void* device)
{
    YCS_DEVICE_DATA_RECORD point = {};
    point.header.size = sizeof(point);
    point.header.sender = source;
    point.header.senderAccessor = YOSEventValueAccessor;
    point.header.data = device;
    point.header.dataAccessor = YOSEventValueAccessor;
    point.penAccessor = YOSEventValueAccessor;
    bool ok = true;
    for (int i = 0; i < kPoints; ++i)
    {
        const uint32_t code = i == 0 ? 0 : i == kPoints - 1 ? 1 : 2;
        point.header.id = YCSMakeEventId(g_nYCSDeviceEventType, YCS_DEVICE_DATA_DOWN + code);
        point.x = static_cast<float>(10 + (i % 900));
        point.y = static_cast<float>(10 + (i % 400));
        ok = YCSPostRecord(source, &point.header) && ok;
    }
    return ok;
}

// A plain source with one listener on the current host, as every device's
// source has the device manager's.
class ListenedSource final : public YOSEventListenerCallback
{
public:
    ListenedSource()
    {
        g_oEventFactory->CreateEventSource(nullptr, nullptr, &source);
        g_oEventFactory->CreateEventListener(this, 0, &m_oListener);
        g_oEventFactory->GetCurrentEventHost(&m_oHost);
        m_oHost->AddSource(source, m_oListener);
    }
    ~ListenedSource() override { m_oHost->RemoveSource(source, m_oListener); }
    void OnEvent(YOSEvent*) override {}

    YDKPtr<YOSEventSource> source;

private:
    YDKPtr<YOSEventListener> m_oListener;
    YDKPtr<YOSEventHost> m_oHost;
};

YDKPtr<YOSEventSource> SourceOf(YCSDevice* device)
{
    YDKPtr<YOSEventSource> source;
    device->GetEventSource(&source);
    return source;
}

void BM_RoutedPointAgainstPlainPost(benchmark::State& state)
{
    Get();
    YDKPtr<YCSDevice> bar;
    g_pYCSDeviceFactory->CreateDevice(2, 1, 0, &bar);
    ListenedSource plain;
    YDKPtr<YOSEventSource> routed = SourceOf(bar);
    RunRatio(
        state, [&] { return PostStroke(routed, bar.Get()); }, [&] { return PostStroke(plain.source, nullptr); });
    state.counters["points"] = kPoints;
}
BENCHMARK(BM_RoutedPointAgainstPlainPost)->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_ExtendedSurfacePointAgainstPlainPost(benchmark::State& state)
{
    Get();
    YDKPtr<YCSDevice> left;
    YDKPtr<YCSDevice> right;
    YDKPtr<YCSDevice> surface;
    g_pYCSDeviceFactory->CreateDevice(3, 11, 0, &left);
    g_pYCSDeviceFactory->CreateDevice(3, 12, 0, &right);
    YDKPtr<YOSRectShape> wide;
    g_oGeometryFactory->CreateRectShape(0, 0, 2000, 500, nullptr, &wide);
    g_pYCSDeviceFactory->CreateVirtualDevice(L"Surface", L"", wide, 90, 0, 0x13, &surface);
    YDKPtr<YOSTransform> none;
    YDKPtr<YOSTransform> shifted;
    g_oGeometryFactory->CreateTranslation(0, 0, &none);
    g_oGeometryFactory->CreateTranslation(1000, 0, &shifted);
    left->SetParent(surface, YCS_RELATION_BUTTONS | YCS_RELATION_POINTS, none);
    right->SetParent(surface, YCS_RELATION_BUTTONS | YCS_RELATION_POINTS, shifted);
    ListenedSource plain;
    YDKPtr<YOSEventSource> routed = SourceOf(right);
    RunRatio(
        state, [&] { return PostStroke(routed, right.Get()); }, [&] { return PostStroke(plain.source, nullptr); });
    state.counters["points"] = kPoints;
    left->SetParent(nullptr, 0, nullptr);
    right->SetParent(nullptr, 0, nullptr);
}
BENCHMARK(BM_ExtendedSurfacePointAgainstPlainPost)->Iterations(50)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
