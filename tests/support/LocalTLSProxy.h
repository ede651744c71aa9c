/*
 * The constructor binds the listening socket and starts a thread in `run`, which accepts a client
 * and hands it to `serve` for the handshake and the backend connection; `pump` then copies bytes
 * both ways until one side ends. The next client is accepted once `serve` has returned. The
 * destructor sets `stopping`, which both loops test, and their polls time out after 20 ms so that
 * an idle proxy comes round to it. `completed` is atomic because the test's thread may read it
 * while the proxy's thread counts.
 */
#pragma once

// TLS in front of a plain local test server: accepts TLS connections on
// 127.0.0.1 with a given certificate, one at a time, and passes the
// decrypted bytes to the server's port and its answers back. Tests point a
// client at `url(...)` with the name the certificate was made for.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

class LocalTLSProxy
{
public:
    LocalTLSProxy(const std::string& certificateFile, const std::string& keyFile, int backendPort)
        : backendPort(backendPort)
    {
        // A client that hangs up during a TLS write must not end the test
        // program (OpenSSL writes to the socket without MSG_NOSIGNAL).
        ::signal(SIGPIPE, SIG_IGN);
        context = SSL_CTX_new(TLS_server_method());
        if (!context || SSL_CTX_use_certificate_chain_file(context, certificateFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
            throw std::runtime_error("test TLS proxy: cannot load the certificate");
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // `address` still holds port 0 at the bind, so the system picks a free port, and
        // `getsockname` writes the chosen one back into `address`. Test programs that run side by
        // side therefore do not compete for a fixed number.
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 8) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("test TLS proxy: cannot listen on 127.0.0.1");
        port = ntohs(address.sin_port);
        // Started last, because `run` uses `listener` and `context` at once.
        thread = std::thread([this] { run(); });
    }

    ~LocalTLSProxy()
    {
        // The order matters: the thread has to be told to stop and be joined before the socket and
        // the context it uses are released.
        stopping = true;
        thread.join();
        ::close(listener);
        SSL_CTX_free(context);
    }

    int getPort() const { return port; }
    /// "https://<host>:<port>"; `host` must resolve to 127.0.0.1.
    std::string address(const std::string& host) const { return "https://" + host + ":" + std::to_string(port); }
    /// TLS handshakes that completed.
    int handshakes() const { return completed.load(); }

private:
    void run()
    {
        while (!stopping) {
            pollfd waitFor{listener, POLLIN, 0};
            if (::poll(&waitFor, 1, 20) <= 0)
                continue;
            const int client = ::accept(listener, nullptr, nullptr);
            if (client >= 0) {
                serve(client);
                ::close(client);
            }
        }
    }

    void serve(int client)
    {
        SSL* tls = SSL_new(context);
        SSL_set_fd(tls, client);
        if (SSL_accept(tls) != 1) {
            SSL_free(tls);
            // OpenSSL's error queue belongs to the thread, not to the connection. An entry left
            // here could make `SSL_get_error` misjudge a read for the next client.
            ERR_clear_error();
            return;
        }
        // Counted before the backend is tried, so a handshake counts even when the backend then
        // refuses the connection.
        ++completed;
        const int backend = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(backendPort));
        if (backend >= 0 && ::connect(backend, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            pump(tls, client, backend);
        if (backend >= 0)
            ::close(backend);
        SSL_shutdown(tls);
        SSL_free(tls);
        ERR_clear_error();
    }

    void pump(SSL* tls, int client, int backend)
    {
        char buffer[16384];
        while (!stopping) {
            // Decrypted bytes still held in `tls` do not make the socket readable, so a poll while
            // some are pending could wait for input that has already arrived.
            if (SSL_pending(tls) == 0) {
                pollfd fds[2] = {{client, POLLIN, 0}, {backend, POLLIN, 0}};
                if (::poll(fds, 2, 20) <= 0)
                    continue;
                // A hang-up or an error is treated as readable, so that `recv` reports it as 0 or
                // -1 and the connection ends instead of being polled again and again.
                if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
                    const ssize_t got = ::recv(backend, buffer, sizeof buffer, 0);
                    if (got <= 0 || SSL_write(tls, buffer, static_cast<int>(got)) <= 0)
                        return;
                }
                if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
            }
            const int got = SSL_read(tls, buffer, sizeof buffer);
            if (got <= 0) {
                // More bytes are needed before there is data to hand out, which is not the end of
                // the connection.
                if (SSL_get_error(tls, got) == SSL_ERROR_WANT_READ)
                    continue;
                return;
            }
            if (::send(backend, buffer, static_cast<std::size_t>(got), MSG_NOSIGNAL) != got)
                return;
        }
    }

    SSL_CTX* context = nullptr;
    int listener = -1;
    int port = 0;
    int backendPort;
    std::atomic<bool> stopping{false};
    std::atomic<int> completed{0};
    std::thread thread;
};
