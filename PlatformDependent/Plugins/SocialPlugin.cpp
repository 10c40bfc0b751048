// The two social networks on this system. With a service address, logins,
// graph requests, posts and the timeline are HTTP requests to it (JSON
// bodies, POST to "<address>/social/graph/<path>" and
// "<address>/social/microblog/<operation>"); dialogs are message boxes
// (headless: logged and accepted). Without one the user stays logged out:
// logins fail, posts fail, dialogs never complete.
#include "PlatformDependent/Linux/Http/HttpConnection.h"
#include "PlatformDependent/Plugins/NativePluginFunctions.h"
#include "PlatformDependent/Plugins/PluginSupport.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <sstream>

using nlohmann::json;

namespace
{
    // The game object that receives every answer of both networks; the method name alone tells
    // them apart.
    const char* const kManager = "CrowdwireManager";
    const char* const kNotLoggedIn = "User is not logged in";

    // Two independent logins under one mutex. The login answers and the logout functions write
    // them, and requests copy what they need before sending. Each flag changes together with its
    // token or user name inside one lock, so a reader never sees one without the other.
    struct SocialState
    {
        Mutex mutex;
        bool graphLoggedIn = false;
        std::string graphToken;
        bool blogLoggedIn = false;
        std::string blogUser;
    };

    SocialState& State()
    {
        // Kept for the whole run, because an answer to a request may still arrive while the
        // process is ending.
        static SocialState* state = new SocialState();
        return *state;
    }

    void Answer(const char* method, const std::string& text)
    {
        PluginAnswer(kManager, method, text);
    }

    std::string Dump(const json& value)
    {
        // Compact output. Invalid UTF-8 in a caller's string becomes the replacement character;
        // the default handler would throw instead.
        return value.dump(-1, ' ', false, json::error_handler_t::replace);
    }

    // The outcome of one request: a 2xx status with its body, or the
    // failure's description (another status, a cut or refused connection).
    typedef std::function<void(bool ok, const std::string& body, const std::string& failure)> Done;

    // Gathers one response and turns it into a single Done call. Status and body build up as the
    // connection reports them, and either the finish or the error hands them on.
    class Exchange : public HttpConnectionDelegate
    {
    public:
        explicit Exchange(Done done) : m_Done(std::move(done)) {}
        void DidReceiveResponse(HttpConnection&, int status, int64_t) override { m_Status = status; }
        void DidReceiveData(HttpConnection&, const uint8_t* bytes, size_t size) override
        {
            // Appended, since a body may arrive in several pieces.
            m_Body.append(reinterpret_cast<const char*>(bytes), size);
        }
        void DidFinishLoading(HttpConnection&) override
        {
            // 204 counts as success. 404 fails with "The service answered status 404", and its
            // body is still passed on, because a status update looks there for the service's own
            // reason.
            if (m_Status >= 200 && m_Status < 300)
                m_Done(true, m_Body, "");
            else
                m_Done(false, m_Body, "The service answered status " + std::to_string(m_Status));
        }
        // Whatever part of the body had arrived is dropped, so a caller that gets an empty body
        // falls back on the description.
        void DidFailWithError(HttpConnection&, const std::string& description) override { m_Done(false, "", description); }

    private:
        Done m_Done;
        int m_Status = 0;
        std::string m_Body;
    };

    // False (nothing sent) without a service address.
    bool Send(const std::string& path, const json& body, Done done)
    {
        const std::string address = GetPluginServiceAddress();
        // Here done is never called, so a caller must answer the failure itself or check the
        // address beforehand.
        if (address.empty())
            return false;
        HttpRequest request;
        // The path "graph/me/feed" goes to "<address>/social/graph/me/feed". Each request is an
        // HTTP POST, even a graph call whose method is "GET": that word travels inside the JSON
        // body.
        request.url = address + "/social/" + path;
        request.post = true;
        const std::string text = Dump(body);
        request.body.assign(text.begin(), text.end());
        request.headers.push_back({"Content-Type", "application/json"});
        StartHttpConnection(request, std::make_shared<Exchange>(std::move(done)));
        return true;
    }

    bool EndsWith(const std::string& text, const std::string& end)
    {
        // The size test comes first because the subtraction is unsigned and would wrap round for a
        // text shorter than the ending.
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    }

