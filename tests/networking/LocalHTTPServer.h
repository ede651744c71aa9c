#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for the transfer tests: one thread,
// one connection at a time, every reply closes its connection. Tests give it
// a function from request to reply and read back what it received.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

struct TestHTTPRequest
{
    std::string method;
    std::string path;
    std::string headers; // the header lines as received, lower-cased names kept as sent
    std::string body;

    /// The value of a header (name compared without case), empty when absent.
    std::string header(const std::string& name) const
    {
        std::string lowerHeaders = headers;
        std::transform(lowerHeaders.begin(), lowerHeaders.end(), lowerHeaders.begin(), ::tolower);
        std::string key = "\r\n" + name + ":";
        std::transform(key.begin(), key.end(), key.begin(), ::tolower);
        const std::size_t at = lowerHeaders.find(key);
        if (at == std::string::npos) {
            return {};
        }
        std::size_t begin = at + key.size();
        const std::size_t end = headers.find("\r\n", begin);
        while (begin < end && headers[begin] == ' ') {
            ++begin;
        }
        return headers.substr(begin, end - begin);
    }
};

struct TestHTTPReply
{
    TestHTTPReply(int statusIn = 200, std::string bodyIn = {}, int stallMsIn = 0)
        : status(statusIn), body(std::move(bodyIn)), stallMs(stallMsIn)
    {}

    int status = 200;
    std::string body;
    /// Milliseconds to wait before answering (cut short when the server stops).
    int stallMs = 0;
    /// Sent as the reply's Location header unless empty (a redirect).
    std::string location;
    /// Sent as the reply's Content-Type header unless empty.
    std::string contentType;
    /// When above 0 the body goes out this many bytes a second, after the
    /// headers, until the client hangs up or the server stops.
    int trickleBytesPerSecond = 0;
    /// Sends no Content-Length: the body ends where the server closes the
    /// connection, as a server that streams its page does.
    bool lengthUnannounced = false;
};

class LocalHTTPServer
{
public:
    using Handler = std::function<TestHTTPReply(const TestHTTPRequest&)>;

    explicit LocalHTTPServer(Handler handlerIn) : handler(std::move(handlerIn))
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 8) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("test server: cannot listen on 127.0.0.1");
        }
        port = ntohs(address.sin_port);
        thread = std::thread([this] { run(); });
    }

    ~LocalHTTPServer()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        thread.join();
        ::close(listener);
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    std::vector<TestHTTPRequest> requests() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return received;
    }

    /// Whether recorded requests keep their bodies (they do unless told):
    /// many large requests would otherwise fill the memory.
    void keepBodies(bool keep)
    {
        std::lock_guard<std::mutex> lock(mutex);
        bodiesKept = keep;
    }

    /// Connections accepted so far, whether or not a whole request followed:
    /// a peer that must get nothing (not even a key in a first header line)
    /// shows 0 here.
    std::size_t connectionsAccepted() const { return accepted.load(); }

    /// Waits (at most ten seconds) until `count` whole requests arrived;
    /// true when they did.
    bool waitForRequests(std::size_t count) const
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (requests().size() < count) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

