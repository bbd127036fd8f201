// Helpers of the message-object and application-manager tests: a message
// object user whose data kinds hold texts and whose events carry a text, and
// a thread-safe list of the lines such users report.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YOSCoreGlobals.h"
#include "YOSMessage.h"
#include "YOSObject.h"

namespace messagetest
{
// Packs a text into an event and takes it out again, and turns what a message object calls back
// with or delivers into lines a test can wait for. MakeTextEvent and TextOfEvent are the two ends
// of the record format; TextObjectUser carries just the text's bytes between them, and
// EventPrinter reads delivered events with the same check. Both classes report through a function
// given at construction, which Lines::Sink can supply. The global event and object factories must
// be set before events or data are made.
YOS_DEFINE_GUID(YTEST_EVENT_TYPE_TEXT, 0xF6B406A0, 0xEAF0, 0x4AFF, 0xB5, 0x5E, 0xE4, 0x1C, 0x29, 0x39, 0x74, 0x6D);

// A text event: the short record followed by the text's length and bytes.
struct TextEventRecord
{
    // The members before the length must keep the layout of YOS_EVENT_RECORD, because pointers are
    // cast between the two types.
    uint32_t size;
    YOS_EVENT_ID id;
    void* sender;
    YOSEventAccessor senderAccessor;
    uint32_t length;
    // Just the start of the text: longer texts run on past the struct, so sizes are reckoned from
    // this member's offset and not from sizeof.
    char text[4];
};

// Asks the factory on every call. MakeTextEvent and TextOfEvent each call it, so their codes match
// only while the same GUID yields the same type.
inline uint32_t TextEventType()
{
    return g_pYOSEventFactory->RegisterEventType(&YTEST_EVENT_TYPE_TEXT);
}

inline YDKPtr<YOSEvent> MakeTextEvent(YOSEventSource* sender, const std::string& text)
{
    const size_t size = offsetof(TextEventRecord, text) + text.size() + 1;
    // Never smaller than the struct, since texts under three characters could otherwise end before
    // it does. The vector starts zeroed, which leaves a NUL after the text: "hello" stores length
    // 5 and takes 6 bytes.
    std::vector<uint8_t> buffer(size < sizeof(TextEventRecord) ? sizeof(TextEventRecord) : size);
    TextEventRecord* record = reinterpret_cast<TextEventRecord*>(buffer.data());
    record->size = static_cast<uint32_t>(buffer.size());
    record->id = YOSMakeEventId(TextEventType(), 0, 0);
    record->sender = sender;
    record->senderAccessor = &YOSEventValueAccessor;
    record->length = static_cast<uint32_t>(text.size());
    std::memcpy(record->text, text.data(), text.size());
    YDKPtr<YOSEvent> event;
    g_pYOSEventFactory->CreateEvent(reinterpret_cast<YOS_EVENT_RECORD*>(record), &event);
    return event;
}

inline bool TextOfEvent(YOSEvent* event, std::string* text)
{
    const YOS_EVENT_RECORD* record = event != nullptr ? event->GetData() : nullptr;
    // The size is checked before the length is read, and that also keeps the subtraction below
    // from wrapping. With 8 bytes after the offset, a length of 9 is refused. On false the
    // caller's text is untouched.
    if (record == nullptr || event->GetCode() != YOSMakeEventId(TextEventType(), 0, 0) ||
        record->size < offsetof(TextEventRecord, text))
        return false;
    const TextEventRecord* textRecord = reinterpret_cast<const TextEventRecord*>(record);
    if (textRecord->length > record->size - offsetof(TextEventRecord, text))
        return false;
    text->assign(textRecord->text, textRecord->length);
    return true;
}

// Keeps one text per data kind and reports every callback as a line:
// "apply <kind> <text>", "disconnected", "resynced".
class TextObjectUser : public YOSMessageObjectCallback
{
public:
    explicit TextObjectUser(std::function<void(const std::string&)> say) : m_say(std::move(say)) {}

