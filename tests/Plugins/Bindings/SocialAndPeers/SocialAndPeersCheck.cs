using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Text;
using System.Threading;
using VexelEngine;

// Social posting through a loopback service, the social manager's
// decoding, the loopback match (texts and bytes to the game's receiver on
// the worker), the overlay binding's gate and the plug-in coroutines.
public class SocialAndPeersCheck : SceneCheck
{
    class Record
    {
    }

    LoopbackService m_Service;
    int m_LoginSucceeded = -1;
    string m_LoginFailed;
    int m_Completed;
    string m_PeerText;

    protected override IEnumerator Run()
    {
        m_Service = new LoopbackService();
        PluginProbe.Control("reset");
        CrowdwireManager.socialGraphLoginSucceededEvent += OnLoginSucceeded;
        CrowdwireManager.socialGraphLoginDidFailEvent += OnLoginFailed;
        CrowdwireManager.socialGraphDialogDidCompleteEvent += OnDialogCompleted;

        ManagerDecoding();
        yield return StartCoroutine(NoService());
        yield return StartCoroutine(Posting());
        yield return StartCoroutine(Failures());
        BindingArguments();
        yield return StartCoroutine(Peers());
        yield return StartCoroutine(Coroutines());
        Debug.Log("social and peers finished at frame " + frame);
        PluginProbe.Control("reset");
    }

    void OnLoginSucceeded() { m_LoginSucceeded = frame; }
    void OnLoginFailed(string error) { m_LoginFailed = error; }
    void OnDialogCompleted() { m_Completed++; }
    public void OnPeerText(string text) { m_PeerText = text; }

    // Without a service address nothing is sent and the login fails.
    IEnumerator NoService()
    {
        m_LoginFailed = null;
        SocialGraphBinding.Login();
        yield return null;
        CheckEqual("", m_LoginFailed, "no service: the login fails with an empty text");
        CheckEqual(0L, (long)m_Service.Requests.Count, "and nothing is sent");
        string failed = null;
        MicroblogManagerProbe.Run(delegate(string e) { failed = e; }, delegate { MicroblogBinding.Login("pat", "secret"); });
        yield return null;
        CheckEqual("cancelled", failed, "the status network's login is cancelled");
        CheckEqual("", SocialGraphBinding.GetSocialGraphAccessToken(), "no token");
    }

    // Frames until the condition holds (at most limit), sleeping a little
    // each so the loopback exchange has real time.
    IEnumerator Until(Func<bool> condition, int limit)
    {
        for (int i = 0; i < limit && !condition(); i++)
        {
            Thread.Sleep(15);
            yield return null;
        }
    }

    int FeedPosts()
    {
        int n = 0;
        foreach (string r in m_Service.Requests)
            if (r.StartsWith("POST /social/graph/me/feed "))
                n++;
        return n;
    }

    string LastFeedPost()
    {
        string last = "";
        foreach (string r in m_Service.Requests)
            if (r.StartsWith("POST /social/graph/me/feed "))
                last = r;
        return last;
    }

