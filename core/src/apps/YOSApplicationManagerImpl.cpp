#include "YOSApplicationManagerImpl.h"

#include <unistd.h>

#include <cstring>
#include <cwchar>

#include "YDKPtr.h"
#include "YOSApplicationImpl.h"
#include "YOSEventPosting.h"
#include "YOSFileSystem.h"
#include "YOSServiceManagerImpl.h"
#include "YOSSystemImpl.h"
#include "YOSValueObjects.h"

namespace yosapplicationmanager
{
constexpr wchar_t kMessageObjectName[] = L"YOSApplicationManager";
constexpr wchar_t kBusHostApplication[] = L"bus:system";
constexpr int32_t kRunningList = 0; // published by the owner
constexpr int32_t kOwnRecord = 1;   // published by each client
constexpr int32_t kDataKinds[] = {kRunningList, kOwnRecord};
constexpr uint32_t kRecordSize = sizeof(YOS_APPLICATION_RECORD);

uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void WriteU32(uint8_t* p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
}

bool IsScalarValue(uint32_t unit)
{
    return unit != 0 && unit < 0x110000u && (unit < 0xD800u || unit > 0xDFFFu);
}

// UTF-32LE units from another process: text up to the terminator, which must
// lie within `count` units; every unit before it a Unicode scalar value.
bool ReadUnits(const uint8_t* units, uint32_t count, std::wstring* text)
{
    text->clear();
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t unit = ReadU32(units + 4u * i);
        if (unit == 0)
            return true;
        if (!IsScalarValue(unit))
            return false;
        text->push_back(static_cast<wchar_t>(unit));
    }
    return false;
}

// Text as UTF-32LE units with the terminator; `room` units in all (the rest zero).
void WriteUnits(uint8_t* units, const std::wstring& text, uint32_t room)
{
    std::memset(units, 0, 4u * room);
    for (uint32_t i = 0; i < text.size() && i + 1 < room; ++i)
        WriteU32(units + 4u * i, static_cast<uint32_t>(text[i]));
}

void WriteRecord(uint8_t* record, const std::wstring& sysName, int32_t processId)
{
    WriteUnits(record, sysName, YOS_APPLICATION_SYSNAME_UNITS);
    WriteU32(record + 4u * YOS_APPLICATION_SYSNAME_UNITS, static_cast<uint32_t>(processId));
}

// A record's SYSNAME and process id; false for a malformed one.
bool ReadRecord(const uint8_t* record, std::wstring* sysName, int32_t* processId)
{
    *processId = static_cast<int32_t>(ReadU32(record + 4u * YOS_APPLICATION_SYSNAME_UNITS));
    return *processId > 0 && ReadUnits(record, YOS_APPLICATION_SYSNAME_UNITS, sysName) && !sysName->empty();
}

YOSBOOL HandOutBytes(const std::vector<uint8_t>& bytes, YOSData** out)
{
    *out = new YOSDataImpl(bytes.data(), static_cast<uint32_t>(bytes.size()), 1);
    return 1;
}

// A command-line event record on the heap (operator delete frees it).
YOS_APPLICATION_COMMAND_RECORD* MakeCommandRecord(uint32_t eventType, YOSEventSource* sender, int32_t processId,
                                                  const std::wstring& text)
{
    const size_t size = offsetof(YOS_APPLICATION_COMMAND_RECORD, text) + (text.size() + 1) * sizeof(wchar_t);
    YOS_APPLICATION_COMMAND_RECORD* record =
        static_cast<YOS_APPLICATION_COMMAND_RECORD*>(::operator new(size));
    std::memset(record, 0, size);
    record->size = static_cast<uint32_t>(size);
    record->id = YOSMakeEventId(eventType, 0, 0);
    record->sender = sender;
    record->senderAccessor = &YOSEventValueAccessor;
    record->processId = processId;
    std::memcpy(record->text, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    return record;
}
} // namespace yosapplicationmanager

YOSApplicationManagerImpl::YOSApplicationManagerImpl()
    : m_bBusHost(g_pYOSRoot.Get() != nullptr && (g_pYOSRoot->GetFlags() & 1) != 0)
{
}

YOSApplicationManagerImpl::~YOSApplicationManagerImpl()
{
    OnServiceStop();
    Shutdown();
}

