using System.Collections;
using VexelEngine;

// The chain announcer: one announcement at a time in the order asked, a
// chain of 0 dropped without holding up the queue, singular and plural
// words, the compliment tiers and the banner halves' path.
public class AnnouncerChecks : SceneCheck
{
    RecordingSounds m_Sounds = new RecordingSounds();
    RecordingTweens m_Tweens = new RecordingTweens();

    void Awake()
    {
        GameServices.Sounds = m_Sounds;
        GameServices.Tweens = m_Tweens;
        TextTable.Instance.LoadText("chain.title\tChain\nchain.one\tjump\nchain.many\tjumps\nnew.best\tNew best!\n" +
                                    "compliment.1\tt1\ncompliment.2\tt2\ncompliment.3\tt3\ncompliment.4\tt4\n" +
                                    "compliment.5\tt5\ncompliment.6\tt6\ncompliment.7\tt7\n");
    }

    static Component Part(string name, Transform parent)
    {
        GameObject go = new GameObject(name);
        go.transform.parent = parent;
        return go.transform;
    }

    public TextAsset font;

    SpriteText Text(string name, Transform parent)
    {
        GameObject go = new GameObject(name);
        go.transform.parent = parent;
        SpriteText text = (SpriteText)go.AddComponent(typeof(SpriteText));
        text.SetFont(font, null);
        return text;
    }

    protected override IEnumerator Run()
    {
        GameObject root = new GameObject("Announcer");
        ChainAnnouncer a = (ChainAnnouncer)root.AddComponent(typeof(ChainAnnouncer));
        a.leftBanner = Part("Left", root.transform);
        a.rightBanner = Part("Right", root.transform);
        a.chainPanel = Part("ChainPanel", root.transform);
        a.messagePanel = Part("MessagePanel", root.transform);
        a.chainText = Text("ChainText", a.chainPanel.transform);
        a.messageText = Text("MessageText", a.messagePanel.transform);
        a.titleText = Text("Title", root.transform);
        a.pointsText = Text("Points", a.chainPanel.transform);
        a.newBestClips = new AudioClip[0];
        yield return null;
        CheckEqual("CHAIN", a.titleText.Text, "the title at start");
        Check(!a.leftBanner.gameObject.active && !a.messagePanel.gameObject.active, "everything hidden at start");

        // A jump without orbs (chain 0) comes first: it must not stall the
        // queue (it used to, losing the chain and the new best behind it).
        a.QueueChain(0, 100);
        a.QueueChain(1, 250);
        a.QueueNewBest();
        Check(a.busy, "the chain behind a chain of 0 starts at once");
        CheckEqual("1 JUMP", a.chainText.Text, "chain 1 is singular");
        CheckEqual("250", a.pointsText.Text, "its points");
        CheckEqual("T1", a.messageText.Text, "its compliment");
        CheckEqual(1, a.queue.Count, "the new best waits");
        Check(a.leftBanner.gameObject.active && a.rightBanner.gameObject.active, "the banner halves fly in");
        RecordingTweens.Call slide = m_Tweens.Last("value");
        Check(slide != null && slide.target == root && slide.receiver == "SlideBanners" && slide.from == 0 && slide.to == 2 &&
              slide.duration == 2, "the banners' value tween: 0 to 2 over 2 s, to SlideBanners");
        float started = Time.time;
        yield return Frames(20);
        Check(a.chainPanel.gameObject.active && !a.messagePanel.gameObject.active, "the chain panel pops in after 0.25 s");
        yield return Frames(45);
        Check(a.messagePanel.gameObject.active, "the message panel follows 0.7 s later");
        int guard = 0;
        while (a.messageText.Text != "NEW BEST!" && guard++ < 260)
            yield return null;
        float waited = Time.time - started;
        Check(waited >= 3.65f && waited < 3.65f + 4f / 60, "the new best starts 3.65 s after the chain (" + waited + ")");
        CheckEqual(1, m_Sounds.Count("random " + GameConstants.NewBestSound), "a new-best sound plays");
        Check(a.busy && !a.chainPanel.gameObject.active, "the new best shows no chain panel");
        CheckEqual(0, a.queue.Count, "the queue is empty");

        // The compliment tiers, shown directly.
        int[] chains = { 2, 3, 4, 5, 7, 8, 11, 12, 16, 17, 22, 23, 29 };
        string[] tiers = { "T1", "T2", "T2", "T3", "T3", "T4", "T4", "T5", "T5", "T6", "T6", "T7", "T7" };
        for (int i = 0; i < chains.Length; i++)
        {
            a.ShowChain(chains[i], 0);
            CheckEqual(tiers[i], a.messageText.Text, "chain " + chains[i] + " compliment");
        }
        CheckEqual("29 JUMPS", a.chainText.Text, "plural");
        a.ShowChain(30, 0);
        CheckEqual("T7", a.messageText.Text, "chain 30 keeps the compliment");
        CheckEqual("30 JUMPS", a.chainText.Text, "chain 30's count");

        float[] ts = { 0, 1, 2 };
        float[] lefts = { -22, -2, 18 };
        for (int i = 0; i < ts.Length; i++)
        {
            a.SlideBanners(ts[i]);
            CheckEqual(lefts[i], a.leftBanner.transform.localPosition.x, 1e-4f, "left half at t = " + ts[i]);
            CheckEqual(-lefts[i], a.rightBanner.transform.localPosition.x, 1e-4f, "right half at t = " + ts[i]);
        }
    }
}
