using System.Collections.Generic;
using System.Globalization;
using VexelEngine;

// The menu's first screen: three buttons to other screens, a fourth with a
// handler of its own, and the menu music.
public class TitleScreen : MenuScreen
{
    public SoundStateButton button1;
    public SoundStateButton button2;
    public SoundStateButton button3;
    public SoundStateButton button4;
    public AudioClip menuMusic;

    // Buttons read in capitals, as on every other screen.
    static string Caption(string key)
    {
        return TextTable.Instance.Get(key).ToUpper(CultureInfo.CurrentCulture);
    }

    public override void Build()
    {
        WireButton(button1, GameConstants.TitleButton1Method);
        button1.Text = Caption(GameConstants.TitleCaption1Key);
        WireButton(button2, GameConstants.TitleButton2Method);
        button2.Text = Caption(GameConstants.TitleCaption2Key);
        WireButton(button3, GameConstants.TitleButton3Method);
        button3.Text = Caption(GameConstants.TitleCaption3Key);

        button4.Text = Caption(GameConstants.TitleCaption4Key);
        // Off and on again, so that the caption's new layout is taken up.
        button4.gameObject.SetActiveRecursively(false);
        button4.gameObject.SetActiveRecursively(true);
        WireButton(button4, GameConstants.TitleButton4Method);

        // Music still playing from an earlier visit goes on undisturbed.
        if (!GameServices.Sounds.HasSound(GameConstants.MenuMusicName))
            GameServices.Sounds.PlayMusic(GameConstants.MenuMusicName, menuMusic, true);
    }

    public override void Activate()
    {
        button1.reacts = true;
        button2.reacts = true;
        button3.reacts = true;
    }

    public override void Deactivate()
    {
        button1.reacts = false;
        button2.reacts = false;
        button3.reacts = false;
    }

    public void OnTitleButton1()
    {
        if (button1.reacts)
            navigator.GoTo(GameConstants.SelectScreenName, false);
    }

    public void OnTitleButton2()
    {
        if (button2.reacts)
            navigator.GoTo(GameConstants.SettingsScreenName, false);
    }

    public void OnTitleButton3()
    {
        if (button3.reacts)
            navigator.GoTo(GameConstants.ExtrasScreenName, false);
    }

    public void OnTitleLink1()
    {
        Application.OpenURL(TextTable.Instance.Get(GameConstants.TitleLink1Key));
    }

    public void OnTitleLink2()
    {
        Application.OpenURL(TextTable.Instance.Get(GameConstants.TitleLink2Key));
    }

    // The ad network's only display request: its flag is the layout
    // (false: portrait), so this shows ads rather than hiding them; the
    // README says so.
    public void OnAdsOff()
    {
        AdslyBinding.DisplayAds(false);
    }
}

// The extras list: the tutorial, the statistics, the game service's two
// views and two further screens.
public class ExtrasScreen : ListScreen
{
    public ListEntry entry1;
    public ListEntry entry2;
    public ListEntry entry3;
    public ListEntry entry4;
    public ListEntry entry5;
    public ListEntry entry6;
    public ListEntry backEntry;

    public override void Build()
    {
        panel.SetTitle(TextTable.Instance.Get(GameConstants.ExtrasTitleKey));
        entryButtons = new List<SoundStateButton>();
        ListEntry[] entries = new ListEntry[6];
        AddSpacer();
        for (int k = 0; k < entries.Length; k++)
        {
            entries[k] = AddEntry(GameConstants.ExtrasMethods[k]);
            entries[k].SetLabel(TextTable.Instance.Get(GameConstants.ExtrasLabelKeys[k]));
            AddSpacer();
        }
        entry1 = entries[0];
        entry2 = entries[1];
        entry3 = entries[2];
        entry4 = entries[3];
        entry5 = entries[4];
        entry6 = entries[5];
        cursor += EntryStep;
        backEntry = AddBackEntry();
        panel.SetExtent(cursor - 1.7f);
    }

    // The tutorial level ends by loading this list and coming back here.
    public void OnExtrasTutorial()
    {
        PlaySetup setup = PlaySetup.Instance;
        setup.returnScreen = GameConstants.ExtrasScreenName;
        setup.levelsToLoad = new List<string> { GameConstants.MainLevel };
        navigator.LoadLevel(GameConstants.TutorialLevel);
    }

    public void OnExtrasStatistics()
    {
        navigator.GoTo(GameConstants.StatsScreenName, false);
    }

    public void OnExtrasLeaderboard()
    {
        GameServiceBinding.ShowLeaderboardWithTimeScopeAndCategoryId(GameConstants.AllTimeScope, GameConstants.LeaderboardCategory);
    }

    public void OnExtrasAchievements()
    {
        GameServiceBinding.ShowAchievements();
    }

    public void OnExtrasTextPage()
    {
        navigator.GoTo(GameConstants.TextPageScreenName, false);
    }

    public void OnExtrasWallpapers()
    {
        navigator.GoTo(GameConstants.WallpaperScreenName, false);
    }

    // The back entry works whether or not the screen is active.
    public override void Back()
    {
        navigator.GoBack(false);
    }
}