YOSBOOL YOSApplicationManagerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSApplicationManager, YOSEventCaster>(this, id, out);
}

// ---- start-up and shutdown

void YOSApplicationManagerImpl::Setup()
{
    if (YOSEventFactory* events = g_pYOSEventFactory.Get())
        m_nEventType = events->RegisterEventType(&YOS_EVENT_TYPE_APPMANAGER);
    _LoadApplications();
    YOSAddServiceCallback(this);
}

void YOSApplicationManagerImpl::_LoadApplications()
{
    YOSSystemImpl* system = g_pYOSSystem.Get();
    YDKPtr<YOSFileSystem> files;
    if (system == nullptr || !system->GetFileSystem(&files) || files.IsNull() ||
        !files->ChangeDirectory(YOS_FOLDER_APPS))
        return;
    YDKPtr<YOSList> names;
    if (!files->FindFiles(L"*.ymf", &names, 1) || names.IsNull())
        return;
    YDKPtr<YOSEnumeration> items;
    if (!names->CreateEnumeration(&items) || items.IsNull())
        return;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    while (items->HasMore())
    {
        YOSInterface* item = nullptr;
        YDKPtr<YOSString> name;
        YDKPtr<YOSString> path;
        if (!items->GetNext(&item) || item == nullptr || !item->QueryInterface(IID_YOSString, name.Receive()) ||
            !files->GetFullPath(name->GetBuffer(), &path) || path.IsNull())
            continue;
        YOSApplicationImpl* application = new YOSApplicationImpl();
        if (!application->Load(path->GetBuffer()))
        {
            YOS_LOG(YOS_LOG_ERROR, static_cast<YOSApplicationManager*>(this), L"Failed to initialize app '%ls'",
                    path->GetBuffer());
            application->Release();
            continue;
        }
        // A later archive with the same SYSNAME replaces the earlier one.
        YOSApplicationImpl*& slot = m_applications[application->SysName()];
        if (slot != nullptr)
            slot->Release();
        slot = application;
    }
}

void YOSApplicationManagerImpl::Shutdown()
{
    YOSRemoveServiceCallback(this);
    std::map<std::wstring, YOSApplicationImpl*> applications;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        applications.swap(m_applications);
    }
    for (auto& entry : applications)
        entry.second->Release();
}

YOSBOOL YOSApplicationManagerImpl::OnServiceStart()
{
    YOSEventFactory* events = g_pYOSEventFactory.Get();
    YOSMessageFactory* messages = g_pYOSMessageFactory.Get();
    if (events == nullptr || messages == nullptr)
        return 1;
    {
        std::lock_guard<std::recursive_mutex> service(m_serviceLock);
        if (m_pHost != nullptr)
            return 1;
        const YOS_EVENT_RECORD tick = {YOS_EVENT_RECORD_SHORT_SIZE, 0, nullptr, nullptr, nullptr, nullptr};
        events->CreateEvent(&tick, &m_pTickEvent);
        events->CreateTimerEventSource(static_cast<YOSApplicationManager*>(this), YOS_APPMANAGER_TICK_MS, 1,
                                       m_pTickEvent, &m_pTimer);
        events->CreateEventListener(this, 0, &m_pListener);
        events->CreateEventHost(&m_pHost);
        if (m_pHost != nullptr && m_pTimer != nullptr && m_pListener != nullptr)
            m_pHost->AddSource(m_pTimer, m_pListener);
    }
    // On a client this returns once the owner has sent the running list (or
    // after the connect limit), so the running programs are known when the
    // services have started.
    YOSMessageObject* object = nullptr;
    messages->CreateMessageObject(yosapplicationmanager::kMessageObjectName,
                                  m_bBusHost ? YOS_MSGOBJ_OWNER : YOS_MSGOBJ_CLIENT, this,
                                  yosapplicationmanager::kDataKinds, 2, &object);
    {
        std::lock_guard<std::recursive_mutex> service(m_serviceLock);
        m_pMessageObject = object;
        if (object != nullptr)
            object->GetEventSource(&m_pMessageSource);
    }
    if (m_pListener != nullptr)
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        for (auto& entry : m_applications)
            entry.second->AddListener(m_pListener);
    }
    // What changed before the object existed goes out now: on the bus host
    // the running list, on a client a self instance made before the start.
    _PublishOwnRecord();
    if (m_pTimer != nullptr)
        m_pTimer->Start();
    return 1;
}

