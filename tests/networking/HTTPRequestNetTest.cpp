/*
 * Posts multipart forms to a server on the loopback address and checks the request received, the
 * reply, redirects and the error texts. A transfer goes in one order: addFormField, post, then
 * waitForFinished on the listener, since post returns while the transfer is still running; status
 * and response are read after that. The server and the listener are declared before the request,
 * so they are destroyed after it.
 */
#include "networking/HTTPRequest.h"

#include "networking/NetworkingText.h"

#include "LocalHTTPServer.h"
#include "RecordingListener.h"

#include <gtest/gtest.h>

#include <future>

#include <chrono>
#include <string>

using Networking::HTTPRequest;

namespace
{

TEST(HTTPRequest, Post_RefusedWithoutForm)
{
    HTTPRequest request;
    EXPECT_FALSE(request.post("http://127.0.0.1:9/"));
    EXPECT_FALSE(request.isBusy());
}

TEST(HTTPRequest, Post_SendsFilePartAndReadsReply)
{
    // The server answers only once the busy request has been checked, so the
    // transfer cannot end before (a loaded machine would otherwise let it).
    std::promise<void> checked;
    // A shared_future because the handler is stored in a std::function, which needs a copyable
    // callable, and a plain future can only be moved.
    std::shared_future<void> mayAnswer = checked.get_future().share();
    LocalHTTPServer server([mayAnswer](const TestHTTPRequest&) {
        // Bounded, because an ASSERT that fails before set_value leaves the test while this
        // handler may be waiting, and the server's destructor joins its thread before the promise
        // is destroyed.
        mayAnswer.wait_for(std::chrono::seconds(30));
        return TestHTTPReply{200, "thanks", 0};
    });
    RecordingListener listener;
    HTTPRequest request;
    request.addListener(&listener);
    // Bytes outside plain text, passed with their size, must reach the server unchanged.
    const std::string bytes = "\x01\x02 picture bytes \xff";

    ASSERT_TRUE(request.addFormField("files", "a.png", bytes.data(), bytes.size(), "image/png"));
    ASSERT_TRUE(request.post(server.url("/form")));
    EXPECT_FALSE(request.addFormField("more", "b.png", bytes.data(), bytes.size(), "")) << "busy";
    checked.set_value();
    EXPECT_EQ(listener.waitForFinished(), std::vector<int>{0});
    EXPECT_EQ(request.getResponse(), "thanks");
    EXPECT_EQ(request.getURL(), server.url("/form"));
    ASSERT_EQ(server.requests().size(), 1u);
    const TestHTTPRequest seen = server.requests()[0];
    EXPECT_EQ(seen.method, "POST");
    EXPECT_NE(seen.body.find("Content-Disposition: form-data; name=\"files\"; filename=\"a.png\"\r\n"
                             "Content-Type: image/png\r\n\r\n" +
                             bytes + "\r\n"),
              std::string::npos);
}

TEST(HTTPRequest, RedirectedPost_StaysAPostWithItsBody)
{
    LocalHTTPServer server([](const TestHTTPRequest& r) {
        // Checked first, as std::stoi throws on "final". The other paths carry the status to send:
        // "/301" answers 301 with a Location.
        if (r.path == "/final") {
            return TestHTTPReply{200, "stored", 0};
        }
        TestHTTPReply reply{std::stoi(r.path.substr(1)), "", 0};
        reply.location = "/final";
        return reply;
    });
    RecordingListener listener;
    HTTPRequest request;
    request.addListener(&listener);
    const std::string bytes = "the photograph";
    // The listener keeps the results of earlier rounds, so each round waits for one end more and
    // looks at the last.
    std::size_t ended = 0;
    for (const int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        const std::size_t before = server.requests().size();
        ASSERT_TRUE(request.addFormField("files", "a.jpg", bytes.data(), bytes.size(), "image/jpeg"));
        ASSERT_TRUE(request.post(server.url("/" + std::to_string(status))));
        EXPECT_EQ(listener.waitForFinished(++ended).back(), 0);
        EXPECT_EQ(request.getHTTPStatus(), 200);
        EXPECT_EQ(request.getResponse(), "stored");
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), before + 2);
        const TestHTTPRequest& final = requests.back();
        EXPECT_EQ(final.path, "/final");
        // Clients commonly turn a POST into a GET after 301, 302 or 303; here the method and the
        // body must survive all five statuses.
        EXPECT_EQ(final.method, "POST");
        EXPECT_NE(final.body.find("filename=\"a.jpg\"\r\nContent-Type: image/jpeg\r\n\r\n" + bytes + "\r\n"),
                  std::string::npos);
    }
}

