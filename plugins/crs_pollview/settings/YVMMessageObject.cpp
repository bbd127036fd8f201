/*
 * Shares the vote settings, the student flags and one activity claim between processes over a
 * message object. The process built as owner loads and saves the settings in the registry and
 * decides who holds the activity; the others are clients that send requests. A change is made
 * under the Lock, then published by id, and GetData supplies the bytes. Values from peers come in
 * through ApplyData. AcquireActivity in a client waits until _TakeAnswer has matched the owner's
 * numbered answer to its request.
 */
#include "YVMMessageObject.h"

#include <algorithm>
#include <chrono>

#include "YDKGlobals.h"
#include "YDKRegistryKey.h"
#include "YDKUtils.h"
#include "YOSApplication.h"
#include "YOSRegistry.h"
#include "YOSSystem.h"
#include "YVMVoteViewGlobals.h"

namespace
{
// The constructor passes the number of entries separately as 5, so both must change together.
const int32_t kValueIds[] = {YVM_SETTINGS_FLAGS, YVM_SETTINGS_BUTTONS_MODE, YVM_SETTINGS_SHOW_SCORE,
                             YVM_SETTINGS_CAPTURE_IMAGE, YVM_SETTINGS_OWNER};
const wchar_t kKey[] = L"YVM";
const wchar_t kButtonsMode[] = L"Buttons Mode";
const wchar_t kCaptureImage[] = L"Capture Image";
const wchar_t kShowScore[] = L"Self Paced Show Score";
// The code of the owner's deferred event on its private source.
constexpr uint32_t kDeferredOwnerEvent = 0x7E;

std::atomic<uint32_t> g_nextToken{0};

YOSBOOL MakeData(const std::vector<uint8_t>& bytes, YOSData** out)
{
    // A data object of no bytes still needs a pointer.
    static const uint8_t none = 0;
    // Fails without a factory, on a failed creation and on a null result, so a caller that gets
    // true has a data object.
    return !g_oObjectFactory.IsNull() &&
           g_oObjectFactory->CreateData(bytes.empty() ? &none : bytes.data(), static_cast<uint32_t>(bytes.size()), 0,
                                        out) &&
           *out != nullptr;
}

YOS_EVENT_RECORD Record(YOSEventSource* source, uint32_t code)
{
    YOS_EVENT_RECORD record{};
    record.size = YOS_EVENT_RECORD_SHORT_SIZE;
    record.id = YOSMakeEventId(g_nVoteSettingsEventType, 0, code);
    record.sender = source;
    // The accessor goes with the sender: DeserializeEvent builds its record without a source, and
    // both fields then stay null.
    record.senderAccessor = source != nullptr ? &YOSEventValueAccessor : nullptr;
    return record;
}
} // namespace

