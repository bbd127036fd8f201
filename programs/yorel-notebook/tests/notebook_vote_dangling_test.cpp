// A question object that goes and a new object at the same address: the
// pane must not take the new one for the old. This program's allocator can
// hand the block of an object that is freed to the next allocation of the
// same size on the same thread, so the address is the same for certain.
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

#include "VotePaneTestSupport.h"

namespace
{
// Every block carries its size in front, aligned as malloc's.
constexpr size_t kHeader = 16;

std::atomic<bool> g_armed{false};
std::atomic<bool> g_holding{false};
std::mutex g_recycleLock;
const void* g_target = nullptr; // inside the block to keep
void* g_kept = nullptr;
size_t g_keptSize = 0;
std::thread::id g_thread;

void* Allocate(size_t size, bool nothrow)
{
    if (g_holding.load(std::memory_order_acquire))
    {
        std::lock_guard<std::mutex> guard(g_recycleLock);
        if (g_kept != nullptr && size == g_keptSize && std::this_thread::get_id() == g_thread)
        {
            void* block = g_kept;
            g_kept = nullptr;
            g_holding.store(false, std::memory_order_release);
            return block;
        }
    }
    void* raw = std::malloc(size + kHeader);
    if (raw == nullptr)
    {
        if (nothrow)
            return nullptr;
        throw std::bad_alloc();
    }
    *static_cast<size_t*>(raw) = size;
    return static_cast<char*>(raw) + kHeader;
}

void Free(void* block)
{
    if (block == nullptr)
        return;
    char* raw = static_cast<char*>(block) - kHeader;
    if (g_armed.load(std::memory_order_acquire))
    {
        const size_t size = *reinterpret_cast<size_t*>(raw);
        std::lock_guard<std::mutex> guard(g_recycleLock);
        const char* start = static_cast<const char*>(block);
        const char* target = static_cast<const char*>(g_target);
        if (g_armed.load() && target >= start && target < start + size)
        {
            g_kept = block;
            g_keptSize = size;
            g_armed.store(false);
            g_holding.store(true, std::memory_order_release);
            return;
        }
    }
    std::free(raw);
}

// The block holding the address is kept when it is freed, for this thread's
// next allocation of its size.
void RecycleBlockOf(const void* address)
{
    std::lock_guard<std::mutex> guard(g_recycleLock);
    g_target = address;
    g_thread = std::this_thread::get_id();
    g_armed.store(true);
}
} // namespace

// Replaced for the whole process, the plug-ins' objects too.
#define YSA_TEST_ALLOCATOR __attribute__((visibility("default")))
YSA_TEST_ALLOCATOR void* operator new(size_t size)
{
    return Allocate(size, false);
}
YSA_TEST_ALLOCATOR void* operator new[](size_t size)
{
    return Allocate(size, false);
}
YSA_TEST_ALLOCATOR void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size, true);
}
YSA_TEST_ALLOCATOR void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size, true);
}
YSA_TEST_ALLOCATOR void operator delete(void* block) noexcept
{
    Free(block);
}
YSA_TEST_ALLOCATOR void operator delete[](void* block) noexcept
{
    Free(block);
}
YSA_TEST_ALLOCATOR void operator delete(void* block, size_t) noexcept
{
    Free(block);
}
YSA_TEST_ALLOCATOR void operator delete[](void* block, size_t) noexcept
{
    Free(block);
}
YSA_TEST_ALLOCATOR void operator delete(void* block, const std::nothrow_t&) noexcept
{
    Free(block);
}
YSA_TEST_ALLOCATOR void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    Free(block);
}

namespace
{
// Its own name: the suite is a test of its own beside the pane's.
class DanglingQuestionTest : public votetest::VotePaneTest
{
};

::testing::Environment* const g_windowEnvironment = ::testing::AddGlobalTestEnvironment(
    new yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", votetest::FakeVoteViewServices()));
::testing::Environment* const g_archiveEnvironment =
    ::testing::AddGlobalTestEnvironment(new notebooktest::NotebookArchiveEnvironment());

// A question replaced by a later one on its page, then deleted; a plain
// object made at its address is no question and its requests are ignored.
TEST_F(DanglingQuestionTest, ANewObjectAtADeletedQuestionsAddressIsNotTakenForIt)
{
    Pages(2);
    MakePane();
    YDKPtr<YOMObject> replaced = Question("tf"), later = Question("abc");
    Put(replaced, 0);
    Put(later, 0);
    Take(replaced, 0);
    // Nothing but this test holds it now.
    m_document->ResetUndo();
    YOMObject* const address = replaced.Get();
    RecycleBlockOf(address);
    replaced.Release();
    ASSERT_FALSE(g_armed.load()) << "the question was freed";
    YDKPtr<YOMObject> newcomer = Media(nullptr, L"");
    ASSERT_EQ(newcomer.Get(), address) << "made at the deleted question's address";
    Put(newcomer, 0);
    Ask(newcomer, L"POLLING");
    EXPECT_EQ(Count(L"StartAssessment"), 0u);
    EXPECT_EQ(Meta(newcomer, L"YM_VOTE_QUESTION_NUMBER"), L"<none>");
    EXPECT_EQ(Meta(later, L"YM_VOTE_QUESTION_NUMBER"), L"1");

    // Nor is it the page's question when the later one goes.
    Take(later, 0);
    EXPECT_FALSE(m_pane->HasQuestions());
    Ask(newcomer, L"POLLING");
    EXPECT_EQ(Count(L"StartAssessment"), 0u);
}
} // namespace
