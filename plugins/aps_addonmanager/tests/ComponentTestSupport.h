// What the component manager's tests share: an installation folder of the
// test's own (with a real "system" folder the manager may write to), a core
// of the test process hosting the bus with the kit bound to it, the fake
// system services registered in its root, descriptor files written on the
// fly and a recorder of the manager's events.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FakeSystemServices.h"
#include "FileTestHelpers.h"
#include "RecordingLogger.h"
#include "YCMComponentManagerImpl.h"
#include "YDKModule.h"
#include "YorelTestSupport.h"

using yoreltest::Wide;

namespace cmtest
{
// One event as a listener saw it.
struct SeenEvent
{
    uint32_t group = 0;
    uint32_t code = 0;
    uint32_t size = 0;
    uint32_t value = 0;
    bool fromManager = false;
    // Progress events: the component named in the record.
    void* component = nullptr;
};

// Records the events of one source on an event host of its own.
class EventRecorder final : public YOSEventListenerCallback
{
public:
    explicit EventRecorder(YOSEventSource* source);
    ~EventRecorder() override;
    void OnEvent(YOSEvent* event) override;
    std::vector<SeenEvent> Events();
    // Waits until `count` events were seen.
    bool WaitForCount(size_t count);

private:
    YDKPtr<YOSEventSource> m_source;
    YDKPtr<YOSEventHost> m_host;
    YDKPtr<YOSEventListener> m_listener;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<SeenEvent> m_events;
};

// A manager whose jobs count instead of working.
class CountingManager final : public YCMComponentManagerImpl
{
public:
    using YCMComponentManagerImpl::YCMComponentManagerImpl;
    using YCMComponentManagerImpl::SetRestarted;

    uint32_t Checks();
    std::vector<std::wstring> Order();
    bool WaitForJobs(size_t count);

protected:
    void RunUpdateCheck() override;
    bool InstallComponentsImpl(const YCMComponentVector& components) override;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::wstring> m_order;
};

class ComponentTest : public ::testing::Test
{
public:
    ComponentTest();
    ~ComponentTest() override;

    // The installation folder and its standard folders.
    const std::string& Dir() const { return m_dir; }
    std::string SystemDir() const { return m_dir + "/system"; }
    std::string DataDir() const { return SystemDir() + "/aps_addonmanager"; }
    std::string InstalledDir() const { return DataDir() + "/installed"; }
    std::string UpdatesDir() const { return DataDir() + "/updates"; }
    // A folder of its own under the installation for opened descriptors.
    std::string SourceDir(const std::string& name) const;

    // Writes a descriptor file, making its folder.
    static void WriteDescriptor(const std::string& path, const std::string& text);
    // A descriptor of the name and version that fits this system, with
    // `implementation` inside its one IMPLEMENTATION (after its OS entry).
    static std::string Descriptor(const std::string& name, const std::string& version,
                                  const std::string& implementation = std::string());
    // A fixture descriptor of tests/data/descriptors.
    static std::string Fixture(const std::string& name);

    YDKPtr<CountingManager> NewManager(bool host, bool administrator);
    // The names and versions of a component list, "Name a,b,d (status)".
    static std::vector<std::string> Describe(YOSList* list);

    YOSRoot* m_pRoot = nullptr;
    YDKPtr<FakeTaskFactory> m_tasks;
    YDKPtr<FakeFileTypeManager> m_fileTypes;
    yoreltest::RecordingLogger m_log;

private:
    std::string m_dir;
    YOSCore* m_pCore = nullptr;
    std::unique_ptr<YDKModule> m_kit;
    YDKPtr<YOSDebug> m_logger;
};
} // namespace cmtest
