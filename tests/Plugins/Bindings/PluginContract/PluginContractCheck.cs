using System;
using System.Collections;
using System.IO;
using System.Net;
using System.Net.Sockets;
using System.Text;
using System.Threading;
using VexelEngine;

// The native plug-ins' contract as the scripts see it: the device gate of
// every wrapper, arguments and results crossing intact, answers arriving
// next frame at the managers, the prompt answer's split, headless alerts,
// image sizes and the ad network's request to the service address.
public class PluginContractCheck : SceneCheck
{
    const int WrapperCount = 53;

    string m_Clicked;
    int m_OneText;
    string m_LastOne;
    int m_TwoTexts;
    string m_LastTwo;

    protected override IEnumerator Run()
    {
        PluginProbe.Control("reset");
        foreach (int platform in new int[] { 0, 7 })
        {
            BindingPlatform.SetForTests(platform);
            CheckEqual("ok", PluginProbe.Control("record"), "recording");
            CallEveryWrapper(true, "platform " + platform);
            CheckEqual("", PluginProbe.Control("calls"), "platform " + platform + ": no native call");
        }

        BindingPlatform.SetForTests(-1);
        CheckEqual(BindingPlatform.Device, (int)Application.platform, "the engine's platform");
        DeviceArguments();
        DeviceCallsEveryFunction();
        yield return null; // the answers of the calls above arrive and find no listener

        PromptSplit();
        HandlerTwice();
        yield return StartCoroutine(AnswerFromAnotherThread());
        yield return StartCoroutine(HeadlessAlerts());
        ImageSizes();
        yield return StartCoroutine(AdRequestReachesService());
        yield return StartCoroutine(Loggers());
        PluginProbe.Control("reset");
    }

