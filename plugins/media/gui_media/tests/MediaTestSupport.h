// What the multimedia plug-in's tests share: the module initialised in the
// test process against a core in a temporary installation; a recording
// serializer of their own that makes IO clips which count their clones and
// releases; WAV bytes written by python3; fixture archives; the main loop
// served on the test's thread while workers call.
#pragma once

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FileTestHelpers.h"
#include "TestInstallation.h"
#include "YDKPtr.h"
#include "YMSModuleServices.h"
#include "YMSMultimediaModule.h"
#include "YOSMainLoop.h"
#include "audio/YMSAudioClips.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YGSModuleImpl.h"
#include "YOSFileSystem.h"
#include "yms/YMSMultimedia.h"

namespace mediatest
{
using yoreltest::TestCore;
using yoreltest::TestInstallation;

// Written by the clips of one test; read once the clips are gone or idle.
struct ClipCounts
{
    std::atomic<int> clones{0};
    std::atomic<int> releases{0};
    std::atomic<int> destroyed{0};
};

// An IO clip of a memory copy that counts what the player does with it.
// With a gate, asking its class id waits until the gate opens, so a test
// can hold the play loop at this clip.
class CountingClip final : public YMSIOAudioClipImpl
{
public:
    struct Gate
    {
        std::mutex lock;
        std::condition_variable changed;
        bool open = false;
        int waiting = 0;
        void Open()
        {
            std::lock_guard<std::mutex> guard(lock);
            open = true;
            changed.notify_all();
        }
    };

    static CountingClip* Make(YOSIO* stream, const wchar_t* type, ClipCounts* counts, Gate* gate = nullptr)
    {
        CountingClip* clip = new CountingClip(counts, gate);
        if (!clip->CopyFrom(stream, type))
        {
            clip->Release();
            return nullptr;
        }
        return clip;
    }
    // A clip of a few bytes of the type.
    static CountingClip* Make(const wchar_t* type, ClipCounts* counts, Gate* gate = nullptr)
    {
        YDKPtr<YOSIO> bytes;
        g_oIOFactory->CreateMemoryIO(&bytes);
        bytes->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE);
        uint32_t written = 0;
        bytes->Write("RIFF", 1, 4, &written);
        bytes->SetPosition(0);
        return Make(bytes, type, counts, gate);
    }

    YOSBOOL Clone(YOSObject** out) override
    {
        ++m_pCounts->clones;
        return YMSIOAudioClipImpl::Clone(out);
    }
    int32_t Release() override
    {
        ++m_pCounts->releases;
        return YMSIOAudioClipImpl::Release();
    }
    const YOSIID* GetTypeId() override
    {
        if (m_pGate != nullptr)
        {
            std::unique_lock<std::mutex> guard(m_pGate->lock);
            ++m_pGate->waiting;
            m_pGate->changed.notify_all();
            m_pGate->changed.wait(guard, [this] { return m_pGate->open; });
        }
        return YMSIOAudioClipImpl::GetTypeId();
    }

private:
    CountingClip(ClipCounts* counts, Gate* gate) : m_pCounts(counts), m_pGate(gate) {}
    ~CountingClip() override { ++m_pCounts->destroyed; }

    ClipCounts* m_pCounts;
    Gate* m_pGate;
};

// A serializer of one type and flags that makes counting IO clips of the
// streams it is given and notes what it was asked.
class RecordingSerializer final : public YMSAudioSerializerCallback
{
public:
    RecordingSerializer(const wchar_t* type, uint32_t flags) : m_type(type), m_flags(flags) {}

