/*
 * Tests URL downloads in two ways: as real transfers from loopback servers, pumped until they
 * finish, and as transfers whose events the test sends by hand. For the second way RecordStart
 * takes the place of the connection starter and keeps the request and its delegate, through which
 * the fixture then feeds chunks and endings. In both, the test takes a reference with Retain right
 * after construction and must give it back with Release. The number of open connections and the
 * list of started requests are shared between tests, so the Download destructor waits for the
 * first to reach zero and the fixture clears the second.
 */
#include "PlatformDependent/iPhonePlayer/PlatformWWW.h"
#include "Runtime/Threads/TimeSinceStartup.h"
#include "tests/Support/HttpPump.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/LoopbackHttpServer.h"
#include "tests/Support/LoopbackTlsServer.h"
#include "tests/Support/UnderProcessLimit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

inline namespace platform_www_tests
{
    // Keeps one reference to a download for as long as a test's scope lasts.
    struct Download
    {
        explicit Download(const std::string& url, const std::string& body = std::string(), bool post = false,
                          const std::map<std::string, std::string>& headers = {})
        {
            // Without post the body is null and the length -1. With post an empty body still
            // passes a pointer, with length 0, which is a different case for the code under test.
            www = new PlatformWWW(url.c_str(), post ? body.data() : nullptr, post ? int(body.size()) : -1, headers, false, 0);
            www->Retain();
        }
        ~Download()
        {
            if (www)
                www->Release();
            // A connection can outlive its download, so releasing isn't enough: the wait keeps it
            // from running into the next test. The tests declare the server before the download,
            // so it is destroyed later and is still up during this wait.
            PumpHttpUntil([] { return GetHttpConnectionCount() == 0; });
        }
        // Runs the HTTP events until the download is done. Tests assert the result before they
        // read the body or the error.
        bool Finish() { return PumpHttpUntil([this] { return www->IsDone(); }); }
        // Uses the size and not a terminator, so zero bytes in a body would be kept.
        std::string Body() const { return std::string(reinterpret_cast<const char*>(www->GetData()), size_t(www->GetSize())); }
        PlatformWWW* www;
    };

    HttpTestResponse Text(const std::string& body, int status = 200)
    {
        HttpTestResponse r;
        r.status = status;
        r.body = body;
        return r;
    }
}

TEST(PlatformWWW, CredentialsAreCutFromTheAuthorityOnly)
{
    struct Case
    {
        const char* url;
        bool found;
        const char* rest;
        const char* user;
        const char* password;
    };
    const Case cases[] = {
        {"http://user:pw@h/p", true, "http://h/p", "user", "pw"},
        {"http://h/p?m=a@b.com", false, "http://h/p?m=a@b.com", "", ""},
        {"http://h#x@y", false, "http://h#x@y", "", ""},
        {"http://h?x@y", false, "http://h?x@y", "", ""},
        {"https://me@h:81/x@y", true, "https://h:81/x@y", "me", ""},
        // An "@" inside the password (unescaped): the authority's last one ends it.
        {"http://u:p@ss@h/", true, "http://h/", "u", "p@ss"},
        {"u:p@h/x", true, "h/x", "u", "p"},
        {"", false, "", "", ""},
    };
    for (const Case& c : cases)
    {
        std::string rest, user, password;
        EXPECT_EQ(SplitURLCredentials(c.url, rest, user, password), c.found) << c.url;
        // The outputs are checked for rows without credentials as well: the rest must then be the
        // whole URL and both names empty.
        EXPECT_EQ(rest, c.rest) << c.url;
        EXPECT_EQ(user, c.user) << c.url;
        EXPECT_EQ(password, c.password) << c.url;
    }
}

TEST(PlatformWWW, FetchesAPlainBodyWithAGetThatSendsNoHeaders)
{
    LoopbackHttpServer server([](const HttpTestRequest&) { return Text("hello, loopback"); });
    // Post data of length 0 makes a GET, and the headers go unused.
    Download d(server.Url("/plain"), "", true, {{"X-Extra", "1"}});
    ASSERT_TRUE(d.Finish());
    EXPECT_EQ(d.Body(), "hello, loopback");
    EXPECT_EQ(d.www->GetError(), nullptr);
    EXPECT_TRUE(d.www->IsDownloadFinished());
    EXPECT_FLOAT_EQ(d.www->GetProgress(), 1.0f);
    EXPECT_EQ(d.www->GetUploadProgress(), 1.0f);
    EXPECT_EQ(d.www->GetETA(), 0.0);
    EXPECT_EQ(d.www->GetUrl(), server.Url("/plain"));
    // The server's record shows what was really sent, which the download's own state can't tell.
    const std::vector<HttpTestRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/plain");
    // The header was passed in but must not be sent, because the request became a GET.
    EXPECT_FALSE(requests[0].HasHeader("X-Extra"));
    EXPECT_FALSE(requests[0].HasHeader("Content-Length"));
}

