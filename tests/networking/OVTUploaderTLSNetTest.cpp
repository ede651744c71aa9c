// The uploader over TLS, against a certificate authority made for the test
// run: a peer whose certificate the client cannot verify, or that was made
// for another name, gets nothing; one the client trusts takes the upload.

#include "networking/OVTUploader.h"

#include "LocalHTTPServer.h"
#include "RecordingListener.h"
#include "support/LocalTLSProxy.h"
#include "support/TestCertificates.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using Networking::OVTUploader;

namespace
{

// A value that is easy to search for: it must turn up in the body of an accepted upload and must
// not appear in the error text of a refused one.
const char* const kTLSKey = "4b3y4b3y4b3y4b3y4b3y4b3y4b3y4b3y";

struct TLSFixture : ::testing::Test
{
    // libcurl takes proxies from these variables, and one set on the machine could draw the
    // connections away from the local peer. They are cleared once, before any uploader of this
    // suite has a worker running.
    static void SetUpTestSuite()
    {
        for (const char* variable : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"}) {
            ::unsetenv(variable);
        }
        certificates = new TestCertificates;
        certificates->makeServerCertificate("localhost", "localhost", true);
        // Made for a name other than the localhost that the test connects to, so the name is the
        // only thing wrong with it once the authority is trusted.
        certificates->makeServerCertificate("other", "wrong.example", false);
    }
    static void TearDownTestSuite()
    {
        delete certificates;
        certificates = nullptr;
    }

    // Shared by the tests of the suite and owned by it: made in SetUpTestSuite and deleted in
    // TearDownTestSuite.
    static TestCertificates* certificates;
    LocalHTTPServer server{[](const TestHTTPRequest&) {
        return TestHTTPReply{200, R"({"files":[{"name":"a.jpg","url":"https://files.example/a.jpg"}]})"};
    }};
};
TestCertificates* TLSFixture::certificates = nullptr;

int serverPort(const LocalHTTPServer& server)
{
    const std::string url = server.url("");
    return std::atoi(url.substr(url.rfind(':') + 1).c_str());
}

} // namespace

TEST_F(TLSFixture, PeerCertificates_OnlyATrustedOneForTheNameTakesTheUpload)
{
    // Each refused row has a single fault. The first has the right name but an authority the
    // client was not told about; the second has a known authority but the wrong name.
    const struct
    {
        const char* name;
        const char* certificate;
        bool trustTestAuthority;
        int result;
    } rows[] = {
        {"unknown authority", "localhost", false, CURLE_PEER_FAILED_VERIFICATION},
        {"certificate for another name", "other", true, CURLE_PEER_FAILED_VERIFICATION},
        {"the test authority", "localhost", true, CURLE_OK},
    };
    const std::string file(3000, 'j');
    // The server behind the proxies serves all rows, so each row is judged by how many requests it
    // adds.
    std::size_t requestsBefore = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LocalTLSProxy proxy(certificates->certificateFile(row.certificate), certificates->keyFile(row.certificate),
                            serverPort(server));
        OVTUploader uploader(kTLSKey, "Lumaret/1.9 (Linux 6.1)", proxy.address("localhost") + "/UploadNow");
        if (row.trustTestAuthority) {
            // Has to be set on the handle before uploadFile starts the transfer that verifies the
            // peer.
            curl_easy_setopt(uploader.getHandle(), CURLOPT_CAINFO, certificates->caFile().c_str());
        }
        RecordingListener listener;
        uploader.addListener(&listener);
        ASSERT_TRUE(uploader.uploadFile(file.data(), file.size(), "a.jpg", "image/jpeg"));
        const std::vector<int> results = listener.waitForFinished();
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0], row.result);
        const std::vector<TestHTTPRequest> requests = server.requests();
        if (row.result == CURLE_OK) {
            ASSERT_EQ(requests.size(), requestsBefore + 1);
            EXPECT_NE(requests.back().body.find(kTLSKey), std::string::npos);
            EXPECT_EQ(uploader.getResultURL(), "https://files.example/a.jpg");
        } else {
            // Refused in the handshake: the key and the photograph never left.
            EXPECT_EQ(requests.size(), requestsBefore);
            EXPECT_EQ(uploader.getErrorString().find(kTLSKey), std::string::npos);
        }
        requestsBefore = requests.size();
        // The listener was declared after the uploader and is destroyed first, so it must be taken
        // off while it still exists.
        uploader.removeListener(&listener);
    }
}