    // Every wrapper once; off the device each must give exactly its default.
    void CallEveryWrapper(bool checkDefaults, string what)
    {
        string language = SundryBinding.GetCurrentLanguage();
        string localized = SundryBinding.GetLocalizedString("key", "text");
        SundryBinding.ShowAlertWithTitleMessageAndButton("title", "message", "OK");
        SundryBinding.ShowAlertWithTitleMessageAndButtons("title", "message", "Cancel", "OK");
        SundryBinding.SetPromptColors(0xff0000ffu, 0x00ff00ffu, 0x0000ffffu);
        SundryBinding.ShowPromptWithOneField("title", "message", "placeholder", true);
        SundryBinding.ShowPromptWithTwoFields("title", "message", "one", "two", false);
        SundryBinding.ShowWebPage("http://127.0.0.1:9/page");
        bool mail = SundryBinding.IsEmailAvailable();
        bool sms = SundryBinding.IsSMSAvailable();
        SundryBinding.ShowMailComposer("to@example.invalid", "subject", "body", false);
        SundryBinding.ShowMailComposerWithAttachment("no such file", "image/png", "screenshot.png", "to", "subject", "body", true);
        SundryBinding.ShowSMSComposer("body");
        SundryBinding.ShowActivityView();
        SundryBinding.HideActivityView();
        SundryBinding.ShowBezelActivityViewWithLabel("label");
        SundryBinding.ShowBezelActivityViewWithImage("label", "image.png");
        SundryBinding.AskForReview(3, 24f, "title", "message", "http://127.0.0.1:9/store");
        SundryBinding.AskForReviewImmediately("title", "message", "http://127.0.0.1:9/store");
        SundryBinding.PromptForPhoto(1f);
        SundryBinding.ResizeImageAtPath("image.png", 10f, 20f);
        Vector2 size = SundryBinding.GetImageSize("no such image.png");
        SundryBinding.SaveImageToPhotoAlbum("no such image.png");
        SundryBinding.SetPushServiceCredentials("key", "secret");
        SundryBinding.RegisterForRemoteNotifications(7);
        int types = SundryBinding.GetEnabledRemoteNotificationTypes();
        SundryBinding.SetBadgeCount(5);
        int badge = SundryBinding.GetBadgeCount();
        bool unzipped = SundryBinding.UnzipFile("no such archive.zip", "unzipped");
        int orientation = SundryBinding.GetStatusBarOrientation();
        AdslyBinding.Connect("integration", "secret");
        AdslyBinding.DisplayAds(true);
        bool available = GameServiceBinding.IsGameServiceAvailable();
        GameServiceBinding.AuthenticateLocalPlayer();
        bool authenticated = GameServiceBinding.IsPlayerAuthenticated();
        string alias = GameServiceBinding.PlayerAlias();
        string identifier = GameServiceBinding.PlayerIdentifier();
        bool underage = GameServiceBinding.IsUnderage();
        GameServiceBinding.RetrieveFriends();
        GameServiceBinding.LoadPlayerData(new string[] { "a", "b" });
        GameServiceBinding.LoadLeaderboardCategoryTitles();
        GameServiceBinding.ReportScore(7L, "gate");
        GameServiceBinding.ShowLeaderboardWithTimeScope(2);
        GameServiceBinding.ShowLeaderboardWithTimeScopeAndCategoryId(1, "gate");
        GameServiceBinding.RetrieveScores(false, 2, 1, 10);
        GameServiceBinding.RetrieveScoresForCategory(true, 0, 1, 5, "gate");
        GameServiceBinding.RetrieveScoresForPlayerId("nobody");
        GameServiceBinding.RetrieveScoresForPlayerIdAndCategory("nobody", "gate");
        GameServiceBinding.ReportAchievement("gate", 50f);
        GameServiceBinding.GetAchievements();
        GameServiceBinding.ResetAchievements();
        GameServiceBinding.ShowAchievements();
        GameServiceBinding.RetrieveAchievementMetadata();
        if (!checkDefaults)
            return;
        CheckEqual("en", language, what + ": GetCurrentLanguage");
        CheckEqual("", localized, what + ": GetLocalizedString");
        Check(!mail && !sms, what + ": IsEmailAvailable, IsSMSAvailable");
        CheckEqual(new Vector3(0f, 0f, 0f), (Vector3)size, what + ": GetImageSize");
        CheckEqual(0L, (long)types, what + ": GetEnabledRemoteNotificationTypes");
        CheckEqual(0L, (long)badge, what + ": GetBadgeCount");
        Check(!unzipped, what + ": UnzipFile");
        CheckEqual(1L, (long)orientation, what + ": GetStatusBarOrientation");
        Check(!available && !authenticated && !underage, what + ": IsGameServiceAvailable, IsPlayerAuthenticated, IsUnderage");
        CheckEqual("", alias, what + ": PlayerAlias");
        CheckEqual("", identifier, what + ": PlayerIdentifier");
    }

    // On the device every wrapper reaches its own native function once.
    void DeviceCallsEveryFunction()
    {
        ExpectLog(LogType.Error, "SaveImageToPhotoAlbum: no image at no such image.png");
        ExpectLog(LogType.Error, "UnzipFile: cannot open the archive no such archive.zip");
        PluginProbe.Control("record");
        CallEveryWrapper(false, "device");
        string[] calls = PluginProbe.Control("calls").TrimEnd('\n').Split('\n');
        CheckEqual((long)WrapperCount, (long)calls.Length, "device: one native call per wrapper");
        CheckEqual("_sundryGetCurrentLanguage()", calls[0], "device: first call");
        CheckEqual("_sundryShowAlertWithTitleMessageAndButtons(\"title\", \"message\", \"Cancel\", \"OK\")", calls[3], "device: an alert's arguments");
        CheckEqual("_adslyConnect(\"integration\", \"secret\")", calls[30], "device: the ad network's call");
        CheckEqual("_gameServiceLoadPlayerData(\"a,b\")", calls[39], "device: identifiers joined by a comma");
        CheckEqual("_gameServiceReportScore(7, \"gate\")", calls[41], "device: a score widened to 64 bits");
        CheckEqual("_gameServiceRetrieveAchievementMetadata()", calls[WrapperCount - 1], "device: last call");
    }

