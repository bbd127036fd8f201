// Writes down the threads the answer marks ("VALIDATION") of a document
// were written on.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "YDKGlobals.h"
#include "yom/YOMObjectModel.h"

namespace regiontest
{
// Listens to the document from construction to destruction and notes the thread each matching
// event is delivered on. The document is held by a plain pointer that the destructor uses, so it
// must outlive this object.
class MarkThreads final : public YOSEventListenerCallback
{
public:
    explicit MarkThreads(YOMDocument* document) : m_document(document)
    {
        g_oEventFactory->CreateEventListener(this, 0, &m_listener);
        m_document->AddListener(m_listener);
    }
    ~MarkThreads() override { m_document->RemoveListener(m_listener); }
    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_ID id = event->GetCode();
        const wchar_t* key = static_cast<const wchar_t*>(YOMEventValue(event, 2));
        // The null test must come before the comparison, since a std::wstring cannot be built from
        // a null pointer.
        if (YOSEventGroup(id) == 0 && YOSEventCode(id) == 1 && key != nullptr && std::wstring(key) == L"VALIDATION")
        {
            // A worker may deliver an event while the test's thread reads the list.
            std::lock_guard<std::mutex> guard(lock);
            threads.push_back(std::this_thread::get_id());
        }
    }
    // True when marks were written, all on this thread.
    bool AllOnThisThread()
    {
        std::lock_guard<std::mutex> guard(lock);
        for (const std::thread::id& thread : threads)
            if (thread != std::this_thread::get_id())
                return false;
        // An empty list passes the loop above, so without this test a run that wrote no mark would
        // count as success.
        return !threads.empty();
    }

    std::mutex lock;
    std::vector<std::thread::id> threads;

private:
    YOMDocument* m_document;
    YDKPtr<YOSEventListener> m_listener;
};
} // namespace regiontest
