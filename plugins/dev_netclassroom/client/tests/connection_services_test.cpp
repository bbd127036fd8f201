// The management service attaching a vote and a tablet service to each
// validated connection, over TCP and WebSocket: the teacher's assessment
// reaches the vote service on the main loop, and a new connection brings new
// services.
#include <atomic>

#include "ClientTestSupport.h"
#include "YMPTabletServiceImpl.h"
#include "YMPVoteServiceImpl.h"

namespace
{
using namespace clienttest;

class ConnectionServicesTest : public ::testing::TestWithParam<bool>
{
protected:
    ConnectionServicesTest() : server(GetParam())
    {
        service = loop.Invoke([&]() {
            boost::shared_ptr<YMPManagementService> made;
            EXPECT_TRUE(YMPServiceFactory().CreateManagementService(7, made, loop.Dispatcher(), GetParam()));
            return boost::dynamic_pointer_cast<YMPManagementServiceImpl>(made);
        });
        reports.Watch(*service, loop.Id());
        service->SetDeviceInfo("Pad 5", "device-5", mobileprotocol::DEVICE_IPAD, "17.2");
        server.SetOnAuthentication([](const YMPProtocolPtr& protocol, const auto&) {
            ScriptedServer::Grant(protocol, YMP_ROLE_TEACHER);
            auto definition = boost::make_shared<YMPVoteDefineAssessmentV2>();
            definition->AddQuestion(boost::make_shared<YMPVoteQuestionElement>(
                YMP_QUESTION_TRUE_FALSE, static_cast<char>(0x60), boost::make_shared<YMPVoteResponseList>()));
            protocol->Send(YMP_PROTOCOL_VOTE, definition);
        });
    }
    ~ConnectionServicesTest() override
    {
        loop.Invoke([this]() { service.reset(); });
    }
    boost::shared_ptr<YMPVoteService> Vote()
    {
        boost::shared_ptr<YMPVoteService> vote;
        service->GetVoteService(vote);
        return vote;
    }

    LogCapture log;
    MainLoop loop;
    ScriptedServer server;
    Reports reports;
    boost::shared_ptr<YMPManagementServiceImpl> service;
};

INSTANTIATE_TEST_SUITE_P(Device, ConnectionServicesTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Web" : "TCP"; });

TEST_P(ConnectionServicesTest, EachConnectionGetsVoteAndTabletServices)
{
    EXPECT_FALSE(Vote());
    std::vector<boost::shared_ptr<YMPVoteService>> seen;
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        reports.Clear();
        ASSERT_TRUE(service->Connect("127.0.0.1", server.Port(), true, "Class 7b", "pass"));
        ASSERT_TRUE(reports.WaitCount(2));
        // The assessment may have come before the program set its callback.
        ASSERT_TRUE(WaitFor([&]() {
            return loop.Invoke([&]() {
                boost::shared_ptr<YMPVoteService> vote = Vote();
                YMPVoteAssessmentPtr assessment;
                return vote && vote->GetAssessment(assessment) && assessment->GetQuestionCount() == 1;
            });
        }));
        boost::shared_ptr<YMPVoteService> vote = Vote();
        for (const auto& earlier : seen)
            EXPECT_NE(earlier, vote);
        seen.push_back(vote);
        EXPECT_TRUE(loop.Invoke([&]() { return vote->ToggleHelp(); }));
        boost::shared_ptr<YMPTabletService> tablet;
        ASSERT_TRUE(service->GetTabletService(tablet));
        EXPECT_TRUE(tablet->IsSelectionEnabledInCollaborate());
        service->Disconnect();
        ASSERT_TRUE(WaitFor([&]() { return server.Drops() == size_t(round + 1); }));
    }
}

// Without the vote and tablet bits only the management entry exists.
TEST_P(ConnectionServicesTest, OnlyTheOfferedProtocols)
{
    boost::shared_ptr<YMPManagementServiceImpl> bare = MakeService(loop, GetParam());
    EXPECT_FALSE(bare->GetEntry(YMPManagementServiceImpl::VOTE));
    EXPECT_FALSE(bare->GetEntry(YMPManagementServiceImpl::TABLET));
    EXPECT_TRUE(service->GetEntry(YMPManagementServiceImpl::VOTE));
    EXPECT_TRUE(service->GetEntry(YMPManagementServiceImpl::TABLET));
    loop.Invoke([&]() { bare.reset(); });
}
} // namespace
