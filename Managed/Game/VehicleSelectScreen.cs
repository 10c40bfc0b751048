using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using VexelEngine;

// Shows the vehicle picked on the carousel (name, description, two stat
// bars, a preview) and starts the game with it; the very first start goes
// through the tutorial, which loads the chosen levels when it ends.
public class VehicleSelectScreen : MenuScreen
{
    public SpriteText caption1;
    public ListPanel namePanel;
    public SpriteText description;
    public SpriteText caption2;
    public SpriteText caption3;
    public SpriteText caption4;
    public Transform statBar1;
    public Transform statBar2;
    public Renderer preview;
    public ListEntry startEntry;
    public ListEntry backEntry;
    public bool active = true;
    public float target1;
    public float target2;

    // Full scale of the two stats shown: the top speed and the start speed.
    const float Stat1Scale = 100f;
    const float Stat2Scale = 90f;
    const float BarRate = 2.5f;
    const float RefreshDelay = 0.21f;
    const float TransitionLead = 0.2f;
    const float TransitionLag = 0.25f;

    static string Upper(string text)
    {
        return text.ToUpper(CultureInfo.CurrentCulture);
    }

    public override void Build()
    {
        TextTable texts = TextTable.Instance;
        caption1.Text = Upper(texts.Get(GameConstants.VehicleCaptionKey1));
        caption2.Text = Upper(texts.Get(GameConstants.VehicleCaptionKey2));
        caption3.Text = Upper(texts.Get(GameConstants.VehicleCaptionKey3));
        caption4.Text = Upper(texts.Get(GameConstants.VehicleCaptionKey4));
        startEntry.SetCallback(this, GameConstants.PlayMethod);
        backEntry.SetCallback(this, GameConstants.BackMethod);
        backEntry.SetLabel(Upper(texts.Get(GameConstants.BackTextKey)));
    }

    public void ShowVehicle(VehicleOption option)
    {
        PlaySetup.Instance.selectedVehicle = option;
        if (!gameObject.active)
            return;
        StopCoroutine(GameConstants.VehicleRefreshRoutine);
        StartCoroutine(GameConstants.VehicleRefreshRoutine);
        target1 = option.rating1 / Stat1Scale;
        target2 = option.rating3 / Stat2Scale;
        Component prefab = option.vehiclePrefab as Component;
        GameObject vehicle = prefab != null ? prefab.gameObject : (GameObject)option.vehiclePrefab;
        VehicleEntity entity = (VehicleEntity)vehicle.GetComponent(GameConstants.VehicleClass);
        preview.material.mainTexture = entity.previewTexture;
    }

    // Quick changes of the selection show only the last one's texts.
    public IEnumerator RefreshVehicleTexts()
    {
        yield return new WaitForSeconds(RefreshDelay);
        VehicleOption option = PlaySetup.Instance.selectedVehicle;
        TextTable texts = TextTable.Instance;
        namePanel.SetTitle(Upper(texts.Get(option.identifier + GameConstants.VehicleNameSuffix)));
        description.Text = Upper(texts.Get(option.identifier + GameConstants.VehicleDescriptionSuffix));
        startEntry.SetLabel(Upper(texts.Get(GameConstants.StartGameKey)));
    }

    void Update()
    {
        float step = Time.deltaTime * BarRate;
        if (BarUsable(statBar1, 1))
            statBar1.localScale = Vector3.Lerp(statBar1.localScale, new Vector3(1f, target1, 1f), step);
        if (BarUsable(statBar2, 2))
            statBar2.localScale = Vector3.Lerp(statBar2.localScale, new Vector3(1f, target2, 1f), step);
    }

    // A bar a damaged level lost (its reference reads as null) is left out,
    // said once rather than failing every frame.
    bool m_MissingBarReported;

    bool BarUsable(Transform bar, int number)
    {
        if (bar != null)
            return true;
        if (!m_MissingBarReported)
            Debug.LogError("The vehicle screen has no stat bar " + number + " (a damaged level?); it is left out");
        m_MissingBarReported = true;
        return false;
    }

    public void OnPlay()
    {
        VehicleOption option = PlaySetup.Instance.selectedVehicle;
        // None when the carousel was left out (a damaged level, said there).
        if (option == null)
            return;
        PlayerPrefs.SetString(GameConstants.LastVehiclePref, option.identifier);
        List<string> levels = new List<string> {
            GameConstants.RaceLevel, GameConstants.TrackLevelPrefix + option.levelNumber.ToString(CultureInfo.InvariantCulture) };
        // A build without the tutorial level goes straight to the race, and
        // so does a data folder whose tutorial file cannot be loaded (the
        // load, which reads the file, passes it by); either way the first
        // start is still owed to the tutorial once it is there: it is noted
        // when the tutorial shows, not here.
        if (PlayerPrefs.GetInt(GameConstants.FirstStartPref, 0) == 0 &&
            Application.CanStreamedLevelBeLoaded(GameConstants.TutorialLevel))
        {
            PlaySetup.Instance.levelsToLoad = levels;
            PlaySetup.Instance.tutorialOwed = true;
            navigator.LoadLevelOnTheWay(GameConstants.TutorialLevel, levels);
        }
        else
            navigator.LoadLevelsFromMenu(levels);
    }

    public void Back()
    {
        if (active)
            navigator.GoBack(false);
    }

    public override void Activate()
    {
        active = true;
        startEntry.EnableInput();
        backEntry.EnableInput();
    }

    public override void Deactivate()
    {
        active = false;
        startEntry.DisableInput();
        backEntry.DisableInput();
    }

    public override void SetTransition(float progress, bool reverse)
    {
        base.SetTransition(reverse ? progress - TransitionLag : progress + TransitionLead, reverse);
    }
}
