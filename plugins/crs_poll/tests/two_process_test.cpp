// Two programs of one desktop, each loading the vote model through the
// core's loader from one temporary installation and HOME: the one that hosts
// the bus owns the manager's shared state, the other is its client. Classes,
// the active class and every change reach the other program; with the owner
// gone, a client's own changes still reach its own listeners.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "ProcessPeer.h"
#include "YorelTestSupport.h"
#include "TestInstallation.h"

namespace
{
constexpr std::chrono::seconds kDeadline(120);

// The number after the answer's word.
std::string Value(const std::string& line)
{
    const size_t blank = line.find(' ');
    return blank == std::string::npos ? std::string() : line.substr(blank + 1);
}

class TwoPrograms : public ::testing::Test
{
protected:
    std::string Ask(yoreltest::ProcessPeer& peer, const std::string& command, const std::string& answer)
    {
        const size_t from = peer.LineCount();
        peer.Command(command);
        return peer.WaitLine(answer, from, kDeadline);
    }
    // Asks until the answer is the expected one.
    bool AskUntil(yoreltest::ProcessPeer& peer, const std::string& command, const std::string& expected)
    {
        return yoreltest::WaitFor(
            [&] { return Ask(peer, command, expected.substr(0, expected.find(' ') + 1)) == expected; }, kDeadline);
    }

    yoreltest::TestInstallation m_installation;
};

TEST_F(TwoPrograms, ClassesTheActiveClassAndEveryChangeReachTheOtherProgram)
{
    yoreltest::ProcessPeer owner(VOTE_PEER, {"host"});
    ASSERT_EQ(owner.WaitLine("ready", 0, kDeadline), "ready");
    yoreltest::ProcessPeer client(VOTE_PEER, {});
    ASSERT_EQ(client.WaitLine("ready", 0, kDeadline), "ready");
    // No class is active yet. (The client's own report of it comes while its
    // services start, before this program's listener can be attached.)
    EXPECT_EQ(Ask(client, "active", "active "), "active none");

    // A class made in the client is listed by the owner, whose listener hears it.
    const std::string made = Ask(client, "create-class Algebra", "class ");
    ASSERT_FALSE(made.empty());
    const std::string id = Value(made);
    EXPECT_EQ(owner.WaitLine("event 0 0 ", 0, kDeadline), "event 0 0 " + id + " -1 -1 -");
    EXPECT_EQ(Ask(owner, "classes", "classes "), "classes " + id);
    EXPECT_EQ(Ask(owner, "create-class Algebra", "failed"), "failed");

    // Activating without a code stores eight digits the other reports. A
    // client whose first synchronisation ends late reports its active class
    // once more then, so what was posted is counted in the owner.
    const size_t clientMark = client.LineCount();
    const size_t ownerMark = owner.LineCount();
    ASSERT_EQ(Ask(owner, "activate " + id, "done"), "done");
    EXPECT_EQ(client.WaitLine("event 0 4 " + id, clientMark, kDeadline), "event 0 4 " + id + " -1 -1 -");
    const std::string ownerActive = Ask(owner, "active", "active ");
    ASSERT_EQ(ownerActive.size(), std::string("active ").size() + id.size() + 1 + 8) << ownerActive;
    EXPECT_EQ(Ask(client, "active", "active "), ownerActive);
    // Re-activating posts nothing; none arrives as class id -1.
    ASSERT_EQ(Ask(owner, "activate " + id, "done"), "done");
    ASSERT_EQ(Ask(owner, "activate none", "done"), "done");
    EXPECT_EQ(owner.WaitLine("event 0 4 -1", ownerMark, kDeadline), "event 0 4 -1 -1 -1 -");
    EXPECT_EQ(owner.CountLines("event 0 4 " + id + " -1 -1 -", ownerMark), 1u);
    EXPECT_EQ(client.WaitLine("event 0 4 -1", clientMark, kDeadline), "event 0 4 -1 -1 -1 -");
    EXPECT_TRUE(AskUntil(client, "active", "active none"));

    // Memberships drop the other's cached member list.
    const std::string student = Value(Ask(client, "create-student Ada Byron", "student "));
    ASSERT_FALSE(student.empty());
    ASSERT_EQ(Ask(owner, "add-member " + id + " " + student, "done"), "done");
    EXPECT_FALSE(client.WaitLine("event 1 2 " + id + " " + student, clientMark, kDeadline).empty());
    EXPECT_EQ(Ask(client, "members " + id, "members "), "members " + student);
    ASSERT_EQ(Ask(owner, "remove-member " + id + " " + student, "done"), "done");
    EXPECT_FALSE(client.WaitLine("event 1 3 " + id + " " + student, clientMark, kDeadline).empty());
    EXPECT_EQ(Ask(client, "members " + id, "members"), "members ");

    // Handset and attendance events carry the same records.
    ASSERT_EQ(Ask(owner, "add-member " + id + " " + student, "done"), "done");
    ASSERT_EQ(Ask(owner, "handset " + id + " " + student + " 12", "done"), "done");
    EXPECT_EQ(client.WaitLine("event 1 4 ", clientMark, kDeadline), "event 1 4 " + id + " " + student + " -1 -");
    ASSERT_EQ(Ask(owner, "attendance " + student + " " + id + " 2026 3 2 1", "done"), "done");
    EXPECT_EQ(client.WaitLine("event 2 11 ", clientMark, kDeadline),
              "event 2 11 " + student + " " + id + " -1 2026-3-2");

    // A deleted student arrives with an object of its id.
    ASSERT_EQ(Ask(owner, "delete-student " + student, "done"), "done");
    EXPECT_EQ(client.WaitLine("event 0 3 ", clientMark, kDeadline), "event 0 3 " + student + " -1 -1 -");
    EXPECT_EQ(owner.CountLines("event 0 0 " + id + " -1 -1 -"), 1u);

    // With the owner gone, the client's own class reaches its own listener.
    owner.Signal(SIGKILL);
    owner.WaitExit();
    // A class made in the moment before the client hears of the loss may go
    // to the dead bus; once it knows, every one reaches its own listener.
    bool heard = false;
    const auto giveUp = std::chrono::steady_clock::now() + kDeadline;
    for (int attempt = 0; !heard && std::chrono::steady_clock::now() < giveUp; ++attempt)
    {
        const size_t lonely = client.LineCount();
        const std::string late = Value(Ask(client, "create-class Late" + std::to_string(attempt), "class "));
        ASSERT_FALSE(late.empty());
        heard = client.WaitLine("event 0 0 " + late, lonely, std::chrono::seconds(10)) ==
                "event 0 0 " + late + " -1 -1 -";
    }
    EXPECT_TRUE(heard);
    // The archive serializer is served while the module runs, nothing after.
    EXPECT_EQ(client.WaitLine("serializers", 0, kDeadline), "serializers 1 3 report");
    EXPECT_EQ(client.Quit(), 0);
    EXPECT_EQ(client.WaitLine("after-shutdown", 0, kDeadline), "after-shutdown - -");
}

TEST_F(TwoPrograms, WithoutItsFolderTheModuleFailsAndNoManagerIsServed)
{
    // A file where the folder "yorel" would go.
    const std::string home = std::getenv("HOME");
    ::mkdir((home + "/.yorel").c_str(), 0755);
    std::ofstream(home + "/.yorel/yorel") << "not a folder";
    yoreltest::ProcessPeer owner(VOTE_PEER, {"host"});
    EXPECT_EQ(owner.WaitLine("no-manager", 0, kDeadline), "no-manager");
    EXPECT_EQ(owner.WaitExit(), 0);
}
} // namespace