YOSBOOL YOSApplicationManagerImpl::OnServiceStop()
{
    YOSEvent* tick = nullptr;
    YOSTimerEventSource* timer = nullptr;
    YOSEventListener* listener = nullptr;
    YOSEventHost* host = nullptr;
    YOSMessageObject* object = nullptr;
    YOSEventSource* source = nullptr;
    {
        std::lock_guard<std::recursive_mutex> service(m_serviceLock);
        std::swap(tick, m_pTickEvent);
        std::swap(timer, m_pTimer);
        std::swap(listener, m_pListener);
        std::swap(host, m_pHost);
        std::swap(object, m_pMessageObject);
        std::swap(source, m_pMessageSource);
    }
    if (timer != nullptr)
        timer->Stop();
    if (listener != nullptr)
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        for (auto& entry : m_applications)
            entry.second->RemoveListener(listener);
    }
    if (host != nullptr && timer != nullptr && listener != nullptr)
        host->RemoveSource(timer, listener);
    YOSSafeRelease(host);
    YOSSafeRelease(listener);
    YOSSafeRelease(timer);
    YOSSafeRelease(tick);
    YOSSafeRelease(source);
    YOSSafeRelease(object);
    // The remote instances go with their list (ended events follow).
    std::vector<YOSApplicationInstanceImpl*> remotes;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        remotes.swap(m_remotes);
    }
    for (YOSApplicationInstanceImpl* instance : remotes)
        instance->Release();
    return 1;
}

// ---- applications

YOSApplicationImpl* YOSApplicationManagerImpl::_Find(const std::wstring& sysName)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto found = m_applications.find(sysName);
    return found != m_applications.end() ? found->second : nullptr;
}

YOSBOOL YOSApplicationManagerImpl::GetApplications(YOSList** out)
{
    if (out == nullptr)
        return 0;
    YOSListImpl* list = new YOSListImpl();
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (auto& entry : m_applications)
        list->AddTail(static_cast<YOSApplication*>(entry.second));
    *out = list;
    return 1;
}

YOSBOOL YOSApplicationManagerImpl::FindApplication(const wchar_t* sysName, YOSApplication** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (sysName == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    YOSApplicationImpl* application = _Find(sysName);
    if (application == nullptr)
        return 0;
    application->Retain();
    *out = application;
    return 1;
}

YOSBOOL YOSApplicationManagerImpl::FindApplicationByProcess(int32_t processId, YOSApplicationInstance** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (auto& entry : m_applications)
    {
        if (entry.second->FindInstance(processId, out))
            return 1;
    }
    return 0;
}

YOSBOOL YOSApplicationManagerImpl::GetCurrentApplication(YOSApplicationInstance** out)
{
    return FindApplicationByProcess(static_cast<int32_t>(::getpid()), out);
}

YOSBOOL YOSApplicationManagerImpl::TerminateAll(uint8_t flag)
{
    // Outside the manager's lock: terminating the self instance shuts the
    // system down, which reaches the manager again under the application's
    // lock.
    std::vector<YDKPtr<YOSApplicationImpl>> applications;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        for (auto& entry : m_applications)
            applications.emplace_back(entry.second);
    }
    YOSBOOL result = 1;
    for (YDKPtr<YOSApplicationImpl>& application : applications)
    {
        if (!application->Terminate(flag))
            result = 0;
    }
    return result;
}

bool YOSApplicationManagerImpl::LaunchBusHost()
{
    YDKPtr<YOSApplicationImpl> application;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        application.Assign(_Find(yosapplicationmanager::kBusHostApplication));
    }
    int32_t processId = -1;
    return !application.IsNull() && application->StartProgram(nullptr, &processId);
}

// ---- the own record and the running list

void YOSApplicationManagerImpl::SetOwnRecord(const wchar_t* sysName, int32_t processId)
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_ownSysName = sysName != nullptr ? sysName : L"";
        if (m_ownSysName.size() >= YOS_APPLICATION_SYSNAME_UNITS)
            m_ownSysName.resize(YOS_APPLICATION_SYSNAME_UNITS - 1);
        m_nOwnProcessId = processId;
    }
    _PublishOwnRecord();
}

