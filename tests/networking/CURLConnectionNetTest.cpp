#include "networking/CURLConnection.h"

#include "LocalHTTPServer.h"
#include "RecordingListener.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

using Networking::CURLConnection;

namespace
{

// Listeners are declared before their connection: the connection's end stops
// its worker, which may still be inside a listener's last call.

void prepareGet(CURLConnection& connection, const std::string& url)
{
    curl_easy_setopt(connection.getHandle(), CURLOPT_URL, url.c_str());
}

TEST(CURLConnection, Get_EndsOnceWithResponseAndStatus)
{
    LocalHTTPServer server([](const TestHTTPRequest&) { return TestHTTPReply{200, "hello", 0}; });
    RecordingListener listener;
    CURLConnection connection;
    connection.addListener(&listener);
    prepareGet(connection, server.url("/hello"));

    ASSERT_TRUE(connection.start());
    EXPECT_EQ(listener.waitForFinished(), std::vector<int>{0});
    EXPECT_FALSE(connection.isBusy());
    EXPECT_EQ(connection.getResultCode(), 0);
    EXPECT_EQ(connection.getHTTPStatus(), 200);
    EXPECT_EQ(connection.getResponse(), "hello");
    EXPECT_EQ(connection.getErrorString(), "No error");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/hello");
    // The same connection serves the next transfer, emptied first.
    prepareGet(connection, server.url("/again"));
    ASSERT_TRUE(connection.start());
    EXPECT_EQ(listener.waitForFinished(2), (std::vector<int>{0, 0}));
    EXPECT_EQ(connection.getResponse(), "hello");
}

TEST(CURLConnection, ErrorStatus_EndsWithHTTPErrorAndKeepsBody)
{
    LocalHTTPServer server([](const TestHTTPRequest&) { return TestHTTPReply{404, "{\"error\":\"gone\"}", 0}; });
    RecordingListener listener;
    CURLConnection connection;
    connection.addListener(&listener);
    prepareGet(connection, server.url("/missing"));

    ASSERT_TRUE(connection.start());
    EXPECT_EQ(listener.waitForFinished(), std::vector<int>{22});
    EXPECT_EQ(connection.getHTTPStatus(), 404);
    EXPECT_EQ(connection.getResponse(), "{\"error\":\"gone\"}");
}

TEST(CURLConnection, StartAndCancel_RefusedWhileBusyOrIdle)
{
    LocalHTTPServer server([](const TestHTTPRequest&) { return TestHTTPReply{200, "late", 60000}; });
    RecordingListener listener;
    CURLConnection connection;
    connection.addListener(&listener);
    EXPECT_FALSE(connection.cancel()) << "idle";
    prepareGet(connection, server.url("/slow"));

    ASSERT_TRUE(connection.start());
    EXPECT_TRUE(connection.isBusy());
    EXPECT_FALSE(connection.start()) << "busy";
    // The cancel must meet the transfer itself, not the start still waiting
    // for the worker: the server holding the request shows it is under way.
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_TRUE(connection.cancel());
    EXPECT_FALSE(connection.cancel()) << "a cancel is already pending";

    EXPECT_EQ(listener.waitForFinished(), std::vector<int>{42});
    EXPECT_FALSE(connection.isBusy());
    EXPECT_EQ(connection.getResponse(), "");
    EXPECT_EQ(server.requests().size(), 1u) << "the refused start sent nothing";
}

TEST(CURLConnection, TrickledBody_EndsWithTimeOut)
{
    // Two bytes a second, for longer than any row may take.
    LocalHTTPServer server([](const TestHTTPRequest&) {
        TestHTTPReply reply{200, std::string(200, 'x'), 0};
        reply.trickleBytesPerSecond = 2;
        return reply;
    });
    struct Row
    {
        const char* name;
        CURLConnection::TransferLimits limits;
    };
    const Row rows[] = {
        // The low-speed floor sits above the trickle; no total limit in reach.
        {"below the low-speed floor", {5000, 100, 1, 60000}},
        // A floor the trickle clears: the total time-out ends it.
        {"over the floor, past the total time-out", {5000, 1, 60, 1500}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingListener listener;
        CURLConnection connection;
        connection.addListener(&listener);
        ASSERT_TRUE(connection.setTransferLimits(row.limits));
        prepareGet(connection, server.url("/trickle"));

        const auto begin = std::chrono::steady_clock::now();
        ASSERT_TRUE(connection.start());
        EXPECT_FALSE(connection.setTransferLimits(row.limits)) << "busy";
        EXPECT_EQ(listener.waitForFinished(), std::vector<int>{28});
        // Far below the 60 s the unreached limit would take, wide enough for load 30.
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(30));
        EXPECT_LT(connection.getResponse().size(), 200u);
    }
}

TEST(CURLConnection, ListenerRefusingProgress_AbortsAndLaterListenersNotAsked)
{
    LocalHTTPServer server([](const TestHTTPRequest&) { return TestHTTPReply{200, "late", 60000}; });
    RecordingListener refusing;
    RecordingListener later;
    CURLConnection connection;
    refusing.answer = [](const RecordingListener::Progress&) { return false; };
    connection.addListener(&refusing);
    connection.addListener(&later);
    prepareGet(connection, server.url("/slow"));

    const auto begin = std::chrono::steady_clock::now();
    ASSERT_TRUE(connection.start());
    EXPECT_EQ(refusing.waitForFinished(), std::vector<int>{42});
    EXPECT_EQ(later.waitForFinished(), std::vector<int>{42});
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(30)) << "did not wait for the reply";
    EXPECT_EQ(refusing.progressHeard().size(), 1u);
    EXPECT_TRUE(later.progressHeard().empty());
}