// Takes the bus's lock once there is a bus, else the fallback mutex. The constructor sets m_bus
// while holding the fallback, so a guard already held on the fallback is also released on it.
class YVMMessageObject::Lock
{
public:
    explicit Lock(YVMMessageObject* owner) : m_pOwner(owner)
    {
        if (!m_pOwner->m_bus.IsNull())
            m_pOwner->m_bus->Lock();
        else
            m_pOwner->m_fallback.lock();
    }
    ~Lock()
    {
        if (!m_pOwner->m_bus.IsNull())
            m_pOwner->m_bus->Unlock();
        else
            m_pOwner->m_fallback.unlock();
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    YVMMessageObject* m_pOwner;
};

YVMMessageObject::YVMMessageObject(bool owner)
    : m_bOwner(owner), m_nProcess(!g_oSystem.IsNull() ? static_cast<int32_t>(g_oSystem->GetProcessId()) : 0)
{
    // Loaded before the bus exists, so a peer that asks early gets the stored settings and not the
    // defaults.
    if (m_bOwner)
        _Load();
    // Made before the bus as well, since _ApplyOwner may post to this private source as soon as
    // the bus delivers a claim.
    if (m_bOwner && !g_oEventFactory.IsNull())
    {
        g_oEventFactory->CreateEventSource(nullptr, nullptr, &m_deferSource);
        g_oEventFactory->CreateEventListener(this, 0, &m_deferListener);
        g_oEventFactory->CreateEventHost(&m_deferHost);
        if (!m_deferHost.IsNull() && !m_deferSource.IsNull() && !m_deferListener.IsNull())
            m_deferHost->AddSource(m_deferSource, m_deferListener);
    }
    YDKPtr<YOSMessageObject> bus;
    if (!g_oMessageFactory.IsNull())
        g_oMessageFactory->CreateMessageObject(L"YVMVoteSettings", m_bOwner ? YOS_MSGOBJ_OWNER : YOS_MSGOBJ_CLIENT,
                                               this, kValueIds, 5, &bus);
    // Without a bus the object still works within its own process: it gets an event source of its
    // own, and AcquireActivity and ReleaseActivity then decide as the owner does.
    if (!bus.IsNull())
    {
        // Under the fallback: the bus thread may already call in.
        std::lock_guard<std::recursive_mutex> guard(m_fallback);
        m_bus = bus;
        m_bus->GetEventSource(&m_source);
    }
    else if (!g_oEventFactory.IsNull())
        g_oEventFactory->CreateEventSource(nullptr, nullptr, &m_source);
}

YVMMessageObject::~YVMMessageObject()
{
    // Removed first, so that no deferred event reaches OnEvent while the members go away.
    if (!m_deferHost.IsNull() && !m_deferSource.IsNull() && !m_deferListener.IsNull())
        m_deferHost->RemoveSource(m_deferSource, m_deferListener);
    m_deferHost.Release();
    m_deferListener.Release();
    m_deferSource.Release();
    if (m_bOwner)
    {
        // The block ends the guard before m_bus is released: the guard unlocks through m_bus, and
        // a callback that the release waits for may need the same lock.
        Lock guard(this);
        _Save();
    }
    // The message object's last Release waits for a callback in progress.
    m_source.Release();
    m_bus.Release();
}

YOSBOOL YVMMessageObject::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YVMVoteSettings>(this, id, out);
}

YOSBOOL YVMMessageObject::GetEventSource(YOSEventSource** out)
{
    if (out == nullptr)
        return 0;
    *out = m_source.Get();
    if (*out == nullptr)
        return 0;
    (*out)->Retain();
    return 1;
}

void YVMMessageObject::_Load()
{
    YDKRegistryKey key(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM, kKey, true);
    if (key.IsNull())
        return;
    int32_t mode = 0;
    bool on = false;
    // A value that cannot be read leaves the member at its default.
    if (key.GetInt(kButtonsMode, &mode))
        m_nButtonsMode = mode;
    if (key.GetBool(kCaptureImage, &on))
        m_bCaptureImage = on;
    if (key.GetBool(kShowScore, &on))
        m_bShowScore = on;
}

// Callers hold the Lock. In a client it does nothing, so only the owner writes the registry. Flags
// and the activity claim are not stored and start afresh.
void YVMMessageObject::_Save()
{
    if (!m_bOwner)
        return;
    YDKRegistryKey key(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM, kKey, true);
    if (key.IsNull())
        return;
    key.SetInt(kButtonsMode, m_nButtonsMode);
    key.SetBool(kCaptureImage, m_bCaptureImage);
    key.SetBool(kShowScore, m_bShowScore);
}

// Posts the id alone; the bytes are those that GetData returns for it.
void YVMMessageObject::_Publish(int32_t kind)
{
    if (!m_bus.IsNull())
        m_bus->Post(kind);
}

void YVMMessageObject::_Notify(uint32_t code)
{
    if (m_source.IsNull())
        return;
    const YOS_EVENT_RECORD record = Record(m_source, code);
    YDKPostEventRecord(m_source, &record);
}

void YVMMessageObject::_Dropped(const wchar_t* what, int32_t kind, uint32_t length)
{
    YDK_LOG(YOS_LOG_ERROR, nullptr, L"YVMMessageObject: %ls of id %d with %u bytes from a peer dropped", what, kind,
            length);
}

int32_t YVMMessageObject::GetButtonsMode()
{
    Lock guard(this);
    return m_nButtonsMode;
}

bool YVMMessageObject::GetSelfPacedShowScore()
{
    Lock guard(this);
    return m_bShowScore;
}

bool YVMMessageObject::GetCaptureImage()
{
    Lock guard(this);
    return m_bCaptureImage;
}

