// HTTPS against a loopback server whose certificate a test CA signed: the
// system's trust refuses it, a manager given the CA accepts it, and the CA
// does not stand in for the host name.
#include "WebClientTestSupport.h"

namespace
{
using nettest::TestHttpServer;

class TlsTest : public nettest::WebClientTest
{
protected:
    // The Python server's handshake may wait for a busy machine.
    void StartTlsManager(const std::string& trustFile)
    {
        StartManager(trustFile, YNS_LOW_SPEED_TIME, 60);
    }

    int32_t GetStatus(const TestHttpServer& server, std::string* body = nullptr)
    {
        YDKPtr<YNSNetworkClient> client = NewClient(server.Url("/plain"));
        auto call = StartGet(client);
        const int32_t status = Status(call.first);
        if (body != nullptr)
            *body = StreamBytes(call.second);
        return status;
    }

    nettest::TestCertificates m_files = nettest::MakeTestCertificates();
};

TEST_F(TlsTest, TheSystemsTrustRefusesTheTestCertificate)
{
    StartTlsManager(std::string());
    TestHttpServer server({"--tls", m_files.serverCert, m_files.serverKey});
    EXPECT_EQ(0, GetStatus(server));
    EXPECT_TRUE(LoggedContaining("Request Complete (Failsure): " + server.Url("/plain") + " => (CURL Code: 60, "));
    EXPECT_TRUE(LoggedContaining("SSL certificate problem: unable to get local issuer certificate"));
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(TlsTest, AManagerGivenTheTestCATrustsIt)
{
    StartTlsManager(m_files.caFile);
    TestHttpServer server({"--tls", m_files.serverCert, m_files.serverKey});
    std::string body;
    EXPECT_EQ(200, GetStatus(server, &body));
    EXPECT_EQ("hello", body);
    EXPECT_EQ("GET", server.Requests(1).at(0).method);
}

TEST_F(TlsTest, ACertificateForAnotherHostFailsEvenWithTheCA)
{
    StartTlsManager(m_files.caFile);
    TestHttpServer server({"--tls", m_files.otherCert, m_files.otherKey});
    EXPECT_EQ(0, GetStatus(server));
    EXPECT_TRUE(LoggedContaining("(CURL Code: 60, "));
    EXPECT_TRUE(LoggedContaining("no alternative certificate subject name matches target host name '127.0.0.1'"));
    EXPECT_TRUE(server.Requests().empty());
}
} // namespace
