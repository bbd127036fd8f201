// A core made in the test process that hosts the bus, the vote model on a
// real gradebook.db in the temporary HOME, and a recorder of the manager's
// events that waits on a marker event instead of on time.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "YDKCounted.h"
#include "YDKGlobals.h"
#include "YDKLog.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YOSCore.h"
#include "YVMDatabaseImpl.h"
#include "YVMManagerImpl.h"
#include "YVMModel.h"
#include "YVMRows.h"
#include "YVMSerializer.h"

namespace votetest
{
// "group/code" of every event of one source, on an event host of its own.
class EventLog final : public YOSEventListenerCallback
{
public:
    // Registers this object as the callback, so it must stay in place until the destructor has
    // removed the source.
    explicit EventLog(YOSEventSource* source) : m_source(source)
    {
        g_oEventFactory->CreateEventListener(this, 0, &m_listener);
        g_oEventFactory->CreateEventHost(&m_host);
        m_host->AddSource(m_source, m_listener);
    }
    // Detaches before the members are destroyed; otherwise an event could still reach the mutex
    // and the vector after they are gone.
    ~EventLog() override { m_host->RemoveSource(m_source, m_listener); }
    void OnEvent(YOSEvent* event) override
    {
        // Encoded before the lock is taken, so the lock covers just the shared list and the
        // wake-up.
        const YVMEventRecord record = YVMManagerImpl::EncodeRecord(event);
        std::lock_guard<std::mutex> guard(m_lock);
        m_seen.push_back(std::to_string(record.group) + "/" + std::to_string(record.code));
        m_changed.notify_all();
    }
    // Every event since the last call, once the marker posted now came.
    std::vector<std::string> Take()
    {
        // The marker shows up in the list as "0/99". Events delivered in posting order are all
        // there once it arrives, so tests need no sleep. A test must not post this event itself,
        // as it would end the wait early and be filtered out.
        EXPECT_TRUE(g_pYVMManager->PostClassEvent(nullptr, 99));
        std::unique_lock<std::mutex> lock(m_lock);
        // The condition is checked before sleeping, so a marker that came before the lock was
        // taken is not missed. After 60 seconds the wait gives up and Take returns what has come
        // so far.
        m_changed.wait_for(lock, std::chrono::seconds(60), [&] {
            for (const std::string& seen : m_seen)
                if (seen == "0/99")
                    return true;
            return false;
        });
        std::vector<std::string> taken;
        for (const std::string& seen : m_seen)
            if (seen != "0/99")
                taken.push_back(seen);
        // Clears the marker as well; left in the list, it would end the next call's wait at once.
        m_seen.clear();
        return taken;
    }

private:
    YDKPtr<YOSEventSource> m_source;
    YDKPtr<YOSEventListener> m_listener;
    YDKPtr<YOSEventHost> m_host;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_seen;
};

// The percentages of the progress events it is handed.
class Progress final : public YDKCounted<YOSEventListener>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }
    YOSBOOL IsSynchronized() override { return 1; }
    void OnEvent(YOSEvent* event) override
    {
        // The cast is unchecked and even the id is read through it, so this listener must be
        // handed only events whose data is a YVM_PROGRESS_RECORD.
        const YVM_PROGRESS_RECORD* record = reinterpret_cast<const YVM_PROGRESS_RECORD*>(event->GetData());
        // Tested first because this code belongs to the progress group too and would otherwise be
        // logged as plain progress. The entries look like "shortened 3" here and "1:50" for kind 1
        // at 50 below.
        if (YOSEventGroup(record->id) == YVM_GROUP_PROGRESS && YOSEventCode(record->id) == YVM_CODE_TEXTS_SHORTENED)
            seen.push_back("shortened " + std::to_string(record->percentage));
        else if (YOSEventGroup(record->id) == YVM_GROUP_PROGRESS)
            seen.push_back(std::to_string(record->kind) + ":" + std::to_string(record->percentage));
    }
    // Filled without a lock, so read it after the work that reports progress has ended.
    std::vector<std::string> seen;
};

inline YOS_SYSTEM_TIME Day(uint16_t year, uint16_t month, uint16_t day, uint16_t hour = 0)
{
    // Zeroed first, so the fields not set below are 0 and equal arguments give equal dates.
    YOS_SYSTEM_TIME date{};
    date.year = year;
    date.month = month;
    date.day = day;
    date.hour = hour;
    return date;
}

inline std::string Utf8(YOSString* text)
{
    // The marker text lets a test tell a null pointer from an empty string.
    return text != nullptr ? YDKToUTF8(text->GetBuffer()) : std::string("<null>");
}