    IEnumerator Posting()
    {
        PluginProbe.Control("service " + m_Service.Address);
        SocialGraphHelper helper = SocialGraphHelper.Instance;
        Check(helper != null && helper.gameObject.name == PluginTexts.SocialRootName, "the posting component on its root");
        PluginProbe.Control("record");
        helper.Init("app-1");
        helper.PostMessageWithLink("first", "l1", "n1", "i1", "c1");
        helper.PostMessageWithLink("Played a round", "http://127.0.0.1/game", "The game", "http://127.0.0.1/icon.png", "Try it");
        string calls = PluginProbe.Control("calls");
        Check(calls.Contains("_socialGraphInit(\"app-1\")"), "Init reaches the binding");
        Check(calls.Contains("_socialGraphLogin()"), "logged out, a post starts the login");
        yield return StartCoroutine(Until(delegate { return m_LoginSucceeded >= 0; }, 100));
        Check(m_LoginSucceeded >= 0, "the login through the service succeeds");
        int loginFrame = m_LoginSucceeded;
        Check(SocialGraphBinding.IsLoggedIn() && SocialGraphBinding.GetSocialGraphAccessToken() == "token-1", "logged in with the service's token");
        yield return StartCoroutine(Until(delegate { return FeedPosts() >= 2; }, 150));
        int dialogFrame = frame;
        CheckEqual(2L, (long)FeedPosts(), "each login success opens the dialog once");
        Check(dialogFrame - loginFrame >= 30, "the dialog opens 0.5 s after the login: frames " + loginFrame + " to " + dialogFrame);
        string post = LastFeedPost();
        Check(post.Contains("\"message\":\"Played a round\"") && post.Contains("\"link\":\"http://127.0.0.1/game\"") &&
              post.Contains("\"name\":\"The game\"") && post.Contains("\"caption\":\"Try it\"") && post.Contains("\"accessToken\":\"token-1\""),
              "the post arrives with the second post's texts: " + post);
        Check(!LastFeedPostHas("first"), "not the first post's");
        yield return StartCoroutine(Until(delegate { return m_Completed >= 2; }, 100));
        CheckEqual(2L, (long)m_Completed, "the dialogs complete");

        // Logged in: no login, the dialog 0.5 s later with the message.
        PluginProbe.Control("record");
        int before = FeedPosts();
        helper.PostMessage("plain");
        yield return Frames(20);
        CheckEqual((long)before, (long)FeedPosts(), "no dialog before 0.5 s");
        yield return StartCoroutine(Until(delegate { return FeedPosts() > before; }, 100));
        Check(LastFeedPost().Contains("\"message\":\"plain\"") && !LastFeedPost().Contains("\"link\""), "a plain post's dialog");
        Check(!PluginProbe.Control("calls").Contains("_socialGraphLogin"), "logged in: no login");

        // A second component neither subscribes nor replaces the first.
        SocialGraphHelper second = helper.gameObject.AddComponent<SocialGraphHelper>();
        Check(second != null && SocialGraphHelper.Instance == helper, "a second component does not replace the instance");
        SocialGraphBinding.Logout();
        before = FeedPosts();
        int logins = m_LoginSucceeded;
        helper.PostMessage("again");
        yield return StartCoroutine(Until(delegate { return m_LoginSucceeded != logins; }, 100));
        yield return StartCoroutine(Until(delegate { return FeedPosts() > before; }, 100));
        yield return Frames(40);
        CheckEqual((long)before + 1, (long)FeedPosts(), "and does not subscribe again: one dialog");
        DestroyImmediate(second);

        // A root whose component went takes a new one, which is the instance.
        GameObject socialRoot = helper.gameObject;
        DestroyImmediate(helper);
        SocialGraphHelper renewed = SocialGraphHelper.Instance;
        Check(renewed != null && renewed.gameObject == socialRoot, "an orphan root gets a new posting component");
        CheckEqual(1L, (long)socialRoot.GetComponents(typeof(SocialGraphHelper)).Length, "one, on the same root");
        Check(SocialGraphHelper.Instance == renewed, "and it stays the instance");
    }

    bool LastFeedPostHas(string text)
    {
        return LastFeedPost().Contains("\"message\":\"" + text + "\"");
    }

    IEnumerator Failures()
    {
        string custom = null, friends = null, username = null, user = null;
        ArrayList friendList = null;
        object customValue = null;
        CrowdwireManager.socialGraphCustomRequestDidFailEvent += delegate(string e) { custom = e; };
        CrowdwireManager.socialGraphDidReceiveCustomRequestEvent += delegate(object v) { customValue = v; };
        CrowdwireManager.socialGraphFriendRequestDidFailEvent += delegate(string e) { friends = e; };
        CrowdwireManager.socialGraphDidReceiveFriendsEvent += delegate(ArrayList l) { friendList = l; };
        CrowdwireManager.socialGraphUsernameRequestDidFailEvent += delegate(string e) { username = e; };
        CrowdwireManager.socialGraphDidReceiveUsernameEvent += delegate(string n) { user = n; };

        Hashtable parameters = new Hashtable();
        parameters["limit"] = 3;
        SocialGraphBinding.GraphRequest("broken", "GET", parameters);
        yield return StartCoroutine(Until(delegate { return custom != null; }, 100));
        CheckEqual("The service answered status 500", custom, "a 500 answer: the failure message");
        custom = null;
        SocialGraphBinding.GraphRequest("cut", "GET", new Hashtable());
        yield return StartCoroutine(Until(delegate { return custom != null; }, 100));
        Check(custom != null && custom.Length > 0, "a cut answer: the failure message (" + custom + ")");
        SocialGraphBinding.GraphRequest("things/7", "GET", new Hashtable());
        yield return StartCoroutine(Until(delegate { return customValue != null; }, 100));
        Check(customValue is Hashtable, "another path: the custom answer, decoded");
        Check(m_Service.Requests[m_Service.Requests.Count - 1].Contains("\"parameters\":{}"), "an empty table is sent as {}");
        SocialGraphBinding.GetFriends();
        SocialGraphBinding.GetLoggedinUsersName();
        yield return StartCoroutine(Until(delegate { return friendList != null && user != null; }, 100));
        Check(friendList != null && friendList.Count == 1 && (string)((Hashtable)friendList[0])["name"] == "Kim", "the friends' data list");
        CheckEqual("Pat", user, "the user's name");
        Check(friends == null && username == null, "no failures");

        string blogFailed = null;
        bool blogIn = false;
        CrowdwireManager.microblogPostDidFailEvent += delegate(string e) { blogFailed = e; };
        CrowdwireManager.microblogLoginSucceededEvent += delegate { blogIn = true; };
        string timeline = null;
        CrowdwireManager.microblogHomeTimelineDidFailEvent += delegate(string e) { timeline = e; };
        MicroblogBinding.GetHomeTimeline();
        yield return null;
        CheckEqual("User is not logged in", timeline, "logged out, the timeline fails with the reason");
        MicroblogBinding.PostStatusUpdate("hello");
        yield return null;
        CheckEqual("User is not logged in", blogFailed, "logged out, a status fails");
        MicroblogBinding.Login("pat", "secret");
        yield return StartCoroutine(Until(delegate { return blogIn; }, 100));
        Check(blogIn && MicroblogBinding.LoggedInUsername() == "pat", "the status network's login");
        blogFailed = null;
        MicroblogBinding.PostStatusUpdate("hello");
        yield return StartCoroutine(Until(delegate { return blogFailed != null; }, 100));
        CheckEqual("Status is a duplicate.", blogFailed, "the error member of the service's answer");
    }