// The inner block drops the Lock before _Notify, so a listener that reads a setting back does not
// meet it held. In a client _Save does nothing; the owner stores the value when it arrives in
// ApplyData. The other two setters work alike.
void YVMMessageObject::SetButtonsMode(int32_t mode)
{
    {
        Lock guard(this);
        m_nButtonsMode = mode;
        _Save();
        _Publish(YVM_SETTINGS_BUTTONS_MODE);
    }
    _Notify(YVM_SETTINGS_EVENT_STORED);
}

void YVMMessageObject::SetSelfPacedShowScore(bool on)
{
    {
        Lock guard(this);
        m_bShowScore = on;
        _Save();
        _Publish(YVM_SETTINGS_SHOW_SCORE);
    }
    _Notify(YVM_SETTINGS_EVENT_STORED);
}

void YVMMessageObject::SetCaptureImage(bool on)
{
    {
        Lock guard(this);
        m_bCaptureImage = on;
        _Save();
        _Publish(YVM_SETTINGS_CAPTURE_IMAGE);
    }
    _Notify(YVM_SETTINGS_EVENT_STORED);
}

uint32_t YVMMessageObject::NewToken()
{
    uint32_t token = 0;
    // Skips 0 when the counter wraps: at 0xFFFFFFFF the sum is 0, and the next round gives 1.
    while (token == 0)
        token = g_nextToken.fetch_add(1) + 1;
    return token;
}

// Every change of the holder raises m_nAnswers and wakes the waiting AcquireActivity, even one
// that is not its answer. The waiter looks at m_answer again under the Lock, which the caller here
// still holds.
void YVMMessageObject::_SetOwner(const YVMOwner& owner)
{
    m_owner = owner;
    {
        std::lock_guard<std::mutex> guard(m_waitLock);
        ++m_nAnswers;
    }
    m_answered.notify_all();
}

uint32_t YVMMessageObject::_Request(uint32_t request, const YVMOwner& claim)
{
    // 0 is kept out of the numbering because it means no request: _TakeAnswer ignores it, and
    // m_nReleasing uses it for no release pending.
    if (++m_nLastRequest == 0)
        m_nLastRequest = 1;
    // Queued before the post, because GetData takes the bytes from this queue.
    m_outgoing.push_back(YVMEncodeOwnerRequest(m_owner, request, claim, m_nLastRequest));
    _Publish(YVM_SETTINGS_OWNER);
    return m_nLastRequest;
}

void YVMMessageObject::_PublishOwner(const YVMOwner& claim, uint32_t number)
{
    if (m_bus.IsNull())
        return;
    // The answer is encoded now, so it carries the holder at the time of the decision even if
    // m_owner changes before it is sent.
    m_outgoing.push_back(YVMEncodeOwnerAnswer(m_owner, claim, number));
    _Publish(YVM_SETTINGS_OWNER);
}

// The owner, or an object without a bus, decides on the spot. A client sends a numbered request
// and blocks for up to YVM_ACQUIRE_WAIT_MS, so it must not be called on the thread that delivers
// the answer.
bool YVMMessageObject::AcquireActivity(uint32_t token)
{
    const YVMOwner claim{m_nProcess, token};
    {
        Lock guard(this);
        // A new claim of the same manager stands for the one given up.
        m_abandoned.erase(std::remove_if(m_abandoned.begin(), m_abandoned.end(),
                                         [&](const Abandoned& each) { return each.claim == claim; }),
                          m_abandoned.end());
        // A held activity gives false at once, even if this same token holds it. So does another
        // acquire on this object that has not finished, as there is room for one pending answer.
        if (!m_owner.IsFree() || m_answer != Answer::None)
            return false;
        if (m_bOwner || m_bus.IsNull())
        {
            _SetOwner(claim);
            _PublishOwner();
        }
        else
        {
            // Filled in under the same Lock as the request, so _TakeAnswer cannot see the answer
            // before m_nAwaited holds its number.
            m_acquiring = claim;
            m_bGranted = false;
            m_answer = Answer::Sent;
            m_nAwaited = _Request(YVM_OWNER_ACQUIRE, claim);
        }
    }
    if (m_bOwner || m_bus.IsNull())
    {
        _Notify(YVM_SETTINGS_EVENT_OWNER);
        return true;
    }
    // The owner's answer to this request, applied on the bus thread, decides.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(YVM_ACQUIRE_WAIT_MS);
    for (;;)
    {
        uint64_t seen = 0;
        {
            Lock guard(this);
            // Checked before the deadline, so an answer that came in at the last moment still
            // counts.
            if (m_answer == Answer::Answered)
            {
                m_answer = Answer::None;
                return m_bGranted;
            }
            if (std::chrono::steady_clock::now() >= deadline)
            {
                m_answer = Answer::None;
                // Held already, through an earlier claim of this manager.
                if (m_owner == claim)
                    return true;
                // The owner may still grant this request later. Remembering its number lets
                // _TakeAnswer hand such a grant back.
                m_abandoned.push_back({m_nAwaited, claim});
                return false;
            }
            // The count is read while the Lock is still held, so no answer slips by unseen. If
            // seen is 5 and an answer raises the count to 6 before the wait begins, the predicate
            // holds and the wait ends at once.
            std::lock_guard<std::mutex> wait(m_waitLock);
            seen = m_nAnswers;
        }
        std::unique_lock<std::mutex> wait(m_waitLock);
        m_answered.wait_until(wait, deadline, [&] { return m_nAnswers != seen; });
    }
}

