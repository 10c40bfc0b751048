/*
 * Drives the managed WWW class through script fixtures, in one group of tests against an HTTP
 * server on the loopback address and in another against a recorder that keeps the requests and
 * never answers. ScriptDownload holds one request by a collector handle and reaches the native
 * download through the wrapper's pointer field. A download advances while the test pumps HTTP, so
 * Finish has to come before a body is read. Both test fixtures install the platform's WWW first,
 * and the recorder is taken out again after each test.
 */
#include "tests/Mono/MonoTestEnvironment.h"
#include "tests/Support/HttpPump.h"
#include "tests/Support/LoopbackHttpServer.h"
#include "PlatformDependent/iPhonePlayer/PlatformWWW.h"
#include "Runtime/ExportGenerated/InternalCallDeclarations.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
    MonoClass* WWWClass()
    {
        return mono_class_from_name(EngineImage(), "VexelEngine", "WWW");
    }

    // The collector moves objects: the test holds its downloads by handle.
    class ScriptDownload
    {
    public:
        // The fixture is the name of a managed method that takes the URL and returns the request.
        // If it returns null the handle stays 0 and every later access sees no object.
        ScriptDownload(const char* fixture, const std::string& url)
        {
            void* arguments[1] = {CreateScriptingString(url.c_str())};
            MonoObject* www = CallTestMethod("WWWFixtures", fixture, arguments, 1);
            // The handle is not pinned: it keeps the object alive but lets it move, so the address
            // must be fetched again for each use.
            m_Handle = www ? mono_gchandle_new(www, false) : 0;
        }
        // The native download is destroyed while the handle still keeps its wrapper alive, and
        // only then is the handle freed. The pumping at the end lets open connections close, so
        // none is left over for the next test.
        ~ScriptDownload()
        {
            if (MonoObject* www = Get())
                WWW_CUSTOM_DestroyWWW(www, true);
            if (m_Handle)
                mono_gchandle_free(m_Handle);
            PumpHttpUntil([] { return GetHttpConnectionCount() == 0; });
        }
        MonoObject* Get() const { return m_Handle ? mono_gchandle_get_target(m_Handle) : nullptr; }
        // Read from the field each time and not stored, because a script can dispose of the
        // request, after which this gives null.
        WWW* Native() const
        {
            WWW* download = nullptr;
            if (MonoObject* www = Get())
                mono_field_get_value(www, mono_class_get_field_from_name(WWWClass(), "m_Ptr"), &download);
            return download;
        }
        // False without a native download, or when the pump gives up before the download is done.
        bool Finish() const { return Native() && PumpHttpUntil([this] { return Native()->IsDone(); }); }
        // What a script sees of the request (its error), after what the
        // download holds: body|size|error.
        std::string Read() const
        {
            // The body is taken only from a finished download that has data; otherwise it stays
            // empty with size 0. "hello script" without an error reads as "hello script|12|null".
            WWW* download = Native();
            std::string body;
            if (download && download->IsDownloadFinished() && download->GetData())
                body.assign(reinterpret_cast<const char*>(download->GetData()), size_t(download->GetSize()));
            return body + "|" + std::to_string(body.size()) + "|" + Call("Read");
        }
        std::string Call(const char* method) const
        {
            void* arguments[1] = {Get()};
            return CallTestMethodForString("WWWFixtures", method, arguments, 1);
        }

    private:
        uint32_t m_Handle = 0;
    };

    // Six distinct ARGB pixels, three by two.
    const uint8_t kPixels[3 * 2 * 4] = {255, 0, 200, 0, 255, 40, 170, 1, 128, 80, 140, 2, 255, 120, 110, 3, 0, 160, 80, 4, 255, 200, 50, 5};

    std::string ThreeByTwoPNG()
    {
        std::vector<uint8_t> png;
        // The row length is 12 bytes, three pixels of four bytes each. The cast is needed because
        // the image reference takes a pointer that is not const.
        ConvertImageToPNGBuffer(ImageReference(3, 2, 12, kTexFormatARGB32, const_cast<uint8_t*>(kPixels)), png);
        return std::string(png.begin(), png.end());
    }

    // An unknown target gets a status of 404 together with a body, so a test can tell an error
    // status from a failed connection. The echo answers with method and body: "POST hi".
    HttpTestResponse Answer(const HttpTestRequest& request)
    {
        HttpTestResponse response;
        if (request.target == "/text")
            response.body = "hello script";
        else if (request.target == "/image.png")
            response.body = ThreeByTwoPNG();
        else if (request.target == "/echo")
            response.body = request.method + " " + request.body;
        else
        {
            response.status = 404;
            response.body = "gone";
        }
        return response;
    }

    class WWWBindings : public ::testing::Test
    {
    protected:
        void SetUp() override { InstallPlatformWWW(); }
        // Each test gets its own server, so the list of requests holds only that test's. It
        // outlives the downloads, which are local to the test body.
        LoopbackHttpServer server{&Answer};
    };
}