private:
    bool isStopping() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return stopping;
    }

    void run()
    {
        while (!isStopping()) {
            pollfd waitFor{listener, POLLIN, 0};
            if (::poll(&waitFor, 1, 20) <= 0) {
                continue;
            }
            const int client = ::accept(listener, nullptr, nullptr);
            if (client >= 0) {
                ++accepted;
                serve(client);
                ::close(client);
            }
        }
    }

    // Reads until the buffer holds `wanted` bytes; false when the peer left or
    // the server stops.
    bool readUntil(int client, std::string& buffer, const std::function<bool()>& complete)
    {
        char chunk[65536];
        while (!complete()) {
            if (isStopping()) {
                return false;
            }
            pollfd waitFor{client, POLLIN, 0};
            if (::poll(&waitFor, 1, 20) <= 0) {
                continue;
            }
            const ssize_t got = ::recv(client, chunk, sizeof chunk, 0);
            if (got <= 0) {
                return false;
            }
            buffer.append(chunk, static_cast<std::size_t>(got));
        }
        return true;
    }

    void serve(int client)
    {
        std::string buffer;
        if (!readUntil(client, buffer, [&] { return buffer.find("\r\n\r\n") != std::string::npos; })) {
            return;
        }
        TestHTTPRequest request;
        const std::size_t headerEnd = buffer.find("\r\n\r\n");
        const std::string head = buffer.substr(0, headerEnd);
        const std::size_t firstLineEnd = head.find("\r\n");
        const std::string firstLine = head.substr(0, firstLineEnd);
        request.method = firstLine.substr(0, firstLine.find(' '));
        const std::size_t pathBegin = firstLine.find(' ') + 1;
        request.path = firstLine.substr(pathBegin, firstLine.find(' ', pathBegin) - pathBegin);
        request.headers = head.substr(firstLineEnd == std::string::npos ? head.size() : firstLineEnd) + "\r\n";
        const std::string lengthText = request.header("Content-Length");
        const std::size_t length = lengthText.empty() ? 0 : std::stoul(lengthText);
        if (request.header("Expect") == "100-continue") {
            const std::string goOn = "HTTP/1.1 100 Continue\r\n\r\n";
            ::send(client, goOn.data(), goOn.size(), MSG_NOSIGNAL);
        }
        const std::size_t bodyBegin = headerEnd + 4;
        if (!readUntil(client, buffer, [&] { return buffer.size() >= bodyBegin + length; })) {
            return;
        }
        request.body = buffer.substr(bodyBegin, length);
        {
            std::lock_guard<std::mutex> lock(mutex);
            received.push_back(request);
            if (!bodiesKept) {
                received.back().body.clear();
            }
        }
        const TestHTTPReply reply = handler(request);
        // Stalls end early when the server stops or the client hangs up, so a
        // client that gave up does not hold up the next test's requests.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(reply.stallMs);
        while (std::chrono::steady_clock::now() < until) {
            if (isStopping()) {
                return;
            }
            pollfd waitFor{client, POLLIN, 0};
            if (::poll(&waitFor, 1, 10) > 0) {
                char probe;
                if (::recv(client, &probe, 1, MSG_PEEK) <= 0) {
                    return;
                }
            }
        }
        std::string replyHead = "HTTP/1.1 " + std::to_string(reply.status) + " Status\r\n";
        if (!reply.lengthUnannounced) {
            replyHead += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        }
        replyHead += "Connection: close\r\n";
        if (!reply.location.empty()) {
            replyHead += "Location: " + reply.location + "\r\n";
        }
        if (!reply.contentType.empty()) {
            replyHead += "Content-Type: " + reply.contentType + "\r\n";
        }
        replyHead += "\r\n";
        if (reply.trickleBytesPerSecond <= 0) {
            const std::string text = replyHead + reply.body;
            ::send(client, text.data(), text.size(), MSG_NOSIGNAL);
            return;
        }
        ::send(client, replyHead.data(), replyHead.size(), MSG_NOSIGNAL);
        const auto step = std::chrono::microseconds(1000000 / reply.trickleBytesPerSecond);
        auto next = std::chrono::steady_clock::now();
        for (const char byte : reply.body) {
            while (std::chrono::steady_clock::now() < next) {
                if (isStopping()) {
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (::send(client, &byte, 1, MSG_NOSIGNAL) != 1) {
                return; // the client hung up
            }
            next += step;
        }
    }

    Handler handler;
    int listener = -1;
    int port = 0;
    mutable std::mutex mutex;
    bool stopping = false;
    bool bodiesKept = true;
    std::vector<TestHTTPRequest> received;
    std::atomic<std::size_t> accepted{0};
    std::thread thread;
};