    // Chooses which pair of success and failure methods a graph request is answered with.
    enum GraphAnswer
    {
        kFriendsAnswer,
        kUsernameAnswer,
        kPostAnswer,
        kCustomAnswer
    };

    // The answers follow the end of the path, as the network's client does.
    GraphAnswer AnswerOfPath(const std::string& path)
    {
        // Only the end counts, so "12/me/friends" is answered as a friends request just like
        // "me/friends".
        if (EndsWith(path, "me/friends"))
            return kFriendsAnswer;
        if (EndsWith(path, "me/feed"))
            return kPostAnswer;
        if (EndsWith(path, "me"))
            return kUsernameAnswer;
        return kCustomAnswer;
    }

    void Fail(GraphAnswer kind, const std::string& failure)
    {
        switch (kind)
        {
        case kFriendsAnswer: Answer("socialGraphFriendRequestDidFail", failure); break;
        case kPostAnswer: Answer("socialGraphPostDidFail", failure); break;
        // A failed user request is told twice, to the username receiver and to the custom request
        // receiver. A success goes to the username receiver only.
        case kUsernameAnswer:
            Answer("socialGraphUsernameRequestDidFail", failure);
            Answer("socialGraphCustomRequestDidFail", failure);
            break;
        case kCustomAnswer: Answer("socialGraphCustomRequestDidFail", failure); break;
        }
    }

    void Succeed(GraphAnswer kind, const std::string& body)
    {
        switch (kind)
        {
        case kFriendsAnswer: Answer("socialGraphDidReceiveFriends", body); break;
        // The service's body is dropped: a post reports only that it arrived, whereas friends and
        // custom requests pass the body on as received.
        case kPostAnswer: Answer("socialGraphPostSucceeded", ""); break;
        case kUsernameAnswer:
        {
            // With exceptions turned off, a body that is not JSON gives a discarded value. That is
            // no object, so it ends in the failure below like an answer without a name.
            const json user = json::parse(body, nullptr, false);
            if (user.is_object() && user.contains("name") && user["name"].is_string())
                Answer("socialGraphDidReceiveUsername", user["name"].get<std::string>());
            else
                Fail(kind, "The service's answer names no user");
            break;
        }
        case kCustomAnswer: Answer("socialGraphDidReceiveCustomRequest", body); break;
        }
    }

    // A graph request of a logged-in user; answered as its path says, or as
    // kind when one is given.
    void GraphCall(const std::string& path, const std::string& method, const json& parameters, GraphAnswer kind)
    {
        std::string token;
        bool loggedIn;
        {
            // Flag and token are copied in one lock, which is released before anything is answered
            // or sent.
            SocialState& s = State();
            MutexAutoLock lock(s.mutex);
            loggedIn = s.graphLoggedIn;
            token = s.graphToken;
        }
        // Checked before sending, since the result of Send is not looked at below. A missing login
        // and a missing address give the same failure text.
        if (!loggedIn || GetPluginServiceAddress().empty())
        {
            Fail(kind, kNotLoggedIn);
            return;
        }
        json body = {{"method", method}, {"parameters", parameters}, {"accessToken", token}};
        // The answer comes after this function has returned, so kind is captured by value.
        Send("graph/" + path, body, [kind](bool ok, const std::string& answer, const std::string& failure) {
            if (ok)
                Succeed(kind, answer);
            else
                Fail(kind, failure);
        });
    }

    void GraphLogin(const std::string& permissions)
    {
        // "email,photos" becomes ["email","photos"]. Spaces around a comma stay in the names, and
        // an empty text gives an empty list, not a list with one empty name.
        json list = json::array();
        std::stringstream names(permissions);
        std::string name;
        while (std::getline(names, name, ','))
            list.push_back(name);
        // A login counts only when the status is 2xx and the reply is an object with a string
        // "accessToken". Anything else is one failure without a reason, which is why the
        // description is ignored.
        const bool sent = Send("graph/login", {{"permissions", list}}, [](bool ok, const std::string& answer, const std::string&) {
            const json reply = json::parse(answer, nullptr, false);
            if (ok && reply.is_object() && reply.contains("accessToken") && reply["accessToken"].is_string())
            {
                {
                    // The inner block ends the lock before the answer goes out, so whoever reacts
                    // to it can query the login state without meeting a held mutex.
                    SocialState& s = State();
                    MutexAutoLock lock(s.mutex);
                    s.graphLoggedIn = true;
                    s.graphToken = reply["accessToken"].get<std::string>();
                }
                Answer("socialGraphLoginSucceeded", "");
            }
            else
                Answer("socialGraphLoginDidFail", "");
        });
        // Nothing was sent, so the callback above will not run and the caller would otherwise hear
        // nothing.
        if (!sent)
            Answer("socialGraphLoginDidFail", "");
    }