    void ManagerDecoding()
    {
        CrowdwireManager manager = GameObject.Find("CrowdwireManager").GetComponent<CrowdwireManager>();
        CheckEqual("nothing", PluginProbe.TypeOf(PluginProbe.Thrown(delegate { manager.socialGraphDidReceiveFriends("{{{ not json"); })),
                   "unsubscribed, malformed friends do nothing");
        ArrayList got = null;
        CrowdwireManager.ListHandler handler = delegate(ArrayList l) { got = l; };
        CrowdwireManager.socialGraphDidReceiveFriendsEvent += handler;
        manager.socialGraphDidReceiveFriends("{\"data\": []}");
        Check(got != null && got.Count == 0, "an empty data list");
        got = null;
        manager.socialGraphDidReceiveFriends("{}");
        Check(got != null && got.Count == 0, "{}: a new empty list");
        CheckEqual("InvalidCastException", PluginProbe.TypeOf(PluginProbe.Thrown(delegate { manager.socialGraphDidReceiveFriends("[]"); })), "a top-level array");
        CheckEqual("NullReferenceException", PluginProbe.TypeOf(PluginProbe.Thrown(delegate { manager.socialGraphDidReceiveFriends("nope"); })), "malformed, subscribed");
        CrowdwireManager.socialGraphDidReceiveFriendsEvent -= handler;
        ArrayList timeline = new ArrayList();
        CrowdwireManager.ListHandler timelineHandler = delegate(ArrayList l) { timeline = l; };
        CrowdwireManager.microblogHomeTimelineDidFinishEvent += timelineHandler;
        manager.microblogHomeTimelineDidFinish("[{\"text\": ");
        CheckEqual(null, timeline, "a malformed timeline is passed on as null");
        CrowdwireManager.microblogHomeTimelineDidFinishEvent -= timelineHandler;

        GameServiceMultiplayerManager peers = GameObject.Find("GameServiceMultiplayerManager").GetComponent<GameServiceMultiplayerManager>();
        int count = -1;
        GameServiceMultiplayerManager.CountHandler counter = delegate(int c) { count = c; };
        GameServiceMultiplayerManager.findAllActivityFinishedEvent += counter;
        peers.findAllActivityFinished("0");
        CheckEqual(0L, (long)count, "a count of 0");
        count = -1;
        CheckEqual("FormatException", PluginProbe.TypeOf(PluginProbe.Thrown(delegate { peers.findAllActivityFinished(""); })), "an empty count");
        CheckEqual(-1L, (long)count, "raises nothing");
        GameServiceMultiplayerManager.findAllActivityFinishedEvent -= counter;
    }