TEST(PlatformWWW, PostsTheBodyWithItsLengthAndTheHeaders)
{
    // Echoing the body shows that it arrived: "abcde" comes back as "got abcde".
    LoopbackHttpServer server([](const HttpTestRequest& r) { return Text("got " + r.body); });
    Download d(server.Url("/form"), "abcde", true, {{"X-Token", "t1"}, {"Content-Type", "text/plain"}});
    ASSERT_TRUE(d.Finish());
    EXPECT_EQ(d.Body(), "got abcde");
    const std::vector<HttpTestRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    // The header map has no Content-Length, so the 5 comes from the length given with the body.
    EXPECT_EQ(requests[0].Header("Content-Length"), "5");
    EXPECT_EQ(requests[0].Header("X-Token"), "t1");
    EXPECT_EQ(requests[0].Header("Content-Type"), "text/plain");
    EXPECT_EQ(requests[0].body, "abcde");
}

TEST(PlatformWWW, UrlCredentialsAnswerTheServersChallengeOnly)
{
    LoopbackHttpServer server([](const HttpTestRequest& r) {
        // Any request without the right answer gets a 401 with a challenge, so the secret page can
        // only be reached by a second request.
        if (r.Header("Authorization") != "Basic dXNlcjpwdw==") // user:pw
        {
            HttpTestResponse challenge = Text("denied", 401);
            challenge.headers.emplace_back("WWW-Authenticate", "Basic realm=\"test\"");
            return challenge;
        }
        return Text("secret page");
    });
    // Put together by hand because the credentials have to stand before the host.
    const std::string url = "http://user:pw@127.0.0.1:" + std::to_string(server.Port()) + "/secret";
    Download d(url);
    // The URL reported back no longer holds the user and password.
    EXPECT_EQ(d.www->GetUrl(), server.Url("/secret"));
    ASSERT_TRUE(d.Finish());
    EXPECT_EQ(d.Body(), "secret page");
    const std::vector<HttpTestRequest> requests = server.Requests();
    // The first request goes out without credentials and gets the 401; the second answers it. One
    // request would mean they were sent unasked. The "denied" body of the first reply must not
    // appear in the result.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].HasHeader("Authorization"));
    EXPECT_EQ(requests[1].target, "/secret");
}

TEST(PlatformWWW, AnAtSignInTheQueryIsNoCredential)
{
    LoopbackHttpServer server([](const HttpTestRequest&) { return Text("ok"); });
    Download d(server.Url("/p?m=a@b.com"));
    // The URL comes back unchanged, where a split at the "@" would have left "b.com" as the host.
    EXPECT_EQ(d.www->GetUrl(), server.Url("/p?m=a@b.com"));
    ASSERT_TRUE(d.Finish());
    EXPECT_EQ(d.Body(), "ok");
    const std::vector<HttpTestRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/p?m=a@b.com");
    EXPECT_FALSE(requests[0].HasHeader("Authorization"));
}

TEST(PlatformWWW, AnErrorStatusDeliversItsBody)
{
    LoopbackHttpServer server([](const HttpTestRequest&) { return Text("no such page", 404); });
    Download d(server.Url("/missing"));
    ASSERT_TRUE(d.Finish());
    EXPECT_EQ(d.Body(), "no such page");
    // An HTTP status is an answer and not a failed transfer, so the 404 page is the body and the
    // error stays null.
    EXPECT_EQ(d.www->GetError(), nullptr);
}

TEST(PlatformWWW, AClosedPortFinishesWithAnError)
{
    Download d("http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/");
    ASSERT_TRUE(d.Finish());
    EXPECT_TRUE(d.www->IsDownloadFinished());
    // Null is ruled out first, since building a std::string from a null pointer is undefined.
    ASSERT_NE(d.www->GetError(), nullptr);
    EXPECT_NE(std::string(d.www->GetError()), "");
    EXPECT_EQ(d.www->GetSize(), 0);
}

