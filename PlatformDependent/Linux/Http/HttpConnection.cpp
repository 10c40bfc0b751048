#include "PlatformDependent/Linux/Http/HttpConnection.h"
#include "Runtime/Threads/StartRefusal.h"
#include "Runtime/Utilities/LogAssert.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

#include <cerrno>

namespace
{
    class CurlConnection : public HttpConnection
    {
    public:
        ~CurlConnection() override
        {
            if (easy)
                curl_easy_cleanup(easy);
            curl_slist_free_all(headerList);
        }
        void Cancel() override { cancelled = true; }

        CURL* easy = nullptr;
        curl_slist* headerList = nullptr;
        HttpRequest request;
        std::shared_ptr<HttpConnectionDelegate> delegate;
        bool added = false;
        bool responseDelivered = false;
        bool cancelled = false;
        bool ended = false;
        char errorText[CURL_ERROR_SIZE] = {};
    };

    struct HttpState
    {
        CURLM* multi = nullptr;
        // Connections are added to the transfer layer and removed from it only
        // by the pump, never from inside an event, where curl forbids it.
        std::vector<std::unique_ptr<CurlConnection>> connections;
    };

    HttpState& State()
    {
        static HttpState state;
        return state;
    }

    void DeliverResponse(CurlConnection& c)
    {
        if (c.responseDelivered)
            return;
        c.responseDelivered = true;
        long status = 0;
        curl_off_t length = -1;
        curl_easy_getinfo(c.easy, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(c.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        c.delegate->DidReceiveResponse(c, int(status), length < 0 ? -1 : int64_t(length));
    }

    // Bytes of the final response only: curl drops the bodies of the 401s
    // and redirects it answers itself.
    size_t WriteBody(char* bytes, size_t size, size_t count, void* user)
    {
        CurlConnection& c = *static_cast<CurlConnection*>(user);
        const size_t total = size * count;
        if (c.cancelled)
            return 0;
        DeliverResponse(c);
        if (!c.cancelled && total > 0)
            c.delegate->DidReceiveData(c, reinterpret_cast<const uint8_t*>(bytes), total);
        // A short count makes curl abort the transfer.
        return c.cancelled ? 0 : total;
    }

    // curl looks a name up on a thread of its own and, refused one, gives
    // no reason ("getaddrinfo() thread failed to start"). Only then is the
    // refusal read, as any refused start is (its errno is gone: curl kept
    // none, and EAGAIN is the one a start refused for want of tasks gives):
    // the limit on processes and threads is named when the user's tasks are
    // at it; otherwise curl's own words stand.
    std::string WithWhyTheLookupHadNoThread(const std::string& error)
    {
        if (error.find("thread failed to start") == std::string::npos)
            return error;
        const StartRefusal refused = ReadStartRefusal("the name lookup's thread", EAGAIN);
        return refused.processLimit != 0 ? error + " (" + refused.Text() + ")" : error;
    }

    bool HasLineBreak(const std::string& text)
    {
        return text.find_first_of("\r\n") != std::string::npos;
    }

    bool Configure(CurlConnection& c)
    {
        const HttpRequest& r = c.request;
        CURL* e = c.easy;
        curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
        curl_easy_setopt(e, CURLOPT_PRIVATE, &c);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, c.errorText);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &c);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, 20L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        if (r.hasCredentials)
        {
            // Basic and digest together: curl waits for the server's 401 to
            // pick one, so the password is never sent unasked.
            curl_easy_setopt(e, CURLOPT_USERNAME, r.user.c_str());
            curl_easy_setopt(e, CURLOPT_PASSWORD, r.password.c_str());
            curl_easy_setopt(e, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC | CURLAUTH_DIGEST));
        }
        if (r.post)
        {
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(r.body.size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.empty() ? "" : reinterpret_cast<const char*>(r.body.data()));
        }
        for (const auto& [name, value] : r.headers)
        {
            if (name.empty() || HasLineBreak(name) || HasLineBreak(value) || name.find(':') != std::string::npos)
            {
                ErrorString("HTTP header field \"" + name + "\" is not a valid field and is not sent");
                continue;
            }
            const std::string line = value.empty() ? name + ";" : name + ": " + value;
            c.headerList = curl_slist_append(c.headerList, line.c_str());
        }
        // Large bodies would otherwise wait for a "100 Continue" some servers
        // never send.
        if (r.post)
            c.headerList = curl_slist_append(c.headerList, "Expect:");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, c.headerList);
        return true;
    }

    void Sweep(HttpState& s)
    {
        auto done = [&](const std::unique_ptr<CurlConnection>& c) {
            if (!c->cancelled && !c->ended)
                return false;
            if (c->added)
                curl_multi_remove_handle(s.multi, c->easy);
            return true;
        };
        s.connections.erase(std::remove_if(s.connections.begin(), s.connections.end(), done), s.connections.end());
    }

    void InitCurlOnce()
    {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    }
}

void StartHttpConnection(const HttpRequest& request, std::shared_ptr<HttpConnectionDelegate> delegate)
{
    InitCurlOnce();
    auto c = std::make_unique<CurlConnection>();
    c->request = request;
    c->delegate = std::move(delegate);
    c->easy = curl_easy_init();
    State().connections.push_back(std::move(c));
}

void PumpHttpConnections()
{
    HttpState& s = State();
    if (s.connections.empty())
        return;
    if (s.multi == nullptr)
        s.multi = curl_multi_init();
    // Events may start connections: indices, not iterators.
    for (size_t i = 0; i < s.connections.size(); ++i)
    {
        CurlConnection& c = *s.connections[i];
        if (c.added || c.cancelled || c.ended)
            continue;
        if (c.easy == nullptr || s.multi == nullptr || !Configure(c) || curl_multi_add_handle(s.multi, c.easy) != CURLM_OK)
        {
            c.ended = true;
            c.delegate->DidFailWithError(c, "The HTTP transfer could not be started");
            continue;
        }
        c.added = true;
    }
    if (s.multi != nullptr)
    {
        int running = 0;
        curl_multi_perform(s.multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(s.multi, &left))
        {
            if (message->msg != CURLMSG_DONE)
                continue;
            CurlConnection* c = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&c));
            const CURLcode result = message->data.result;
            if (c == nullptr || c->ended)
                continue;
            c->ended = true;
            if (c->cancelled)
                continue;
            if (result == CURLE_OK)
            {
                DeliverResponse(*c);
                if (!c->cancelled)
                    c->delegate->DidFinishLoading(*c);
            }
            else
            {
                std::string error = c->errorText[0] ? std::string(c->errorText) : std::string(curl_easy_strerror(result));
                if (result == CURLE_COULDNT_RESOLVE_HOST || result == CURLE_COULDNT_RESOLVE_PROXY)
                    error = WithWhyTheLookupHadNoThread(error);
                c->delegate->DidFailWithError(*c, error);
            }
        }
    }
    Sweep(s);
}

void WaitForHttpActivity(int milliseconds)
{
    HttpState& s = State();
    if (s.multi == nullptr || s.connections.empty())
        return;
    for (const auto& c : s.connections)
        if (!c->added)
            return;
    curl_multi_poll(s.multi, nullptr, 0, milliseconds, nullptr);
}

int GetHttpConnectionCount()
{
    int count = 0;
    for (const auto& c : State().connections)
        count += !c->cancelled && !c->ended;
    return count;
}

void ShutdownHttpConnections()
{
    HttpState& s = State();
    for (auto& c : s.connections)
        c->cancelled = true;
    Sweep(s);
    if (s.multi)
        curl_multi_cleanup(s.multi);
    s.multi = nullptr;
}
