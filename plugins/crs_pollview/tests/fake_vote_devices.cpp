// Vote devices for the vote view's tests, never staged: a device manager
// and factory whose one device is the master, connected and disconnected
// by the test (YVDFakeVoteDevices), which counts what it is asked to do.
// Tests of programs in processes of their own cannot reach it: with
// FAKE_VOTE_DEVICES=reporting in the environment the master is connected
// from the start and reports its starts and stops itself.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "YDKCounted.h"
#include "YDKGlobals.h"
#include "YDKModule.h"
#include "YVDDevices.h"
#include "YVDEventPosters.h"
#include "YVDFakeVoteDevices.h"
#include "YVDValues.h"

namespace
{
uint32_t g_nType = 0;

class FakeMaster final : public YDKCounted<YVDDevice>
{
public:
    FakeMaster()
    {
        if (!g_oEventFactory.IsNull())
            g_oEventFactory->CreateEventSource(nullptr, nullptr, &m_source);
        const char* mode = std::getenv("FAKE_VOTE_DEVICES");
        if (mode != nullptr && std::strcmp(mode, "reporting") == 0)
        {
            m_connected = true;
            m_reportsItself = true;
        }
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YVDDevice>(this, id, out);
    }
    YOSBOOL GetName(YOSString** out) override
    {
        return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(L"YVDMasterDevice", out);
    }
    YOSBOOL SetName(YOSString*) override { return 0; }
    int32_t GetStudentID() override { return -1; }
    YOSBOOL SetStudentID(int32_t) override { return 0; }
    uint32_t GetProductID() override { return 0xFFFFFFFFu; }
    uint32_t GetDeviceID() override { return 0xFFFFFFFFu; }
    int32_t GetUID() override { return -1; }
    uint32_t GetCapabilities(YOSBOOL) override { return m_connected ? 0x80000000u : 0; }
    uint32_t GetButtons() override { return 10; }
    uint32_t GetUnits() override { return 64; }
    YOSBOOL QueryTransport(const YOSIID&, void** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL Detach() override { return 0; }
    YOSBOOL Attach(YVDDeviceCallback*, YOSInterface*) override { return 0; }
    YOSBOOL IsAttached() override { return m_connected ? 1 : 0; }
    YOSBOOL StartAssessment(YVDAssessment* assessment) override
    {
        ++m_starts;
        if (!m_connected || m_refusesStart)
            return 0;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_last = YDKPtr<YVDAssessment>(assessment);
        }
        if (m_reportsItself)
            Post(YVD_CODE_STARTED);
        return 1;
    }
    YOSBOOL StopAssessment() override
    {
        ++m_stops;
        if (m_reportsItself)
            Post(YVD_CODE_STOPPED);
        return 1;
    }
    YOSBOOL SendFeedback(YOSList* list, uint32_t) override
    {
        const uint32_t batch = ++m_feedback;
        YDKPtr<YOSEnumeration> items;
        if (list == nullptr || !list->CreateEnumeration(&items) || items.IsNull())
            return 1;
        std::lock_guard<std::mutex> hold(m_lock);
        while (items->HasMore())
        {
            YOSInterface* item = nullptr;
            items->GetNext(&item);
            YVDFeedback* feedback = static_cast<YVDFeedback*>(item);
            if (feedback != nullptr)
                m_sent.push_back(
                    {feedback->GetStudentID(), feedback->GetUnit(), feedback->GetKind(), feedback->GetValue(), batch});
        }
        return 1;
    }
    void Post(uint32_t code)
    {
        YVDPostStateEvent(m_source, g_nType, YVD_GROUP_ASSESSMENT, code, static_cast<YVDDevice*>(this));
    }
    void PostResponse(YVDResponse* response) { YVDPostResponseEvent(m_source, g_nType, this, response); }
    YOSBOOL GetEventSource(YOSEventSource** out) override
    {
        *out = m_source.Get();
        if (*out == nullptr)
            return 0;
        (*out)->Retain();
        return 1;
    }