YDKPtr<YOSMessageObject> YOSApplicationManagerImpl::_MessageObject()
{
    std::lock_guard<std::recursive_mutex> service(m_serviceLock);
    return YDKPtr<YOSMessageObject>(m_pMessageObject);
}

void YOSApplicationManagerImpl::_PublishOwnRecord()
{
    YDKPtr<YOSMessageObject> object = _MessageObject();
    if (object.IsNull())
        return;
    object->Lock();
    bool known = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        known = m_nOwnProcessId != -1;
    }
    if (m_bBusHost)
        object->SetChanged(yosapplicationmanager::kRunningList);
    else if (known)
        object->SetChanged(yosapplicationmanager::kOwnRecord);
    object->Unlock();
}

bool YOSApplicationManagerImpl::_HasRemote(int32_t processId)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (YOSApplicationInstanceImpl* instance : m_remotes)
    {
        if (instance->GetProcessId() == processId)
            return true;
    }
    return false;
}

void YOSApplicationManagerImpl::_AddRemote(const std::wstring& sysName, int32_t processId)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Records naming an application this process does not know are ignored.
    YOSApplicationImpl* application = _Find(sysName);
    YOSApplicationInstanceImpl* instance = nullptr;
    if (application != nullptr && application->AddRemoteInstance(processId, &instance))
        m_remotes.push_back(instance);
}

void YOSApplicationManagerImpl::_OnTick()
{
    YDKPtr<YOSMessageObject> object = _MessageObject();
    if (object.IsNull())
        return;
    object->Lock();
    if (m_bBusHost)
    {
        bool removed = false;
        for (;;)
        {
            YOSApplicationInstanceImpl* gone = nullptr;
            {
                std::lock_guard<std::recursive_mutex> guard(m_lock);
                for (auto it = m_remotes.begin(); it != m_remotes.end(); ++it)
                {
                    if (!(*it)->IsAlive())
                    {
                        gone = *it;
                        m_remotes.erase(it);
                        break;
                    }
                }
            }
            if (gone == nullptr)
                break;
            gone->Release();
            removed = true;
        }
        if (removed)
            object->SetChanged(yosapplicationmanager::kRunningList);
    }
    object->Unlock();
}

void YOSApplicationManagerImpl::_ApplyClientRecord(const uint8_t* bytes, uint32_t length)
{
    std::wstring sysName;
    int32_t processId = -1;
    if (length != yosapplicationmanager::kRecordSize || !yosapplicationmanager::ReadRecord(bytes, &sysName, &processId))
    {
        YOS_LOG(YOS_LOG_ERROR, static_cast<YOSApplicationManager*>(this),
                L"Malformed application record of %u bytes dropped", length);
        return;
    }
    bool added = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (_HasRemote(processId) || processId == m_nOwnProcessId)
            return;
        const size_t before = m_remotes.size();
        _AddRemote(sysName, processId);
        added = m_remotes.size() != before;
    }
    // Called under the object's mutex: the list goes out when it is let go.
    YDKPtr<YOSMessageObject> object = _MessageObject();
    if (added && !object.IsNull())
        object->SetChanged(yosapplicationmanager::kRunningList);
}

void YOSApplicationManagerImpl::_ApplyRunningList(const uint8_t* bytes, uint32_t length)
{
    const uint32_t size = yosapplicationmanager::kRecordSize;
    const uint32_t count = length >= 4 ? yosapplicationmanager::ReadU32(bytes) : 0;
    if (length < 4 || count > (length - 4) / size || 4 + count * size != length)
    {
        YOS_LOG(YOS_LOG_ERROR, static_cast<YOSApplicationManager*>(this),
                L"Malformed running list of %u bytes dropped", length);
        return;
    }
    std::vector<std::pair<std::wstring, int32_t>> records;
    for (uint32_t i = 0; i < count; ++i)
    {
        std::wstring sysName;
        int32_t processId = -1;
        if (yosapplicationmanager::ReadRecord(bytes + 4 + i * size, &sysName, &processId))
            records.emplace_back(sysName, processId);
    }
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const int32_t self = static_cast<int32_t>(::getpid());
    for (const auto& record : records)
    {
        if (record.second != self && !_HasRemote(record.second))
            _AddRemote(record.first, record.second);
    }
    // Instances whose process the owner no longer lists go, one at a time.
    for (;;)
    {
        YOSApplicationInstanceImpl* gone = nullptr;
        for (auto it = m_remotes.begin(); it != m_remotes.end() && gone == nullptr; ++it)
        {
            bool listed = false;
            for (const auto& record : records)
                listed = listed || record.second == (*it)->GetProcessId();
            if (!listed)
            {
                gone = *it;
                m_remotes.erase(it);
            }
        }
        if (gone == nullptr)
            break;
        gone->Release();
    }
}