    void DeviceArguments()
    {
        PluginProbe.Control("record");
        CheckEqual(null, SundryBinding.GetLocalizedString("é", null), "a null default text comes back null");
        SundryBinding.ShowBezelActivityViewWithImage("é", null);
        SundryBinding.SetBadgeCount(-3);
        CheckEqual(-3L, (long)SundryBinding.GetBadgeCount(), "the badge number");
        GameServiceBinding.ReportScore(1L << 40, "wide");
        SundryBinding.ResizeImageAtPath("x", 0.5f, -2f);
        CheckEqual("_sundryGetLocalizedString(\"é\", null)\n" +
                   "_sundryShowBezelActivityViewWithImage(\"é\", null)\n" +
                   "_sundrySetBadgeCount(-3)\n" +
                   "_sundryGetBadgeCount()\n" +
                   "_gameServiceReportScore(1099511627776, \"wide\")\n" +
                   "_sundryResizeImageAtPath(\"x\", 0.5, -2)\n",
                   PluginProbe.Control("calls"), "arguments arrive intact");
        string first = SundryBinding.GetCurrentLanguage();
        string second = SundryBinding.GetCurrentLanguage();
        Check(first.Length >= 2 && first == second, "the language is a code, the same each call");
    }

    void OnOneText(string text)
    {
        m_OneText++;
        m_LastOne = text;
    }

    void OnTwoTexts(string first, string second)
    {
        m_TwoTexts++;
        m_LastTwo = first + "/" + second;
    }

    SundryManager Manager()
    {
        return GameObject.Find("SundryManager").GetComponent<SundryManager>();
    }

    void PromptSplit()
    {
        SundryManager manager = Manager();
        Check(manager != null, "the manager took its class's name at wake-up");
        Check(PluginProbe.Thrown(delegate { manager.alertPromptEnteredText("a|||b"); }) == null, "no subscriber: nothing happens");
        SundryManager.alertPromptEnteredTextEvent += OnOneText;
        SundryManager.alertPromptEnteredTwoTextsEvent += OnTwoTexts;
        string[][] cases = {
            new string[] { "a", "one", "a" },
            new string[] { "a|||b", "two", "a/b" },
            new string[] { "a||||||b", "none", null },
            new string[] { "|||", "two", "/" },
            new string[] { "", "one", "" },
            new string[] { "a||||b", "two", "a/|b" },
        };
        foreach (string[] c in cases)
        {
            m_OneText = m_TwoTexts = 0;
            m_LastOne = m_LastTwo = null;
            manager.alertPromptEnteredText(c[0]);
            string raised = m_OneText == 1 && m_TwoTexts == 0 ? "one" : m_TwoTexts == 1 && m_OneText == 0 ? "two" : m_OneText + m_TwoTexts == 0 ? "none" : "both";
            CheckEqual(c[1], raised, "prompt answer \"" + c[0] + "\": event");
            CheckEqual(c[2], raised == "one" ? m_LastOne : m_LastTwo, "prompt answer \"" + c[0] + "\": texts");
        }
        SundryManager.alertPromptEnteredTextEvent -= OnOneText;
        SundryManager.alertPromptEnteredTwoTextsEvent -= OnTwoTexts;
    }

    void HandlerTwice()
    {
        SundryManager manager = Manager();
        m_OneText = 0;
        SundryManager.imageSavedToDocumentsEvent += OnOneText;
        SundryManager.imageSavedToDocumentsEvent += OnOneText;
        manager.imageSavedToDocuments("path");
        CheckEqual(2L, (long)m_OneText, "a handler added twice runs twice");
        SundryManager.imageSavedToDocumentsEvent -= OnOneText;
        manager.imageSavedToDocuments("path");
        CheckEqual(3L, (long)m_OneText, "one remove takes one registration");
        SundryManager.imageSavedToDocumentsEvent -= OnOneText;
        manager.imageSavedToDocuments("path");
        CheckEqual(3L, (long)m_OneText, "removed");
    }

    void OnClicked(string title)
    {
        m_Clicked = title;
    }

