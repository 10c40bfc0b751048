using VexelEngine;

// Audio tweens: the volume and pitch of a source, and a clip played once
// through a source, lasting as long as the clip plays at its pitch.
public partial class TweenEngine
{
    void PrepareAudio()
    {
        vector2Values = new Vector2[3];
        if (Has(TweenKeys.AudioSource))
            audioSource = (AudioSource)argumentTable[TweenKeys.AudioSource];
        else
        {
            audioSource = (AudioSource)GetComponent(typeof(AudioSource));
            if (audioSource == null)
            {
                Debug.LogError(TweenTexts.ErrorNoAudioSource);
                Dispose();
                return;
            }
        }
        vector2Values[0] = vector2Values[1] = new Vector2(audioSource.volume, audioSource.pitch);
        if (Has(TweenKeys.Volume))
            vector2Values[1].x = FloatArg(TweenKeys.Volume);
        if (Has(TweenKeys.Pitch))
            vector2Values[1].y = FloatArg(TweenKeys.Pitch);
    }

    void ApplyAudio()
    {
        Vector2[] v = vector2Values;
        v[2].x = Eased(v[0].x, v[1].x, progress);
        v[2].y = Eased(v[0].y, v[1].y, progress);
        audioSource.volume = v[2].x;
        audioSource.pitch = v[2].y;
        if (progress == 1f)
        {
            audioSource.volume = v[1].x;
            audioSource.pitch = v[1].y;
        }
    }

    void PrepareClipShot()
    {
        if (Has(TweenKeys.AudioSource))
            audioSource = (AudioSource)argumentTable[TweenKeys.AudioSource];
        else
        {
            audioSource = (AudioSource)GetComponent(typeof(AudioSource));
            if (audioSource == null)
            {
                audioSource = (AudioSource)gameObject.AddComponent(typeof(AudioSource));
                audioSource.playOnAwake = false;
            }
        }
        audioSource.clip = (AudioClip)argumentTable[TweenKeys.AudioClip];
        if (Has(TweenKeys.Pitch))
            audioSource.pitch = FloatArg(TweenKeys.Pitch);
        if (Has(TweenKeys.Volume))
            audioSource.volume = FloatArg(TweenKeys.Volume);
        duration = audioSource.clip.length / audioSource.pitch;
    }

    void ApplyClipShot()
    {
    }
}