// ---- the message object's callback

void YOSApplicationManagerImpl::ApplyData(int32_t kind, const uint8_t* bytes, uint32_t length)
{
    if (kind == yosapplicationmanager::kOwnRecord && m_bBusHost)
        _ApplyClientRecord(bytes, length);
    else if (kind == yosapplicationmanager::kRunningList && !m_bBusHost)
        _ApplyRunningList(bytes, length);
}

YOSBOOL YOSApplicationManagerImpl::GetData(int32_t kind, YOSData** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    const uint32_t size = yosapplicationmanager::kRecordSize;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (kind == yosapplicationmanager::kRunningList && m_bBusHost)
    {
        std::vector<std::pair<std::wstring, int32_t>> records;
        if (m_nOwnProcessId != -1)
            records.emplace_back(m_ownSysName, m_nOwnProcessId);
        for (YOSApplicationInstanceImpl* instance : m_remotes)
        {
            YDKPtr<YOSApplication> application;
            YDKPtr<YOSString> sysName;
            if (instance->GetApplication(&application) && application->GetSysName(&sysName) && !sysName.IsNull())
                records.emplace_back(sysName->GetBuffer(), instance->GetProcessId());
        }
        std::vector<uint8_t> bytes(4 + records.size() * size);
        yosapplicationmanager::WriteU32(bytes.data(), static_cast<uint32_t>(records.size()));
        for (size_t i = 0; i < records.size(); ++i)
            yosapplicationmanager::WriteRecord(bytes.data() + 4 + i * size, records[i].first, records[i].second);
        return yosapplicationmanager::HandOutBytes(bytes, out);
    }
    if (kind == yosapplicationmanager::kOwnRecord && !m_bBusHost)
    {
        std::vector<uint8_t> bytes(size);
        yosapplicationmanager::WriteRecord(bytes.data(), m_ownSysName, m_nOwnProcessId);
        return yosapplicationmanager::HandOutBytes(bytes, out);
    }
    return 0;
}

void YOSApplicationManagerImpl::OnDisconnected()
{
}

void YOSApplicationManagerImpl::OnResynced()
{
    // A new owner learns of this process again.
    bool known = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        known = !m_bBusHost && m_nOwnProcessId != -1;
    }
    if (known)
        _PublishOwnRecord();
}

YOSBOOL YOSApplicationManagerImpl::SerializeEvent(YOSEvent* event, YOSData** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    const YOS_EVENT_RECORD* record = event != nullptr ? event->GetData() : nullptr;
    if (record == nullptr || event->GetCode() != YOSMakeEventId(m_nEventType, 0, 0) ||
        record->size < offsetof(YOS_APPLICATION_COMMAND_RECORD, text) + sizeof(wchar_t))
        return 0;
    const YOS_APPLICATION_COMMAND_RECORD* command = reinterpret_cast<const YOS_APPLICATION_COMMAND_RECORD*>(record);
    const size_t room = (record->size - offsetof(YOS_APPLICATION_COMMAND_RECORD, text)) / sizeof(wchar_t);
    const std::wstring text(command->text, wcsnlen(command->text, room));
    const uint32_t count = static_cast<uint32_t>(text.size() + 1);
    std::vector<uint8_t> bytes(sizeof(YOS_APPLICATION_COMMAND) + 4u * count);
    yosapplicationmanager::WriteU32(bytes.data(), static_cast<uint32_t>(command->processId));
    yosapplicationmanager::WriteU32(bytes.data() + 4, count);
    yosapplicationmanager::WriteUnits(bytes.data() + 8, text, count);
    return yosapplicationmanager::HandOutBytes(bytes, out);
}