    json PostParameters(const char* message, const char* link, const char* linkName, const char* linkToImage,
                        const char* caption)
    {
        // The message is present even when null, as "". The other fields are left out when null,
        // but an empty string still counts as given and is sent.
        json p = {{"message", PluginArgument(message)}};
        if (link)
            p["link"] = link;
        if (linkName)
            p["name"] = linkName;
        if (linkToImage)
            p["picture"] = linkToImage;
        if (caption)
            p["caption"] = caption;
        return p;
    }

    // The post dialog: accepted, the post goes to the feed and the dialog
    // completes when it arrived. Without a service it never completes.
    void PostDialog(const json& parameters)
    {
        // Tested before the box, so a run without a service opens no dialog and uses up no
        // scripted button.
        if (GetPluginServiceAddress().empty())
        {
            LogString("social network: no service to post to; the post dialog is not shown");
            return;
        }
        std::string text = parameters.contains("message") ? parameters["message"].get<std::string>() : std::string();
        // Cancel is index 0 and Post is index 1. Headless the box presses 1, so tests post unless
        // they script "Cancel".
        const int pressed = PluginShowBox("post dialog", "Post", text, {"Cancel", "Post"}, 0, 1);
        if (pressed != 1)
        {
            Answer("socialGraphDialogDidNotComplete", "");
            return;
        }
        bool loggedIn;
        std::string token;
        {
            // The login is read only after the box has closed, because it may change while the box
            // is open. A user who is logged out therefore sees the dialog first and gets the error
            // after accepting.
            SocialState& s = State();
            MutexAutoLock lock(s.mutex);
            loggedIn = s.graphLoggedIn;
            token = s.graphToken;
        }
        if (!loggedIn)
        {
            Answer("socialGraphDialogDidFailWithError", kNotLoggedIn);
            return;
        }
        // The same body that GraphCall builds for a feed post, sent from here because the outcome
        // must reach the dialog's receivers and not the post's.
        json body = {{"method", "POST"}, {"parameters", parameters}, {"accessToken", token}};
        Send("graph/me/feed", body, [](bool ok, const std::string&, const std::string& failure) {
            if (ok)
                Answer("socialGraphDialogDidComplete", "");
            else
                Answer("socialGraphDialogDidFailWithError", failure);
        });
    }

    // The credentials are sent as they are: a name and password from the direct login, or an empty
    // object after the sign-in page.
    void BlogLogin(const json& credentials)
    {
        const bool sent = Send("microblog/login", credentials, [](bool ok, const std::string& answer, const std::string& failure) {
            const json reply = json::parse(answer, nullptr, false);
            if (ok && reply.is_object() && reply.contains("name") && reply["name"].is_string())
            {
                {
                    SocialState& s = State();
                    MutexAutoLock lock(s.mutex);
                    s.blogLoggedIn = true;
                    // The name kept is the one the service returns, which may differ from the one
                    // typed in.
                    s.blogUser = reply["name"].get<std::string>();
                }
                Answer("microblogLoginSucceeded", "");
            }
            else
                Answer("microblogLoginDidFail", ok ? answer : failure);
        });
        // The same word as when the sign-in page is refused, so the script handles both alike.
        if (!sent)
            Answer("microblogLoginDidFail", "cancelled");
    }

    bool BlogLoggedIn()
    {
        SocialState& s = State();
        MutexAutoLock lock(s.mutex);
        return s.blogLoggedIn;
    }
}

void ResetSocialNetworks()
{
    SocialState& s = State();
    MutexAutoLock lock(s.mutex);
    s.graphLoggedIn = false;
    s.graphToken.clear();
    s.blogLoggedIn = false;
    s.blogUser.clear();
}

