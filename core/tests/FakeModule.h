// An in-process module whose ids are single letters, recording its
// initialisation and shutdown in a shared journal.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "YOSCore.h"
#include "YOSValueObjects.h"

namespace yoreltest
{
// The id a letter stands for.
inline YOSIID LetterId(char letter)
{
    // The cast to uint8_t keeps a char above 127 from becoming a negative number in the sum. 'A'
    // (0x41) gives a first field of 0x1D1D0041; the other fields are the same for every letter.
    return YOSIID{0x1D1D0000u + static_cast<uint8_t>(letter), 0x7E57, 0x0001, {1, 2, 3, 4, 5, 6, 7, 8}};
}

// Turns each letter into one YOSData item that holds the raw bytes of its id, in the order of the
// string; "AB" gives two items and "" an empty list. The caller takes over the new list.
inline YOSList* NewIdList(const std::string& letters)
{
    YOSList* list = new YOSListImpl();
    for (char letter : letters)
    {
        const YOSIID id = LetterId(letter);
        YOSData* data = new YOSDataImpl(&id, sizeof(id), 0);
        list->AddTail(data);
        data->Release();
    }
    return list;
}

class FakeModule final : public YOSModule
{
public:
    // required, optional and provided are strings of id letters. initializes and shutsDown are the
    // answers that Initialize and Shutdown give.
    struct Spec
    {
        std::string name;
        std::string required;
        std::string optional;
        std::string provided;
        bool initializes = true;
        bool shutsDown = true;
    };

    // A module given a root registers its provided ids there while initialised.
    FakeModule(Spec spec, std::vector<std::string>* journal, YOSRoot* root = nullptr)
        : m_spec(std::move(spec)), m_journal(journal), m_pRoot(root)
    {
    }

    int32_t Retain() override { return ++m_count; }
    int32_t Release() override
    {
        // The new count is kept in a local because the hook may delete the module. With a count of
        // 2, this call makes it 1, the hook's own Release makes it 0 and deletes, and the outer
        // call still returns 1 from the local.
        const int32_t count = --m_count;
        if (m_onNextRelease)
        {
            // Another holder letting go at this very moment; it may delete
            // the module, so nothing of it is touched afterwards.
            const std::function<void()> hook = std::move(m_onNextRelease);
            // Emptied before the call, so that a Release made inside the hook does not run it a
            // second time.
            m_onNextRelease = nullptr;
            hook();
        }
        if (count == 0)
            delete this;
        return count;
    }
    // Runs once, inside the next Release, right after the count went down.
    void OnNextRelease(std::function<void()> hook) { m_onNextRelease = std::move(hook); }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOSModule>(this, id, out);
    }
    YOSBOOL GetName(YOSString** out) override
    {
        *out = new YOSStringImpl(std::wstring(m_spec.name.begin(), m_spec.name.end()).c_str());
        return 1;
    }
    YOSBOOL GetDescription(YOSString** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL GetRequiredInterfaces(YOSList** out, int32_t) override
    {
        *out = NewIdList(m_spec.required);
        return 1;
    }
    YOSBOOL GetOptionalInterfaces(YOSList** out, int32_t) override
    {
        *out = NewIdList(m_spec.optional);
        return 1;
    }
    YOSBOOL GetProvidedInterfaces(YOSList** out, int32_t) override
    {
        *out = NewIdList(m_spec.provided);
        return 1;
    }
    YOSBOOL Initialize() override
    {
        // Written before the answer is chosen, so a refused initialisation shows in the journal
        // too.
        m_journal->push_back("init " + m_spec.name);
        if (!m_spec.initializes)
            return 0;
        // Reached only on success: a module that refuses to initialise registers nothing. One
        // module pointer stands for each of its provided letters.
        if (m_pRoot != nullptr)
            for (char letter : m_spec.provided)
                m_pRoot->RegisterInterface(LetterId(letter), static_cast<YOSModule*>(this));
        return 1;
    }
    YOSBOOL Shutdown() override
    {
        m_journal->push_back("shutdown " + m_spec.name);
        if (!m_spec.shutsDown)
            return 0;
        // A refused shutdown has returned by now and leaves the ids registered.
        if (m_pRoot != nullptr)
            for (char letter : m_spec.provided)
                m_pRoot->UnregisterInterface(LetterId(letter));
        return 1;
    }
    void SetInfo(YOS_MODULE_INFO* info) override { m_pInfo = info; }
    YOSBOOL GetInfo(YOS_MODULE_INFO** out) override
    {
        *out = m_pInfo;
        return m_pInfo != nullptr ? 1 : 0;
    }
    YOSBOOL CanLoad() override { return 1; }
    YOSBOOL CanUnload() override { return 1; }
    YOSBOOL HasAnyInterface(YOSList*, int32_t) override { return 0; }
    YOSBOOL MergeInterfaces(YOSList*, int32_t) override { return 0; }
    YOSBOOL OnServiceStart() override { return 0; }
    YOSBOOL OnServiceStop() override { return 0; }

    const std::string& Name() const { return m_spec.name; }
    int32_t Count() const { return m_count; }

private:
    // Starts at 1 for whoever creates the module, who must call Release to end it.
    std::atomic<int32_t> m_count{1};
    Spec m_spec;
    // Not owned, like the root below; both must outlive their last use by the module.
    std::vector<std::string>* m_journal;
    YOSRoot* m_pRoot;
    YOS_MODULE_INFO* m_pInfo = nullptr;
    std::function<void()> m_onNextRelease;
};
} // namespace yoreltest