bool YVMMessageObject::ReleaseActivity(uint32_t token)
{
    const YVMOwner claim{m_nProcess, token};
    {
        Lock guard(this);
        // A client holds only a claim the owner named in its answers.
        if (m_owner != claim)
            return false;
        // A client frees its own copy at once and does not wait for the owner's answer.
        _SetOwner(YVMOwner());
        if (!m_bOwner && !m_bus.IsNull())
        {
            // Lets _TakeAnswer tell an answer sent before this release from the answer to it.
            m_releasing = claim;
            m_nReleasing = _Request(YVM_OWNER_RELEASE, claim);
        }
        else
            _PublishOwner();
    }
    // A client's release is announced by the owner once it took it.
    if (m_bOwner || m_bus.IsNull())
        _Notify(YVM_SETTINGS_EVENT_OWNER);
    return true;
}

bool YVMMessageObject::ReleaseActivityOfProcess(YOSApplicationInstance* instance)
{
    return instance == nullptr || ReleaseActivityOfProcess(instance->GetProcessId());
}

// The result tells whether there was nothing to do: true if the process held no claim, false if
// its claim was taken away. In a client it is true with no effect.
bool YVMMessageObject::ReleaseActivityOfProcess(int32_t processId)
{
    if (!m_bOwner)
        return true;
    {
        Lock guard(this);
        if (m_owner.IsFree() || m_owner.process != processId)
            return true;
        _SetOwner(YVMOwner());
        _PublishOwner();
    }
    _Notify(YVM_SETTINGS_EVENT_OWNER);
    return false;
}

bool YVMMessageObject::IsActivityOwnerOrFree(uint32_t token)
{
    // In a client this goes by the last answer received, not by a fresh question to the owner.
    Lock guard(this);
    return m_owner.IsFree() || m_owner == YVMOwner{m_nProcess, token};
}

YVMOwner YVMMessageObject::GetActivityOwner()
{
    Lock guard(this);
    return m_owner;
}

uint8_t YVMMessageObject::GetStudentFlag(int32_t studentId)
{
    Lock guard(this);
    const auto found = m_flags.find(studentId);
    return found != m_flags.end() ? found->second : 0;
}

void YVMMessageObject::SetStudentFlag(int32_t studentId, uint8_t flag)
{
    {
        Lock guard(this);
        const auto found = m_flags.find(studentId);
        // Setting the same flag again is silent, with no post and no event. A flag of 0 for a
        // student without an entry is still stored and published.
        if (found != m_flags.end() && found->second == flag)
            return;
        m_flags[studentId] = flag;
        _Publish(YVM_SETTINGS_FLAGS);
    }
    _Notify(YVM_SETTINGS_EVENT_FLAGS);
}

YVMStudentFlags YVMMessageObject::GetStudentFlags()
{
    Lock guard(this);
    return m_flags;
}

void YVMMessageObject::ClearStudentFlags()
{
    {
        Lock guard(this);
        if (m_flags.empty())
            return;
        m_flags.clear();
        _Publish(YVM_SETTINGS_FLAGS);
    }
    _Notify(YVM_SETTINGS_EVENT_FLAGS);
}

