// The repository manager under ThreadSanitizer: four threads add, copy and
// remove repositories at once. Built apart from the address-sanitized tree,
// with the manager's source, a plain counted list and an object factory of
// its own in place of the core's.
#include <gtest/gtest.h>

#include <atomic>
#include <list>
#include <memory>
#include <thread>
#include <vector>

#include "YDKCounted.h"
#include "YDKGlobals.h"
#include "YICCatalogServices.h"

// Runs the repository manager from four threads at once with stand-alone parts, so that
// ThreadSanitizer sees its locking without the core around it. The manager's source finds its
// object factory in this global, which the test fills with a ListFactory, and the lists it gets
// from there are PlainLists. Neither of them locks anything, so all protection of the shared lists
// has to come from the manager. Reference counts then show whether each repository was let go as
// often as it was taken.
YDKPtr<YOSObjectFactory> g_oObjectFactory;

namespace
{
// Holds one reference for each entry, taken in AddTail and AddHead and given up in Remove,
// RemoveAll or the destructor. An object added twice has two entries and two references.
class PlainList final : public YDKCounted<YOSList>
{
public:
    ~PlainList() override { RemoveAll(); }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOSList, YOSCollection, YOSObject>(this, id, out);
    }
    // Copies the entries but not the objects behind them: AddTail takes a further reference to
    // each, so the copy stays valid after the original list drops them. The new list passes to the
    // caller.
    YOSBOOL Clone(YOSObject** out) override
    {
        PlainList* copy = new PlainList();
        for (YOSInterface* element : m_elements)
            copy->AddTail(element);
        *out = copy;
        return 1;
    }
    int32_t Compare(YOSObject* other) override { return this == other ? 0 : 1; }
    const YOSIID* GetTypeId() override { return &IID_YOSList; }
    YOSBOOL IsEmpty() override { return m_elements.empty(); }
    uint32_t GetCount() override { return static_cast<uint32_t>(m_elements.size()); }
    void RemoveAll() override
    {
        for (YOSInterface* element : m_elements)
            element->Release();
        m_elements.clear();
    }
    YOSBOOL CreateEnumeration(YOSEnumeration**) override { return 0; }
    void AddTail(YOSInterface* element) override
    {
        element->Retain();
        m_elements.push_back(element);
    }
    void AddHead(YOSInterface* element) override
    {
        element->Retain();
        m_elements.push_front(element);
    }
    YOSBOOL InsertBefore(YOSInterface*, YOSInterface*) override { return 0; }
    YOSBOOL InsertAfter(YOSInterface*, YOSInterface*) override { return 0; }
    // Takes out the first match alone and leaves further duplicates. The entry goes before the
    // Release, which may destroy the object, and the loop ends at once because erase has
    // invalidated the iterator.
    void Remove(YOSInterface* element) override
    {
        for (auto at = m_elements.begin(); at != m_elements.end(); ++at)
            if (*at == element)
            {
                m_elements.erase(at);
                element->Release();
                return;
            }
    }
    void RemoveHead() override {}
    void RemoveTail() override {}
    YOSBOOL GetHead(YOSInterface** out) override { return Peek(m_elements.empty() ? nullptr : m_elements.front(), out); }
    YOSBOOL GetTail(YOSInterface** out) override { return Peek(m_elements.empty() ? nullptr : m_elements.back(), out); }
    // The list's reference passes to the caller, so there is no Release here and the caller owes
    // one. GetHead and GetTail, by contrast, lend the pointer without a reference.
    YOSBOOL PopHead(YOSInterface** out) override
    {
        if (m_elements.empty())
            return 0;
        *out = m_elements.front();
        m_elements.pop_front();
        return 1;
    }
    YOSBOOL PopTail(YOSInterface**) override { return 0; }

private:
    static YOSBOOL Peek(YOSInterface* element, YOSInterface** out)
    {
        *out = element;
        return element != nullptr;
    }

    std::list<YOSInterface*> m_elements;
};

// Lists are the one thing it can make; the other requests answer 0 and leave their output
// untouched.
class ListFactory final : public YDKCounted<YOSObjectFactory>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }
    YOSBOOL CreateEmptyString(YOSString**) override { return 0; }
    YOSBOOL CreateStringFromChar(wchar_t, YOSString**) override { return 0; }
    YOSBOOL CreateString(const wchar_t*, YOSString**) override { return 0; }
    YOSBOOL GetMacroValue(const wchar_t*, YOSString**) override { return 0; }
    YOSBOOL CreateData(const void*, uint32_t, YOSBOOL, YOSData**) override { return 0; }
    YOSBOOL CreateArray(YOSArray**) override { return 0; }
    YOSBOOL CreateList(YOSList** out) override
    {
        *out = new PlainList();
        return 1;
    }
    YOSBOOL CreateMap(YOSMap**) override { return 0; }
    YOSBOOL CreateMetadata(YOSMetadata**) override { return 0; }
    YOSBOOL CreateSet(YOSSet**) override { return 0; }
    YOSBOOL CreateGuidString(YOSString**) override { return 0; }
};

class Repository final : public YDKCounted<YOSInterface>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }
    // Reads the reference count, so the test can find a reference that was lost or kept too long.
    int32_t Count() const { return m_nRefCount.load(); }
};

TEST(RepositoryManagerThreads, AddCopyAndRemoveFromFourThreads)
{
    g_oObjectFactory.Attach(new ListFactory());
    {
        // Destroyed after the repositories declared below it, which unique_ptr deletes whatever
        // their count. The manager must have dropped them by then, or its own clean-up would
        // release deleted objects.
        YDKPtr<YICRepositoryManager> manager;
        manager.Attach(new YICRepositoryManagerImpl());
        std::vector<std::unique_ptr<Repository>> repositories;
        for (int i = 0; i < 4; ++i)
            repositories.emplace_back(new Repository());
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        // The index is captured by value, since the loop changes it while the threads already run.
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                YOSInterface* mine = repositories[t].get();
                for (int i = 0; i < 10000; ++i)
                {
                    YDKPtr<YOSList> copy;
                    // The copy cannot be empty: this thread has just added its repository and no
                    // other thread removes that one.
                    if (!manager->AddRepository(mine) || !manager->GetRepositories(&copy) || copy->IsEmpty())
                        ++failures;
                    // The head may be another thread's repository, so counts are changed across
                    // threads as well. Popping shortens this copy alone, and Release pays back the
                    // reference that PopHead handed over.
                    YOSInterface* head = nullptr;
                    if (copy->PopHead(&head))
                        head->Release();
                    if (!manager->AddRepositoryFactory(mine) || !manager->RemoveRepositoryFactory(mine) ||
                        !manager->RemoveRepository(mine))
                        ++failures;
                }
            });
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(failures.load(), 0);
        YDKPtr<YOSList> left;
        ASSERT_TRUE(manager->GetRepositories(&left));
        EXPECT_TRUE(left->IsEmpty());
        // One is the reference each repository was created with. A larger number means a list or
        // the manager still holds it.
        for (const auto& repository : repositories)
            EXPECT_EQ(repository->Count(), 1);
    }
    // Comes after the inner block, so the manager and its lists are gone before the factory is.
    g_oObjectFactory.Release();
}
} // namespace
