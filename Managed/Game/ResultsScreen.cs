using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// The screen after a run: the run's statistics as rows, the score and
// whether it is the chosen vehicle's new best (the race stored all of it as
// it ended), perhaps a review prompt, and replay, menu and share buttons.
public class ResultsScreen : GameScreen
{
    public GameObject background;
    public Component scoreLine;
    public Transform rowContainer;
    public VexelEngine.Object rowPrefab;
    public Transform dragArea;
    public SpriteText titleText;
    public StateButton replayButton;
    public StateButton menuButton;
    public StateButton shareButton;
    public SpriteText newBestLabel;
    public SpriteText scoreTitle;
    public SpriteText scoreValue;
    public AudioClip[] newBestClips;
    public DragScroller dragScroller;
    public float blinkTimer;
    public bool newBest;
    public bool blinkState;

    static string Upper(string key)
    {
        return TextTable.Instance.Get(key).ToUpper();
    }

    public override void OnScreenStart()
    {
        titleText.Text = Upper(GameConstants.ResultsTitleKey);
        replayButton.Text = Upper(GameConstants.ReplayKey);
        menuButton.Text = Upper(GameConstants.MenuKey);
        shareButton.Text = Upper(GameConstants.ShareKey);
        newBestLabel.Text = Upper(GameConstants.NewBestKey);
        WireControl(replayButton, GameConstants.ReplayMethod);
        WireControl(menuButton, GameConstants.QuitToMenuMethod);
        WireControl(shareButton, GameConstants.ShareMethod);
    }

    // The background's own copy of its material, made by the first fade:
    // it goes with the screen.
    Material m_FadeMaterial;

    void OnDestroy()
    {
        if (m_FadeMaterial != null)
            Destroy(m_FadeMaterial);
    }

    void FadeBackground(float alpha, float duration, bool fromZero)
    {
        Material material = background.renderer.material;
        m_FadeMaterial = material;
        Color c = material.color;
        if (fromZero)
            material.color = new Color(c.r, c.g, c.b, 0);
        GameServices.Tweens.ColorTo(background, new Color(c.r, c.g, c.b, alpha), duration, 0, null, null);
    }

    static Transform TransformOf(VexelEngine.Object made)
    {
        GameObject go = made as GameObject;
        if (go != null)
            return go.transform;
        return ((Component)made).transform;
    }

    // The vehicle's best-score preference key: the chosen vehicle's
    // identifier, or the first vehicle's without a choice.
    public static string VehicleKey()
    {
        VehicleOption chosen = PlaySetup.Instance.selectedVehicle;
        if (chosen != null)
            return chosen.identifier;
        return GameConstants.VehicleIdentifiers[0];
    }

    public int ShowRows()
    {
        StatsManager stats = StatsManager.Instance;
        int layer = LayerMask.NameToLayer(GameConstants.StatRowLayer);
        int rows = 0;
        foreach (STATS_ID number in stats.order)
        {
            Stats stat = stats.Get(number);
            if (!stat.shown)
                continue;
            Transform row = TransformOf(Instantiate(rowPrefab));
            row.parent = rowContainer;
            row.localPosition = new Vector3(0, 0.2f - 0.7f * rows, 0);
            if (layer >= 0)
                foreach (Transform child in row)
                    child.gameObject.layer = layer;
            row.SendMessage(GameConstants.RowLabelMessage, Upper(GameConstants.StatLabelPrefix + (int)number));
            row.SendMessage(GameConstants.RowValueMessage, stat.GetRunValueText());
            if (stat.newRecord)
            {
                row.SendMessage(GameConstants.RowNewRecordMessage);
                stat.newRecord = false;
            }
            rows++;
        }
        return rows;
    }

    public override IEnumerator EnterRoutine()
    {
        FadeBackground(0.5f, 0.3f, true);
        int rows = ShowRows();
        dragScroller = (DragScroller)GetComponent(GameConstants.DragScrollerClass);
        if (dragScroller != null)
        {
            dragScroller.minY = 1.5f;
            dragScroller.maxY = Mathf.Max(0, 0.7f * rows - 2.7f);
        }

        // The race stored its outcome as it ended: this screen shows it.
        KeyValueStore store = KeyValueStore.Instance;
        int score = store.GetInt(GameConstants.ScoreKey);
        scoreTitle.Text = Upper(GameConstants.ScoreTitleKey);
        scoreValue.Text = score.ToString();
        GameTrace.Note("results " + score);
        Vector3 p = scoreLine.transform.localPosition;
        scoreLine.transform.localPosition = new Vector3(-(scoreTitle.TopLeft.x + scoreValue.BottomRight.x) / 2, p.y, p.z);

        if (store.Contains(GameConstants.NewBestStoreKey) && store.GetInt(GameConstants.NewBestStoreKey) == 1)
        {
            newBestLabel.Hide(false);
            newBest = true;
            GameServices.Sounds.PlayRandomOnce(GameConstants.NewBestSound, newBestClips);
        }
        else
        {
            newBestLabel.Hide(true);
        }
        if (StatsManager.Instance.Get(STATS_ID.RUNS_PLAYED).value > 10)
            SundryBinding.AskForReview(2, 48, TextTable.Instance.Get(GameConstants.ReviewTitleKey),
                                       TextTable.Instance.Get(GameConstants.ReviewMessageKey),
                                       TextTable.Instance.Get(GameConstants.ReviewLinkKey));
        yield return new WaitForSeconds(0.3f);
        EnterDone();
    }

    public override IEnumerator ExitRoutine()
    {
        Screen.sleepTimeout = 20;
        FadeBackground(0, 0.2f, false);
        yield return new WaitForSeconds(0.2f);
        ExitDone();
    }

    void Update()
    {
        blinkTimer += Time.deltaTime;
        if (blinkTimer > 0.5f)
        {
            blinkState = !blinkState;
            if (newBest)
                newBestLabel.Hide(!blinkState);
            // Half a second after the last change was due, not after the
            // frame that found it: the blink keeps its beat at any frame
            // rate.
            blinkTimer -= 0.5f;
        }
        if (dragArea != null)
            dragArea.localScale = dragScroller != null && dragScroller.IsDragging() ? new Vector3(5, 5, 1) : new Vector3(1, 1, 1);
    }

    // The race level and the chosen vehicle's track.
    public static List<string> RaceLevels()
    {
        VehicleOption chosen = PlaySetup.Instance.selectedVehicle;
        int number = chosen != null ? chosen.levelNumber : 1;
        return new List<string> { GameConstants.RaceLevel, GameConstants.TrackLevelPrefix + number };
    }

    public void Replay()
    {
        manager.LoadLevels(RaceLevels());
    }

    public void QuitToMenu()
    {
        manager.LoadLevel(GameConstants.MenuLevel);
    }

    public void Share()
    {
        TextTable texts = TextTable.Instance;
        SocialGraphHelper.Instance.PostMessageWithLink(texts.Get(GameConstants.ShareMessageKey), texts.Get(GameConstants.ShareLinkKey),
                                                       texts.Get(GameConstants.ShareLinkNameKey), texts.Get(GameConstants.ShareImageKey),
                                                       texts.Get(GameConstants.ShareCaptionKey));
    }

    public void ShowMenuStartScreen()
    {
        PlaySetup.Instance.returnToMenu = true;
        manager.LoadLevelWithStartScreen(GameConstants.MenuLevel, GameConstants.MenuStartScreen);
    }
}
