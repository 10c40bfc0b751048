using System.Collections;
using VexelEngine;

// The screen over a paused race: resume, restart the race or quit to the
// menu. The race screen has frozen its vehicle on the way out.
public class PauseScreen : GameScreen
{
    public StateButton resumeButton;
    public StateButton restartButton;
    public StateButton quitButton;
    public GameObject background;
    public SpriteText titleText;

    public override void OnScreenStart()
    {
        TextTable texts = TextTable.Instance;
        // A level without the title (older or damaged data) pauses without it.
        if (titleText != null)
            titleText.Text = texts.Get(GameConstants.PauseTitleKey).ToUpper();
        // Buttons read in capitals, as on every other screen.
        resumeButton.Text = texts.Get(GameConstants.ResumeKey).ToUpper();
        restartButton.Text = texts.Get(GameConstants.RestartKey).ToUpper();
        quitButton.Text = texts.Get(GameConstants.QuitKey).ToUpper();
        WireButton(resumeButton.transform, GameConstants.ResumeMethod);
        WireButton(restartButton.transform, GameConstants.RestartMethod);
        WireButton(quitButton.transform, GameConstants.QuitToMenuMethod);
    }

    // The background's own copy of its material, made by the first fade:
    // it goes with the screen.
    Material m_FadeMaterial;

    void OnDestroy()
    {
        if (m_FadeMaterial != null)
            Destroy(m_FadeMaterial);
    }

    void Fade(float alpha, float duration, bool fromZero)
    {
        Material material = background.renderer.material;
        m_FadeMaterial = material;
        Color c = material.color;
        if (fromZero)
            material.color = new Color(c.r, c.g, c.b, 0);
        GameServices.Tweens.ColorTo(background, new Color(c.r, c.g, c.b, alpha), duration, 0, null, null);
    }

    public override IEnumerator EnterRoutine()
    {
        StateButton[] buttons = { resumeButton, restartButton, quitButton };
        foreach (StateButton b in buttons)
            RestartAnimation(b);
        foreach (StateButton b in buttons)
            b.Hide(true);
        Fade(0.5f, 0.3f, true);
        resumeButton.Hide(false);
        yield return new WaitForSeconds(0.075f);
        restartButton.Hide(false);
        yield return new WaitForSeconds(0.075f);
        quitButton.Hide(false);
        yield return new WaitForSeconds(0.1f);
        EnterDone();
    }

    public override IEnumerator ExitRoutine()
    {
        Fade(0, 0.2f, false);
        resumeButton.Hide(true);
        yield return new WaitForSeconds(0.075f);
        restartButton.Hide(true);
        yield return new WaitForSeconds(0.075f);
        quitButton.Hide(true);
        yield return new WaitForSeconds(0.1f);
        ExitDone();
    }

    public void Resume()
    {
        manager.GoTo(GameConstants.RaceScreenName);
    }

    // A race left here ends too: what it stored (a record jump chain) is
    // written before the next level loads.
    public void Restart()
    {
        PlayerPrefs.Save();
        manager.LoadLevels(ResultsScreen.RaceLevels());
    }

    public void QuitToMenu()
    {
        PlayerPrefs.Save();
        manager.LoadLevel(GameConstants.MenuLevel);
    }
}