TEST(PlatformWWW, ANameLookupRefusedItsThreadNamesTheProcessLimit)
{
    // The lookup's thread is refused; a name that never resolves keeps the
    // case from the network if it were not.
    const int result = CheckUnderAProcessLimitOfOne([] {
        Download d("http://lookup.invalid/");
        if (!d.Finish() || d.www->GetError() == nullptr)
            return 1;
        const std::string error = d.www->GetError();
        return error.find("the name lookup's thread: the limit on a user's processes and threads (RLIMIT_NPROC, ulimit -u) is 1,") !=
                       std::string::npos
                   ? 0
                   : 2;
    });
    EXPECT_EQ(result, 0);
}

TEST(PlatformWWW, AnUntrustedCertificateFailsTheDownload)
{
    // Signed by itself: nobody vouches for it.
    LoopbackTlsServer server("trusted");
    Download d(server.Url("/"));
    ASSERT_TRUE(d.Finish());
    ASSERT_NE(d.www->GetError(), nullptr);
    // Only one word is looked for, as the rest of the wording isn't the point here; the full text
    // is printed if it is missing.
    EXPECT_NE(std::string(d.www->GetError()).find("certificate"), std::string::npos) << d.www->GetError();
    EXPECT_EQ(d.www->GetSize(), 0);
    // Nothing was requested: the transfer ended in the handshake, before the request could be
    // sent.
    EXPECT_EQ(server.Requests(), 0);
}

TEST(PlatformWWW, TheLastReleaseDuringATransferLeavesTheConnectionToCancelItself)
{
    LoopbackHttpServer server([](const HttpTestRequest&) {
        HttpTestResponse r = Text(std::string(100000, 'x'));
        // The server stops early in a body of 100000 bytes, which leaves the transfer open for as
        // long as the test needs it.
        r.holdAfter = 10;
        return r;
    });
    // Made without the Download helper, because the last release has to come in the middle and the
    // connection count must be read before anything is pumped.
    PlatformWWW* www = new PlatformWWW(server.Url("/slow").c_str(), nullptr, -1, {}, false, 0);
    www->Retain();
    // Waits for both sides: the first bytes have reached the download and the server is holding
    // the rest.
    ASSERT_TRUE(PumpHttpUntil([&] { return www->GetSize() >= 10 && server.IsHolding(); }));
    EXPECT_FALSE(www->IsDone());
    www->Release();
    // Still 1 right after the release, so releasing doesn't end the connection by itself.
    EXPECT_EQ(GetHttpConnectionCount(), 1);
    // The rest of the body finds no download and ends the connection.
    server.Resume();
    EXPECT_TRUE(PumpHttpUntil([] { return GetHttpConnectionCount() == 0; }));
}

// The rest drives a download's events directly, in chunks the test chooses.
inline namespace platform_www_tests
{
    // Counts cancels and does nothing else, so a test can go on sending events after one, as a
    // real connection might.
    struct FakeConnection : HttpConnection
    {
        void Cancel() override { cancels++; }
        int cancels = 0;
    };

    // The request is a copy and the delegate a shared pointer, so both can still be used after the
    // download itself has been released.
    struct Started
    {
        HttpRequest request;
        std::shared_ptr<HttpConnectionDelegate> delegate;
    };
    std::vector<Started> gStarted;

    // Opens no connection: a download started this way hears nothing until the test sends an
    // event.
    void RecordStart(const HttpRequest& request, std::shared_ptr<HttpConnectionDelegate> delegate)
    {
        gStarted.push_back({request, delegate});
    }

    class ScriptedDownload : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            gStarted.clear();
            // Has to be in place before Start(), because the download asks for its connection at
            // once.
            SetPlatformWWWConnectionStarter(&RecordStart);
        }
        void TearDown() override
        {
            SetPlatformWWWConnectionStarter(nullptr);
            // Drops the delegates the test kept alive.
            gStarted.clear();
        }
        // The caller owns the one reference taken here and must release it. The defaults make a
        // GET.
        PlatformWWW* Start(const char* url = "http://h/x", const char* body = nullptr, int length = -1,
                           const std::map<std::string, std::string>& headers = {})
        {
            PlatformWWW* www = new PlatformWWW(url, body, length, headers, false, 0);
            www->Retain();
            return www;
        }
        // Belongs to the latest start, so at least one Start() has to come first: back() on an
        // empty vector is undefined.
        HttpConnectionDelegate& Events() { return *gStarted.back().delegate; }
        void Chunk(size_t n, char fill = 'a')
        {
            // The buffer is gone when this returns, so whatever the download keeps must have been
            // copied by then.
            std::vector<uint8_t> bytes(n, uint8_t(fill));
            Events().DidReceiveData(connection, bytes.data(), n);
        }
        FakeConnection connection;
    };
}

