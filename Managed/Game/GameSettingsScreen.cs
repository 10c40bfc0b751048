using System.Collections;
using VexelEngine;

// The settings page: sound, music and vibration switches kept in the
// player preferences, a progress reset behind a confirmation alert, and a
// way back.
public class GameSettingsScreen : GameScreen
{
    public Transform header;
    public Transform panel;
    public SpriteText titleText1;
    public SpriteText titleText2;
    public StateButton soundButton;
    public StateButton musicButton;
    public StateButton vibrationButton;
    public StateButton resetButton;
    public StateButton backButton;
    public PopupPanel waitPanel;

    static string Upper(string key)
    {
        return TextTable.Instance.Get(key).ToUpper();
    }

    public override void OnScreenStart()
    {
        titleText1.Text = Upper(GameConstants.SettingsTitleKey1);
        titleText2.Text = Upper(GameConstants.SettingsTitleKey2);
        WireControl(soundButton, GameConstants.ToggleSoundMethod);
        WireControl(musicButton, GameConstants.ToggleMusicMethod);
        WireControl(vibrationButton, GameConstants.ToggleVibrationMethod);
        WireControl(resetButton, GameConstants.AskResetMethod);
        WireControl(backButton, GameConstants.BackMethod);
        resetButton.Text = Upper(GameConstants.ResetKey);
        SoundManager sounds = SoundManager.Instance;
        SetSoundMuted(sounds.soundsMuted);
        SetMusicMuted(sounds.musicMuted);
        SetVibration(PlayerPrefs.GetInt(GameConstants.VibrationKey, 1) == 1);
    }

    void OnEnable()
    {
        SundryManager.alertViewClickedButtonEvent += OnAlertButton;
    }

    void OnDisable()
    {
        SundryManager.alertViewClickedButtonEvent -= OnAlertButton;
    }

    public void SetSoundMuted(bool muted)
    {
        ApplySound(muted);
        PlayerPrefs.SetInt(GameConstants.SoundMutedPref, muted ? 1 : 0);
    }

    void ApplySound(bool muted)
    {
        SoundManager sounds = SoundManager.Instance;
        sounds.soundsMuted = muted;
        sounds.muteChanged = true;
        soundButton.Text = Upper(muted ? GameConstants.SoundOffKey : GameConstants.SoundOnKey);
    }

    // A changed option is written at once: a crash later keeps it.
    public void ToggleSound()
    {
        SetSoundMuted(!SoundManager.Instance.soundsMuted);
        PlayerPrefs.Save();
    }

    public void SetMusicMuted(bool muted)
    {
        ApplyMusic(muted);
        PlayerPrefs.SetInt(GameConstants.MusicMutedPref, muted ? 1 : 0);
    }

    void ApplyMusic(bool muted)
    {
        SoundManager sounds = SoundManager.Instance;
        sounds.musicMuted = muted;
        sounds.muteChanged = true;
        musicButton.Text = Upper(muted ? GameConstants.MusicOffKey : GameConstants.MusicOnKey);
    }

    public void ToggleMusic()
    {
        SetMusicMuted(!SoundManager.Instance.musicMuted);
        PlayerPrefs.Save();
    }

    public void SetVibration(bool on)
    {
        LabelVibration(on);
        PlayerPrefs.SetInt(GameConstants.VibrationKey, on ? 1 : 0);
    }

    void LabelVibration(bool on)
    {
        vibrationButton.Text = TextTable.Instance.Get(on ? GameConstants.VibrationOnKey : GameConstants.VibrationOffKey);
    }

    public void ToggleVibration()
    {
        SetVibration(PlayerPrefs.GetInt(GameConstants.VibrationKey, 1) != 1);
        PlayerPrefs.Save();
    }

    // The header, the panel and the back button with their offsets (world
    // up-units) and the enter and exit timings (delay, time).
    Transform[] Parts()
    {
        return new Transform[] { header, panel, backButton.transform };
    }

    static readonly float[] kOffsets = { 4, -18, -5 };
    static readonly float[] kEnterDelays = { 0.05f, 0.35f, 0.05f };
    static readonly float[] kEnterTimes = { 0.1f, 0.2f, 0.1f };
    static readonly float[] kExitDelays = { 0.25f, 0, 0.2f };
    static readonly float[] kExitTimes = { 0.1f, 0.2f, 0.1f };

    public override IEnumerator EnterRoutine()
    {
        Transform[] parts = Parts();
        for (int i = 0; i < parts.Length; i++)
        {
            Vector3 rest = GetPose(parts[i]).localPosition;
            parts[i].localPosition = rest + Vector3.up * kOffsets[i];
            GameServices.Tweens.MoveLocalTo(parts[i].gameObject, rest, kEnterTimes[i], kEnterDelays[i], GameConstants.PopInEase);
        }
        yield return new WaitForSeconds(0.56f);
        EnterDone();
    }

    public override IEnumerator ExitRoutine()
    {
        Transform[] parts = Parts();
        for (int i = 0; i < parts.Length; i++)
        {
            Vector3 rest = GetPose(parts[i]).localPosition;
            GameServices.Tweens.MoveLocalTo(parts[i].gameObject, rest + Vector3.up * kOffsets[i], kExitTimes[i], kExitDelays[i],
                                            GameConstants.PopOutEase);
        }
        yield return new WaitForSeconds(0.56f);
        ExitDone();
    }

    public void AskReset()
    {
        int platform = (int)Application.platform;
        if (Application.isEditor || platform == 0 || platform == 7)
        {
            StartReset();
            return;
        }
        TextTable texts = TextTable.Instance;
        SundryBinding.ShowAlertWithTitleMessageAndButtons(texts.Get(GameConstants.ResetAlertTitleKey), texts.Get(GameConstants.ResetAlertMessageKey),
                                                          texts.Get(GameConstants.ResetCancelKey), texts.Get(GameConstants.ResetConfirmKey));
    }

    public void OnAlertButton(string title)
    {
        if (title == TextTable.Instance.Get(GameConstants.ResetConfirmKey))
            StartReset();
    }

    public void StartReset()
    {
        waitPanel.Show();
        StartCoroutine(GameConstants.ResetRoutine);
    }

    IEnumerator ResetRoutine()
    {
        Debug.Log(GameConstants.ResetLogLine);
        yield return new WaitForSeconds(0.5f);
        GameRecord.Reset();
        // The switches show what is stored now (nothing: the defaults the
        // next start reads), applied without storing them again.
        ApplySound(PlayerPrefs.GetInt(GameConstants.SoundMutedPref, 0) == 1);
        ApplyMusic(PlayerPrefs.GetInt(GameConstants.MusicMutedPref, 0) == 1);
        LabelVibration(PlayerPrefs.GetInt(GameConstants.VibrationKey, 1) == 1);
        PlayerPrefs.Save();
        // What the box says is what both files answered: it comes when the
        // writer has come to the reset's saves, however late the disk makes
        // that.
        while (!GameRecord.ResetAnswered())
            yield return null;
        SundryBinding.ShowAlertWithTitleMessageAndButton(GameRecord.ResetTitle(), GameRecord.ResetMessage(),
                                                         TextTable.Instance.Get(GameConstants.ResetDoneButtonKey));
        waitPanel.Hide();
    }

    public void Back()
    {
        manager.GoTo(GameConstants.SettingsBackScreen);
    }
}