    YOSBOOL GetType(YOSString** out) override { return g_oObjectFactory->CreateString(m_type.c_str(), out); }
    YOSBOOL GetDescription(YOSString** out) override { return g_oObjectFactory->CreateString(L"Recording", out); }
    uint32_t GetFlags() override { return m_flags; }
    YOSBOOL CreateClipFromFile(const wchar_t* path, const wchar_t* entry, YMSAudioClip** out) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        files.push_back(std::wstring(path != nullptr ? path : L"") + L"|" + (entry != nullptr ? entry : L""));
        *out = new YMSIOAudioClipImpl(path, entry, m_type.c_str());
        return 1;
    }
    YOSBOOL CreateClipFromStream(YOSIO* stream, YMSAudioClip** out) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        *out = CountingClip::Make(stream, m_type.c_str(), &counts);
        ++streams;
        return *out != nullptr;
    }
    YOSBOOL SaveClip(YMSAudioClip*, YOSIO* stream) override
    {
        uint32_t written = 0;
        ++saves;
        return stream->Write("saved", 1, 5, &written);
    }

    std::mutex m_lock;
    std::vector<std::wstring> files;
    int streams = 0;
    int saves = 0;
    ClipCounts counts;

private:
    std::wstring m_type;
    uint32_t m_flags;
};

// The bytes of a stream from its start.
inline std::string Bytes(YOSIO* stream)
{
    std::string bytes;
    if (stream == nullptr)
        return bytes;
    char buffer[4096];
    uint32_t read = 0;
    while (stream->Read(buffer, 1, sizeof(buffer), &read) && read > 0)
        bytes.append(buffer, read);
    return bytes;
}

inline std::string ClipBytes(YMSAudioClip* clip)
{
    YMSIOAudioClipImpl* io = YMSAsIOClip(clip);
    YDKPtr<YOSIO> stream;
    if (io != nullptr)
        stream.Attach(io->OpenStream());
    return Bytes(stream);
}

// A WAV of a sine tone as python3's own wave module writes it.
inline std::string PythonWav(int milliseconds, int hertz)
{
    const std::string path = std::string(std::getenv("HOME")) + "/tone-" + std::to_string(hertz) + ".wav";
    const std::string script =
        "import math, struct, sys, wave\n"
        "w = wave.open(sys.argv[1], 'wb'); w.setnchannels(1); w.setsampwidth(2); w.setframerate(22050)\n"
        "n = 22050 * int(sys.argv[2]) // 1000\n"
        "w.writeframes(b''.join(struct.pack('<h', int(8000 * math.sin(2 * math.pi * int(sys.argv[3]) * i / 22050)))"
        " for i in range(n)))\n"
        "w.close()\n";
    const std::string scriptPath = std::string(std::getenv("HOME")) + "/tone.py";
    yoreltest::WriteFile(scriptPath, script);
    const int status = std::system((std::string(MEDIA_TEST_PYTHON) + " " + scriptPath + " " + path + " " +
                                    std::to_string(milliseconds) + " " + std::to_string(hertz))
                                       .c_str());
    EXPECT_EQ(status, 0);
    return yoreltest::ReadFile(path);
}

// Gives the installation a system folder of its own (the staged one is
// shared): links to the staged entries but "gui_media", which is a new
// empty folder; answers that folder's path.
inline std::string MakeOwnModuleFolder(const TestInstallation& installation)
{
    const std::string system = installation.Dir() + "/system";
    const std::string staged = yoreltest::StageDir() + "/system";
    ::unlink(system.c_str());
    ::mkdir(system.c_str(), 0755);
    for (const std::string& name : yoreltest::FolderNames(staged))
        if (name != "gui_media")
            ::symlink((staged + "/" + name).c_str(), (system + "/" + name).c_str());
    const std::string module = system + "/gui_media";
    ::mkdir(module.c_str(), 0755);
    return module;
}

// A 2 s AVI (MPEG-4 video, PCM sound) made by the real converter: 320 x 240
// at 10 frames a second, red for 1 s, then blue, with a tone.
// Red for a second, then blue for `blueSeconds`, with a tone throughout.
inline std::string MakeTestAvi(const std::string& path, int blueSeconds = 1)
{
    const yoreltest::ToolResult made = yoreltest::RunTool(
        "/usr/bin/ffmpeg -hide_banner -loglevel error -y -f lavfi -i color=c=red:s=320x240:r=10:d=1 "
        "-f lavfi -i color=c=blue:s=320x240:r=10:d=" + std::to_string(blueSeconds) +
        " -f lavfi -i sine=frequency=440:duration=" + std::to_string(1 + blueSeconds) + ":sample_rate=22050 "
        "-filter_complex '[0:v][1:v]concat=n=2:v=1:a=0[v]' -map '[v]' -map 2:a -c:v mpeg4 -q:v 2 -c:a pcm_s16le " +
        yoreltest::Quoted(path));
    EXPECT_EQ(made.status, 0) << made.output;
    return path;
}