TEST(CURLConnection, CancelBeforeWorkerTakesStart_StillEndsOnce)
{
    LocalHTTPServer server([](const TestHTTPRequest&) { return TestHTTPReply{200, "x", 0}; });
    RecordingListener listener;
    CURLConnection connection;
    connection.addListener(&listener);
    prepareGet(connection, server.url("/first"));
    // The worker is inside the first transfer's end: a start and a cancel
    // made here both land before it looks for its next command.
    bool restarted = false;
    listener.onFinish = [&](CURLConnection* c, int) {
        if (!restarted) {
            restarted = true;
            EXPECT_TRUE(c->start());
            EXPECT_TRUE(c->cancel());
        }
    };

    ASSERT_TRUE(connection.start());
    EXPECT_EQ(listener.waitForFinished(2), (std::vector<int>{0, 42}));
    EXPECT_FALSE(connection.isBusy());
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(CURLConnection, OversizedReply_EndsWithWriteError)
{
    LocalHTTPServer server([](const TestHTTPRequest&) { return TestHTTPReply{200, std::string(5000, 'a'), 0}; });
    RecordingListener listener;
    CURLConnection connection;
    connection.addListener(&listener);
    connection.setMaxResponseSize(1000);
    prepareGet(connection, server.url("/big"));

    ASSERT_TRUE(connection.start());
    EXPECT_EQ(listener.waitForFinished(), std::vector<int>{23});
    EXPECT_LE(connection.getResponse().size(), 1000u);
}

TEST(CURLConnection, DestroyedDuringTransfer_AbortsReportsAndReturns)
{
    LocalHTTPServer server([](const TestHTTPRequest&) { return TestHTTPReply{200, "late", 60000}; });
    RecordingListener listener;
    auto connection = std::make_unique<CURLConnection>();
    connection->addListener(&listener);
    prepareGet(*connection, server.url("/slow"));
    ASSERT_TRUE(connection->start());
    ASSERT_TRUE(server.waitForRequests(1));

    const auto begin = std::chrono::steady_clock::now();
    connection.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(30));
    EXPECT_EQ(listener.finishedHeard(), std::vector<int>{42});
    EXPECT_EQ(listener.getEmitterCount(), 0u);
}

} // namespace

TEST(CURLConnection, CancelAfterTheLastProgressReport_NextTransferRuns)
{
    // The transfer is over (no progress report comes any more) but its end
    // is not reported yet: a cancel made now is accepted, has nothing left
    // to stop, and must not end the owner's next transfer, whether the owner
    // starts it later or right from the end's report.
    class LateCancel : public CURLConnection
    {
    public:
        ~LateCancel() override { stopWorker(); }
        using CURLConnection::isCancelPending;
        std::atomic<int> cancelsAccepted{0};
        std::atomic<bool> cancelNextEnd{true};

    protected:
        void onFinished(int result) override
        {
            if (cancelNextEnd.exchange(false) && cancel()) {
                ++cancelsAccepted;
            }
            CURLConnection::onFinished(result);
        }
    };
    struct Row
    {
        const char* name;
        bool nextFromTheEndReport;
    };
    const Row rows[] = {{"the next transfer started afterwards", false},
                        {"the next transfer started from the end's report", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LocalHTTPServer server([](const TestHTTPRequest&) { return TestHTTPReply{200, "reply", 0}; });
        RecordingListener listener;
        LateCancel connection;
        connection.addListener(&listener);
        // Told on the worker, before anyone else can start a transfer.
        std::atomic<int> pendingAtTheEnd{-1};
        std::atomic<bool> startedFromTheEnd{false};
        listener.onFinish = [&](Networking::CURLConnection*, int) {
            if (pendingAtTheEnd.load() != -1)
                return;
            pendingAtTheEnd = connection.isCancelPending() ? 1 : 0;
            if (row.nextFromTheEndReport) {
                prepareGet(connection, server.url("/second"));
                startedFromTheEnd = connection.start();
            }
        };
        prepareGet(connection, server.url("/first"));
        ASSERT_TRUE(connection.start());
        // A second transfer begun from the end's report may have ended too
        // by the time this thread looks: only the first end is asked for.
        const std::vector<int> firstEnd = listener.waitForFinished(1);
        ASSERT_FALSE(firstEnd.empty());
        EXPECT_EQ(firstEnd.front(), 0);
        EXPECT_EQ(connection.cancelsAccepted, 1);
        EXPECT_EQ(pendingAtTheEnd, 0) << "the ended transfer's cancel is still waiting";

        if (row.nextFromTheEndReport) {
            EXPECT_TRUE(startedFromTheEnd);
        } else {
            EXPECT_FALSE(connection.isBusy());
            prepareGet(connection, server.url("/second"));
            ASSERT_TRUE(connection.start());
        }
        EXPECT_EQ(listener.waitForFinished(2), (std::vector<int>{0, 0}));
        EXPECT_EQ(server.requests().size(), 2u);
        EXPECT_EQ(connection.getResponse(), "reply");
    }
}
