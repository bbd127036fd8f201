// The window system's clipboard read against GTK's in the same run, on an X
// server of its own: another program (xclip) offers a 16 MiB block in a
// registered format; each sample reads it once through
// YWSDataObject::GetData and once through gtk_clipboard_wait_for_contents of
// the same target (each from an xclip of its own). "ratio" is our median against the reference's median.
#include <benchmark/benchmark.h>

#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "BenchWindowSystem.h"
#include "YOSObject.h"
#include "yws/YWSDataTransfer.h"

namespace
{
using namespace benchwindows;

constexpr int kReads = 8;
constexpr uint32_t kBlockBytes = 16u << 20;
constexpr YOSGUID kBenchFormatId = {0x2F7C1A90, 0x5E21, 0x4B0D, {0x8A, 0x33, 0x01, 0x9C, 0x47, 0xD2, 0x66, 0x15}};
const char kBenchTarget[] = "application/x-yws-2F7C1A90-5E21-4B0D-8A33-019C47D26615";

void BM_ReadRegisteredBlockFromAnotherProgram(benchmark::State& state)
{
    System();
    const uint32_t format = g_oWindowFactory->RegisterDataFormat(kBenchFormatId);
    std::string block(kBlockBytes, '\0');
    for (uint32_t i = 0; i < kBlockBytes; ++i)
        block[i] = static_cast<char>((i * 2654435761u) >> 24);
    const std::string path = (System().scratch / "block").string();
    g_file_set_contents(path.c_str(), block.data(), static_cast<gssize>(block.size()), nullptr);
    YDKPtr<YWSDataObject> clipboard;
    g_oWindowSystem->GetClipboard(&clipboard);
    // A fresh xclip for every read: after serving GTK 2's reader, xclip
    // serves the next reader one chunk short.
    auto offer = [&]() -> GPid {
        const gchar* argv[] = {"xclip", "-quiet", "-selection", "clipboard", "-t", kBenchTarget, "-i", path.c_str(),
                               nullptr};
        GPid xclip = 0;
        if (!g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr,
                           static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                                    G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                           nullptr, nullptr, &xclip, nullptr))
            return 0;
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (!clipboard->HasFormat(format) && Clock::now() < deadline)
            g_usleep(10000);
        return xclip;
    };
    auto end = [](GPid xclip) {
        kill(xclip, SIGTERM);
        waitpid(xclip, nullptr, 0);
    };
    Samples samples;
    size_t ourBytes = 0;
    size_t referenceBytes = 0;
    auto readOurs = [&]() -> bool {
        const GPid xclip = offer();
        if (xclip == 0)
            return false;
        const auto begin = Clock::now();
        YDKPtr<YOSInterface> read;
        clipboard->GetData(format, &read);
        samples.ours.push_back(Micros(begin, Clock::now()));
        void* bytes = nullptr;
        ourBytes = !read.IsNull() && read->QueryInterface(IID_YOSData, &bytes)
                       ? static_cast<YOSData*>(bytes)->GetSize()
                       : 0;
        if (bytes != nullptr)
            static_cast<YOSData*>(bytes)->Release();
        end(xclip);
        return true;
    };
    auto readReference = [&]() -> bool {
        const GPid xclip = offer();
        if (xclip == 0)
            return false;
        const auto begin = Clock::now();
        GtkSelectionData* data = gtk_clipboard_wait_for_contents(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
                                                                 gdk_atom_intern(kBenchTarget, FALSE));
        samples.reference.push_back(Micros(begin, Clock::now()));
        referenceBytes = data != nullptr ? static_cast<size_t>(gtk_selection_data_get_length(data)) : 0;
        if (data != nullptr)
            gtk_selection_data_free(data);
        end(xclip);
        return true;
    };
    for (auto _ : state)
        for (int i = 0; i < kReads; ++i)
        {
            // Who reads first changes every turn: the second read of a turn
            // finds the machine warmed by the first.
            const bool started = i % 2 == 0 ? readOurs() && readReference() : readReference() && readOurs();
            if (!started)
            {
                state.SkipWithError("xclip cannot be started");
                return;
            }
        }
    g_unlink(path.c_str());
    Report(state, samples);
    state.counters["bytes"] = static_cast<double>(ourBytes);
    state.counters["ref_bytes"] = static_cast<double>(referenceBytes);
}
} // namespace

BENCHMARK(BM_ReadRegisteredBlockFromAnotherProgram)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return benchwindows::Main(argc, argv);
}