extern "C" {

void _socialGraphInit(const char* appId)
{
    // The temporary is destroyed at the semicolon, so the call is recorded and the controls' mutex
    // released before a function goes on to lock the social state. The other functions here do the
    // same.
    PluginCall("_socialGraphInit").Arg(appId);
}

bool _socialGraphIsLoggedIn()
{
    PluginCall("_socialGraphIsLoggedIn");
    SocialState& s = State();
    MutexAutoLock lock(s.mutex);
    return s.graphLoggedIn;
}

char* _socialGraphGetSocialGraphAccessToken()
{
    PluginCall("_socialGraphGetSocialGraphAccessToken");
    SocialState& s = State();
    MutexAutoLock lock(s.mutex);
    // Copied while the lock is held, as a login answer could otherwise change the string during
    // the copy. Logged out, the result is an empty text and not null.
    return PluginResultString(s.graphToken);
}

void _socialGraphLogin()
{
    PluginCall("_socialGraphLogin");
    // Asks the service again even when already logged in; only the variant with permissions skips
    // that.
    GraphLogin("");
}

void _socialGraphLoginWithRequestedPermissions(const char* permissions)
{
    PluginCall("_socialGraphLoginWithRequestedPermissions").Arg(permissions);
    // This goes through the exported function, so a recording lists _socialGraphIsLoggedIn after
    // this call. When already logged in, success is answered at once and the permissions are not
    // sent.
    if (_socialGraphIsLoggedIn())
        Answer("socialGraphLoginSucceeded", "");
    else
        GraphLogin(PluginArgument(permissions));
}

void _socialGraphLogout()
{
    PluginCall("_socialGraphLogout");
    SocialState& s = State();
    MutexAutoLock lock(s.mutex);
    // Logging out is local: the service is not told, and no answer is posted.
    s.graphLoggedIn = false;
    s.graphToken.clear();
}

void _socialGraphGetLoggedinUsersName()
{
    PluginCall("_socialGraphGetLoggedinUsersName");
    // The kind is given outright here, and Succeed then picks the "name" field out of the reply.
    GraphCall("me", "GET", json::object(), kUsernameAnswer);
}

void _socialGraphPostMessage(const char* message)
{
    PluginCall("_socialGraphPostMessage").Arg(message);
    GraphCall("me/feed", "POST", PostParameters(message, nullptr, nullptr, nullptr, nullptr), kPostAnswer);
}

void _socialGraphPostMessageWithLink(const char* message, const char* link, const char* linkName)
{
    PluginCall("_socialGraphPostMessageWithLink").Arg(message).Arg(link).Arg(linkName);
    GraphCall("me/feed", "POST", PostParameters(message, link, linkName, nullptr, nullptr), kPostAnswer);
}

void _socialGraphPostMessageWithLinkAndLinkToImage(const char* message, const char* link, const char* linkName,
                                                   const char* linkToImage, const char* caption)
{
    PluginCall("_socialGraphPostMessageWithLinkAndLinkToImage").Arg(message).Arg(link).Arg(linkName).Arg(linkToImage).Arg(caption);
    GraphCall("me/feed", "POST", PostParameters(message, link, linkName, linkToImage, caption), kPostAnswer);
}

void _socialGraphPostImage(const char* pathToImage, const char* caption)
{
    PluginCall("_socialGraphPostImage").Arg(pathToImage).Arg(caption);
    // The path travels as text under "source"; the image is not opened here. Naming the kind
    // matters, because AnswerOfPath would treat "me/photos" as a custom request.
    GraphCall("me/photos", "POST", {{"source", PluginArgument(pathToImage)}, {"caption", PluginArgument(caption)}}, kPostAnswer);
}

void _socialGraphGetFriends()
{
    PluginCall("_socialGraphGetFriends");
    GraphCall("me/friends", "GET", json::object(), kFriendsAnswer);
}

void _socialGraphShowPostMessageDialog()
{
    PluginCall("_socialGraphShowPostMessageDialog");
    PostDialog(json{{"message", ""}});
}

void _socialGraphShowPostMessageDialogWithMessage(const char* message)
{
    PluginCall("_socialGraphShowPostMessageDialogWithMessage").Arg(message);
    PostDialog(PostParameters(message, nullptr, nullptr, nullptr, nullptr));
}

void _socialGraphShowPostMessageDialogWithOptions(const char* message, const char* link, const char* linkName,
                                                  const char* linkToImage, const char* caption)
{
    PluginCall("_socialGraphShowPostMessageDialogWithOptions").Arg(message).Arg(link).Arg(linkName).Arg(linkToImage).Arg(caption);
    PostDialog(PostParameters(message, link, linkName, linkToImage, caption));
}

void _socialGraphGraphRequest(const char* graphPath, const char* requestMethod, const char* parameters)
{
    PluginCall("_socialGraphGraphRequest").Arg(graphPath).Arg(requestMethod).Arg(parameters);
    // Sent only for parameters that make a JSON object.
    const json decoded = json::parse(PluginArgument(parameters), nullptr, false);
    // Returns without any answer, so a script must not wait for one after passing text that is not
    // a JSON object, such as "[1]".
    if (decoded.is_discarded() || !decoded.is_object())
        return;
    const std::string path = PluginArgument(graphPath);
    // The one caller that derives the kind from the path: "me/feed" is answered like a post,
    // "me/likes" as a custom request.
    GraphCall(path, PluginArgument(requestMethod), decoded, AnswerOfPath(path));
}

void _microblogInit(const char* consumerKey, const char* consumerSecret)
{
    PluginCall("_microblogInit").Arg(consumerKey).Arg(consumerSecret);
}

bool _microblogIsLoggedIn()
{
    PluginCall("_microblogIsLoggedIn");
    return BlogLoggedIn();
}

char* _microblogLoggedInUsername()
{
    PluginCall("_microblogLoggedInUsername");
    SocialState& s = State();
    MutexAutoLock lock(s.mutex);
    return PluginResultString(s.blogUser);
}

void _microblogLogin(const char* username, const char* password)
{
    PluginCall("_microblogLogin").Arg(username).Arg(password);
    BlogLogin({{"username", PluginArgument(username)}, {"password", PluginArgument(password)}});
}

void _microblogShowOauthLoginDialog()
{
    PluginCall("_microblogShowOauthLoginDialog");
    // The address is tested first, so without a service the box is not shown and a scripted button
    // stays queued for the next one.
    if (GetPluginServiceAddress().empty() ||
        PluginShowBox("sign-in page", "Sign in", "Sign in to the status network", {"Cancel", "Sign in"}, 0, 1) != 1)
    {
        Answer("microblogLoginDidFail", "cancelled");
        return;
    }
    BlogLogin(json::object());
}

void _microblogLogout()
{
    PluginCall("_microblogLogout");
    SocialState& s = State();
    MutexAutoLock lock(s.mutex);
    s.blogLoggedIn = false;
    s.blogUser.clear();
}

void _microblogPostStatusUpdate(const char* status)
{
    PluginCall("_microblogPostStatusUpdate").Arg(status);
    // Both tests come before Send, whose result is not used, so that a request that cannot go out
    // still gets its answer.
    if (!BlogLoggedIn() || GetPluginServiceAddress().empty())
    {
        Answer("microblogPostDidFail", kNotLoggedIn);
        return;
    }
    Send("microblog/statuses", {{"status", PluginArgument(status)}}, [](bool ok, const std::string& answer, const std::string& failure) {
        if (ok)
        {
            Answer("microblogPostSucceeded", "");
            return;
        }
        // The reason is taken from the most exact source: the reply's "error" text, then the raw
        // body, then the description. A 403 with {"error":"duplicate"} answers "duplicate"; a cut
        // connection has no body and answers its description.
        const json reply = json::parse(answer, nullptr, false);
        if (reply.is_object() && reply.contains("error") && reply["error"].is_string())
            Answer("microblogPostDidFail", reply["error"].get<std::string>());
        else
            Answer("microblogPostDidFail", answer.empty() ? failure : answer);
    });
}

// Logged out, the timeline fails with the reason (a "postFailed" answer
// would reach no receiver).
void _microblogGetHomeTimeline()
{
    PluginCall("_microblogGetHomeTimeline");
    if (!BlogLoggedIn() || GetPluginServiceAddress().empty())
    {
        Answer("microblogHomeTimelineDidFail", kNotLoggedIn);
        return;
    }
    // The timeline goes to the script as the service sent it, unparsed. A failure passes only the
    // description, so an error body is not forwarded as it is for a status update.
    Send("microblog/timeline", json::object(), [](bool ok, const std::string& answer, const std::string& failure) {
        if (ok)
            Answer("microblogHomeTimelineDidFinish", answer);
        else
            Answer("microblogHomeTimelineDidFail", failure);
    });
}
}