// Runs `work` on a new thread while this thread, the core's main thread,
// serves the GLib main loop.
template <class Work> void WhileServingMainLoop(Work work)
{
    YOSSetMainLoopRunning(true);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
        g_main_context_wakeup(nullptr);
    });
    while (!done)
        g_main_context_iteration(nullptr, TRUE);
    worker.join();
    YOSSetMainLoopRunning(false);
    while (g_main_context_iteration(nullptr, FALSE))
    {
    }
}

// The module initialised in the test process. Fixtures change the
// installation in PrepareInstallation, before the core is made.
class MediaModuleTest : public ::testing::Test
{
protected:
    virtual void PrepareInstallation() {}
    // Whether SetUp initialises the module (tests of failures do it
    // themselves).
    virtual bool InitializeInSetUp() { return true; }
    // Modules the plug-in's services need, started before it and stopped
    // after it.
    virtual void StartOtherModules() {}
    virtual void StopOtherModules() {}

    void SetUp() override
    {
        PrepareInstallation();
        m_core = std::make_unique<TestCore>();
        // Event hosts deliver while the core's services run.
        m_core->Core()->StartServices();
        StartOtherModules();
        m_module = new YMSMultimediaModule(m_core->Root());
        if (InitializeInSetUp())
        {
            ASSERT_TRUE(m_module->Initialize());
        }
    }
    void TearDown() override
    {
        if (m_module != nullptr)
        {
            m_module->Shutdown();
            m_module->Release();
        }
        StopOtherModules();
        m_core->Core()->StopServices();
        m_core.reset();
    }

    template <class T> YDKPtr<T> Service() { return m_core->Get<T>(); }

    // An archive in the installation's resources folder with the index and
    // the entries.
    std::wstring Archive(const std::string& name, const std::string& index, const yoreltest::ZipEntries& entries)
    {
        const std::string path = m_installation.ResourcesDir() + "/" + name;
        yoreltest::ZipEntries all = {{L"resource.xml", index}};
        all.insert(all.end(), entries.begin(), entries.end());
        yoreltest::WriteZip(path, all);
        return yoreltest::Wide(path);
    }
    YDKPtr<YMSAudioClipTable> OpenTable(const std::wstring& archive)
    {
        YDKPtr<YOSResource> resource;
        YDKPtr<YOSResourceProperty> property;
        YDKPtr<YMSAudioClipTable> table;
        if (g_oResourceFactory->OpenResource(archive.c_str(), L"resource.xml", &resource) && !resource.IsNull() &&
            resource->GetProperty(L"AUDIOTABLE", &property) && !property.IsNull())
            property.QueryInterface(table);
        return table;
    }

    TestInstallation m_installation;
    std::unique_ptr<TestCore> m_core;
    YMSMultimediaModule* m_module = nullptr;
};
// The module with the graphics module started before it, so images can
// be made and loaded.
class MediaGraphicsTest : public MediaModuleTest
{
protected:
    void StartOtherModules() override
    {
        m_graphics = new YGSModuleImpl(m_core->Root());
        ASSERT_TRUE(m_graphics->Initialize());
    }
    void StopOtherModules() override
    {
        if (m_graphics != nullptr)
        {
            m_graphics->Shutdown();
            m_graphics->Release();
        }
    }

    YGSModuleImpl* m_graphics = nullptr;
};

// The folder the module's cache files go to.
inline std::string CacheDir()
{
    YDKPtr<YOSFileSystem> files;
    g_oSystem->GetFileSystem(&files);
    YDKPtr<YOSString> folder;
    files->ChangeDirectory(YOS_FOLDER_TEMP_UNIQUE);
    files->GetCurrentDirectory(&folder);
    return YDKToUTF8(std::wstring(folder->GetBuffer(), folder->GetLength()).c_str()) + "/multimedia";
}
} // namespace mediatest
