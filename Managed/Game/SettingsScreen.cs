using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// The player's options: sound, music, vibration (phones only) and the reset
// of all progress behind a confirmation. The options live in the sound
// manager's switches and the preferences, where the game scenes read them.
public class SettingsScreen : ListScreen
{
    public ListEntry soundEntry;
    public ListEntry musicEntry;
    public ListEntry vibrationEntry;
    public ListEntry resetEntry;
    public ListEntry backEntry;
    public PopupPanel busyIndicator;

    public SettingsScreen()
    {
        cursor = -0.3f;
    }

    // Tablets have no vibration: the first-generation tablet, or a screen
    // of a tablet's width in either orientation.
    public static bool IsTablet(int generation, int width)
    {
        return generation == (int)DeviceGeneration.Tablet1 || width == 1024 || width == 768;
    }

    public override void Build()
    {
        panel.SetTitle(TextTable.Instance.Get(GameConstants.SettingsTitleKey));
        entryButtons = new List<SoundStateButton>();
        AddSpacer();
        soundEntry = AddEntry(GameConstants.ToggleSoundMethod);
        AddSpacer();
        musicEntry = AddEntry(GameConstants.ToggleMusicMethod);
        if (!IsTablet((int)DeviceSettings.generation, Screen.width))
        {
            AddSpacer();
            vibrationEntry = AddEntry(GameConstants.ToggleVibrationMethod);
            ShowVibrationState(PlayerPrefs.GetInt(GameConstants.VibrationKey, 1) == 1);
        }
        AddSpacer();
        resetEntry = AddEntry(GameConstants.ResetProgressMethod);
        AddSpacer();
        cursor += EntryStep;
        backEntry = AddBackEntry();
        panel.SetExtent(cursor - 1.7f);
        resetEntry.SetLabel(TextTable.Instance.Get(GameConstants.ResetLabelKey));
        backEntry.SetLabel(TextTable.Instance.Get(GameConstants.BackTextKey));
        ShowSoundState(SoundManager.SoundsMuted());
        ShowMusicState(SoundManager.MusicMuted());
    }

    public void ShowSoundState(bool muted)
    {
        ApplySound(muted);
        PlayerPrefs.SetInt(GameConstants.SoundMutedPref, muted ? 1 : 0);
        DeviceProfile profile = DeviceProfile.Instance;
    }

    public void ShowMusicState(bool muted)
    {
        ApplyMusic(muted);
        PlayerPrefs.SetInt(GameConstants.MusicMutedPref, muted ? 1 : 0);
        DeviceProfile profile = DeviceProfile.Instance;
    }

    public void ShowVibrationState(bool on)
    {
        LabelVibration(on);
        PlayerPrefs.SetInt(GameConstants.VibrationKey, on ? 1 : 0);
        DeviceProfile profile = DeviceProfile.Instance;
    }

    void ApplySound(bool muted)
    {
        SoundManager manager = SoundManager.Instance;
        manager.soundsMuted = muted;
        manager.muteChanged = true;
        soundEntry.SetLabel(TextTable.Instance.Get(muted ? GameConstants.SoundOffKey : GameConstants.SoundOnKey));
    }

    void ApplyMusic(bool muted)
    {
        SoundManager manager = SoundManager.Instance;
        manager.musicMuted = muted;
        manager.muteChanged = true;
        musicEntry.SetLabel(TextTable.Instance.Get(muted ? GameConstants.MusicOffKey : GameConstants.MusicOnKey));
    }

    void LabelVibration(bool on)
    {
        if (vibrationEntry != null)
            vibrationEntry.SetLabel(TextTable.Instance.Get(on ? GameConstants.VibrationOnKey : GameConstants.VibrationOffKey));
    }

    // After the reset the options are what the store holds (nothing: the
    // defaults the next start reads), shown and applied without storing.
    void ShowStoredStates()
    {
        ApplySound(PlayerPrefs.GetInt(GameConstants.SoundMutedPref, 0) == 1);
        ApplyMusic(PlayerPrefs.GetInt(GameConstants.MusicMutedPref, 0) == 1);
        LabelVibration(PlayerPrefs.GetInt(GameConstants.VibrationKey, 1) == 1);
    }

    // A changed option is written at once: a crash later keeps it.
    public void ToggleSound()
    {
        ShowSoundState(!SoundManager.SoundsMuted());
        PlayerPrefs.Save();
    }

    public void ToggleMusic()
    {
        ShowMusicState(!SoundManager.MusicMuted());
        PlayerPrefs.Save();
    }

    public void ToggleVibration()
    {
        ShowVibrationState(PlayerPrefs.GetInt(GameConstants.VibrationKey, 1) != 1);
        PlayerPrefs.Save();
    }

    // Only touches the device profile; no entry of this screen calls it.
    public void OnTouchProfile()
    {
        DeviceProfile profile = DeviceProfile.Instance;
    }

    public void OnResetProgress()
    {
        if (!active)
            return;
        DeviceProfile profile = DeviceProfile.Instance;
        TextTable texts = TextTable.Instance;
        // The plug-in's first button is the cancelling one: Escape, closing
        // the box and a run without a screen press it. Only a press on the
        // confirming button resets.
        SundryBinding.ShowAlertWithTitleMessageAndButtons(texts.Get(GameConstants.ResetAlertTitleKey),
            texts.Get(GameConstants.ResetAlertMessageKey), texts.Get(GameConstants.ResetCancelKey),
            texts.Get(GameConstants.ResetConfirmKey));
    }

    public void OnResetAnswer(string title)
    {
        if (title != TextTable.Instance.Get(GameConstants.ResetConfirmKey))
            return;
        busyIndicator.Show();
        StartCoroutine(ResetRoutine());
    }

    IEnumerator ResetRoutine()
    {
        Debug.Log(GameConstants.ResetLogMessage);
        yield return new WaitForSeconds(0.5f);
        DeviceProfile profile = DeviceProfile.Instance;
        GameRecord.Reset();
        ShowStoredStates();
        PlayerPrefs.Save();
        // What the box says is what both files answered: it comes when the
        // writer has come to the reset's saves, however late the disk makes
        // that.
        while (!GameRecord.ResetAnswered())
            yield return null;
        SundryBinding.ShowAlertWithTitleMessageAndButton(GameRecord.ResetTitle(), GameRecord.ResetMessage(),
            TextTable.Instance.Get(GameConstants.ResetDoneButtonKey));
        busyIndicator.Hide();
    }

    public override void Activate()
    {
        base.Activate();
        // Subscribed once however often the screen is activated.
        SundryManager.alertViewClickedButtonEvent -= OnResetAnswer;
        SundryManager.alertViewClickedButtonEvent += OnResetAnswer;
    }

    public override void Deactivate()
    {
        base.Deactivate();
        SundryManager.alertViewClickedButtonEvent -= OnResetAnswer;
    }

    // The back entry works whether or not the screen is active.
    public override void Back()
    {
        navigator.GoBack(false);
    }
}