    IEnumerator AnswerFromAnotherThread()
    {
        SundryManager.alertViewClickedButtonEvent += OnClicked;
        m_Clicked = null;
        CheckEqual("ok", PluginProbe.Control("post SundryManager alertViewClickedButton from a thread"), "posted");
        CheckEqual(null, m_Clicked, "an answer is not delivered at once");
        yield return null;
        CheckEqual("from a thread", m_Clicked, "an answer posted by another thread arrives next frame");
        SundryManager.alertViewClickedButtonEvent -= OnClicked;
    }

    IEnumerator HeadlessAlerts()
    {
        SundryManager.alertViewClickedButtonEvent += OnClicked;
        m_Clicked = null;
        SundryBinding.ShowAlertWithTitleMessageAndButtons("Reset?", "All progress goes.", "Cancel", "Reset");
        CheckEqual(null, m_Clicked, "the alert's answer waits for the next frame");
        yield return null;
        CheckEqual("Cancel", m_Clicked, "headless, a two-button alert answers its cancel title");

        m_Clicked = null;
        SundryBinding.ShowAlertWithTitleMessageAndButton("Note", "Something", "Fine");
        yield return null;
        CheckEqual("Fine", m_Clicked, "a one-button alert answers its only button");

        m_Clicked = null;
        PluginProbe.Control("button Reset");
        SundryBinding.ShowAlertWithTitleMessageAndButtons("Reset?", "All progress goes.", "Cancel", "Reset");
        yield return null;
        CheckEqual("Reset", m_Clicked, "a scripted button");
        SundryManager.alertViewClickedButtonEvent -= OnClicked;
    }

    // The sample loggers write a line for each answer while enabled.
    IEnumerator Loggers()
    {
        SundryEventLogger sundry = gameObject.AddComponent<SundryEventLogger>();
        GameServiceEventLogger service = gameObject.AddComponent<GameServiceEventLogger>();
        Check(sundry != null && service != null, "the loggers");
        ExpectLog(LogType.Log, "alertPromptEnteredTwoTextsEvent: one, two");
        ExpectLog(LogType.Log, "retrieveScoresDidLoadEvent: 1");
        ExpectLog(LogType.Log, "<Score> category: c, formattedValue: 5, date: 1970-01-01 00:00:01.000, rank: 1, alias: Al");
        ExpectLog(LogType.Log, "playerDidAuthenticateEvent");
        PluginProbe.Control("post SundryManager alertPromptEnteredText one|||two");
        PluginProbe.Control("post GameServiceManager retrieveScoresDidLoad [{\"category\":\"c\",\"date\":1,\"formattedValue\":\"5\",\"playerId\":\"p\",\"rank\":1,\"value\":5,\"alias\":\"Al\"}]");
        PluginProbe.Control("post GameServiceManager playerDidAuthenticate someone");
        yield return null;
        Destroy(sundry);
        Destroy(service);
        yield return null;
    }

    static void WritePngHeader(string path, int width, int height)
    {
        byte[] head = { 0x89, (byte)'P', (byte)'N', (byte)'G', 13, 10, 26, 10, 0, 0, 0, 13, (byte)'I', (byte)'H', (byte)'D', (byte)'R',
                        (byte)(width >> 24), (byte)(width >> 16), (byte)(width >> 8), (byte)width,
                        (byte)(height >> 24), (byte)(height >> 16), (byte)(height >> 8), (byte)height, 8, 6, 0, 0, 0 };
        File.WriteAllBytes(path, head);
    }