// Runs under the Lock for the whole call, so _TakeAnswer and _ApplyOwner may change the shared
// state without taking it themselves.
void YVMMessageObject::ApplyData(int32_t kind, const uint8_t* bytes, uint32_t length)
{
    Lock guard(this);
    switch (kind)
    {
    case YVM_SETTINGS_FLAGS:
    {
        // Decoded into a local and swapped in on success, so a malformed value leaves the current
        // flags untouched.
        YVMStudentFlags flags;
        if (!YVMDecodeFlags(bytes, length, &flags))
            return _Dropped(L"flags", kind, length);
        m_flags.swap(flags);
        return;
    }
    case YVM_SETTINGS_BUTTONS_MODE:
        if (!YVMDecodeButtonsMode(bytes, length, &m_nButtonsMode))
            return _Dropped(L"buttons mode", kind, length);
        return _Save();
    case YVM_SETTINGS_SHOW_SCORE:
        if (!YVMDecodeSwitch(bytes, length, &m_bShowScore))
            return _Dropped(L"show score", kind, length);
        return _Save();
    case YVM_SETTINGS_CAPTURE_IMAGE:
        if (!YVMDecodeSwitch(bytes, length, &m_bCaptureImage))
            return _Dropped(L"capture image", kind, length);
        return _Save();
    case YVM_SETTINGS_OWNER:
    {
        YVMOwnerValue value;
        if (!YVMDecodeOwner(bytes, length, &value))
            return _Dropped(L"activity owner", kind, length);
        if (m_bOwner)
            return _ApplyOwner(value);
        // Requests and plain values are other clients' claims, echoed by the
        // owner: only its answers say who the owner is.
        if (value.request == YVM_OWNER_ANSWER)
            _TakeAnswer(value);
        return;
    }
    default:
        return _Dropped(L"value", kind, length);
    }
}

void YVMMessageObject::_TakeAnswer(const YVMOwnerValue& value)
{
    // Request numbers are counted in each process separately, so a number means something only
    // together with this process's claim.
    const bool mine = value.claim.process == m_nProcess && value.number != 0;
    // Suppose release 8 is under way when an older answer still names our claim as holder: the
    // activity stays free here. Once the answer to 8 arrives, the mark is cleared and the holder
    // it names is taken as it stands.
    if (m_nReleasing != 0 && mine && value.number == m_nReleasing && value.claim == m_releasing)
        m_nReleasing = 0;
    else if (m_nReleasing != 0 && value.owner == m_releasing)
        // Sent before the owner took our release: the claim is given up.
        return _SetOwner(YVMOwner());
    _SetOwner(value.owner);
    if (!mine)
        return;
    // Number and claim must both match, so a late answer to an earlier request cannot settle the
    // current one. A refusal names another holder, which leaves m_bGranted false.
    if (m_answer == Answer::Sent && value.number == m_nAwaited && value.claim == m_acquiring)
    {
        m_bGranted = value.owner == m_acquiring;
        m_answer = Answer::Answered;
        return;
    }
    // A grant that came after its claim was given up goes back at once.
    const auto late = std::find_if(m_abandoned.begin(), m_abandoned.end(), [&](const Abandoned& each) {
        return each.number == value.number && each.claim == value.claim;
    });
    if (late == m_abandoned.end())
        return;
    m_abandoned.erase(late);
    // A late refusal needs no more than the removal above; only a grant has to be released again.
    if (value.owner == value.claim)
    {
        _SetOwner(YVMOwner());
        m_releasing = value.claim;
        m_nReleasing = _Request(YVM_OWNER_RELEASE, value.claim);
    }
}

void YVMMessageObject::OnDisconnected()
{
    // The owner's answer to a release may be lost with the link; its state
    // after the resynchronisation stands.
    Lock guard(this);
    // If it stayed set, _TakeAnswer would go on treating any answer that names the released claim
    // as outdated.
    m_nReleasing = 0;
}

