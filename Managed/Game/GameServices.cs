using VexelEngine;

// What the game asks of the plug-in layer's sound manager. Sounds play under
// names: a name still playing suppresses a second sound of that name.
public interface IGameSounds
{
    bool soundsMuted { get; }
    void PlayOnce(string name, AudioClip clip);
    void PlayRandomOnce(string name, AudioClip[] clips);
    void PlayRandomOnceAt(string name, AudioClip[] clips, Vector3 position);
    void PlayRandomOnceAttached(string name, AudioClip[] clips, Transform parent);
    void PlayOnceAttached(string name, AudioClip clip, Transform parent);
    void PlayLoopAttached(string name, AudioClip clip, Transform parent);
    void PlayMusic(string name, AudioClip clip, bool loop);
    bool HasSound(string name);
    AudioSource GetAudioSource(string name);
    void FadeOutAndStop(string name);
}

// What the game asks of the tween engine; every tween runs on a game object.
public interface IGameTweens
{
    // Tweens a float from `from` to `to`, calling `receiver` on the target's
    // scripts with every step's value.
    void Value(GameObject target, float from, float to, string receiver, float duration, float delay, string ease);
    void ScaleTo(GameObject target, Vector3 scale, float duration, string ease);
    // Moves the target to the position, turning it to look at `lookTarget`
    // over `lookTime`.
    void MoveTo(GameObject target, Vector3 position, float duration, Vector3 lookTarget, float lookTime);
    void ShakeRotation(GameObject target, Vector3 amount, float duration, float delay, bool local);
    void Stop(GameObject target);
    // Tweens the target's material colour; `onComplete` (or null) is called
    // by name on `onCompleteTarget` (null: the target) at the end.
    void ColorTo(GameObject target, Color color, float duration, float delay, string onComplete, GameObject onCompleteTarget);
    // Moves the target in its parent's space.
    void MoveLocalTo(GameObject target, Vector3 position, float duration, float delay, string ease);
    void PunchScale(GameObject target, Vector3 amount, float duration);
}

// Where the game reaches the sound manager and the tween engine of the
// plug-in layer. Tests install recording doubles.
public static class GameServices
{
    static IGameSounds s_Sounds;
    static IGameTweens s_Tweens;

    public static IGameSounds Sounds
    {
        get { return s_Sounds ?? (s_Sounds = new EngineSounds()); }
        set { s_Sounds = value; }
    }

    public static IGameTweens Tweens
    {
        get { return s_Tweens ?? (s_Tweens = new EngineTweens()); }
        set { s_Tweens = value; }
    }
}