    void ImageSizes()
    {
        string png = Path.Combine(Application.persistentDataPath, "size.png");
        Directory.CreateDirectory(Application.persistentDataPath);
        WritePngHeader(png, 640, 480);
        CheckEqual(new Vector3(640f, 480f, 0f), (Vector3)SundryBinding.GetImageSize(png), "the size of a PNG");
        byte[] jpeg = { 0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0, 0xFF, 0xC0, 0, 11, 8, 0x01, 0xE0, 0x02, 0x80, 3, 1, 0x22, 0 };
        string jpg = Path.Combine(Application.persistentDataPath, "size.jpg");
        File.WriteAllBytes(jpg, jpeg);
        CheckEqual(new Vector3(640f, 480f, 0f), (Vector3)SundryBinding.GetImageSize(jpg), "the size of a JPEG");
        CheckEqual(new Vector3(0f, 0f, 0f), (Vector3)SundryBinding.GetImageSize(png + ".missing"), "no file: 0, 0");
        CheckEqual(new Vector3(640f, 480f, 0f), (Vector3)SundryBinding.ImageSizeFromText("640,480"), "\"640,480\"");
        CheckEqual(new Vector3(0f, 0f, 0f), (Vector3)SundryBinding.ImageSizeFromText("0,0"), "\"0,0\"");
        CheckEqual(new Vector3(0f, 0f, 0f), (Vector3)SundryBinding.ImageSizeFromText("abc"), "\"abc\"");
        CheckEqual(new Vector3(0f, 0f, 0f), (Vector3)SundryBinding.ImageSizeFromText("1,2,3"), "\"1,2,3\"");

        // The photo album is a folder of the documents; a second copy of a
        // picture does not replace the first.
        SundryBinding.SaveImageToPhotoAlbum(png);
        SundryBinding.SaveImageToPhotoAlbum(png);
        // The copies are made off the main thread: "saves" waits for them.
        PluginProbe.Control("saves");
        string album = Path.Combine(Application.persistentDataPath, "Photo Album");
        Check(File.Exists(Path.Combine(album, "size.png")) && File.Exists(Path.Combine(album, "size 2.png")), "two copies in the album");
        CheckEqual(new Vector3(640f, 480f, 0f), (Vector3)SundryBinding.GetImageSize(Path.Combine(album, "size 2.png")), "the copy is the picture");
    }

    // A one-request HTTP server on the loopback: keeps what it received.
    class OneRequestServer
    {
        public int port;
        public volatile string request;
        TcpListener m_Listener;

        public OneRequestServer()
        {
            m_Listener = new TcpListener(IPAddress.Loopback, 0);
            m_Listener.Start();
            port = ((IPEndPoint)m_Listener.LocalEndpoint).Port;
            Thread thread = new Thread(Serve);
            thread.IsBackground = true;
            thread.Start();
        }

        void Serve()
        {
            using (TcpClient client = m_Listener.AcceptTcpClient())
            {
                NetworkStream stream = client.GetStream();
                MemoryStream received = new MemoryStream();
                byte[] buffer = new byte[4096];
                int expected = -1;
                while (expected < 0 || received.Length < expected)
                {
                    int n = stream.Read(buffer, 0, buffer.Length);
                    if (n <= 0)
                        break;
                    received.Write(buffer, 0, n);
                    string text = Encoding.UTF8.GetString(received.ToArray());
                    int end = text.IndexOf("\r\n\r\n");
                    if (end >= 0 && expected < 0)
                    {
                        int length = 0;
                        foreach (string line in text.Substring(0, end).Split('\n'))
                            if (line.ToLowerInvariant().StartsWith("content-length:"))
                                length = int.Parse(line.Substring(15).Trim());
                        expected = Encoding.UTF8.GetByteCount(text.Substring(0, end + 4)) + length;
                    }
                }
                byte[] answer = Encoding.ASCII.GetBytes("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                stream.Write(answer, 0, answer.Length);
                request = Encoding.UTF8.GetString(received.ToArray());
            }
            m_Listener.Stop();
        }
    }

    IEnumerator AdRequestReachesService()
    {
        OneRequestServer server = new OneRequestServer();
        PluginProbe.Control("service http://127.0.0.1:" + server.port + "/");
        AdslyBinding.Connect("integration-é", "secret-1");
        for (int i = 0; i < 250 && server.request == null; i++)
        {
            Thread.Sleep(10);
            yield return null;
        }
        string request = server.request ?? "";
        Check(request.StartsWith("POST /ads/connect "), "the ad network's connect request reached the service: " + request.Split('\r')[0]);
        Check(request.Contains("\"integrationKey\":\"integration-é\""), "with the integration key");
        Check(request.Contains("\"secretKey\":\"secret-1\""), "and the secret key");
    }
}