void YVMMessageObject::_ApplyOwner(const YVMOwnerValue& value)
{
    // The owner decides: a claim only while the activity is free, a release
    // only of the claim that holds it. Its answer goes out after the echo of
    // the request in any case, naming it, so that every process ends with
    // its value and the asking client knows which request it answers.
    bool changed = false;
    // When two clients ask at once, the first to arrive finds the activity free and gets it. The
    // second is answered with the first one's claim, which its _TakeAnswer reads as a refusal.
    if (value.request == YVM_OWNER_ACQUIRE && m_owner.IsFree() && !value.claim.IsFree())
    {
        _SetOwner(value.claim);
        changed = true;
    }
    else if (value.request == YVM_OWNER_RELEASE && !m_owner.IsFree() && m_owner == value.claim)
    {
        _SetOwner(YVMOwner());
        changed = true;
    }
    else if (value.request == 0 && m_owner.IsFree() && !value.owner.IsFree())
    {
        // A plain value from an older client names its claim.
        _SetOwner(value.owner);
        changed = true;
    }
    // An answer arriving at the owner changes nothing; the owner's own value is sent out again in
    // reply, tied to no request.
    if (value.request == YVM_OWNER_ANSWER)
        _PublishOwner();
    else
        _PublishOwner(value.request != 0 ? value.claim : value.owner, value.number);
    // The Lock is still held here, so the event takes a detour through the private source, and
    // OnEvent tells the listeners later.
    if (changed && !m_deferSource.IsNull())
    {
        YOS_EVENT_RECORD record = Record(m_deferSource, kDeferredOwnerEvent);
        YDKPostEventRecord(m_deferSource, &record);
    }
    else if (changed)
        _Notify(YVM_SETTINGS_EVENT_OWNER);
}

void YVMMessageObject::OnEvent(YOSEvent* event)
{
    // Reacts only to the event that _ApplyOwner posted. The empty guard below serves purely as a
    // wait until that call has let go of the Lock.
    if (event == nullptr || YOSEventCode(event->GetCode()) != kDeferredOwnerEvent)
        return;
    {
        // The lock goes only after the answer was published.
        Lock guard(this);
    }
    _Notify(YVM_SETTINGS_EVENT_OWNER);
}

YOSBOOL YVMMessageObject::GetData(int32_t kind, YOSData** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    Lock guard(this);
    switch (kind)
    {
    case YVM_SETTINGS_FLAGS:
        return MakeData(YVMEncodeFlags(m_flags), out);
    case YVM_SETTINGS_BUTTONS_MODE:
        return MakeData(YVMEncodeButtonsMode(m_nButtonsMode), out);
    case YVM_SETTINGS_SHOW_SCORE:
        return MakeData(YVMEncodeSwitch(m_bShowScore), out);
    case YVM_SETTINGS_CAPTURE_IMAGE:
        return MakeData(YVMEncodeSwitch(m_bCaptureImage), out);
    case YVM_SETTINGS_OWNER:
        // Each post of this id has queued one entry and each call takes the oldest, so requests
        // and answers leave in the order they were made. The other ids have no queue: they send
        // the value current at the time of the call.
        if (!m_outgoing.empty())
        {
            const std::vector<uint8_t> bytes = std::move(m_outgoing.front());
            m_outgoing.pop_front();
            return MakeData(bytes, out);
        }
        // A resynchronisation: the owner's value as it stands.
        return m_bOwner && MakeData(YVMEncodeOwnerAnswer(m_owner, YVMOwner(), 0), out);
    default:
        return 0;
    }
}

YOSBOOL YVMMessageObject::SerializeEvent(YOSEvent* event, YOSData** out)
{
    // Only events of the settings type are passed to peers, and only their code travels.
    if (event == nullptr || out == nullptr || YOSEventTypeNumber(event->GetCode()) != g_nVoteSettingsEventType)
        return 0;
    return MakeData(YVMEncodeEventCode(YOSEventCode(event->GetCode())), out);
}

YOSBOOL YVMMessageObject::DeserializeEvent(const uint8_t* bytes, uint32_t length, YOSEvent** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    uint32_t code = 0;
    if (!YVMDecodeEventCode(bytes, length, &code))
    {
        _Dropped(L"event", -1, length);
        return 0;
    }
    // The sender belongs to the other process, so the rebuilt event has none.
    const YOS_EVENT_RECORD record = Record(nullptr, code);
    return !g_oEventFactory.IsNull() && g_oEventFactory->CreateEvent(&record, out) && *out != nullptr;
}
