/*
 * Runs a real transfer from a local server and checks that its progress and end arrive as toolkit
 * events on the thread that processes the queue. The connection reports to the pipe, which queues
 * events for the target, and to a plain listener that lets the test wait for the end. Only then
 * does the test drain the queue and compare what the target recorded with what the listener heard.
 * A second test checks that cloning an event keeps its fields.
 */
#include "networking/wx/wxCURLConnectionEventPipe.h"

#include "networking/wx/wxCURLConnectionEvent.h"
#include "networking/CURLConnection.h"

#include "../LocalHTTPServer.h"
#include "../RecordingListener.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Networking;

namespace
{

// A console application object is all the toolkit's event queue needs: no
// window and no display.
class ConsoleAppFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The application object is set before `wxEntryStart`, which then uses it instead of
        // creating one; `wxEntryCleanup` deletes it.
        wxApp::SetInstance(new wxAppConsole);
        static char name[] = "networkwx_tests";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        ASSERT_TRUE(wxEntryStart(argc, argv));
    }
    static void TearDownTestSuite() { wxEntryCleanup(); }
};

// Records the events it handles and the thread that handled them.
struct RecordingTarget : wxEvtHandler
{
    struct Seen
    {
        wxEventType type;
        CURLConnection* connection;
        std::int64_t downloadTotal;
        std::int64_t downloadDone;
        int result;
        std::thread::id thread;
    };
    std::vector<Seen> seen;

    RecordingTarget()
    {
        // The values are copied out because the queued event is destroyed once it has been
        // handled.
        auto record = [this](wxCURLConnectionEvent& event) {
            seen.push_back({event.GetEventType(), event.getConnection(), event.getDownloadTotal(),
                            event.getDownloadDone(), event.getResult(), std::this_thread::get_id()});
        };
        Bind(wxEVT_CURL_CONNECTION_PROGRESS, record);
        Bind(wxEVT_CURL_CONNECTION_FINISHED, record);
    }
};

TEST_F(ConsoleAppFixture, Transfer_ReachesTargetOnItsThreadWithFinishedLast)
{
    const std::string body(200000, 'b');
    // The handler holds `body` by reference, so `body` is declared before the server and outlives
    // it.
    LocalHTTPServer server([&](const TestHTTPRequest&) { return TestHTTPReply{200, body, 0}; });
    RecordingTarget target;
    // Told after the pipe, so once it has heard the end every event is queued.
    RecordingListener waiter;
    CURLConnection connection;
    auto pipe = std::make_shared<wxCURLConnectionEventPipe>(&connection, &target);
    connection.addListener(&waiter);
    curl_easy_setopt(connection.getHandle(), CURLOPT_URL, server.url("/picture").c_str());

    ASSERT_TRUE(connection.start());
    ASSERT_EQ(waiter.waitForFinished(), std::vector<int>{0});
    EXPECT_TRUE(target.seen.empty()) << "nothing runs on this thread before its event loop does";
    // The toolkit hands out one queued event per call, as its idle loop does.
    for (int i = 0; i < 100000 && wxTheApp->HasPendingEvents(); ++i) {
        wxTheApp->ProcessPendingEvents();
    }

    // With at least two events, `back()` and the index `size() - 2` below are both valid.
    ASSERT_GE(target.seen.size(), 2u);
    const auto& last = target.seen.back();
    EXPECT_EQ(last.type, wxEVT_CURL_CONNECTION_FINISHED);
    EXPECT_EQ(last.result, 0);
    EXPECT_EQ(last.connection, &connection);
    for (std::size_t i = 0; i + 1 < target.seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(target.seen[i].type, wxEVT_CURL_CONNECTION_PROGRESS);
        EXPECT_EQ(target.seen[i].connection, &connection);
    }
    for (const auto& s : target.seen) {
        EXPECT_EQ(s.thread, std::this_thread::get_id());
    }
    EXPECT_EQ(waiter.progressHeard().size(), target.seen.size() - 1) << "one event per report";
    // The event just before the end is the last progress report, which must already show all
    // 200000 bytes.
    EXPECT_EQ(target.seen[target.seen.size() - 2].downloadDone, static_cast<std::int64_t>(body.size()));
    // The pipe goes first, while the connection is idle, as a window's does.
    pipe.reset();
}

TEST_F(ConsoleAppFixture, Event_CloneCopiesEveryField)
{
    // An arbitrary non-null address; the test only compares it and never dereferences it.
    CURLConnection* fakeConnection = reinterpret_cast<CURLConnection*>(0x1000);
    // The five numbers all differ, so a clone that swaps two fields fails as surely as one that
    // drops a field.
    const wxCURLConnectionEvent event(wxEVT_CURL_CONNECTION_PROGRESS, 0, fakeConnection, 1, 2, 3, 4, 5);
    std::unique_ptr<wxEvent> copy(event.Clone());
    auto* typed = dynamic_cast<wxCURLConnectionEvent*>(copy.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->GetEventType(), wxEVT_CURL_CONNECTION_PROGRESS);
    EXPECT_EQ(typed->getConnection(), fakeConnection);
    EXPECT_EQ(typed->getDownloadTotal(), 1);
    EXPECT_EQ(typed->getDownloadDone(), 2);
    EXPECT_EQ(typed->getUploadTotal(), 3);
    EXPECT_EQ(typed->getUploadDone(), 4);
    EXPECT_EQ(typed->getResult(), 5);
}

} // namespace
