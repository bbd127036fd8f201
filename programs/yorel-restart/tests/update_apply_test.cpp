// The staged update moved onto an installation: trees built and compared by
// a Python script (os.walk, filecmp), links planted on both sides.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "YDKPlatform.h"
#include "YOSUpdateApply.h"
#include "xml_json_test_support.h"

namespace
{
class UpdateApplyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/update-apply-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }

    int Script(const std::vector<std::string>& arguments, std::string* output = nullptr)
    {
        std::vector<std::string> argv = {YOREL_UPDATE_TEST_PYTHON, YOREL_UPDATE_TEST_TREES};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return YDKRunProcess(YOREL_UPDATE_TEST_PYTHON, argv, YDK_PROCESS_CAPTURE_OUTPUT, output);
    }
    void Build(const char* name) { ASSERT_EQ(0, Script({"build", name, m_dir})); }
    // Empty when the tree is the expected one, else each difference.
    std::string Differences()
    {
        std::string output;
        return Script({"check", m_dir}, &output) == 0 ? std::string() : output;
    }
    std::string Installation() const { return m_dir + "/root/inst"; }
    bool UpdateWaits() const
    {
        struct stat info = {};
        return ::lstat((Installation() + "/update").c_str(), &info) == 0;
    }

    std::string m_dir;
    yoreltest::RecordingLogger m_logger;
};

struct TreeCase
{
    const char* name;
    std::vector<std::wstring> errors; // a part of each error line expected
};

TEST_F(UpdateApplyTest, TreesLandAtTheirPathsAndNothingOutsideIsTouched)
{
    const TreeCase cases[] = {
        // Replaced, new and nested files; listed files deleted, unsafe or
        // folder entries skipped, a missing one ignored.
        {"basic",
         {L"'../outside/victim' is not below", L"/root/outside/file' is not below", L"'update/keep' is not below",
          L"'a/./b' is not below", L"'' is not below", L"'system' cannot be deleted"}},
        // A link at a target is replaced, not written through; a link in the
        // update is refused; a listed file behind a linked folder stays.
        {"links", {L"'update/system/evil' of the update is not a plain file", L"'update/system/evil_folder'"}},
        // A list that does not parse removes nothing; the rest applies.
        {"badlist", {L"cannot be read: no file is removed"}},
    };
    for (const TreeCase& tree : cases)
    {
        SCOPED_TRACE(tree.name);
        TearDown();
        SetUp();
        m_logger.records.clear();
        Build(tree.name);
        EXPECT_EQ(YOSUpdateResult::APPLIED, YOSApplyStagedUpdate(Installation(), m_logger));
        EXPECT_EQ("", Differences());
        EXPECT_FALSE(UpdateWaits());
        size_t errors = 0;
        for (const auto& record : m_logger.records)
            errors += record.level == YOS_LOG_ERROR;
        EXPECT_EQ(tree.errors.size(), errors);
        for (const std::wstring& part : tree.errors)
            EXPECT_TRUE(m_logger.Holds(YOS_LOG_ERROR, part)) << std::string(part.begin(), part.end());
    }
    // Nothing waiting: nothing to do, nothing said.
    m_logger.records.clear();
    EXPECT_EQ(YOSUpdateResult::NONE, YOSApplyStagedUpdate(Installation(), m_logger));
    EXPECT_TRUE(m_logger.records.empty());
}

TEST_F(UpdateApplyTest, AnInterruptedStepIsCompletedByTheNextRun)
{
    Build("basic");
    EXPECT_EQ(YOSUpdateResult::FAILED, YOSApplyStagedUpdate(Installation(), m_logger, 2));
    EXPECT_TRUE(m_logger.Holds(YOS_LOG_ERROR, L"stopped before"));
    EXPECT_TRUE(UpdateWaits());
    EXPECT_NE("", Differences());
    EXPECT_EQ(YOSUpdateResult::APPLIED, YOSApplyStagedUpdate(Installation(), m_logger));
    EXPECT_EQ("", Differences());
    EXPECT_FALSE(UpdateWaits());
}

TEST_F(UpdateApplyTest, AFileThatCannotBeMovedStopsTheStepAndTheUpdateWaits)
{
    Build("basic");
    // A plain file where the update needs a folder.
    ASSERT_EQ(0, std::system(("touch '" + Installation() + "/deep'").c_str()));
    EXPECT_EQ(YOSUpdateResult::FAILED, YOSApplyStagedUpdate(Installation(), m_logger));
    EXPECT_TRUE(m_logger.Holds(YOS_LOG_ERROR, L"'deep' of the staged update is no folder in the installation"));
    EXPECT_TRUE(UpdateWaits());
    // Nothing listed was deleted before the moves were complete.
    EXPECT_EQ(0, ::access((Installation() + "/system/gone.so").c_str(), F_OK));
    EXPECT_EQ(0, ::access((Installation() + "/update/deep/a/b/c.txt").c_str(), F_OK));
}
} // namespace
