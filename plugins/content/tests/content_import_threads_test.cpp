// Imports and queries of one repository from two threads; built into the
// repository's tests and, apart, under ThreadSanitizer.
#include <atomic>
#include <thread>

#include "ContentImportSupport.h"
#include "ContentRepositorySupport.h"

namespace contenttest
{
namespace
{
// The gallery imports on a worker while its window thread queries.
TEST_F(RepositoryImportTest, ImportAndQueriesFromTwoThreads)
{
    MakeDefault();
    const std::string first = Pack("minimal");
    ASSERT_TRUE(m_repository->ImportContentPack(Wide(first).c_str(), nullptr));
    const std::string second = Pack("pack_b");
    std::atomic<int> failures{0};
    std::thread importer([&] {
        if (!m_repository->ImportContentPack(Wide(second).c_str(), nullptr))
            ++failures;
    });
    YDKPtr<YICKnowledgeBase> knowledge = Knowledge();
    for (int i = 0; i < 1000; ++i)
    {
        YDKPtr<YOSList> subjects;
        if (!knowledge->GetSubjects(L"en_us", 0, 0, &subjects) || subjects->IsEmpty())
            ++failures;
    }
    importer.join();
    EXPECT_EQ(failures.load(), 0);
}
} // namespace
} // namespace contenttest