    std::atomic<bool> m_connected{false};
    std::atomic<uint32_t> m_starts{0};
    std::atomic<uint32_t> m_stops{0};
    std::atomic<uint32_t> m_feedback{0};
    std::atomic<bool> m_reportsItself{false};
    std::atomic<bool> m_refusesStart{false};
    std::mutex m_lock;
    YDKPtr<YVDAssessment> m_last;
    std::vector<YVDFakeFeedback> m_sent;

private:
    YDKPtr<YOSEventSource> m_source;
};

class FakeManager final : public YDKCounted<YVDDeviceManager>, public YVDFakeVoteDevices
{
public:
    FakeManager() : m_master(new FakeMaster())
    {
        if (!g_oEventFactory.IsNull())
            g_oEventFactory->CreateEventSource(nullptr, nullptr, &m_source);
    }
    ~FakeManager() override { m_master->Release(); }
    int32_t Retain() override { return YDKCounted<YVDDeviceManager>::Retain(); }
    int32_t Release() override { return YDKCounted<YVDDeviceManager>::Release(); }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        if (out != nullptr && YOSIsEqualId(id, IID_YVDFakeVoteDevices))
        {
            Retain();
            *out = static_cast<YVDFakeVoteDevices*>(this);
            return 1;
        }
        return YOSQueryInterfaceAs<YVDDeviceManager>(static_cast<YVDDeviceManager*>(this), id, out);
    }
    YOSBOOL GetDevices(YOSList** out) override
    {
        if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(out))
            return 0;
        (*out)->AddTail(static_cast<YVDDevice*>(m_master));
        return 1;
    }
    YOSBOOL GetEventSource(YOSEventSource** out) override
    {
        *out = m_source.Get();
        if (*out == nullptr)
            return 0;
        (*out)->Retain();
        return 1;
    }

    void SetConnected(bool connected) override
    {
        m_master->m_connected = connected;
        YVDPostStateEvent(m_source, g_nType, YVD_GROUP_DEVICE, YVD_CODE_ATTACHED, static_cast<YVDDevice*>(m_master));
    }
    uint32_t GetStartCount() override { return m_master->m_starts; }
    uint32_t GetStopCount() override { return m_master->m_stops; }
    uint32_t GetFeedbackCount() override { return m_master->m_feedback; }
    void SetReportsItself(bool on) override { m_master->m_reportsItself = on; }
    void SetRefusesStart(bool on) override { m_master->m_refusesStart = on; }
    void PostStarted() override { m_master->Post(YVD_CODE_STARTED); }
    void PostStopped() override { m_master->Post(YVD_CODE_STOPPED); }
    void PostResponse(int32_t unit, int32_t studentId, int32_t questionId, uint32_t bits, int32_t time,
                      const std::vector<std::wstring>& texts) override
    {
        YVDResponse* response = nullptr;
        if (!YVDNewResponse(&response))
            return;
        response->SetUnit(unit);
        response->SetStudentID(studentId);
        response->SetQuestionID(questionId);
        response->SetValue(time);
        YDKPtr<YOSArray> array;
        if (!texts.empty() && YVDMakeStringArray(texts, &array))
            response->SetTexts(array);
        else
            response->SetResponse(bits);
        // The event takes over the reference.
        m_master->PostResponse(response);
    }
    bool GetLastAssessment(YVDAssessment** out) override
    {
        std::lock_guard<std::mutex> hold(m_master->m_lock);
        *out = m_master->m_last.Get();
        if (*out == nullptr)
            return false;
        (*out)->Retain();
        return true;
    }
    std::vector<YVDFakeFeedback> GetFeedback() override
    {
        std::lock_guard<std::mutex> hold(m_master->m_lock);
        return m_master->m_sent;
    }

private:
    FakeMaster* m_master;
    YDKPtr<YOSEventSource> m_source;
};

class FakeFactory final : public YDKCounted<YVDDeviceFactory>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YVDDeviceFactory>(this, id, out);
    }
    YOSBOOL CreateDevice(const wchar_t*, uint32_t, uint32_t, const YVD_DEVICE_CAPS*, YVDDevice** out) override
    {
        *out = nullptr;
        return 0;
    }
    // The vote device system's own value objects.
    YOSBOOL CreateAssessment(YVDAssessment** out) override { return YVDNewAssessment(out) ? 1 : 0; }
    YOSBOOL CreateQuestion(YVDQuestion** out) override { return YVDNewQuestion(out) ? 1 : 0; }
    YOSBOOL CreateResponse(YVDResponse** out) override { return YVDNewResponse(out) ? 1 : 0; }
    YOSBOOL CreateFeedback(YVDFeedback** out) override { return YVDNewFeedback(out) ? 1 : 0; }
};

class FakeVoteDevicesModule final : public YOSModuleImpl
{
public:
    explicit FakeVoteDevicesModule(YOSRoot* root)
        : YOSModuleImpl(root, {L"Fake Vote Devices", L"A master vote device the vote view's tests drive.", nullptr,
                               0, 0, {}, {}, {IID_YVDDeviceManager, IID_YVDDeviceFactory}})
    {
    }

protected:
    YOSBOOL CreateServices() override
    {
        if (!g_oEventFactory.IsNull())
            g_nType = g_oEventFactory->RegisterEventType(&YBS_EVENT_TYPE_VOTE);
        return RegisterService(IID_YVDDeviceManager, static_cast<YVDDeviceManager*>(new FakeManager())) &&
               RegisterService(IID_YVDDeviceFactory, new FakeFactory());
    }
};
} // namespace

YDK_IMPLEMENT_MODULE(FakeVoteDevicesModule)