TEST_F(ScriptedDownload, RequestsCarryTheLengthAndHeadersOnlyWhenPosting)
{
    // Released at once, since only the recorded request is of interest.
    Start("http://h/a", "12345", 5, {{"X-A", "1"}, {"content-length", "5"}})->Release();
    const HttpRequest post = gStarted.back().request;
    EXPECT_TRUE(post.post);
    // A header set again replaces the earlier one, whatever its case.
    ASSERT_EQ(post.headers.size(), 2u);
    EXPECT_EQ(post.headers[0], std::make_pair(std::string("content-length"), std::string("5")));
    EXPECT_EQ(post.headers[1], std::make_pair(std::string("X-A"), std::string("1")));
    EXPECT_FALSE(post.hasCredentials);

    Start("http://u:p@h/a", nullptr, -1, {{"X-A", "1"}})->Release();
    const HttpRequest get = gStarted.back().request;
    EXPECT_FALSE(get.post);
    // The caller's X-A is dropped, because headers are sent only with a post.
    EXPECT_TRUE(get.headers.empty());
    EXPECT_EQ(get.url, "http://h/a");
    EXPECT_TRUE(get.hasCredentials);
    EXPECT_EQ(get.user, "u");
    EXPECT_EQ(get.password, "p");
}

TEST_F(ScriptedDownload, AnUnknownLengthGrowsTheBodyByHalfItsRoomPlusTheChunk)
{
    PlatformWWW* www = Start();
    // With nothing received there is no basis for an estimate, so the time left is infinite.
    EXPECT_TRUE(std::isinf(www->GetETA()));
    EXPECT_EQ(www->GetCapacity(), 2);
    // A length of -1 means that the server announced none.
    Events().DidReceiveResponse(connection, 200, -1);
    Chunk(10);
    EXPECT_EQ(www->GetCapacity(), 13); // 10 + 1.5 x 2
    // 10 + 3 bytes just fill the 13, so the room stays. The next 10 make 23, which no longer fit.
    Chunk(3);
    EXPECT_EQ(www->GetCapacity(), 13);
    Chunk(10);
    EXPECT_EQ(www->GetCapacity(), 29); // 10 + 1.5 x 13, truncated
    // Without an announced length there is nothing to measure against, so progress stays at 0
    // however much has arrived.
    EXPECT_EQ(www->GetProgress(), 0.0f);
    EXPECT_FALSE(www->IsDone());
    Events().DidFinishLoading(connection);
    EXPECT_TRUE(www->IsDone());
    EXPECT_EQ(www->GetSize(), 23);
    EXPECT_EQ(www->GetETA(), 0.0);
    www->Release();
}

TEST_F(ScriptedDownload, AnAnnouncedLengthIsReservedAtTheFirstChunk)
{
    PlatformWWW* www = Start();
    // Exactly what the loop sends: 1000 chunks of 1000 bytes.
    Events().DidReceiveResponse(connection, 200, 1000000);
    int reallocations = 0;
    int capacity = www->GetCapacity();
    for (int i = 0; i < 1000; ++i)
    {
        Chunk(1000, char('a' + i % 26));
        // The comparison adds 1 when the capacity changed and 0 otherwise. The first chunk takes
        // it from its small start to 1000000; the other 999 fit.
        reallocations += www->GetCapacity() != capacity;
        capacity = www->GetCapacity();
    }
    EXPECT_EQ(reallocations, 1);
    EXPECT_EQ(capacity, 1000000);
    // The last byte comes from chunk 999, and 999 % 26 is 11, so it is an 'l'. A chunk written to
    // the wrong place would show here.
    EXPECT_EQ(www->GetData()[999999], 'a' + 999 % 26);
    EXPECT_FLOAT_EQ(www->GetProgress(), 1.0f);
    www->Release();
}