TEST(HTTPRequest, RedirectLoop_EndsWithTooManyRedirects)
{
    // A loop that lets go after 50 hops, so an unbounded client ends too.
    LocalHTTPServer server([](const TestHTTPRequest& r) {
        const int hop = std::stoi(r.path.substr(1));
        if (hop >= 50) {
            return TestHTTPReply{200, "escaped", 0};
        }
        TestHTTPReply reply{302, "", 0};
        reply.location = "/" + std::to_string(hop + 1);
        return reply;
    });
    RecordingListener listener;
    HTTPRequest request;
    request.addListener(&listener);
    const std::string bytes = "x";
    ASSERT_TRUE(request.addFormField("files", "x", bytes.data(), bytes.size(), ""));

    const auto begin = std::chrono::steady_clock::now();
    ASSERT_TRUE(request.post(server.url("/0")));
    EXPECT_EQ(listener.waitForFinished(), std::vector<int>{47});
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(30));
    // The first post plus each redirect followed: /0 up to the hop numbered kMaxRedirects, whose
    // own redirect is refused. This needs kMaxRedirects below 50, as hop 50 answers 200.
    EXPECT_EQ(server.requests().size(), 1u + HTTPRequest::kMaxRedirects);
    EXPECT_EQ(request.getErrorString(), "Number of redirects hit maximum amount");
}

std::string upperCaseTranslation(const char* text)
{
    std::string out = text;
    for (char& c : out) {
        // std::toupper is undefined for most negative values, which a plain char can hold, hence
        // the cast to unsigned char.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

TEST(HTTPRequest, ErrorStatus_ExplainedInWords)
{
    LocalHTTPServer server([](const TestHTTPRequest& r) {
        return TestHTTPReply{std::stoi(r.path.substr(1)), "page", 0};
    });
    struct Row
    {
        int status;
        const char* text;
    };
    // The first four statuses have words of their own; 408 and 503 get the generic text with just
    // the number.
    const Row rows[] = {
        {400, "Server returned 400 Error: Bad Request."},
        {401, "Server returned 401 Error: Unauthorised."},
        {404, "Server returned 404 Error: Resource Not Found."},
        {500, "Server returned 500 Error: Internal Server Error."},
        {408, "Server returned 408."},
        {503, "Server returned 503."},
    };
    RecordingListener listener;
    HTTPRequest request;
    request.addListener(&listener);
    const std::string bytes = "x";
    std::size_t ended = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.status);
        ASSERT_TRUE(request.addFormField("files", "x", bytes.data(), bytes.size(), ""));
        ASSERT_TRUE(request.post(server.url("/" + std::to_string(row.status))));
        EXPECT_EQ(listener.waitForFinished(++ended).back(), 22);
        EXPECT_EQ(request.getHTTPStatus(), row.status);
        EXPECT_EQ(request.getErrorString(), row.text);
    }
    // The generic text is looked up before the number is appended.
    Networking::setTranslateFunction(&upperCaseTranslation);
    EXPECT_EQ(request.getErrorString(), "SERVER RETURNED 503.");
    // The function stays set beyond this request, so it is put back for later tests; the check
    // above is an EXPECT, so this line is reached even when it fails.
    Networking::setTranslateFunction(nullptr);
}

} // namespace