TEST_F(WWWBindings, TheNativeDownloadIsTheObjectsFirstField)
{
    // The coroutine scheduler reads a yielded WWW's download from there.
    MonoClassField* field = mono_class_get_field_from_name(WWWClass(), "m_Ptr");
    ASSERT_NE(field, nullptr);
    // An offset equal to the object header's size means that no other field comes before it.
    EXPECT_EQ(mono_field_get_offset(field), uint32_t(sizeof(MonoObject)));
}

TEST_F(WWWBindings, AScriptSeesTheErrorOfWhatWasDownloaded)
{
    ScriptDownload text("Get", server.Url("/text"));
    ASSERT_TRUE(text.Finish());
    EXPECT_EQ(text.Read(), "hello script|12|null");

    // An error status is a body, not an error.
    ScriptDownload missing("Get", server.Url("/missing"));
    ASSERT_TRUE(missing.Finish());
    EXPECT_EQ(missing.Read(), "gone|4|null");

    ScriptDownload refused("Get", "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/");
    ASSERT_TRUE(refused.Finish());
    const std::string read = refused.Read();
    // Searching backwards from position 0 can match only at the start, so this asks for an empty
    // body of size 0. The error text itself is not fixed; it just must not be null.
    EXPECT_EQ(read.rfind("|0|", 0), 0u) << read;
    EXPECT_NE(read, "|0|null");
}

TEST_F(WWWBindings, TextureDecodesTheDownloadedImage)
{
    ScriptDownload image("Get", server.Url("/image.png"));
    ASSERT_TRUE(image.Finish());
    void* arguments[1] = {image.Get()};
    MonoObject* wrapper = CallTestMethod("WWWFixtures", "Texture", arguments, 1);
    Texture2D* texture = ScriptingObjectToNative<Texture2D>(wrapper);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDataWidth(), 3);
    EXPECT_EQ(texture->GetDataHeight(), 2);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatARGB32);
    // The encoder and the decoder agree on the row order: the same pixels.
    EXPECT_EQ(0, memcmp(texture->GetRawImageData(), kPixels, sizeof kPixels));
    // Each call makes a new texture.
    MonoObject* again = CallTestMethod("WWWFixtures", "Texture", arguments, 1);
    EXPECT_NE(ScriptingObjectToNative<Texture2D>(again), texture);
}

TEST_F(WWWBindings, FormsAndHeaderTablesArePosted)
{
    // The first post is finished before the second begins, which fixes their order in the server's
    // list.
    ScriptDownload form("PostForm", server.Url("/echo"));
    ASSERT_TRUE(form.Finish());
    ScriptDownload table("PostWithHeaders", server.Url("/echo"));
    ASSERT_TRUE(table.Finish());
    EXPECT_EQ(table.Read(), "POST hi|7|null");
    const std::vector<HttpTestRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    // A space becomes a plus, the ampersand inside a value %26, and the u with two dots its two
    // UTF-8 bytes, C3 and BC.
    EXPECT_EQ(requests[0].body, "name=a+b%26c&city=Z%C3%BCrich");
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].Header("Content-Length"), std::to_string(requests[0].body.size()));
    EXPECT_EQ(requests[1].Header("X-Token"), "t1");
    EXPECT_EQ(requests[1].Header("X-Count"), "3");
    EXPECT_EQ(requests[1].Header("Content-Length"), "2");
}