TEST_F(ScriptedDownload, ABodyPastTheLargestSizeFinishesWithAnError)
{
    LogCapture log;
    PlatformWWW* www = Start();
    // With one byte held, 0x7FFFFFFF more would make 0x80000000, one past the largest signed
    // 32-bit size. The sum must not be formed in an int, where it would overflow.
    Chunk(1);
    // Refused before a byte is copied: the chunk's memory need not exist.
    const uint8_t small[4] = {};
    Events().DidReceiveData(connection, small, size_t(0x7FFFFFFF));
    EXPECT_EQ(connection.cancels, 1);
    EXPECT_TRUE(www->IsDone());
    ASSERT_NE(www->GetError(), nullptr);
    EXPECT_TRUE(log.Contains(www->GetError()));
    // The byte received earlier is kept; none of the refused chunk is added.
    EXPECT_EQ(www->GetSize(), 1);
    www->Release();
}

TEST_F(ScriptedDownload, CancelTakesEffectAtTheNextChunkAndNotAfterTheEnd)
{
    PlatformWWW* www = Start();
    Chunk(4);
    www->Cancel();
    // Cancel() only leaves a mark. The connection is passed in with each event, and the next chunk
    // is where the mark is acted on.
    EXPECT_EQ(connection.cancels, 0);
    Chunk(4);
    EXPECT_EQ(connection.cancels, 1);
    // A cancelled download doesn't count as done, so code that waits for IsDone() after Cancel()
    // would wait on.
    EXPECT_FALSE(www->IsDone());
    www->Release();

    FakeConnection second;
    www = Start();
    Events().DidFinishLoading(second);
    // The end has already been reported, so this late cancel must turn it neither into an error
    // nor back into an unfinished state.
    www->Cancel();
    EXPECT_TRUE(www->IsDone());
    EXPECT_EQ(www->GetError(), nullptr);
    www->Release();
}

TEST_F(ScriptedDownload, EventsAfterTheLastReleaseOnlyCancel)
{
    PlatformWWW* www = Start();
    std::shared_ptr<HttpConnectionDelegate> events = gStarted.back().delegate;
    Chunk(4);
    www->Release();
    // The delegate is still there though the download is gone, so the chunk has nowhere to go and
    // cancels the connection.
    Chunk(4);
    EXPECT_EQ(connection.cancels, 1);
    // The endings, too, must do without the download: touching it here would be a use after free.
    events->DidFinishLoading(connection);
    events->DidFailWithError(connection, "late");
}

inline namespace platform_www_tests
{
    // Kept outside the stream, because the stream deletes itself when released and the test still
    // needs the answer.
    bool gStreamEnded = false;
    struct EndRecordingStream : WebStreamDecompressor
    {
        // The stream has to come from new, as the service below makes it.
        void Release() override { delete this; }
        void SetThreadPriority(int) override {}
        void Start() override {}
        // Once a final call has been seen the flag stays set, even if another call follows.
        void FeedData(const UInt8*, int, bool final) override { gStreamEnded = gStreamEnded || final; }
        bool IsFinished() override { return gStreamEnded; }
        int GetExpectedSize() override { return 0; }
        void StopAndReleaseData() override {}
    };
}

TEST_F(ScriptedDownload, AFailedContainerDownloadEndsItsStream)
{
    WWWServices services = {};
    // Two bytes starting with 'V' pass for a container header, so Chunk(8, 'V') is enough to make
    // the download open a stream.
    services.parseWebStreamHeader = [](const UInt8* bytes, int size) {
        return size >= 2 && bytes[0] == 'V' ? int(WWWServices::kHeaderValid) : int(WWWServices::kHeaderNotAContainer);
    };
    services.createWebStream = [](const char*, int) -> WebStreamDecompressor* { return new EndRecordingStream(); };
    // Set before the download starts, so its first chunk already meets these services.
    SetWWWServices(services);
    gStreamEnded = false;
    PlatformWWW* www = Start();
    Chunk(8, 'V');
    ASSERT_NE(www->GetWebStream(), nullptr);
    EXPECT_FALSE(www->IsDone());
    // The failure has to reach the stream as a final feed. The stream reports itself finished only
    // after one, so without it a reader of the stream would wait for data that isn't coming.
    Events().DidFailWithError(connection, "connection reset");
    EXPECT_TRUE(gStreamEnded);
    EXPECT_TRUE(www->IsDone());
    EXPECT_STREQ(www->GetError(), "connection reset");
    www->Release();
    // Takes the test's functions out again so that later downloads don't get the recording stream.
    SetWWWServices(WWWServices{});
}