    void BindingArguments()
    {
        PluginProbe.Control("record");
        SocialGraphBinding.LoginWithRequestedPermissions(new string[] { "a", "b" });
        Hashtable withRecord = new Hashtable();
        withRecord["r"] = new Record();
        SocialGraphBinding.GraphRequest("me", "GET", withRecord);
        SocialGraphBinding.GraphRequest("me/x", "GET", new Hashtable());
        GameServiceMultiplayerBinding.SendMessageToPeers(new string[] { "a", "b" }, "Check", "OnPeerText", "x", true);
        string calls = PluginProbe.Control("calls");
        Check(calls.Contains("_socialGraphLoginWithRequestedPermissions(\"a,b\")"), "permissions joined by a comma");
        Check(!calls.Contains("_socialGraphGraphRequest(\"me\""), "a table holding a record sends nothing");
        Check(calls.Contains("_socialGraphGraphRequest(\"me/x\", \"GET\", \"{}\")"), "an empty table sends {}");
        Check(calls.Contains("_gameServiceMultiplayerSendMessageToPeers(\"a,b\", \"Check\", \"OnPeerText\", \"x\", true)"), "player ids joined by a comma");
        CheckEqual(0L, (long)GameServiceMultiplayerBinding.SplitIds("").Length, "no player: no id");
        CheckEqual(2L, (long)GameServiceMultiplayerBinding.SplitIds("a,b").Length, "two ids");

        BindingPlatform.SetForTests(0);
        PluginProbe.Control("record");
        ViewdeckBinding.Init();
        ViewdeckBinding.SetAnimationDuration(1f);
        CheckEqual("", SocialGraphBinding.GetSocialGraphAccessToken(), "off the device: no token");
        CheckEqual("", MicroblogBinding.LoggedInUsername(), "no user name");
        CheckEqual("", GameServiceMultiplayerBinding.SendRawMessageToAllPeers("PeerReceiver", "OnBytes", new byte[] { 1 }, true), "a raw send answers empty");
        Check(!GameServiceMultiplayerBinding.IsVOIPAllowed(), "no voice");
        CheckEqual(0L, (long)GameServiceMultiplayerBinding.GetAllConnectedPlayerIds().Length, "no players");
        CheckEqual("", PluginProbe.Control("calls"), "platform 0: the overlay views are not called either");
        BindingPlatform.SetForTests(7);
        ViewdeckBinding.SetAnimationTypeAndSubtype(ViewdeckAnimationType.MoveIn, ViewdeckAnimationSubtype.FromLeft);
        SocialGraphBinding.Logout();
        CheckEqual("_viewdeckSetAnimationTypeAndSubtype(\"moveIn\", \"fromLeft\")\n", PluginProbe.Control("calls"),
                   "platform 7: the overlay views are called, the other bindings not");
        BindingPlatform.SetForTests(-1);
    }

    IEnumerator Peers()
    {
        CheckEqual("not connected", GameServiceMultiplayerBinding.SendMessageToAllPeers("Check", "OnPeerText", "x", true), "no match: not connected");
        CheckEqual("ok", PluginProbe.Control("loopback on"), "the loopback match");
        string[] ids = GameServiceMultiplayerBinding.GetAllConnectedPlayerIds();
        Check(ids.Length == 1 && ids[0] == "loopback:peer", "one peer");
        CheckEqual("", GameServiceMultiplayerBinding.SendMessageToAllPeers("Check", "OnPeerText", "over the match", true), "a text send succeeds");
        yield return null;
        CheckEqual("over the match", m_PeerText, "the text comes back as a message to the object");

        int mainThread = Thread.CurrentThread.ManagedThreadId;
        byte[] data = Encoding.UTF8.GetBytes("bytes é");
        CheckEqual("", GameServiceMultiplayerBinding.SendRawMessageToAllPeers("PeerReceiver", "OnBytes", data, false), "a raw send succeeds");
        yield return StartCoroutine(Until(delegate { return PeerReceiver.received != null; }, 100));
        Check(PeerReceiver.received != null && Encoding.UTF8.GetString(PeerReceiver.received) == "bytes é", "the bytes reach PeerReceiver:OnBytes(byte[])");
        Check(PeerReceiver.threadId != 0 && PeerReceiver.threadId != mainThread, "on the worker thread");

        GameServiceMultiplayerBinding.SendRawMessageToAllPeers("PeerReceiver", "Missing", data, false);
        GameServiceMultiplayerBinding.SendRawMessageToAllPeers("PeerReceiver", "OnBytes", new byte[0], false);
        yield return StartCoroutine(Until(delegate { return PeerReceiver.count >= 2; }, 100));
        CheckEqual(2L, (long)PeerReceiver.count, "a missing method drops its message, the next one arrives");
        CheckEqual(0L, (long)PeerReceiver.received.Length, "an empty message");

        // The class is named exactly: "*" is no pattern, another letter case
        // another class; both are dropped and the next message arrives.
        GameServiceMultiplayerBinding.SendRawMessageToAllPeers("*", "OnBytes", data, false);
        GameServiceMultiplayerBinding.SendRawMessageToAllPeers("peerreceiver", "OnBytes", data, false);
        GameServiceMultiplayerBinding.SendRawMessageToAllPeers("PeerReceiver", "*", data, false);
        GameServiceMultiplayerBinding.SendRawMessageToAllPeers("PeerReceiver", "OnBytes", new byte[] { 9 }, false);
        // One worker delivers in order: the dropped ones went before this.
        yield return StartCoroutine(Until(delegate { return PeerReceiver.count >= 3; }, 100));
        CheckEqual(3L, (long)PeerReceiver.count, "messages to \"*\" or another case reach nobody");
        Check(PeerReceiver.received.Length == 1 && PeerReceiver.received[0] == 9, "the exact class's message arrives");

        string left = null;
        GameServiceMultiplayerManager.PlayerHandler leave = delegate(string p) { left = p; };
        GameServiceMultiplayerManager.playerDidDisconnectFromMatchEvent += leave;
        GameServiceMultiplayerBinding.DisconnectFromMatch();
        yield return null;
        CheckEqual("loopback:peer", left, "leaving the match: the peer disconnects");
        GameServiceMultiplayerManager.playerDidDisconnectFromMatchEvent -= leave;
        CheckEqual(0L, (long)GameServiceMultiplayerBinding.GetAllConnectedPlayerIds().Length, "no players after leaving");
    }

