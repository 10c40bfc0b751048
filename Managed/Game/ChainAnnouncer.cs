using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// A pending announcement of the banner.
public class Announcement
{
    public bool isNewBest;
    public int chain;
    public int points;

    public Announcement(bool isNewBest, int chain, int points)
    {
        this.isNewBest = isNewBest;
        this.chain = chain;
        this.points = points;
    }
}

// The race screen's announcement banner: jump chains and a new best score,
// one at a time in the order asked. Two banner halves fly in from the sides
// and on across each other while the chain and message panels pop in and out.
public class ChainAnnouncer : MonoBehaviour
{
    public Component leftBanner;
    public Component rightBanner;
    public Component chainPanel;
    public Component messagePanel;
    public SpriteText chainText;
    public SpriteText messageText;
    public SpriteText titleText;
    public SpriteText pointsText;
    public AudioClip[] newBestClips;
    public List<Announcement> queue;
    public bool busy;

    // The compliment's tier by the chain's length: the first entry whose
    // bound the chain stays below.
    static readonly int[] kTierBounds = { 3, 5, 8, 12, 17, 23, 30 };

    void Start()
    {
        queue = new List<Announcement>();
        titleText.Text = Upper(GameConstants.ChainTitleKey);
        HideAll();
    }

    static string Upper(string key)
    {
        return TextTable.Instance.Get(key).ToUpper();
    }

    public void QueueChain(int chain, int points)
    {
        Queue().Add(new Announcement(false, chain, points));
        ProcessQueue();
    }

    public void QueueNewBest()
    {
        Queue().Add(new Announcement(true, 0, 0));
        ProcessQueue();
    }

    List<Announcement> Queue()
    {
        if (queue == null)
            queue = new List<Announcement>();
        return queue;
    }

    // A chain of 0 or less (a jump without orbs) shows nothing; it is dropped
    // and the next request is tried at once, so it cannot hold up the queue.
    public void ProcessQueue()
    {
        while (!busy && queue != null && queue.Count > 0)
        {
            Announcement next = queue[0];
            queue.RemoveAt(0);
            if (next.isNewBest)
                ShowNewBest();
            else
                ShowChain(next.chain, next.points);
        }
    }

    public void HideAll()
    {
        leftBanner.gameObject.SetActiveRecursively(false);
        rightBanner.gameObject.SetActiveRecursively(false);
        chainPanel.gameObject.SetActiveRecursively(false);
        messagePanel.gameObject.SetActiveRecursively(false);
    }

    void StopAll()
    {
        HideAll();
        StopCoroutine(GameConstants.ChainRoutine);
        StopCoroutine(GameConstants.NewBestRoutine);
        IGameTweens tweens = GameServices.Tweens;
        tweens.Stop(leftBanner.gameObject);
        tweens.Stop(rightBanner.gameObject);
        tweens.Stop(chainPanel.gameObject);
        tweens.Stop(messagePanel.gameObject);
    }

    public void ShowChain(int n, int points)
    {
        if (n <= 0)
            return;
        StopAll();
        pointsText.Text = points.ToString();
        chainText.Text = n + GameConstants.ChainSeparator + Upper(n == 1 ? GameConstants.ChainSingularKey : GameConstants.ChainPluralKey);
        for (int tier = 0; tier < kTierBounds.Length; tier++)
        {
            if (n < kTierBounds[tier])
            {
                messageText.Text = Upper(GameConstants.ComplimentKeyPrefix + (tier + 1));
                break;
            }
        }
        StartCoroutine(GameConstants.ChainRoutine);
    }

    public void ShowNewBest()
    {
        StopAll();
        messageText.Text = Upper(GameConstants.NewBestKey);
        StartCoroutine(GameConstants.NewBestRoutine);
    }

    // The halves arrive from x = -22 and 22, ease to -2 and 2 at t = 1 and
    // fly on across to 18 and -18 at t = 2.
    public void SlideBanners(float t)
    {
        float f = Mathf.Pow(1 - t, 4) * 20;
        if (t >= 1)
        {
            leftBanner.transform.localPosition = new Vector3(f - 2, 0, 0);
            rightBanner.transform.localPosition = new Vector3(2 - f, 0, 0);
        }
        else
        {
            leftBanner.transform.localPosition = new Vector3(-f - 2, 0, 0);
            rightBanner.transform.localPosition = new Vector3(f + 2, 0, 0);
        }
    }

    void StartBanners()
    {
        busy = true;
        leftBanner.gameObject.SetActiveRecursively(true);
        rightBanner.gameObject.SetActiveRecursively(true);
        GameServices.Tweens.Value(gameObject, 0, 2, GameConstants.SlideBannersMethod, 2, 0, GameConstants.BannerEase);
    }

    static void PopIn(Component panel)
    {
        panel.transform.localScale = Vector3.zero;
        panel.gameObject.SetActiveRecursively(true);
        GameServices.Tweens.ScaleTo(panel.gameObject, Vector3.one, 0.25f, GameConstants.GrowEase);
    }

    static void PopOut(Component panel)
    {
        GameServices.Tweens.ScaleTo(panel.gameObject, Vector3.zero, 0.25f, GameConstants.ShrinkEase);
    }

    void Finish()
    {
        HideAll();
        busy = false;
        ProcessQueue();
    }

    IEnumerator ChainRoutine()
    {
        StartBanners();
        yield return new WaitForSeconds(0.25f);
        PopIn(chainPanel);
        yield return new WaitForSeconds(0.7f);
        PopOut(chainPanel);
        PopIn(messagePanel);
        yield return new WaitForSeconds(0.7f);
        PopOut(messagePanel);
        yield return new WaitForSeconds(2.0f);
        Finish();
    }

    IEnumerator NewBestRoutine()
    {
        busy = true;
        GameServices.Sounds.PlayRandomOnce(GameConstants.NewBestSound, newBestClips);
        StartBanners();
        yield return new WaitForSeconds(0.25f);
        PopIn(messagePanel);
        yield return new WaitForSeconds(0.7f);
        PopOut(messagePanel);
        yield return new WaitForSeconds(2.0f);
        Finish();
    }
}