YOSBOOL YOSApplicationManagerImpl::DeserializeEvent(const uint8_t* bytes, uint32_t length, YOSEvent** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    const uint32_t header = sizeof(YOS_APPLICATION_COMMAND);
    const uint32_t count = length >= header ? yosapplicationmanager::ReadU32(bytes + 4) : 0;
    std::wstring text;
    // The terminator must be the last unit: nothing is read past the payload.
    if (length < header || count == 0 || count > (length - header) / 4 || header + 4 * count != length ||
        yosapplicationmanager::ReadU32(bytes + header + 4 * (count - 1)) != 0 ||
        !yosapplicationmanager::ReadUnits(bytes + header, count, &text) || text.size() + 1 != count)
    {
        YOS_LOG(YOS_LOG_ERROR, static_cast<YOSApplicationManager*>(this),
                L"Malformed command line of %u bytes dropped", length);
        return 0;
    }
    const int32_t processId = static_cast<int32_t>(yosapplicationmanager::ReadU32(bytes));
    if (processId == static_cast<int32_t>(::getpid()))
        DeliverCommandLine(text.c_str());
    YOSEventFactory* events = g_pYOSEventFactory.Get();
    if (events == nullptr)
        return 0;
    YOS_APPLICATION_COMMAND_RECORD* record =
        yosapplicationmanager::MakeCommandRecord(m_nEventType, nullptr, processId, text);
    const YOSBOOL made = events->CreateEvent(reinterpret_cast<YOS_EVENT_RECORD*>(record), out);
    ::operator delete(record);
    return made;
}

// ---- command lines

void YOSApplicationManagerImpl::PostCommandLine(int32_t processId, const wchar_t* text)
{
    YDKPtr<YOSEventSource> source;
    {
        std::lock_guard<std::recursive_mutex> service(m_serviceLock);
        source = YDKPtr<YOSEventSource>(m_pMessageSource);
    }
    YOSEventFactory* events = g_pYOSEventFactory.Get();
    if (source.IsNull() || events == nullptr)
        return;
    YOS_APPLICATION_COMMAND_RECORD* record = yosapplicationmanager::MakeCommandRecord(
        m_nEventType, source.Get(), processId, text != nullptr ? text : L"");
    YDKPtr<YOSEvent> event;
    if (events->CreateEvent(reinterpret_cast<YOS_EVENT_RECORD*>(record), &event) && !event.IsNull())
        source->Post(event);
    ::operator delete(record);
}

void YOSApplicationManagerImpl::SetProgramCallback(YOSCoreCallback callback, void* user)
{
    std::lock_guard<std::mutex> guard(m_programLock);
    m_pfnProgram = callback;
    m_pProgramUser = user;
}

bool YOSApplicationManagerImpl::DeliverCommandLine(const wchar_t* text)
{
    YOSCoreCallback callback = nullptr;
    void* user = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_programLock);
        callback = m_pfnProgram;
        user = m_pProgramUser;
    }
    if (callback == nullptr)
        return false;
    // No file, and the whole text as the one command word.
    std::wstring word = text != nullptr ? text : L"";
    wchar_t* words[1] = {&word[0]};
    YOS_APP_ARGUMENTS arguments = {0, nullptr, 1, words};
    YOS_CALLBACK_EVENT record = {YOS_APP_COMMAND_LINE, 0, 0, &arguments};
    callback(user, YOS_CALLBACK_APPLICATION, &record);
    return true;
}

// ---- events

void YOSApplicationManagerImpl::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    bool tick = false;
    {
        std::lock_guard<std::recursive_mutex> service(m_serviceLock);
        tick = event == m_pTickEvent;
    }
    if (tick)
    {
        _OnTick();
        return;
    }
    const YOS_EVENT_ID id = event->GetCode();
    if (YOSEventTypeNumber(id) == g_nYOSEventTypeApplication && YOSEventGroup(id) == 0)
        YOSPostApplicationEvent(m_pCaster, YOSEventCode(id),
                                static_cast<YOSInterface*>(YOSEventData(event->GetData())));
}