    IEnumerator Coroutines()
    {
        Directory.CreateDirectory(Application.persistentDataPath);
        // A file that is already there ends the wait at the first check.
        string ready = "ready.png";
        File.WriteAllBytes(Path.Combine(Application.persistentDataPath, ready), new byte[] { 1 });
        IEnumerator shot = SundryBinding.TakeScreenshot(ready);
        Check(shot.MoveNext() && shot.Current is WaitForEndOfFrame, "the first step waits for the end of the frame");
        Check(!shot.MoveNext(), "the file exists at the first check: the second step ends it");
        CheckEqual("NotSupportedException", PluginProbe.TypeOf(PluginProbe.Thrown(delegate { shot.Reset(); })), "Reset throws");

        // Stepped within one frame the capture never happens: 300 waits.
        ScreenshotRoutine never = (ScreenshotRoutine)SundryBinding.TakeScreenshot("never.png");
        int steps = 0;
        while (never.MoveNext())
            steps++;
        CheckEqual(301L, (long)steps, "the end-of-frame wait and exactly 300 one-frame waits");
        CheckEqual(300L, (long)never.Tries, "300 tries");

        string path = Path.Combine(Application.persistentDataPath, "scene.png");
        int start = frame;
        yield return StartCoroutine(SundryBinding.TakeScreenshot("scene.png"));
        Check(File.Exists(path), "TakeScreenshot ends once its PNG exists");
        Check(frame - start <= 3, "within a few frames: " + (frame - start));

        CheckEqual("20100102-030405.png", MailWithScreenshotRoutine.ScreenshotName(new DateTime(2010, 1, 2, 3, 4, 5)),
                   "a mailed screenshot's name: an invariant stamp");

        // A download given up while it waits is released: the connection closes.
        IEnumerator download = SundryManager.TextureFromUrl(m_Service.Address + "/hold", delegate(Texture2D t) { }, null);
        Check(download.MoveNext() && download.Current is WWW, "the download is the wait");
        yield return StartCoroutine(Until(delegate { return m_Service.Requests.Count > 0 && m_Service.Requests[m_Service.Requests.Count - 1].StartsWith("GET /hold"); }, 100));
        ((IDisposable)download).Dispose();
        yield return StartCoroutine(Until(delegate { return m_Service.heldClosed; }, 200));
        Check(m_Service.heldClosed, "Dispose while downloading releases the download");

        string error = null;
        bool texture = false;
        yield return StartCoroutine(SundryManager.TextureFromUrl("http://127.0.0.1:" + ClosedPort() + "/none.png",
                                                                 delegate(Texture2D t) { texture = true; }, delegate(string e) { error = e; }));
        Check(error != null && !texture, "a failed download: the error callback only");
    }

    static int ClosedPort()
    {
        System.Net.Sockets.TcpListener l = new System.Net.Sockets.TcpListener(System.Net.IPAddress.Loopback, 0);
        l.Start();
        int port = ((System.Net.IPEndPoint)l.LocalEndpoint).Port;
        l.Stop();
        return port;
    }
}

// Subscribes a handler to the status network's login failure around one call.
public static class MicroblogManagerProbe
{
    public static void Run(CrowdwireManager.FailureHandler handler, Action call)
    {
        CrowdwireManager.microblogLoginDidFailEvent += handler;
        call();
    }
}
