#pragma once
// A scripted HTTP server on 127.0.0.1 at a port the system picks: each
// request is answered by the test's handler, and every request is kept for
// the test to inspect. One connection at a time, each closed after its
// response. Plain sockets and one thread.
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct HttpTestRequest
{
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    bool HasHeader(const std::string& name) const
    {
        for (const auto& h : headers)
            if (strcasecmp(h.first.c_str(), name.c_str()) == 0)
                return true;
        return false;
    }
    std::string Header(const std::string& name) const
    {
        for (const auto& h : headers)
            if (strcasecmp(h.first.c_str(), name.c_str()) == 0)
                return h.second;
        return std::string();
    }
};

struct HttpTestResponse
{
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Without a length the body runs to the connection's end.
    bool sendLength = true;
    // Sends only this many body bytes, then waits for Resume() (or the
    // server's end) before the rest; -1 sends everything at once.
    int holdAfter = -1;
    // Sends only this many body bytes (the whole length still announced),
    // then closes the connection: with a reset when resetAtCut. -1: no cut.
    int cutAfter = -1;
    bool resetAtCut = false;
    // A slow server: the body in pieces of this many bytes, one every
    // pieceInterval seconds; 0 sends it as fast as the client takes it.
    size_t pieceSize = 0;
    double pieceInterval = 0.0;
    // After the body, this byte without end (a server that keeps sending
    // what is not the movie), in pieces as the body (16 KB when pieceSize is
    // 0), until the client goes or the server ends; -1: nothing more.
    int endlessByte = -1;
};

// Binds 127.0.0.1 at the given port, or at one the system picks when it is
// 0; the port bound is written back. -1 on failure.
inline int BindLoopbackSocket(int& port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int reuse = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

// A loopback port nothing listens on (bound, then closed).
inline int ClosedLoopbackPort()
{
    int port = 0;
    int fd = BindLoopbackSocket(port);
    if (fd >= 0)
        close(fd);
    return port;
}

class LoopbackHttpServer
{
public:
    typedef std::function<HttpTestResponse(const HttpTestRequest&)> Handler;

    // At a port the system picks, or at a fixed one (a client whose address
    // is built in); Port() is 0 when that port could not be bound.
    explicit LoopbackHttpServer(Handler handler, int port = 0)
        : m_Handler(std::move(handler)), m_Port(port)
    {
        m_Listen = BindLoopbackSocket(m_Port);
        if (m_Listen < 0)
            m_Port = 0;
        if (m_Listen >= 0 && listen(m_Listen, 16) == 0)
            m_Thread = std::thread([this] { Serve(); });
    }
    ~LoopbackHttpServer()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Stopping = true;
        }
        m_Wake.notify_all();
        if (m_Thread.joinable())
            m_Thread.join();
        if (m_Listen >= 0)
            close(m_Listen);
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int Port() const { return m_Port; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_Port) + path; }
    std::vector<HttpTestRequest> Requests() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Requests;
    }
    // Lets a held response send the rest of its body.
    void Resume()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Resumed = true;
        }
        m_Wake.notify_all();
    }
    // Whether a response is waiting for Resume().
    bool IsHolding() const { return m_Holding.load(); }

