#pragma once
// HTTP requests for the platform layer. A request runs without blocking
// anyone: PumpHttpConnections, called by the host before each frame, moves
// every transfer on and delivers its events on the calling thread, so the
// downloads' state changes only between frames on the main thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct HttpRequest
{
    std::string url;
    // POST with the body, else GET (the body is then ignored).
    bool post = false;
    std::vector<uint8_t> body;
    // Header fields in sending order; a field with a line break is refused
    // (logged) rather than letting it start a header of its own.
    std::vector<std::pair<std::string, std::string>> headers;
    // Sent only when the server asks for them (basic or digest) with a 401.
    bool hasCredentials = false;
    std::string user;
    std::string password;
};

class HttpConnection
{
public:
    virtual ~HttpConnection() {}
    // No event of this connection arrives afterwards; it lets go of its
    // delegate at the next pump.
    virtual void Cancel() = 0;
};

class HttpConnectionDelegate
{
public:
    virtual ~HttpConnectionDelegate() {}
    // Once, before the first data (or the end). The expected length is -1
    // when the server did not announce one.
    virtual void DidReceiveResponse(HttpConnection& connection, int status, int64_t expectedLength) = 0;
    virtual void DidReceiveData(HttpConnection& connection, const uint8_t* bytes, size_t size) = 0;
    // The body of any status, errors included, ends with this.
    virtual void DidFinishLoading(HttpConnection& connection) = 0;
    // The transfer could not be made: refused, unreachable, an untrusted
    // certificate, a broken connection.
    virtual void DidFailWithError(HttpConnection& connection, const std::string& description) = 0;
};

// Starts the request. The connection holds the delegate until it has
// finished, failed or been cancelled; events begin at the next pump.
void StartHttpConnection(const HttpRequest& request, std::shared_ptr<HttpConnectionDelegate> delegate);
// Moves every transfer as far as it goes without waiting and delivers the
// events that result.
void PumpHttpConnections();
// Waits at most that long for a transfer to have something to do; for
// programs that have no frame to wait for (tools, tests).
void WaitForHttpActivity(int milliseconds);
// Connections started and not yet ended or cancelled.
int GetHttpConnectionCount();
// Drops every connection without further events and frees the transfer layer.
void ShutdownHttpConnections();
