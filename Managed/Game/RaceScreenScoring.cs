using System.Collections;
using VexelEngine;

// The race screen's points and music, which the frame update and the
// countdown use.
public partial class RaceScreen
{
    public void AddPoints(float points, bool popup)
    {
        if (!alive)
            return;
        score += points * scoreFactor;
        scoreText.Text = ((int)score).ToString();
        if (popup)
            ShowPointsPopup(Mathf.RoundToInt(points * scoreFactor));
    }

    public void ShowPointsPopup(float p)
    {
        StopCoroutine(GameConstants.PopupHiderRoutine);
        Transform popup = pointsPopupText.transform;
        popup.localScale = Vector3.zero;
        IGameTweens tweens = GameServices.Tweens;
        tweens.Stop(popup.gameObject);
        tweens.ScaleTo(popup.gameObject, new Vector3(1, 1, 1), 0.1f, GameConstants.PopupEase);
        pointsPopupText.Text = GameConstants.PointsPrefix + Mathf.RoundToInt(p);
        pointsPopupText.Hide(false);
        StartCoroutine(GameConstants.PopupHiderRoutine);
    }

    IEnumerator PopupHiderRoutine()
    {
        yield return new WaitForSeconds(2);
        pointsPopupText.Hide(true);
    }

    public void ChangeMusic(string track, float delay)
    {
        StartCoroutine(ChangeMusicRoutine(track, delay));
    }

    IEnumerator ChangeMusicRoutine(string track, float delay)
    {
        yield return new WaitForSeconds(delay);
        IGameSounds sounds = GameServices.Sounds;
        float time = 0;
        if (track != currentTrack)
        {
            AudioSource playing = sounds.GetAudioSource(GameConstants.MusicChannel);
            if (playing != null)
                time = playing.time;
            sounds.FadeOutAndStop(GameConstants.MusicChannel);
            yield return null;
        }
        if (musicList == null)
            yield break;
        foreach (MusicTrack record in musicList)
        {
            if (record.name != track)
                continue;
            sounds.PlayMusic(GameConstants.MusicChannel, record.clip, true);
            musicSource = sounds.GetAudioSource(GameConstants.MusicChannel);
            if (musicSource != null)
                musicSource.time = time;
            currentTrack = track;
            break;
        }
    }
}