    // Changes the local state only; publish with the object's Lock,
    // SetChanged and Unlock.
    void Set(int32_t kind, const std::string& text)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_values[kind] = text;
    }
    std::string Get(int32_t kind)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto found = m_values.find(kind);
        return found != m_values.end() ? found->second : std::string();
    }

    // Set has released the lock by the time the line is reported, so the report function may call
    // Get or Set without deadlocking.
    void ApplyData(int32_t kind, const uint8_t* bytes, uint32_t length) override
    {
        const std::string text(reinterpret_cast<const char*>(bytes), length);
        Set(kind, text);
        m_say("apply " + std::to_string(kind) + " " + text);
    }
    YOSBOOL GetData(int32_t kind, YOSData** out) override
    {
        *out = nullptr;
        // Held until CreateData returns, as a Set on another thread could change the string while
        // its bytes are read. A kind set to an empty text still goes to CreateData; only a kind
        // never set answers 0 here.
        std::lock_guard<std::mutex> guard(m_lock);
        auto found = m_values.find(kind);
        if (found == m_values.end())
            return 0;
        return g_pYOSObjectFactory->CreateData(found->second.data(), static_cast<uint32_t>(found->second.size()), 1,
                                               out);
    }
    void OnDisconnected() override { m_say("disconnected"); }
    void OnResynced() override { m_say("resynced"); }
    YOSBOOL SerializeEvent(YOSEvent* event, YOSData** out) override
    {
        *out = nullptr;
        std::string text;
        if (!TextOfEvent(event, &text))
            return 0;
        return g_pYOSObjectFactory->CreateData(text.data(), static_cast<uint32_t>(text.size()), 1, out);
    }
    // Neither sender nor event code is in the bytes: the sender becomes null and the code comes
    // from this side's own TextEventType.
    YOSBOOL DeserializeEvent(const uint8_t* bytes, uint32_t length, YOSEvent** out) override
    {
        YDKPtr<YOSEvent> event = MakeTextEvent(nullptr, std::string(reinterpret_cast<const char*>(bytes), length));
        *out = event.Detach();
        return *out != nullptr ? 1 : 0;
    }

private:
    std::function<void(const std::string&)> m_say;
    std::mutex m_lock;
    std::map<int32_t, std::string> m_values;
};

// Reports the text events a message object delivers in this process:
// "event <text>", from an event host of its own.
class EventPrinter : public YOSEventListenerCallback
{
public:
    EventPrinter(YOSMessageObject* object, std::function<void(const std::string&)> say) : m_say(std::move(say))
    {
        // The report function is already in place here, so an event arriving as soon as the source
        // is added can be printed.
        object->GetEventSource(&m_pSource);
        g_pYOSEventFactory->CreateEventListener(this, 0, &m_pListener);
        g_pYOSEventFactory->CreateEventHost(&m_pHost);
        m_pHost->AddSource(m_pSource, m_pListener);
    }
    ~EventPrinter() override
    {
        // Unhooked first, while host, source and listener are all still held; the listener was
        // created with this object as its callback.
        m_pHost->RemoveSource(m_pSource, m_pListener);
        m_pHost->Release();
        m_pListener->Release();
        m_pSource->Release();
    }
    EventPrinter(const EventPrinter&) = delete;
    EventPrinter& operator=(const EventPrinter&) = delete;

    void OnEvent(YOSEvent* event) override
    {
        std::string text;
        if (TextOfEvent(event, &text))
            m_say("event " + text);
    }

private:
    std::function<void(const std::string&)> m_say;
    YOSEventSource* m_pSource = nullptr;
    YOSEventListener* m_pListener = nullptr;
    YOSEventHost* m_pHost = nullptr;
};

// Lines reported from any thread, waited for by the test.
class Lines
{
public:
    void Add(const std::string& line)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lines.push_back(line);
        m_changed.notify_all();
    }
    // The function holds a bare pointer to this object, which must outlive every copy of it.
    std::function<void(const std::string&)> Sink()
    {
        return [this](const std::string& line) { Add(line); };
    }
    size_t Count(const std::string& line)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        size_t count = 0;
        for (const std::string& seen : m_lines)
            count += seen == line ? 1 : 0;
        return count;
    }
    // Counts from the first line ever added, so a line already seen satisfies it at once; to await
    // a second "resynced", pass 2. Answers false when time runs out.
    bool WaitFor(const std::string& line, size_t times = 1,
                 std::chrono::milliseconds within = std::chrono::seconds(20))
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, within, [&] {
            // Counted here rather than through Count, which would lock the mutex this thread
            // already holds.
            size_t count = 0;
            for (const std::string& seen : m_lines)
                count += seen == line ? 1 : 0;
            return count >= times;
        });
    }
    std::vector<std::string> All()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_lines;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
};
} // namespace messagetest