class VoteModelTest : public ::testing::Test
{
protected:
    // Each step builds on the one before, and an ASSERT that fails ends the setup there;
    // GoogleTest then skips the test body but still runs TearDown.
    void SetUp() override
    {
        m_pCore = CreateCore(1);
        ASSERT_TRUE(m_pCore->StartServices());
        m_pRoot = m_pCore->GetRoot();
        // Archive() is virtual and is called here, not in a constructor, where a derived class's
        // choice would not yet apply.
        ASSERT_TRUE(YDKBindCoreServices(m_pRoot, Archive()));
        ASSERT_TRUE(YVMStartModel());
        ASSERT_TRUE(g_pYVMManager->Start());
        m_manager = g_pYVMManager;
        YDKPtr<YOSEventSource> source;
        ASSERT_TRUE(m_manager->GetEventSource(&source));
        m_events.reset(new EventLog(source));
    }
    // The resource archive whose string table the test reads; none by default.
    virtual const wchar_t* Archive() const { return nullptr; }
    void TearDown() override
    {
        // The log goes first, since its destructor still needs a live event source. The rest is
        // undone in the reverse order of SetUp.
        m_events.reset();
        YVMStopModel();
        YDKReleaseCoreServices();
        m_pRoot->Release();
        m_pCore->StopServices();
        m_pCore->Release();
    }

    // Like the other builders below, it reports a failure with EXPECT and goes on, so the pointer
    // returned may then be null.
    YDKPtr<YVMClass> NewClass(const wchar_t* name)
    {
        YDKPtr<YVMClass> made;
        EXPECT_TRUE(m_manager->CreateClass(name, 0, &made));
        return made;
    }
    YDKPtr<YVMStudent> NewStudent(YVMClass* member, const wchar_t* first, const wchar_t* last = L"Doe")
    {
        YDKPtr<YVMStudent> made;
        EXPECT_TRUE(m_manager->CreateStudent(first, L"", last, 0, &made));
        // Pass null to get a student who belongs to no class.
        if (member != nullptr)
        {
            EXPECT_TRUE(member->AddStudent(made));
        }
        return made;
    }
    static YDKPtr<YVMSession> NewSession(YVMClass* owner, const wchar_t* name, int32_t type = YVM_SESSION_TEST,
                                         YOS_SYSTEM_TIME date = Day(2026, 3, 2, 10))
    {
        YDKPtr<YVMSession> made;
        EXPECT_TRUE(owner->CreateSession(name, type, date, &made));
        return made;
    }
    static YDKPtr<YVMQuestion> NewQuestion(YVMSession* session, int32_t type)
    {
        YDKPtr<YVMQuestion> made;
        EXPECT_TRUE(session->CreateQuestion(type, &made));
        return made;
    }
    static YDKPtr<YOSArray> Texts(std::initializer_list<const wchar_t*> texts)
    {
        YDKPtr<YOSArray> array;
        g_oObjectFactory->CreateArray(&array);
        for (const wchar_t* text : texts)
        {
            YDKPtr<YOSString> item;
            g_oObjectFactory->CreateString(text, &item);
            // `item` gives up its reference at the end of each round, so the array has to hold its
            // own.
            array->Add(item);
        }
        return array;
    }
    static std::vector<std::string> Strings(YOSArray* array)
    {
        std::vector<std::string> texts;
        // A null array gives an empty list. Items must not be null; one that is no string appears
        // as "<null>".
        for (uint32_t i = 0; array != nullptr && i < array->GetCount(); ++i)
        {
            YOSInterface* item = nullptr; // borrowed
            YDKPtr<YOSString> text;
            array->GetAt(i, &item);
            item->QueryInterface(IID_YOSString, reinterpret_cast<void**>(&text));
            texts.push_back(Utf8(text));
        }
        return texts;
    }
    static bool Sql(const std::wstring& statement)
    {
        // Takes the database's lock, so the statement does not run in the middle of work done
        // under it elsewhere.
        YDKScopedLock lock(g_pYVMDatabase->GetLock());
        return g_pYVMDatabase->Execute(statement.c_str());
    }
    // Column 0 of the first row as text, "NULL" for none.
    static std::string Value(const std::wstring& statement)
    {
        // Declared before the query, so the query is destroyed while the lock is still held.
        YDKScopedLock lock(g_pYVMDatabase->GetLock());
        YVMQuery query(statement.c_str());
        YDKPtr<YOSString> text;
        // A statement that fails to run also gives "NULL", so a mistake in the SQL can look like a
        // missing value.
        if (!query.Run() || !query.GetString(0, &text))
            return "NULL";
        return Utf8(text);
    }

    // Core and root are plain pointers that TearDown releases by hand; m_manager is a borrowed
    // copy of the global and is not released.
    YOSCore* m_pCore = nullptr;
    YOSRoot* m_pRoot = nullptr;
    YVMManager* m_manager = nullptr;
    std::unique_ptr<EventLog> m_events;
};
} // namespace votetest