TEST(WWWForms, BodiesAreUrlEncoded)
{
    // Tilde and asterisk stay as they are, while slash, equals sign and at sign are escaped as
    // %2F, %3D and %40.
    EXPECT_EQ(CallTestMethodForString("WWWFixtures", "FormBodies", nullptr, 0),
              "[]1|a=x~y*&q=1%2F2%3D%40|application/x-www-form-urlencoded");
}

namespace
{
    std::vector<HttpRequest> gRequests;
    // Keeps the request and lets go of the delegate, so no answer ever arrives and the download
    // stays unfinished.
    void Record(const HttpRequest& request, std::shared_ptr<HttpConnectionDelegate>)
    {
        gRequests.push_back(request);
    }

    class ScriptedWWWBindings : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            InstallPlatformWWW();
            gRequests.clear();
            SetPlatformWWWConnectionStarter(&Record);
        }
        // Left in place, the recorder would also catch the requests meant for the loopback server,
        // and those would never finish.
        void TearDown() override { SetPlatformWWWConnectionStarter(nullptr); }
    };
}

TEST_F(ScriptedWWWBindings, AnOddHeaderElementIsIgnored)
{
    MonoDomain* domain = mono_domain_get();
    // Creating the object runs no constructor, so the initializing call below can be given a
    // header array of any shape.
    MonoObject* www = mono_object_new(domain, WWWClass());
    MonoArray* headers = mono_array_new(domain, mono_get_string_class(), 3);
    mono_array_setref(headers, 0, CreateScriptingString("X-A"));
    mono_array_setref(headers, 1, CreateScriptingString("1"));
    mono_array_setref(headers, 2, CreateScriptingString("X-B"));
    MonoArray* body = mono_array_new(domain, mono_get_byte_class(), 1);
    WWW_CUSTOM_InitWWW(www, CreateScriptingString("http://h/x"), body, headers);
    ASSERT_EQ(gRequests.size(), 1u);
    // The array holds a name, its value and a name without one. The pair is sent, the lone X-B is
    // dropped, and the length of the one-byte body comes first.
    const std::vector<std::pair<std::string, std::string>> expected = {{"Content-Length", "1"}, {"X-A", "1"}};
    EXPECT_EQ(gRequests[0].headers, expected);
    // No ScriptDownload holds this request, so the test destroys it itself.
    WWW_CUSTOM_DestroyWWW(www, true);
}

TEST_F(ScriptedWWWBindings, ADisposedRequestReadsAsCancelled)
{
    ScriptDownload download("Get", "http://h/x");
    ASSERT_NE(download.Native(), nullptr);
    EXPECT_EQ(download.Call("DisposeTwiceAndRead"), "WWW request was cancelled|WWW class has already been disposed.");
    // Disposing cleared the pointer, so the destructor's own destroy call meets a request without
    // a download.
    EXPECT_EQ(download.Native(), nullptr);
}

TEST_F(ScriptedWWWBindings, ATextureBeforeTheEndIsTheErrorPicture)
{
    ScriptDownload download("Get", "http://h/x");
    void* arguments[1] = {download.Get()};
    Texture2D* texture = ScriptingObjectToNative<Texture2D>(CallTestMethod("WWWFixtures", "Texture", arguments, 1));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDataWidth(), 8);
    EXPECT_EQ(texture->GetDataHeight(), 8);
    EXPECT_EQ(download.Read(), "|0|null");
}