private:
    bool Stopping()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Stopping;
    }

    void Serve()
    {
        while (!Stopping())
        {
            pollfd p = {m_Listen, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            int client = accept4(m_Listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            HttpTestRequest request;
            if (ReadRequest(client, request))
            {
                {
                    std::lock_guard<std::mutex> lock(m_Mutex);
                    m_Requests.push_back(request);
                }
                Respond(client, m_Handler(request));
            }
            close(client);
        }
    }

    // Bytes within 5 s, else false (a client that went away).
    bool Receive(int fd, std::string& into)
    {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0)
            return false;
        char buffer[4096];
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        into.append(buffer, size_t(n));
        return true;
    }

    bool ReadRequest(int fd, HttpTestRequest& request)
    {
        std::string raw;
        size_t headEnd;
        while ((headEnd = raw.find("\r\n\r\n")) == std::string::npos)
            if (!Receive(fd, raw))
                return false;
        size_t lineEnd = raw.find("\r\n");
        const std::string first = raw.substr(0, lineEnd);
        const size_t s1 = first.find(' ');
        const size_t s2 = first.find(' ', s1 + 1);
        if (s1 == std::string::npos || s2 == std::string::npos)
            return false;
        request.method = first.substr(0, s1);
        request.target = first.substr(s1 + 1, s2 - s1 - 1);
        size_t at = lineEnd + 2;
        while (at < headEnd)
        {
            const size_t end = raw.find("\r\n", at);
            const std::string line = raw.substr(at, end - at);
            const size_t colon = line.find(':');
            if (colon != std::string::npos)
            {
                size_t v = colon + 1;
                while (v < line.size() && line[v] == ' ')
                    ++v;
                request.headers.emplace_back(line.substr(0, colon), line.substr(v));
            }
            at = end + 2;
        }
        request.body = raw.substr(headEnd + 4);
        const size_t length = request.HasHeader("Content-Length") ? std::stoul(request.Header("Content-Length")) : 0;
        while (request.body.size() < length)
            if (!Receive(fd, request.body))
                return false;
        return true;
    }

    static bool SendAll(int fd, const char* bytes, size_t size)
    {
        while (size > 0)
        {
            ssize_t n = send(fd, bytes, size, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            bytes += n;
            size -= size_t(n);
        }
        return true;
    }

    void Respond(int fd, const HttpTestResponse& response)
    {
        std::string head = "HTTP/1.1 " + std::to_string(response.status) + " Status\r\nConnection: close\r\n";
        for (const auto& h : response.headers)
            head += h.first + ": " + h.second + "\r\n";
        if (response.sendLength)
            head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
        head += "\r\n";
        if (!SendAll(fd, head.data(), head.size()))
            return;
        if (response.cutAfter >= 0 && size_t(response.cutAfter) < response.body.size())
        {
            SendBody(fd, response, 0, size_t(response.cutAfter));
            if (response.resetAtCut)
            {
                linger reset = {1, 0};
                setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            }
            return;
        }
        size_t first = response.body.size();
        if (response.holdAfter >= 0 && size_t(response.holdAfter) < first)
            first = size_t(response.holdAfter);
        if (!SendBody(fd, response, 0, first))
            return;
        if (first == response.body.size() && response.endlessByte >= 0)
        {
            SendEndless(fd, response);
            return;
        }
        if (first < response.body.size())
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_Holding = true;
            m_Wake.wait(lock, [this] { return m_Resumed || m_Stopping; });
            m_Holding = false;
            m_Resumed = false;
            if (m_Stopping)
                return;
            lock.unlock();
            SendBody(fd, response, first, response.body.size());
        }
    }

    // Never blocks in a send: a client that stops reading must not keep the
    // server from ending.
    void SendEndless(int fd, const HttpTestResponse& response)
    {
        const std::string piece(response.pieceSize != 0 ? response.pieceSize : 16384, char(response.endlessByte));
        for (;;)
        {
            {
                std::unique_lock<std::mutex> lock(m_Mutex);
                if (m_Wake.wait_for(lock, std::chrono::duration<double>(response.pieceInterval), [this] { return m_Stopping; }))
                    return;
            }
            size_t sent = 0;
            while (sent < piece.size())
            {
                pollfd p = {fd, POLLOUT, 0};
                if (poll(&p, 1, 20) < 0 || Stopping())
                    return;
                if ((p.revents & (POLLERR | POLLHUP)) != 0)
                    return;
                if ((p.revents & POLLOUT) == 0)
                    continue;
                const ssize_t n = send(fd, piece.data() + sent, piece.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                    return;
                if (n > 0)
                    sent += size_t(n);
            }
        }
    }

    bool SendBody(int fd, const HttpTestResponse& response, size_t from, size_t to)
    {
        if (response.pieceSize == 0)
            return SendAll(fd, response.body.data() + from, to - from);
        for (size_t at = from; at < to; at += response.pieceSize)
        {
            if (at > from)
            {
                std::unique_lock<std::mutex> lock(m_Mutex);
                if (m_Wake.wait_for(lock, std::chrono::duration<double>(response.pieceInterval), [this] { return m_Stopping; }))
                    return false;
            }
            if (!SendAll(fd, response.body.data() + at, std::min(response.pieceSize, to - at)))
                return false;
        }
        return true;
    }

    Handler m_Handler;
    int m_Listen = -1;
    int m_Port = 0;
    std::thread m_Thread;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Wake;
    bool m_Stopping = false;
    bool m_Resumed = false;
    std::atomic<bool> m_Holding{false};
    std::vector<HttpTestRequest> m_Requests;
};
